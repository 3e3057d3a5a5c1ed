// The options screen, the credits and the haptic vest's menu.
#include <algorithm>
#include <string>

#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "core/CameraGroupTrack.h"
#include "haptics/OWOTCPClient.h"
#include "level/Block.h"
#include "level/RandomizeLightAnimIndex.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Animator.h"
#include "platform/render/QualitySettings.h"
#include "platform/system/Opener.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"
#include "services/AppVersion.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/Credits.h"
#include "ui/HUDButtons.Shared.h"
#include "ui/KeyBindingCapture.h"
#include "ui/PostProcessing_Manager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

namespace {

// Valid levels are 0 to 2. The count sets how many quality messages are registered, which indexes
// are accepted, and the grade assumed when there is no bundle manager.
constexpr int kQualityLevels = 3;
constexpr float kQualityPause = 0.1f;  // seconds of real time around the fade's turn

// Returns a pointer into DataManager's own localData, so a write through it changes the live
// settings at once; save() is still needed to store them. Null when there is no DataManager, which
// callers have to check.
LocalData* settings() {
    DataManager* d = DataManager::instance.get();
    return d ? &d->localData : nullptr;
}

void save() {
    if (DataManager* d = DataManager::instance.get())
        d->Local_Save();
}

// Every component of type T in the loaded scenes and among the kept objects.
template <class T, class F>
void forEachInScenes(F&& f) {
    Engine* engine = Engine::current();
    if (!engine)
        return;
    // The list is a local copy, so the kept scene can be appended without touching the engine's
    // own list.
    std::vector<Scene*> scenes = engine->scenes().loadedScenes();
    if (Scene* kept = engine->scenes().keptScene())
        scenes.push_back(kept);
    for (Scene* s : scenes)
        for (const auto& root : s->roots())
            for (T* c : root->template getComponentsInChildren<T>(true))
                f(*c);
}

// Draws the looks of the level again (lights, weather) without moving the shared generator:
// a run plays the same whatever the player did in the options.
template <class F>
void withSharedGeneratorKept(F&& f) {
    // The whole generator state is copied and put back, so f may draw as often as it likes. If the
    // next shared draw would be the tenth and f draws three, the next one afterwards is still the
    // tenth. f has to finish its draws before it returns, since later ones would fall outside the
    // saved span.
    const Random saved = Random::global();
    f();
    Random::global() = saved;
}

void setText(GameObject* root, const char* name, const std::string& text) {
    // A label that is not found under root is skipped, so a menu layout may leave some of them
    // out.
    if (UiText* t = Ui::find<UiText>(root, name))
        t->text = text;
}

const char* loadLevelName(AssetBundle_Manager::BundleLoadLevel level) {
    switch (level) {
        case AssetBundle_Manager::BundleLoadLevel::None:
            return "None";
        case AssetBundle_Manager::BundleLoadLevel::Zones:
            return "Zones";
        case AssetBundle_Manager::BundleLoadLevel::All:
            return "All";
    }
    // Reached only by a value outside the listed ones. The switch has no default, which lets a
    // compiler warn when a new level is added without a name.
    return "None";
}

bool isMenu(const std::string& name, const char* menu) {
    return name == menu || name == std::string(menu) + "(Clone)";
}

}  // namespace

