#include "point_kind.h"

#include <CLI/CLI.hpp>
#include <map>

#include "failure.h"
#include "shown_text.h"

namespace vornctl {

CLI::Option* AddKindOption(CLI::App& cmd, Kind* kind, bool with_image) {
  std::map<std::string, Kind> kinds{{"numeric", Kind::kNumeric}, {"string", Kind::kString}};
  if (with_image) kinds.emplace("image", Kind::kImage);
  return cmd
      .add_option(
          "--kind", *kind,
          with_image ? "point kind: numeric, string or image" : "value kind: numeric or string")
      ->transform(CLI::CheckedTransformer(kinds, CLI::ignore_case).description(""))
      ->type_name(with_image ? "numeric|string|image" : "numeric|string");
}

void CopyName(const std::string& name, char* field, size_t size) {
  if (name.empty() || name.size() >= size || name.find('\0') != std::string::npos) {
    throw UsageError("point name " + Quoted(name) + " must have 1 to " + std::to_string(size - 1) +
                     " bytes");
  }
  std::memset(field, 0, size);
  std::memcpy(field, name.data(), name.size());
}

size_t ImageLength(const uint8_t* data, size_t size) {
  while (size > 0 && data[size - 1] == 0) --size;
  return size;
}

}  // namespace vornctl
