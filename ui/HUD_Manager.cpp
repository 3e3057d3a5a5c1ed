#include "ui/HUD_Manager.h"

#include <algorithm>
#include <functional>

#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "ui/AchievementContent.h"
#include "ui/HUDButtons.h"
#include "ui/HudBurst.h"
#include "ui/HudPressButton.h"
#include "ui/HudShape.h"
#include "ui/TranslateManager.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kGameHud = "Game HUD";
const char* const kPauseMenu = "Pause Menu";
const char* const kReviveMenu = "Revive Menu";
const char* const kGameOverMenu = "Game Over Menu";

// The four control layouts: the size they belong to, their dash side, and their objects.
struct Layout {
    int32_t type;
    int32_t side;
    const char* container;
    const char* jump;
    const char* dash;
};
const Layout kLayouts[] = {
    {0, 1, "smallDashRightContainer", "smallDashRightJumpButton", "smallDashRightDashButton"},
    {0, 0, "smallDashLeftContainer", "smallDashLeftJumpButton", "smallDashLeftDashButton"},
    {1, 1, "bigDashRightContainer", "bigDashRightJumpButton", "bigDashRightDashButton"},
    {1, 0, "bigDashLeftContainer", "bigDashLeftJumpButton", "bigDashLeftDashButton"},
};

void setActive(GameObject* g, bool active) {
    if (g && g->activeSelf() != active)
        g->setActive(active);
}

void setText(GameObject* g, const std::string& text) {
    if (UiText* t = g ? g->getComponent<UiText>() : nullptr)
        t->text = text;
}

void setInteractable(GameObject* g, bool on) {
    if (UiSelectable* s = g ? g->getComponent<UiSelectable>() : nullptr)
        s->interactable = on;
}

void setGroup(GameObject* g, float alpha, bool interactable = true) {
    if (CanvasGroup* c = g ? g->getComponent<CanvasGroup>() : nullptr) {
        c->alpha = alpha;
        c->interactable = interactable;
    }
}

void collect(GameObject* g, std::map<std::string, Ref<GameObject>>& parts) {
    parts.try_emplace(g->name(), g);
    for (size_t i = 0; i < g->childCount(); ++i)
        collect(g->child(i), parts);
}

}  // namespace

void HUD_Manager::registerTypes() {
    Ui::registerTypes();
    ComponentRegistry::add<HUDButtons>("HUDButtons");
    ComponentRegistry::add<HudPressButton>("HudPressButton");
    ComponentRegistry::add<HudShape>("HudShape");
    ComponentRegistry::add<HudBurst>("HudBurst");
}

void HUD_Manager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    registerTypes();
    // The store opens its panels and shows its texts through the menus.
    StoreManager::translate = [](const std::string& key) {
        return TranslateManager::GetString(key);
    };
    StoreManager::menuState = [](const std::string& menu, bool open) {
        if (HUD_Manager* h = instance.get())
            h->SetState(menu, open);
    };
}

void HUD_Manager::onDestroy() {
    menus_.clear();
    if (instance.get() == this)
        StoreManager::menuState = nullptr;
}

// ---- Menus ----

void HUD_Manager::CreateMenu(const std::string& name, const std::string& bundle) {
    createdMenus.insert(name);
    AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    TemplateAsset* asset = bundles ? bundles->Load_GameObject_FromBundle(name, bundle) : nullptr;
    if (!asset) {
        Log::warning("HUD_Manager: no menu template \"" + name + "\" in bundle \"" + bundle + "\"");
        return;
    }
    GameObject* root = Templates::instantiate(asset, Vec3{}, Vec3{}, gameObject());
    if (!root) {
        Log::warning("HUD_Manager: the menu template \"" + name + "\" could not be built");
        return;
    }
    root->setName(name);
    MenuObjects m;
    m.root = root;
    collect(root, m.parts);
    if (MenuObjects* old = menu(name); old && old->root)
        GameObject::destroy(old->root.get());
    menus_[name] = std::move(m);
    if (name == kGameHud) {
        buffContainer = Element(name, "Buff Container");
        petImage = Element(name, "petImage");
        // The player's stored control layout, from the first run screen on.
        if (PlayerController* runner = PlayerController::instance.get())
            runner->ApplyStoredControls();
    }
    const bool open = IsOpen(name);
    setActive(root, open);
    menus_[name].fade = 1;
    Refresh();
}

