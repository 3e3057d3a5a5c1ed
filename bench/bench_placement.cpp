// Frame spikes of block placement: the whole game headless, played by the simulation's bot on
// seeds that go past 3,050 m, each frame timed alone. Reported per distance window: the median
// frame, the 99th percentile, the longest, and their ratio to the median (the goal: p99 at most
// 3x the median). The frames that placed a block are counted apart, to show what a placement
// costs against a plain frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/Bot.h"
#include "app/GameBoot.h"
#include "app/GameScene.h"
#include "core/GameManager.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/render/Display.h"
#include "platform/ui/Ui.h"
#include "services/DataManager.h"

using namespace platform;
using namespace tobrin;

namespace {

struct Sample {
    float metres;
    double us;
    bool placed;  // the level's block row changed in this frame
};

// One bot run of `seed` until it ends or passes `untilMetres`, every frame timed.
std::vector<Sample> playTimed(int32_t seed, float untilMetres) {
    Log::setQuiet(true);
    Paths::setDataFolder("/tmp/tobrin-bench-placement");
    Engine engine;
    Display display(1280, 720);
    auto source = std::make_unique<InputScript>();
    InputScript& keys = *source;
    Input input(std::move(source));
    BundleStore bundles(Paths::bundleFolder());
    engine.addSystem(&input);
    engine.addSystem(&bundles);
    engine.addSystem(&display);
    Random::global().initState(seed);
    BlockManager::firstRunSeed = seed;
    DataManager::SetDevice(DataManager::Device::Windows);
    std::vector<Sample> samples;
    {
        GameBoot boot(engine, bundles);
        Bot bot(keys);
        GameObject* lastBlock = nullptr;
        for (int frame = 0; frame < 60000; ++frame) {
            bot.decide();
            const auto t0 = std::chrono::steady_clock::now();
            engine.frame();
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count();
            GameManager* gm = GameManager::instance.get();
            BlockManager* blocks = BlockManager::instance.get();
            GameObject* container = blocks ? blocks->blockContainer.get() : nullptr;
            GameObject* last = container && container->childCount() > 0
                                   ? container->child(container->childCount() - 1)
                                   : nullptr;
            const bool placed = last != lastBlock;
            lastBlock = last;
            if (!gm || !gm->inGame)
                continue;
            samples.push_back({gm->stats.totalDistance, us, placed});
            if (gm->stats.totalDistance >= untilMetres)
                break;
        }
    }
    engine.removeSystem(&display);
    return samples;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Seeds on which the bot passes 3,050 m (few do).
const int32_t kSeeds[] = {1, 5, 16, 24, 71, 89};

void BM_PlacementFrames(benchmark::State& state) {
    const float from = static_cast<float>(state.range(0));
    const float to = from + static_cast<float>(state.range(1));
    std::vector<double> all, placing, plain;
    float reached = 0;
    for (auto _ : state) {
        for (int32_t seed : kSeeds) {
            const std::vector<Sample> run = playTimed(seed, to);
            reached = run.empty() ? 0 : std::max(reached, run.back().metres);
            for (const Sample& s : run) {
                if (s.metres < from || s.metres >= to)
                    continue;
                all.push_back(s.us);
                (s.placed ? placing : plain).push_back(s.us);
            }
        }
    }
    const double p50 = percentile(all, 0.5);
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["reached_m"] = reached;
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = percentile(all, 0.99);
    state.counters["max_us"] = percentile(all, 1.0);
    state.counters["p99_x_p50"] = p50 > 0 ? percentile(all, 0.99) / p50 : 0;
    state.counters["placing_frames"] = static_cast<double>(placing.size());
    state.counters["placing_p50_us"] = percentile(placing, 0.5);
    state.counters["plain_p50_us"] = percentile(plain, 0.5);
}
// Windows of distance: from 1,000 m for 150 m, from 3,000 m for 50 m.
BENCHMARK(BM_PlacementFrames)
    ->Args({1000, 150})
    ->Args({3000, 50})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The parts of one block's placement, on the biggest city block: parsing its template, building
// it under an inactive parent (what the generator does ahead of need) and waking it where it
// belongs (what is left for the frame that places it).
struct BlockParts {
    BlockParts() {
        Log::setQuiet(true);
        GameScene::registerComponentTypes();
        Ui::registerTypes();
        engine.scenes().createScene("Bench");
        engine.addSystem(&bundles);
        city = bundles.openNow("city");
        data = city->loadUnkept<TemplateAsset>(kBlock)->data;
        holder = GameObject::create("Holder");
        holder->setActive(false);
        container = GameObject::create("$Blocks");
    }
    ~BlockParts() { engine.removeSystem(&bundles); }
    static constexpr const char* kBlock = "city-10";
    Engine engine;
    BundleStore bundles{Paths::bundleFolder()};
    Bundle* city = nullptr;
    nlohmann::json data;
    GameObject* holder = nullptr;
    GameObject* container = nullptr;
};

void BM_BlockParse(benchmark::State& state) {
    BlockParts p;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.city->loadUnkept<TemplateAsset>(BlockParts::kBlock));
}
BENCHMARK(BM_BlockParse)->Unit(benchmark::kMicrosecond);

void BM_BlockBuildInactive(benchmark::State& state) {
    BlockParts p;
    for (auto _ : state) {
        GameObject* g = Templates::instantiate(p.data, p.holder);
        state.PauseTiming();
        GameObject::destroy(g);
        p.engine.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlockBuildInactive)->Unit(benchmark::kMicrosecond);

void BM_BlockWake(benchmark::State& state) {
    BlockParts p;
    for (auto _ : state) {
        state.PauseTiming();
        GameObject* g = Templates::instantiate(p.data, p.holder);
        state.ResumeTiming();
        {
            Engine::CreationBatch batch(p.engine);
            g->setParent(p.container, false);
        }
        state.PauseTiming();
        GameObject::destroy(g);
        p.engine.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlockWake)->Unit(benchmark::kMicrosecond);

}  // namespace
