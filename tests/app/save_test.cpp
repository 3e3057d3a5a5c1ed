/*
 * Tests that a player's record survives between starts of the real program, including starts that
 * are killed. Each test works in its own folder and learns the state of the save from the JSON
 * report, which holds the record at the start and at the end of a run, rather than by reading the
 * save files themselves. Successive starts use the same data folder unless another is named, so
 * the order of runs within a test matters: each run builds on what the earlier ones saved.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/Random.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";

// The program as a player starts it, on a data folder of the test's own.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tobrin::freshTestFolder("tobrin-save-e2e");
        data = dir / "data";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program to its end; returns its exit code and fills `err` with its stderr.
    int tobrin(const std::string& args, std::string* out = nullptr, std::string* err = nullptr,
               const fs::path& folder = {}) {
        const fs::path outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
        const std::string cmd = kTobrin + " " + args + " --data-dir " +
                                (folder.empty() ? data : folder).string() + " >" +
                                outFile.string() + " 2>" + errFile.string();
        const int status = std::system(cmd.c_str());
        if (out)
            *out = read(outFile);
        if (err)
            *err = read(errFile);
        // -1 stands for a shell that did not exit normally, and matches no exit code the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Starts the program without waiting for it.
    pid_t spawn(std::vector<std::string> args) {
        args.insert(args.begin(), kTobrin);
        args.push_back("--data-dir");
        args.push_back(data.string());
        // The child replaces itself with the program directly, without a shell between. The
        // process id returned here is therefore the program's own, which the tests need both to
        // kill it and to find it in the lock file.
        pid_t child = ::fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            // execv wants a null-terminated array of writable pointers. They point into the
            // strings of args, which must stay unchanged from here on. If execv fails, _exit ends
            // the child at once, so it never goes on to run the rest of the tests as a second
            // copy.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }
    // A run of the bot until its death; the report.
    nlohmann::json botRun(int seed, const std::string& name, const std::string& extra = "") {
        // The run plays on the shared data folder, so it also advances the saved record; name must
        // differ between runs whose report files are still needed.
        const fs::path report = dir / (name + ".json");
        EXPECT_EQ(tobrin("sim --seed " + std::to_string(seed) + " --bot --until-death --report " +
                         report.string() + extra),
                  0);
        return parse(report);
    }
    // The saved record as the next start finds it.
    nlohmann::json recordAtStart() {
        // Asks the program itself by starting it for one frame, so loading and any tidying of the
        // folder at start have happened by the time this returns.
        const fs::path report = dir / "start.json";
        EXPECT_EQ(tobrin("sim --frames 1 --report " + report.string()), 0);
        return parse(report)["record"]["start"];
    }
    // Finds temporary files and files set aside as damaged, by their names. The data folder must
    // exist, so a run has to come first.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            if (name.find(".tmp") != std::string::npos || name.find(".bad-") != std::string::npos)
                out.push_back(name);
        }
        return out;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static nlohmann::json parse(const fs::path& p) {
        // Parsing without exceptions turns a missing or broken report into an empty object, and
        // the test then fails on its expectations.
        auto j = nlohmann::json::parse(read(p), nullptr, false);
        return j.is_discarded() ? nlohmann::json::object() : j;
    }
    fs::path dir, data;
};

}  // namespace

TEST_F(SaveTest, ARunsCoinsBestDistanceAndStatisticsAreThereAtTheNextStart) {
    const auto first = botRun(31, "first", " --record " + (dir / "first-run.json").string());
    const auto& d1 = first["deterministic"];
    const auto& r1 = first["record"];
    // A run without coins would make the sums below hold even if nothing were saved.
    ASSERT_GT(d1["coins"].get<int>(), 0);
    EXPECT_EQ(r1["start"]["totalCoins"], 0);
    EXPECT_EQ(r1["end"]["totalCoins"], d1["coins"]);
    EXPECT_EQ(r1["end"]["totalDistance"], d1["distance"]);
    EXPECT_TRUE(r1["newRecord"]);
    EXPECT_TRUE(fs::exists(data / "data.dat"));
    EXPECT_TRUE(fs::exists(data / "offline.dat"));

    const auto second = botRun(32, "second");
    const auto& d2 = second["deterministic"];
    const auto& r2 = second["record"];
    EXPECT_EQ(r2["start"], r1["end"]) << "the second start holds the whole first record";
    EXPECT_EQ(r2["end"]["totalCoins"], d1["coins"].get<int>() + d2["coins"].get<int>());
    EXPECT_EQ(r2["end"]["totalGems"], d1["gems"].get<int>() + d2["gems"].get<int>());
    EXPECT_EQ(r2["end"]["stats"]["gamesPlayed"], 2);
    EXPECT_EQ(r2["end"]["stats"]["timesJumped"],
              d1["stats"]["timesJumped"].get<int>() + d2["stats"]["timesJumped"].get<int>());
    // The best distance is a maximum, not a sum: with 900 and then 700, newRecord must be false
    // and the saved distance stays 900; with 900 and then 1000, it is true and becomes 1000.
    const double best1 = d1["distance"], run2 = d2["distance"];
    // The game-over screen compares against the saved best, not against nothing.
    EXPECT_EQ(r2["newRecord"].get<bool>(), run2 > best1);
    EXPECT_FLOAT_EQ(r2["end"]["totalDistance"].get<float>(),
                    static_cast<float>(std::max(best1, run2)));
    EXPECT_EQ(recordAtStart(), r2["end"]);

    // What a replay plays does not depend on the record the data folder holds.
    const fs::path fresh = dir / "fresh";
    // The same recording is played on an empty folder and on the one that two runs have filled.
    ASSERT_EQ(tobrin("sim --replay " + (dir / "first-run.json").string() + " --report " +
                         (dir / "on-fresh.json").string(),
                     nullptr, nullptr, fresh),
              0);
    ASSERT_EQ(tobrin("sim --replay " + (dir / "first-run.json").string() + " --report " +
                     (dir / "on-used.json").string()),
              0);
    const auto onFresh = parse(dir / "on-fresh.json"), onUsed = parse(dir / "on-used.json");
    EXPECT_EQ(onFresh["deterministic"], onUsed["deterministic"]);
    EXPECT_EQ(onUsed["deterministic"]["distance"], d1["distance"]);
    // The starting records must really differ, or the equal results above would prove nothing.
    EXPECT_NE(onFresh["record"]["start"], onUsed["record"]["start"]);
}

TEST_F(SaveTest, KillingTheNextRunAtAnyMomentKeepsTheSavedRecord) {
    const auto first = botRun(31, "first");
    nlohmann::json saved = first["record"]["end"];
    // Left by saves killed in earlier versions (a fixed name) and in this one.
    for (const char* name : {"data.dat.tmp", "offline.dat.tmp-99-0-ab"})
        std::ofstream(data / name) << "half a save";
    // The delays differ on each execution of the test; the seed is put in the trace below so that
    // a failing series of delays can be repeated.
    const uint32_t seed = static_cast<uint32_t>(std::random_device{}());
    platform::Random random(static_cast<int32_t>(seed));
    for (int round = 0; round < 4; ++round) {
        const int delayMs = random.range(0, 400);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                     ", killed after " + std::to_string(delayMs) + " ms");
        // The frame count is far more than fits in the delay, so that the kill is meant to land
        // while the program is starting or playing. Rounds use the seeds 40 to 43.
        pid_t child =
            spawn({"sim", "--seed", std::to_string(40 + round), "--bot", "--frames", "36000"});
        ASSERT_GT(child, 0);
        // After the kill, waitpid reaps the child, so it is gone before the next start opens the
        // same folder.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const nlohmann::json now = recordAtStart();
        const int played = saved["stats"]["gamesPlayed"];
        ASSERT_TRUE(now.contains("stats"));
        // Achievement progress is saved as it advances, during the run: it only grows.
        nlohmann::json nowWithout = now, savedWithout = saved;
        // Achievements are taken out of both copies, because they may have advanced even when the
        // run itself was not saved; the rest can then be compared exactly.
        nowWithout.erase("achievements");
        savedWithout.erase("achievements");
        // Equal sizes are required first, since the loop indexes both arrays by the length of the
        // saved one.
        ASSERT_EQ(now["achievements"].size(), saved["achievements"].size());
        for (size_t i = 0; i < saved["achievements"].size(); ++i)
            EXPECT_GE(now["achievements"][i].get<int>(), saved["achievements"][i].get<int>()) << i;
        // The number of games played tells on which side of the save the kill fell. With 1 game
        // saved before, 1 means the old record must be intact, and 2 means the new one was
        // written; any other number fails.
        if (now["stats"]["gamesPlayed"] == played) {
            EXPECT_EQ(nowWithout, savedWithout)
                << "killed before its save: the record is the one before";
        } else {
            EXPECT_EQ(now["stats"]["gamesPlayed"], played + 1);
            EXPECT_GE(now["totalCoins"].get<int>(), saved["totalCoins"].get<int>());
            EXPECT_GE(now["totalDistance"].get<double>(), saved["totalDistance"].get<double>());
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{})
            << "no damaged file and no temporary file after the next start";
        // What this round left becomes the baseline of the next, so a loss in any round shows up
        // against the latest record and not just the first.
        saved = now;
    }
    EXPECT_GE(saved["stats"]["gamesPlayed"].get<int>(), 1);
    EXPECT_GE(saved["totalCoins"].get<int>(), first["deterministic"]["coins"].get<int>());
}

TEST_F(SaveTest, ASecondProgramOnTheSameDataFolderIsRefusedWithAReason) {
    // The frame count is large enough to keep the first program running, and holding the folder,
    // until the test kills it.
    pid_t first = spawn({"--headless", "--frames", "100000000"});
    ASSERT_GT(first, 0);
    // Wait until it holds the folder.
    const std::string pid = std::to_string(first);
    // Polls for up to 500 times 10 ms, about five seconds, until the lock file begins with the
    // child's process id.
    for (int i = 0; i < 500 && read(data / ".lock").rfind(pid, 0) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop also ends when its time runs out, so the condition is checked again before anything
    // relies on it.
    ASSERT_EQ(read(data / ".lock").rfind(pid, 0), 0u);
    const std::string reason =
        "is in use by another running tobrin (process " + pid + "); close it first";
    // The three ways to start must give the same refusal. The test makes no file named x, so for
    // verify the folder has to be checked before a problem with the replay file is reported.
    for (const char* args : {"--headless --frames 10", "sim --frames 10", "verify --replay x"}) {
        SCOPED_TRACE(args);
        std::string err;
        EXPECT_EQ(tobrin(args, nullptr, &err), 1);
        EXPECT_NE(err.find(reason), std::string::npos) << err;
    }
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    std::string out;
    // SIGKILL gives the first program no chance to remove its lock file, so a file left with a
    // dead process id must not block this start.
    EXPECT_EQ(tobrin("--headless --frames 10", &out), 0) << "free again once the first is gone";
    EXPECT_NE(out.find("record        "), std::string::npos) << out;
}
