/*
 * Exercises coroutine routines and the clock that drives them, by running an engine for a set
 * number of frames and counting what happened. The small routines at the top report through
 * pointers into the test's own locals, so a test can watch them without asking the scheduler. A
 * component owns each started routine: startRoutine runs the body up to its first wait, and later
 * frames resume it. The tests then cover time scaling, the ways an owner or an exception ends a
 * routine, awaiting another routine, and fixed steps.
 */
#include "platform/core/Routine.h"
#include "EngineFixture.h"

using namespace platform;

namespace {

struct Host : Component {
    PLATFORM_COMPONENT(Host, Component)
};

Routine waitGame(float s, int* flag) {
    co_await wait::seconds(s);
    *flag = 1;
}

Routine waitReal(float s, int* flag) {
    co_await wait::realSeconds(s);
    *flag = 1;
}

// Counts before it waits, so n frames after the start the counter stands at n + 1. It has no end
// of its own and runs until it is stopped, which makes it the probe for the stopping tests.
Routine countFrames(int* counter) {
    for (;;) {
        ++*counter;
        co_await wait::nextFrame();
    }
}

Routine child(std::vector<int>* log) {
    log->push_back(1);
    co_await wait::nextFrame();
    log->push_back(2);
}

Routine parent(std::vector<int>* log) {
    log->push_back(0);
    co_await child(log);
    log->push_back(3);
}

Routine waitFor(RoutineHandle other, bool* resumed) {
    co_await other;
    *resumed = true;
}

Routine untilFlag(const bool* flag, int* resumedAtFrame) {
    // The lambda refers to the parameter itself, which lives in the coroutine's frame and so
    // outlasts the suspension. The flag is read again through the pointer at each check.
    co_await wait::until([&flag] { return *flag; });
    *resumedAtFrame = static_cast<int>(Time::frameCount());
}

}  // namespace

// Frames of 1/60 s: how many it takes a 1 s wait to end under each time scale.
TEST_F(EngineTest, GameTimeWaitsFollowTheTimeScaleRealTimeWaitsDoNot) {
    struct Case {
        float scale;
        int gameFramesToEnd;  // -1: never
    };
    // At scale 0.35, one game second takes 1 / 0.35 = 2.857 real seconds, or 171.4 frames, so the
    // wait ends in frame 172.
    for (Case c : {Case{1.0f, 60}, Case{0.35f, 172}, Case{0.0f, -1}}) {
        SCOPED_TRACE(c.scale);
        // The old engine is destroyed before the next is built; assigning the new one directly
        // would let both exist for a moment.
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        auto* host = GameObject::create("Host")->addComponent<Host>();
        engine->frame();
        Time::setTimeScale(c.scale);
        int game = 0, real = 0;
        host->startRoutine(waitGame(1.0f, &game));
        host->startRoutine(waitReal(1.0f, &real));
        int frames = 0, gameEnded = -1, realEnded = -1;
        // 400 frames lie well past the slowest expected end at 172, so a value still at -1 stands
        // for a wait that did not end.
        while (frames < 400) {
            engine->frame();
            ++frames;
            if (game && gameEnded < 0)
                gameEnded = frames;
            if (real && realEnded < 0)
                realEnded = frames;
        }
        EXPECT_EQ(realEnded, 60);
        EXPECT_EQ(gameEnded, c.gameFramesToEnd);
        if (c.scale == 0) {
            EXPECT_EQ(Time::deltaTime(), 0.0f);
            EXPECT_GT(Time::unscaledDeltaTime(), 0.0f);
        }
    }
}

TEST_F(EngineTest, RoutineRunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    auto* host = GameObject::create("Host")->addComponent<Host>();
    int counter = 0;
    host->startRoutine(countFrames(&counter));
    EXPECT_EQ(counter, 1);
    engine->run(3);
    EXPECT_EQ(counter, 4);
}

// Each case runs the endless counter, cuts off its owner in another way and checks that both the
// handle and the count stand still. Deactivating the parent counts too, although the host's own
// active flag is not touched.
TEST_F(EngineTest, RoutinesStopWhenTheirOwnerIsDisabledOrDestroyed) {
    enum class Stop { DisableComponent, DeactivateObject, DeactivateParent, DestroyObject };
    for (Stop how : {Stop::DisableComponent, Stop::DeactivateObject, Stop::DeactivateParent,
                     Stop::DestroyObject}) {
        SCOPED_TRACE(static_cast<int>(how));
        GameObject* parentObj = GameObject::create("Parent");
        GameObject* go = GameObject::create("Host", parentObj);
        auto* host = go->addComponent<Host>();
        int counter = 0;
        RoutineHandle h = host->startRoutine(countFrames(&counter));
        engine->frame();
        EXPECT_TRUE(h.running());
        switch (how) {
            case Stop::DisableComponent:
                host->setEnabled(false);
                break;
            case Stop::DeactivateObject:
                go->setActive(false);
                break;
            case Stop::DeactivateParent:
                parentObj->setActive(false);
                break;
            case Stop::DestroyObject:
                GameObject::destroy(go);
                break;
        }
        engine->run(3);
        EXPECT_FALSE(h.running());
        const int stoppedAt = counter;
        engine->run(3);
        EXPECT_EQ(counter, stoppedAt);
        // One turn at the start and one in the first frame give 2; the limit of 3 leaves room for
        // a single further turn while the stop takes effect.
        EXPECT_LE(counter, 3);
        GameObject::destroy(parentObj);
        engine->frame();
    }
}