void HUDButtons::registerOptions() {
    // A toggle sends its new state along as a std::any. The cast needs the payload to be exactly a
    // bool; any other type makes std::any_cast throw std::bad_any_cast.
    onMessage("OptionsMenu_SFXToggle",
              [this](const std::any& a) { OptionsMenu_SFXToggle(std::any_cast<bool>(a)); });
    onMessage("OptionsMenu_MusicToggle",
              [this](const std::any& a) { OptionsMenu_MusicToggle(std::any_cast<bool>(a)); });
    onMessage("OptionsMenu_VoiceToggle",
              [this](const std::any& a) { OptionsMenu_VoiceToggle(std::any_cast<bool>(a)); });
    onMessage("OptionsMenu_PlayTutorialToggle", [this](const std::any& a) {
        OptionsMenu_PlayTutorialToggle(std::any_cast<bool>(a));
    });
    onMessage("OptionsMenu_PostProcessingToggle", [this](const std::any& a) {
        OptionsMenu_PostProcessingToggle(std::any_cast<bool>(a));
    });
    handle("OptionsMenu_LanguageButton", &HUDButtons::OptionsMenu_LanguageButton);
    handle("OptionsMenu_ControlsButton", &HUDButtons::OptionsMenu_ControlsButton);
    // The index is part of the message name and is captured by value, so
    // "OptionsMenu_ControlsSetButton1" calls the method with 1. A captured reference would refer
    // to a loop variable that is gone by the time the button is pressed.
    for (int32_t i = 0; i < 2; ++i)
        onMessage("OptionsMenu_ControlsSetButton" + std::to_string(i),
                  [this, i] { OptionsMenu_ControlsSetButton(i); });
    for (int32_t i = 0; i < kQualityLevels; ++i)
        onMessage("OptionsMenu_QualitySetButton" + std::to_string(i),
                  [this, i] { OptionsMenu_QualitySetButton(i); });
    handle("OptionsMenu_CutsceneButton", &HUDButtons::OptionsMenu_CutsceneButton);
    handle("OptionsMenu_OWO", &HUDButtons::OptionsMenu_OWO);
    handle("OptionsMenu_JumpKeyButton", &HUDButtons::OptionsMenu_JumpKeyButton);
    handle("OptionsMenu_DashKeyButton", &HUDButtons::OptionsMenu_DashKeyButton);
    handle("OptionsMenu_ExitButton", &HUDButtons::OptionsMenu_ExitButton);
    handle("CreditsMenu_ExitButton", &HUDButtons::CreditsMenu_ExitButton);
    handle("OpenLink", &HUDButtons::OpenLink);
    handle("Owo_Link", &HUDButtons::Owo_Link);
    handle("Owo_ExitButton", &HUDButtons::Owo_ExitButton);
    handle("Owo_CloseMiniPanel", &HUDButtons::Owo_CloseMiniPanel);
    handle("Owo_Conect", &HUDButtons::Owo_Conect);

    const std::string& name = gameObject()->name();
    if (isMenu(name, "Options Menu")) {
        optionsMenuInstance = this;
        // The capture reports through this hook, so the key rows are redrawn when it signals a
        // change and nobody has to poll it.
        if (KeyBindingCapture* capture = Ui::find<KeyBindingCapture>(gameObject(), "keyBindings"))
            capture->changed = [this] { UpdateKeyTexts(); };
        FillOptionsScreen();
    } else if (isMenu(name, "Credits Menu")) {
        creditsInstance = this;
    } else if (isMenu(name, "OWO Menu")) {
        owoMenuInstance = this;
        if (GameObject* link = Ui::findObject(gameObject(), "owoLink"))
            if (Animator* a = link->getComponent<Animator>())
                a->setBoolIfDefined("Grow", true);
        if (UiInputField* field = Ui::find<UiInputField>(gameObject(), "owoIpField")) {
            const OWOTCPClient* client = OWOTCPClient::instance.get();
            std::string address = client ? client->ip : OWOTCPClient::kDefaultIp;
            // The port is added only when it differs from the default: host H on the default port
            // shows as "H", on port 5000 as "H:5000". That is the HOST:PORT form which Owo_Conect
            // parses again.
            if (client && client->port != OWOTCPClient::kDefaultPort)
                address += ":" + std::to_string(client->port);
            field->setText(address, false);
        }
        if (GameObject* connecting = Ui::findObject(gameObject(), "owoConnect"))
            connecting->setActive(false);
        // A client may already exist from an earlier visit to this menu, so it is hooked up now.
        // Owo_Conect does the same for a client it creates later.
        HookVestClient();
    }
}

// ---- Options screen ----

