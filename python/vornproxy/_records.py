"""numpy dtypes of the header's records, laid out byte for byte as the
ctypes declarations (1-byte packing), so the library can fill numpy arrays
directly. Fixed char fields become byte strings ("S200"), which numpy cuts at
the first NUL when read."""
import ctypes

import numpy as np



def _field_dtype(ctype):
    if issubclass(ctype, ctypes.Array):
        if ctype._type_ is ctypes.c_char:
            return np.dtype(f"S{ctype._length_}")
        return np.dtype((_field_dtype(ctype._type_), (ctype._length_,)))
    if issubclass(ctype, ctypes.Structure):
        return dtype_of(ctype)
    return np.dtype(ctype)


def dtype_of(record):
    """The numpy dtype of a ctypes record: same field names, offsets, size."""
    names, formats, offsets = [], [], []
    for name, ctype in record._fields_:
        names.append(name)
        formats.append(_field_dtype(ctype))
        offsets.append(getattr(record, name).offset)
    return np.dtype({"names": names, "formats": formats, "offsets": offsets,
                     "itemsize": ctypes.sizeof(record)})
