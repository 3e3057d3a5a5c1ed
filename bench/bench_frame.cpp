// Cost of the engine's frame: empty (the baseline), with many stepping objects, and with
// many waiting routines.
#include <benchmark/benchmark.h>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

using namespace platform;

namespace {

// A typical light frame step: move a little along x.
struct Mover : Component {
    PLATFORM_COMPONENT(Mover, Component)
    void update() override { transform().translate({Time::deltaTime(), 0, 0}); }
};

// Has no frame step of its own, so the routine benchmarks time the routines it holds and not an
// update.
struct Host : Component {
    PLATFORM_COMPONENT(Host, Component)
};

// Never finishes, so the number of live routines stays the same through the timing. The int behind
// `counter` must outlive every frame that resumes it.
Routine tick(int* counter) {
    for (;;) {
        ++*counter;
        co_await wait::nextFrame();
    }
}

// Starts a new wait whenever one ends, so it never finishes either.
Routine sleeper(float s) {
    for (;;)
        co_await wait::seconds(s);
}

void BM_EmptyFrame(benchmark::State& state) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    for (auto _ : state)
        engine.frame();
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithObjects(benchmark::State& state) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    const int n = static_cast<int>(state.range(0));
    // Half roots, half children, as blocks with their contents are.
    for (int i = 0; i < n / 2; ++i) {
        // Each pass makes two moving objects: an Arg of 1000 gives 500 roots with one child each.
        // `n` should be even to match the item count below.
        GameObject* root = GameObject::create("Block");
        root->addComponent<Mover>();
        GameObject::create("Coin", root)->addComponent<Mover>();
    }
    // One frame before the timing keeps the new components' first-frame work out of it.
    engine.frame();
    for (auto _ : state)
        engine.frame();
    // Items are object steps, so the rate can be compared between the two sizes.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithObjects)->Arg(1000)->Arg(10000);

void BM_ResumeWaitingRoutines(benchmark::State& state) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    const int n = static_cast<int>(state.range(0));
    auto* host = GameObject::create("Host")->addComponent<Host>();
    // Lets the host go through its first frame before the routines are added.
    engine.frame();
    int counter = 0;
    for (int i = 0; i < n; ++i)
        host->startRoutine(tick(&counter));
    for (auto _ : state)
        engine.frame();  // every routine resumes once per frame
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000);

void BM_PollSleepingRoutines(benchmark::State& state) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    const int n = static_cast<int>(state.range(0));
    auto* host = GameObject::create("Host")->addComponent<Host>();
    engine.frame();
    // Each routine waits 1,000 seconds, so the frames measure the cost of waiting rather than of
    // resuming.
    for (int i = 0; i < n; ++i)
        host->startRoutine(sleeper(1000.0f));
    for (auto _ : state)
        engine.frame();  // checked each frame, none resumes
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PollSleepingRoutines)->Arg(10000);

}  // namespace

// Supplies the main() that runs the benchmarks registered above.
BENCHMARK_MAIN();