void HUD_Manager::DestroyMenu(const std::string& name) {
    createdMenus.erase(name);
    menuStates.erase(name);
    auto it = menus_.find(name);
    if (it == menus_.end())
        return;
    if (GameObject* root = it->second.root.get())
        GameObject::destroy(root);
    menus_.erase(it);
}

void HUD_Manager::SetState(const std::string& name, bool open) {
    const bool was = IsOpen(name);
    menuStates[name] = open;
    MenuObjects* m = menu(name);
    if (!m || !m->root)
        return;
    if (open && !was) {
        m->fade = 0;
        if (name == kReviveMenu)
            setInteractable(Element(name, "reviveVideoButton"), true);
        if (name == kGameOverMenu)
            recordEffectsPlayed_ = false;
    }
    setActive(m->root.get(), open);
    Refresh();
}

bool HUD_Manager::IsOpen(const std::string& name) const {
    auto it = menuStates.find(name);
    return it != menuStates.end() && it->second;
}

HUD_Manager::MenuObjects* HUD_Manager::menu(const std::string& name) {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : &it->second;
}

const HUD_Manager::MenuObjects* HUD_Manager::menu(const std::string& name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : &it->second;
}

GameObject* HUD_Manager::Menu(const std::string& name) const {
    const MenuObjects* m = menu(name);
    return m ? m->root.get() : nullptr;
}

GameObject* HUD_Manager::Element(const std::string& name, const std::string& element) const {
    const MenuObjects* m = menu(name);
    if (!m)
        return nullptr;
    auto it = m->parts.find(element);
    return it == m->parts.end() ? nullptr : it->second.get();
}

// ---- Game HUD counters and looks ----

void HUD_Manager::ShowDistance(int32_t meters) {
    distanceText = GameManager::Digits4(meters);
}

void HUD_Manager::ShowCoins(int32_t coins) {
    coinText = GameManager::Digits3(coins);
}

void HUD_Manager::ShowGems(int32_t gems) {
    gemText = GameManager::Digits3(gems);
}

void HUD_Manager::SetHudTrigger(const std::string& trigger) {
    hudTriggers.push_back(trigger);
    if (trigger == "Hit")
        hitLeft_ = kHitFlashSeconds;
    else if (trigger == "ShowPerfect")
        perfectLeft_ = kPerfectSeconds;
}

void HUD_Manager::ShowControls(int32_t type, int32_t side) {
    if (type != 0 && type != 1)
        return;
    controlsType = type;
    if (side == 0 || side == 1)
        controlsSide = side;
    Refresh();
}

void HUD_Manager::SetJumpHold(bool hold) {
    jumpHold = hold;
    Refresh();
}

bool HUD_Manager::JumpHold() const {
    for (const Layout& l : kLayouts) {
        GameObject* button = Element(kGameHud, l.jump);
        if (button && button->activeInHierarchy()) {
            GameObject* hold = button->findChild("Hold");
            return hold && hold->activeSelf();
        }
    }
    return jumpHold;
}

// ---- Revive and game over ----

std::string HUD_Manager::SeedLine(int32_t seed) {
    return TranslateManager::GetString("seed") + ": " + std::to_string(seed);
}

void HUD_Manager::ShowGameOverTotals(int32_t gems, int32_t coins, int32_t distance, int32_t seed) {
    gameOverGems = GameManager::Digits4(gems);
    gameOverCoins = GameManager::Digits4(coins);
    gameOverDistance = GameManager::Digits4(distance);
    SetSeedLine(seed);
}

void HUD_Manager::ShowGameOver(int32_t gems, int32_t coins, int32_t distance, int32_t seed,
                               bool record) {
    ShowGameOverTotals(gems, coins, distance, seed);
    ShowRecordPanel(record);
    recordEffectsPlayed_ = false;
    Refresh();
}

void HUD_Manager::PlayRecordParticles() {
    GameObject* panel = Element(kGameOverMenu, "recordPanel");
    if (!panel)
        return;
    std::function<void(GameObject*)> play = [&](GameObject* g) {
        for (HudBurst* b : g->getComponents<HudBurst>())
            b->play();
        for (size_t i = 0; i < g->childCount(); ++i)
            play(g->child(i));
    };
    play(panel);
    recordEffectsPlayed_ = true;
}

// ---- Achievements menu ----

namespace {
const char* const kAchievementsMenu = "Achievements Menu";
const char* const kMainMenu = "Main Menu";
}  // namespace

