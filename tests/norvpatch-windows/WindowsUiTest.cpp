// The library's Win32 windows, worked as a user works them under the system's dialog manager:
// each opened through WindowsUserInterface over a shown owner window, found on screen, read
// control by control, and answered with keys and clicks (DialogRobot.h).
#include <windows.h>

#include <atomic>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "norvpatch/Feed.h"
#include "norvpatch/Session.h"
#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/WindowsUserInterface.h"
#include "tests/norvpatch-windows/DialogRobot.h"

using namespace norvpatch;
using namespace norvpatch_windows_test;
namespace ids = norvpatch::win32::ids;

namespace {

int g_helpCalls = 0;
int32_t NR_CALL CountHelp() {
    ++g_helpCalls;
    return 0;
}

const std::vector<Host> kHosts = {{"Demo folder", "file:///c:/feed/patches/"},
                                  {"Mirror on this machine", "http://127.0.0.1:8080/mirror/"}};

class WindowsUi : public ::testing::Test {
protected:
    OwnerWindow owner{true};
    TempFolder temp;
    Configuration config;

    void SetUp() override {
        g_helpCalls = 0;
        config.parent = owner.Get();
        config.displayName = "Norv Demo";
    }
    std::string Picture() {
        const std::string file = temp.File("look.bmp");
        WriteBitmap(file, 48, 150);
        return file;
    }
};

// Work that runs on a thread of its own until it is cancelled or let go (at most 10 s), with
// fixed progress figures.
class TestWork {
public:
    TestWork() : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TestWork() {
        LetGo();
        if (m_thread.joinable())
            m_thread.join();
        CloseHandle(m_stop);
    }
    BesideWork Work(std::uint64_t received = 0, std::int64_t size = -1) {
        BesideWork w;
        w.start = [this](std::function<void()> finished) {
            m_thread = std::thread([this, finished] {
                WaitForSingleObject(m_stop, 10000);
                finished();
            });
        };
        w.cancel = [this] {
            ++cancels;
            LetGo();
        };
        w.progress = [this, received, size] {
            ++progressCalls;
            return std::pair<std::uint64_t, std::int64_t>(received, size);
        };
        return w;
    }
    void LetGo() { SetEvent(m_stop); }

