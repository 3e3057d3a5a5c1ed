#include "ui/IntroManager.h"

#include <nlohmann/json.hpp>

#include "boot/SceneController.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "services/AppVersion.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/PersistentManager.h"
#include "ui/TranslateManager.h"

namespace tobrin {
using namespace platform;
using nlohmann::json;

namespace {

json line(const char* name, float y, float h, float size, const char* color) {
    return {{"name", name},
            {"components",
             {{{"type", "UiRect"},
               {"anchorMin", {0.5, 0.5}},
               {"anchorMax", {0.5, 0.5}},
               {"anchoredPosition", {0, y}},
               {"sizeDelta", {900, h}}},
              {{"type", "UiText"},
               {"text", ""},
               {"fontSize", size},
               {"alignment", "center"},
               {"color", color},
               {"bold", true},
               {"wrap", false}}}}};
}

json titleTemplate() {
    json start = {{"name", "Start Button"},
                  {"components",
                   {{{"type", "UiRect"},
                     {"anchorMin", {0.5, 0.5}},
                     {"anchorMax", {0.5, 0.5}},
                     {"anchoredPosition", {0, -120}},
                     {"sizeDelta", {420, 90}}},
                    {{"type", "UiImage"}, {"color", "#2e9e4f"}},
                    {{"type", "UiButton"}}}},
                  {"children", {line("Label", 0, 90, 40, "#ffffff")}}};
    return {{"name", "Intro Canvas"},
            {"components",
             {{{"type", "Canvas"}, {"referenceResolution", {1280, 720}}, {"matchWidthOrHeight", 1}},
              {{"type", "UiRect"}, {"stretch", true}}}},
            {"children",
             {{{"name", "Background"},
               {"components",
                {{{"type", "UiRect"}, {"stretch", true}},
                 {{"type", "UiImage"}, {"color", "#223246"}}}}},
              line("Title", 140, 140, 110, "#ffd27a"),
              line("State", 20, 60, 34, "#d6dde6"),
              start,
              line("Version", -290, 40, 24, "#9fb0c2"),
              line("Device", -322, 40, 24, "#9fb0c2")}}};
}

}  // namespace

void IntroManager::registerScene() {
    for (const char* name : {kSceneName, kStartingSceneName})
        SceneRegistry::add(
            name, [](Scene&) { GameObject::create("IntroManager")->addComponent<IntroManager>(); });
}

void IntroManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    Time::setTimeScale(1);  // a logout left the run standing still
    GameObject* root = Templates::instantiate(titleTemplate(), gameObject());
    if (!root)
        return;
    if (UiText* t = Ui::find<UiText>(root, "Title"))
        t->text = "TOBRIN";
    versionText = Ui::find<UiText>(root, "Version");
    deviceText = Ui::find<UiText>(root, "Device");
    stateText = Ui::find<UiText>(root, "State");
    if (UiText* t = versionText.get())
        t->text = std::string("V: ") + appversion::kText;
    if (UiText* t = deviceText.get())
        t->text = std::string("D: ") + DataManager::DeviceName(DataManager::GetDevice());
    if (UiText* t = Ui::find<UiText>(Ui::findObject(root, "Start Button"), "Label"))
        t->text = TranslateManager::GetString("intro_start");
    if (UiButton* b = Ui::find<UiButton>(root, "Start Button"))
        b->onClick([this] { PressToStart(); });
    if (DataManager* dm = DataManager::instance.get())
        dm->gottenData = false;
    // The account operations open the game and end a failed sign-in through the title.
    FirebaseManager::loadGameScene = [this](bool loadData) {
        startRoutine(Call_LoadGameScene(loadData));
    };
    FirebaseManager::signInAbandoned = [this] {
        versionCheck = false;
        showState("");
    };
    if (SceneController* sc = SceneController::instance.get())
        sc->LoadSliderState(false);
}

void IntroManager::onDestroy() {
    if (instance.get() != this)
        return;
    instance = nullptr;
    FirebaseManager::loadGameScene = nullptr;
    FirebaseManager::signInAbandoned = nullptr;
}

void IntroManager::update() {
    // Return dismisses an open error panel first; the same press does not start again.
    if (const PersistentManager* pm = PersistentManager::instance.get();
        pm && (pm->open || pm->closedAtFrame == Time::frameCount()))
        return;
    if (Input::current() && Input::getKeyDown(Key::Return))
        PressToStart();
}

void IntroManager::showState(const std::string& key) {
    if (UiText* t = stateText.get())
        t->text = key.empty() ? std::string() : TranslateManager::GetString(key);
}

void IntroManager::PressToStart() {
    if (FirebaseManager::IsOffline()) {
        startRoutine(Call_LoadGameScene(true));
        return;
    }
    if (searching || versionCheck)
        return;
    startRoutine(startFlow());
}

void IntroManager::ErrorDismissed() {
    searching = false;
    versionCheck = false;
    showState("");
}

Routine IntroManager::startFlow() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (!backend || !backend->data) {
        startRoutine(Call_LoadGameScene(true));
        co_return;
    }
    searching = true;
    versionCheck = true;
    showState("intro_connecting");
    co_await backend->StartChecks();
    searching = false;
    if ((backend = FirebaseManager::instance.get()) == nullptr ||
        backend->startChecks != FirebaseManager::Check::Passed) {
        showState("");
        // versionCheck stays set until the error is dismissed.
        co_return;
    }
    showState("intro_loading_data");
    // The remembered account (its session), else a new guest; the game opens from there.
    if (backend->auth && !backend->auth->signedIn()) {
        co_await backend->SignInUser_Anonymous();
        if ((backend = FirebaseManager::instance.get()) == nullptr || !backend->user) {
            versionCheck = false;
            showState("");
            if (FirebaseManager::displayError)
                FirebaseManager::displayError("login_connection_none_a", "", true, "", "");
        }
        co_return;
    }
    co_await Call_LoadGameScene(true);
}

Routine IntroManager::Call_LoadGameScene(bool loadData) {
    if (sceneLoaded)
        co_return;
    sceneLoaded = true;
    if (loadData) {
        DataManager* dm = DataManager::instance.get();
        FirebaseManager* backend = FirebaseManager::instance.get();
        if (dm) {
            const std::string id =
                backend && backend->auth ? backend->auth->userId() : std::string();
            co_await dm->Firebase_Load_Game(id, &dm->firebaseGameData);
        }
        if ((backend = FirebaseManager::instance.get()))
            co_await backend->GetPlayerStatus();
    }
    LoadGameScene();
}

void IntroManager::LoadGameScene() {
    if (SceneController* sc = SceneController::instance.get())
        sc->FadeAndLoadScene("GameScene");
}

}  // namespace tobrin