void HUD_Manager::AchievementsState(bool state) {
    if (state && !Menu(kAchievementsMenu))
        CreateMenu(kAchievementsMenu, "game");
    if (Menu(kMainMenu))
        SetState(kMainMenu, !state);
    if (state) {
        SetState(kAchievementsMenu, true);
    } else {
        startRoutine([](HUD_Manager* self) -> Routine {
            co_await wait::realSeconds(0.25f);
            self->SetState(kAchievementsMenu, false);
            if (HUDButtons* mainMenu = HUDButtons::mainMenuInstance.get())
                mainMenu->AchievementWarningCheck();
        }(this));
    }
    startRoutine(LoadAchievements(state));
}

Routine HUD_Manager::LoadAchievements(bool state) {
    if (state) {
        setGroup(Element(kAchievementsMenu, "achievementsContainer"), 0);
        setActive(Element(kAchievementsMenu, "loadingIcon"), true);
    }
    co_await wait::realSeconds(0.4f);
    if (state)
        co_await LoadAchievementsMenu();
    else if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get())
        bundles->UnloadAssetBundle("achievements");
}

Routine HUD_Manager::LoadAchievementsMenu() {
    GameObject* container = Element(kAchievementsMenu, "achievementsContainer");
    if (!container)
        co_return;
    std::vector<GameObject*> old;
    for (size_t i = 0; i < container->childCount(); ++i)
        old.push_back(container->child(i));
    for (GameObject* row : old)
        GameObject::destroy(row);
    if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get())
        co_await bundles->LoadExampleBundle("achievements");
    AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    const AchievementsManager* achievements = AchievementsManager::instance.get();
    TemplateAsset* rowTemplate =
        bundles ? bundles->Load_GameObject_FromBundle("Achievement Row", "game") : nullptr;
    container = Element(kAchievementsMenu, "achievementsContainer");
    if (!achievements || !rowTemplate || !container) {
        if (!rowTemplate)
            Log::warning("HUD_Manager: no \"Achievement Row\" template in bundle \"game\"");
        co_return;
    }
    const auto& list = achievements->achievementsList;
    bool light = true;
    for (size_t position = 0; position < list.size(); ++position) {
        // The first achievement authored for this row; a row nobody claims shows the first.
        int shown = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].orderInMenu == static_cast<int32_t>(position)) {
                shown = static_cast<int>(i);
                break;
            }
        GameObject* row = Templates::instantiate(rowTemplate, Vec3{}, Vec3{}, container);
        if (!row)
            continue;
        if (UiRect* r = row->getComponent<UiRect>())
            r->anchoredPosition = {0, -kAchievementRowHeight * static_cast<float>(position)};
        if (AchievementContent* content = row->getComponent<AchievementContent>())
            content->ContentUpdate(list[shown], achievements->Progress(shown), light, shown);
        light = !light;
    }
    if (UiRect* r = container->getComponent<UiRect>())
        r->sizeDelta.y = kAchievementRowHeight * static_cast<float>(list.size());
    startRoutine(AchievementsToTop());
}

Routine HUD_Manager::AchievementsToTop() {
    co_await wait::realSeconds(0.2f);
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    setGroup(Element(kAchievementsMenu, "achievementsContainer"), 1);
    setActive(Element(kAchievementsMenu, "loadingIcon"), false);
}

// ---- Values onto the screens ----

void HUD_Manager::lateUpdate() {
    const float dt = Time::unscaledDeltaTime();
    hitLeft_ = std::max(0.0f, hitLeft_ - dt);
    perfectLeft_ = std::max(0.0f, perfectLeft_ - dt);
    const bool sign = hudBools.count("Sign") && hudBools.at("Sign");
    signAlpha_ = std::clamp(signAlpha_ + (sign ? dt : -dt) * kSignFadeRate, 0.0f, 1.0f);
    for (auto& [name, m] : menus_)
        m.fade = std::min(1.0f, m.fade + dt * kMenuFadeRate);
    Refresh();
}

void HUD_Manager::Refresh() {
    for (auto& [name, m] : menus_) {
        GameObject* root = m.root.get();
        if (!root)
            continue;
        setGroup(root, m.fade);
        if (name == kGameHud)
            refreshHud(m);
        else if (name == kPauseMenu)
            refreshPause(m);
        else if (name == kReviveMenu)
            refreshRevive(m);
        else if (name == kGameOverMenu)
            refreshGameOver(m);
    }
}

