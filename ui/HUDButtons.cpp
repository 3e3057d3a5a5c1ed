/*
 * Brings a menu's button component to life and makes it findable. On awake the component stores
 * itself in the static field that matches its root object's name, then the menu groups bind their
 * button messages to methods; all menus share this one class, so each goes through the full set of
 * registrations. Work queued through whenStarted waits until start. The static fields are how a
 * menu is reached from elsewhere, so the registry step has to come before anything that reads
 * them. The rest answers small questions the handlers share, such as whether recorded input is
 * playing.
 */
#include "ui/HUDButtons.h"

#include "economy/AchievementsManager.h"
#include "economy/DailyRewardManager.h"
#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiSelectable.h"
#include "player/InputFrame_Manager.h"
#include "services/FirebaseManager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";

// The registry: a menu's object name and its field.
struct Registration {
    const char* menu;
    // Points at the static field itself, so a write through the table changes what readers of the
    // field see.
    Ref<HUDButtons>* field;
};
// Names stand here without the suffix, since registerMenu strips it before comparing.
const Registration kRegistry[] = {
    {"Main Menu - Panel", &HUDButtons::mainMenuPanelInstance},
    {"Main Menu - Fade", &HUDButtons::mainMenuFadeInstance},
    {"Options Menu", &HUDButtons::optionsMenuInstance},
    {"Credits Menu", &HUDButtons::creditsInstance},
    {"Store Menu", &HUDButtons::storeMenuInstance},
    {"Leaderboard Menu", &HUDButtons::leaderboardMenuInstance},
    {"Achievements Menu", &HUDButtons::achievementsMenuInstance},
    {"Profile Menu", &HUDButtons::profileMenuInstance},
    {"Mini Panel", &HUDButtons::miniPanelInstance},
    {"Friends Menu", &HUDButtons::friendsMenuInstance},
    {"Daily Reward Menu", &HUDButtons::dailyRewardMenuInstance},
    {"OWO Menu", &HUDButtons::owoMenuInstance},
    {"Unlock Panel", &HUDButtons::unlockPanelInstance},
    {"Game HUD", &HUDButtons::gameHudInstance},
    {"Pause Menu", &HUDButtons::pauseMenuInstance},
    {"Revive Menu", &HUDButtons::reviveMenuInstance},
    {"Game Over Menu", &HUDButtons::gameOverMenuInstance},
    {"Simple Shop Menu", &HUDButtons::simpleShopMenuInstance},
};

// The social screens need an account: offline their hub buttons are off from the start.
const char* const kOnlineButtons[] = {"leaderboardButton", "profileButton", "friendsButton"};

void setAnimatorFlag(GameObject* root, const char* object, const char* flag, bool value) {
    if (Animator* a = Ui::find<Animator>(root, object))
        a->setBoolIfDefined(flag, value);
}

}  // namespace

// Only the Playing state counts; without a recorder the answer is false.
bool HUDButtons::ReplayingInput() {
    const InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    return recorder && recorder->inputFrameState == InputFrame_Manager::InputFrameState::Playing;
}

std::string HUDButtons::MenuName(const std::string& objectName) {
    const std::string_view n = objectName;
    // The length is tested first because the subtraction would wrap round for a name shorter than
    // the suffix. "Pause Menu(Clone)" has 17 characters, so the last 7 are dropped and "Pause
    // Menu" remains; just one suffix is removed.
    if (n.size() >= kCloneSuffix.size() && n.substr(n.size() - kCloneSuffix.size()) == kCloneSuffix)
        return std::string(n.substr(0, n.size() - kCloneSuffix.size()));
    return objectName;
}

bool HUDButtons::IsMenu(const char* menu) const {
    return MenuName(gameObject()->name()) == menu;
}