void HUDButtons::FillOptionsScreen() {
    // The version, bundle and device labels do not depend on the saved settings, so they are
    // filled before the check that may end the method early.
    GameObject* root = gameObject();
    setText(root, "version", std::string("V: ") + appversion::kText);
    const AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    // Without a bundle manager the label reads "B: All".
    setText(
        root, "bundle",
        std::string("B: ") + loadLevelName(bundles ? bundles->bundleLoadLevel
                                                   : AssetBundle_Manager::BundleLoadLevel::All));
    setText(root, "device", std::string("D: ") + DataManager::DeviceName(DataManager::GetDevice()));
    HUD_Manager* h = hud();
    if (h) {
        h->UpdateLanguageButton();
        h->UpdateInputButton();
    }
    const LocalData* l = settings();
    if (!l) {
        Log::warning("Options: no device settings to show");
        return;
    }
    // Pairs the name of a toggle's object with its stored value. A new toggle needs a row here to
    // show its state and a message in registerOptions to change it.
    const std::pair<const char*, bool> toggles[] = {{"sfxToggle", l->sfxOn},
                                                    {"musicToggle", l->musicOn},
                                                    {"voiceToggle", l->voicesOn},
                                                    {"tutorialToggle", l->playTutorial},
                                                    {"postProcessingToggle", l->postProcessing}};
    for (const auto& [name, on] : toggles)
        if (UiToggle* t = Ui::find<UiToggle>(root, name))
            t->setIsOn(on, false);
    // Both values are copied first, because l points at the live settings and the runner's methods
    // below are free to change those.
    const int32_t type = l->controlsType, side = l->controlsSide;
    if (PlayerController* r = PlayerController::instance.get()) {
        // Only 0 and 1 are cast to the enum, so any other stored number leaves the runner's
        // controlsType as it was. ControlsTypeModify is still given the number as stored.
        if (type == 0 || type == 1)
            r->controlsType = static_cast<PlayerController::ControlsType>(type);
        r->ControlsTypeModify(type);
        r->ControlsSideModify(side);
    }
    OptionsMenu_SideButtons(side);
    // Repeated on purpose: the runner's control type and side have been applied since the first
    // call, and the button has to reflect them.
    if (h)
        h->UpdateInputButton();
    BlockQualityButtons();
    UpdateButtonStates();
    UpdateKeyTexts();
}

void HUDButtons::OptionsMenu_SideButtons(int32_t index) {
    UiButton* right = Ui::find<UiButton>(gameObject(), "setDashRightButton");
    UiButton* left = Ui::find<UiButton>(gameObject(), "setDashLeftButton");
    // Any other index leaves both buttons as they are. The check comes after the lookups, which
    // change nothing.
    if (index != 0 && index != 1)
        return;
    // Index 1 puts the dash on the left, 0 on the right: the side in use cannot be chosen again.
    if (left)
        left->interactable = index == 0;
    if (right)
        right->interactable = index == 1;
}

void HUDButtons::OptionsMenu_SFXToggle(bool state) {
    if (LocalData* l = settings())
        l->sfxOn = state;
    // The setting is changed before it is saved, and the press sound is asked for only after that,
    // with the new value already in place.
    save();
    sound("HudButtonPress");
}

void HUDButtons::OptionsMenu_MusicToggle(bool state) {
    if (LocalData* l = settings())
        l->musicOn = state;
    save();
    // The music's volume follows the setting once the music plays (nothing to update yet).
    sound("HudButtonPress");
}

void HUDButtons::OptionsMenu_VoiceToggle(bool state) {
    if (LocalData* l = settings())
        l->voicesOn = state;
    save();
    sound("HudButtonPress");
}

void HUDButtons::OptionsMenu_PlayTutorialToggle(bool state) {
    if (LocalData* l = settings())
        l->playTutorial = state;
    sound("HudButtonPress");
    save();
}

void HUDButtons::OptionsMenu_PostProcessingToggle(bool state) {
    if (LocalData* l = settings())
        l->postProcessing = state;
    sound("HudButtonPress");
    // UpdatePP takes no argument, so the new state has to be in the settings before this call.
    PostProcessing_Manager::UpdatePP();
    save();
}

void HUDButtons::OptionsMenu_LanguageButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->SwapLanguage();
}

