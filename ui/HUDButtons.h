#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The handlers of a run screen's buttons (one component on each menu's root): every button
// names one of these operations, which pass the press on to the run and the runner. When a
// menu is created its component registers under the menu's name.
class HUDButtons : public platform::Component {
public:
    PLATFORM_COMPONENT(HUDButtons, platform::Component)

    // Gems paid for a revive (the store's price; the store owns it once it exists).
    static constexpr int32_t kResurrectionGemCost = 5;

    static inline platform::Ref<HUDButtons> gameHudInstance;
    static inline platform::Ref<HUDButtons> pauseMenuInstance;
    static inline platform::Ref<HUDButtons> reviveMenuInstance;
    static inline platform::Ref<HUDButtons> gameOverMenuInstance;
    static inline platform::Ref<HUDButtons> mainMenuInstance;

    void awake() override;
    void start() override;

    // Game HUD.
    void Game_PauseButton();
    void Game_DashButton();
    void Game_JumpButtonDown();
    void Game_JumpButton_Up();
    void Game_PlayStart();
    void Game_AdvertRevive();
    // Pause menu.
    void PauseMenu_ExitButton();
    void PauseMenu_RestartButton();
    void PauseMenu_MainMenuButton();
    // Game-over menu.
    void GameOverMenu_RestartButton();
    void GameOverMenu_MainMenuButton();
    // Revive menu.
    void ReviveMenu_ExitButton();
    void ReviveMenu_WatchVideo();
    void ReviveMenu_GemsRevive();
    void ReviveMenu_FreeRevive();

    // Achievements menu.
    void AchievementsMenu_Close();
    // Main menu: the marker "achievementsWarning" shows while an achievement waits to be
    // claimed. Refreshed when the menu is created and when an achievement completes.
    void AchievementWarningCheck();

    // Recorded input is being replayed: the run buttons are ignored.
    static bool ReplayingInput();

private:
    void handle(const char* message, void (HUDButtons::*handler)());
};

}  // namespace tobrin
