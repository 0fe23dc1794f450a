// The VornResultText and VornVersion exports.
#include "VornProxyApi.h"

namespace {

// Stringizes its argument as written; used directly on a macro it would give the macro's name, not
// its value.
#define VORN_TEXT_(x) #x
// Expands x first and then hands it to VORN_TEXT_, so VORN_TEXT(VORN_PROXY_API_VERSION_MAJOR)
// yields the number as a string literal.
#define VORN_TEXT(x) VORN_TEXT_(x)
// Adjacent literals join into one "major.minor.patch" string at compile time; it has static
// storage, so the pointer VornVersion returns stays valid while the library is loaded.
constexpr const char kVersion[] = VORN_TEXT(VORN_PROXY_API_VERSION_MAJOR) "." VORN_TEXT(
    VORN_PROXY_API_VERSION_MINOR) "." VORN_TEXT(VORN_PROXY_API_VERSION_PATCH);

// The build's version (CMake's project version) is the one of the header
// that hosts compile against; a release that raises one but not the other
// does not build.
static_assert(
    VORN_PROXY_API_VERSION_MAJOR == VORN_PROJECT_VERSION_MAJOR &&
        VORN_PROXY_API_VERSION_MINOR == VORN_PROJECT_VERSION_MINOR &&
        VORN_PROXY_API_VERSION_PATCH == VORN_PROJECT_VERSION_PATCH,
    "the version macros of VornProxyApi.h differ from project(VERSION) in CMakeLists.txt");

// Pairs a result code with the text VornResultText returns for it.
struct CodeText {
  // Compared with ==; the server's own statuses appear as bare negative numbers beside the
  // library's named codes.
  int32_t code;
  const char* text;
};

// Codes of the library, its decoders and the devserver's reply statuses. A
// value the devserver shares with a decoder or Snappy names both meanings.
constexpr CodeText kTexts[] = {
    {VORN_OK, "success"},
    {VORN_E_NOT_STARTED, "the proxy is not started (never connected, or stopped)"},
    {VORN_E_TRANSPORT,
     "transport failure: the connection is being rebuilt; streamed values wait to be sent"},
    {VORN_E_NO_CONNECTION, "no connection to the server"},
    {VORN_E_CAPACITY, "the caller's capacity was too small; the records that fit are delivered"},
    {VORN_E_KEY, "the communication key is not registered"},
    {VORN_E_TIME_RANGE, "invalid time range: the start lies after the end"},
    {VORN_E_INVALID_ARGUMENT, "invalid argument, refused before anything was sent"},
    {VORN_E_BAD_REPLY, "the server's reply could not be parsed"},
    {VORN_E_INTERNAL, "internal failure in the library (such as memory exhaustion)"},
    {VORN_E_NOT_KEPT, "not kept: the cache cannot be written; send again later"},
    {VORN_E_BD_NO_INPUT,
     "login refused (unknown user or wrong password), or a history block with no data to "
     "decode"},
    {VORN_E_BD_TREE_OVERFLOW, "history block: a Huffman code tree is too large"},
    {VORN_E_BD_SHORT_PLAIN, "history block: a plain block is shorter than its records"},
    {VORN_E_BD_TOO_LARGE, "history block: the block or a Huffman table is too large"},
    {VORN_E_BD_TOO_MANY_RECORDS, "history block: it announces too many records"},
    {VORN_E_BD_COUNT_MISMATCH, "history block: a Huffman table does not match the record count"},
    {VORN_E_BD_BAD_VERSION, "history block: unknown format version"},
    {VORN_E_BD_MANTISSA_TOO_LONG, "history block: a mantissa length is out of range"},
    {VORN_E_BD_TIME_SYMBOL_TOO_HIGH, "history block: a time symbol is out of range"},
    {VORN_E_SNAPPY_INVALID_INPUT,
     "compressed history block is invalid (Snappy), or server status 1"},
    {VORN_E_SNAPPY_BUFFER_TOO_SMALL,
     "compressed history block does not match its announced length (Snappy), or server status "
     "2"},
    {-2, "server: not logged in"},
    {-3, "server: unknown command"},
    {-4, "server: the request could not be parsed"},
    {-5, "server: the answer would not fit a packet"},
    {-10, "server: no such point"},
    {-11, "server: invalid time range"},
    {-20, "server: the object already exists"},
    {-21, "server: no such object"},
    {-22, "server: the object is still in use"},
};

}  // namespace

extern "C" {

// The texts are string literals: the caller must not free them and may keep the pointer.
VORN_API const char* VORN_CALL VornResultText(int32_t code) {
  // Linear search in table order; the first entry whose code matches is returned.
  for (const CodeText& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  // Every code absent from kTexts gets this fixed text, so the function never returns null.
  return "unknown result code (a status of the server)";
}

// Returns the same kVersion pointer on every call.
VORN_API const char* VORN_CALL VornVersion(void) { return kVersion; }

}  // extern "C"
