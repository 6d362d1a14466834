// The demo directory server made at build time describes the demo patch as it was built.
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

#include "tests/norvpatch/LoopbackServer.h"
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

// What anyone gets who serves the built folder with a web server: the signature made at build
// time is accepted over plain http, and the large product is offered too.
TEST(DemoFeed, ServedOverPlainHttpCountsThroughItsBuildSignature) {
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    const std::string feed = NORVPATCH_DEMO_FEED;
    for (const char* file : {"catalogue.ini", "catalogue.ini.sig", "hosts.ini",
                             "patches/NorvDemoPatch", "patches/NorvBigDemoPatch"})
        server.Serve(std::string("/") + file,
                     std::make_shared<const std::string>(ReadFile(feed + "/" + file)));
    for (const char* product : {"NorvDemo", "norvbigdemo"}) {
        LibraryConfig s;
        s.product = product;
        s.servers = {server.Url("/")};
        Configure(s);
        ReportReader reader;
        EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND) << product;
        EXPECT_EQ(reader.Lines(), std::vector<std::string>{}) << product;
    }
    EXPECT_GE(QFileInfo(QString::fromStdString(feed + "/patches/NorvBigDemoPatch")).size(),
              qint64(64) << 20);

    // Its signature names a serial and an expiry, and the check recorded the serial.
    const std::string sig = ReadFile(feed + "/catalogue.ini.sig");
    ASSERT_EQ(sig.rfind("norvpatch-catalogue-signature 1\n", 0), 0u) << sig;
    ASSERT_NE(sig.find("\nexpires="), std::string::npos) << sig;
    const std::size_t at = sig.find("\nserial=");
    ASSERT_NE(at, std::string::npos) << sig;
    const std::string serial = sig.substr(at + 8, sig.find('\n', at + 1) - at - 8);
    const std::string record =
        ReadFile(std::string(std::getenv("XDG_STATE_HOME")) + "/norvpatch/catalogue-serials");
    EXPECT_NE(record.find("\n" + serial + " "), std::string::npos) << record;
}

} // namespace