    std::atomic<int> cancels{0};
    int progressCalls = 0;

private:
    HANDLE m_stop;
    std::thread m_thread;
};

// A step that waits for a shown window with that title and keeps it.
Step Shown(const wchar_t* title, HWND& found) {
    return {"a window titled \"" + Utf8(title) + "\" shows",
            [title, &found] { return (found = FindShown(title)) != nullptr; }};
}

Step Key(UINT vk, bool alt = false) {
    return {"key " + std::to_string(vk), [vk, alt] {
                PostKey(vk, alt);
                return true;
            }};
}

Step Do(const std::string& what, std::function<void()> act) {
    return {what, [act] {
                act();
                return true;
            }};
}

Step Until(const std::string& what, std::function<bool()> holds) {
    return {what, std::move(holds)};
}

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> items;
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::wstring text(std::size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
        text.resize(std::size_t(
            SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(Utf8(text));
    }
    return items;
}

struct TipSearch {
    HWND owner, tip;
};
BOOL CALLBACK FindTip(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<TipSearch*>(p);
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (GetWindow(w, GW_OWNER) == search->owner && std::wstring(name) == TOOLTIPS_CLASSW)
        search->tip = w;
    return search->tip ? FALSE : TRUE;
}

// The tool tip's text of a control, from the tool tip window owned by the control's dialog.
std::string ToolTip(HWND dialog, int id) {
    TipSearch find{dialog, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindTip, reinterpret_cast<LPARAM>(&find));
    if (!find.tip)
        return "<no tool tip>";
    std::wstring text(1024, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, id));
    tool.lpszText = text.data();
    SendMessageW(find.tip, TTM_GETTEXTW, WPARAM(text.size()), reinterpret_cast<LPARAM>(&tool));
    text.resize(wcslen(text.c_str()));
    return Utf8(text);
}

bool Visible(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item && IsWindowVisible(item);
}

// ---------------------------------------------------------------------------------- Select Host

struct HostKeys {
    const char* name;
    std::vector<UINT> keys;
    std::optional<std::size_t> chosen;
};
void PrintTo(const HostKeys& c, std::ostream* os) {
    *os << c.name;
}

class SelectHostKeys : public WindowsUi, public ::testing::WithParamInterface<HostKeys> {};

TEST_P(SelectHostKeys, TheKeyboardChoosesAHostOrCancels) {
    WindowsUserInterface ui(config);
    EXPECT_TRUE(ui.Attended());
    HWND dialog = nullptr;
    std::vector<Step> steps = {
        Shown(L"Select Host", dialog),
        Until("the host list has the focus", [] { return FocusedId() == ids::HostList; })};
    for (UINT vk : GetParam().keys)
        steps.push_back(Key(vk));
    Robot robot(std::move(steps));
    EXPECT_EQ(ui.ChooseHost("1.1", kHosts, [] {}), GetParam().chosen);
    EXPECT_TRUE(robot.Finished());
    EXPECT_TRUE(IsWindowEnabled(owner.Get())) << "the owner stays disabled";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectHostKeys,
    ::testing::Values(HostKeys{"EnterTakesTheFirst", {VK_RETURN}, 0},
                      HostKeys{"DownThenEnterTakesTheSecond", {VK_DOWN, VK_RETURN}, 1},
                      HostKeys{"EscapeCancels", {VK_DOWN, VK_ESCAPE}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsUi, SelectHostShowsTheLinuxTextsTheBitmapAndHelp) {
    config.select = {Picture(), &CountHelp};
    WindowsUserInterface ui(config);
    int proxyCalls = 0;
    HWND dialog = nullptr;
    std::vector<int> tabs;
    Robot robot(
        {Shown(L"Select Host", dialog),
         Do("read the dialog",
            [&] {
                EXPECT_EQ(ItemText(dialog, ids::HostPrompt),
                          "Version 1.1 of Norv Demo is available.\nDownload it from:");
                EXPECT_EQ(ListItems(GetDlgItem(dialog, ids::HostList)),
                          (std::vector<std::string>{"Demo folder", "Mirror on this machine"}));
                EXPECT_EQ(ItemText(dialog, IDOK), "OK");
                EXPECT_EQ(ItemText(dialog, IDCANCEL), "Cancel");
                EXPECT_EQ(ItemText(dialog, ids::HostProxy), "&Proxy...");
                EXPECT_EQ(ItemText(dialog, IDHELP), "&Help");
                ASSERT_TRUE(Visible(dialog, ids::Image));
                EXPECT_NE(
                    SendMessageW(GetDlgItem(dialog, ids::Image), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
                // The bitmap at the left, its full height inside the window.
                RECT image{}, list{}, client{};
                GetWindowRect(GetDlgItem(dialog, ids::Image), &image);
                GetWindowRect(GetDlgItem(dialog, ids::HostList), &list);
                EXPECT_LE(image.right, list.left);
                EXPECT_EQ(image.bottom - image.top, 150);
                GetClientRect(dialog, &client);
                MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
                EXPECT_LE(image.bottom, client.bottom);
                RECT cancel{};
                GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
                EXPECT_LE(cancel.bottom, client.bottom);
                EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner.Get());
                EXPECT_FALSE(IsWindowEnabled(owner.Get())) << "not modal";
                tabs.push_back(FocusedId());
            }),
         Key(VK_TAB), Do("", [&] { tabs.push_back(FocusedId()); }), Key(VK_TAB),
         Do("", [&] { tabs.push_back(FocusedId()); }), Key(VK_TAB),
         Do("", [&] { tabs.push_back(FocusedId()); }), Key(VK_TAB),
         Do("", [&] { tabs.push_back(FocusedId()); }), Key(VK_TAB),
         Do("", [&] { tabs.push_back(FocusedId()); }),
         Do("press Help", [&] { Click(dialog, IDHELP); }),
         Until("the help callback is called", [] { return g_helpCalls == 1; }), Key('P', true),
         Until("Proxy... is called", [&] { return proxyCalls == 1; }), Key(VK_ESCAPE)});
    EXPECT_EQ(ui.ChooseHost("1.1", kHosts, [&] { ++proxyCalls; }), std::nullopt);
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(tabs, (std::vector<int>{ids::HostList, ids::HostProxy, IDOK, IDCANCEL, IDHELP,
                                      ids::HostList}));
}

TEST_F(WindowsUi, SelectHostWithoutALookHasNoHelpAndNoBitmap) {
    config.displayName = "Norv Demo, the Demonstration Product of the Patch Library with a Name "
                         "Long Enough to Wrap";
    // A bitmap file that does not load counts as none.
    for (const std::string& file : {std::string(), temp.File("missing.bmp")}) {
        SCOPED_TRACE(file);
        config.select = {file, nullptr};
        WindowsUserInterface ui(config);
        HWND dialog = nullptr;
        Robot robot({Shown(L"Select Host", dialog),
                     Do("read the dialog",
                        [&] {
                            EXPECT_EQ(GetDlgItem(dialog, IDHELP), nullptr);
                            EXPECT_FALSE(Visible(dialog, ids::Image));
                            // The long name's lines push the list down, not under it.
                            RECT prompt{}, list{};
                            GetWindowRect(GetDlgItem(dialog, ids::HostPrompt), &prompt);
                            GetWindowRect(GetDlgItem(dialog, ids::HostList), &list);
                            EXPECT_GT(prompt.bottom - prompt.top, 30);
                            EXPECT_LE(prompt.bottom, list.top);
                        }),
                     Key(VK_RETURN)});
        EXPECT_EQ(ui.ChooseHost("1.1", kHosts, [] {}), 0u);
        EXPECT_TRUE(robot.Finished());
    }
}

// ----------------------------------------------------------------------- Proxy Configuration

TEST_F(WindowsUi, ProxyConfigurationTakesAManualProxyWithItsLoginFromTheKeyboard) {
    WindowsUserInterface ui(config);
    ProxySettings current; // the system's settings
    HWND dialog = nullptr;
    auto focusOn = [](int id) {
        return Until("focus on " + std::to_string(id), [id] { return FocusedId() == id; });
    };
    auto textIs = [&](int id, const std::string& text) {
        return Until("control " + std::to_string(id) + " reads " + text,
                     [&dialog, id, text] { return ItemText(dialog, id) == text; });
    };
    Robot robot(
        {Shown(L"Proxy Configuration", dialog),
         Do("read the form",
            [&] {
                EXPECT_EQ(IsDlgButtonChecked(dialog, ids::SystemProxy), BST_CHECKED);
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ids::Host)));
                EXPECT_EQ(ItemText(dialog, ids::NoProxy), "&No proxy");
                EXPECT_EQ(ItemText(dialog, ids::SystemProxy), "Use the &system's proxy settings");
                EXPECT_EQ(ItemText(dialog, ids::ManualProxy), "&Manual proxy:");
                EXPECT_EQ(ItemText(dialog, ids::HostLabel), "&Host:");
                EXPECT_EQ(ItemText(dialog, ids::PortLabel), "P&ort:");
                EXPECT_EQ(ItemText(dialog, ids::UserLabel), "&User:");
                EXPECT_EQ(ItemText(dialog, ids::PasswordLabel), "Pass&word:");
                EXPECT_EQ(ItemText(dialog, ids::Port), "8080");
                EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, ids::Password), GWL_STYLE) &
                            ES_PASSWORD);
                EXPECT_EQ(GetDlgItem(dialog, ids::Why), nullptr);
            }),
         Key('M', true),
         Until("Manual enables the fields",
               [&] { return IsWindowEnabled(GetDlgItem(dialog, ids::Host)) != FALSE; }),
         Do("no host, no OK", [&] { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))); }),
         Key(VK_RETURN),
         Key('H', true),
         focusOn(ids::Host),
         Do("type the host", [] { PostText("proxy.example"); }),
         textIs(ids::Host, "proxy.example"),
         Do("a host enables OK", [&] { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))); }),
         Key('O', true),
         focusOn(ids::Port),
         Do("type the port", [] { PostText("3128"); }),
         textIs(ids::Port, "3128"),
         Key('U', true),
         focusOn(ids::User),
         Do("type the user", [] { PostText("tester"); }),
         textIs(ids::User, "tester"),
         Key('W', true),
         focusOn(ids::Password),
         Do("type the password", [] { PostText("s3cret pw"); }),
         Until("the password is in",
               [&] { return GetWindowTextLengthW(GetDlgItem(dialog, ids::Password)) == 9; }),
         Key(VK_RETURN)});
    const std::optional<ProxySettings> chosen = ui.ChooseProxy(current, "", nullptr);
    EXPECT_TRUE(robot.Finished());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->mode, ProxySettings::Mode::Manual);
    EXPECT_EQ(chosen->host, "proxy.example");
    EXPECT_EQ(chosen->port, 3128);
    EXPECT_EQ(chosen->user, "tester");
    EXPECT_EQ(chosen->Password(), "s3cret pw");
}

