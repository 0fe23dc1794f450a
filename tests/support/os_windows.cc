#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/os.h"

namespace vorn::testing {

void SetEnv(const char* name, const char* value) { ::_putenv_s(name, value); }
// An empty value removes the variable from the C runtime's environment.
void UnsetEnv(const char* name) { ::_putenv_s(name, ""); }
void ReloadTimeZone() { ::_tzset(); }

size_t OpenDescriptors() { return 0; }

bool SetDirectoryChangeTime(const std::string& dir, int64_t sec, int64_t nsec) {
  // Directories open only with backup semantics.
  HANDLE h = ::CreateFileA(dir.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const int64_t t = sec * 10000000 + nsec / 100 + 116444736000000000LL;
  FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  const bool ok = ::SetFileTime(h, nullptr, nullptr, &ft) != 0;
  ::CloseHandle(h);
  return ok;
}

namespace {

// One argument as the C runtime's parser reads it back: quoted when it holds
// a blank or a quote, with the backslashes before a quote doubled.
void AppendArgument(const std::string& arg, std::string* line) {
  if (!line->empty()) *line += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    *line += arg;
    return;
  }
  *line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line->append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    *line += c;
  }
  line->append(2 * backslashes, '\\');
  *line += '"';
}

bool SameName(const std::string& a, const std::string& b) {
  return ::_stricmp(a.c_str(), b.c_str()) == 0;
}

// The process's environment less the names taken away or set, then the set
// ones: "NAME=value" strings, each ended by a NUL, the block by another.
std::string EnvironmentBlock(const ProgramRun& run) {
  std::string block;
  char* all = ::GetEnvironmentStringsA();
  for (const char* entry = all; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const std::string text = entry;
    const std::string name = text.substr(0, text.find('=', 1));
    auto matches = [&](const std::string& other) { return SameName(name, other); };
    if (std::any_of(run.unset.begin(), run.unset.end(), matches)) continue;
    if (std::any_of(run.set.begin(), run.set.end(),
                    [&](const auto& s) { return matches(s.first); })) {
      continue;
    }
    block.append(text).push_back('\0');
  }
  ::FreeEnvironmentStringsA(all);
  for (const auto& [name, value] : run.set) block.append(name + "=" + value).push_back('\0');
  block.push_back('\0');
  return block;
}

HANDLE OpenInherited(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const ProgramRun& run) {
  std::string line;
  AppendArgument(run.program, &line);
  for (const std::string& a : run.args) AppendArgument(a, &line);
  std::string environment = EnvironmentBlock(run);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = OpenInherited(run.input, false);
  startup.hStdOutput = OpenInherited(run.output, true);
  startup.hStdError = OpenInherited(run.error, true);
  PROCESS_INFORMATION process{};
  // No console: the program finds no terminal to prompt on.
  const bool started =
      ::CreateProcessA(run.program.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       environment.data(), nullptr, &startup, &process) != 0;
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  if (!started) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace vorn::testing
