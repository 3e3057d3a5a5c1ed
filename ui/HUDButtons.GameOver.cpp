// HUDButtons: the game-over menu's buttons.
#include "platform/base/Log.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

// ---- Game-over menu ----

void HUDButtons::GameOverMenu_RestartButton() {
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(false);
    if (GameManager* gm = run())
        gm->RestartGame();
}

void HUDButtons::GameOverMenu_MainMenuButton() {
    Log::info("HUDButtons: no main menu to return to yet");
}

}  // namespace tobrin
