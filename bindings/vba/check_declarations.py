#!/usr/bin/env python3
"""Checks the VBA module against the C header, since VBA cannot run here:
every export has exactly one `Declare PtrSafe` of the DLL, with the header's
name, argument count, and for each argument the width and the by-value or
by-reference form that the x64 calling convention gives the C argument; the
return type matches; every record's *_SIZE constant is the header's size.
    check_declarations.py [VornProxyApi.bas]"""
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

DECLARE = re.compile(r'^Public Declare PtrSafe (Function|Sub) (\w+) Lib "([^"]+)" '
                     r'\((.*)\)(?: As (\w+))?\s*$')
ARG = re.compile(r"^(ByVal|ByRef) (\w+) As (\w+)$")


def read_declarations(path):
    found, problems = {}, []
    for number, line in enumerate(Path(path).read_text(encoding="latin-1").splitlines(), 1):
        if "Declare" not in line or line.startswith("'"):
            continue
        m = DECLARE.match(line)
        if not m:
            if "VornProxyApi.dll" in line:
                problems.append("line %d: not a Public Declare PtrSafe: %s" % (number, line))
            continue
        kind, name, lib, args, ret = m.groups()
        if lib != "VornProxyApi.dll":
            continue
        parsed = []
        for a in filter(None, (x.strip() for x in args.split(","))):
            am = ARG.match(a)
            if not am:
                problems.append("%s: cannot read argument %r" % (name, a))
                continue
            parsed.append(am.groups())
        if name in found:
            problems.append("%s declared twice" % name)
        found[name] = (kind, ret, parsed)
    return found, problems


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


def check(path):
    constants, records, functions = hm.load()
    found, problems = read_declarations(path)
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
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else default))
