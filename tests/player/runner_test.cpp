/*
 * Checks the runner's jump, dash, bounce and gravity, the clearing done around him when a power-up
 * starts, and the recording and replay of input. RunnerTest brings a real run into play before
 * each test, which then sets the runner's fields and calls one of his methods, or presses keys and
 * steps the engine. A frame lasts 1/60 s, and the timing checks count frames on that basis. The
 * replay test stands apart because it compares two games played one after the other.
 */
#include "../core/RunFixture.h"
#include "economy/AchievementsManager.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/Mine.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "player/InputFrame_Manager.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"

using namespace tobrin;
using namespace platform;

namespace {

class RunnerTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(30);  // the horde has caught up, the runner is up to pace
        r = PlayerController::instance.get();
        ASSERT_TRUE(r);
    }
    PlayerController* r = nullptr;
};

}  // namespace

TEST_F(RunnerTest, ATapShorterThanTheScaledDelayStillHoldsThatLong) {
    ASSERT_TRUE(r->generalGround);
    r->timeForceScaling = 2;  // the delay becomes 0.05 s
    r->ButtonDownJump();
    r->ButtonUpJump();  // released at once, before the input step saw the press
    engine->frame();    // the press jumps; 1/60 s < 0.05 s: still held
    EXPECT_TRUE(r->pendingJump);
    EXPECT_TRUE(r->jumping);
    // With the frame above this makes four frames, 4/60 s or about 0.067 s, which is past the
    // delay of 0.05 s.
    engine->run(3);  // past 0.05 s: the scheduled release has come
    EXPECT_FALSE(r->pendingJump);
    EXPECT_EQ(gm()->stats.timesJumped, 1);
}

TEST_F(RunnerTest, TakeOffIsJudgedOnThePreviousStepsGround) {
    // Just run off an edge: no ground now, but the last step still stood on it.
    r->generalGround = false;
    r->prevGrounded = true;
    r->pendingJump = true;
    r->jumping = false;
    // Called directly, as a whole engine frame could work out the ground flags afresh and undo the
    // state set above.
    r->JumpControl();
    EXPECT_TRUE(r->jumping);
    EXPECT_EQ(r->velocityV, r->jumpForce);  // the held phase keeps the jump speed
}

TEST_F(RunnerTest, DashingAgainInsideTheCooldownSlowsInstead) {
    // The retry after half a second must fall between the end of the dash and the end of the
    // cooldown; with 0.3 s it does, whatever duration the scene sets.
    r->pushDuration = 0.3f;  // the dash is over before the second try
    r->StartPush();
    EXPECT_TRUE(r->pushing);
    EXPECT_EQ(gm()->stats.timesDashed, 1);
    engine->run(30);  // 0.5 s: dash over, cooldown (1 s) still running
    ASSERT_FALSE(r->pushing);
    r->velocityH = 10;
    r->StartPush();
    EXPECT_FALSE(r->pushing);
    EXPECT_EQ(gm()->stats.timesDashed, 1);
    // The refused dash costs a tenth of the push scaling: at a scaling of 5 the speed would drop
    // from 10 to 9.5.
    EXPECT_NEAR(r->velocityH, 10 - gm()->currentPushScaling * 0.1f, 1e-5);
    EXPECT_TRUE(r->firstAnimator()->isTriggerSet("Hurt") || r->firstAnimator()->isInState("Hurt"));
    r->velocityH = 0.05f;
    r->SlowDown(10);
    EXPECT_EQ(r->velocityH, 0.0f) << "a hit never makes the speed negative";
}

TEST_F(RunnerTest, BoingOnlyOnTheThirdBounce) {
    AchievementsManager* a = AchievementsManager::instance.get();
    ASSERT_TRUE(a);
    std::vector<size_t> boings;
    for (int i = 1; i <= 4; ++i) {
        r->Bounce();
        const auto counted = record.achievements();
        // The record keeps growing, so a bounce is noted only when the count of Boing exceeds the
        // number already noted. The fourth bounce is there to show that the award isn't given
        // again.
        if (std::count(counted.begin(), counted.end(), "Boing") > static_cast<long>(boings.size()))
            boings.push_back(static_cast<size_t>(i));
    }
    EXPECT_EQ(boings, (std::vector<size_t>{3}));
    EXPECT_EQ(gm()->stats.bounceKills, 4);
}