void HUDButtons::OptionsMenu_ControlsButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->SwapInput();
}

void HUDButtons::OptionsMenu_ControlsSetButton(int32_t index) {
    sound("HudButtonPress");
    // With a runner present the side is changed through it. Without one the setting is written and
    // saved right here, so the choice also works when no runner exists. The side buttons are
    // updated in both cases.
    if (PlayerController* r = PlayerController::instance.get())
        r->ControlsSideModify(index);
    else if (LocalData* l = settings()) {
        l->controlsSide = index;
        save();
    }
    OptionsMenu_SideButtons(index);
}

void HUDButtons::OptionsMenu_QualitySetButton(int32_t index) {
    LocalData* l = settings();
    // Choosing the level already in use does nothing, and an index outside 0 to 2 is refused
    // before it can be stored. With level 1 stored, pressing 1 returns here, while pressing 2
    // stores 2 and starts the change.
    if (!l || index == l->qualitySettings || index < 0 || index >= kQualityLevels)
        return;
    // Raised before the routine starts; QualitySet takes it down as its last step, so it stays up
    // for the whole change.
    if (GameObject* blocker = Ui::findObject(gameObject(), "qualityChangeBlocker"))
        blocker->setActive(true);
    // QualitySet takes no argument and reads the level back from the settings, so the new index
    // must be stored before it starts.
    l->qualitySettings = index;
    save();
    startRoutine(QualitySet());
}

void HUDButtons::BlockQualityButtons() {
    GameObject* buttons = Ui::findObject(gameObject(), "qualityButtons");
    if (!buttons)
        return;
    const AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    // Without a bundle manager the grade is 3 - 1 = 2, which leaves levels 0, 1 and 2 open.
    const int32_t grade = bundles ? bundles->GetDeviceQuality() : kQualityLevels - 1;
    // A child's position is its quality level: with grade 1, the buttons under children 0 and 1
    // can be pressed and those under child 2 cannot. Reordering the children would change which
    // levels are barred.
    for (size_t i = 0; i < buttons->childCount(); ++i)
        for (UiButton* b : buttons->child(i)->getComponentsInChildren<UiButton>(true))
            b->interactable = static_cast<int32_t>(i) <= grade;
}

void HUDButtons::UpdateButtonStates() {
    GameObject* buttons = Ui::findObject(gameObject(), "qualityButtons");
    const LocalData* l = settings();
    if (!buttons || !l)
        return;
    // A desktop's first start stores its grade (3), above the highest level there is: the
    // highest level shows as chosen.
    const int32_t levels = static_cast<int32_t>(buttons->childCount());
    // With three children a stored 3 shows as 2 and a negative value as 0; the setting itself is
    // not changed. The inner max keeps the upper bound at 0 when there are no children, since
    // std::clamp needs its low bound not to exceed the high one.
    const int32_t chosen = std::clamp(l->qualitySettings, 0, std::max(levels - 1, 0));
    for (int32_t i = 0; i < levels; ++i)
        if (GameObject* mark = Ui::findObject(buttons->child(static_cast<size_t>(i)), "Image"))
            mark->setActive(i == chosen);
}

