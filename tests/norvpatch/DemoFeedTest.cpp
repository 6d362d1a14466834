// The demo directory server made at build time describes the demo patch as it was built.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

TEST(DemoFeed, OfferedFromEitherHostAndVerifiedAgainstTheBuiltPatch) {
    const std::string built = ReadFile(NORVPATCH_DEMO_PATCH);
    ASSERT_FALSE(built.empty());
    for (int host : {0, 1}) {
        QTemporaryDir dir;
        LibraryConfig s;
        s.servers = {NORVPATCH_DEMO_FEED};
        s.patchFolder = dir.path().toStdString();
        Configure(s);
        EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
        UserScript user;
        user.Then("NorvPatchSelectHostDialog", [host](QWidget* w) {
            w->findChild<QWidget*>("hostList")->setProperty("currentRow", host);
            Click(w, "okButton");
        });
        ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED) << "host " << host;
        EXPECT_EQ(ReadFile(PatchFile()), built);
        struct stat st {};
        ASSERT_EQ(stat(PatchFile().c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
    }
}

TEST(DemoFeed, VersionOnePointOneIsCurrent) {
    LibraryConfig s;
    s.servers = {NORVPATCH_DEMO_FEED};
    s.currentVersion = "1.1";
    Configure(s);
    EXPECT_EQ(NR_CheckForPatch(false), NR_UP_TO_DATE);
}

} // namespace
