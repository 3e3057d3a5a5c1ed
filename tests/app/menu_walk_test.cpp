/*
 * Tests menu scripts at two levels. The parser is called directly on script text, for the commands
 * it accepts and the messages it gives with a line number. The other tests write a script into a
 * folder of their own, start the built program on it through the shell, and judge the result by
 * exit code, stderr and the JSON files the program leaves behind. Starts within one test share a
 * data folder, and the folder goes away when the test ends.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/MenuScript.h"
#include "tests/support/TestFolder.h"

using namespace tobrin;
namespace fs = std::filesystem;

namespace {

const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";
const std::string kWalk = std::string(TOBRIN_SOURCE_DIR) + "/tests/app/menu_walk.script";

class MenuWalkTest : public ::testing::Test {
protected:
    void SetUp() override { dir = tobrin::freshTestFolder("tobrin-walk"); }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the program through the shell and waits for it. Both output files are overwritten by
    // each call, so err holds the text of the latest run alone. The result is the exit code, or -1
    // if the shell did not exit normally, which matches neither the 0 nor the 1 the tests expect.
    int tobrin(const std::string& args, std::string* err) {
        const fs::path errFile = dir / "stderr.txt";
        const std::string cmd = kTobrin + " " + args + " --data-dir " + (dir / "data").string() +
                                " >" + (dir / "stdout.txt").string() + " 2>" + errFile.string();
        const int status = std::system(cmd.c_str());
        std::ifstream in(errFile);
        *err = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p;
    }
    fs::path dir;
};

}  // namespace

TEST(MenuScript, ReadsEveryCommandAndRefusesBadLinesWithTheirNumber) {
    std::string error;
    const auto ok = MenuScript::parse(
        "# a comment\n\nframes 3\nkey Escape\nclick \"Play Button\"  # trailing\n"
        "focus playButton\nclick-if X\nexpect-open \"Options Menu\"\nexpect-closed X\n"
        "wait-until-open \"Game HUD\" 50\nwait-until-closed Y\ndie\n",
        "w.script", error);
    ASSERT_TRUE(ok) << error;
    // Ten commands are counted, from frames to die; the comment line and the blank line at the top
    // are not, and neither is the trailing comment.
    EXPECT_EQ(ok->lineCount(), 10u);
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frames\n", "w.script:1: frames needs a frame count"},
        {"frames 3\nkey Enter\n", "w.script:2: key needs a key name"},
        {"\n\nclick \"Play\n", "w.script:3: a quote is not closed"},
        {"jump\n", "w.script:1: unknown command \"jump\""},
        {"wait-until-open A B\n", "w.script:1: wait-until-open needs a menu name"},
        {"die now\n", "w.script:1: die takes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(MenuScript::parse(c.text, "w.script", error));
        // Compares the beginning of the message, since the parser may add more after it, such as a
        // list of what it would accept.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST_F(MenuWalkTest, AFailedExpectationEndsTheScriptWithItsLine) {
    const fs::path script = write("w.script", "frames 5\nexpect-open \"No Such Menu\"\n");
    std::string err;
    EXPECT_EQ(tobrin("--headless --script " + script.string(), &err), 1);
    // The script path goes into the message as it was given on the command line, followed by 2,
    // the line of the failed expectation.
    EXPECT_NE(err.find(script.string() + ":2: expected \"No Such Menu\" open, it is closed"),
              std::string::npos)
        << err;
    // The opposite expectation on the same menu name must pass, which shows that the exit code 1
    // above came from the expectation and not from the name or the way the script is run.
    const fs::path passes = write("p.script", "frames 5\nexpect-closed \"No Such Menu\"\n");
    EXPECT_EQ(tobrin("--headless --script " + passes.string(), &err), 0) << err;
}

TEST_F(MenuWalkTest, TheMenuWalkFromTheMainMenuToARunAndBack) {
    std::string err;
    EXPECT_EQ(tobrin("--headless --script " + kWalk, &err), 0) << err;
}

// A run from the main menu, back to the menu, and a second run from it: the return ends the
// first session's file; the second run begins a new one in FILE-2. Each replays alone.
TEST_F(MenuWalkTest, AReturnToTheMainMenuBeginsANewSessionFile) {
    // The number after each wait-until command is its limit, so a menu that never appears ends the
    // script instead of hanging the test. Both runs end through die, and the script stops at the
    // second game over without returning to the menu.
    const fs::path script = write("r.script", R"(wait-until-open "Main Menu - Panel" 900
frames 60
click-if DailyRewardMenu_ExitButton
wait-until-closed "Daily Reward Menu" 120
frames 30
click playButton
frames 30
click-if MainMenu_PlayButton
wait-until-open "Game HUD" 1200
frames 120
die
wait-until-open "Game Over Menu" 1800
frames 30
click GameOverMenu_MainMenuButton
wait-until-open "Main Menu - Panel" 1200
frames 30
click playButton
frames 30
click-if MainMenu_PlayButton
wait-until-open "Game HUD" 1200
frames 120
die
wait-until-open "Game Over Menu" 1800
)");
    std::string err;
    ASSERT_EQ(tobrin("--headless --seed 12 --script " + script.string() + " --record " +
                         (dir / "r.json").string(),
                     &err),
              0)
        << err;
    // The second name is formed from the one given to --record, with the run number before the
    // extension.
    for (const char* file : {"r.json", "r-2.json"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(dir / file));
        EXPECT_EQ(tobrin("verify --replay " + (dir / file).string(), &err), 0) << err;
    }
}

TEST_F(MenuWalkTest, AWalkBeginsInTheMenusWhileAHeadlessRunPlaysAtOnce) {
    // 900 frames of waiting match the --frames 900 of the second start, and the seed is the same,
    // so the two differ in how they begin and not in how long they last.
    const fs::path script = write("w.script", "frames 900\n");
    std::string err;
    ASSERT_EQ(tobrin("--headless --seed 3 --script " + script.string() + " --report " +
                         (dir / "walk.json").string(),
                     &err),
              0)
        << err;
    ASSERT_EQ(
        tobrin("--headless --seed 3 --frames 900 --report " + (dir / "run.json").string(), &err), 0)
        << err;
    auto distance = [this](const char* file) {
        std::ifstream in(dir / file);
        return nlohmann::json::parse(in)["deterministic"]["distance"].get<double>();
    };
    EXPECT_EQ(distance("walk.json"), 0.0) << "no run began by itself";
    EXPECT_GT(distance("run.json"), 10.0);
}
