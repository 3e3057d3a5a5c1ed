#pragma once
// The whole game in a real window for the picture tests: a data folder of its own, the
// built bundles, and a run started as a player's would be. Pictures are for a look by eye;
// the tests that use this skip without a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/GameBoot.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"

namespace tobrin {

class PictureRun {
public:
    // Null without a window (the caller skips).
    static std::unique_ptr<PictureRun> open(const std::string& title, int width, int height) {
        auto window = platform::SdlWindow::open(title, width, height);
        if (!window)
            return nullptr;
        return std::unique_ptr<PictureRun>(new PictureRun(std::move(window)));
    }

    ~PictureRun() {
        boot.reset();
        for (platform::EngineSystem* s : std::initializer_list<platform::EngineSystem*>{
                 &input, &ui, bundles.get(), window.get()})
            engine->removeSystem(s);
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }

    // Plays frames until the run has begun; the game manager, or null if it never did.
    GameManager* startRun(int maxFrames = 1200) {
        GameManager* gm = nullptr;
        for (int i = 0; i < maxFrames && !(gm && gm->inGame); ++i) {
            engine->frame();
            gm = GameManager::instance.get();
        }
        return gm && gm->inGame ? gm : nullptr;
    }

    // Draws one frame into `path`; whether the picture was written.
    bool shoot(const std::string& path) {
        window->requestScreenshot(path);
        engine->frame();
        return window->screenshotWritten();
    }

    std::unique_ptr<platform::SdlWindow> window;
    std::unique_ptr<platform::Engine> engine;
    platform::Input input{std::make_unique<platform::InputScript>()};
    platform::UiSystem ui;
    std::unique_ptr<platform::BundleStore> bundles;
    std::unique_ptr<GameBoot> boot;

private:
    explicit PictureRun(std::unique_ptr<platform::SdlWindow> w) : window(std::move(w)) {
        platform::Log::setQuiet(true);
        data_ = std::filesystem::temp_directory_path() /
                ("tobrin-pictures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data_);
        platform::Paths::setDataFolder(data_.string());
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        engine = std::make_unique<platform::Engine>();
        bundles = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        engine->addSystem(&input);
        engine->addSystem(&ui);
        engine->addSystem(bundles.get());
        engine->addSystem(window.get());
        boot = std::make_unique<GameBoot>(*engine, *bundles);
    }

    std::filesystem::path data_;
};

}  // namespace tobrin
