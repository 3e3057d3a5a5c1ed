/*
 * Drives a FileWriter, which writes files on its own thread, and checks what each request comes
 * to. A write returns a ticket, and the result with that ticket later says Written, Replaced or
 * Failed. Tests that need requests to pile up call pause() first, so the thread cannot start on
 * one before the next arrives. waitAll() then settles the queue, and only after it are results and
 * file contents compared. Each test works in a fresh folder that is removed at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "platform/io/FileWriter.h"
#include "tests/support/TestFolder.h"

using platform::FileWriter;
namespace fs = std::filesystem;
using Outcome = FileWriter::Outcome;

namespace {

class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override { folder = tobrin::freshTestFolder("tobrin-writer"); }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    static std::vector<uint8_t> bytes(const std::string& text) {
        return {text.begin(), text.end()};
    }
    // A file that cannot be opened reads as an empty string, so comparing with expected text fails
    // without a separate check.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Lists whatever is in the folder, leftover temporary files included. Sorted because
    // directory_iterator gives no fixed order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Keyed by ticket so the tests do not depend on the order in which results arrive. emplace
    // refuses a ticket that is already there, which is how a second outcome for one request is
    // caught.
    static std::map<uint64_t, FileWriter::Result> byTicket(std::vector<FileWriter::Result> rs) {
        std::map<uint64_t, FileWriter::Result> out;
        for (auto& r : rs)
            EXPECT_TRUE(out.emplace(r.ticket, r).second) << "one outcome per request";
        return out;
    }
    fs::path folder;
};

}  // namespace

TEST_F(FileWriterTest, OnlyTheNewestBytesAskedForAFileAreWritten) {
    FileWriter writer;
    // Without the pause the thread could write "first" before "second" is asked for, and a1 would
    // end as Written.
    writer.pause();
    const uint64_t a1 = writer.write(path("a"), bytes("first"));
    const uint64_t b1 = writer.write(path("b"), bytes("other file"));
    const uint64_t a2 = writer.write(path("a"), bytes("second"));
    const uint64_t a3 = writer.write(path("a"), bytes("third"));
    EXPECT_EQ(names(), std::vector<std::string>{}) << "nothing is written while paused";
    // There is no resume() before this: waiting on a paused writer must still get the queue
    // written, or the test would hang here.
    writer.waitAll();
    const auto results = byTicket(writer.takeResults());
    // Four requests for two files still give four results; a replaced request is answered too.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results.at(a1).outcome, Outcome::Replaced);
    EXPECT_EQ(results.at(a2).outcome, Outcome::Replaced);
    EXPECT_EQ(results.at(a3).outcome, Outcome::Written);
    EXPECT_EQ(results.at(b1).outcome, Outcome::Written);
    EXPECT_EQ(read(path("a")), "third");
    EXPECT_EQ(read(path("b")), "other file");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"})) << "no temporary file is left";
    EXPECT_TRUE(writer.takeResults().empty()) << "each outcome is handed over once";
}

TEST_F(FileWriterTest, AFailureIsReportedWithItsReasonAndLaterRequestsStillRun) {
    FileWriter writer;
    // The parent folder does not exist, so the save cannot succeed. Its name is part of the path,
    // which lets the check below look for it in the error text.
    const uint64_t lost = writer.write(path("no such folder/a"), bytes("x"));
    const uint64_t kept = writer.write(path("b"), bytes("y"));
    writer.waitAll();
    const auto results = byTicket(writer.takeResults());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.at(lost).outcome, Outcome::Failed);
    EXPECT_NE(results.at(lost).error.find("no such folder"), std::string::npos)
        << results.at(lost).error;
    EXPECT_EQ(results.at(kept).outcome, Outcome::Written);
    EXPECT_EQ(read(path("b")), "y");
}

TEST_F(FileWriterTest, TheEndOfTheWriterWritesEverythingAskedFor) {
    {
        FileWriter writer;
        // Keeps both requests waiting until the block ends, so it is the destructor that has to
        // write them and finish before the files are read.
        writer.pause();
        writer.write(path("a"), bytes("1"));
        writer.write(path("b"), bytes("2"));
    }
    EXPECT_EQ(read(path("a")), "1");
    EXPECT_EQ(read(path("b")), "2");
}

TEST_F(FileWriterTest, TakingAFileOverDropsItsRequestThatHasNotStarted) {
    FileWriter writer;
    writer.pause();
    const uint64_t dropped = writer.write(path("a"), bytes("older"));
    const uint64_t other = writer.write(path("b"), bytes("stays asked for"));
    writer.takeOver(path("a"));  // returns at once: nothing of "a" is being written
    writer.resume();
    writer.waitAll();
    const auto results = byTicket(writer.takeResults());
    // Replaced here does not mean that newer bytes came: no later request for "a" exists, and the
    // folder ends up without that file.
    EXPECT_EQ(results.at(dropped).outcome, Outcome::Replaced);
    EXPECT_EQ(results.at(other).outcome, Outcome::Written);
    EXPECT_EQ(names(), std::vector<std::string>{"b"});
}

TEST_F(FileWriterTest, BytesMadeOnTheWritersThreadFollowTheSameRules) {
    FileWriter writer;
    writer.write(path("a"), bytes("old"));
    writer.waitAll();
    // Empties the results of the setup write, so the later ones belong to the three requests
    // below.
    writer.takeResults();
    writer.pause();
    // A plain int is enough although the writer's thread raises it: the test reads it only after
    // waitAll().
    int made = 0;
    auto maker = [&made](std::string text) {
        // Runs later on the writer's thread, so it holds its own copy of the text; only the
        // counter is shared.
        return [&made, text](std::string&) -> std::optional<std::vector<uint8_t>> {
            ++made;
            return std::vector<uint8_t>(text.begin(), text.end());
        };
    };
    const uint64_t replaced = writer.write(path("a"), maker("never made"));
    const uint64_t newest = writer.write(path("a"), maker("new"));
    // A maker that returns nullopt fails its request, and what it put in error becomes the
    // result's error.
    const uint64_t failed =
        writer.write(path("b"), [](std::string& error) -> std::optional<std::vector<uint8_t>> {
            error = "cannot encode";
            return std::nullopt;
        });
    writer.waitAll();
    const auto results = byTicket(writer.takeResults());
    EXPECT_EQ(results.at(replaced).outcome, Outcome::Replaced);
    EXPECT_EQ(results.at(newest).outcome, Outcome::Written);
    EXPECT_EQ(made, 1) << "a replaced request's bytes are never made";
    EXPECT_EQ(read(path("a")), "new");
    EXPECT_EQ(results.at(failed).outcome, Outcome::Failed);
    EXPECT_EQ(results.at(failed).error, "cannot encode");
    EXPECT_EQ(names(), std::vector<std::string>{"a"}) << "nothing is written when making fails";
}

// The frame asks for writes and collects outcomes at its end: neither may wait while the
// writer's thread holds its queue (it can be stopped there for a scheduler's time slice).
TEST_F(FileWriterTest, AskingAndPollingNeverWaitForTheWritersThread) {
    FileWriter writer;
    writer.write(path("a"), bytes("old"));
    writer.waitAll();
    writer.takeResults();
    // held tells the test that the queue is taken; release tells the holder to let it go.
    std::promise<void> held, release;
    std::thread holder([&] {
        // The returned object keeps the queue held until this lambda ends, after release is set.
        auto queue = writer.holdQueue();
        held.set_value();
        release.get_future().wait();
    });
    // Asking before the queue is really held would prove nothing.
    held.get_future().wait();
    uint64_t first = 0, second = 0, other = 0;
    std::vector<FileWriter::Result> polled;
    // Runs on a thread of its own so that a call that blocks shows up as a timeout and not as a
    // hung test.
    auto asking = std::async(std::launch::async, [&] {
        first = writer.write(path("a"), bytes("first"));
        second = writer.write(path("a"), bytes("second"));
        other = writer.write(path("b"), bytes("b"));
        polled = writer.pollResults();
    });
    const bool returned = asking.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Must come before the ASSERT. Leaving early with the holder still waiting would destroy a
    // joinable std::thread, which ends the program, and the std::async future would block in its
    // destructor.
    release.set_value();
    holder.join();
    asking.wait();
    ASSERT_TRUE(returned) << "write() or pollResults() waited for the held queue";
    ASSERT_EQ(polled.size(), 1u) << "only the replaced request is told at once";
    EXPECT_EQ(polled[0].ticket, first);
    EXPECT_EQ(polled[0].outcome, Outcome::Replaced);
    EXPECT_EQ(read(path("a")), "old") << "nothing was handed over while the queue was held";

    writer.waitAll();
    const auto results = byTicket(writer.pollResults());
    // Two and not three: the outcome of first was already handed over by the poll made while the
    // queue was held.
    ASSERT_EQ(results.size(), 2u) << "after waitAll every outcome is in the next poll";
    EXPECT_EQ(results.at(second).outcome, Outcome::Written);
    EXPECT_EQ(results.at(other).outcome, Outcome::Written);
    EXPECT_EQ(read(path("a")), "second");
    EXPECT_EQ(read(path("b")), "b");
}
