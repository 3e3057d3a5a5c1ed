/*
 * Draws a black cover and a loading bar over the screen and changes scenes while the cover hides
 * them. A switch runs through FadeAndSwitchScenes: darken, swap the scene, wait a frame, clear
 * again. The cover's opacity is computed from `dark` and `fadeStart_` on the unscaled clock and
 * copied to the image in lateUpdate, so the fade routines set those two fields and then just wait.
 * The parts are built in awake by the instance that wins the claim; in another one the references
 * stay empty.
 */
#include "boot/SceneController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;
using nlohmann::json;

namespace {

// Positions count from the middle of the parent, since both anchors sit at 0.5. `pivotX` is the
// point of the box that `x` places: with 0 the left edge stays put and the box grows to the right,
// which the bar's fill relies on.
json rect(float x, float y, float w, float h, float pivotX = 0.5f) {
    return {{"type", "UiRect"},       {"anchorMin", {0.5, 0.5}},    {"anchorMax", {0.5, 0.5}},
            {"pivot", {pivotX, 0.5}}, {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}

// The fader covers the whole screen; the loading bar sits low in the middle. Neither takes
// clicks, so a fade never swallows the player's press on a menu underneath.
json faderTemplate() {
    // The back is 12 units larger than the full fill in both directions (612 by 40 against 600 by
    // 28), which leaves a border of 6 all round. The fill starts at x = -300 with no width.
    const float w = SceneController::kBarWidth;
    json bar = {{"name", "Load Slider"},
                {"components", {rect(0, -250, w + 12, 40)}},
                {"children",
                 {{{"name", "Back"},
                   {"components",
                    {rect(0, 0, w + 12, 40),
                     {{"type", "UiImage"}, {"color", "#1d2a38"}, {"raycastTarget", false}}}}},
                  {{"name", "Fill"},
                   {"components",
                    {rect(-w / 2, 0, 0, 28, 0),
                     {{"type", "UiImage"}, {"color", "#f2b631"}, {"raycastTarget", false}}}}},
                  {{"name", "Text"},
                   {"components",
                    {rect(0, 44, w, 40),
                     {{"type", "UiText"},
                      {"text", ""},
                      {"fontSize", 26},
                      {"alignment", "center"},
                      {"color", "#d6dde6"},
                      {"raycastTarget", false}}}}}}}};
    return {{"name", "Fader"},
            {"components",
             {{{"type", "Canvas"},
               {"sortingOrder", SceneController::kSortingOrder},
               {"referenceResolution", {1280, 720}},
               {"matchWidthOrHeight", 1}},
              {{"type", "UiRect"}, {"stretch", true}}}},
            {"children",
             {{{"name", "Cover"},
               {"components",
                {{{"type", "UiRect"}, {"stretch", true}},
                 {{"type", "UiImage"}, {"color", "#000000"}, {"raycastTarget", false}}}}},
              bar}}};
}

}  // namespace

void SceneController::awake() {
    // With KeepFirst a later controller does not replace the first, so it leaves before building
    // and no second cover is stacked on the screen.
    claimInstance(instance, this, InstancePolicy::KeepFirst);
    if (instance.get() != this)
        return;
    build();
}

void SceneController::build() {
    GameObject* root = Templates::instantiate(faderTemplate(), gameObject());
    if (!root) {
        Log::error("SceneController: the fader cannot be made");
        return;
    }
    fader = root;
    // Parts are looked up by name, so these strings must change together with those in
    // faderTemplate.
    faderImage = Ui::find<UiImage>(root, "Cover");
    loadSlider = Ui::findObject(root, "Load Slider");
    slider = Ui::find<UiImage>(root, "Fill");
    text = Ui::find<UiText>(root, "Text");
    if (GameObject* g = loadSlider.get())
        g->setActive(sliderShown);
    // Applies the starting opacity at once; otherwise the template's black cover would stay on
    // until the first late update.
    lateUpdate();
}

// Turns the time since `fadeStart_` into opacity: 0.25 s into a one-second fade gives 0.25 when
// darkening and 0.75 when clearing. After the fade the clamp holds the end value, so `fadeStart_`
// need not be reset.
float SceneController::faderAlpha() const {
    if (fadeStart_ < 0)
        return dark ? 1.0f : 0.0f;
    const float t = std::clamp(
        static_cast<float>((Time::unscaledTime() - fadeStart_) / kFadeSeconds), 0.f, 1.f);
    return dark ? t : 1.0f - t;
}

void SceneController::lateUpdate() {
    const float alpha = faderAlpha();
    if (UiImage* cover = faderImage.get()) {
        cover->color.a = alpha;
        // A fully clear cover is switched off rather than drawn with zero opacity.
        cover->gameObject()->setActive(alpha > 0);
    }
}

void SceneController::startFade(bool toDark) {
    // A fade that turns back starts from where the cover is.
    const float from = faderAlpha();
    // `from` has to be read before this line, because faderAlpha depends on both `dark` and
    // `fadeStart_`.
    dark = toDark;
    const float done = toDark ? from : 1.0f - from;
    // The start is moved into the past by the share already done. Clearing from an opacity of 0.3
    // gives done = 0.7, so the clock starts 0.7 s ago and the next reading is again 1 - 0.7 = 0.3,
    // without a jump.
    fadeStart_ = Time::unscaledTime() - done * kFadeSeconds;
    if (Animator* a = faderAnimator.get()) {
        // The opposite trigger is cleared first, so that one still pending from an earlier fade
        // cannot turn the animator back.
        a->resetTriggerIfDefined(toDark ? "FadeOut" : "FadeIn");
        a->setTriggerIfDefined(toDark ? "FadeIn" : "FadeOut");
    }
}

// The cover fades in, so the screen goes dark. The wait is a full fade length even when the cover
// was already partly or wholly dark.
Routine SceneController::FadeIn() {
    startFade(true);
    co_await wait::realSeconds(kFadeSeconds);
}

Routine SceneController::FadeOut() {
    startFade(false);
    co_await wait::realSeconds(kFadeSeconds);
}

void SceneController::UpdateLoadSlider(float value, const std::string& textCode) {
    sliderValue = std::clamp(value, 0.0f, 1.0f);
    if (UiImage* fill = slider.get())
        if (UiRect* r = fill->gameObject()->getComponent<UiRect>())
            r->sizeDelta.x = kBarWidth * sliderValue;
    // Development captions are for the editor; a player sees only the bar.
    const std::string caption =
        DataManager::GetDevice() == DataManager::Device::Editor ? textCode : std::string();
    // The text part is touched only when the caption changes; the bar's width above is set on
    // every call.
    if (caption == sliderText)
        return;
    sliderText = caption;
    if (UiText* t = text.get())
        t->text = caption;
}

void SceneController::LoadSliderState(bool active) {
    // Remembered even when the bar does not exist yet, since build() applies it.
    sliderShown = active;
    if (GameObject* g = loadSlider.get())
        g->setActive(active);
}

// The name is taken by value because the routine outlives the call that started it and still needs
// the string after its waits.
Routine SceneController::LoadSceneAndSetActive(std::string sceneName) {
    Engine* engine = Engine::current();
    if (!engine || !SceneRegistry::has(sceneName)) {
        Log::error("no scene \"" + sceneName + "\" to load");
        co_return;
    }
    std::shared_ptr<AsyncOperation> op =
        engine->scenes().loadSceneAsync(sceneName, SceneManager::LoadMode::Additive);
    while (op && !op->isDone())
        co_await wait::nextFrame();
    // The most recently loaded scene becomes the active one.
    std::vector<Scene*> loaded = engine->scenes().loadedScenes();
    // Searched from the back, so that of two loaded scenes with the same name the newer one is
    // chosen.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        if ((*it)->name() == sceneName) {
            engine->scenes().setActiveScene(*it);
            break;
        }
}

Routine SceneController::PersistentLoad() {
    if (persistentLoads) {
        co_await LoadSceneAndSetActive(startingScene);
    } else {
        // Must run before the load below, which replaces the current scene along with the objects
        // not marked to be kept.
        if (keepObjects)
            keepObjects();
        if (Engine* engine = Engine::current()) {
            if (SceneRegistry::has(startingScene))
                engine->scenes().loadScene(startingScene);
            else
                Log::error("no scene \"" + startingScene + "\" to load");
        }
    }
    co_await wait::nextFrame();
}

Routine SceneController::FadeAndSwitchScenes(std::string sceneName) {
    ++switches;
    co_await FadeIn();
    const bool game = sceneName == "GameScene";
    if (game) {
        LoadSliderState(true);
        UpdateLoadSlider(0, "Loading Scene");
    }
    Engine* engine = Engine::current();
    if (persistentLoads && engine) {
        // In this mode the active scene is unloaded completely before the next one is added, so
        // the two are not in memory together.
        if (Scene* active = engine->scenes().activeScene()) {
            std::shared_ptr<AsyncOperation> op = engine->scenes().unloadSceneAsync(active->name());
            while (op && !op->isDone())
                co_await wait::nextFrame();
        }
        co_await LoadSceneAndSetActive(sceneName);
    } else {
        // A single load holds the dark screen for one more fade length, so the scene changes about
        // two seconds after the request.
        co_await wait::realSeconds(kFadeSeconds);
        if (engine) {
            if (SceneRegistry::has(sceneName))
                engine->scenes().loadScene(sceneName);
            else
                Log::error("no scene \"" + sceneName + "\" to load");
        }
    }
    // Gives the new scene a frame to come up before the cover starts to clear.
    co_await wait::nextFrame();
    // The game scene lifts the fade itself once it is ready.
    if (!game)
        co_await FadeOut();
}

}  // namespace tobrin
