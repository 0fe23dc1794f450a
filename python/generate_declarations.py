#!/usr/bin/env python3
"""Writes vornproxy/_declarations.py from the library's C header.

    generate_declarations.py [HEADER] [OUTPUT]

The header is the one source of every record, constant and export the Python
package uses; tests/test_declarations.py runs this generator again and fails
when the committed file differs, so the two never drift apart. The parser
knows exactly the forms the header uses (fixed-width integers, double, char
and byte arrays, records by value and by pointer, text arrays, callback
types) and stops with a message at anything else.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_HEADER = os.path.join(HERE, "..", "include", "VornProxyApi.h")
DEFAULT_OUTPUT = os.path.join(HERE, "vornproxy", "_declarations.py")

SCALARS = {
    "char": "ctypes.c_char",
    "uint8_t": "ctypes.c_uint8",
    "uint16_t": "ctypes.c_uint16",
    "uint32_t": "ctypes.c_uint32",
    "uint64_t": "ctypes.c_uint64",
    "int16_t": "ctypes.c_int16",
    "int32_t": "ctypes.c_int32",
    "intptr_t": "ctypes.c_ssize_t",
    "double": "ctypes.c_double",
}


class HeaderError(Exception):
    pass


def strip_comments(text):
    return re.sub(r"/\*.*?\*/", " ", text, flags=re.S)


def parse_constants(code):
    """Integer #defines named VORN_*, in header order."""
    out = []
    for name, value in re.findall(r"^#define (VORN_\w+) \(?(-?\d+)\)?\s*$", code, flags=re.M):
        out.append((name, int(value)))
    return out


def parse_records(code, constants):
    """typedef struct NAME { fields } NAME; in header order."""
    records = []
    for name, body, alias in re.findall(r"typedef struct (\w+) \{(.*?)\} (\w+);", code, flags=re.S):
        if name != alias:
            raise HeaderError(f"record {name} is typedef'd as {alias}")
        fields = []
        for decl in filter(None, (d.strip() for d in body.split(";"))):
            m = re.fullmatch(r"(\w+) (\w+)(?:\[(\w+)\])?", decl)
            if not m:
                raise HeaderError(f"record {name}: cannot read field '{decl}'")
            ctype, field, size = m.groups()
            known = {r[0] for r in records}
            if ctype in SCALARS:
                py = SCALARS[ctype]
            elif ctype in known:
                py = ctype
            else:
                raise HeaderError(f"record {name}: unknown type {ctype}")
            if size is not None:
                count = int(size) if size.isdigit() else dict(constants).get(size)
                if count is None:
                    raise HeaderError(f"record {name}: unknown size {size}")
                py = f"{py} * {count}"
            fields.append((field, py))
        records.append((name, fields))
    return records


def parse_sizes(code):
    return re.findall(r"VORN_STATIC_ASSERT\(sizeof\((\w+)\) == (\d+),", code)


def split_params(text):
    """Splits at the commas outside parentheses."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        cur += ch
    parts.append(cur)
    return [" ".join(p.split()) for p in parts if p.strip()]


def param_type(param, records, callbacks):
    """The ctypes expression of one parameter declaration."""
    m = re.fullmatch(r"(const )?(\w+)((?: ?\*| const\*)*) ?(\w+)?", param)
    if not m:
        raise HeaderError(f"cannot read parameter '{param}'")
    base, stars = m.group(2), m.group(3).replace(" ", "")
    if base == "void" and stars == "*":
        return "ctypes.c_void_p"
    if base == "char" and stars == "*":
        # An input text, or an output field the caller provides.
        return "ctypes.c_char_p" if m.group(1) else "ctypes.POINTER(ctypes.c_char)"
    if base == "char" and stars == "*const*":
        return "ctypes.POINTER(ctypes.c_char_p)"
    if base in callbacks and stars == "":
        return base
    if base in SCALARS:
        inner = SCALARS[base]
    elif base in records:
        inner = base
    else:
        raise HeaderError(f"unknown type in '{param}'")
    if stars == "":
        return inner
    if stars == "*":
        return f"ctypes.POINTER({inner})"
    raise HeaderError(f"cannot read parameter '{param}'")


def return_type(text):
    text = " ".join(text.split())
    if text == "void":
        return "None"
    if text == "const char*":
        return "ctypes.c_char_p"
    if text in SCALARS:
        return SCALARS[text]
    raise HeaderError(f"unknown return type '{text}'")


def parse_callbacks(code, records):
    """typedef void(VORN_CALL* NAME)(params); in header order."""
    callbacks = {}
    for ret, name, params in re.findall(
        r"typedef (\w+) ?\(VORN_CALL\* ?(\w+)\)\((.*?)\);", code, flags=re.S
    ):
        args = [param_type(p, records, callbacks) for p in split_params(params)]
        callbacks[name] = f"ctypes.CFUNCTYPE({return_type(ret)}, {', '.join(args)})"
    return callbacks


def parse_functions(code, records, callbacks):
    functions = []
    for ret, name, params in re.findall(
        r"VORN_API ([\w\s\*]+?) VORN_CALL (\w+)\((.*?)\);", code, flags=re.S
    ):
        plist = split_params(params)
        if plist == ["void"]:
            plist = []
        args = [param_type(p, records, callbacks) for p in plist]
        functions.append((name, return_type(ret), args))
    return functions


def generate(header_path):
    with open(header_path, encoding="utf-8") as f:
        code = strip_comments(f.read())
    constants = parse_constants(code)
    records = parse_records(code, constants)
    sizes = parse_sizes(code)
    record_names = {r[0] for r in records}
    callbacks = parse_callbacks(code, record_names)
    functions = parse_functions(code, record_names, callbacks)
    lines = [
        '"""Declarations of the C interface, generated from include/VornProxyApi.h by',
        "python/generate_declarations.py. Do not edit: run the generator again.",
        '"""',
        "import ctypes",
        "",
        "CONSTANTS = {",
    ]
    lines += [f'    "{n}": {v},' for n, v in constants]
    lines += ["}", ""]
    for name, fields in records:
        lines += ["", f"class {name}(ctypes.Structure):", "    _pack_ = 1", "    _fields_ = ["]
        lines += [f'        ("{f}", {t}),' for f, t in fields]
        lines += ["    ]", ""]
    lines += ["", "# Record sizes the header checks at compile time.", "SIZES = {"]
    lines += [f'    "{n}": {s},' for n, s in sizes]
    lines += ["}", ""]
    if callbacks:
        lines += ["# Callback types."]
        lines += [f"{name} = {expr}" for name, expr in callbacks.items()]
        lines += [""]
    lines += ["# Every export: name -> (result type, argument types).", "FUNCTIONS = {"]
    for name, ret, args in functions:
        lines.append(f'    "{name}": ({ret}, [{", ".join(args)}]),')
    lines += ["}", ""]
    return "\n".join(lines)


def main(argv):
    header = argv[1] if len(argv) > 1 else DEFAULT_HEADER
    output = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    text = generate(header)
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
