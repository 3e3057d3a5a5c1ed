/*
 * Runs the built game as a separate process to check that a recording carries the gem allowance
 * and that a replay places gems by it. A run writes a recording, the test edits its JSON, and a
 * verify run replays it and reports the gems picked up. The last test needs no process: it puts
 * the recording's text form through its parser, with good and bad allowances.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "boot/InputRecording.h"
#include "tests/support/TestFolder.h"

using namespace tobrin;
namespace fs = std::filesystem;

namespace {

const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";

class GemAllowanceReplayTest : public ::testing::Test {
protected:
    void SetUp() override { dir = freshTestFolder("tobrin-gem-allowance"); }
    void TearDown() override { fs::remove_all(dir); }
    int tobrin(const std::string& args) {
        // The runs of one test share the data folder and overwrite each other's output files, so
        // only the last run's output remains.
        const std::string cmd = kTobrin + " " + args + " --data-dir " + (dir / "data").string() +
                                " >" + (dir / "stdout.txt").string() + " 2>" +
                                (dir / "stderr.txt").string();
        const int status = std::system(cmd.c_str());
        // A process that did not exit normally gives -1, which can't be mistaken for an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static nlohmann::json read(const fs::path& p) {
        std::ifstream in(p);
        return nlohmann::json::parse(in);
    }
    fs::path dir;
};

}  // namespace

TEST_F(GemAllowanceReplayTest, AReplayPlacesTheGemsItsRecordingAllows) {
    // Seed 2024 with the bot picks up one gem within a minute, past 200 m.
    ASSERT_EQ(tobrin("sim --seed 2024 --bot --frames 3600 --record " + (dir / "r.json").string() +
                     " --report " + (dir / "sim.json").string()),
              0);
    const nlohmann::json recorded = read(dir / "r.json");
    ASSERT_TRUE(recorded.contains("gemAllowance")) << "the run keeps what it read";
    EXPECT_EQ(recorded["gemAllowance"],
              (nlohmann::json{{"serverTime", 0}, {"gemsTaken", 0}, {"gemsTakenTimeStampReset", 0}}))
        << "a fresh player without a time server";
    // The baseline for the cases below: without a gem in this run, their zeros would prove
    // nothing.
    ASSERT_EQ(read(dir / "sim.json")["deterministic"]["gems"], 1);

    const struct {
        const char* what;
        nlohmann::json allowance;  // null: an older recording without one
        int gems;
    } cases[] = {
        {"an older recording reads as a fresh player", nullptr, 1},
        {"five gems taken: none is placed", {{"gemsTaken", 5}}, 0},
        {"the period renews ten seconds into the run",
         {{"serverTime", 1000}, {"gemsTaken", 5}, {"gemsTakenTimeStampReset", 1010}},
         1},
        {"the period renews after the run",
         {{"serverTime", 1000}, {"gemsTaken", 5}, {"gemsTakenTimeStampReset", 999999}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case: seed and input stay the same, so a different gem count can
        // only come from the allowance.
        nlohmann::json r = recorded;
        if (c.allowance.is_null())
            r.erase("gemAllowance");
        else
            r["gemAllowance"] = c.allowance;
        std::ofstream(dir / "case.json") << r.dump();
        ASSERT_EQ(tobrin("verify --replay " + (dir / "case.json").string() + " --report " +
                         (dir / "case-report.json").string()),
                  0);
        EXPECT_EQ(read(dir / "case-report.json")["deterministic"]["gems"], c.gems);
    }
}

TEST_F(GemAllowanceReplayTest, EveryModeRecordsTheAllowance) {
    // Started without the sim command, to cover the game's ordinary headless mode too.
    ASSERT_EQ(
        tobrin("--headless --bot --seed 7 --frames 900 --record " + (dir / "h.json").string()), 0);
    const nlohmann::json recorded = read(dir / "h.json");
    ASSERT_TRUE(recorded.contains("gemAllowance"));
    EXPECT_EQ(recorded["gemAllowance"]["gemsTaken"], 0);
}

TEST(GemAllowanceRecording, RoundTripsAndRefusesWhatIsNoAllowance) {
    InputRecording r;
    r.seed = 5;
    r.allowance = InputRecording::GemAllowance{1'700'000'000, 3, 1'700'086'400};
    // One session with an allowance and one without: the missing one must come back as missing,
    // not as zeros. The values all differ, so swapped fields would show.
    r.session = {{100, 120, 6, {}, InputRecording::GemAllowance{1'700'000'500, 4, 7}},
                 {200, 220, 7, {}, std::nullopt}};
    std::string error;
    auto back = InputRecording::parse(r.toText(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->allowance, r.allowance);
    EXPECT_EQ(back->session, r.session);

    // In order: a number in place of the object, a text as a count, 4294967296 (2 to the power 32,
    // too large for a 32-bit time), and a list inside a session.
    const char* const bad[] = {
        R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],"gemAllowance":3})",
        R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],
            "gemAllowance":{"gemsTaken":"five"}})",
        R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],
            "gemAllowance":{"serverTime":4294967296}})",
        R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],"session":[
            {"restartFrame":1,"playFrame":2,"seed":3,"frames":[],"gemAllowance":[]}]})",
    };
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(InputRecording::parse(text, error)) << text;
        // The message must name the allowance, or a text refused for some other reason would pass
        // as well.
        EXPECT_NE(error.find("allowance"), std::string::npos) << error;
    }
    // Absent values read as 0.
    auto partial = InputRecording::parse(
        R"({"format":"tobrin-recording","version":1,"seed":1,"frames":[],"gemAllowance":{}})",
        error);
    ASSERT_TRUE(partial) << error;
    EXPECT_EQ(partial->allowance, InputRecording::GemAllowance{});
}
