// HUDButtons: the pause menu's buttons.
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

// ---- Pause menu ----

void HUDButtons::PauseMenu_ExitButton() {
    if (GameManager* gm = run())
        gm->PauseGame();  // toggles: the run goes on
    sound("HudReturnPress");
}

void HUDButtons::PauseMenu_RestartButton() {
    if (GameManager* gm = run())
        gm->RestartGame();
    sound("HudButtonPress");
    // The buttons are switched off after the restart has been requested, and also when there is no
    // GameManager to ask.
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(false);
}

void HUDButtons::PauseMenu_MainMenuButton() {
    if (GameManager* gm = run())
        gm->ReturnMainMenu();
    sound("HudButtonPress");
    if (HUD_Manager* h = hud()) {
        // Besides the restart buttons, the game-over state is cleared on the way out, so that
        // screen is not left set in the main menu.
        h->GameOverState(false);
        h->EnableRestartButtons(false);
    }
}

}  // namespace tobrin
