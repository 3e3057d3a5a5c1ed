/*
 * Runs the built game as a separate process and judges it by its exit code, its error text and the
 * JSON files it writes. Each test has a temporary folder for reports, recordings and the program's
 * data; tobrin() runs one command line there and report() parses what came out. Determinism is
 * checked by comparing the reports of separate processes, so nothing left in memory can make them
 * agree. The weekly test also starts a local backend and publishes a seed through it. The option
 * tests need no process and call the parser directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "boot/InputRecording.h"
#include "boot/Simulation.h"

using namespace tobrin;
namespace fs = std::filesystem;

namespace {

const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";

class SimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("tobrin-sim-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the program; returns its exit code and fills `err` with what it wrote to stderr.
    int tobrin(const std::string& args, std::string* err = nullptr) {
        const fs::path errFile = dir / "stderr.txt";
        // The data folder is added to each command, so runs within one test share their saved data
        // but never touch the player's own.
        const std::string cmd = kTobrin + " " + args + " --data-dir " + (dir / "data").string() +
                                " >" + (dir / "stdout.txt").string() + " 2>" + errFile.string();
        const int status = std::system(cmd.c_str());
        if (err)
            *err = read(errFile);
        // A program ended by a signal has no exit code and gives -1, which matches neither the 0
        // nor the 2 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A file that cannot be opened reads as an empty string. The weekly test relies on this while
    // it waits for the server's log to appear.
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // An empty or broken report makes the parser throw, which fails the test.
    static nlohmann::json report(const fs::path& p) { return nlohmann::json::parse(read(p)); }
    fs::path dir;
};

}  // namespace

TEST_F(SimulationTest, TheDeterministicPartIsTheSameInTwoProcesses) {
    // Only the first run also records. Its report must still equal the second one's, so recording
    // may not disturb the run.
    const std::string common = "sim --seed 77 --bot --frames 1500 --report ";
    ASSERT_EQ(
        tobrin(common + (dir / "a.json").string() + " --record " + (dir / "run.json").string()), 0);
    ASSERT_EQ(tobrin(common + (dir / "b.json").string()), 0);
    const auto a = report(dir / "a.json"), b = report(dir / "b.json");
    EXPECT_EQ(a["deterministic"].dump(), b["deterministic"].dump());
    EXPECT_GT(a["deterministic"]["distance"].get<double>(), 100.0);
    // Both runs went the full 1500 frames; an early end would have compared less of the game.
    EXPECT_EQ(a["deterministic"]["ended"], "frame limit");
    // Timings differ from run to run, so they sit outside the compared part and only their
    // presence is checked.
    EXPECT_TRUE(a["timing"].contains("frameMsP99"));

    // Two replays of the recording agree in every deterministic value, and with the recorded
    // run in distance, statistics and blocks. (The end of a held jump clears the recorder's
    // jump a step later in the frame than its replay does, so the vest's end-of-rise
    // sensation can be one short in a replay; the run itself is the same.)
    const std::string replay = "sim --replay " + (dir / "run.json").string() + " --report ";
    ASSERT_EQ(tobrin(replay + (dir / "c.json").string()), 0);
    ASSERT_EQ(tobrin(replay + (dir / "d.json").string()), 0);
    const auto c = report(dir / "c.json"), d = report(dir / "d.json");
    EXPECT_EQ(c["deterministic"].dump(), d["deterministic"].dump());
    for (const char* key : {"distance", "stats", "blocks", "ended", "frames", "deaths"})
        EXPECT_EQ(c["deterministic"][key], a["deterministic"][key]) << key;
}

TEST_F(SimulationTest, ARecordingRoundTripsThroughItsFile) {
    InputRecording r;
    r.seed = -12345;
    r.weekly = true;
    r.contentVersion = "00ff00ff00ff00ff";
    r.length = 900;
    r.frames = {InputFrame{0.1f, true, false}, InputFrame{0.35f, false, false},
                InputFrame{1.0f / 3.0f + 1, false, true}};
    std::string error;
    ASSERT_TRUE(r.save((dir / "r.json").string(), error)) << error;
    auto back = InputRecording::load((dir / "r.json").string(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->weekly, r.weekly);
    EXPECT_EQ(back->contentVersion, r.contentVersion);
    EXPECT_EQ(back->length, r.length);
    EXPECT_EQ(back->frames, r.frames);
}

// Each text is faulty at a later stage than the one before: the JSON itself, the format name, the
// version, a frame's fields, then the order of the times (2 before 1). The message must name that
// stage, and the exit code is 2 for all of them as well as for a file that does not exist.
TEST_F(SimulationTest, CorruptRecordingsAreRefusedWithExitCodeTwo) {
    struct Case {
        const char* what;
        const char* text;
        const char* message;
    };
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
             "out of time order"}}) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the program opens it.
        std::ofstream(dir / "bad.json") << c.text;
        std::string err;
        EXPECT_EQ(tobrin("verify --replay " + (dir / "bad.json").string(), &err), 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(tobrin("sim --replay " + (dir / "missing.json").string(), &err), 2);
    EXPECT_NE(err.find("cannot be read"), std::string::npos);
}

// 500 metres in 4500 frames asks for an average of at least 0.11 metres a frame, so a bot that
// dies early or gets stuck fails.
TEST_F(SimulationTest, TheBotReaches500MetresOnAFixedSeed) {
    ASSERT_EQ(tobrin("sim --seed 2026 --bot --frames 4500 --report " + (dir / "r.json").string()),
              0);
    EXPECT_GE(report(dir / "r.json")["deterministic"]["distance"].get<double>(), 500.0);
}

TEST_F(SimulationTest, TheWeeklyRunPlaysThePublishedSeedForEveryPlayer) {
    const std::string backend = std::string(TOBRIN_BIN_DIR) + "/tobrin-backend";
    if (!fs::exists(backend))
        GTEST_SKIP() << "the local backend is not built";
    // The local server on a free port, its address read from its first line.
    const std::string serverData = (dir / "server").string();
    // Port 0 lets the system choose a free port. The server goes to the background with its output
    // in the log, so the only thing on the pipe is the process id printed by echo.
    const std::string cmd = backend + " --config " + TOBRIN_SOURCE_DIR +
                            "/backend/tobrin-backend.json --port 0" + " --data-dir " + serverData +
                            " > " + (dir / "server.log").string() + " 2>&1 & echo $!";
    FILE* p = ::popen(cmd.c_str(), "r");
    char pidText[32] = {};
    ASSERT_TRUE(p && std::fgets(pidText, sizeof pidText, p));
    ::pclose(p);
    const int pid = std::atoi(pidText);
    std::string url;
    // Up to 100 tries, 50 ms apart, give the server about five seconds to report its address.
    for (int i = 0; i < 100 && url.empty(); ++i) {
        const std::string log = read(dir / "server.log");
        if (auto at = log.find("listening on "); at != std::string::npos) {
            // The searched text is 13 characters long, so the address starts at at + 13 and runs
            // to the end of that line. With the text at position 0 and the line break at 40, that
            // is 27 characters.
            url = log.substr(at + 13, log.find('\n', at) - at - 13) + "/";
        } else {
            ::usleep(50000);
        }
    }
    ASSERT_FALSE(url.empty()) << read(dir / "server.log");
    // Each player has a data folder of their own, so equal levels can only come from the seed the
    // server hands out. The command is built here because tobrin() would add the shared data
    // folder.
    auto weekly = [&](const char* player, const char* reportName) {
        const std::string args = "sim --weekly --frames 900 --backend " + url + " --report " +
                                 (dir / reportName).string() + " --data-dir " +
                                 (dir / player).string();
        EXPECT_EQ(std::system((kTobrin + " " + args + " >/dev/null 2>&1").c_str()), 0);
        return report(dir / reportName)["deterministic"]["blocks"];
    };
    const auto first = weekly("alice", "a.json"), second = weekly("bob", "b.json");
    EXPECT_EQ(first, second) << "two players, one published seed, one level";
    // The new seed is written by a second backend process into the running server's data folder,
    // and the server must serve it without a restart.
    const std::string publish = backend + " --data-dir " + serverData +
                                " set serverData/weeklyRunSeed 424242 >/dev/null 2>&1";
    EXPECT_EQ(std::system(publish.c_str()), 0);
    // Alice plays again with the data of her first run, so the new seed must win over whatever
    // that run saved.
    EXPECT_NE(weekly("alice", "c.json"), first) << "a new seed, another level";
    ::kill(pid, SIGTERM);
}

// The second argument tells the parser that the command is verify, which cannot work without a
// recording. On refusal the result is empty and the reason is in the error text.
TEST(SimulationOptions, RefusesBadCombinations) {
    std::string error;
    EXPECT_FALSE(Simulation::parse({"--bot", "--replay", "x"}, false, error));
    EXPECT_EQ(error, "--bot and --replay exclude each other");
    EXPECT_FALSE(Simulation::parse({}, true, error));
    EXPECT_EQ(error, "verify needs --replay FILE");
    EXPECT_FALSE(Simulation::parse({"--frames", "0"}, false, error));
    auto ok =
        Simulation::parse({"--seed", "-5", "--weekly", "--until-death", "--bot"}, false, error);
    ASSERT_TRUE(ok);
    // The -5 after --seed must be read as its value, not as another option.
    EXPECT_EQ(ok->seed, -5);
    EXPECT_TRUE(ok->weekly && ok->untilDeath && ok->bot);
}
