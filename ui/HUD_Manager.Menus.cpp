#include <initializer_list>

#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kMainMenuSet[] = {"Main Menu - Panel", "Main Menu - Fade",  "Options Menu",
                                    "Credits Menu",      "Store Menu",        "Leaderboard Menu",
                                    "Achievements Menu", "Profile Menu",      "Mini Panel",
                                    "Friends Menu",      "Daily Reward Menu", "OWO Menu"};
const char* const kGameSet[] = {"Game HUD", "Pause Menu", "Revive Menu", "Game Over Menu",
                                "Simple Shop Menu"};

}  // namespace

// First cut: every state operation shows or hides its menu at once.
void HUD_Manager::MainMenuPanelState(bool state) {
    SetState("Main Menu - Panel", state);
}
void HUD_Manager::MainMenuFadeState(bool state) {
    SetState("Main Menu - Fade", state);
}
void HUD_Manager::GameHudState(bool state) {
    SetState("Game HUD", state);
}
void HUD_Manager::PauseState(bool state) {
    SetState("Pause Menu", state);
}
void HUD_Manager::RevivePlayerState(bool state) {
    SetState("Revive Menu", state);
}
void HUD_Manager::GameOverState(bool state) {
    SetState("Game Over Menu", state);
}
void HUD_Manager::SimpleShopMenuState(bool state) {
    simpleShopOpen = state;
    SetState("Simple Shop Menu", state);
}
void HUD_Manager::OptionsState(bool state) {
    SetState("Options Menu", state);
}
void HUD_Manager::CreditsState(bool state) {
    SetState("Credits Menu", state);
}
// StoreState: HUD_Manager.Store.cpp.
void HUD_Manager::LeaderboardState(bool state) {
    SetState("Leaderboard Menu", state);
}
void HUD_Manager::ProfileState(bool state) {
    SetState("Profile Menu", state);
}
void HUD_Manager::FriendsState(bool state) {
    SetState("Friends Menu", state);
}
void HUD_Manager::MiniPanelState(bool state) {
    SetState("Mini Panel", state);
}
void HUD_Manager::UnlockPanelState(bool state) {
    SetState("Unlock Panel", state);
}
void HUD_Manager::OWOPanelState(bool state) {
    SetState("OWO Menu", state);
}
void HUD_Manager::OWOMiniPanelState(bool state) {
    SetState("OWO Menu", state);
}

bool HUD_Manager::MenuState(const std::string& menu, bool state) {
    for (const char* m : kMainMenuSet)
        if (menu == m) {
            SetState(menu, state);
            return true;
        }
    for (const char* m : kGameSet)
        if (menu == m) {
            SetState(menu, state);
            return true;
        }
    if (menu == "Unlock Panel") {
        UnlockPanelState(state);
        return true;
    }
    return false;
}

void HUD_Manager::CompleteMainMenuState(bool active) {
    for (const char* m : kMainMenuSet) {
        if (active)
            CreateMenu(m, "menu");
        else
            DestroyMenu(m);
    }
}

void HUD_Manager::CompleteGameState(bool active) {
    for (const char* m : kGameSet) {
        if (active)
            CreateMenu(m, "game");
        else
            DestroyMenu(m);
    }
}

Routine HUD_Manager::StartMenu() {
    CompleteMainMenuState(true);
    co_await wait::nextFrame();
    MainMenuPanelState(true);
    MainMenuFadeState(true);
}

Routine HUD_Manager::DeactivateObjDelay(Ref<GameObject> obj) {
    co_await wait::realSeconds(0.25f);
    if (GameObject* g = obj.get())
        g->setActive(false);
}

Routine HUD_Manager::TextError(Ref<GameObject>, std::string) {
    co_return;
}

}  // namespace tobrin