// Applies the stored quality level behind a fade. The work is spread over several frames: first
// the marks, the level and the lights, then the block slices, then the weather. The fade and the
// blocker are lifted only after that.
Routine HUDButtons::QualitySet() {
    SceneController* fader = SceneController::instance.get();
    // The fader is optional: without it the same steps run, just not hidden.
    if (fader)
        co_await fader->FadeIn();
    UpdateButtonStates();
    const LocalData* l = settings();
    // Read after the fade, so the level applied is the one stored at that moment. Without settings
    // it falls back to 0.
    const int32_t level = l ? l->qualitySettings : 0;
    QualitySettings::setLevel(level);
    withSharedGeneratorKept([] {
        forEachInScenes<RandomizeLightAnimIndex>([](RandomizeLightAnimIndex& r) { r.Randomize(); });
    });
    co_await wait::nextFrame();
    // Only slices that are already inactive are touched: they are told again to be inactive, with
    // the second argument set, now that the new level is in force. Active slices are left alone.
    forEachInScenes<Block>([](Block& b) {
        for (BlockSlice& s : b.blockSlices)
            if (!s.GetActive())
                s.SetActive(false, true);
    });
    co_await wait::nextFrame();
    // The characters' shadows follow the level once the bodies carry them (none yet).
    co_await wait::nextFrame();
    if (CameraGroupTrack* track = CameraGroupTrack::instance.get())
        withSharedGeneratorKept([track] { track->RandomizeWeather(); });
    co_await wait::realSeconds(kQualityPause);
    // The controller is looked up again because frames and pauses have passed since the first
    // lookup, and the old pointer may no longer be valid.
    if ((fader = SceneController::instance.get()))
        co_await fader->FadeOut();
    co_await wait::realSeconds(kQualityPause);
    // The blocker is looked up anew as well, and hidden only after the fade and one more pause, so
    // a new quality change cannot overlap the end of this one.
    if (GameObject* blocker = Ui::findObject(gameObject(), "qualityChangeBlocker"))
        blocker->setActive(false);
}

void HUDButtons::OptionsMenu_CutsceneButton() {
    sound("HudButtonPress");
    // The routine is started on the HUD and not on this menu, so the cutscene belongs to the
    // object that also defines it.
    if (HUD_Manager* h = hud())
        h->startRoutine(h->Cutscene());
}

void HUDButtons::OptionsMenu_OWO() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->OWOPanelState(true);
}

void HUDButtons::OptionsMenu_JumpKeyButton() {
    sound("HudButtonPress");
    // This only starts the wait for a key. The row is redrawn by UpdateKeyTexts, which the capture
    // reaches through its changed hook.
    if (KeyBindingCapture* c = Ui::find<KeyBindingCapture>(gameObject(), "keyBindings"))
        c->Begin(KeyBindingCapture::Action::Jump);
}

void HUDButtons::OptionsMenu_DashKeyButton() {
    sound("HudButtonPress");
    if (KeyBindingCapture* c = Ui::find<KeyBindingCapture>(gameObject(), "keyBindings"))
        c->Begin(KeyBindingCapture::Action::Dash);
}

void HUDButtons::UpdateKeyTexts() {
    const KeyBindingCapture* c = Ui::find<KeyBindingCapture>(gameObject(), "keyBindings");
    // With no capture component nothing is being waited for, so both rows show their key names.
    const auto waiting = c ? c->Waiting() : KeyBindingCapture::Action::None;
    // One row of the key list. The name and the request are two separate objects that take turns:
    // asking decides which of them is active.
    struct Row {
        const char* text;  // the key's name
        const char* ask;   // the translated request for a key, shown while waiting
        Key key;
        bool asking;
    };
    const Row rows[] = {{"jumpKeyText", "jumpKeyAsk", PlayerController::JumpKey(),
                         waiting == KeyBindingCapture::Action::Jump},
                        {"dashKeyText", "dashKeyAsk", PlayerController::DashKey(),
                         waiting == KeyBindingCapture::Action::Dash}};
    for (const Row& r : rows) {
        if (GameObject* g = Ui::findObject(gameObject(), r.text)) {
            // The name is refreshed even when its object is about to be hidden, so it is already
            // right when it shows again. An unbound key reads "-".
            if (UiText* t = g->getComponent<UiText>())
                t->text = r.key == Key::None ? "-" : PlayerController::KeyName(r.key);
            g->setActive(!r.asking);
        }
        if (GameObject* g = Ui::findObject(gameObject(), r.ask))
            g->setActive(r.asking);
    }
}

void HUDButtons::OptionsMenu_ExitButton() {
    // A capture still waiting is cancelled before the menu closes; otherwise a key pressed later
    // could still be taken as the new binding.
    if (KeyBindingCapture* c = Ui::find<KeyBindingCapture>(gameObject(), "keyBindings"))
        c->Cancel();
    if (HUD_Manager* h = hud())
        h->OptionsState(false);
    sound("HudReturnPress");
}

// ---- Credits ----

