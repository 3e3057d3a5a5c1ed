// HUDButtons: the main menu's hub and its top bar (the totals and the game-mode chooser).
#include <string>

#include "economy/StoreManager.h"
#include "level/BlockManager.h"
#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/ui/Ui.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/Credits.h"
#include "ui/HUDButtons.Shared.h"
#include "ui/MenuPanel.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

namespace {

// A menu's object is named as its template, or with "(Clone)" while it is being made.
bool isMenu(const std::string& name, const char* menu) {
    const std::string m = menu;
    // Only these two exact spellings match: "Main Menu - Fade" and "Main Menu - Fade(Clone)" pass,
    // "Main Menu - Fade 2" does not.
    return name == m || name == m + "(Clone)";
}

// The chooser hangs under the fade's object, so it is reached through the registered fade instance
// and not through the object whose button was pressed. The result is null until that menu has
// registered.
GameObject* chooser() {
    HUDButtons* fade = HUDButtons::mainMenuFadeInstance.get();
    return fade ? Ui::findObject(fade->gameObject(), "gameModeFade") : nullptr;
}

// The chooser's "State" flag: it fades in and out as a menu's bar does, and takes no touches
// from the moment it closes.
void setChooser(bool state) {
    GameObject* g = chooser();
    if (!g)
        return;
    // Only opening changes the active state here. Closing leaves the object active, because the
    // panel still has to fade it out.
    if (state && !g->activeSelf())
        g->setActive(true);
    MenuPanel* panel = g->getComponent<MenuPanel>();
    // The panel is added on first use. Its flag and fade mode must be in place before SetFlag
    // below; later calls find the same component and skip this.
    if (!panel) {
        panel = g->addComponent<MenuPanel>();
        panel->flag = "State";
        panel->fadeOnly = true;
    }
    panel->SetFlag(state);
}

}  // namespace

void HUDButtons::registerMainMenu() {
    const std::string& name = gameObject()->name();
    // One class serves several menus, and the object's name decides which shared instance this one
    // becomes. The handlers below are registered whatever the name is.
    if (isMenu(name, "Main Menu - Panel")) {
        mainMenuPanelInstance = this;
    } else if (isMenu(name, "Main Menu - Fade")) {
        mainMenuFadeInstance = this;
        // The store counts payments and gains on the bar and aims its flying icons there.
        StoreManager::totalsBarScreen = gameObject();
    }
    handle("MainMenu_PlayButton", &HUDButtons::MainMenu_PlayButton);
    handle("MainMenu_PlayWeeklyRunButton", &HUDButtons::MainMenu_PlayWeeklyRunButton);
    handle("MainMenu_ShopButton", &HUDButtons::MainMenu_ShopButton);
    handle("MainMenu_AchievementsButton", &HUDButtons::MainMenu_AchievementsButton);
    handle("MainMenu_LeaderboardButton", &HUDButtons::MainMenu_LeaderboardButton);
    handle("MainMenu_CreditsButton", &HUDButtons::MainMenu_CreditsButton);
    handle("MainMenu_OptionsButton", &HUDButtons::MainMenu_OptionsButton);
    handle("MainMenu_ProfileButton", &HUDButtons::MainMenu_ProfileButton);
    handle("MainMenu_FriendsButton", &HUDButtons::MainMenu_FriendsButton);
    // A button's message carries no argument: one message per state.
    onMessage("MainMenu_GameModeState1", [this] { MainMenu_GameModeState(true); });
    onMessage("MainMenu_GameModeState0", [this] { MainMenu_GameModeState(false); });
}

bool HUDButtons::GameModeChooserOpen() {
    GameObject* g = chooser();
    const MenuPanel* panel = g ? g->getComponent<MenuPanel>() : nullptr;
    // The object stays active while it fades out, so activeSelf alone would still report an open
    // chooser; the panel's Open() settles it. Before a panel has been added, an active object
    // counts as open.
    return g && g->activeSelf() && (!panel || panel->Open());
}

void HUDButtons::MainMenu_PlayButton() {
    GameManager* gm = run();
    // The flag is cleared before the load is requested, so a weekly run chosen earlier does not
    // carry over into this one.
    if (gm)
        gm->weeklyRun = false;
    sound("HudPlayPress");
    if (gm)
        gm->CallLoadGameProcess();
    setChooser(false);
}

void HUDButtons::MainMenu_PlayWeeklyRunButton() {
    sound("HudPlayPress");
    GameManager* gm = run();
    // The order matters: weeklyRun is already true when the block generator restarts and when the
    // load begins. The normal play button does not restart the generator here.
    if (gm)
        gm->weeklyRun = true;
    if (BlockManager* blocks = BlockManager::instance.get())
        blocks->RestartBlockGenerator();
    if (gm)
        gm->CallLoadGameProcess();
    setChooser(false);
}

void HUDButtons::MainMenu_GameModeState(bool state) {
    const DataManager* data = DataManager::instance.get();
    const bool tutorial = data && data->localData.playTutorial;
    const GameManager* gm = run();
    // The chooser is used only when the tutorial is not due and weekly runs are enabled. Otherwise
    // the press goes straight to a normal run: with playTutorial true, "MainMenu_GameModeState1"
    // ends in MainMenu_PlayButton and the chooser is not opened.
    if (!tutorial && gm && gm->enableWeeklyRun) {
        sound("HudButtonPress");
        setChooser(state);
    } else {
        MainMenu_PlayButton();
    }
}

void HUDButtons::MainMenu_ShopButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->StoreState(true);
}

void HUDButtons::MainMenu_AchievementsButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->AchievementsState(true);
}

void HUDButtons::MainMenu_LeaderboardButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud()) {
        // The menu is opened before its list is requested, and the tab buttons are refreshed last,
        // after the global board has been asked for.
        h->LeaderboardState(true);
        h->CallGetLeaderboard(true, HUD_Manager::Leaderboard::Normal_Global);
        h->UpdateLeaderboardButtons();
    }
}

void HUDButtons::MainMenu_CreditsButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->CreditsState(true);
    if (HUDButtons* credits = creditsInstance.get())
        for (Credits* c : credits->gameObject()->getComponentsInChildren<Credits>(true))
            c->ResetScroll();
}

void HUDButtons::MainMenu_OptionsButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->OptionsState(true);
}

void HUDButtons::MainMenu_ProfileButton() {
    sound("HudButtonPress");
    HUD_Manager* h = hud();
    if (!h)
        return;
    // Whose profile to load is set before the screen opens, so the choice is already made when
    // ProfileState runs.
    h->ProfileToLoad("");  // the player's own
    h->ProfileState(true);
}

void HUDButtons::MainMenu_FriendsButton() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->FriendsState(true);
}

}  // namespace tobrin
