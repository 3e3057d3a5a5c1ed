#include "ui/CutsceneManager.h"

#include <algorithm>

#include "audio/MusicManager.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"

namespace tobrin {
using namespace platform;

void CutsceneManager::registerTypes() {
    ComponentRegistry::add<CutsceneManager>("CutsceneManager");
    ComponentRegistry::add<CutsceneHold>("CutsceneHold");
}

void CutsceneManager::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("holdTime", holdTime);
    f.get("panelSeconds", panelSeconds);
}

void CutsceneManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    skipButton = Ui::findObject(gameObject(), "Skip Button");
    skipSlider = Ui::find<UiImage>(gameObject(), "Skip Fill");
    if (GameObject* list = Ui::findObject(gameObject(), "Panels"))
        for (size_t i = 0; i < list->childCount(); ++i)
            panels.emplace_back(list->child(i));
    if (GameObject* g = skipButton.get())
        g->setActive(false);
}

void CutsceneManager::start() {
    anim = gameObject()->getComponent<Animator>();
    startRoutine(Play());
}

void CutsceneManager::onDestroy() {
    if (instance.get() == this)
        instance = nullptr;
}

void CutsceneManager::showPanel(int index) {
    shownPanel = index;
    for (size_t i = 0; i < panels.size(); ++i)
        if (GameObject* g = panels[i].get())
            g->setActive(static_cast<int>(i) == index);
}

Routine CutsceneManager::Play() {
    PlayMusic();
    for (int i = 0; i < static_cast<int>(panels.size()) && !completed; ++i) {
        showPanel(i);
        co_await wait::realSeconds(panelSeconds);
    }
    LoadScene();
}

void CutsceneManager::PointerDown() {
    holding = true;
    if (GameObject* g = skipButton.get())
        g->setActive(true);
}

void CutsceneManager::PointerUp() {
    holding = false;
    holdingValue = 0;
    if (GameObject* g = skipButton.get())
        g->setActive(false);
}

void CutsceneManager::update() {
    // On a desktop a held Space or Return skips like a held finger.
    if (Input::current()) {
        const bool key = Input::getKey(Key::Space) || Input::getKey(Key::Return);
        if (key && !keyHeld_)
            PointerDown();
        else if (!key && keyHeld_)
            PointerUp();
        keyHeld_ = key;
    }
    if (!holding || completed)
        return;
    // Real time: the hold is the player's, whatever the game clock does.
    holdingValue += Time::unscaledDeltaTime();
    const float share = holdTime > 0 ? std::min(holdingValue / holdTime, 1.0f) : 1.0f;
    if (UiImage* fill = skipSlider.get())
        if (UiRect* r = fill->gameObject()->getComponent<UiRect>())
            r->sizeDelta.x = kSkipWidth * share;
    if (holdingValue > holdTime)
        LoadScene();
}

void CutsceneManager::LoadScene() {
    if (completed)
        return;
    completed = true;
    if (Animator* a = anim.get())
        a->setTriggerIfDefined("End");
    startRoutine(Close());
    // A replay from the options returns to the menus' music.
    if (GameManager::instance)
        if (MusicManager* music = MusicManager::instance.get())
            music->RandomizeGameMusic();
}

void CutsceneManager::PlayMusic() {
    ++musicSwitches;
}

Routine CutsceneManager::Close() {
    co_await wait::realSeconds(kCloseSeconds);
    // The boot cutscene hands over to the starting scene.
    if (!GameManager::instance)
        if (SceneController* sc = SceneController::instance.get())
            sc->startRoutine(sc->PersistentLoad());
    if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get())
        bundles->UnloadAssetBundle("cutscene");
    if (instance.get() == this)
        instance = nullptr;
    GameObject::destroy(gameObject());
}

void CutsceneHold::pointerDown(Vec2 point) {
    UiSelectable::pointerDown(point);
    if (CutsceneManager* cm = CutsceneManager::instance.get())
        cm->PointerDown();
}

void CutsceneHold::pointerUp(Vec2 point, bool inside) {
    UiSelectable::pointerUp(point, inside);
    if (CutsceneManager* cm = CutsceneManager::instance.get())
        cm->PointerUp();
}

}  // namespace tobrin
