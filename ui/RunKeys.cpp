#include "ui/RunKeys.h"

#include "core/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

void RunKeys::update() {
    GameManager* gm = GameManager::instance.get();
    HUD_Manager* hud = HUD_Manager::instance.get();
    if (!gm || !Input::current())
        return;
    if (Input::getKeyDown(Key::P) && (gm->inGame || gm->pauseState))
        gm->PauseGame();
    // The in-game Play button: shown after a resume or a restart, it sets the game going again.
    if (Input::getKeyDown(Key::Return) && hud && hud->PlayButtonInteractable() &&
        Time::timeScale() == 0) {
        if (HUDButtons* buttons = HUDButtons::gameHudInstance.get())
            buttons->Game_PlayStart();  // the same as pressing it: its overlay goes too
        else
            gm->PlayPressed();
    }
    if (Input::getKeyDown(Key::R) && (gm->pauseState || (hud && hud->IsOpen("Game Over Menu"))))
        gm->RestartGame();
    // The main menu's daily reward button, outside a run: D opens the menu or closes it.
    if (Input::getKeyDown(Key::D) && hud && !gm->inGame) {
        if (hud->dailyRewardState)
            HUDButtons::CloseDailyReward();
        else
            HUDButtons::OpenDailyReward();
    }
}

}  // namespace tobrin
