#!/usr/bin/env python3
"""Writes the Delphi unit and the VBA module from the public C header:
    bindings/delphi/VornProxyApi.pas, bindings/vba/VornProxyApi.bas
Run it after changing the header; `generate.py --check` fails when the
committed files differ from what it would write (the test suite runs that)."""
import sys
from pathlib import Path

import header_model as hm

HERE = Path(__file__).resolve().parent
PAS = HERE / "delphi" / "VornProxyApi.pas"
BAS = HERE / "vba" / "VornProxyApi.bas"

# ---------------------------------------------------------------------------
# Delphi / Free Pascal

PASCAL_RESERVED = set("""absolute and array as asm begin case const constructor destructor div do
downto else end except exports file finalization finally for function goto if implementation in
inherited initialization inline interface is label library mod nil not object of on operator or
out packed procedure program property raise record repeat resourcestring result self set shl shr
string then threadvar to try type unit until uses var while with xor""".split())

PASCAL_SCALAR = {"char": "AnsiChar", "uint8_t": "Byte", "uint16_t": "UInt16", "int16_t": "Int16",
                 "uint32_t": "UInt32", "int32_t": "Int32", "uint64_t": "UInt64",
                 "int64_t": "Int64", "double": "Double", "intptr_t": "NativeInt"}
PASCAL_POINTER = {"char": "PAnsiChar", "uint8_t": "PVornUInt8", "uint16_t": "PVornUInt16",
                  "uint32_t": "PVornUInt32", "int32_t": "PVornInt32", "uint64_t": "PVornUInt64",
                  "double": "PVornDouble"}


def pascal_name(name):
    return name + "_" if name.lower() in PASCAL_RESERVED else name


def pascal_arg_type(records, a):
    if a.base in hm.CALLBACKS:
        return "T" + a.base
    if a.base == "void":
        return "Pointer"
    if a.pointers == 2:
        return "PPAnsiChar"  # only texts come as arrays of pointers
    if a.pointers == 1:
        return "P" + a.base if a.base in records else PASCAL_POINTER[a.base]
    return "T" + a.base if a.base in records else PASCAL_SCALAR[a.base]


def pascal_field(f):
    t = "T" + f.ctype if f.ctype not in PASCAL_SCALAR else PASCAL_SCALAR[f.ctype]
    if f.count:
        return "array[0..%s - 1] of %s" % (f.count_name or str(f.count), t)
    return t


def delphi_unit(constants, records, functions):
    out = ["""// Delphi and Free Pascal declarations of VornProxyApi, written by
// bindings/generate.py from include/VornProxyApi.h: do not edit by hand.
//
// Every record is a packed record of the header's size; every export is
// declared cdecl (the only convention on x64 Windows). Records the header
// passes by value are value parameters here too. Unsigned C types keep their
// width (UInt16, UInt32, UInt64). Texts are 8-bit (PAnsiChar, AnsiChar
// arrays), NUL-terminated.
unit VornProxyApi;

{$IFDEF FPC}
{$MODE DELPHI}
{$PACKRECORDS 1}
{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  VornProxyApiLib = 'VornProxyApi.dll';
{$ELSE}
  VornProxyApiLib = 'libVornProxyApi.so';
{$ENDIF}
"""]
    for name, value in constants.items():
        out.append("  %s = %d;" % (name, value))
    out.append("""
type
  PVornUInt8 = ^Byte;
  PVornUInt16 = ^UInt16;
  PVornUInt32 = ^UInt32;
  PVornInt32 = ^Int32;
  PVornUInt64 = ^UInt64;
  PVornDouble = ^Double;
""")
    for rec in records.values():
        out.append("  // %d bytes." % rec.size)
        out.append("  T%s = packed record" % rec.name)
        for f in rec.fields:
            out.append("    %s: %s;" % (pascal_name(f.name), pascal_field(f)))
        out.append("  end;")
        out.append("  P%s = ^T%s;" % (rec.name, rec.name))
        out.append("")
    # After the records, whose pointer types a callback may take.
    for name, args in hm.CALLBACKS.items():
        params = "; ".join("%s: %s" % (pascal_name(a.name), pascal_arg_type(records, a))
                           for a in args)
        returns = hm.CALLBACK_RETURNS[name]
        if returns == "void":
            out.append("  T%s = procedure(%s); cdecl;" % (name, params))
        else:
            out.append("  T%s = function(%s): %s; cdecl;" % (name, params, PASCAL_SCALAR[returns]))
    out.append("")
    for fn in functions:
        params = "; ".join("%s: %s" % (pascal_name(a.name), pascal_arg_type(records, a))
                           for a in fn.args)
        params = "(%s)" % params if params else ""
        if fn.returns == "void":
            head = "procedure %s%s" % (fn.name, params)
        elif fn.returns == "const char*":
            head = "function %s%s: PAnsiChar" % (fn.name, params)
        else:
            head = "function %s%s: %s" % (fn.name, params, PASCAL_SCALAR[fn.returns])
        out.append(head + "; cdecl; external VornProxyApiLib;")
    out.append("\nimplementation\n\nend.")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# VBA

