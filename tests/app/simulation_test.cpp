/*
 * Runs the built tobrin program as a child process and judges it by its exit code, its stderr and
 * the JSON reports it writes. Each fixture test works in its own folder, so saved data carries
 * over between the calls of one test but not from test to test. The usual path is a sim or
 * headless run that writes a report and perhaps a recording, followed by a second run whose
 * "deterministic" section must agree, or by a verify run that makes the comparison itself. The
 * "timing" section stays out of these comparisons. A few tests call InputRecording or
 * Simulation::parse directly, without a process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Simulation.h"
#include "boot/InputRecording.h"
#include "tests/support/BackendLauncher.h"
#include "tests/support/TestFolder.h"

using namespace tobrin;
namespace fs = std::filesystem;

namespace {

// The path goes into shell commands without quotes, so the build directory must hold no spaces or
// shell characters.
const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";

class SimulationTest : public ::testing::Test {
protected:
    // The name before :: is looked up among namespaces and types only, so the member function
    // tobrin below does not hide the namespace.
    void SetUp() override { dir = tobrin::freshTestFolder("tobrin-sim"); }
    // This also runs after a failed assertion, so reports and stderr.txt are gone once a test
    // ends.
    void TearDown() override { fs::remove_all(dir); }
    // Runs the program; returns its exit code and fills `err` with what it wrote to stderr.
    int tobrin(const std::string& args, std::string* err = nullptr) {
        // Each call overwrites both output files, so a caller that wants the stderr of a run must
        // pass `err` to that very call.
        const fs::path errFile = dir / "stderr.txt";
        // Every call gets the same data directory, so what one run saves is there for the next run
        // of the same test.
        const std::string cmd = kTobrin + " " + args + " --data-dir " + (dir / "data").string() +
                                " >" + (dir / "stdout.txt").string() + " 2>" + errFile.string();
        // std::system returns a wait status, not an exit code: an exit with 2 has to be unpacked
        // by the macros below.
        const int status = std::system(cmd.c_str());
        if (err)
            *err = read(errFile);
        // -1 is no possible exit code, so an abnormal end can match neither the 0 nor the 2 that
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A missing or empty report makes parse throw, which fails the test at once instead of
    // comparing null values.
    static nlohmann::json report(const fs::path& p) { return nlohmann::json::parse(read(p)); }
    fs::path dir;
};

}  // namespace

TEST_F(SimulationTest, TheDeterministicPartIsTheSameInTwoProcesses) {
    const std::string common = "sim --seed 77 --bot --frames 1500 --report ";
    // The second run starts with the data directory the first one left behind, so equal reports
    // also show that saved data does not shape the run.
    ASSERT_EQ(
        tobrin(common + (dir / "a.json").string() + " --record " + (dir / "run.json").string()), 0);
    ASSERT_EQ(tobrin(common + (dir / "b.json").string()), 0);
    const auto a = report(dir / "a.json"), b = report(dir / "b.json");
    // nlohmann::json keeps its keys sorted, so equal dumps mean equal content whatever the order
    // in the files.
    EXPECT_EQ(a["deterministic"].dump(), b["deterministic"].dump());
    // Rules out two reports that agree only because the runner hardly moved.
    EXPECT_GT(a["deterministic"]["distance"].get<double>(), 100.0);
    EXPECT_EQ(a["deterministic"]["ended"], "frame limit");
    EXPECT_TRUE(a["timing"].contains("frameMsP99"));

    // A replay of the recording is the recorded run, in every deterministic value.
    const std::string replay = "sim --replay " + (dir / "run.json").string() + " --report ";
    // No seed, bot or frame count is passed here: all of it has to come out of the recording.
    ASSERT_EQ(tobrin(replay + (dir / "c.json").string()), 0);
    const auto c = report(dir / "c.json");
    EXPECT_EQ(c["deterministic"].dump(), a["deterministic"].dump());
}

TEST_F(SimulationTest, CheckingARecordingEarnsNothing) {
    ASSERT_EQ(tobrin("sim --seed 4 --bot --until-death --frames 8000 --record " +
                     (dir / "r.json").string()),
              0);
    const std::string saved = read(dir / "data" / "offline.dat");
    // Without this check, two reads of a missing file would both be empty and the comparison below
    // would pass.
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(tobrin("verify --replay " + (dir / "r.json").string()), 0);
    EXPECT_EQ(read(dir / "data" / "offline.dat"), saved) << "the replayed run's coins were added";
}

TEST_F(SimulationTest, OneSeedAndOneInputGiveOneRunInEveryWindowlessMode) {
    // Seed 23 takes a hoverboard early: the end of each held jump then shapes the fall.
    const std::string seed = "23", frames = "2400";
    ASSERT_EQ(tobrin("sim --seed " + seed + " --bot --frames " + frames + " --record " +
                     (dir / "r.json").string() + " --report " + (dir / "sim.json").string()),
              0);
    // This run does not see the recording: the bot plays afresh in the other mode, so agreement
    // comes from the seed and the bot's own input.
    ASSERT_EQ(tobrin("--headless --bot --seed " + seed + " --frames " + frames + " --report " +
                     (dir / "headless.json").string()),
              0);
    const auto sim = report(dir / "sim.json");
    // Guards the choice of seed: if content changes leave this run without a power-up, the case
    // named above is no longer covered and another seed is needed.
    ASSERT_FALSE(sim["deterministic"]["powerUps"].empty());
    EXPECT_EQ(report(dir / "headless.json")["deterministic"].dump(), sim["deterministic"].dump());
    std::string err;
    // Here the program makes the comparison and reports it through its exit code; `err` carries
    // its explanation into the failure message.
    EXPECT_EQ(tobrin("verify --replay " + (dir / "r.json").string() + " --expect " +
                         (dir / "sim.json").string(),
                     &err),
              0)
        << err;
}

TEST_F(SimulationTest, ASessionWithRestartsReplaysEveryRun) {
    // The bot restarts after each game over as a player would (R, then Play); the recording
    // holds the whole session and verify plays every run of it again, value by value.
    ASSERT_EQ(tobrin("--headless --bot --runs 3 --seed 31 --frames 40000 --record " +
                     (dir / "r.json").string() + " --report " + (dir / "played.json").string()),
              0);
    const auto played = report(dir / "played.json");
    // "session" lists only the runs after the first, so three runs give two entries.
    ASSERT_EQ(played["session"].size(), 2u) << "three runs";
    EXPECT_TRUE(fs::exists(dir / "r-2.json") && fs::exists(dir / "r-3.json"));
    std::string err;
    EXPECT_EQ(tobrin("verify --replay " + (dir / "r.json").string() + " --expect " +
                         (dir / "played.json").string(),
                     &err),
              0)
        << err;
    // A file of the first version counted the presses from the program's first frame: it
    // still replays the same session.
    nlohmann::json old = report(dir / "r.json");
    // The conversion below starts from the current layout; after a version change this stops the
    // test until the conversion is looked at again.
    ASSERT_EQ(old["version"], InputRecording::kVersion);
    // The offset between the two ways of counting. With a start of 30, a restartFrame of 1200
    // counted from the run's start becomes 1230 counted from the program's first frame.
    const uint64_t start = played["deterministic"]["runStartFrame"].get<uint64_t>();
    old["version"] = 1;
    // The reference matters: a copy of each entry would leave `old` unchanged.
    for (auto& run : old["session"]) {
        run["restartFrame"] = run["restartFrame"].get<uint64_t>() + start;
        run["playFrame"] = run["playFrame"].get<uint64_t>() + start;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next process opens it.
    std::ofstream(dir / "old.json") << old.dump();
    EXPECT_EQ(tobrin("verify --replay " + (dir / "old.json").string() + " --expect " +
                         (dir / "played.json").string(),
                     &err),
              0)
        << err;
}

TEST_F(SimulationTest, TheSeedAReportShowsPlaysThatRunAgain) {
    // Without --seed the program settles on one itself, and the report is the only place this test
    // can learn it from.
    ASSERT_EQ(tobrin("sim --bot --frames 900 --report " + (dir / "fresh.json").string()), 0);
    const auto fresh = report(dir / "fresh.json")["deterministic"];
    const int32_t seed = fresh["seed"].get<int32_t>();
    EXPECT_GE(seed, 0);
    std::string err;
    EXPECT_EQ(tobrin("sim --bot --frames 900 --seed " + std::to_string(seed) + " --expect " +
                         (dir / "fresh.json").string(),
                     &err),
              0)
        << err;
}

TEST_F(SimulationTest, ABotRunMatchesItsStoredReport) {
    // A change that moves any run moves this one. After a deliberate change of content or
    // behaviour, write the new figures with
    //   TOBRIN_UPDATE_GOLDEN=1 build/bin/game_tests --gtest_filter='*ABotRunMatchesItsStoredReport'
    const fs::path golden = fs::path(TOBRIN_TEST_DATA) / "sim_seed2024_bot.golden.json";
    ASSERT_EQ(tobrin("sim --seed 2024 --bot --frames 3600 --report " + (dir / "r.json").string()),
              0);
    const auto now = report(dir / "r.json");
    // Update mode ends in a skip, so a run that rewrites the figures cannot be taken for one that
    // checked them.
    if (std::getenv("TOBRIN_UPDATE_GOLDEN")) {
        // ordered_json keeps the keys in the order of the report, where plain json would sort
        // them. Only the deterministic section is stored, as timing differs from run to run.
        nlohmann::ordered_json stored;
        stored["deterministic"] =
            nlohmann::ordered_json::parse(read(dir / "r.json"))["deterministic"];
        std::ofstream(golden) << stored.dump(2) << "\n";
        GTEST_SKIP() << "wrote " << golden;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden;
    const auto want = report(golden)["deterministic"];
    // Going key by key lets a failure name the value that moved.
    for (const auto& [key, value] : want.items())
        EXPECT_EQ(now["deterministic"][key], value) << key << " (see " << golden << ")";
    // The loop visits only stored keys; the size check catches a value that was added to the
    // report but is not in the stored file.
    EXPECT_EQ(now["deterministic"].size(), want.size());
}

TEST_F(SimulationTest, ARecordingRoundTripsThroughItsFile) {
    InputRecording r;
    r.seed = -12345;
    r.weekly = true;
    r.contentVersion = "00ff00ff00ff00ff";
    r.length = 900;
    // 0.1f and 1/3 have no exact binary form, so equality after loading needs enough digits in the
    // file. The times rise because load refuses a list out of time order.
    r.frames = {InputFrame{0.1f, true, false}, InputFrame{0.35f, false, false},
                InputFrame{1.0f / 3.0f + 1, false, true}};
    // The second run has equal restart and play frames and no input: the closest spacing that is
    // still in order. A play frame before the restart, 9 then 5, is refused in the next test.
    r.session = {{1200, 1300, 77, {InputFrame{0.5f, true, false}}}, {2000, 2000, -3, {}}};
    std::string error;
    ASSERT_TRUE(r.save((dir / "r.json").string(), error)) << error;
    auto back = InputRecording::load((dir / "r.json").string(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->weekly, r.weekly);
    EXPECT_EQ(back->contentVersion, r.contentVersion);
    EXPECT_EQ(back->length, r.length);
    EXPECT_EQ(back->frames, r.frames);
    EXPECT_EQ(back->session, r.session);
}

// Each text has one defect and is otherwise well formed, so the message shows which check caught
// it.
TEST_F(SimulationTest, CorruptRecordingsAreRefusedWithExitCodeTwo) {
    struct Case {
        const char* what;
        const char* text;
        // Only a part of stderr, so the wording around it may change freely.
        const char* message;
    };
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds: it must be refused
    // as too long and not wrap to a negative length. 1e300 is a valid double but far above the
    // largest float, about 3.4e38.
    for (
        Case c :
        {Case{"truncated", R"({"format":"tobrin-recording","vers)", "not a JSON object"},
         Case{"another format", R"({"format":"other","version":1})", "not a tobrin recording"},
         Case{"future version", R"({"format":"tobrin-recording","version":9,"seed":1,"frames":[]})",
              "recording version is not 1"},
         Case{"bad frame",
              R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[{"time":"x"}]})",
              "a recorded frame is malformed"},
         Case{
             "frames out of order",
             R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[{"time":2},{"time":1}]})",
             "out of time order"},
         Case{"format of another type", R"({"format":1,"version":1,"seed":1,"frames":[]})",
              "not a tobrin recording"},
         Case{"weekly of another type",
              R"({"format":"tobrin-recording","version":1,"seed":1,"weekly":"yes","frames":[]})",
              "\"weekly\" is not true or false"},
         Case{"content of another type",
              R"({"format":"tobrin-recording","version":1,"seed":1,"content":{},"frames":[]})",
              "\"content\" is not a text"},
         Case{"seed of another type",
              R"({"format":"tobrin-recording","version":1,"seed":"7","frames":[]})",
              "\"seed\" is not a whole number"},
         Case{
             "endless length",
             R"({"format":"tobrin-recording","version":1,"seed":1,"length":9223372036854775808,"frames":[]})",
             "longer than 216000 frames"},
         Case{"negative length",
              R"({"format":"tobrin-recording","version":1,"seed":1,"length":-1,"frames":[]})",
              "\"length\" is not a frame count"},
         Case{
             "session run out of order",
             R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],"session":[{"restartFrame":9,"playFrame":5,"seed":2,"frames":[]}]})",
             "out of order or range"},
         Case{"session of another type",
              R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],"session":{}})",
              "\"session\" is not a list"},
         Case{"time beyond a float",
              R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[{"time":1e300}]})",
              "time is not a time"}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "bad.json") << c.text;
        std::string err;
        EXPECT_EQ(tobrin("verify --replay " + (dir / "bad.json").string(), &err), 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Nothing there, a directory, and a device that never reaches its end: reading the last one
    // until end of file would hang the test.
    for (const std::string& path :
         {(dir / "missing.json").string(), dir.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        std::string err;
        EXPECT_EQ(tobrin("verify --replay " + path, &err), 2);
        EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    }
}

// A floor and not an exact figure, so content may change the distance as long as the bot still
// gets this far.
TEST_F(SimulationTest, TheBotReaches500MetresOnAFixedSeed) {
    ASSERT_EQ(tobrin("sim --seed 2026 --bot --frames 4500 --report " + (dir / "r.json").string()),
              0);
    EXPECT_GE(report(dir / "r.json")["deterministic"]["distance"].get<double>(), 500.0);
}

TEST_F(SimulationTest, TheWeeklyRunPlaysThePublishedSeedForEveryPlayer) {
    const std::string backend = std::string(TOBRIN_BIN_DIR) + "/tobrin-backend";
    if (!fs::exists(backend))
        GTEST_SKIP() << "the local backend is not built";
    const std::string serverData = (dir / "server").string();
    fs::create_directories(serverData);
    test_support::BackendLauncher server;
    ASSERT_TRUE(server.start({backend,
                              std::string(TOBRIN_SOURCE_DIR) + "/backend/tobrin-backend.json",
                              serverData,
                              {},
                              0,
                              true}));
    const std::string url = server.url();
    // Calls std::system directly because the fixture's tobrin() would add the shared data
    // directory, and each player needs one of his own.
    auto weekly = [&](const char* player, const char* reportName) {
        // Until the runner falls: a run that starts later (its seed came later) is still whole.
        const std::string args = "sim --weekly --until-death --backend " + url + " --report " +
                                 (dir / reportName).string() + " --data-dir " +
                                 (dir / player).string();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // has to return one.
        EXPECT_EQ(std::system((kTobrin + " " + args + " >/dev/null 2>&1").c_str()), 0);
        return report(dir / reportName)["deterministic"]["blocks"];
    };
    const auto first = weekly("alice", "a.json"), second = weekly("bob", "b.json");
    EXPECT_EQ(first, second) << "two players, one published seed, one level";
    // A second backend process writes the seed into the folder the running server uses, so the
    // third run differs only if that server serves the change. Alice plays again with her old data
    // directory, which must not hold her to the old seed.
    const std::string publish = backend + " --data-dir " + serverData +
                                " set serverData/weeklyRunSeed 424242 >/dev/null 2>&1";
    EXPECT_EQ(std::system(publish.c_str()), 0);
    EXPECT_NE(weekly("alice", "c.json"), first) << "a new seed, another level";
}

// The second argument of parse selects the rules of verify, under which a replay file is required.
TEST(SimulationOptions, RefusesBadCombinations) {
    std::string error;
    EXPECT_FALSE(Simulation::parse({"--bot", "--replay", "x"}, false, error));
    EXPECT_EQ(error, "--bot and --replay exclude each other");
    EXPECT_FALSE(Simulation::parse({}, true, error));
    EXPECT_EQ(error, "verify needs --replay FILE");
    EXPECT_FALSE(Simulation::parse({"--frames", "0"}, false, error));
    // "-5" starts like an option but must be taken as the value of --seed.
    auto ok =
        Simulation::parse({"--seed", "-5", "--weekly", "--until-death", "--bot"}, false, error);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->seed, -5);
    EXPECT_TRUE(ok->weekly && ok->untilDeath && ok->bot);
}

// Frames asked for against frames stepped and reported, with the runner alive at the limit and
// after he died (seed 5 without input falls in its first minute): one engine frame per loop.
TEST_F(SimulationTest, FramesRunAreTheFramesAskedFor) {
    struct Case {
        const char* args;
        uint64_t run;       // frames stepped; 0: as many as the report's frames
        const char* ended;  // nullptr: any end but the frame limit
    };
    // 1500 and 1501 are neighbours on purpose: a loop that stepped two frames at a time would get
    // one of them wrong.
    const Case cases[] = {
        {"--seed 5 --frames 1", 1, "frame limit"},
        {"--seed 77 --bot --frames 700", 700, "frame limit"},
        {"--seed 5 --frames 1500", 1500, nullptr},
        {"--seed 5 --frames 1501", 1501, nullptr},
        {"--seed 5 --frames 1500 --until-death", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path out = dir / "r.json";
        ASSERT_EQ(tobrin(std::string("sim ") + c.args + " --report " + out.string()), 0);
        const auto r = report(out);
        const uint64_t reported = r["deterministic"]["frames"].get<uint64_t>();
        const uint64_t run = r["timing"]["framesRun"].get<uint64_t>();
        if (c.ended) {
            EXPECT_EQ(r["deterministic"]["ended"], c.ended);
            EXPECT_EQ(reported, c.run);
        } else {
            EXPECT_NE(r["deterministic"]["ended"], "frame limit");
            // After the death the program goes on stepping unless --until-death is given, so the
            // report's frames stay below 1500 while framesRun reaches the limit.
            EXPECT_LT(reported, 1500u);  // the frame he died in
        }
        // With --until-death the table holds 0, and stepping has to stop at the reported frame:
        // the two counts must be equal.
        EXPECT_EQ(run, c.run ? c.run : reported);
    }
}
