/*
 * Checks file saving, clean-up and folder locking against the real file system, using child
 * processes where two programs must compete. The save tests look at what a reader sees during
 * writes and at the mode of the finished file. The clean-up and move tests compare the names left
 * in the folder. The lock test takes a folder twice in one process, then from a child that is
 * killed while holding it. Each test has a fresh folder, removed afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/io/Files.h"
#include "tests/support/TestFolder.h"

using platform::Files;
using platform::FolderLock;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { folder = tobrin::freshTestFolder("tobrin-files"); }
    void TearDown() override { fs::remove_all(folder); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path folder;
};

}  // namespace

// Two programs saving one file once shared a fixed temporary name, and one's half-written
// file became the other's save.
TEST_F(FilesTest, TwoWritersOfOneFileNeverShareATemporaryFile) {
    const std::string path = (folder / "offline.dat").string();
    // Different lengths and letters, so a mixed or cut-off file equals neither.
    const std::vector<uint8_t> a(3000, 'a'), b(7000, 'b');
    // The file must exist before the children start, because the reading loop demands a result
    // from its first round.
    ASSERT_TRUE(Files::writeAtomic(path, a));
    std::vector<pid_t> writers;
    for (const auto* bytes : {&a, &b}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it never returns into the test framework or runs
        // TearDown, which would delete the folder under the others.
        if (child == 0) {
            bool ok = true;
            // The save stands to the left of &&, so all 300 are made even after one has failed.
            for (int i = 0; i < 300; ++i)
                ok = Files::writeAtomic(path, *bytes) && ok;
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(child);
    }
    int reads = 0;
    std::vector<int> status(writers.size(), -1);
    for (;;) {
        // Found out before the read below, so the last round reads the file once more after both
        // children have ended.
        bool running = false;
        for (size_t i = 0; i < writers.size(); ++i)
            if (status[i] == -1 && ::waitpid(writers[i], &status[i], WNOHANG) == 0) {
                // waitpid with WNOHANG returns 0 while the child runs; -1 marks it as not yet
                // collected, so the next round asks again.
                status[i] = -1;
                running = true;
            }
        auto now = Files::readAll(path);
        ASSERT_TRUE(now);
        ASSERT_TRUE(*now == a || *now == b) << "a file of " << now->size() << " bytes";
        ++reads;
        if (!running)
            break;
    }
    EXPECT_GT(reads, 0);
    for (int st : status)
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "every save succeeded";
    EXPECT_EQ(names(), std::vector<std::string>{"offline.dat"}) << "no temporary file is left";
}

TEST_F(FilesTest, TheTemporaryFileIsOwnerOnlyWhateverTheUmask) {
    // With no umask bits to take permissions away, owner-only access has to come from the mode
    // that writeAtomic itself asks for.
    const mode_t previous = ::umask(0);
    const std::string path = (folder / "data.dat").string();
    // EXPECT and not ASSERT: the test must go on to put the process-wide umask back.
    EXPECT_TRUE(Files::writeAtomic(path, {1, 2, 3}));
    ::umask(previous);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, OnlyTheTemporaryFilesOfInterruptedSavesAreRemoved) {
    const fs::path outside = folder / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "passwd") << "keep me";
    // Near misses are mixed in: "weekly.tmpl" contains ".tmp" but goes on with a letter, and must
    // stay.
    for (const char* name : {"data.dat.tmp", "offline.dat.tmp-41-0-3f2a", "data.dat", "tobrin.log",
                             "serverData.json", "weekly.tmpl"})
        std::ofstream(folder / name) << "x";
    fs::create_symlink(outside / "passwd", folder / "session.json.tmp-7-1-aa");
    fs::create_directory(folder / "saves.tmp-1");
    // The three are data.dat.tmp, offline.dat.tmp-41-0-3f2a and the link session.json.tmp-7-1-aa.
    // The folder saves.tmp-1 has a matching name but is kept.
    EXPECT_EQ(Files::removeStaleTemporaries(folder.string()), 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"data.dat", "outside", "saves.tmp-1",
                                                 "serverData.json", "tobrin.log", "weekly.tmpl"}));
    EXPECT_TRUE(fs::exists(outside / "passwd")) << "a link is removed, not what it points to";
}

TEST_F(FilesTest, AFileIsMovedAsideUnderAFreeName) {
    const fs::path path = folder / "offline.dat";
    std::ofstream(path) << "first";
    auto one = Files::moveAside(path.string(), "bad");
    ASSERT_TRUE(one);
    // Puts a file back under the original name, so the second move has to find a name other than
    // the first one's.
    std::ofstream(path) << "second";
    auto two = Files::moveAside(path.string(), "bad");
    ASSERT_TRUE(two);
    EXPECT_NE(*one, *two);
    // rfind with position 0 looks only at the start, so 0 means that the name begins with this
    // text.
    EXPECT_EQ(fs::path(*one).filename().string().rfind("offline.dat.bad-", 0), 0u);
    EXPECT_FALSE(Files::present(path.string()));
    std::string error;
    EXPECT_FALSE(Files::moveAside(path.string(), "bad", &error));
    EXPECT_NE(error.find("cannot move"), std::string::npos);
}

TEST_F(FilesTest, AFolderIsHeldByOneProgramAtATimeAndFreedWhenItIsKilled) {
    {
        // Held until the end of this block. The child further down could not take the folder if
        // this lock were still alive.
        auto first = FolderLock::acquire(folder.string(), nullptr);
        ASSERT_TRUE(first && first->held());
        bool inUse = false;
        pid_t holder = 0;
        std::string error;
        EXPECT_FALSE(FolderLock::acquire(folder.string(), &error, &inUse, &holder));
        EXPECT_TRUE(inUse);
        EXPECT_EQ(holder, ::getpid());
        EXPECT_NE(error.find("in use"), std::string::npos);
    }
    // The child reports through this pipe once it has tried for the lock; the parent's read blocks
    // until then, so it cannot try too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = FolderLock::acquire(folder.string(), nullptr);
        (void)!::write(ready[1], lock ? "y" : "n", 1);
        for (;;)
            ::pause();
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    bool inUse = false;
    pid_t holder = 0;
    EXPECT_FALSE(FolderLock::acquire(folder.string(), nullptr, &inUse, &holder));
    EXPECT_TRUE(inUse);
    EXPECT_EQ(holder, child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The waitpid above is needed: kill only sends the signal, and the folder is free once the
    // child has really ended.
    EXPECT_TRUE(FolderLock::acquire(folder.string(), nullptr)) << "a killed holder frees it";
    ::close(ready[0]);
    ::close(ready[1]);
}
