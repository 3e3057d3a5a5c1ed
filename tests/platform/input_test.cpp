/*
 * Feeds scripted devices into the input system and checks what the static Input queries answer
 * frame by frame. The fixture gives an InputScript to an Input and adds that to the engine. A test
 * then queues actions on the script, runs engine->frame() and reads the result, so an action has
 * no effect on the queries until the next frame. Keys, touches, text, wheel, acceleration and
 * controllers are covered this way. The last tests need no engine: one queries with no system
 * running, the other polls an InputOverride directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/input/InputOverride.h"
#include "platform/input/InputScript.h"

using namespace platform;

namespace {

class InputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto s = std::make_unique<InputScript>();
        // Input takes ownership of the script, so this pointer is good only while Input keeps it
        // as its source.
        script = s.get();
        input = std::make_unique<Input>(std::move(s));
        engine->addSystem(input.get());
    }
    void TearDown() override {
        // The engine was given a plain pointer, and input itself is destroyed only after TearDown,
        // so it is taken out while both still exist.
        engine->removeSystem(input.get());
        EngineTest::TearDown();
    }
    std::unique_ptr<Input> input;
    InputScript* script = nullptr;
};

struct KeyRead {
    bool down, held, up;
    bool operator==(const KeyRead&) const = default;
};
// Takes the three answers together, so a test compares a key's whole state in a frame at once.
KeyRead read(Key k) {
    return {Input::getKeyDown(k), Input::getKey(k), Input::getKeyUp(k)};
}

TEST_F(InputTest, KeysGoDownAreHeldAndGoUpOncePerFrame) {
    // Each row is what the script does before a frame and what Space must read in it. A tap gives
    // down and up together with held false, since the key is already released when the frame
    // looks.
    const std::vector<std::pair<std::function<void(InputScript&)>, KeyRead>> frames = {
        {[](InputScript& s) { s.press(Key::Space); }, {true, true, false}},
        {[](InputScript&) {}, {false, true, false}},
        {[](InputScript&) {}, {false, true, false}},
        {[](InputScript& s) { s.release(Key::Space); }, {false, false, true}},
        {[](InputScript&) {}, {false, false, false}},
        {[](InputScript& s) { s.tap(Key::Space); }, {true, false, true}},  // within one frame
        {[](InputScript&) {}, {false, false, false}},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].first(*script);
        engine->frame();
        EXPECT_EQ(read(Key::Space), frames[i].second) << "frame " << i;
        // A key nobody touches must stay blank throughout, which catches one key's state leaking
        // into another.
        EXPECT_EQ(read(Key::Return), (KeyRead{false, false, false}));
    }
}

TEST_F(InputTest, TouchesReportTheirPhaseAndMovement) {
    script->touchDown(3, {100, 200});
    engine->frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 3);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    engine->frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    script->touchMove(3, {130, 160});
    engine->frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // New position minus old: 130 - 100 = 30 and 160 - 200 = -40.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, (Vec2{30, -40}));
    EXPECT_EQ(Input::getTouch(0).position, (Vec2{130, 160}));
    script->touchDown(4, {500, 500});  // a second finger
    script->touchUp(3);
    engine->frame();
    // The lifted finger still counts in the frame that reports it as Ended, so there are two
    // touches here.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
    script->touchUp(4);
    engine->frame();
    // The frame before this one reports finger 4 as Ended; this one drops it.
    engine->frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::getTouch(5).phase, TouchPhase::Began);  // out of range: a blank touch
}

TEST_F(InputTest, TapWithinOneFrameIsNotLost) {
    // Unlike a key tap, a touch has one phase per frame, so a tap inside one frame is spread over
    // two: Began, then Ended, then gone.
    script->touchDown(0, {10, 10});
    script->touchUp(0);
    engine->frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    engine->frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    engine->frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TypedTextAndWheelLastOneFrame) {
    script->type("ab");
    script->scroll({0, 1});
    engine->frame();
    EXPECT_EQ(Input::inputString(), "ab");
    EXPECT_EQ(Input::scrollDelta(), (Vec2{0, 1}));
    // Nothing new is queued, so text or wheel movement left over from the last frame would show
    // here.
    engine->frame();
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_EQ(Input::scrollDelta(), (Vec2{0, 0}));
}

TEST_F(InputTest, AccelerationIsZeroUnlessTheDeviceHasOne) {
    engine->frame();
    EXPECT_EQ(Input::acceleration(), (Vec3{}));
    script->setAcceleration({0.1f, -0.98f, 0});
    engine->frame();
    EXPECT_EQ(Input::acceleration(), (Vec3{0.1f, -0.98f, 0}));
}

// Counts polls and reports what the frame's components saw.
class CountingSource final : public InputSource {
public:
    int polls = 0;
    // Reports A in the second poll alone and fills held but not pressed, so the key-down seen by
    // the watcher has to be worked out from held.
    void poll(InputState& s) override {
        ++polls;
        if (polls == 2)
            s.held.push_back(Key::A);
    }
};

class KeyWatcher : public Component {
public:
    PLATFORM_COMPONENT(KeyWatcher, Component)
    std::vector<bool> seen;
    // Together with lateUpdate this adds two entries a frame, so three frames give six, and both
    // entries of a frame must agree.
    void update() override { seen.push_back(Input::getKeyDown(Key::A)); }
    void lateUpdate() override { seen.push_back(Input::getKeyDown(Key::A)); }
};

TEST_F(InputTest, SourceIsReadOncePerFrameAndCanBeReplaced) {
    auto counting = std::make_unique<CountingSource>();
    CountingSource* source = counting.get();
    input->setSource(std::move(counting));
    auto* watcher = GameObject::create("Watcher")->addComponent<KeyWatcher>();
    engine->run(3);
    EXPECT_EQ(source->polls, 3);
    // The same answer in the frame step and the after-frame step of a frame.
    EXPECT_EQ(watcher->seen, (std::vector<bool>{false, false, true, true, false, false}));
}

TEST_F(InputTest, AControllersButtonsAreKeysAndItsStickHoldsTheDpad) {
    script->setControllers(1);
    script->tap(Key::PadA);
    engine->frame();
    EXPECT_EQ(Input::controllerCount(), 1);
    EXPECT_EQ(read(Key::PadA), (KeyRead{true, false, true}));
    struct Step {
        Vec2 stick;
        KeyRead right, left;
    };
    // The rows run in order and build on each other. From 0.8 to 0.9 the right key stays held with
    // no second key-down; from 0.9 to -0.7 right goes up and left goes down in the same frame.
    const Step steps[] = {
        {{0.4f, 0}, {false, false, false}, {false, false, false}},  // under half way
        {{0.8f, 0}, {true, true, false}, {false, false, false}},
        {{0.9f, 0.1f}, {false, true, false}, {false, false, false}},
        {{-0.7f, 0}, {false, false, true}, {true, true, false}},
        {{0, 0}, {false, false, false}, {false, false, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stick.x);
        script->setLeftStick(s.stick);
        engine->frame();
        // The stick itself is passed on unchanged: 0.4 reads back as 0.4 though it is too small to
        // hold a pad key.
        EXPECT_EQ(Input::leftStick().x, s.stick.x);
        EXPECT_EQ(read(Key::PadRight), s.right);
        EXPECT_EQ(read(Key::PadLeft), s.left);
    }
}

// A plain TEST without the fixture, so no Input is set up here and the static queries must still
// answer with blanks.
TEST(InputWithoutSystem, ReadsAsNothing) {
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::getKey(Key::Space));
    EXPECT_EQ(Input::acceleration(), (Vec3{}));
}

TEST(InputOverrideTest, TheDeviceIsStillReadButTheScriptPlays) {
    // A device that counts its reads and always holds Escape.
    struct Device final : InputSource {
        // Points at the test's own counter, because the device is handed over to the InputOverride
        // and cannot be asked afterwards.
        int* reads;
        explicit Device(int* r) : reads(r) {}
        void poll(InputState& state) override {
            ++*reads;
            state.held.push_back(Key::Escape);
            state.pressed.push_back(Key::Escape);
        }
    };
    int reads = 0;
    auto script = std::make_unique<InputScript>();
    InputScript* keys = script.get();
    InputOverride mixed(std::make_unique<Device>(&reads), std::move(script));
    // Pressed before the one poll, so that poll has both the device's Escape and the script's N to
    // choose from.
    keys->press(Key::N);
    InputState state;
    mixed.poll(state);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(state.held, std::vector<Key>{Key::N});
}

}  // namespace
