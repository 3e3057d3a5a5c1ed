// The boot headless, from an empty engine to the main menu shown (the hub up, the fade lifted),
// and menu -> run -> menu cycles in one process with the resident memory after each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/GameBoot.h"
#include "boot/SceneController.h"
#include "core/GameManager.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/render/Display.h"
#include "ui/HUD_Manager.h"

using namespace platform;
using namespace tobrin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrameLimit = 3000;

// The resident set of this process in megabytes (Linux), 0 when unknown.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// The game as the program brings it up headless, landing in the main menu.
struct MenuGame {
    MenuGame() {
        char name[] = "/tmp/tobrin-boot-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        Log::setQuiet(true);
        Paths::setDataFolder(folder);
        Random::global().initState(7);
        engine = std::make_unique<Engine>();
        display = std::make_unique<Display>(1280, 720);
        input = std::make_unique<Input>(std::make_unique<InputScript>());
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine->addSystem(input.get());
        engine->addSystem(bundles.get());
        engine->addSystem(display.get());
        boot = std::make_unique<GameBoot>(*engine, *bundles);
    }
    ~MenuGame() {
        boot.reset();
        engine->removeSystem(display.get());
        engine->removeSystem(bundles.get());
        engine->removeSystem(input.get());
        engine.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    static bool inMenu() {
        const HUD_Manager* h = HUD_Manager::instance.get();
        const SceneController* sc = SceneController::instance.get();
        const GameManager* gm = GameManager::instance.get();
        // The hub is up, the run's speeds are put aside (the bring-up's last steps), the bar is
        // hidden and the fade lifted.
        return h && h->Menu("Main Menu - Panel") && sc && !sc->dark && !sc->sliderShown && gm &&
               !gm->inGame && gm->initialPlayerVelocity > 0 && gm->currentVelocityH == 0;
    }
    // Frames until the main menu is shown; -1 when it never is.
    int toMenu() {
        for (int i = 1; i <= kFrameLimit; ++i) {
            engine->frame();
            if (GameManager* gm = GameManager::instance.get())
                gm->autoPlay = false;
            if (inMenu())
                return i;
        }
        return -1;
    }
    bool cycle() {
        GameManager* gm = GameManager::instance.get();
        gm->weeklyRun = false;
        gm->CallLoadGameProcess();
        int i = 0;
        for (; i < kFrameLimit && !GameManager::instance->inGame; ++i)
            engine->frame();
        engine->run(60);
        BlockManager::firstRunSeed = 2026;  // the menu's level: the same each cycle
        GameManager::instance->ReturnMainMenu();
        engine->frame();
        return i < kFrameLimit && toMenu() > 0;
    }
    std::string folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Display> display;
    std::unique_ptr<Input> input;
    std::unique_ptr<BundleStore> bundles;
    std::unique_ptr<GameBoot> boot;
};

void BM_BootToMainMenu(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        MenuGame game;
        frames = game.toMenu();
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(wall);
        if (frames < 0) {
            state.SkipWithError("the main menu never showed");
            return;
        }
    }
    state.counters["frames"] = frames;
    // What a 60 fps window spends in those frames: the fades and waits are real-time.
    state.counters["window_s_at_60fps"] = frames / 60.0;
}
BENCHMARK(BM_BootToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TwentyMenuRunCycles(benchmark::State& state) {
    for (auto _ : state) {
        MenuGame game;
        if (game.toMenu() < 0) {
            state.SkipWithError("the main menu never showed");
            return;
        }
        if (!game.cycle()) {  // the first run's settling
            state.SkipWithError("the first cycle did not come back to the menu");
            return;
        }
        double firstMb = 0, lastMb = 0;
        size_t firstObjects = 0, lastObjects = 0;
        for (int c = 0; c < 20; ++c) {
            if (!game.cycle()) {
                state.SkipWithError("a cycle did not come back to the menu");
                return;
            }
            lastMb = residentMegabytes();
            lastObjects = Object::liveCount();
            if (c == 0) {
                firstMb = lastMb;
                firstObjects = lastObjects;
            }
        }
        state.counters["rss_first_MB"] = firstMb;
        state.counters["rss_last_MB"] = lastMb;
        state.counters["objects_first"] = static_cast<double>(firstObjects);
        state.counters["objects_last"] = static_cast<double>(lastObjects);
    }
}
BENCHMARK(BM_TwentyMenuRunCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
