// The library with nobody at the screen: the owner window is null or hidden. No window waits
// for a person, the first host is taken, quick steps open no window, and each reason goes to
// standard error.
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TinyProxy.h"

using namespace testing_support;

namespace {

const std::string kPatch = "#!/bin/sh\necho unattended\n" + std::string(300000, '#') + "\n";

class UnattendedTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LoopbackServer server;
    QWidget hidden; // an owner that is never shown, as the driver's unattended run has

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        WriteFile(Path("feed/catalogue.ini"),
                  CatalogueSection("NorvDemo", "1.1", "NorvDemoPatch", kPatch));
        WriteFile(Path("feed/hosts.ini"), "[First]\nurl=" + server.Url("/one/") +
                                              "\n[Second]\nurl=" + server.Url("/two/") + "\n");
        server.Serve("/one/NorvDemoPatch", kPatch);
        server.Serve("/two/NorvDemoPatch", kPatch);
    }

    LibraryConfig Unattended(QWidget* owner) const {
        LibraryConfig s;
        s.parent = owner;
        s.servers = {Path("feed")};
        s.patchFolder = Path("patches");
        return s;
    }
};

// The library's lines in what went to standard error (Qt may add warnings of its own).
std::string LibraryLines(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, 11, "norvpatch: ") == 0)
            out += text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

// Records which of the library's windows were ever on screen while it lives.
class WindowWatch {
public:
    WindowWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (const char* name : {"NorvPatchProgressDialog", "NorvPatchSelectHostDialog",
                                     "NorvPatchProxyDialog", "NorvPatchDownloadDialog"})
                if (FindWindow(name))
                    m_seen.insert(name);
        });
        m_timer.start(20);
    }
    bool Saw(const std::string& name) const { return m_seen.count(name) > 0; }
    bool SawAny() const { return !m_seen.empty(); }

private:
    QTimer m_timer;
    std::set<std::string> m_seen;
};

struct OwnerCase {
    const char* name;
    bool null; // no owner at all, else a hidden one
};
void PrintTo(const OwnerCase& c, std::ostream* os) {
    *os << c.name;
}

class NoOneThere : public UnattendedTest, public ::testing::WithParamInterface<OwnerCase> {
protected:
    QWidget* Owner() { return GetParam().null ? nullptr : &hidden; }
};

TEST_P(NoOneThere, DownloadTakesTheFirstHostAndOpensNoWindowForAQuickTransfer) {
    Configure(Unattended(Owner()));
    WindowWatch watch;
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(ReadFile(PatchFile()), kPatch);
    EXPECT_EQ(server.CountRequests("/one/NorvDemoPatch"), 1);
    EXPECT_EQ(server.CountRequests("/two/NorvDemoPatch"), 0);
    EXPECT_FALSE(watch.SawAny());
}

TEST_P(NoOneThere, FailureEndsWithoutAReportAndEachReasonGoesToStandardError) {
    LibraryConfig s = Unattended(Owner());
    s.servers = {"http://127.0.0.1:1/", Path("missing")};
    Configure(s);
    StandardErrorCapture err;
    WindowWatch watch;
    EXPECT_EQ(NR_CheckForPatch(true), NR_NO_CONNECTION);
    EXPECT_EQ(NR_DownloadPatch(), NR_NO_CONNECTION);
    const std::string once = "norvpatch: http://127.0.0.1:1/catalogue.ini: connection refused\n"
                             "norvpatch: " +
                             Path("missing") +
                             ": not a URL (http://, https:// or file://) and no such folder\n";
    EXPECT_EQ(LibraryLines(err.Text()), once + once);
    EXPECT_FALSE(watch.SawAny());
}

INSTANTIATE_TEST_SUITE_P(Table, NoOneThere,
                         ::testing::Values(OwnerCase{"NullOwner", true},
                                           OwnerCase{"HiddenOwner", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnattendedTest, DownloadDialogAppearsForALongTransferAndClosesByItself) {
    // The first host stalls until the 2 s stall timeout; the second then serves the patch.
    server.SetFault("/one/NorvDemoPatch", Fault::Stall);
    Configure(Unattended(nullptr));
    StandardErrorCapture err;
    WindowWatch watch;
    EXPECT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_TRUE(watch.Saw("NorvPatchDownloadDialog"));
    EXPECT_FALSE(watch.Saw("NorvPatchProgressDialog"));
    EXPECT_EQ(FindWindow("NorvPatchDownloadDialog"), nullptr);
    EXPECT_EQ(LibraryLines(err.Text()),
              "norvpatch: " + server.Url("/one/NorvDemoPatch") + ": no data within 2 s\n");
    EXPECT_EQ(ReadFile(PatchFile()), kPatch);
}

TEST_F(UnattendedTest, AProxyThatWantsALoginOpensNoDialog) {
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "P", kPatch);
    server.Serve("/catalogue.ini", catalogue);
    server.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    LibraryConfig s = Unattended(nullptr);
    s.servers = {server.Url("/")};
    Configure(s);
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    StandardErrorCapture err;
    WindowWatch watch;
    const NR_RESULT r = NR_CheckForPatch(true);
    unsetenv("http_proxy");
    EXPECT_EQ(r, NR_NO_CONNECTION);
    EXPECT_FALSE(watch.SawAny());
    EXPECT_EQ(LibraryLines(err.Text()),
              "norvpatch: " + server.Url("/catalogue.ini") + ": the proxy asks for a login\n");
}

} // namespace
