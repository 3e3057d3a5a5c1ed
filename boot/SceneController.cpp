#include "boot/SceneController.h"

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

void SceneController::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirst);
}

platform::Routine SceneController::FadeIn() {
    dark = true;
    co_await platform::wait::realSeconds(kFadeSeconds);
}

platform::Routine SceneController::FadeOut() {
    dark = false;
    co_await platform::wait::realSeconds(kFadeSeconds);
}

platform::Routine SceneController::FadeAndSwitchScenes(std::string sceneName) {
    co_await FadeIn();
    const bool game = sceneName == "GameScene";
    if (game) {
        LoadSliderState(true);
        UpdateLoadSlider(0, "Loading Scene");
    }
    co_await platform::wait::realSeconds(kFadeSeconds);
    if (platform::Engine* engine = platform::Engine::current()) {
        if (platform::SceneRegistry::has(sceneName))
            engine->scenes().loadScene(sceneName);
        else
            platform::Log::error("no scene \"" + sceneName + "\" to load");
    }
    co_await platform::wait::nextFrame();
    if (!game)
        co_await FadeOut();
}

}  // namespace tobrin
