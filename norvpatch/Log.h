// The tester's trace: when NORVPATCH_LOG names a file, each line given here is appended to it
// with a time stamp; otherwise nothing is written anywhere. Safe to call from any thread. A
// password written into a URL ("https://user:secret@host/") is written as "user:***@".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvpatch {

// True when lines are wanted: NORVPATCH_LOG is set, or a TraceCapture is running.
bool LogEnabled();
void Log(std::string_view line);

// text with the password part of every URL's user information replaced by "***".
std::string MaskUrlPasswords(std::string_view text);
// Keeps every line given to Log while it lives (time-stamped, as in the file), whether or not
// NORVPATCH_LOG is set: the trace of one operation, for its Details view. One at a time.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Lines() const;

private:
    std::vector<std::string> m_lines; // guarded by Log's lock
    friend void Log(std::string_view line);
};

// A string as it appears in a log line: quoted, with control characters escaped.
std::string Quoted(std::string_view text);

} // namespace norvpatch