TEST_F(WindowsUi, ProxyConfigurationAnswersNothingWhenCancelled) {
    WindowsUserInterface ui(config);
    ProxySettings current;
    current.mode = ProxySettings::Mode::Manual;
    current.host = "proxy.example";
    for (bool escape : {true, false}) {
        HWND dialog = nullptr;
        Robot robot({Shown(L"Proxy Configuration", dialog), Key('N', true),
                     Until("No proxy is chosen",
                           [&] { return IsDlgButtonChecked(dialog, ids::NoProxy) == BST_CHECKED; }),
                     Do("cancel", [&] {
                         if (escape)
                             PostKey(VK_ESCAPE);
                         else
                             Click(dialog, IDCANCEL);
                     })});
        EXPECT_EQ(ui.ChooseProxy(current, "", nullptr), std::nullopt) << escape;
        EXPECT_TRUE(robot.Finished());
    }
}

TEST_F(WindowsUi, AStoredPasswordIsNeverShownAndStaysUntilTheUserIsEmptied) {
    WindowsUserInterface ui(config);
    ProxySettings current;
    current.mode = ProxySettings::Mode::Manual;
    current.host = "proxy.example";
    current.user = "tester";
    current.SetPassword("stored-pw");
    struct Case {
        const char* name;
        bool emptyUser;
        const char* password;
    };
    for (const Case& c : {Case{"kept", false, "stored-pw"}, Case{"dropped", true, ""}}) {
        SCOPED_TRACE(c.name);
        HWND dialog = nullptr;
        std::vector<Step> steps = {
            Shown(L"Proxy Configuration", dialog), Do("the password field is empty", [&] {
                EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dialog, ids::Password)), 0);
                EXPECT_EQ(ItemText(dialog, ids::User), "tester");
            })};
        if (c.emptyUser) {
            steps.push_back(Key('U', true));
            steps.push_back(Until("focus on User", [] { return FocusedId() == ids::User; }));
            steps.push_back(Key(VK_BACK)); // the whole name is selected as the field takes focus
            steps.push_back(Until("User is empty", [&] {
                return GetWindowTextLengthW(GetDlgItem(dialog, ids::User)) == 0;
            }));
        }
        steps.push_back(Key(VK_RETURN));
        Robot robot(std::move(steps));
        const std::optional<ProxySettings> chosen = ui.ChooseProxy(current, "", nullptr);
        EXPECT_TRUE(robot.Finished());
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->Password(), c.password);
    }
}

