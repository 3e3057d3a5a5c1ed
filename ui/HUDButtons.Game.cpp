// HUDButtons: the game HUD's buttons.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiSelectable.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

// ---- Game HUD ----

void HUDButtons::Game_PauseButton() {
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(true);
    sound("HudButtonPress");
    if (GameManager* gm = run())
        gm->PauseGame();
}

void HUDButtons::Game_DashButton() {
    if (PlayerController* p = runner())
        p->ButtonDash();
}

void HUDButtons::Game_JumpButtonDown() {
    if (PlayerController* p = runner())
        p->ButtonDownJump();
}

void HUDButtons::Game_JumpButton_Up() {
    if (PlayerController* p = runner())
        p->ButtonUpJump();
}

void HUDButtons::Game_PlayStart() {
    if (HUD_Manager* h = hud())
        h->ShowReviveVideoContainer(false);
    sound("HudPlayPress");
    if (GameManager* gm = run()) {
        gm->PlayPressed();  // back to the catch's or the cinematic's slow motion, if one plays
        return;
    }
    if (HUD_Manager* h = hud()) {
        h->ShowPlayButton(false);
        h->Refresh();
    }
    Time::setTimeScale(1);
}

void HUDButtons::Game_AdvertRevive() {
    if (HUD_Manager* h = hud()) {
        h->ShowPlayButtonContainer(false);
        h->ShowReviveVideoContainer(false);
        if (GameObject* b = h->Element("Game HUD", "advertReviveButton"))
            if (UiSelectable* s = b->getComponent<UiSelectable>())
                s->interactable = false;
        h->Refresh();
    }
    if (GameManager* gm = run())
        gm->RevivePlayer(true);
}

}  // namespace tobrin