TEST_F(RunnerTest, HoverboardHoldingJumpWhileFallingLifts) {
    PowerUpManager::instance->activePowerUps.emplace_back("Hoverboard");
    const Vec3 p = r->transform().position();
    r->transform().setPosition({p.x, 5, p.z});  // in the air
    // The position was set by hand; physics must take it over before ApplyGravity runs, as no
    // engine frame comes between.
    Physics2D::syncTransforms();
    r->pendingJump = true;
    r->velocityV = -10;
    r->ApplyGravity();
    EXPECT_NEAR(r->multiplier, 72.0f / 28.0f, 1e-5);
    EXPECT_GT(r->velocityV, -10.0f) << "holding jump pushes upward";
}

TEST_F(RunnerTest, RecordingKeepsOnlyChangesAndReplaysOneEntryPerFrame) {
    InputFrame_Manager* rec = InputFrame_Manager::instance.get();
    rec->StartRecording();
    engine->run(20);
    EXPECT_TRUE(rec->inputFrameContainer.inputs.empty()) << "no input, nothing recorded";
    keys->press(Key::N);  // jump on the desktop player
    engine->run(10);
    keys->release(Key::N);
    engine->run(10);
    keys->tap(Key::M);  // dash
    engine->run(5);
    const auto& in = rec->inputFrameContainer.inputs;
    ASSERT_EQ(in.size(), 3u);
    EXPECT_TRUE(in[0].jump && !in[0].dash);
    EXPECT_TRUE(!in[1].jump && !in[1].dash);
    EXPECT_TRUE(in[2].dash);
    EXPECT_LT(in[0].time, in[1].time);

    // Two entries due at once are applied in two consecutive frames.
    rec->inputFrameContainer.inputs = {InputFrame{0.01f, true, false},
                                       InputFrame{0.01f, false, false}};
    // Both times, 0.01 s, lie within the first frame of 1/60 s, about 0.017 s. currentIndex counts
    // the entries applied so far, and the frame after the last one ends the replay.
    rec->PlayRecording();
    engine->frame();
    EXPECT_EQ(rec->currentIndex, 1);
    EXPECT_TRUE(rec->currentFrame.jump);
    engine->frame();
    EXPECT_EQ(rec->currentIndex, 2);
    EXPECT_FALSE(rec->currentFrame.jump);
    engine->frame();
    EXPECT_EQ(rec->inputFrameState, InputFrame_Manager::InputFrameState::None);
}

TEST_F(RunnerTest, KeysHaveNoEffectOnPhones) {
    // The device is a static setting, so it's put back below; the check is an EXPECT, which lets
    // the test reach that line even when it fails.
    DataManager::SetDevice(DataManager::Device::Android);
    keys->press(Key::N);
    engine->run(5);
    EXPECT_FALSE(r->pendingJump);
    DataManager::SetDevice(DataManager::Device::Windows);
    keys->release(Key::N);
}

TEST(RunRecording, ARecordedRunReplaysToTheSameDistanceAndStats) {
    // Play a run with inputs and record it; replay the recording in a fresh game.
    struct Result {
        float distance;
        Stats stats;
        std::vector<InputFrame> inputs;
    };
    // Plays one whole game: null means scripted keys with recording on, otherwise the given inputs
    // are replayed and no key is touched.
    auto play = [](const std::vector<InputFrame>* replay) {
        // Opens the fixture's protected members to this function. The empty TestBody is needed
        // because the test base class leaves it pure virtual.
        struct Game : RunTest {
            void TestBody() override {}
            void up() { SetUp(); }
            void down() { TearDown(); }
            int untilInGame() { return runUntilInGame(); }
            InputScript& input() { return *keys; }
            Engine& eng() { return *engine; }
        } g;
        g.up();
        g.untilInGame();
        InputFrame_Manager* rec = InputFrame_Manager::instance.get();
        if (replay) {
            rec->inputFrameContainer.inputs = *replay;
            rec->PlayRecording();
        } else {
            rec->StartRecording();
        }
        for (int f = 0; f < 600; ++f) {
            if (!replay) {
                // Jumps start at frames 10, 100, 190 and so on to 550, seven in all. Each is held
                // f / 90 frames: the first is released in the frame of its press, the second a
                // frame later, the last after six.
                if (f % 90 == 10)
                    g.input().press(Key::N);
                if (f % 90 == 10 + (f / 90) % 20)
                    g.input().release(Key::N);
                if (f % 150 == 70)
                    g.input().tap(Key::M);
            }
            g.eng().frame();
        }
        // Copied out before down() takes the game apart.
        Result r{GameManager::instance->stats.totalDistance, GameManager::instance->stats,
                 rec->inputFrameContainer.inputs};
        g.down();
        return r;
    };
    const Result first = play(nullptr);
    ASSERT_GT(first.inputs.size(), 6u);
    EXPECT_GT(first.stats.timesJumped, 3);
    const Result second = play(&first.inputs);
    // No tolerance: a replay that drifts by the smallest step is a failure.
    EXPECT_EQ(second.distance, first.distance);
    EXPECT_EQ(second.stats.toJson(), first.stats.toJson());
}

