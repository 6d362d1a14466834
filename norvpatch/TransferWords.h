// The plain words every transport (the library's own http client, the network part and the
// Windows client) gives for the same events, in one place, so that a reason reads the same
// whichever transport met it.
#pragma once

namespace norvpatch {

inline constexpr const char* kNoAnswer = "the server closed the connection without an answer";
inline constexpr const char* kCutShort = "the connection closed before the end of the file";
// A reset is never an end: a body framed by the connection's end that is reset was cut short.
inline constexpr const char* kResetBeforeAnswer =
    "the server reset the connection without an answer";
inline constexpr const char* kResetInBody = "the connection was reset before the end of the file";
inline constexpr const char* kLoginNeeded = "the proxy asks for a login";
inline constexpr const char* kLoginRefused = "the proxy refused the login";
inline constexpr const char* kNotHttp = "the server's answer is not HTTP";
inline constexpr const char* kHeadTooLong = "the server's answer has too long a header";

} // namespace norvpatch
