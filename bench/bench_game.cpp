// The whole game headless, played by the simulation's bot on fixed seeds: the cost of a frame
// at 0, 1,000 and 3,000 m, split by phase, beside the same world's physics step alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "app/GameBoot.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Paths.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Display.h"
#include "services/DataManager.h"

using namespace platform;
using namespace tobrin;

namespace {

// A game brought up headless and played until the runner has gone `metres`.
struct Game {
    explicit Game(float metres) {
        Log::setQuiet(true);
        Paths::setDataFolder("/tmp/tobrin-bench-data");
        Random::global().initState(2026);
        DataManager::SetDevice(DataManager::Device::Windows);
        auto src = std::make_unique<InputScript>();
        input = std::make_unique<Input>(std::move(src));
        engine.addSystem(input.get());
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine.addSystem(bundles.get());
        engine.addSystem(&display);
        boot = std::make_unique<GameBoot>(engine, *bundles);
        for (int i = 0; i < 200000; ++i) {
            engine.frame();
            GameManager* gm = GameManager::instance.get();
            if (gm && gm->inGame && gm->stats.totalDistance >= metres && i > 200)
                break;
        }
    }
    ~Game() {
        boot.reset();
        engine.removeSystem(&display);
    }
    Engine engine;
    Display display{1280, 720};
    std::unique_ptr<Input> input;
    std::unique_ptr<BundleStore> bundles;
    std::unique_ptr<GameBoot> boot;
};

void reportPhases(benchmark::State& state, const Engine::PhaseTimes& t) {
    const double n = static_cast<double>(std::max<uint64_t>(1, t.frames)) / 1e6;  // to microseconds
    state.counters["physics_us"] = t.fixedSteps / n;
    state.counters["steps_us"] = (t.updates + t.lateUpdates + t.starts) / n;
    state.counters["routines_us"] = t.routines / n;
    state.counters["render_us"] = t.render / n;
    state.counters["other_us"] = (t.beginFrame + t.endOfFrame) / n;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_GameFrame(benchmark::State& state) {
    Game game(static_cast<float>(state.range(0)));
    game.engine.setProfiling(true);
    for (auto _ : state)
        game.engine.frame();
    reportPhases(state, game.engine.phaseTimes());
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The physics floor: the same world's fixed step alone, with nothing else of the frame.
void BM_GamePhysicsStepOnly(benchmark::State& state) {
    Game game(static_cast<float>(state.range(0)));
    PhysicsWorld* world = PhysicsWorld::current();
    const float step = Time::fixedDeltaTime();
    for (auto _ : state)
        world->fixedStep(step);
}
BENCHMARK(BM_GamePhysicsStepOnly)->Arg(0)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
