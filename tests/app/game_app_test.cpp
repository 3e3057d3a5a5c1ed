/*
 * Checks the command line parser from both sides: argument lists that must yield options with the
 * right values, and lists that must yield nothing but an exact reason. The parser takes the
 * arguments without the program name and reports failure through the error string, so the tests
 * need no process and no window. The wording of the reasons is part of what is fixed here, and a
 * changed message fails the second test.
 */
#include <gtest/gtest.h>

#include "app/GameApp.h"

using tobrin::GameApp;

TEST(GameApp, ParsesTheCommandLine) {
    std::string error;
    // The value "-42" begins with a dash like an option, yet must be taken as the number that
    // belongs to --seed.
    auto o = GameApp::parse(
        {"--headless", "--frames", "120", "--seed", "-42", "--data-dir", "/tmp/t"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 120u);
    EXPECT_TRUE(o->seedGiven);
    EXPECT_EQ(o->seed, -42);
    EXPECT_EQ(o->dataDir, "/tmp/t");
    auto b =
        GameApp::parse({"--bot", "--runs", "3", "--record", "r.json", "--report", "h.json"}, error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->runs, 3);
    EXPECT_EQ(b->record, "r.json");
    EXPECT_EQ(b->report, "h.json");
    // --menu and --screenshot are given together because --menu alone is refused, as the cases of
    // the next test show.
    auto m = GameApp::parse({"--menu", "Options Menu", "--language", "Spanish", "--size", "960x720",
                             "--screenshot", "o.png"},
                            error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->menu, "Options Menu");
    EXPECT_EQ(m->language, "Spanish");
    EXPECT_EQ(m->width, 960);
    EXPECT_EQ(m->height, 720);
    auto w = GameApp::parse({"--headless", "--script", "walk.script"}, error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->script, "walk.script");
    EXPECT_TRUE(GameApp::IsRunMenu("Pause Menu"));
    EXPECT_FALSE(GameApp::IsRunMenu("Options Menu"));
    auto d = GameApp::parse({}, error);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->headless) << "windowed by default";
    EXPECT_FALSE(d->frames);
}

TEST(GameApp, RefusesBadArgumentsWithAOneLineReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // The reasons are compared whole, so each case must fail on its own check: "960" has no
    // height, while "10x10" is well formed but below the lower bound of 160x120.
    for (const Case& c : std::vector<Case>{
             {{"--frames"}, "--frames needs a frame count"},
             {{"--frames", "ten"}, "--frames needs a whole number, not \"ten\""},
             {{"--frames", "-3"}, "--frames needs a whole number, not \"-3\""},
             {{"--seed", "99999999999"},
              "--seed needs a 32-bit signed number, not \"99999999999\""},
             {{"--data-dir", ""}, "--data-dir needs a folder"},
             {{"--fly"}, "unknown option \"--fly\""},
             {{"--runs", "0"}, "--runs needs a positive whole number, not \"0\""},
             {{"--report", ""}, "--report needs a file"},
             {{"--size", "960"}, "--size needs WxH (160x120 to 7680x4320), not \"960\""},
             {{"--size", "10x10"}, "--size needs WxH (160x120 to 7680x4320), not \"10x10\""},
             {{"--language", "French"}, "--language needs English or Spanish, not \"French\""},
             {{"--menu", "Pause Menu"}, "--menu needs --screenshot"},
             {{"--script", "w", "--menu", "Pause Menu", "--screenshot", "p.png"},
              "--script takes its own pictures, without --menu"},
         }) {
        // A fresh string for each case, so a reason left by the case before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(GameApp::parse(c.args, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}
