// HUDButtons: the revive menu's buttons.
#include "economy/AdvertManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiSelectable.h"
#include "services/DataManager.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

// ---- Revive menu ----

void HUDButtons::ReviveMenu_ExitButton() {
    if (GameManager* gm = run())
        gm->EndGame();
    sound("HudReturnPress");
}

void HUDButtons::ReviveMenu_WatchVideo() {
    // The button is made unpressable before the video is requested, so a second press cannot ask
    // for another one. It is found through the HUD by menu and element name, and any missing link
    // just skips this step.
    if (HUD_Manager* h = hud())
        if (GameObject* b = h->Element("Revive Menu", "reviveVideoButton"))
            if (UiSelectable* s = b->getComponent<UiSelectable>())
                s->interactable = false;
    if (GameManager* gm = run())
        gm->WatchVideo();
    sound("HudButtonPress");
}

void HUDButtons::ReviveMenu_GemsRevive() {
    DataManager* data = DataManager::instance.get();
    GameManager* gm = run();
    if (!data || !gm)
        return;
    // This is a reference, so the subtraction below changes the player's balance itself, which is
    // then saved.
    int32_t& gems = data->firebaseGameData.totalGems;
    const int32_t cost = ResurrectionGemCost();
    // An exact match is enough: with a cost of 3, a balance of 3 revives and leaves 0, while 2
    // goes on to the shop branch. On Windows that branch is skipped and nothing happens.
    if (gems >= cost) {
        gm->RevivePlayer(true);
        sound("HudButtonPress");
        gems -= cost;
        // The save and the refreshed totals come after the subtraction, so both work with the
        // reduced balance.
        data->Call_Firebase_Save_Game();
        if (StoreManager* store = StoreManager::instance.get())
            store->SetFadeScores();
    } else if (DataManager::GetDevice() != DataManager::Device::Windows) {
        // Only a shop that exists is opened: an open state without its screen would hold the
        // revive countdown for good.
        HUD_Manager* h = hud();
        if (h && h->Menu("Simple Shop Menu"))
            h->SimpleShopMenuState(true);
        else
            Log::info("HUDButtons: too few gems for a revive, and no shop to open");
    }
}

void HUDButtons::ReviveMenu_FreeRevive() {
    if (GameManager* gm = run())
        gm->RevivePlayer(true);
    // The reward type is cleared once the revive has been asked for, so it does not stay set for a
    // later advert.
    if (AdvertManager* ads = AdvertManager::instance.get())
        ads->currentReward = AdvertManager::RewardType::None;
    sound("HudButtonPress");
}

}  // namespace tobrin
