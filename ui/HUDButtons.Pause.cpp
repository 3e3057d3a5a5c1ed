// HUDButtons: the pause menu's buttons.
#include "platform/base/Log.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

// ---- Pause menu ----

void HUDButtons::PauseMenu_ExitButton() {
    if (GameManager* gm = run())
        gm->PauseGame();
}

void HUDButtons::PauseMenu_RestartButton() {
    if (GameManager* gm = run())
        gm->RestartGame();
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(false);
}

void HUDButtons::PauseMenu_MainMenuButton() {
    // The main menu does not exist yet: its button stays shown but not interactable.
    Log::info("HUDButtons: no main menu to return to yet");
}

}  // namespace tobrin