VBA_RESERVED = set("""and as boolean byref byte byval call case close const currency data date
declare dim do double each else elseif empty end enum erase error event exit false for friend
function get global gosub goto if implements in input integer is let lib like line long
longlong longptr loop me mod name new next not nothing null on open option optional or
paramarray preserve print private public put raiseevent redim rem resume return seek select set
single static step stop string sub then time to true type typeof until variant wend while with
withevents write xor""".split())

# VBA type of a value of each scalar C type (unsigned values keep their bits).
VBA_SCALAR = {"uint8_t": "Byte", "char": "Byte", "uint16_t": "Integer", "int16_t": "Integer",
              "uint32_t": "Long", "int32_t": "Long", "uint64_t": "LongLong",
              "int64_t": "LongLong", "double": "Double", "intptr_t": "LongPtr"}


def vba_name(name):
    parts = name.split("_")
    text = parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])
    return text + "_" if text.lower() in VBA_RESERVED else text


def vba_arg(records, a):
    """The declaration of one argument, as VBA passes what C expects."""
    n = vba_name(a.name)
    if a.base in hm.CALLBACKS or a.base == "void":
        return "ByVal %s As LongPtr" % n  # AddressOf a procedure, or any address
    if a.pointers == 2:
        return "ByVal %s As LongPtr" % n  # an array of text pointers
    if a.pointers == 1 and a.base == "char":
        return "ByVal %s As String" % n  # VBA hands over an 8-bit copy, and copies back
    if a.pointers == 1 and a.base in records:
        return "ByRef %s As Byte" % n  # the first byte of a packed Byte array
    if a.pointers == 1:
        return "ByRef %s As %s" % (n, VBA_SCALAR[a.base])
    if a.base in records:
        # x64 passes a record by value as the address of a copy.
        return "ByRef %s As Byte" % n
    return "ByVal %s As %s" % (n, VBA_SCALAR[a.base])


def vba_type_field(records, f):
    n = vba_name(f.name)
    if f.ctype == "char" and f.count:
        return "%s As String" % n
    t = f.ctype if f.ctype in records else VBA_SCALAR[f.ctype]
    if f.count:
        return "%s(0 To %d) As %s" % (n, f.count - 1, t)
    return "%s As %s" % (n, t)


VBA_GET = {1: "Byte", 2: "Integer", 4: "Long", 8: "LongLong"}


def vba_field_code(records, rec_var, f, offset, pack):
    """Lines that copy one field between a VBA Type and a packed Byte array."""
    n = "%s.%s" % (rec_var, vba_name(f.name))
    at = "offset + %d" % offset
    if f.ctype == "char" and f.count:
        if pack:
            return ["    VornPutText buf, %s, %d, %s" % (at, f.count, n)]
        return ["    %s = VornGetText(buf, %s, %d)" % (n, at, f.count)]
    if f.ctype in records:
        w = hm.record_width(records, f.ctype)
        if f.count:
            raise ValueError("arrays of records are not expected")
        if pack:
            return ["    Pack%s %s, buf, %s" % (f.ctype, n, at)]
        return ["    Unpack%s buf, %s, %s" % (f.ctype, at, n)]
    w = hm.SCALAR_WIDTH[f.ctype]
    if f.count:
        if pack:
            return ["    VornCopy buf(%s), %s(0), %d" % (at, n, f.count * w)]
        return ["    VornCopy %s(0), buf(%s), %d" % (n, at, f.count * w)]
    if pack:
        return ["    VornCopy buf(%s), %s, %d" % (at, n, w)]
    return ["    VornCopy %s, buf(%s), %d" % (n, at, w)]