TEST_F(RunnerTest, StartingAPowerUpSetsOffTheMinesJustAhead) {
    const Vec3 p = r->transform().position();
    GameObject* near = GameObject::create("Mine Near");
    near->transform().setPosition({p.x + 3, p.y, 0});
    near->addComponent<Mine>();
    GameObject* far = GameObject::create("Mine Far");
    far->transform().setPosition({p.x + 6, p.y, 0});
    far->addComponent<Mine>();
    engine->frame();
    const int before = gm()->stats.minesExploded;
    r->InstantBlockDestroy();
    engine->run(3);
    EXPECT_EQ(gm()->stats.minesExploded, before + 1) << "only the mine less than 4 units ahead";
}

TEST_F(RunnerTest, StartingAPowerUpClosesTheHolesAroundTheRunner) {
    // Open every hole of the blocks around the runner, then start a power-up's cinematic.
    GameObject* container = BlockManager::instance->blockContainer.get();
    std::vector<BlockSlice*> opened;
    const Vec3 p = r->transform().position();
    // The same box that the runner's own offset and size describe, so the slices opened are ones
    // his clearing should reach.
    const std::vector<Collider2D*> inBox =
        Physics2D::overlapBoxAll({p.x + r->blockDestroyOffset.x, p.y + r->blockDestroyOffset.y},
                                 r->blockDestroySize, 0, LayerMask::all());
    for (size_t i = 0; i < container->childCount(); ++i)
        if (Block* b = container->child(i)->getComponent<Block>())
            for (BlockSlice& s : b->blockSlices)
                if (s.coll && std::find(inBox.begin(), inBox.end(), s.coll.get()) != inBox.end()) {
                    s.SetActive(false, false);
                    opened.push_back(&s);
                }
    ASSERT_FALSE(opened.empty()) << "a floor slice lies in the box ahead of the runner";
    Physics2D::syncTransforms();
    r->InstantBlockDestroy();
    for (BlockSlice* s : opened)
        EXPECT_TRUE(s->GetActive());
}

TEST_F(RunnerTest, TheKeyboardKeysAreThePlayersBindings) {
    DataManager* data = DataManager::instance.get();
    ASSERT_TRUE(data);
    data->localData.jumpKey = "K";
    data->localData.dashKey = "J";
    InputFrame_Manager* rec = InputFrame_Manager::instance.get();
    rec->StartRecording();
    keys->press(Key::N);  // the desktop's own jump key: no longer bound
    keys->tap(Key::M);
    engine->run(5);
    keys->release(Key::N);
    engine->run(5);
    EXPECT_TRUE(rec->inputFrameContainer.inputs.empty());
    keys->press(Key::K);
    engine->run(5);
    keys->release(Key::K);
    keys->tap(Key::J);
    engine->run(5);
    const auto& in = rec->inputFrameContainer.inputs;
    // The jump comes first and the dash last; the release of K may add an entry between them.
    ASSERT_GE(in.size(), 2u);
    EXPECT_TRUE(in[0].jump);
    EXPECT_TRUE(in.back().dash);
    data->localData.jumpKey.clear();
    data->localData.dashKey.clear();
}
