#include "ui/HUDButtons.h"

#include "core/GameManager.h"
#include "economy/AdvertManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiSelectable.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

GameManager* run() {
    return GameManager::instance.get();
}
HUD_Manager* hud() {
    return HUD_Manager::instance.get();
}
PlayerController* runner() {
    return HUDButtons::ReplayingInput() ? nullptr : PlayerController::instance.get();
}

}  // namespace

bool HUDButtons::ReplayingInput() {
    const InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    return recorder && recorder->inputFrameState == InputFrame_Manager::InputFrameState::Playing;
}

void HUDButtons::awake() {
    const std::string& name = gameObject()->name();
    if (name == "Game HUD")
        gameHudInstance = this;
    else if (name == "Pause Menu")
        pauseMenuInstance = this;
    else if (name == "Revive Menu")
        reviveMenuInstance = this;
    else if (name == "Game Over Menu")
        gameOverMenuInstance = this;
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
}

void HUDButtons::handle(const char* message, void (HUDButtons::*handler)()) {
    onMessage(message, [this, handler] { (this->*handler)(); });
}

// ---- Game HUD ----

void HUDButtons::Game_PauseButton() {
    if (HUD_Manager* h = hud())
        h->restartButtonsInteractable = true;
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
        h->reviveVideoContainerShown = false;
    if (GameManager* gm = run()) {
        gm->PlayPressed();  // back to the catch's or the cinematic's slow motion, if one plays
        return;
    }
    if (HUD_Manager* h = hud()) {
        h->playButtonContainerShown = false;
        h->playButtonInteractable = false;
        h->Refresh();
    }
    Time::setTimeScale(1);
}

void HUDButtons::Game_AdvertRevive() {
    if (HUD_Manager* h = hud()) {
        h->playButtonContainerShown = false;
        h->reviveVideoContainerShown = false;
        if (GameObject* b = h->Element("Game HUD", "advertReviveButton"))
            if (UiSelectable* s = b->getComponent<UiSelectable>())
                s->interactable = false;
        h->Refresh();
    }
    if (GameManager* gm = run())
        gm->RevivePlayer(true);
}

// ---- Pause menu ----

void HUDButtons::PauseMenu_ExitButton() {
    if (GameManager* gm = run())
        gm->PauseGame();
}

void HUDButtons::PauseMenu_RestartButton() {
    if (GameManager* gm = run())
        gm->RestartGame();
    if (HUD_Manager* h = hud())
        h->restartButtonsInteractable = false;
}

void HUDButtons::PauseMenu_MainMenuButton() {
    // The main menu does not exist yet: its button stays shown but not interactable.
    Log::info("HUDButtons: no main menu to return to yet");
}

// ---- Game-over menu ----

void HUDButtons::GameOverMenu_RestartButton() {
    if (HUD_Manager* h = hud())
        h->restartButtonsInteractable = false;
    if (GameManager* gm = run())
        gm->RestartGame();
}

void HUDButtons::GameOverMenu_MainMenuButton() {
    Log::info("HUDButtons: no main menu to return to yet");
}

// ---- Revive menu ----

void HUDButtons::ReviveMenu_ExitButton() {
    if (GameManager* gm = run())
        gm->EndGame();
}

void HUDButtons::ReviveMenu_WatchVideo() {
    if (HUD_Manager* h = hud())
        if (GameObject* b = h->Element("Revive Menu", "reviveVideoButton"))
            if (UiSelectable* s = b->getComponent<UiSelectable>())
                s->interactable = false;
    if (GameManager* gm = run())
        gm->WatchVideo();
}

void HUDButtons::ReviveMenu_GemsRevive() {
    DataManager* data = DataManager::instance.get();
    GameManager* gm = run();
    if (!data || !gm)
        return;
    int32_t& gems = data->firebaseGameData.totalGems;
    if (gems >= kResurrectionGemCost) {
        gm->RevivePlayer(true);
        gems -= kResurrectionGemCost;
        data->Call_Firebase_Save_Game();
    } else if (DataManager::GetDevice() != DataManager::Device::Windows) {
        // Only a shop that exists is opened: an open state without its screen would hold the
        // revive countdown for good.
        HUD_Manager* h = hud();
        if (h && h->Menu("Simple Shop Menu"))
            h->SetState("Simple Shop Menu", true);
        else
            Log::info("HUDButtons: too few gems for a revive, and no shop to open");
    }
}

void HUDButtons::ReviveMenu_FreeRevive() {
    if (GameManager* gm = run())
        gm->RevivePlayer(true);
    if (AdvertManager* ads = AdvertManager::instance.get())
        ads->currentReward = AdvertManager::RewardType::None;
}

}  // namespace tobrin
