// HUDButtons: the game-over menu's buttons.
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

// ---- Game-over menu ----

void HUDButtons::GameOverMenu_RestartButton() {
    // Each manager is looked up on its own, so a missing HUD does not stop the restart. The
    // restart buttons are switched off before the request, and the sound is asked for either way.
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(false);
    if (GameManager* gm = run())
        gm->RestartGame();
    sound("HudButtonPress");
}

void HUDButtons::GameOverMenu_MainMenuButton() {
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(false);
    if (GameManager* gm = run())
        gm->ReturnMainMenu();
    sound("HudButtonPress");
}

}  // namespace tobrin
