// Value texts of numeric history records.
//
// A history record carries its value as decimal text, and the number handed
// to callers is atof of that text. The Basic Data decoder produces the text
// with "%15.8G", so a decoded value is the sum rounded to 8 significant
// digits and read back as the nearest double. RoundToValueText computes that
// number without going through text; it is bit-identical to
// ValueTextToDouble(FormatValueText(v)) for every double, NaNs included
// (atof gives the quiet NaN of the sign "%G" printed).
#pragma once

#include <cstddef>

namespace vorn::codec {

// "%15.8G" never needs more than 15 characters ("-1.2345678E+308"), so the
// text and its NUL fit the 16 bytes a decoded record keeps.
inline constexpr size_t kValueTextChars = 16;

// Writes "%15.8G" of v, NUL-terminated, into out.
void FormatValueText(double v, char (&out)[kValueTextChars]);

// atof of the text in a fixed field of field_size bytes: up to the first NUL,
// or the whole field when it holds none (never past the field).
double ValueTextToDouble(const char* field, size_t field_size);

// atof("%15.8G" of v), computed through the text: the reference that
// RoundToValueText must equal, and its fallback.
double RoundToValueTextSlow(double v);

// atof("%15.8G" of v), bit-identical to RoundToValueTextSlow.
double RoundToValueText(double v);

// The doubles that read back as a value text's value, for an encoder that
// must aim at it. For a positive `rounded` that RoundToValueText returns for
// itself, with 1e-14 <= rounded < 1e29: *below and *above are the points
// half-way to the neighbouring 8-digit decimals, each correctly rounded to a
// double, so within half an ulp of the true point. A double more than that
// above *below and below *above reads back as `rounded`; one further out
// does not. False, with nothing set, for other values.
bool ValueTextHalfway(double rounded, double* below, double* above);

}  // namespace vorn::codec