TEST_F(WindowsUi, AProxyThatAsksForALoginIsShownAsManualWithTheFocusOnWhatIsMissing) {
    config.proxy = {Picture(), &CountHelp};
    WindowsUserInterface ui(config);
    const std::string why =
        "The proxy asks for a login. Enter the user name and password it expects.";
    struct Case {
        const char* user;
        int focus;
    };
    for (const Case& c : {Case{"", ids::User}, Case{"tester", ids::Password}}) {
        SCOPED_TRACE(c.user);
        ProxySettings current; // the system's, which named this proxy
        ProxySettings asking;
        asking.mode = ProxySettings::Mode::Manual;
        asking.host = "proxy.lan";
        asking.port = 3128;
        asking.user = c.user;
        HWND dialog = nullptr;
        Robot robot({Shown(L"Proxy Configuration", dialog),
                     Until("the focus on what is missing", [&] { return FocusedId() == c.focus; }),
                     Do("read the form",
                        [&] {
                            EXPECT_EQ(ItemText(dialog, ids::Why), why);
                            EXPECT_EQ(IsDlgButtonChecked(dialog, ids::ManualProxy), BST_CHECKED);
                            EXPECT_EQ(ItemText(dialog, ids::Host), "proxy.lan");
                            EXPECT_EQ(ItemText(dialog, ids::Port), "3128");
                            EXPECT_EQ(ItemText(dialog, ids::User), c.user);
                            EXPECT_TRUE(Visible(dialog, ids::Image));
                            // The why line wraps within the window, above the choices.
                            RECT line{}, none{};
                            GetWindowRect(GetDlgItem(dialog, ids::Why), &line);
                            GetWindowRect(GetDlgItem(dialog, ids::NoProxy), &none);
                            EXPECT_LE(line.bottom, none.top);
                            Click(dialog, IDHELP);
                        }),
                     Until("the help callback is called", [&] { return g_helpCalls > 0; }),
                     Key(VK_ESCAPE)});
        EXPECT_EQ(ui.ChooseProxy(current, why, &asking), std::nullopt);
        EXPECT_TRUE(robot.Finished());
        g_helpCalls = 0;
    }
}

