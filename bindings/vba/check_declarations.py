#!/usr/bin/env python3
"""Checks the VBA module against the C header, since VBA cannot run here:
every export has exactly one `Declare PtrSafe` of the DLL, with the header's
name, argument count, and for each argument the width and the by-value or
by-reference form that the x64 calling convention gives the C argument; the
return type matches; every record's *_SIZE constant is the header's size.
The Windows functions the module and the example call are held against their
Windows prototypes the same way, records included (SYSTEMTIME), and every
Declare is PtrSafe, which 64-bit Office requires.
    check_declarations.py [VornProxyApi.bas [other modules...]]"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import header_model as hm  # noqa: E402

# Width and register class of a VBA value.
VBA_VALUE = {"Byte": (1, "int"), "Integer": (2, "int"), "Long": (4, "int"),
             "LongLong": (8, "int"), "LongPtr": (8, "int"), "Double": (8, "float"),
             "Single": (4, "float"), "Boolean": (2, "int"), "String": (8, "ptr")}
C_VALUE = {t: (w, "float" if t == "double" else "int") for t, w in hm.SCALAR_WIDTH.items()}

DECLARE = re.compile(r'^(Public|Private) Declare PtrSafe (Function|Sub) (\w+) Lib "([^"]+)"'
                     r'(?: Alias "(\w+)")? \((.*)\)(?: As (\w+))?\s*$')
ARG = re.compile(r"^(ByVal|ByRef) (\w+) As (\w+)$")
TYPE_FIELD = re.compile(r"^\s*(\w+) As (\w+)\s*$")

# The kernel32 functions a module may call, as Windows declares them for
# x64: the return (None for a Sub) and per argument the accepted VBA forms.
# A pointer to anything is ByRef As Any or ByVal As LongPtr; SYSTEMTIME is
# a Type of eight Integers.
ADDRESS = {("ByRef", "Any"), ("ByVal", "LongPtr")}
SYSTEMTIME = {("ByRef", "SYSTEMTIME")}
WINDOWS = {
    "RtlMoveMemory": (None, [ADDRESS, ADDRESS, {("ByVal", "LongPtr")}]),
    "lstrlenA": ("Long", [{("ByVal", "LongPtr")}]),
    "GetSystemTime": (None, [SYSTEMTIME]),
    "TzSpecificLocalTimeToSystemTime": ("Long", [{("ByVal", "LongPtr")}, SYSTEMTIME, SYSTEMTIME]),
    "SystemTimeToTzSpecificLocalTime": ("Long", [{("ByVal", "LongPtr")}, SYSTEMTIME, SYSTEMTIME]),
    "LoadLibraryA": ("LongPtr", [{("ByVal", "String")}]),
}


def logical_lines(text):
    """The module's lines with the ` _` continuations joined."""
    joined = ""
    for number, line in enumerate(text.splitlines(), 1):
        if line.endswith(" _"):
            joined += line[:-1].strip() + " "
            continue
        yield number, joined + line.strip() if joined else line
        joined = ""


def read_types(text):
    """Each Type of the module with its fields' VBA types."""
    types, current = {}, None
    for line in text.splitlines():
        m = re.match(r"^(?:Public |Private )?Type (\w+)\s*$", line)
        if m:
            current = types.setdefault(m.group(1), [])
        elif line.strip() == "End Type":
            current = None
        elif current is not None:
            fm = TYPE_FIELD.match(line)
            current.append(fm.group(2) if fm else line.strip())
    return types


def read_declarations(path):
    found, windows, problems = {}, [], []
    text = Path(path).read_text(encoding="latin-1")
    for number, line in logical_lines(text):
        if not re.match(r"^(Public |Private )?Declare\b", line):
            continue
        m = DECLARE.match(line)
        if not m:
            problems.append("line %d: not a Public or Private Declare PtrSafe: %s" % (number, line))
            continue
        _, kind, name, lib, alias, args, ret = m.groups()
        parsed = []
        for a in filter(None, (x.strip() for x in args.split(","))):
            am = ARG.match(a)
            if not am:
                problems.append("%s: cannot read argument %r" % (name, a))
                continue
            parsed.append(am.groups())
        if lib.lower() == "kernel32":
            windows.append((name, alias or name, kind, ret, parsed))
            continue
        if lib != "VornProxyApi.dll":
            problems.append("line %d: %s comes from %s, which is not checked" % (number, name, lib))
            continue
        if name in found:
            problems.append("%s declared twice" % name)
        found[name] = (kind, ret, parsed)
    return found, windows, problems


