// HUD_Manager: the achievements menu and the daily reward menu. Both are made with the main
// menus; their operations do nothing to a menu that does not exist (the run's phase).
#include "ui/HUD_Manager.h"
#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "economy/DailyRewardManager.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiRect.h"
#include "ui/AchievementContent.h"
#include "ui/HUDButtons.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kAchievementsMenu = "Achievements Menu";
const char* const kDailyRewardMenu = "Daily Reward Menu";
const char* const kHub = "Main Menu - Panel";

void setActive(GameObject* g, bool active) {
    if (g && g->activeSelf() != active)
        g->setActive(active);
}

// Writes only a changed alpha, and accepts a null object or one without a CanvasGroup.
void setGroupAlpha(GameObject* g, float alpha) {
    if (CanvasGroup* c = g ? g->getComponent<CanvasGroup>() : nullptr; c && c->alpha != alpha)
        c->alpha = alpha;
}

}  // namespace

// ---- Achievements menu ----

void HUD_Manager::AchievementsState(bool state) {
    SetState(kAchievementsMenu, state);
    // The hub's achievement warning is checked again on closing, before the hub takes over, so it
    // reflects what was done in the menu.
    if (!state)
        if (HUDButtons* hub = HUDButtons::mainMenuPanelInstance.get())
            hub->AchievementWarningCheck();
    hubTakes(!state);
    if (Menu(kAchievementsMenu))
        startRoutine(LoadAchievements(state));
}

// On opening, the list is made transparent behind the loading icon, and the rows are built after
// the pause. On closing, the "achievements" bundle is released after that same pause, not at once.
Routine HUD_Manager::LoadAchievements(bool state) {
    if (state) {
        setGroupAlpha(Element(kAchievementsMenu, "achievementsContainer"), 0);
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
    // The children are copied to a list first, so destroying them cannot shift the indices of
    // those still to be visited.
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
        bundles ? bundles->Load_GameObject_FromBundle("Achievement Row", "menu") : nullptr;
    // Loading the bundle is a wait during which the menu may go, so the container from the top of
    // the routine is not reused.
    container = Element(kAchievementsMenu, "achievementsContainer");
    // Leaving here skips AchievementsToTop, so the list stays transparent and the loading icon
    // stays up. Only a missing template is logged.
    if (!achievements || !rowTemplate || !container) {
        if (!rowTemplate)
            Log::warning("HUD_Manager: no \"Achievement Row\" template in bundle \"menu\"");
        co_return;
    }
    const auto& list = achievements->achievementsList;
    bool light = true;
    for (size_t position = 0; position < list.size(); ++position) {
        // The first achievement authored for this row; a row nobody claims shows the first.
        int shown = 0;
        // Rows follow orderInMenu, not list order: position 2 shows the entry whose orderInMenu is
        // 2. If two entries claim the same place, the first in the list gets it.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].orderInMenu == static_cast<int32_t>(position)) {
                shown = static_cast<int>(i);
                break;
            }
        GameObject* row = Templates::instantiate(rowTemplate, Vec3{}, Vec3{}, container);
        if (!row)
            continue;
        // Placed by position, so a row that could not be made leaves its gap; a row height of 100
        // would put position 3 at -300.
        if (UiRect* r = row->getComponent<UiRect>())
            r->anchoredPosition = {0, -kAchievementRowHeight * static_cast<float>(position)};
        if (AchievementContent* content = row->getComponent<AchievementContent>())
            content->ContentUpdate(list[shown], achievements->Progress(shown), light, shown);
        // Flipped only after a row was made, so the light and dark backgrounds still alternate
        // when one is skipped.
        light = !light;
    }
    // The container is as tall as the whole list, which is what lets the last row be reached by
    // scrolling.
    if (UiRect* r = container->getComponent<UiRect>())
        r->sizeDelta.y = kAchievementRowHeight * static_cast<float>(list.size());
    startRoutine(AchievementsToTop());
}

// Reveals the list that LoadAchievements made transparent. The short pause and the two frames give
// the new rows time to settle before they are seen.
Routine HUD_Manager::AchievementsToTop() {
    co_await wait::realSeconds(0.2f);
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    setGroupAlpha(Element(kAchievementsMenu, "achievementsContainer"), 1);
    setActive(Element(kAchievementsMenu, "loadingIcon"), false);
}

// ---- Daily reward menu ----

void HUD_Manager::DailyRewardState(bool state) {
    dailyRewardState = state;
    if (DailyRewardManager* daily = DailyRewardManager::instance.get())
        daily->panelOpen = state;
    // Opening does not send the hub away, unlike the achievements menu, which calls hubTakes in
    // both directions; here it is called only to bring the hub back.
    SetState(kDailyRewardMenu, state);
    // The menu lies over the hub: once it reads closed, the hub opens (when there is one).
    if (!IsOpen(kDailyRewardMenu) && Menu(kHub))
        hubTakes(true);
}

std::string HUD_Manager::ConvertToTime(double totalTime) {
    return DailyRewardManager::DurationText(totalTime);
}

}  // namespace tobrin
