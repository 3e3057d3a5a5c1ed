#pragma once
// The whole game played by the simulation's bot, for the benchmarks: headless as `tobrin sim`
// brings it up, or in a window as `tobrin --bot` does.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace platform {
class AudioSystem;
class BundleStore;
class Display;
class Input;
class InputScript;
class SdlWindow;
class UiSystem;
}  // namespace platform

namespace tobrin {
class Bot;
class GameBoot;
}  // namespace tobrin

namespace bench {

class BotGame {
public:
    // `window`: a 1280 x 720 window (its drawing is off until drawing(true)); windowOpen()
    // tells whether one could be opened.
    BotGame(int32_t seed, bool window = false);
    ~BotGame();

    // One frame: the bot decides (on what the runner can see, with physics queries of its
    // own), then the engine steps. The benchmarks time step() alone: the bot is the player.
    void frame() {
        decide();
        step();
    }
    void decide();
    void step() { engine_.frame(); }
    // Plays until the runner has gone `metres` in a run. False, with `why`, when the run ended
    // first or it took longer than a run can.
    bool driveTo(double metres, std::string& why);
    bool running() const;  // a run is in progress (not ended, not in the revive menu)
    double distance() const;

    platform::Engine& engine() { return engine_; }
    bool windowOpen() const { return window_ != nullptr; }
    // Window only: draws each frame between `before` and `after` (systems whose render()
    // marks the drawing's start and end), or not at all.
    void drawing(bool on, platform::EngineSystem* before = nullptr,
                 platform::EngineSystem* after = nullptr);

private:
    platform::Engine engine_;
    std::unique_ptr<platform::SdlWindow> window_;
    std::unique_ptr<platform::Display> display_;
    platform::InputScript* keys_ = nullptr;
    std::unique_ptr<platform::Input> input_;
    std::unique_ptr<platform::UiSystem> ui_;
    std::unique_ptr<platform::AudioSystem> audio_;
    std::unique_ptr<platform::BundleStore> bundles_;
    std::unique_ptr<tobrin::GameBoot> boot_;
    std::unique_ptr<tobrin::Bot> bot_;
    platform::EngineSystem* before_ = nullptr;
    platform::EngineSystem* after_ = nullptr;
    bool drawing_ = true;
};

// Seeds on which the bot gets far (about 3,100 m): the first that reaches a distance is used.
inline constexpr int32_t kBenchSeeds[] = {5, 71, 16};

// The first of kBenchSeeds on which the bot gets to `metres` and is still running `frames`
// frames later (played headless); fills `why` with each seed's end when none does.
bool pickSeed(double metres, int64_t frames, int32_t& seed, std::string& why);

}  // namespace bench
