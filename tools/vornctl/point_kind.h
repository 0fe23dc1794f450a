// Which kind of point a subcommand works on: numeric, string or image.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vornctl {

enum class Kind { kNumeric, kString, kImage };

// Adds --kind numeric|string|image (default numeric) to a subcommand.
CLI::Option* AddKindOption(CLI::App& cmd, Kind* kind, bool with_image = true);

// Copies a name into a fixed field; a name that does not fit with its NUL is
// a usage error, since a cut name would address another point.
void CopyName(const std::string& name, char* field, size_t size);

// Whether the server knows a point of this kind: its real-time read does
// not answer "no such point".
bool PointKnown(uint32_t key, Kind kind, const std::string& name);

// The byte length of an image value: its data up to the last non-zero byte.
size_t ImageLength(const uint8_t* data, size_t size);

}  // namespace vornctl
