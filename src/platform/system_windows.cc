// Win32 implementation of the remaining system services, and the DLL's entry
// point, which starts Winsock when the library is loaded.
#ifdef _WIN32

#include <windows.h>

#include "platform/net.h"
#include "platform/system.h"

namespace vorn::platform {

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

std::time_t UtcToTime(std::tm tm) { return _mkgmtime(&tm); }

const char* DefaultConfigDir() { return "C:/"; }

namespace {

HANDLE StopEvent() {
  static HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Runs on a thread of its own that the console starts for Ctrl-C, Ctrl-Break
// and closing the console window.
BOOL WINAPI OnConsoleEvent(DWORD) {
  ::SetEvent(StopEvent());
  return TRUE;
}

}  // namespace

void PrepareForStopRequest() {
  StopEvent();
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitForStopRequest() { ::WaitForSingleObject(StopEvent(), INFINITE); }

}  // namespace vorn::platform

// Loading the DLL starts Winsock 2.2 (a failed start does not fail the load:
// the first connect tries again); unloading it with FreeLibrary cleans up.
// That unload happens only when no thread of ours was ever started
// (platform/threads.h). At process exit (reserved != null) nothing is cleaned up and
// nothing is waited for: other threads are gone already and the system
// releases everything.
//
// Winsock's own DLL is kept loaded for the rest of the process: under Wine a
// ws2_32.dll unloaded with us and loaded again in the same process makes
// sockets that every call refuses (10038), so a host that unloads the
// library and loads it again could never connect.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    HMODULE winsock = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"ws2_32.dll", &winsock);
    vorn::platform::StartSocketLibrary();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    vorn::platform::StopSocketLibrary();
  }
  return TRUE;
}

#endif  // _WIN32
