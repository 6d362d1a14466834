// The tester's trace: when NORVPATCH_LOG names a file, each line given here is appended to it
// with a time stamp; otherwise nothing is written anywhere. Safe to call from any thread. A
// password written into a URL ("https://user:secret@host/") is written as "user:***@".
#pragma once

#include <string>
#include <string_view>

namespace norvpatch {

bool LogEnabled();
void Log(std::string_view line);

// text with the password part of every URL's user information replaced by "***".
std::string MaskUrlPasswords(std::string_view text);

// A string as it appears in a log line: quoted, with control characters escaped.
std::string Quoted(std::string_view text);

} // namespace norvpatch