def vba_module(constants, records, functions):
    out = ["""Attribute VB_Name = "VornProxyApi"
' VBA declarations of VornProxyApi (64-bit Office), written by
' bindings/generate.py from include/VornProxyApi.h: do not edit by hand.
'
' VBA aligns the members of a Type, but the library's records are packed, so
' records travel as Byte arrays of the record's size (the *_SIZE constants).
' Each record has a Type of the same name and Pack/Unpack helpers that copy it
' to and from such an array at a byte offset (record i of an array starts at
' i * size). Pass the array's first byte: ByRef buf(0).
' Unsigned C values keep their bits: a UInt32 above 2^31 - 1 reads as a
' negative Long, a UInt16 above 32767 as a negative Integer.
' Texts: a String passed ByVal reaches the library as an 8-bit copy, and what
' the library writes into it comes back; size output Strings first, for example
' name = String$(VORN_NAME_SIZE, vbNullChar). A text the library returns
' (VornResultText, VornVersion) comes as its address: VornText(address).
' A log handler is a Public Sub (ByVal context As LongPtr, ByVal message As
' LongPtr) in a standard module, given with AddressOf.
' Lists of names (GetRTValueList, GetHistMatrix, ...) take the address of an
' array of text addresses: VornNameList(names, list) makes it from a String
' array and keeps the 8-bit copies in `list` for as long as `list` lives.
' Times are seconds since 1970-01-01 UTC: VornUtcNow, VornUtcFromLocal(Date)
' and VornLocalFromUtc(seconds) convert with Windows' own time zone rules.
Option Explicit
"""]
    for name, value in constants.items():
        out.append("Public Const %s As Long = %d" % (name, value))
    out.append("")
    for rec in records.values():
        out.append("Public Const %s_SIZE As Long = %d" % (rec.name.upper(), rec.size))
    out.append("")
    for fn in functions:
        args = ", ".join(vba_arg(records, a) for a in fn.args)
        if fn.returns == "void":
            out.append('Public Declare PtrSafe Sub %s Lib "VornProxyApi.dll" (%s)' % (fn.name, args))
        else:
            ret = {"int32_t": "Long", "const char*": "LongPtr"}.get(fn.returns)
            ret = ret or VBA_SCALAR[fn.returns]
            out.append('Public Declare PtrSafe Function %s Lib "VornProxyApi.dll" (%s) As %s'
                       % (fn.name, args, ret))
    out.append("""
' Byte copies for the Pack/Unpack helpers.
Private Declare PtrSafe Sub VornCopy Lib "kernel32" Alias "RtlMoveMemory" _
    (ByRef destination As Any, ByRef source As Any, ByVal length As LongPtr)
Private Declare PtrSafe Function VornTextLength Lib "kernel32" Alias "lstrlenA" _
    (ByVal text As LongPtr) As Long

' Windows' SYSTEMTIME, and its conversions by the zone the system is set to
' (a zone of 0 is the current one, with its summer time rules).
Private Type VornSystemTime
    wYear As Integer
    wMonth As Integer
    wDayOfWeek As Integer
    wDay As Integer
    wHour As Integer
    wMinute As Integer
    wSecond As Integer
    wMilliseconds As Integer
End Type
Private Declare PtrSafe Sub VornGetSystemTime Lib "kernel32" Alias "GetSystemTime" _
    (ByRef utcTime As VornSystemTime)
Private Declare PtrSafe Function VornLocalToUtc Lib "kernel32" Alias "TzSpecificLocalTimeToSystemTime" _
    (ByVal zone As LongPtr, ByRef localTime As VornSystemTime, ByRef utcTime As VornSystemTime) As Long
Private Declare PtrSafe Function VornUtcToLocal Lib "kernel32" Alias "SystemTimeToTzSpecificLocalTime" _
    (ByVal zone As LongPtr, ByRef utcTime As VornSystemTime, ByRef localTime As VornSystemTime) As Long

' The 8-bit copies of a list of names and the array of their addresses that
' the list calls take; both must stay as they are until the call returns.
Public Type VornNames
    text() As Byte
    addresses() As LongPtr
End Type
""")
    for rec in records.values():
        out.append("Public Type %s" % rec.name)
        for f in rec.fields:
            out.append("    " + vba_type_field(records, f))
        out.append("End Type\n")
    out.append("""' Writes text into a fixed field of `size` bytes: 8-bit, cut to size - 1
' characters, NUL-filled behind.
Public Sub VornPutText(buf() As Byte, ByVal offset As Long, ByVal size As Long, ByVal text As String)
    Dim bytes() As Byte
    Dim i As Long
    bytes = StrConv(text, vbFromUnicode)
    For i = 0 To size - 1
        If i < size - 1 And i <= UBound(bytes) Then
            buf(offset + i) = bytes(i)
        Else
            buf(offset + i) = 0
        End If
    Next i
End Sub

' The NUL-terminated 8-bit text at an address the library returned.
Public Function VornText(ByVal address As LongPtr) As String
    Dim n As Long
    Dim bytes() As Byte
    If address = 0 Then Exit Function
    n = VornTextLength(address)
    If n = 0 Then Exit Function
    ReDim bytes(0 To n - 1)
    VornCopy bytes(0), ByVal address, n
    VornText = StrConv(bytes, vbUnicode)
End Function

' Reads the NUL-terminated text of a fixed field of `size` bytes.
Public Function VornGetText(buf() As Byte, ByVal offset As Long, ByVal size As Long) As String
    Dim n As Long
    Dim bytes() As Byte
    Do While n < size
        If buf(offset + n) = 0 Then Exit Do
        n = n + 1
    Loop
    If n = 0 Then
        VornGetText = ""
        Exit Function
    End If
    ReDim bytes(0 To n - 1)
    VornCopy bytes(0), buf(offset), n
    VornGetText = StrConv(bytes, vbUnicode)
End Function

' Fills `list` with NUL-ended 8-bit copies of names() and their addresses and
' returns the address to pass as a list call's names (0 for an empty array).
' Keep `list` alive, and unchanged, until the call returns:
'   rc = GetRTValueList(key, VornNameList(names, list), out(0), n)
Public Function VornNameList(names() As String, list As VornNames) As LongPtr
    Dim i As Long, j As Long, at As Long, size As Long, n As Long
    Dim bytes() As Byte
    n = UBound(names) - LBound(names) + 1
    If n <= 0 Then Exit Function
    For i = LBound(names) To UBound(names)
        size = size + LenB(StrConv(names(i), vbFromUnicode)) + 1
    Next i
    ReDim list.text(0 To size - 1)
    ReDim list.addresses(0 To n - 1)
    For i = 0 To n - 1
        list.addresses(i) = VarPtr(list.text(at))
        bytes = StrConv(names(LBound(names) + i), vbFromUnicode)
        For j = LBound(bytes) To UBound(bytes)
            list.text(at) = bytes(j)
            at = at + 1
        Next j
        at = at + 1  ' the NUL that ReDim left
    Next i
    VornNameList = VarPtr(list.addresses(0))
End Function

' The library's time of now.
Public Function VornUtcNow() As Long
    Dim utc As VornSystemTime
    VornGetSystemTime utc
    VornUtcNow = VornSecondsOf(utc)
End Function

' The library's time of a local Date (Now, a cell's value), by the system's
' time zone and its summer time rule for that date.
Public Function VornUtcFromLocal(ByVal localTime As Date) As Long
    Dim here As VornSystemTime, utc As VornSystemTime
    here = VornSystemTimeOf(localTime)
    If VornLocalToUtc(0, here, utc) = 0 Then Err.Raise 5, "VornUtcFromLocal", "no UTC time for " & localTime
    VornUtcFromLocal = VornSecondsOf(utc)
End Function

' The local Date of a library time, by the system's time zone.
Public Function VornLocalFromUtc(ByVal seconds As Long) As Date
    Dim utc As VornSystemTime, here As VornSystemTime
    utc = VornSystemTimeOf(DateAdd("s", seconds, DateSerial(1970, 1, 1)))
    If VornUtcToLocal(0, utc, here) = 0 Then Err.Raise 5, "VornLocalFromUtc", "no local time for " & seconds
    VornLocalFromUtc = DateSerial(here.wYear, here.wMonth, here.wDay) + _
        TimeSerial(here.wHour, here.wMinute, here.wSecond)
End Function

Private Function VornSystemTimeOf(ByVal d As Date) As VornSystemTime
    VornSystemTimeOf.wYear = Year(d)
    VornSystemTimeOf.wMonth = Month(d)
    VornSystemTimeOf.wDay = Day(d)
    VornSystemTimeOf.wHour = Hour(d)
    VornSystemTimeOf.wMinute = Minute(d)
    VornSystemTimeOf.wSecond = Second(d)
End Function

Private Function VornSecondsOf(t As VornSystemTime) As Long
    VornSecondsOf = DateDiff("s", DateSerial(1970, 1, 1), _
        DateSerial(t.wYear, t.wMonth, t.wDay) + TimeSerial(t.wHour, t.wMinute, t.wSecond))
End Function
""")
    for rec in records.values():
        for pack in (True, False):
            if pack:
                out.append("Public Sub Pack%s(rec As %s, buf() As Byte, ByVal offset As Long)"
                           % (rec.name, rec.name))
            else:
                out.append("Public Sub Unpack%s(buf() As Byte, ByVal offset As Long, rec As %s)"
                           % (rec.name, rec.name))
            at = 0
            for f in rec.fields:
                out.extend(vba_field_code(records, "rec", f, at, pack))
                at += hm.field_width(records, f)
            out.append("End Sub\n")
    return "\r\n".join("\n".join(out).split("\n")).rstrip("\r\n") + "\r\n"


def main():
    constants, records, functions = hm.load()
    wanted = {PAS: delphi_unit(constants, records, functions),
              BAS: vba_module(constants, records, functions)}
    if sys.argv[1:] == ["--check"]:
        stale = [str(p) for p, text in wanted.items()
                 if not p.exists() or p.read_bytes() != text.encode("latin-1")]
        if stale:
            print("out of date (run bindings/generate.py):", " ".join(stale))
            return 1
        print("bindings match the header")
        return 0
    for p, text in wanted.items():
        p.write_bytes(text.encode("latin-1"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