TEST_F(EngineTest, AwaitingARoutineResumesWhenItEnds) {
    auto* host = GameObject::create("Host")->addComponent<Host>();
    std::vector<int> log;
    host->startRoutine(parent(&log));
    // The child starts inside the parent's co_await without a frame in between, so its 1 is
    // already logged when startRoutine returns.
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    engine->frame();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3}))
        << "the parent resumes in the frame its child ends";

    int counter = 0;
    bool resumed = false;
    RoutineHandle endless = host->startRoutine(countFrames(&counter));
    // This waits on the handle of a routine already running, while the parent above awaits a
    // routine it creates itself.
    host->startRoutine(waitFor(endless, &resumed));
    engine->run(2);
    EXPECT_FALSE(resumed);
    host->stopRoutine(endless);
    engine->frame();
    EXPECT_TRUE(resumed) << "a stopped routine counts as ended";
}

TEST_F(EngineTest, UntilWaitsAreCheckedOncePerFrameAndRoutinesInterleaveAtWaits) {
    auto* host = GameObject::create("Host")->addComponent<Host>();
    bool flag = false;
    int resumedAt = -1;
    host->startRoutine(untilFlag(&flag, &resumedAt));
    int a = 0, b = 0;
    host->startRoutine(countFrames(&a));
    host->startRoutine(countFrames(&b));
    engine->run(5);
    EXPECT_EQ(resumedAt, -1);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 6);
    flag = true;
    engine->frame();
    // The engine is new, so five frames with the flag down and one with it up make this frame
    // number 6.
    EXPECT_EQ(resumedAt, 6);
    // The waiting routine has ended and left the scheduler; the two endless counters remain.
    EXPECT_EQ(engine->routines().count(), 2u);
}

TEST_F(EngineTest, RoutinesMayStartFromAwake) {
    struct Loader : Component {
        PLATFORM_COMPONENT(Loader, Component)
        int frames = 0;
        void awake() override { startRoutine(countFrames(&frames)); }
    };
    auto* loader = GameObject::create("GameManager")->addComponent<Loader>();
    engine->run(2);
    // One turn inside awake and one in each of the two frames.
    EXPECT_EQ(loader->frames, 3);
}

TEST_F(EngineTest, RoutinesDoNotStartOnAnInactiveOwner) {
    GameObject* go = GameObject::create("Host");
    auto* host = go->addComponent<Host>();
    go->setActive(false);
    int counter = 0;
    Log::setCapture(true);
    // The coroutine object is created before startRoutine can refuse it, so the count of 0 also
    // shows that creating a routine runs none of its body.
    RoutineHandle h = host->startRoutine(countFrames(&counter));
    Log::setCapture(false);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(counter, 0);
    EXPECT_NE(Log::captured().find("routine not started"), std::string::npos);
    Log::clearCaptured();
}

TEST_F(EngineTest, AnExceptionEndsOnlyItsRoutine) {
    auto* host = GameObject::create("Host")->addComponent<Host>();
    auto thrower = []() -> Routine {
        co_await wait::nextFrame();
        throw std::runtime_error("broken save file");
    };
    int counter = 0;
    host->startRoutine(thrower());
    host->startRoutine(countFrames(&counter));
    engine->run(3);
    // The throw comes in the first frame, yet the counter gets its turn in all three: 1 + 3 = 4.
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(engine->routines().count(), 1u);
}

TEST_F(EngineTest, FixedStepsFollowElapsedGameTime) {
    struct Stepper : Component {
        PLATFORM_COMPONENT(Stepper, Component)
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    auto* s = GameObject::create("Body")->addComponent<Stepper>();
    engine->frame();  // start
    // Drops the steps counted during the starting frame, so that the totals below cover whole
    // seconds only.
    s->steps = 0;
    engine->run(60);  // 1 s at the default 0.02 s step
    EXPECT_EQ(s->steps, 50);
    Time::setTimeScale(0);
    engine->run(60);
    EXPECT_EQ(s->steps, 50) << "no physics step while the game stands still";
    Time::setTimeScale(0.5f);
    engine->run(60);
    // At half speed 60 frames are 0.5 s of game time, which adds 0.5 / 0.02 = 25 steps to the 50.
    EXPECT_EQ(s->steps, 75);
}
