/*
 * Runs the game inside the benchmark process with a bot pressing the keys, with or without a
 * window. The constructor sets the process-wide state (data folder, random seed, first-run seed),
 * adds the engine's systems and then boots the game. driveTo() steps frames until the run has
 * covered a distance, and drawing() puts the window's system into the engine or takes it out.
 * pickSeed() plays the candidate seeds in turn to find one whose run lasts long enough.
 */
#include "bench/BotGame.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "app/Bot.h"
#include "app/GameBoot.h"
#include "core/GameManager.h"
#include "level/BlockManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/input/Input.h"
#include "platform/input/InputOverride.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/render/Display.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"
#include "services/DataManager.h"

using namespace platform;
using namespace tobrin;

namespace bench {
namespace {

// A data folder of this process's own, removed at exit.
struct DataFolder {
    DataFolder() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array. If it
        // fails, `path` stays empty and the destructor removes nothing.
        char name[] = "/tmp/tobrin-bench-XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~DataFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& dataFolder() {
    // Made on first use and shared by every BotGame of the process; static destruction removes it.
    static DataFolder folder;
    return folder.path;
}

// 60 frames a second times 3600 seconds.
constexpr uint64_t kMaxDriveFrames = 216000;  // an hour of play

}  // namespace

BotGame::BotGame(int32_t seed, bool window) {
    Log::setQuiet(true);
    Paths::setDataFolder(dataFolder());
    // The seeds must be in place before GameBoot is built below, so that the run can be repeated.
    Random::global().initState(seed);
    BlockManager::firstRunSeed = seed;
    DataManager::SetDevice(DataManager::Device::Windows);  // the keyboard player
    if (window)
        window_ = SdlWindow::open("Tobrin", 1280, 720, SdlWindow::Options{false, false});
    auto script = std::make_unique<InputScript>();
    // Input takes ownership of the script below; this raw pointer is how the bot still reaches it,
    // and it must not be used once input_ is gone.
    keys_ = script.get();
    if (window_)
        input_ = std::make_unique<Input>(
            std::make_unique<InputOverride>(window_->createInput(), std::move(script)));
    else
        input_ = std::make_unique<Input>(std::move(script));
    bundles_ = std::make_unique<BundleStore>(Paths::bundleFolder());
    // The systems in the order the program adds them.
    engine_.addSystem(input_.get());
    if (window_) {
        ui_ = std::make_unique<UiSystem>();
        audio_ = AudioSystem::open(true);
        engine_.addSystem(ui_.get());
        engine_.addSystem(bundles_.get());
        engine_.addSystem(audio_.get());
        engine_.addSystem(window_.get());
    } else {
        display_ = std::make_unique<Display>(1280, 720);
        engine_.addSystem(bundles_.get());
        engine_.addSystem(display_.get());
    }
    boot_ = std::make_unique<GameBoot>(engine_, *bundles_);
    bot_ = std::make_unique<Bot>(*keys_);
    if (window_)
        drawing(false);
}

BotGame::~BotGame() {
    // The bot and the game go first, since they were built on the key script, the engine and the
    // bundles. The systems are taken out of the engine after that.
    bot_.reset();
    boot_.reset();
    drawing(false);
    engine_.removeSystem(display_.get());
    if (window_) {
        engine_.removeSystem(audio_.get());
        engine_.removeSystem(ui_.get());
    }
    engine_.removeSystem(bundles_.get());
    engine_.removeSystem(input_.get());
}

void BotGame::decide() {
    bot_->decide();
}

// The reviving menu does not count as running, though the run may still continue from it;
// driveTo() looks at that menu separately.
bool BotGame::running() const {
    const GameManager* gm = GameManager::instance.get();
    return gm && gm->inGame && !gm->inRevivingMenu;
}

double BotGame::distance() const {
    const GameManager* gm = GameManager::instance.get();
    return gm ? gm->stats.totalDistance : 0.0;
}

bool BotGame::driveTo(double metres, std::string& why) {
    bool began = false;
    for (uint64_t i = 0; i < kMaxDriveFrames; ++i) {
        frame();
        // Frames before the run begins are simply waited through. Once it has begun, not running
        // means it ended, except in the reviving menu, where the loop goes on; a missing
        // GameManager then counts as an end too.
        if (running()) {
            began = true;
            if (distance() >= metres)
                return true;
        } else if (const GameManager* gm = GameManager::instance.get();
                   began && !(gm && gm->inRevivingMenu)) {
            char text[160];
            std::snprintf(text, sizeof text, "the run ended at %.0f m, before %.0f m", distance(),
                          metres);
            why = text;
            return false;
        }
    }
    why = began ? "still running after an hour of play" : "no run began";
    return false;
}

void BotGame::drawing(bool on, EngineSystem* before, EngineSystem* after) {
    if (!window_)
        return;
    // Systems from an earlier call come out first, so calling with `on` twice swaps `before` and
    // `after` instead of adding to them. The engine keeps using both, so they must live until the
    // next call or the destructor.
    if (drawing_) {
        engine_.removeSystem(before_);
        engine_.removeSystem(window_.get());
        engine_.removeSystem(after_);
    }
    before_ = on ? before : nullptr;
    after_ = on ? after : nullptr;
    if (on) {
        if (before_)
            engine_.addSystem(before_);
        engine_.addSystem(window_.get());
        if (after_)
            engine_.addSystem(after_);
    }
    drawing_ = on;
}

bool pickSeed(double metres, int64_t frames, int32_t& seed, std::string& why) {
    for (int32_t s : kBenchSeeds) {
        // Each game is destroyed before the next is built, which matters because they share
        // process-wide state such as GameManager::instance.
        BotGame game(s);
        std::string reason;
        if (game.driveTo(metres, reason)) {
            for (int64_t i = 0; i < frames && game.running(); ++i)
                game.frame();
            // Tells the loop's two exits apart: all frames played, or the run over. A run that
            // ends on the very last frame is rejected too.
            if (game.running()) {
                seed = s;
                return true;
            }
            reason = "the run ended at " + std::to_string(static_cast<int>(game.distance())) +
                     " m, before the timed frames were over";
        }
        // Reasons add up over the seeds, as in "seed 1: no run began; seed 2: ...", so `why` may
        // hold text even when a later seed succeeds.
        why += (why.empty() ? "seed " : "; seed ") + std::to_string(s) + ": " + reason;
    }
    return false;
}

}  // namespace bench
