// Statuses the devserver puts into reply headers. 0 is success; the library
// hands any other value to its caller unchanged, so these stay clear of the
// library's own result codes (-1001 and below).
#pragma once

#include <cstdint>

namespace vorn::dev {

inline constexpr int16_t kStatusOk = 0;
// Login with an unknown user or a wrong password. Both give the same status
// so that an answer does not tell which user names exist.
inline constexpr int16_t kStatusLoginFailed = -1;
// A request other than Login on a connection that has not logged in, while
// the server requires a login.
inline constexpr int16_t kStatusNotLoggedIn = -2;
// A command code the server has no handler for.
inline constexpr int16_t kStatusUnknownCommand = -3;
// A request body that does not parse (too short, a string running past the
// body, a count that does not match the body).
inline constexpr int16_t kStatusBadRequest = -4;
// The answer could not be built: a single record or body would not fit the
// 65523 bytes of a packet body, or the whole answer would pass the server's
// bound on one answer's size (Options::max_answer_bytes).
inline constexpr int16_t kStatusAnswerTooLarge = -5;
// A value write that would take the store past its bound on memory
// (Options::max_store_bytes, --max-store-mb); nothing of it is stored.
inline constexpr int16_t kStatusStoreFull = -6;
// Command families add their statuses below, one line each with its meaning.
// A request about a point the store does not have (DeletePointData).
inline constexpr int16_t kStatusNoSuchPoint = -10;
// A time range whose start lies after its end (DeletePointData).
inline constexpr int16_t kStatusBadTimeRange = -11;
// A create of an object that already exists (point definitions, services,
// users, identities).
inline constexpr int16_t kStatusExists = -20;
// A request names an object the server does not have (a point, service,
// user, identity, permission, instance description or extend data).
inline constexpr int16_t kStatusNotFound = -21;
// A delete of an identity that a user still has, or of "Operators".
inline constexpr int16_t kStatusInUse = -22;

}  // namespace vorn::dev
