/*
 * Runs a blocking message panel, built in code from a JSON template, and also starts the intro
 * cutscene and a bundle test scene. Errors arrive through the FirebaseManager::displayError hook,
 * which awake() installs along with SceneController::keepObjects; both look the manager up through
 * instance at the time of the call. DisplayError() fills and opens the panel, and RemoveError()
 * closes it and then tells the backend and the intro. The open flag links these two with update(),
 * which reads the keyboard.
 */
#include "ui/PersistentManager.h"

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "boot/BundleSceneManager.h"
#include "boot/SceneController.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/system/Opener.h"
#include "platform/ui/Ui.h"
#include "services/BuildFlags.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/IntroManager.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;
using nlohmann::json;

namespace {

// Anchors and pivot sit at the centre, so x and y are offsets from the parent's middle. In the
// box, 440 units high, a 76-unit button at y -160 spans -198 to -122, inside the edge at -220.
json rect(float x, float y, float w, float h) {
    return {{"type", "UiRect"},    {"anchorMin", {0.5, 0.5}},    {"anchorMax", {0.5, 0.5}},
            {"pivot", {0.5, 0.5}}, {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}

json text(const char* name, float x, float y, float w, float h, float size, const char* color,
          bool bold) {
    return {{"name", name},
            {"components",
             {rect(x, y, w, h),
              {{"type", "UiText"},
               {"text", ""},
               {"fontSize", size},
               {"alignment", "center"},
               {"color", color},
               {"bold", bold},
               {"wrap", true}}}}};
}

json button(const char* name, float x, float y, float w, const char* color) {
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string, and into an array otherwise. The extra braces around a single child keep
    // "children" an array.
    return {{"name", name},
            {"components",
             {rect(x, y, w, 76), {{"type", "UiImage"}, {"color", color}}, {{"type", "UiButton"}}}},
            {"children", {text("Label", 0, 0, w, 76, 34, "#ffffff", true)}}};
}

// The panel: a dim screen, a box with the title, the description, the version block, the
// no-internet marker and the two buttons.
json panelTemplate() {
    // build() finds the parts by the names given in this template, so a name changed here must
    // change there too.
    json version = {{"name", "Game Version"},
                    {"components", {rect(0, -40, 560, 90)}},
                    {"children",
                     {text("Actual Version", -140, 0, 260, 80, 28, "#ffd27a", true),
                      text("Available Version", 140, 0, 260, 80, 28, "#9be39b", true)}}};
    json marker = {
        {"name", "No Internet"},
        {"components",
         {rect(0, 150, 72, 72), {{"type", "UiImage"}, {"shape", "circle"}, {"color", "#d8453a"}}}},
        {"children", {text("Mark", 0, 0, 72, 72, 46, "#ffffff", true)}}};
    // Both buttons take the same place because DisplayError() leaves just one of them active.
    json box = {
        {"name", "Error Box"},
        {"components", {rect(0, 0, 680, 440), {{"type", "UiImage"}, {"color", "#1b2633f5"}}}},
        {"children",
         {marker, text("Main Text", 0, 80, 620, 80, 40, "#ffffff", true),
          text("Description Text", 0, 10, 620, 80, 28, "#d6dde6", false), version,
          button("Error Return Button", 0, -160, 320, "#2e9e4f"),
          button("Update Version Button", 0, -160, 320, "#e07a1f")}}};
    return {{"name", "Error Panel"},
            {"components",
             {{{"type", "Canvas"},
               {"sortingOrder", PersistentManager::kSortingOrder},
               {"referenceResolution", {1280, 720}},
               {"matchWidthOrHeight", 1}},
              {{"type", "UiRect"}, {"stretch", true}}}},
            {"children",
             {{{"name", "Dim"},
               {"components",
                {{{"type", "UiRect"}, {"stretch", true}},
                 {{"type", "UiImage"}, {"color", "#000000b8"}}}}},
              box}}};
}

// The button's label reads the key's text and follows language changes.
void setLabel(GameObject* root, const char* buttonName, const char* key) {
    GameObject* label = Ui::findObject(Ui::findObject(root, buttonName), "Label");
    if (!label || !label->getComponent<UiText>())
        return;
    // The template leaves the label empty, so the text is written here at once besides being
    // tagged for later changes.
    label->getComponent<UiText>()->text = TranslateManager::GetString(key);
    TranslateText* translated = label->addComponent<TranslateText>();
    translated->textTag = key;
}

}  // namespace

void PersistentManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    // A component that did not get the instance stops here, so it neither builds a second panel
    // nor replaces the hooks.
    if (instance.get() != this)
        return;
    targetFrameRate = kTargetFrameRate;
    SceneController::keepObjects = [] {
        if (PersistentManager* pm = PersistentManager::instance.get())
            pm->DontDestroy();
    };
    // The time scale is global and outlives a scene, so a manager that wakes while it is changed
    // puts it back to normal speed.
    Time::setTimeScale(1);
    // The panel is built before the error hook is set, so an error reported through the hook finds
    // the parts to fill.
    build();
    FirebaseManager::displayError = [](const std::string& main, const std::string& description,
                                       bool internetState, const std::string& version,
                                       const std::string& serverVersion) {
        if (PersistentManager* pm = PersistentManager::instance.get())
            pm->DisplayError(main, description, internetState, version, serverVersion);
    };
}

void PersistentManager::onDestroy() {
    // A manager that has been replaced leaves the hooks alone, since they now serve the one in
    // instance.
    if (instance.get() == this) {
        FirebaseManager::displayError = nullptr;
        SceneController::keepObjects = nullptr;
    }
}

void PersistentManager::build() {
    GameObject* root = Templates::instantiate(panelTemplate(), gameObject());
    // Without the panel the part references stay null. DisplayError() tests each of them before
    // use, so an error is then still logged and counted but not shown.
    if (!root) {
        Log::error("PersistentManager: the error panel cannot be made");
        return;
    }
    panel = root;
    mainText = Ui::find<UiText>(root, "Main Text");
    descriptionText = Ui::find<UiText>(root, "Description Text");
    gameVersion = Ui::findObject(root, "Game Version");
    actualVersionText = Ui::find<UiText>(root, "Actual Version");
    availableVersionText = Ui::find<UiText>(root, "Available Version");
    noInternet = Ui::findObject(root, "No Internet");
    if (UiText* mark = Ui::find<UiText>(root, "Mark"))
        mark->text = "!";
    updateVersionButton = Ui::findObject(root, "Update Version Button");
    errorReturnButton = Ui::findObject(root, "Error Return Button");
    setLabel(root, "Error Return Button", "error_return");
    setLabel(root, "Update Version Button", "error_update");
    if (UiButton* b = Ui::find<UiButton>(root, "Error Return Button"))
        b->onClick([this] { RemoveError(); });
    if (UiButton* b = Ui::find<UiButton>(root, "Update Version Button"))
        b->onClick([this] { UpdateVersion(); });
    // Hidden after the lookups and click handlers are done; DisplayError() activates this same
    // object again, so the panel is built once and reused.
    root->setActive(false);
}

// Fills the one panel anew on each call. An error that arrives while another is open replaces its
// content, and a single dismissal then closes the panel. The layout follows from the two version
// strings and the device: a plain error gets the return button, a version error gets the version
// block and, on a phone, the update button instead.
void PersistentManager::DisplayError(const std::string& main, const std::string& description,
                                     bool internetState, const std::string& version,
                                     const std::string& serverVersion) {
    Log::info("error panel: " + main + (description.empty() ? "" : " / " + description));
    ++errorsShown;
    const DataManager::Device device = DataManager::GetDevice();
    const bool phone =
        device == DataManager::Device::Android || device == DataManager::Device::IPhone;
    // One filled string is enough for the version layout. With version "1.2" and an empty
    // serverVersion, the block shows with its second text blank.
    if (version.empty() && serverVersion.empty()) {
        if (GameObject* g = gameVersion.get())
            g->setActive(false);
        if (GameObject* g = errorReturnButton.get())
            g->setActive(true);
        if (GameObject* g = updateVersionButton.get())
            g->setActive(false);
    } else {
        if (GameObject* g = gameVersion.get())
            g->setActive(true);
        if (UiText* t = actualVersionText.get())
            t->text = version;
        if (UiText* t = availableVersionText.get())
            t->text = serverVersion;
        // A phone can only update; elsewhere the player returns.
        if (GameObject* g = updateVersionButton.get()) {
            g->setActive(phone);
            // The animator is looked up on phones alone, because elsewhere the update button has
            // just been hidden.
            if (Animator* a = phone ? g->getComponentInChildren<Animator>() : nullptr) {
                a->setBoolIfDefined("Shift", true);
                a->setBoolIfDefined("Grow", true);
            }
        }
        if (GameObject* g = errorReturnButton.get())
            if (phone)
                g->setActive(false);
    }
    // True turns the no-internet marker on, so a caller passes true when the connection is
    // missing.
    if (GameObject* g = noInternet.get())
        g->setActive(internetState);
    mainKey = main;
    descriptionKey = description;
    // An empty key gives an empty text without asking for a translation, so a call may leave out
    // the title or the description.
    if (UiText* t = mainText.get())
        t->text = main.empty() ? std::string() : TranslateManager::GetString(main);
    if (UiText* t = descriptionText.get())
        t->text = description.empty() ? std::string() : TranslateManager::GetString(description);
    if (GameObject* g = panel.get())
        g->setActive(true);
    open = true;
    if (Animator* a = panelAnim.get())
        a->setBoolIfDefined("Open", true);
}

void PersistentManager::RemoveError() {
    // A second press or a call without an open panel ends here, so the backend and the intro are
    // told once for each closing.
    if (!open)
        return;
    // The panel is fully closed before the backend and the intro are told. If one of them reports
    // a new error from within ErrorDismissed(), the panel opens again and nothing below hides it.
    open = false;
    closedAtFrame = Time::frameCount();
    if (GameObject* g = panel.get())
        g->setActive(false);
    if (Animator* a = panelAnim.get())
        a->setBoolIfDefined("Open", false);
    // The start checks (the title screen's, for now) may run again.
    if (FirebaseManager* backend = FirebaseManager::instance.get())
        backend->ErrorDismissed();
    if (IntroManager* intro = IntroManager::instance.get())
        intro->ErrorDismissed();
}

void PersistentManager::UpdateVersion() {
    const DataManager::Device device = DataManager::GetDevice();
    // The last branch is a temporary, which makes the whole expression a copy that the reference
    // keeps alive to the end of the method. Devices other than the two phones get an empty link
    // and return below.
    const std::string& link = device == DataManager::Device::Android  ? androidStoreLink
                              : device == DataManager::Device::IPhone ? iPhoneStoreLink
                                                                      : std::string();
    if (link.empty())
        return;
    // The links are settings; an address that is not plain https is refused and logged.
    Opener::openWebAddress(link);
}

// Runs through the keepObjects hook set in awake(), not by itself. Entries whose object is gone
// are skipped, and without a running engine nothing is marked.
void PersistentManager::DontDestroy() {
    Engine* engine = Engine::current();
    if (!engine)
        return;
    for (const Ref<GameObject>& kept : dontDestroyOnLoad)
        if (GameObject* g = kept.get())
            engine->scenes().dontDestroyOnLoad(g);
}

void PersistentManager::LoadCutscene() {
    startRoutine(PlayCutscene(false));
}

void PersistentManager::BootCutscene() {
    startRoutine(PlayCutscene(true));
}

// A coroutine that can span many frames: it waits for the manager's start-up when asked to, loads
// the "cutscene" bundle, then instantiates the canvas from it. Each missing piece ends it early,
// leaving the current scene as it was.
Routine PersistentManager::PlayCutscene(bool atBoot) {
    AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    if (!bundles) {
        Log::warning("PersistentManager: no asset bundle manager for the cutscene");
        co_return;
    }
    if (atBoot)
        co_await wait::until([] {
            // The manager is looked up on each check, and a missing one also ends the wait;
            // otherwise the routine would hang if the manager went away during start-up.
            AssetBundle_Manager* m = AssetBundle_Manager::instance.get();
            return !m || m->assetBundleManagerAwakeEnded;
        });
    // Fetched again because the wait may have lasted several frames, in which the first pointer
    // could have gone stale.
    bundles = AssetBundle_Manager::instance.get();
    if (!bundles)
        co_return;
    co_await bundles->LoadExampleBundle("cutscene");
    TemplateAsset* scene = bundles->Load_GameObject_FromBundle("Canvas - Cutscene", "cutscene");
    if (!scene) {
        Log::error("PersistentManager: no \"Canvas - Cutscene\" in the \"cutscene\" bundle");
        co_return;
    }
    if (GameObject* g = Templates::instantiate(scene, {0, 0, 0}, {0, 0, 0}))
        g->transform().setLocalScale({kCutsceneScale, kCutsceneScale, kCutsceneScale});
}

void PersistentManager::LoadBundleScene() {
    if (SceneController* sc = SceneController::instance.get())
        sc->FadeAndLoadScene("Bundle");
}

void PersistentManager::update() {
    // Without an input system there is no key to read, so both shortcuts below are skipped.
    if (!Input::current())
        return;
    // Development builds: F9 opens the bundle test scene.
    if constexpr (kDevelopmentBuild)
        if (!open && Input::getKeyDown(Key::F9) &&
            SceneRegistry::has(BundleSceneManager::kSceneName))
            LoadBundleScene();
    // The test scene key above works with the panel closed, the Return key below with it open, so
    // one frame cannot act on both.
    if (!open)
        return;
    // On a phone a version error hides this button, so the activeSelf() test also stops the Return
    // key from dismissing that panel.
    GameObject* back = errorReturnButton.get();
    if (back && back->activeSelf() && Input::getKeyDown(Key::Return))
        RemoveError();
}

}  // namespace tobrin
