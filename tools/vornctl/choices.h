// An option that takes one of a few words (case ignored), turned into its
// value; any other word is refused as "must be WORDS", the way the other
// usage errors read.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>

namespace vornctl {

// `listed` names the words for the message: "numeric, string or image".
template <class T>
CLI::Validator Choices(const std::map<std::string, T>& words, const std::string& listed) {
  CLI::Validator check = CLI::CheckedTransformer(words, CLI::ignore_case);
  return CLI::Validator(
      [check, listed](std::string& text) {
        return check(text).empty() ? std::string() : "must be " + listed;
      },
      "");
}

}  // namespace vornctl
