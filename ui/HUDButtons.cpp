#include "ui/HUDButtons.h"

#include "economy/AchievementsManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Ui.h"
#include "player/InputFrame_Manager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

bool HUDButtons::ReplayingInput() {
    const InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    return recorder && recorder->inputFrameState == InputFrame_Manager::InputFrameState::Playing;
}

void HUDButtons::awake() {
    registerStore();
    registerDailyReward();
    registerMainMenu();
    registerOptions();
    registerSocial();
    registerStoreMenu();
    const std::string& name = gameObject()->name();
    if (name == "Game HUD")
        gameHudInstance = this;
    else if (name == "Pause Menu")
        pauseMenuInstance = this;
    else if (name == "Revive Menu")
        reviveMenuInstance = this;
    else if (name == "Game Over Menu")
        gameOverMenuInstance = this;
    else if (name == "Main Menu")
        mainMenuInstance = this;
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

void HUDButtons::start() {
    if (mainMenuInstance.get() == this)
        AchievementWarningCheck();
}

void HUDButtons::AchievementsMenu_Close() {
    if (HUD_Manager* hud = HUD_Manager::instance.get())
        hud->AchievementsState(false);
}

void HUDButtons::AchievementWarningCheck() {
    GameObject* warning = Ui::findObject(gameObject(), "achievementsWarning");
    const AchievementsManager* achievements = AchievementsManager::instance.get();
    const bool show = achievements && achievements->AnyClaimable();
    if (warning && warning->activeSelf() != show)
        warning->setActive(show);
}

void HUDButtons::handle(const char* message, void (HUDButtons::*handler)()) {
    onMessage(message, [this, handler] { (this->*handler)(); });
}

}  // namespace tobrin