void HUD_Manager::refreshHud(MenuObjects& m) {
    auto part = [&m](const std::string& n) -> GameObject* {
        auto it = m.parts.find(n);
        return it == m.parts.end() ? nullptr : it->second.get();
    };
    setText(part("distanceText"), distanceText);
    setText(part("coinText"), coinText);
    setText(part("gemText"), gemText);
    setInteractable(part("pauseButton"), pauseButtonInteractable);
    setActive(part("playButtonContainer"), playButtonContainerShown);
    setInteractable(part("playButton"), playButtonInteractable);
    GameObject* videoContainer = part("reviveVideoContainer");
    if (videoContainer && reviveVideoContainerShown && !videoContainer->activeSelf())
        setInteractable(part("advertReviveButton"), true);
    setActive(videoContainer, reviveVideoContainerShown);

    setActive(part("smallButtonsContainer"), controlsType == 0);
    setActive(part("bigButtonsContainer"), controlsType == 1);
    const float hit = hitLeft_ / kHitFlashSeconds;
    for (const Layout& l : kLayouts) {
        if (l.type == controlsType)
            setActive(part(l.container), l.side == controlsSide);
        if (GameObject* jump = part(l.jump))
            setActive(jump->findChild("Hold"), jumpHold);
        if (GameObject* dash = part(l.dash)) {
            GameObject* flash = dash->findChild("Hit");
            setActive(flash, hit > 0);
            setGroup(flash, hit);
        }
    }

    setActive(part("petImage"), hudBools.count("Cinetic") && hudBools.at("Cinetic"));

    GameObject* banner = part("zoneBanner");
    setActive(banner, signAlpha_ > 0);
    setGroup(banner, signAlpha_);
    setText(part("zoneText"), TranslateManager::GetString(zoneText));

    GameObject* perfect = part("perfectText");
    setActive(perfect, perfectLeft_ > 0);
    if (perfect) {
        // Pops in large, settles, then fades out over its last third.
        const float t = 1 - perfectLeft_ / kPerfectSeconds;
        setGroup(perfect, std::clamp(perfectLeft_ / (kPerfectSeconds / 3), 0.0f, 1.0f));
        if (UiText* text = perfect->getComponent<UiText>())
            text->fontSize = 64 * (1 + 0.5f * std::max(0.0f, 1 - t * 6));
    }
}

void HUD_Manager::refreshPause(MenuObjects& m) {
    auto it = m.parts.find("pauseButtons");
    if (it != m.parts.end())
        setGroup(it->second.get(), 1, restartButtonsInteractable);
}

void HUD_Manager::refreshRevive(MenuObjects& m) {
    auto part = [&m](const std::string& n) -> GameObject* {
        auto it = m.parts.find(n);
        return it == m.parts.end() ? nullptr : it->second.get();
    };
    setActive(part("reviveVideoButton"), reviveVideoOffer);
    setActive(part("freeReviveButton"), reviveDevButton);
    GameObject* countdown = part("reviveCountdown");
    setActive(countdown, reviveCountdownShown);
    if (UiSlider* s = countdown ? countdown->getComponent<UiSlider>() : nullptr)
        s->setValue(std::clamp(reviveCountdownFill, 0.0f, 1.0f), false);
    setText(part("reviveGemsPriceText"), std::to_string(HUDButtons::ResurrectionGemCost()));
    if (DataManager* data = DataManager::instance.get())
        setText(part("reviveGemsTotalText"), std::to_string(data->firebaseGameData.totalGems));
}

void HUD_Manager::refreshGameOver(MenuObjects& m) {
    auto part = [&m](const std::string& n) -> GameObject* {
        auto it = m.parts.find(n);
        return it == m.parts.end() ? nullptr : it->second.get();
    };
    setText(part("gameOverGemsText"), gameOverGems);
    setText(part("gameOverCoinsText"), gameOverCoins);
    setText(part("gameOverDistanceText"), gameOverDistance);
    setText(part("seedText"), seedLine);
    setActive(part("normalPanel"), !recordPanel);
    setActive(part("recordPanel"), recordPanel);
    if (GameObject* buttons = part("gameOverButtons"))
        setGroup(buttons, 1, restartButtonsInteractable);
    if (!recordPanel)
        recordEffectsPlayed_ = false;
    else if (!recordEffectsPlayed_ && m.root->activeInHierarchy())
        PlayRecordParticles();
}

}  // namespace tobrin
