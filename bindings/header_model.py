"""Reads include/VornProxyApi.h into plain Python data: the numeric constants,
the packed records with their fields and checked sizes, and the exported
functions with their argument types. Used by generate.py (which writes the
Delphi and VBA declarations) and by the VBA declaration check."""
import re
from dataclasses import dataclass, field
from pathlib import Path

HEADER = Path(__file__).resolve().parent.parent / "include" / "VornProxyApi.h"

# Width in bytes of each scalar type the header uses.
SCALAR_WIDTH = {
    "char": 1, "uint8_t": 1, "uint16_t": 2, "int16_t": 2, "uint32_t": 4, "int32_t": 4,
    "uint64_t": 8, "int64_t": 8, "double": 8, "intptr_t": 8,
}


@dataclass
class Field:
    ctype: str  # scalar type or record name
    name: str
    count: int = 0  # array length, 0 for a single value
    count_name: str = ""  # the constant naming the length, if any


@dataclass
class Record:
    name: str
    fields: list = field(default_factory=list)
    size: int = 0  # from the header's size check


@dataclass
class Arg:
    base: str  # scalar type, record name or "void"
    pointers: int  # 0 by value, 1 pointer, 2 pointer to pointers
    const: bool
    name: str


@dataclass
class Function:
    returns: str  # "void", a scalar type, or "const char*"
    name: str
    args: list


# Function pointer types of the header (a host's callbacks): name -> arguments,
# and name -> what the callback returns ("void" or a scalar type).
CALLBACKS = {}
CALLBACK_RETURNS = {}


def _strip_comments(text):
    return re.sub(r"/\*.*?\*/", "", text, flags=re.S)


def _parse_arg(text):
    text = " ".join(text.split())
    if text == "void":
        return None
    m = re.fullmatch(r"(const )?(\w+)((?:\s*\*\s*(?:const\s*)?)*)\s*(\w+)", text)
    if not m:
        raise ValueError("cannot read argument: " + text)
    return Arg(m.group(2), m.group(3).count("*"), bool(m.group(1)), m.group(4))


def load(path=HEADER):
    text = _strip_comments(Path(path).read_text())
    constants = {}
    for m in re.finditer(r"^#define (VORN_\w+) \(?(-?\d+)\)?\s*$", text, re.M):
        constants[m.group(1)] = int(m.group(2))
    records = {}
    for m in re.finditer(r"typedef struct (\w+) \{(.*?)\} \1;", text, re.S):
        rec = Record(m.group(1))
        for line in m.group(2).split(";"):
            line = " ".join(line.split())
            if not line:
                continue
            f = re.fullmatch(r"(\w+) (\w+)(?:\[(\w+)\])?", line)
            if not f:
                raise ValueError("cannot read field of %s: %s" % (rec.name, line))
            count_text = f.group(3) or ""
            count = constants.get(count_text, int(count_text) if count_text.isdigit() else 0)
            rec.fields.append(Field(f.group(1), f.group(2), count,
                                    count_text if count_text in constants else ""))
        records[rec.name] = rec
    for m in re.finditer(r"VORN_STATIC_ASSERT\(sizeof\((\w+)\) == (\d+)", text):
        records[m.group(1)].size = int(m.group(2))
    for m in re.finditer(r"typedef (\w+)\s*\(VORN_CALL\s*\*\s*(\w+)\)\s*\((.*?)\);", text, re.S):
        CALLBACK_RETURNS[m.group(2)] = m.group(1)
        CALLBACKS[m.group(2)] = [a for a in (_parse_arg(t) for t in m.group(3).split(",")) if a]
    functions = []
    for m in re.finditer(r"VORN_API\s+([\w ]+?\*?)\s*VORN_CALL\s+(\w+)\s*\((.*?)\);", text, re.S):
        args = [a for a in (_parse_arg(t) for t in m.group(3).split(",")) if a is not None]
        functions.append(Function(" ".join(m.group(1).split()), m.group(2), args))
    return constants, records, functions


def field_width(records, f):
    """Bytes one field takes in its packed record."""
    one = SCALAR_WIDTH[f.ctype] if f.ctype in SCALAR_WIDTH else record_width(records, f.ctype)
    return one * (f.count or 1)


def record_width(records, name):
    return sum(field_width(records, f) for f in records[name].fields)
