// The parts of the library's trust that need POSIX to show (FIFOs, modes, links, the loaded
// network part): the record of serials, and how the trusted keys and the user's files are read
// and written. The system-neutral rest is in CoreTest.cpp, which the Windows run shares.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/NetworkPart.h"
#include "norvpatch/SerialStore.h"
#include "norvpatch/Trust.h"

using namespace norvpatch;

namespace {

// ---- files read without waiting: a FIFO in a file's place ----

// Runs read on a thread and says whether it returned within seconds; if not, it is released by
// opening the FIFO for writing, so that the test fails instead of hanging.
bool ReturnsAtOnce(const std::string& fifo, const std::function<void()>& read) {
    std::packaged_task<void()> task(read);
    std::future<void> done = task.get_future();
    std::thread reader(std::move(task));
    const bool prompt = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!prompt) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
    reader.join();
    return prompt;
}

class LocalFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    void Write(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        const int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        chmod(Path(name).c_str(), mode);
    }
};

TEST_F(LocalFiles, TrustedKeysInAFifoAreRefusedWithoutWaiting) {
    const std::string fifo = Path("norvpatch-trusted-keys.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TrustedKeys keys;
    EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { keys = LoadTrustedKeys(fifo); }))
        << "reading the trusted keys waited on a FIFO";
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_NE(keys.problem.find("not a regular file"), std::string::npos) << keys.problem;
}

TEST_F(LocalFiles, TrustedKeysAreReadOnlyFromARegularFileOfSensibleSize) {
    const std::string key = QByteArray(32, 'k').toBase64().toStdString();
    Write("keys.txt", "# comment\n\n  " + key + "  \r\nnot a key\n" + key + "\n");
    const TrustedKeys good = LoadTrustedKeys(Path("keys.txt"));
    EXPECT_EQ(good.keys, (std::vector<std::string>{std::string(32, 'k'), std::string(32, 'k')}));
    EXPECT_EQ(good.problem, "");

    Write("big.txt", std::string(kTrustedKeysLimit + 1, '#'));
    EXPECT_NE(LoadTrustedKeys(Path("big.txt")).problem.find("larger than"), std::string::npos);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("folder"))));
    EXPECT_NE(LoadTrustedKeys(Path("folder")).problem.find("not a regular file"),
              std::string::npos);
    EXPECT_NE(LoadTrustedKeys(Path("missing")).problem.find("no such file"), std::string::npos);
}

// ---- nothing taken from the working folder when the library's own is unknown ----

TEST_F(LocalFiles, NoFolderIsFoundForAnAddressOutsideEveryLoadedFile) {
    const long page = sysconf(_SC_PAGESIZE);
    void* anonymous = mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anonymous, MAP_FAILED);
    EXPECT_EQ(FolderOfLoadedFile(anonymous), "");
    munmap(anonymous, std::size_t(page));
    // The test program's own code is in a file, whose folder is found.
    EXPECT_EQ(FolderOfLoadedFile(reinterpret_cast<const void*>(&FolderOfLoadedFile)),
              QDir(QString::fromStdString(LibraryFolder())).absolutePath().toStdString());
    EXPECT_FALSE(LibraryFolder().empty());

    // With no folder there is no keys file, even when the working folder holds one.
    Write("norvpatch-trusted-keys.txt", QByteArray(32, 'k').toBase64().toStdString() + "\n");
    const std::string before = QDir::currentPath().toStdString();
    ASSERT_EQ(chdir(dir.path().toLocal8Bit().constData()), 0);
    const TrustedKeys keys = LoadTrustedKeys("");
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_NE(keys.problem.find("own folder cannot be found"), std::string::npos);
}

