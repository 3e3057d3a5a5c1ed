#include <cstdio>
#include <fstream>
#include <vector>

#include "../core/RunFixture.h"
#include "app/Bot.h"
#include "app/GameApp.h"
#include "level/BlockManager.h"
#include "player/InputFrame_Manager.h"
#include "services/DataManager.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

class RecordingTest : public RunTest {
protected:
    void SetUp() override {
        device = DataManager::GetDevice();
        DataManager::SetDevice(DataManager::Device::Windows);  // the keyboard player
        RunTest::SetUp();
    }
    void TearDown() override {
        RunTest::TearDown();
        BlockManager::firstRunSeed.reset();
        DataManager::SetDevice(device);
    }
    InputFrame_Manager* recorder() const { return InputFrame_Manager::instance.get(); }
    // Plays `frames` frames with the bot at the keys.
    void botPlays(int frames) {
        Bot bot(*keys);
        for (int i = 0; i < frames; ++i) {
            bot.decide();
            engine->frame();
        }
    }
    struct Played {
        float x = 0, y = 0;
        int jumps = 0, dashes = 0;
        bool operator==(const Played&) const = default;
    };
    Played played() const {
        const Vec3 p = PlayerController::instance->transform().position();
        return {p.x, p.y, gm()->stats.timesJumped, gm()->stats.timesDashed};
    }
    DataManager::Device device = DataManager::Device::Windows;
};

}  // namespace

TEST_F(RecordingTest, AJumpOnTheScreenButtonCountsOnceAndIsRecordedOnce) {
    ASSERT_GT(runUntilInGame(), 0);
    engine->run(30);
    PlayerController* r = PlayerController::instance.get();
    ASSERT_TRUE(r->generalGround);
    recorder()->StartRecording();
    r->ButtonDownJump();
    engine->frame();
    EXPECT_EQ(gm()->stats.timesJumped, 1);
    engine->run(10);
    r->ButtonUpJump();
    engine->run(60);
    EXPECT_EQ(gm()->stats.timesJumped, 1);
    const auto& inputs = recorder()->inputFrameContainer.inputs;
    ASSERT_EQ(inputs.size(), 2u) << "the press and the release";
    EXPECT_TRUE(inputs[0].jump);
    EXPECT_FALSE(inputs[1].jump);
}