void HUDButtons::CreditsMenu_ExitButton() {
    // The counterpart of the ResetScroll that MainMenu_CreditsButton calls: the scrolling is
    // stopped before the menu is told to close.
    for (Credits* c : gameObject()->getComponentsInChildren<Credits>(true))
        c->StopScroll();
    if (HUD_Manager* h = hud())
        h->CreditsState(false);
    sound("HudReturnPress");
}

void HUDButtons::OpenLink() {
    sound("HudButtonPress");
    const std::string& address = FirebaseManager::settings().websiteUrl;
    // The address comes from the settings and may be empty. The press is still heard then, but
    // only a warning is logged and nothing is opened.
    if (address.empty()) {
        Log::warning("OpenLink: no web site address is set");
        return;
    }
    Opener::openWebAddress(address);
}

// ---- The vest's menu ----

void HUDButtons::Owo_Link() {
    const std::string& address = FirebaseManager::settings().vestMakerUrl;
    if (address.empty()) {
        Log::warning("Owo_Link: no address of the vest maker's page is set");
        return;
    }
    Opener::openWebAddress(address);
}

void HUDButtons::Owo_ExitButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->OWOPanelState(false);
}

void HUDButtons::Owo_CloseMiniPanel() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->OWOMiniPanelState(false);
}

void HUDButtons::Owo_Conect() {
    sound("HudButtonPress");
    const UiInputField* field = Ui::find<UiInputField>(gameObject(), "owoIpField");
    const std::string typed = field ? field->text() : std::string();
    OWOTCPClient* client = OWOTCPClient::instance.get();
    // The client is created on the first connection attempt and found through its instance later,
    // so pressing the button again does not add a second one.
    if (!client) {
        // The link lives as long as the program, whatever scene is shown.
        GameObject* g = GameObject::create("OWOTCPClient");
        if (Engine* engine = Engine::current())
            engine->scenes().dontDestroyOnLoad(g);
        client = g->addComponent<OWOTCPClient>();
    }
    // A client made just above has no callbacks yet. They have to be set before the address is
    // checked and before Connect, as both can have something to show in the menu.
    HookVestClient();
    std::string host, why;
    // The port starts from the client's current one. An empty field skips the parsing, so that
    // port is kept and Connect is given an empty host.
    int32_t port = client->port;
    if (!typed.empty() && !OWOTCPClient::parseAddress(typed, host, port, why)) {
        Log::warning("<Error> [OWOTcpClient] the address typed is not HOST or HOST:PORT: " + why);
        // A bad address is reported through the same callback as a connection result. Connect is
        // not called, and the client keeps its port.
        client->connectError = true;
        if (client->showResult)
            client->showResult("owo_connect_error_bad");
        return;
    }
    // Connect is given only the host, so the port has to be on the client before the call.
    client->port = port;
    client->Connect(host);
}

void HUDButtons::HookVestClient() {
    OWOTCPClient* client = OWOTCPClient::instance.get();
    if (!client)
        return;
    // The callbacks capture nothing and look the menu up at every call. The client outlives the
    // scenes, so a captured this could point at a menu that has been destroyed.
    client->showConnecting = [](bool shown) {
        if (HUDButtons* m = owoMenuInstance.get())
            if (GameObject* g = Ui::findObject(m->gameObject(), "owoConnect"))
                g->setActive(shown);
    };
    client->showResult = [](const std::string& key) {
        // With no vest menu around, the result is dropped and the mini panel is not opened.
        HUDButtons* m = owoMenuInstance.get();
        if (!m)
            return;
        if (HUD_Manager* h = hud())
            h->OWOMiniPanelState(true);
        if (GameObject* g = Ui::findObject(m->gameObject(), "owoPanelText"))
            if (TranslateText* t = g->getComponent<TranslateText>()) {
                // The key is a translation tag such as "owo_connect_error_bad", not the text
                // itself. UpdateText has to follow the assignment, or the panel would go on
                // showing the previous message.
                t->textTag = key;
                t->UpdateText();
            }
    };
}

}  // namespace tobrin
