/*
 * Brings the whole game up inside the test process, without a window, and takes it down after each
 * test. SetUp fixes the random state, redirects the data folder and builds the engine, its systems
 * and the boot object; the test then steps frames, usually through runUntilInGame() first. Input
 * comes from a script that the test drives through `keys`, and log text is captured so that
 * logged() can search it.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/GameBoot.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Paths.h"
#include "platform/render/Display.h"
#include "player/PlayerController.h"
#include "tests/support/CallRecorder.h"
#include "tools/FrameTrace.h"
#include "ui/TranslateManager.h"

// The game as the program brings it up, headless, on the content the build packed.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        platform::Random::global().initState(2026);  // the level's seed comes from it
        platform::Log::setCapture(true);
        platform::Log::clearCaptured();
        // The screens show their keys, whatever the machine's language.
        tobrin::TranslateManager::showKeys = true;
        data =
            std::filesystem::temp_directory_path() / ("tobrin-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        platform::Paths::setDataFolder(data.string());
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        engine = std::make_unique<platform::Engine>();
        display = std::make_unique<platform::Display>(1280, 720);
        auto source = std::make_unique<platform::InputScript>();
        // The plain pointer is taken before ownership moves into the input system, and is valid
        // only as long as `input` lives.
        keys = source.get();
        input = std::make_unique<platform::Input>(std::move(source));
        engine->addSystem(input.get());
        bundles = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        engine->addSystem(bundles.get());
        boot = std::make_unique<tobrin::GameBoot>(*engine, *bundles);
    }
    // The order matters: the boot object was given references to the engine and the bundles, and
    // the engine raw pointers to the input and the bundles, so each user goes before what it uses.
    // The static switches are put back for the next test.
    void TearDown() override {
        tobrin::TranslateManager::showKeys = false;
        tobrin::FrameTrace::steps = nullptr;
        boot.reset();
        engine.reset();
        input.reset();
        bundles.reset();
        display.reset();
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        std::filesystem::remove_all(data);
    }
    // Steps frames until the run is in progress; returns how many it took (or -1).
    int runUntilInGame(int limit = 1200) {
        // Counting starts at 1, so a result above 0 means that the run began. The default limit is
        // 20 seconds at 60 frames a second.
        for (int i = 1; i <= limit; ++i) {
            engine->frame();
            if (gm() && gm()->inGame)
                return i;
        }
        return -1;
    }
    tobrin::GameManager* gm() const { return tobrin::GameManager::instance.get(); }
    tobrin::CameraGroupTrack* group() const { return tobrin::CameraGroupTrack::instance.get(); }
    // Needs a runner in the scene, so call it only once the run is in progress.
    float runnerX() const { return tobrin::PlayerController::instance->transform().position().x; }
    bool logged(const std::string& s) const {
        return platform::Log::captured().find(s) != std::string::npos;
    }

    CallRecorder record;  // what the stand-ins were asked for
    std::filesystem::path data;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::Input> input;
    platform::InputScript* keys = nullptr;
    std::unique_ptr<platform::Display> display;
    std::unique_ptr<platform::BundleStore> bundles;
    std::unique_ptr<tobrin::GameBoot> boot;
};