TEST_F(WindowsUi, AProxyChoiceThatCannotBeKeptIsToldInABox) {
    WindowsUserInterface ui(config);
    HWND box = nullptr;
    std::string said;
    Robot robot({Shown(L"Proxy Configuration", box),
                 Do("read the box",
                    [&] {
                        HWND text = GetDlgItem(box, 0xFFFF);
                        said = text ? TextOf(text) : "";
                    }),
                 Key(VK_RETURN)});
    ui.ProxyNotKept("disk full");
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(said, "The new proxy settings are used until the program ends, but could not be "
                    "kept for the next run: disk full");
}

// ---------------------------------------------------------------------------- The failure report

const std::vector<std::string> kReasons = {
    "http://127.0.0.1:1/catalogue.ini: connection refused",
    "http://example.org/a/very/long/path/that/goes/on/and/on/through/folders/and/more/folders/"
    "until/it/is/much/wider/than/the/list/catalogue.ini: signed by a key that is not trusted, and "
    "this reason goes on long enough to take more than one line",
};
const std::vector<std::string> kTrace = {"12:00:00.001 check: NorvDemo 1.0",
                                         "12:00:00.002 http://127.0.0.1:1/catalogue.ini: refused"};

struct ReportAnswer {
    const char* name;
    std::function<void(HWND)> answer;
    WaitView::Choice choice;
};
void PrintTo(const ReportAnswer& c, std::ostream* os) {
    *os << c.name;
}

class ReportAnswers : public WindowsUi, public ::testing::WithParamInterface<ReportAnswer> {};

