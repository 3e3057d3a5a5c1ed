#pragma once
// A window, an engine with the bundle store and the display, and an asset-bundle manager: the
// stage of the tests that write pictures of menus for a look by eye (skipped without a folder
// to write to or an X server).
#include <memory>
#include <string>

#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/window/SdlWindow.h"
#include "ui/Registration.h"

namespace tobrin::test_support {

class PictureStage {
public:
    PictureStage(const char* title, int width, int height = 720)
        : window(platform::SdlWindow::open(title, width, height)) {
        if (!window)
            return;
        platform::Log::setQuiet(true);
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Pictures");
        RegisterUiTypes();
        bundles = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        engine->addSystem(bundles.get());
        engine->addSystem(window.get());
    }
    ~PictureStage() {
        if (engine) {
            engine->removeSystem(window.get());
            engine->removeSystem(bundles.get());
        }
    }
    PictureStage(const PictureStage&) = delete;
    PictureStage& operator=(const PictureStage&) = delete;

    bool ok() const { return window != nullptr; }
    // Opens the bundles and puts an asset-bundle manager over them; false when one is missing.
    bool open(std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (!bundles->openNow(n))
                return false;
        platform::GameObject::create("Bundles")->addComponent<AssetBundle_Manager>()->store =
            bundles.get();
        return true;
    }
    // Lets the screens settle for `frames`, then writes the next frame to `file`.
    bool shoot(const std::string& file, int frames = 40) {
        engine->run(frames);
        window->requestScreenshot(file);
        engine->frame();
        return window->screenshotWritten();
    }

    std::unique_ptr<platform::SdlWindow> window;  // declared first: it goes last
    std::unique_ptr<platform::BundleStore> bundles;
    std::unique_ptr<platform::Engine> engine;
};

}  // namespace tobrin::test_support
