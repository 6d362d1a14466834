// The scripted user and the window guard end what would otherwise wait for ever: a window the
// script waits for that never comes, and a window that asks a person nobody scripted. Each fails
// the test naming the window, and the library's call returns.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

const std::string kPatch = "#!/bin/sh\necho patched\n";

// A folder feed whose download stops at Select Host, waiting for a person.
class WaitingWindow : public ::testing::Test {
public:
    QTemporaryDir dir;
    LoopbackServer server;
    LibraryConfig config;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::string feed = QDir(dir.path()).filePath("feed").toStdString();
        WriteFile(feed + "/catalogue.ini", CatalogueSection("NorvDemo", "1.1", "P", kPatch));
        WriteFile(feed + "/hosts.ini", "[One]\nurl=" + server.Url("/one/") + "\n");
        server.Serve("/one/P", kPatch);
        config.servers = {feed};
        config.patchFolder = QDir(dir.path()).filePath("patches").toStdString();
        Configure(config);
    }
};

NR_RESULT g_result = NR_PATCH_DOWNLOADED;

TEST_F(WaitingWindow, AScriptedWindowThatNeverComesFailsNamingItAndEndsTheCall) {
    g_result = NR_PATCH_DOWNLOADED;
    EXPECT_NONFATAL_FAILURE(
        {
            UserScript user;
            user.Then("NorvPatchProxyDialog", [](QWidget* w) { Click(w, "okButton"); });
            g_result = NR_DownloadPatch();
        },
        "waited 10 s for the window NorvPatchProxyDialog; open: NorvPatchSelectHostDialog");
    EXPECT_EQ(g_result, NR_USER_ABORTED); // Select Host was cancelled
    EXPECT_EQ(server.CountRequests("/one/P"), 0);
}

TEST_F(WaitingWindow, AWindowNobodyScriptedFailsNamingItAndIsClosed) {
    g_result = NR_PATCH_DOWNLOADED;
    EXPECT_NONFATAL_FAILURE(g_result = NR_DownloadPatch(),
                            "the window NorvPatchSelectHostDialog stayed open for 10 s");
    EXPECT_EQ(g_result, NR_USER_ABORTED);
    EXPECT_EQ(FindWindow("NorvPatchSelectHostDialog"), nullptr);
}

} // namespace