TEST_F(LocalFiles, TheNetworkPartIsLoadedOnlyFromTheFolderGivenAndNeverFromTheWorkingOne) {
    const QFileInfo part(QStringLiteral(NORVPATCH_NETWORK_PART));
    // A working copy of the part in the working folder, where a wrong fallback would find it.
    ASSERT_TRUE(QFile::copy(part.absoluteFilePath(), dir.filePath(part.fileName())));
    const std::string before = QDir::currentPath().toStdString();
    ASSERT_EQ(chdir(dir.path().toLocal8Bit().constData()), 0);
    const LoadedNetworkPart none = LoadNetworkPart("");
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(none.run, nullptr) << "the working folder's network part was loaded";
    EXPECT_NE(none.error.find("own folder cannot be found"), std::string::npos) << none.error;

    // The same copy is loaded when its folder is the one given.
    const LoadedNetworkPart given = LoadNetworkPart(dir.path().toStdString());
    EXPECT_NE(given.run, nullptr) << given.error;
}

// ---- the record of serials ----

class Serials : public LocalFiles {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", dir.path().toLocal8Bit().constData(), 1); }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
    std::string Record() const { return Path("norvpatch/catalogue-serials"); }
};

TEST_F(Serials, TheRecordOnlyRisesAndIsKeptPerServerAndKey) {
    EXPECT_EQ(SerialStorePath(), Record());
    std::string error;
    {
        SerialStore store;
        ASSERT_TRUE(store.Ok()) << store.Error();
        EXPECT_EQ(store.Seen("http://a/", "k1"), std::nullopt);
        ASSERT_TRUE(store.Record("http://a/", "k1", 5, error)) << error;
        ASSERT_TRUE(store.Record("http://a/", "k1", 3, error)) << error;
        ASSERT_TRUE(store.Record("http://a/", "k2", 7, error)) << error;
        ASSERT_TRUE(store.Record("http://b/ with blanks/", "k1", 9, error)) << error;
        EXPECT_FALSE(store.Record("http://a/\nforged line", "k1", 1, error));
    }
    const SerialStore later; // as the next run reads it
    EXPECT_EQ(later.Seen("http://a/", "k1"), 5u);
    EXPECT_EQ(later.Seen("http://a/", "k2"), 7u);
    EXPECT_EQ(later.Seen("http://b/ with blanks/", "k1"), 9u);
    EXPECT_EQ(later.Seen("http://b/", "k1"), std::nullopt);
    EXPECT_EQ(later.Seen("forged line", "k1"), std::nullopt);
}

TEST_F(Serials, TheRecordIsWrittenForItsOwnerOnlyAndALinkInItsPlaceIsReplaced) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("norvpatch"))));
    Write("elsewhere", "not the record\n");
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Record().c_str()), 0);
    std::string error;
    SerialStore store;
    ASSERT_TRUE(store.Record("http://a/", "k1", 5, error)) << error;
    struct stat st {};
    ASSERT_EQ(lstat(Record().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(QString::fromStdString(Path("norvpatch"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{"catalogue-serials"}); // no temporary file left
    std::string held;
    {
        QFile f(QString::fromStdString(Path("elsewhere")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        held = f.readAll().toStdString();
    }
    EXPECT_EQ(held, "not the record\n");

    // Over a world-readable file of its own it is 0600 as well.
    chmod(Record().c_str(), 0644);
    ASSERT_TRUE(store.Record("http://a/", "k1", 6, error)) << error;
    ASSERT_EQ(lstat(Record().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Serials, ARecordThatCannotBeReadIsNotWrittenOverNorWaitedOn) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("norvpatch"))));
    ASSERT_EQ(mkfifo(Record().c_str(), 0600), 0);
    std::optional<SerialStore> store;
    ASSERT_TRUE(ReturnsAtOnce(Record(), [&] { store.emplace(); }))
        << "reading the record waited on a FIFO";
    EXPECT_FALSE(store->Ok());
    EXPECT_EQ(store->Error(), "not a regular file");
    std::string error;
    EXPECT_FALSE(store->Record("http://a/", "k1", 5, error));
    struct stat st {};
    ASSERT_EQ(lstat(Record().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
