// Help on Windows: the page is offered to the viewer with its topic as the URL's anchor, then by
// its plain path; and, with no hook in the way, what the system's shell really starts for it.
#include "platform/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/seams.h"
#include "tests/windows/WinDriver.h"

using windows_test::ReadFile;
using windows_test::TempFolder;
using windows_test::TestFolder;
using windows_test::WriteFile;

namespace {

std::string FileUrl(const std::string& strPath) {
    std::string strUrl = "file:///" + strPath;
    for (char& ch : strUrl)
        if (ch == '\\')
            ch = '/';
    return strUrl;
}

struct AttemptRow {
    const char* name;
    std::vector<bool> answers; // the viewer's answer to each attempt, in turn
    size_t nAttempts;
    BOOL bResult;
};

class WindowsHelpAttempts : public testing::TestWithParam<AttemptRow> {};

TEST_P(WindowsHelpAttempts, TheAnchoredUrlFirstThenThePlainPath) {
    TempFolder folder;
    const std::string strPage = folder.File("Help.html");
    WriteFile(strPage, "<html></html>");
    std::vector<std::string> attempts;
    AfxSetHelpViewerHook([&](const std::string& strWhat) {
        attempts.push_back(strWhat);
        return attempts.size() <= GetParam().answers.size() &&
               GetParam().answers[attempts.size() - 1];
    });
    const BOOL bResult = WinHelpA(nullptr, strPage.c_str(), HELP_CONTEXT, 0x20066);
    AfxSetHelpViewerHook(nullptr);

    EXPECT_EQ(bResult, GetParam().bResult);
    const std::vector<std::string> expected = {FileUrl(strPage) + "#0x20066", strPage};
    EXPECT_EQ(attempts,
              std::vector<std::string>(expected.begin(), expected.begin() + GetParam().nAttempts));
}

INSTANTIATE_TEST_SUITE_P(Help, WindowsHelpAttempts,
                         testing::Values(AttemptRow{"ViewerTakesTheAnchor", {true}, 1, TRUE},
                                         AttemptRow{"ThenThePlainPath", {false, true}, 2, TRUE},
                                         AttemptRow{"NeitherOpens", {false, false}, 2, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The handler for .html for the test's lifetime: a program that writes its command line beside
// itself (viewer.exe.ran). The value it replaces comes back at the end. The classes' root, which
// Wine's shell reads (it does not read the current user's classes); the prefix is the tests'.
class HtmlHandler {
public:
    explicit HtmlHandler(const std::string& strCommand) {
        m_bHadOld = Read(".html", m_strOld);
        Write(".html", "PatchDriverTest.Viewer");
        Write("PatchDriverTest.Viewer\\shell\\open\\command", strCommand);
    }
    ~HtmlHandler() {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "PatchDriverTest.Viewer");
        if (m_bHadOld)
            Write(".html", m_strOld);
        else
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ".html");
    }
    HtmlHandler(const HtmlHandler&) = delete;
    HtmlHandler& operator=(const HtmlHandler&) = delete;

private:
    static bool Read(const std::string& strKey, std::string& strValue) {
        char sz[MAX_PATH] = "";
        LONG cb = sizeof sz;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, strKey.c_str(), sz, &cb) != ERROR_SUCCESS)
            return false;
        strValue = sz;
        return true;
    }
    static void Write(const std::string& strKey, const std::string& strValue) {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, strKey.c_str(), REG_SZ, strValue.c_str(),
                               DWORD(strValue.size())),
                  ERROR_SUCCESS)
            << strKey;
    }

    bool m_bHadOld = false;
    std::string m_strOld;
};

// No hook: the system's shell starts the viewer for the page. Wine's shell takes
// the anchored URL for a file that is not there, so the viewer gets the plain path.
TEST(WindowsHelp, TheShellStartsTheViewerWithThePage) {
    TempFolder folder;
    const std::string strPage = folder.File("Help.html");
    WriteFile(strPage, "<html></html>");
    const std::string strViewer = folder.File("viewer.exe");
    ASSERT_TRUE(
        CopyFileA((TestFolder() + "\\" MARKER_PATCH_EXE).c_str(), strViewer.c_str(), FALSE));
    std::string strCommandLine;
    {
        HtmlHandler handler("\"" + strViewer + "\" \"%1\"");
        ASSERT_TRUE(WinHelpA(nullptr, strPage.c_str(), HELP_CONTEXT, 0x20066));
        for (int i = 0; i < 100 && strCommandLine.empty(); ++i, Sleep(50))
            strCommandLine = ReadFile(strViewer + ".ran");
    }
    ASSERT_FALSE(strCommandLine.empty()) << "the viewer was not started within 5 s";
    const bool bAnchored = strCommandLine.find(FileUrl(strPage) + "#0x20066") != std::string::npos;
    const bool bPlain = strCommandLine.find("\"" + strPage + "\"") != std::string::npos;
    EXPECT_TRUE(bAnchored || bPlain) << strCommandLine;
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        EXPECT_TRUE(bPlain) << strCommandLine;
    }
}

} // namespace
