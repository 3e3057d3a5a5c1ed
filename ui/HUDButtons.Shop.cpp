// HUDButtons: the simple shop's buttons (gold packs bought with gems during a run).
#include "audio/SoundManager.h"
#include "economy/StoreManager.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

namespace {
void sound(const char* clip) {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(clip, 1, 0);
}
}  // namespace

int32_t HUDButtons::ResurrectionGemCost() {
    const StoreManager* store = StoreManager::instance.get();
    // The live store's price wins. Without a store the default applies, so ReviveMenu_GemsRevive
    // has a cost to compare with in either case.
    return store ? store->resurrectionGemCost : StoreManager::kDefaultResurrectionGemCost;
}

void HUDButtons::StoreMenu_BuyGold(int32_t index) {
    sound("HudButtonPress");
    if (StoreManager* store = StoreManager::instance.get())
        store->BuyGold(index);
}

void HUDButtons::StoreMenu_ExitButton() {
    // One exit handler serves both shops. If the simple shop is open, only that one closes;
    // otherwise the full store does. The h declared in this condition is still in scope in the
    // else branch.
    if (HUD_Manager* h = hud(); h && h->IsOpen("Simple Shop Menu"))
        h->SetState("Simple Shop Menu", false);
    else if (h)
        h->SetState("Store Menu", false);
    sound("HudReturnPress");
}

}  // namespace tobrin