void HUDButtons::awake() {
    registerMenu();
    registerStore();
    registerDailyReward();
    registerMainMenu();
    registerOptions();
    registerSocial();
    registerStoreMenu();
    handle("Game_PauseButton", &HUDButtons::Game_PauseButton);
    handle("Game_DashButton", &HUDButtons::Game_DashButton);
    handle("Game_JumpButtonDown", &HUDButtons::Game_JumpButtonDown);
    handle("Game_JumpButton_Up", &HUDButtons::Game_JumpButton_Up);
    handle("Game_PlayStart", &HUDButtons::Game_PlayStart);
    handle("Game_AdvertRevive", &HUDButtons::Game_AdvertRevive);
    handle("PauseMenu_ExitButton", &HUDButtons::PauseMenu_ExitButton);
    handle("PauseMenu_RestartButton", &HUDButtons::PauseMenu_RestartButton);
    handle("PauseMenu_MainMenuButton", &HUDButtons::PauseMenu_MainMenuButton);
    handle("GameOverMenu_RestartButton", &HUDButtons::GameOverMenu_RestartButton);
    handle("GameOverMenu_MainMenuButton", &HUDButtons::GameOverMenu_MainMenuButton);
    handle("ReviveMenu_ExitButton", &HUDButtons::ReviveMenu_ExitButton);
    handle("ReviveMenu_WatchVideo", &HUDButtons::ReviveMenu_WatchVideo);
    handle("ReviveMenu_GemsRevive", &HUDButtons::ReviveMenu_GemsRevive);
    handle("ReviveMenu_FreeRevive", &HUDButtons::ReviveMenu_FreeRevive);
    handle("AchievementsMenu_Close", &HUDButtons::AchievementsMenu_Close);
}

// Takes this component into the registry under its menu's name (a name outside the menus
// registers nothing), and what the menus need at once when they are made.
void HUDButtons::registerMenu() {
    const std::string name = MenuName(gameObject()->name());
    // A later menu of the same name replaces the earlier one in its field.
    for (const Registration& r : kRegistry)
        if (name == r.menu)
            *r.field = this;
    // The canvases draw in screen space: there is no camera to hand them.
    if (name == "Main Menu - Panel") {
        DailyRewardManager::mainMenuScreen = gameObject();
        setAnimatorFlag(gameObject(), "playButton", "Shift", true);
        // Decided once, as the menu wakes; a button not found in the tree is skipped.
        if (FirebaseManager::IsOffline())
            for (const char* button : kOnlineButtons)
                if (UiSelectable* s = Ui::find<UiSelectable>(gameObject(), button))
                    s->interactable = false;
        AchievementWarningCheck();
    } else if (name == "OWO Menu") {
        setAnimatorFlag(gameObject(), "owoLink", "Grow", true);
    }
}

void HUDButtons::start() {
    // Repeats the check made on awake, when the achievements manager may not have existed yet and
    // the marker would have been left hidden. The comparison limits it to the main menu registered
    // last.
    if (mainMenuPanelInstance.get() == this)
        AchievementWarningCheck();
    // Fills run in the order they were queued. A fill must not call whenStarted itself, as growing
    // the vector could invalidate this loop's iterators.
    for (const std::function<void()>& fill : startFills_)
        fill();
}

void HUDButtons::AchievementsMenu_Close() {
    if (HUD_Manager* hud = HUD_Manager::instance.get())
        hud->AchievementsState(false);
}

void HUDButtons::AchievementWarningCheck() {
    GameObject* warning = Ui::findObject(gameObject(), "achievementsWarning");
    const AchievementsManager* achievements = AchievementsManager::instance.get();
    // Without an achievements manager the marker is hidden.
    const bool show = achievements && achievements->AnyClaimable();
    if (warning && warning->activeSelf() != show)
        warning->setActive(show);
}

// Serves methods without parameters. A handler that needs a value, such as StoreMenu_BuyGold, is
// bound through onMessage with a lambda that fixes it.
void HUDButtons::handle(const char* message, void (HUDButtons::*handler)()) {
    onMessage(message, [this, handler] { (this->*handler)(); });
}

}  // namespace tobrin