TEST_P(ReportAnswers, RetryOrClose) {
    WindowsUserInterface ui(config);
    auto view = ui.LookupWindow("Checking for Norv Demo", true);
    view->Appear();
    HWND report = nullptr;
    Robot robot({Until("the report shows",
                       [&] {
                           report = FindShown(L"Checking for Norv Demo");
                           return report && GetDlgItem(report, ids::Retry);
                       }),
                 Until("Retry has the focus", [] { return FocusedId() == ids::Retry; }),
                 Do("answer", [&] { GetParam().answer(report); })});
    EXPECT_EQ(view->ShowReport("No patch could be looked for", kReasons, kTrace),
              GetParam().choice);
    EXPECT_TRUE(robot.Finished());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportAnswers,
    ::testing::Values(
        ReportAnswer{"EnterRetries", [](HWND) { PostKey(VK_RETURN); }, WaitView::Choice::Retry},
        ReportAnswer{"RetryMnemonic", [](HWND) { PostKey('R', true); }, WaitView::Choice::Retry},
        ReportAnswer{"EscapeCloses", [](HWND) { PostKey(VK_ESCAPE); }, WaitView::Choice::Close},
        ReportAnswer{"CloseButton", [](HWND r) { Click(r, IDCANCEL); }, WaitView::Choice::Close},
        ReportAnswer{"CloseBox", [](HWND r) { PostMessageW(r, WM_SYSCOMMAND, SC_CLOSE, 0); },
                     WaitView::Choice::Close}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsUi, TheReportListsEachReasonAndShowsTheTraceBehindDetails) {
    WindowsUserInterface ui(config);
    auto view = ui.LookupWindow("Checking for Norv Demo", true);
    HWND report = nullptr;
    RECT closed{}, open{};
    Robot robot(
        {Until("the report shows",
               [&] {
                   report = FindShown(L"Checking for Norv Demo");
                   return report && GetDlgItem(report, ids::Retry);
               }),
         Do("read the report",
            [&] {
                EXPECT_EQ(ItemText(report, ids::Headline), "No patch could be looked for");
                HWND list = GetDlgItem(report, ids::Reasons);
                EXPECT_EQ(ListItems(list), kReasons);
                // The long reason wraps: its item is taller than the short one's.
                EXPECT_GT(SendMessageW(list, LB_GETITEMHEIGHT, 1, 0),
                          SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
                EXPECT_EQ(ItemText(report, ids::Retry), "&Retry");
                EXPECT_EQ(ItemText(report, ids::DetailsButton), "&Details");
                EXPECT_EQ(ItemText(report, IDCANCEL), "&Close");
                EXPECT_EQ(GetDlgItem(report, ids::ReportProxy), nullptr) << "no chooser given";
                EXPECT_FALSE(Visible(report, ids::Details));
                GetWindowRect(report, &closed);
            }),
         Key('D', true),
         Until("Details shows the trace", [&] { return Visible(report, ids::Details); }),
         Do("read the details",
            [&] {
                EXPECT_EQ(ItemText(report, ids::Details), kTrace[0] + "\r\n" + kTrace[1]);
                EXPECT_EQ(ItemText(report, ids::DetailsButton), "Hide &Details");
                GetWindowRect(report, &open);
                EXPECT_GT(open.bottom - open.top, closed.bottom - closed.top);
                // The buttons stay inside the window, below the trace.
                RECT details{}, close{};
                GetWindowRect(GetDlgItem(report, ids::Details), &details);
                GetWindowRect(GetDlgItem(report, IDCANCEL), &close);
                EXPECT_LT(details.bottom, close.top);
                EXPECT_LT(close.bottom, open.bottom);
                Click(report, ids::DetailsButton);
            }),
         Until("Details hides the trace again", [&] { return !Visible(report, ids::Details); }),
         Do("read the button", [&] {
             EXPECT_EQ(ItemText(report, ids::DetailsButton), "&Details");
             RECT again{};
             GetWindowRect(report, &again);
             EXPECT_EQ(again.bottom - again.top, closed.bottom - closed.top);
             PostKey(VK_ESCAPE);
         })});
    EXPECT_EQ(view->ShowReport("No patch could be looked for", kReasons, kTrace),
              WaitView::Choice::Close);
    EXPECT_TRUE(robot.Finished());
}

TEST_F(WindowsUi, TheReportsProxyButtonOpensProxyConfigurationOverItAndRetriesWithNewSettings) {
    WindowsUserInterface ui(config);
    auto view = ui.DownloadWindow("NorvDemoPatch", "Demo folder", 1000);
    std::vector<std::string> asked;
    ProxySettings current;
    view->SetProxyChooser([&](const std::string& why) {
        asked.push_back(why);
        return ui.ChooseProxy(current, why, nullptr).has_value();
    });
    HWND report = nullptr, proxy = nullptr;
    Robot robot({Until("the report shows",
                       [&] {
                           report = FindShown(L"Downloading Norv Demo");
                           return report && GetDlgItem(report, ids::Retry);
                       }),
                 Do("press Proxy...",
                    [&] {
                        EXPECT_EQ(ItemText(report, ids::ReportProxy), "&Proxy...");
                        Click(report, ids::ReportProxy);
                    }),
                 Shown(L"Proxy Configuration", proxy),
                 Do("cancel it",
                    [&] {
                        EXPECT_EQ(GetWindow(proxy, GW_OWNER), report) << "not over the report";
                        PostKey(VK_ESCAPE);
                    }),
                 Until("the report is in front again",
                       [&] { return !FindShown(L"Proxy Configuration") && FocusedId() > 0; }),
                 Key('P', true), Shown(L"Proxy Configuration", proxy), Key('N', true),
                 Key(VK_RETURN)});
    EXPECT_EQ(view->ShowReport("The patch could not be downloaded", kReasons, kTrace),
              WaitView::Choice::Retry);
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(asked, (std::vector<std::string>{"", ""}));
}

// ------------------------------------------------------------------------ Waiting for the work

TEST_F(WindowsUi, TheDownloadWindowShowsTheHostAndTheProgressWhileTheWorkRuns) {
    config.download = {Picture(), &CountHelp};
    WindowsUserInterface ui(config);
    auto view = ui.DownloadWindow("NorvDemoPatch", "Demo folder", 300000);
    view->SetStallLimit(20);
    view->ShowHost("Mirror on this machine",
                   "Demo folder: no data within 20 s; trying the next host");
    view->Appear();
    TestWork work;
    HWND window = nullptr;
    Robot robot(
        {Shown(L"Downloading Norv Demo", window),
         Until("the progress shows",
               [&] { return ItemText(window, ids::Received) == "150.0 kB of 300.0 kB"; }),
         Do("read the window",
            [&] {
                EXPECT_EQ(ItemText(window, ids::File),
                          "NorvDemoPatch from Mirror on this machine\nDemo folder: no data within "
                          "20 s; trying the next host");
                EXPECT_EQ(SendMessageW(GetDlgItem(window, ids::Progress), PBM_GETPOS, 0, 0), 500);
                EXPECT_EQ(ItemText(window, ids::ReceivedLabel), "Received:");
                EXPECT_EQ(ItemText(window, ids::RateLabel), "Rate:");
                EXPECT_EQ(ItemText(window, ids::TimeLeftLabel), "Time left:");
                EXPECT_EQ(ItemText(window, IDCANCEL), "Cancel");
                EXPECT_TRUE(Visible(window, ids::Image));
                // The two-line label pushed the bar below it.
                RECT label{}, bar{};
                GetWindowRect(GetDlgItem(window, ids::File), &label);
                GetWindowRect(GetDlgItem(window, ids::Progress), &bar);
                EXPECT_LE(label.bottom, bar.top);
                EXPECT_FALSE(IsWindowEnabled(owner.Get())) << "not modal";
                Click(window, IDHELP);
            }),
         Until("the help callback is called", [] { return g_helpCalls == 1; }),
         Do("the work ends", [&] { work.LetGo(); })});
    view->WaitFor(work.Work(150000, 300000));
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(work.cancels, 0);
    EXPECT_FALSE(view->Cancelled());
    EXPECT_GE(work.progressCalls, 1);
    view.reset();
    EXPECT_TRUE(IsWindowEnabled(owner.Get())) << "the owner stays disabled";
    EXPECT_EQ(FindShown(L"Downloading Norv Demo"), nullptr);
}

struct CancelWay {
    const char* name;
    std::function<void(HWND)> cancel;
};
void PrintTo(const CancelWay& c, std::ostream* os) {
    *os << c.name;
}

class CancelWays : public WindowsUi, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(CancelWays, CancelReachesTheWorkAndWaitForStillWaitsForItsEnd) {
    WindowsUserInterface ui(config);
    auto view = ui.DownloadWindow("NorvDemoPatch", "Demo folder", 1000);
    view->Appear();
    TestWork work;
    HWND window = nullptr;
    Robot robot({Shown(L"Downloading Norv Demo", window),
                 Do("cancel", [&] { GetParam().cancel(window); })});
    view->WaitFor(work.Work());
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(work.cancels, 1);
    EXPECT_TRUE(view->Cancelled());
    EXPECT_FALSE(view->TakeRestart());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CancelWays,
    ::testing::Values(CancelWay{"CancelButton", [](HWND w) { Click(w, IDCANCEL); }},
                      CancelWay{"Escape", [](HWND) { PostKey(VK_ESCAPE); }},
                      CancelWay{"CloseBox",
                                [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsUi, AWindowThatMayNotBeCancelledIgnoresEscapeAndHasNoCancel) {
    WindowsUserInterface ui(config);
    auto view = ui.LookupWindow("Checking for Norv Demo", false);
    view->Appear();
    TestWork work;
    HWND window = nullptr;
    ULONGLONG since = 0;
    Robot robot({Shown(L"Checking for Norv Demo", window),
                 Do("try to cancel",
                    [&] {
                        EXPECT_EQ(GetDlgItem(window, IDCANCEL), nullptr);
                        EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU);
                        PostKey(VK_ESCAPE);
                        PostMessageW(window, WM_CLOSE, 0, 0);
                        since = GetTickCount64();
                    }),
                 Until("a moment passes", [&] { return GetTickCount64() - since > 300; }),
                 Do("the work ends", [&] {
                     EXPECT_TRUE(IsWindowVisible(window));
                     work.LetGo();
                 })});
    view->WaitFor(work.Work());
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(work.cancels, 0);
    EXPECT_FALSE(view->Cancelled());
}

TEST_F(WindowsUi, TheStatusLineShortensALongUrlInItsMiddle) {
    WindowsUserInterface ui(config);
    auto view = ui.LookupWindow("Checking for Norv Demo", true);
    const std::string url = "http://example.org/" + std::string(200, 'x') + "/catalogue.ini";
    view->SetStatus("Asking ", url, " for the catalogue...");
    view->Appear();
    TestWork work;
    HWND window = nullptr;
    Robot robot(
        {Shown(L"Checking for Norv Demo", window),
         Do("read the status",
            [&] {
                const std::string shown = ItemText(window, ids::Status);
                EXPECT_EQ(shown.rfind("Asking http://exa", 0), 0u) << shown;
                EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
                EXPECT_NE(shown.find("catalogue.ini for the catalogue..."), std::string::npos)
                    << shown;
                EXPECT_LT(shown.size(), url.size());
                EXPECT_EQ(ToolTip(window, ids::Status), "Asking " + url + " for the catalogue...");
                view->SetStatus("Getting the list of download hosts...");
                EXPECT_EQ(ItemText(window, ids::Status), "Getting the list of download hosts...");
                EXPECT_EQ(ToolTip(window, ids::Status), "Getting the list of download hosts...");
            }),
         Do("the work ends", [&] { work.LetGo(); })});
    view->WaitFor(work.Work());
    EXPECT_TRUE(robot.Finished());
}

TEST_F(WindowsUi, NewProxySettingsWhileTheWorkRunsStopItForAStartOver) {
    WindowsUserInterface ui(config);
    auto view = ui.LookupWindow("Looking for a patch for Norv Demo", true);
    int chooserCalls = 0;
    view->SetProxyChooser([&](const std::string&) { return ++chooserCalls > 0; });
    view->Appear();
    TestWork work;
    HWND window = nullptr;
    Robot robot({Shown(L"Looking for a patch for Norv Demo", window), Do("press Proxy...", [&] {
                     EXPECT_EQ(ItemText(window, ids::RunningProxy), "&Proxy...");
                     Click(window, ids::RunningProxy);
                 })});
    view->WaitFor(work.Work());
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(work.cancels, 1);
    EXPECT_TRUE(view->TakeRestart());
    EXPECT_FALSE(view->Cancelled());
}

// -------------------------------------------------------------------------- Nobody is there

struct NoOne {
    const char* name;
    bool nullOwner;
};
void PrintTo(const NoOne& c, std::ostream* os) {
    *os << c.name;
}

class Unattended : public ::testing::TestWithParam<NoOne> {
protected:
    OwnerWindow hidden{false};
    Configuration config;
    void SetUp() override {
        config.parent = GetParam().nullOwner ? nullptr : hidden.Get();
        config.displayName = "Norv Demo";
    }
    // Runs work of ms milliseconds under a download window that Appear()ed, and returns when
    // one of the library's windows first showed, in ms after the start (-1 for never).
    long FirstShown(DWORD ms) {
        WindowsUserInterface ui(config);
        EXPECT_FALSE(ui.Attended());
        auto view = ui.DownloadWindow("NorvDemoPatch", "Demo folder", 1000);
        const ULONGLONG start = GetTickCount64();
        view->Appear();
        long shown = -1;
        BesideWork work;
        std::thread worker;
        work.start = [&](std::function<void()> finished) {
            worker = std::thread([ms, finished] {
                Sleep(ms);
                finished();
            });
        };
        work.cancel = [] {};
        work.progress = [&] {
            if (shown < 0 && FindShown(L"Downloading Norv Demo"))
                shown = long(GetTickCount64() - start);
            return std::pair<std::uint64_t, std::int64_t>(0, 1000);
        };
        view->WaitFor(work);
        worker.join();
        return shown;
    }
};

TEST_P(Unattended, AQuickStepOpensNoWindow) {
    EXPECT_EQ(FirstShown(250), -1);
    EXPECT_TRUE(ShownWindows().empty());
}

TEST_P(Unattended, ALongStepShowsItsWindowOnlyAfterHalfASecond) {
    const long shown = FirstShown(1500);
    EXPECT_GE(shown, 450);
    EXPECT_NE(shown, -1) << "the window never showed";
}

INSTANTIATE_TEST_SUITE_P(Table, Unattended,
                         ::testing::Values(NoOne{"NullOwner", true}, NoOne{"HiddenOwner", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
