// The library's few messages (a proxy disposed of, a failed send, the global
// connection's connect messages, a cache file set aside or left alone). They
// go to standard output unless the host routes them elsewhere with
// VornSetLogHandler or the VORN_LOG variable.
#pragma once

namespace vorn {

// Formats one message and hands it to the current destination. Standard
// output and standard error receive the text exactly as formatted; a
// handler receives it without trailing spaces and line end.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A message of the library's own beyond those (why a connect failed): it goes
// to a handler and to standard error when VORN_LOG says so, never to
// standard output, whose messages hosts may rely on.
void LogDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorn
