// HUDButtons: the store's buttons: the sections' buy buttons, the confirmation, the hat error,
// the unlock panel, and the gold packs of the store and of the run's simple shop.
#include "audio/SoundManager.h"
#include "economy/StoreManager.h"
#include "platform/core/GameObject.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

int32_t HUDButtons::ResurrectionGemCost() {
    const StoreManager* store = StoreManager::instance.get();
    return store ? store->resurrectionGemCost : StoreManager::kDefaultResurrectionGemCost;
}

namespace {
StoreManager* store() {
    return StoreManager::instance.get();
}
// A section's buy button: the button sound, the section's kind, then the purchase step.
void sectionBuy(void (StoreManager::*kind)(), void (StoreManager::*step)()) {
    sound("HudButtonPress");
    if (StoreManager* s = store()) {
        (s->*kind)();
        (s->*step)();
    }
}
}  // namespace

void HUDButtons::registerStore() {
    const std::string& name = gameObject()->name();
    if (name == "Revive Menu") {
        StoreManager::reviveScreen = gameObject();
    } else if (name == "Simple Shop Menu") {
        simpleShopMenuInstance = this;
        StoreManager::simpleShopScreen = gameObject();
    }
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

void HUDButtons::StoreMenu_SkinSection_BuyGold() {
    sectionBuy(&StoreManager::BuyingSkin, &StoreManager::OpenBuyWithGoldPanel);
}
void HUDButtons::StoreMenu_SkinSection_BuyGems() {
    sectionBuy(&StoreManager::BuyingSkin, &StoreManager::OpenBuyWithGemsPanel);
}
void HUDButtons::StoreMenu_SkinSection_BuyFree() {
    sectionBuy(&StoreManager::BuyingSkin, &StoreManager::BuyFree);
}
void HUDButtons::StoreMenu_HatSection_BuyGold() {
    sectionBuy(&StoreManager::BuyingHat, &StoreManager::OpenBuyWithGoldPanel);
}
void HUDButtons::StoreMenu_HatSection_BuyGems() {
    sectionBuy(&StoreManager::BuyingHat, &StoreManager::OpenBuyWithGemsPanel);
}
void HUDButtons::StoreMenu_HatSection_BuyFree() {
    sectionBuy(&StoreManager::BuyingHat, &StoreManager::BuyFree);
}
void HUDButtons::StoreMenu_FriendSection_BuyGold() {
    sectionBuy(&StoreManager::BuyingFriend, &StoreManager::OpenBuyWithGoldPanel);
}
void HUDButtons::StoreMenu_FriendSection_BuyGems() {
    sectionBuy(&StoreManager::BuyingFriend, &StoreManager::OpenBuyWithGemsPanel);
}
void HUDButtons::StoreMenu_FriendSection_BuyFree() {
    sectionBuy(&StoreManager::BuyingFriend, &StoreManager::BuyFree);
}

void HUDButtons::MiniPanel_Buy_Gold() {
    sound("HudButtonPress");
    if (StoreManager* s = store())
        s->TryToBuyWithGold();
}

void HUDButtons::MiniPanel_Buy_Gems() {
    sound("HudButtonPress");
    if (StoreManager* s = store())
        s->TryToBuyWithGems();
}

void HUDButtons::MiniPanel_Buy_Close() {
    sound("HudReturnPress");
    if (StoreManager* s = store())
        s->CloseBuyPanels();
}

void HUDButtons::StoreMenu_CloseBuyPanels() {
    sound("HudButtonPress");
    if (StoreManager* s = store())
        s->CloseBuyPanels();
}

void HUDButtons::MiniPanel_Close_HatError() {
    if (StoreManager* s = store())
        s->CloseHatError();
}

void HUDButtons::UnlockPanel_ExitButton() {
    sound("HudReturnPress");
    if (StoreManager* s = store())
        s->Next();
}

void HUDButtons::StoreMenu_BuyGold(int32_t index) {
    sound("HudButtonPress");
    if (StoreManager* store = StoreManager::instance.get())
        store->BuyGold(index);
}

void HUDButtons::StoreMenu_ExitButton() {
    if (HUD_Manager* h = hud(); h && h->IsOpen("Simple Shop Menu"))
        h->SetState("Simple Shop Menu", false);
    else if (h)
        h->SetState("Store Menu", false);
    sound("HudReturnPress");
}

// The store menu's sections (the store menu itself opens through the menu manager).
void HUDButtons::registerStoreMenu() {}

}  // namespace tobrin
