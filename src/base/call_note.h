// Why the calling thread's current call failed, in the library's words (a
// connect refused and why, an answer that timed out, the names a server
// refused, a cache directory not used and how to mend it), for
// VornLastErrorText. Log messages may be silenced or go to another thread's
// handler; this text stays with the call that failed, on its own thread.
//
// Every export clears it when it begins, so a text never belongs to an
// earlier call. Only the outermost entry clears: the global connection's
// exports run keyed operations through the same entry inside.
#pragma once

namespace vorn {

// One export's extent on this thread (the entry frame holds one).
class CallScope {
 public:
  CallScope();
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

// Sets the calling thread's note (cut to fit its buffer, a few hundred
// characters).
void NoteFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sets the note and gives the same text to the library's details (a handler,
// or standard error when VORN_LOG says so), prefixed "VornProxyApi: ".
void ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The calling thread's note: "" when the current or last call set none.
const char* CallNote();

}  // namespace vorn