def check_windows(path, windows):
    """The kernel32 declarations against their Windows prototypes."""
    types = read_types(Path(path).read_text(encoding="latin-1"))
    problems = []
    for name, entry, kind, ret, args in windows:
        if entry not in WINDOWS:
            problems.append("%s: %s of kernel32 is not one the check knows" % (name, entry))
            continue
        want_ret, want_args = WINDOWS[entry]
        if (kind == "Sub") != (want_ret is None) or ret != want_ret:
            problems.append("%s: %s returns %s, VBA has %s %s" % (name, entry, want_ret, kind, ret))
        if len(args) != len(want_args):
            problems.append("%s: %s takes %d arguments, VBA has %d" % (name, entry, len(want_args),
                                                                    len(args)))
            continue
        for i, ((form, _, vtype), accepted) in enumerate(zip(args, want_args)):
            if vtype in types:
                vtype = "SYSTEMTIME" if types[vtype] == ["Integer"] * 8 else vtype
            if (form, vtype) not in accepted:
                problems.append("%s argument %d: %s takes %s, VBA has %s %s"
                                % (name, i + 1, entry, " or ".join(" ".join(a) for a in accepted),
                                   form, vtype))
    return problems


def check_arg(records, fn, i, c, vba):
    form, name, vtype = vba
    where = "%s argument %d (%s)" % (fn, i + 1, c.name)
    if c.base in hm.CALLBACKS or c.base == "void":
        # A procedure's or any other address.
        ok = form == "ByVal" and vtype == "LongPtr"
        return None if ok else "%s: an address is passed ByVal As LongPtr" % where
    if c.pointers == 0 and c.base not in records:
        want = C_VALUE[c.base]
        if form != "ByVal" or VBA_VALUE.get(vtype) != want:
            return "%s: C passes a %d-byte %s value, VBA has %s %s" % (where, want[0], want[1],
                                                                      form, vtype)
        return None
    if c.pointers == 0:
        # x64 passes a record by value as the address of a copy.
        return None if form == "ByRef" else "%s: a record by value needs ByRef" % where
    if form == "ByVal":
        ok = vtype == "LongPtr" or (vtype == "String" and c.base == "char" and c.pointers == 1)
        return None if ok else "%s: a pointer cannot be ByVal %s" % (where, vtype)
    if c.pointers == 2:
        return "%s: an array of text pointers is passed ByVal As LongPtr" % where
    pointee = 1 if c.base in records else hm.SCALAR_WIDTH[c.base]
    width = VBA_VALUE.get(vtype, (0, ""))[0]
    if vtype == "String" or width != pointee:
        return "%s: points to %d-byte items, VBA has ByRef %s" % (where, pointee, vtype)
    return None


def check_other(path):
    """A host's module: its own Declares are Windows functions, checked as
    the module's are."""
    found, windows, problems = read_declarations(path)
    problems += ["%s: the module declares the library's functions" % name for name in found]
    return problems + check_windows(path, windows)


def check(path, others=()):
    constants, records, functions = hm.load()
    found, windows, problems = read_declarations(path)
    problems += check_windows(path, windows)
    for other in others:
        problems += ["%s: %s" % (Path(other).name, p) for p in check_other(other)]
    wanted = {f.name: f for f in functions}
    for name in sorted(set(found) - set(wanted)):
        problems.append("%s is declared but not exported" % name)
    for fn in functions:
        if fn.name not in found:
            problems.append("%s is not declared" % fn.name)
            continue
        kind, ret, args = found[fn.name]
        want_ret = {"void": None, "int32_t": "Long", "double": "Double",
                    "const char*": "LongPtr"}[fn.returns]
        if (kind == "Sub") != (want_ret is None) or ret != want_ret:
            problems.append("%s: returns %s in C, VBA has %s %s" % (fn.name, fn.returns, kind, ret))
        if len(args) != len(fn.args):
            problems.append("%s: %d arguments in C, %d in VBA" % (fn.name, len(fn.args),
                                                                 len(args)))
            continue
        for i, (c, v) in enumerate(zip(fn.args, args)):
            p = check_arg(records, fn.name, i, c, v)
            if p:
                problems.append(p)
    text = Path(path).read_text(encoding="latin-1")
    for rec in records.values():
        m = re.search(r"^Public Const %s_SIZE As Long = (\d+)" % rec.name.upper(), text, re.M)
        if not m or int(m.group(1)) != rec.size:
            problems.append("%s_SIZE is not %d" % (rec.name.upper(), rec.size))
    for p in problems:
        print(p)
    if not problems:
        print("VBA declarations match the header: %d exports, %d records"
              % (len(functions), len(records)))
    return 1 if problems else 0


if __name__ == "__main__":
    default = Path(__file__).resolve().parent / "VornProxyApi.bas"
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else default, sys.argv[2:]))