TEST_F(RecordingTest, RecordingLeavesTheRunAsItIs) {
    // The bot holds the jump past the top of every jump: the end of the rise must not touch
    // the input, or the recorded run falls differently from the same run unrecorded.
    std::vector<Played> runs;
    for (bool record : {false, true}) {
        if (!runs.empty()) {
            TearDown();
            SetUp();
        }
        BlockManager::firstRunSeed = 23;  // a hoverboard early on
        ASSERT_GT(runUntilInGame(), 0);
        if (record)
            recorder()->StartRecording();
        botPlays(2200);
        runs.push_back(played());
    }
    EXPECT_GT(runs[0].jumps, 3);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(RecordingTest, TheFirstRunPlaysTheSeedAskedForAndShowsIt) {
    BlockManager::firstRunSeed = 987654;
    ASSERT_GT(runUntilInGame(), 0);
    EXPECT_EQ(gm()->gameSeed, 987654);
    EXPECT_FALSE(BlockManager::firstRunSeed) << "later runs draw their own";
    gm()->EndGame();
    EXPECT_EQ(HUD_Manager::instance->SeedLineText(), "seed: 987654");
}

TEST_F(RecordingTest, AWeeklyRunWithoutItsSeedDoesNotStartAndSaysWhy) {
    struct Case {
        const char* what;
        const char* file;  // serverData.json, or nothing
    };
    for (Case c : {Case{"not a number", R"({"weeklyRunSeed": "abc"})"},
                   Case{"not 32-bit", R"({"weeklyRunSeed": 99999999999})"},
                   Case{"no seed at all", nullptr}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.file)
            std::ofstream(data / "serverData.json") << c.file;
        for (int i = 0; i < 60 && !gm(); ++i)
            engine->frame();
        ASSERT_TRUE(gm());
        gm()->weeklyRun = true;
        EXPECT_EQ(runUntilInGame(600), -1) << "no run on a made-up level";
        ASSERT_TRUE(BlockManager::instance);
        EXPECT_FALSE(BlockManager::instance->LevelReady());
        EXPECT_EQ(BlockManager::instance->seedProblem, BlockManager::kWeeklySeedMissing);
        EXPECT_EQ(HUD_Manager::instance->ZoneText(), BlockManager::kWeeklySeedMissing);
        EXPECT_EQ(BlockManager::instance->blockContainer->childCount(), 1u) << "the start block";
    }
}

TEST_F(RecordingTest, AWeeklyRunStartsOnItsPublishedSeed) {
    std::ofstream(data / "serverData.json") << R"({"weeklyRunSeed": 4242})";
    for (int i = 0; i < 60 && !gm(); ++i)
        engine->frame();
    ASSERT_TRUE(gm());
    gm()->weeklyRun = true;
    ASSERT_GT(runUntilInGame(), 0);
    EXPECT_EQ(gm()->gameSeed, 4242);
    EXPECT_TRUE(BlockManager::instance->LevelReady());
    EXPECT_GT(BlockManager::instance->blockContainer->childCount(), 1u);
}

TEST(RecordingPath, EachRunOfASessionHasItsFile) {
    struct Case {
        const char* file;
        int run;
        const char* path;
    };
    for (Case c : {Case{"r.json", 1, "r.json"}, Case{"r.json", 2, "r-2.json"},
                   Case{"out/run.rec.json", 3, "out/run.rec-3.json"}, Case{"r", 2, "r-2"},
                   Case{"a.b/r", 2, "a.b/r-2"}, Case{".hidden", 2, ".hidden-2"}})
        EXPECT_EQ(GameApp::RecordingPath(c.file, c.run), c.path) << c.file << " " << c.run;
}

TEST_F(RecordingTest, ARestartedRunBeginsAsTheFirstRunOfItsSeed) {
    // The window records each run of a session on its own and `tobrin verify` plays one as the
    // first run of a fresh game on that run's seed: nothing of the earlier run may carry over
    // (the runner's fall, the shared generator, the phase of the physics steps).
    auto trace = [this](std::vector<std::string>& out, int frames, Bot* bot) {
        for (int i = 0; i < frames; ++i) {
            if (bot)
                bot->decide();
            engine->frame();
            const PlayerController* r = PlayerController::instance.get();
            const Vec3 p = r->transform().position();
            char line[160];
            std::snprintf(line, sizeof line, "%.5f %.5f %.5f %.5f %d %.5f", p.x, p.y, r->velocityH,
                          r->velocityV, r->generalGround, group()->transform().position().x);
            out.push_back(line);
        }
    };
    // The first two seconds, frame by frame. (Later, the physics world's own history of
    // bodies made and removed in the earlier run can move the floats of a landing.)
    constexpr int kFrames = 120;
    ASSERT_GT(runUntilInGame(), 0);
    botPlays(300);  // the first run ends in the air
    gm()->EndGame();
    engine->run(5);
    gm()->RestartGame();
    for (int i = 0; i < 600 && Time::timeScale() != 0; ++i)
        engine->frame();  // fade in, reset, fade out
    engine->run(30);
    ASSERT_EQ(Time::timeScale(), 0.0f) << "waits for Play";
    Time::setTimeScale(1);  // Play
    for (int i = 0; i < 1200 && !gm()->inGame; ++i)
        engine->frame();
    ASSERT_TRUE(gm()->inGame);
    const int32_t seed = gm()->gameSeed;
    const uint32_t restartedDraw = Random(Random::global()).nextU32();  // a copy: no draw taken
    recorder()->StartRecording();
    Bot bot(*keys);
    std::vector<std::string> restarted, fresh;
    trace(restarted, kFrames, &bot);
    const std::vector<InputFrame> inputs = recorder()->inputFrameContainer.inputs;

    TearDown();
    SetUp();
    BlockManager::firstRunSeed = seed;
    ASSERT_GT(runUntilInGame(), 0);
    EXPECT_EQ(Random(Random::global()).nextU32(), restartedDraw) << "the shared generator";
    recorder()->inputFrameContainer.inputs = inputs;
    recorder()->PlayRecording();
    trace(fresh, kFrames, nullptr);
    for (size_t i = 0; i < restarted.size(); ++i)
        ASSERT_EQ(restarted[i], fresh[i]) << "frame " << i << " of the run";
}

TEST_F(RecordingTest, TheGraphicsQualityNeverChangesTheRun) {
    // Quality comes from the player's settings file, which a recording does not carry: it may
    // change what is shown, never what is drawn from the run's generators.
    std::vector<Played> runs;
    std::vector<uint32_t> shared;  // the next draw of the shared generator after the run
    for (int quality : {0, 2}) {
        if (!runs.empty()) {
            TearDown();
            SetUp();
        }
        DataManager::instance->localData.qualitySettings = quality;
        BlockManager::firstRunSeed = 8;
        ASSERT_GT(runUntilInGame(), 0);
        botPlays(3000);
        runs.push_back(played());
        shared.push_back(Random::global().nextU32());
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(shared[0], shared[1]);
}
