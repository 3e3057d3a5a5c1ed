#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/window/SdlWindow.h"

// A template of the "scene" bundle placed for a picture.
struct PictureFigure {
    const char* name;
    platform::Vec3 at;
};

// Draws templates of the "scene" bundle, held still on a floor, in a window and writes
// `file` into the folder TOBRIN_HUD_SHOTS names (the test is skipped without it), for a
// look at how they read on screen. `hold` may still anything else that would move.
inline void WriteTemplatePicture(const char* title, platform::Vec3 camera, float size,
                                 const std::vector<PictureFigure>& figures, int frames,
                                 const std::string& file,
                                 const std::function<void(platform::GameObject*)>& hold = {}) {
    const char* folder = std::getenv("TOBRIN_HUD_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_HUD_SHOTS to write the picture";
    auto window = platform::SdlWindow::open(title, 1280, 720);
    if (!window)
        GTEST_SKIP() << "no window";
    platform::Log::setQuiet(true);
    platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
    platform::Engine engine;
    engine.scenes().createScene("Pictures");
    tobrin::GameScene::registerComponentTypes();
    platform::BundleStore bundles(platform::Paths::bundleFolder());
    engine.addSystem(&bundles);
    engine.addSystem(window.get());
    platform::Bundle* scene = bundles.openNow("scene");
    ASSERT_TRUE(scene);
    platform::GameObject* cam = platform::GameObject::create("Camera");
    cam->transform().setPosition(camera);
    cam->addComponent<platform::Camera>()->orthographicSize = size;
    platform::GameObject* floor = platform::GameObject::create("Floor");
    floor->transform().setPosition({camera.x, -0.5f, 0});
    floor->addComponent<platform::ShapeRenderer>()->size = {40, 1};
    floor->getComponent<platform::ShapeRenderer>()->color = {0.35f, 0.3f, 0.28f, 1};
    for (const PictureFigure& f : figures) {
        platform::TemplateAsset* t = scene->load<platform::TemplateAsset>(f.name);
        ASSERT_TRUE(t) << f.name;
        platform::GameObject* g = platform::Templates::instantiate(t, f.at, {0, 0, 0});
        if (platform::Rigidbody2D* b = g->getComponent<platform::Rigidbody2D>())
            b->setSimulated(false);
        if (hold)
            hold(g);
    }
    engine.run(frames);
    window->requestScreenshot(std::string(folder) + "/" + file);
    engine.frame();
    EXPECT_TRUE(window->screenshotWritten());
}
