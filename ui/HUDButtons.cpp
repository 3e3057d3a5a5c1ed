#include "ui/HUDButtons.h"

#include "economy/StoreManager.h"
#include "platform/core/GameObject.h"
#include "player/InputFrame_Manager.h"

namespace tobrin {
using namespace platform;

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
    else if (name == "Revive Menu") {
        reviveMenuInstance = this;
        StoreManager::reviveScreen = gameObject();
    } else if (name == "Game Over Menu") {
        gameOverMenuInstance = this;
    } else if (name == "Simple Shop Menu") {
        simpleShopMenuInstance = this;
        StoreManager::simpleShopScreen = gameObject();
    }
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
    handle("StoreMenu_SkinSection_BuyGold", &HUDButtons::StoreMenu_SkinSection_BuyGold);
    handle("StoreMenu_SkinSection_BuyGems", &HUDButtons::StoreMenu_SkinSection_BuyGems);
    handle("StoreMenu_SkinSection_BuyFree", &HUDButtons::StoreMenu_SkinSection_BuyFree);
    handle("StoreMenu_HatSection_BuyGold", &HUDButtons::StoreMenu_HatSection_BuyGold);
    handle("StoreMenu_HatSection_BuyGems", &HUDButtons::StoreMenu_HatSection_BuyGems);
    handle("StoreMenu_HatSection_BuyFree", &HUDButtons::StoreMenu_HatSection_BuyFree);
    handle("StoreMenu_FriendSection_BuyGold", &HUDButtons::StoreMenu_FriendSection_BuyGold);
    handle("StoreMenu_FriendSection_BuyGems", &HUDButtons::StoreMenu_FriendSection_BuyGems);
    handle("StoreMenu_FriendSection_BuyFree", &HUDButtons::StoreMenu_FriendSection_BuyFree);
    handle("MiniPanel_Buy_Gold", &HUDButtons::MiniPanel_Buy_Gold);
    handle("MiniPanel_Buy_Gems", &HUDButtons::MiniPanel_Buy_Gems);
    handle("MiniPanel_Buy_Close", &HUDButtons::MiniPanel_Buy_Close);
    handle("StoreMenu_CloseBuyPanels", &HUDButtons::StoreMenu_CloseBuyPanels);
    handle("MiniPanel_Close_HatError", &HUDButtons::MiniPanel_Close_HatError);
    handle("UnlockPanel_ExitButton", &HUDButtons::UnlockPanel_ExitButton);
    handle("StoreMenu_ExitButton", &HUDButtons::StoreMenu_ExitButton);
    // One message per gold pack: a button's message carries no argument.
    for (int32_t i = 1; i <= 6; ++i)
        onMessage("StoreMenu_BuyGold" + std::to_string(i), [this, i] { StoreMenu_BuyGold(i); });
}

void HUDButtons::handle(const char* message, void (HUDButtons::*handler)()) {
    onMessage(message, [this, handler] { (this->*handler)(); });
}

}  // namespace tobrin
