// The identifiers of the library's Win32 dialog controls: how the dialogs reach their own
// controls, and how a test (or an accessibility tool) finds them. OK and Cancel are the system's
// IDOK and IDCANCEL, Help its IDHELP; the failure report's Close is IDCANCEL too, so that Escape
// and the close box choose it.
#pragma once

namespace norvpatch::win32::ids {

enum : int {
    Image = 100, // the configured bitmap (a static), in every dialog that has one

    // Select Host
    HostPrompt = 110,
    HostList = 111,
    HostProxy = 112,

    // Proxy Configuration
    Why = 120,
    NoProxy = 121,
    SystemProxy = 122,
    ManualProxy = 123,
    HostLabel = 124,
    Host = 125,
    PortLabel = 126,
    Port = 127,
    PortArrows = 128,
    UserLabel = 129,
    User = 130,
    PasswordLabel = 131,
    Password = 132,

    // The check's progress window and the Download window
    Status = 140,
    Busy = 141,
    RunningProxy = 142,
    File = 143,
    Progress = 144,
    ReceivedLabel = 145,
    Received = 146,
    RateLabel = 147,
    Rate = 148,
    TimeLeftLabel = 149,
    TimeLeft = 150,

    // The failure report
    Headline = 160,
    Reasons = 161,
    Details = 162,
    DetailsButton = 163,
    Retry = 164,
    ReportProxy = 165,
};

} // namespace norvpatch::win32::ids
