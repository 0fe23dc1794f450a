/*
 * Adds the --kind option, copies point names into fixed NUL-terminated fields, asks the server
 * whether a point exists by reading its real-time value of the chosen kind, and trims trailing
 * zero bytes from image data.
 */
#include "point_kind.h"

#include <CLI/CLI.hpp>
#include <map>
#include <memory>

#include "VornProxyApi.h"
#include "choices.h"
#include "failure.h"
#include "shown_text.h"

namespace vornctl {

CLI::Option* AddKindOption(CLI::App& cmd, Kind* kind, bool with_image) {
  // The map holds the only words accepted; "image" is added only with with_image, so other
  // subcommands refuse it.
  std::map<std::string, Kind> kinds{{"numeric", Kind::kNumeric}, {"string", Kind::kString}};
  if (with_image) kinds.emplace("image", Kind::kImage);
  return cmd
      .add_option(
          "--kind", *kind,
          with_image ? "point kind: numeric, string or image" : "value kind: numeric or string")
      ->transform(Choices(kinds, with_image ? "numeric, string or image" : "numeric or string"))
      ->type_name(with_image ? "numeric|string|image" : "numeric|string");
}

void CopyName(const std::string& name, char* field, size_t size) {
  // With size 32, names of 1 to 31 bytes pass, leaving room for the NUL; an inner NUL would
  // shorten the name.
  if (name.empty() || name.size() >= size || name.find('\0') != std::string::npos) {
    throw UsageError("point name " + Quoted(name) + " must have 1 to " + std::to_string(size - 1) +
                     " bytes");
  }
  // Zeroing the whole field first leaves no earlier bytes after the NUL.
  std::memset(field, 0, size);
  std::memcpy(field, name.data(), name.size());
}

bool PointKnown(uint32_t key, Kind kind, const std::string& name) {
  int32_t rc = VORN_OK;
  switch (kind) {
    case Kind::kNumeric: {
      NumericValue v{};
      rc = GetRTValue(key, name.c_str(), &v);
      break;
    }
    case Kind::kString: {
      StringValue v{};
      rc = GetStringRTValue(key, name.c_str(), &v);
      break;
    }
    case Kind::kImage: {
      auto v = std::make_unique<ImageValue>();
      rc = GetImageRTValue(key, name.c_str(), v.get());
      break;
    }
  }
  // Any other code, an error included, counts as known.
  return rc != kNoSuchPoint;
}

size_t ImageLength(const uint8_t* data, size_t size) {
  while (size > 0 && data[size - 1] == 0) --size;
  // Bytes {1, 0, 2, 0, 0} give 3; all-zero data gives 0.
  return size;
}

}  // namespace vornctl
