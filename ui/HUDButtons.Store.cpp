// HUDButtons: the store's buttons: the sections, the sections' buy buttons, the confirmation,
// the hat error, the unlock panel, the gold packs of the store and of the run's simple shop,
// and the exit of the achievements menu.
#include "audio/SoundManager.h"
#include "economy/AdvertManager.h"
#include "economy/DailyRewardManager.h"
#include "economy/StoreManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/io/Assets.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/HUDButtons.Shared.h"
#include "ui/SocialMenus.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

int32_t HUDButtons::ResurrectionGemCost() {
    const StoreManager* store = StoreManager::instance.get();
    return store ? store->resurrectionGemCost : StoreManager::kDefaultResurrectionGemCost;
}

namespace {
// May return null, since the store manager can be absent, so callers here test the result before
// they use it.
StoreManager* store() {
    return StoreManager::instance.get();
}
// A section's buy button: the button sound, the section's kind, then the purchase step.
void sectionBuy(void (StoreManager::*kind)(), void (StoreManager::*step)()) {
    sound("HudButtonPress");
    // The kind has to be set first: the step takes no argument, so it can learn what is being
    // bought only from the store's own state. The hat section's gold button, for example, runs
    // BuyingHat and then OpenBuyWithGoldPanel.
    if (StoreManager* s = store()) {
        (s->*kind)();
        (s->*step)();
    }
}
}  // namespace

// Runs from awake on each menu that carries this component. The object's name decides only which
// screens are handed to the store manager; the handlers below are bound whatever the name is.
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

// The index is the number at the end of the button's message and is passed on unchanged, so packs
// count from 1: StoreMenu_BuyGold3 asks for BuyGold(3).
void HUDButtons::StoreMenu_BuyGold(int32_t index) {
    sound("HudButtonPress");
    if (StoreManager* store = StoreManager::instance.get())
        store->BuyGold(index);
}

void HUDButtons::StoreMenu_ExitButton() {
    // Closes one layer per press. With the simple shop over the store, this press closes the shop
    // and leaves the store open; StoreState is reached only when neither the flag nor IsOpen
    // reports the shop.
    if (HUD_Manager* h = hud()) {
        // The shop lies over the store (opened from the revive menu or a short purchase).
        if (h->simpleShopOpen || h->IsOpen("Simple Shop Menu"))
            h->SimpleShopMenuState(false);
        else
            h->StoreState(false);
    }
    sound("HudReturnPress");
}

// ---- Store menu sections, the unlock panel and the achievements menu's exit ----

namespace {

// Accepts the bare name or the name with a single suffix: "Unlock Panel" and "Unlock Panel(Clone)"
// match, a longer name such as "Unlock Panel 2" does not.
bool named(const std::string& name, const char* menu) {
    return name == menu || name == std::string(menu) + "(Clone)";
}

// Writes only on a change, so an object already in the wanted state is not switched again. A null
// object is ignored, which lets callers pass a failed lookup straight in.
void setActive(GameObject* g, bool active) {
    if (g && g->activeSelf() != active)
        g->setActive(active);
}

void setInteractable(GameObject* g, bool on) {
    if (UiSelectable* s = g ? g->getComponent<UiSelectable>() : nullptr)
        s->interactable = on;
}

// A body of the menus: the template made under `pivot` at the store's unlock placement.
GameObject* makeBody(TemplateAsset* body, GameObject* pivot, const StoreManager* s) {
    if (!body || !pivot)
        return nullptr;
    GameObject* g = Templates::instantiate(body, Vec3{}, Vec3{}, pivot);
    // The pose is set after the parenting and in local values, so it is relative to the pivot.
    // Without a store the body keeps the pose it was instantiated with.
    if (g && s) {
        g->transform().setLocalPosition(s->tobrinPositionUnlock);
        g->transform().setLocalEulerAngles(s->tobrinRotationUnlock);
        g->transform().setLocalScale(s->tobrinScaleUnlock);
    }
    return g;
}

}  // namespace

void HUDButtons::registerStoreMenu() {
    GameObject* self = gameObject();
    const std::string& name = self->name();
    StoreManager* s = store();
    if (named(name, "Store Menu")) {
        storeMenuInstance = this;
        StoreManager::storeScreen = self;
        // The store's set-up: one indicator per avatar page.
        if (GameObject* pages = Ui::findObject(self, "avatarPageContainer"); pages && s) {
            const size_t count = s->avatarPages.size();
            for (size_t i = 0; i < count; ++i) {
                GameObject* dot = GameObject::create("Page " + std::to_string(i));
                dot->setParent(pages);
                UiRect* r = dot->addComponent<UiRect>();
                r->sizeDelta = {18, 18};
                // Centres the row on the container: four pages give offsets of -45, -15, 15 and
                // 45, three give -30, 0 and 30. With no pages count - 1 would wrap round, but the
                // loop body never runs then.
                r->anchoredPosition = {(static_cast<float>(i) - (count - 1) * 0.5f) * 30, 0};
                dot->addComponent<UiImage>()->shape = UiImage::Shape::Circle;
            }
            s->SetAvatarSection(s->currentAvatarPage);
        }
        // The video's gems: the reward, a space, the currency's name.
        if (UiText* t = Ui::find<UiText>(self, "dailyGemsRewardText")) {
            const AdvertManager* ads = AdvertManager::instance.get();
            const int32_t gems = ads ? ads->dailyVideoGemsReward : 0;
            // Zero takes the singular text as well, so a missing advert manager shows 0 with the
            // singular name; 2 or more take the plural.
            t->text = std::to_string(gems) + " " +
                      TranslateManager::GetString(gems <= 1 ? "general_gems_sing" : "general_gems");
        }
        // The callback is static and can outlive this menu, so it holds a Ref, which reads null
        // once the menu is destroyed, instead of a bare this. A store menu made later replaces the
        // callback with its own.
        Ref<HUDButtons> menu = this;
        StoreManager::currencySectionShown = [menu] {
            if (HUDButtons* b = menu.get())
                b->startRoutine(b->TimeStampFix(false, true));
        };
    } else if (named(name, "Unlock Panel")) {
        unlockPanelInstance = this;
        StoreManager::unlockScreen = self;
        // The bodies shown for a skin or a friend; made once, with the panel.
        if (const GameManager* gm = run()) {
            tobrinUnlockSkinBody =
                makeBody(gm->tobrinSkins.get(), Ui::findObject(self, "unlockPanelSkinPivot"), s);
            friendUnlockBody = makeBody(gm->friendHudPrefab.get(),
                                        Ui::findObject(self, "unlockPanelFriendPivot"), s);
        }
    } else if (named(name, "Achievements Menu")) {
        achievementsMenuInstance = this;
    }
    // Section messages count from 0, unlike the gold packs. The lambda copies i because the loop
    // variable is gone when the button is pressed.
    for (int32_t i = 0; i < StoreManager::kSections; ++i)
        onMessage("StoreMenu_SetSectionButton" + std::to_string(i),
                  [this, i] { StoreMenu_SetSectionButton(i); });
    handle("StoreMenu_ChangeUsername", &HUDButtons::StoreMenu_ChangeUsername);
    handle("StoreMenu_WatchVideo", &HUDButtons::StoreMenu_WatchVideo);
    onMessage("StoreMenu_SwapAvatarSection0", [this] { StoreMenu_SwapAvatarSection(false); });
    onMessage("StoreMenu_SwapAvatarSection1", [this] { StoreMenu_SwapAvatarSection(true); });
    handle("StoreMenu_CloseBigAvatar", &HUDButtons::StoreMenu_CloseBigAvatar);
    handle("AchievementsMenu_ExitButton", &HUDButtons::AchievementsMenu_ExitButton);
}

void HUDButtons::StoreMenu_SetSectionButton(int32_t index) {
    sound("HudButtonPress");
    if (StoreManager* s = store())
        s->SetSection(index);
}

void HUDButtons::StoreMenu_ChangeUsername() {
    sound("HudButtonPress");
    // The mini panel's user-name page, alone, filled with the name and its confirm button on.
    mini_panel::SummonUsernameChange();
}

void HUDButtons::StoreMenu_WatchVideo() {
    // Turned off before the video is asked for, because the routine below may have to wait for the
    // server's time and a second press could come in between.
    setInteractable(Ui::findObject(gameObject(), "videoAdButton"), false);
    if (AdvertManager* ads = AdvertManager::instance.get())
        ads->ShowRewardedVideo(AdvertManager::RewardType::Gems);
    // One pass that moves the allowed time forward. A repeating pass already running for the
    // currency section reads the stored time anew each round and so picks up the new value.
    startRoutine(TimeStampFix(true, false));
}

Routine HUDButtons::TimeStampFix(bool add, bool repeat) {
    while (true) {
        if (FirebaseManager* fb = FirebaseManager::instance.get()) {
            RoutineHandle fetch = fb->startRoutine(fb->GetTimeStamp());
            co_await fetch;
        }
        // Looked up again because the manager may have gone away during the wait. Without one the
        // time counts as 0, so a stored time above 0 keeps the button off.
        const FirebaseManager* fb = FirebaseManager::instance.get();
        const int32_t now = fb ? fb->presentTimeStamp : 0;
        DataManager* data = DataManager::instance.get();
        if (add && data) {
            const DailyRewardManager* daily = DailyRewardManager::instance.get();
            const int32_t margin = daily ? daily->dailyVideoAdTimeStampMargin : 0;
            // With a present time of 1000 and a margin of 300 the video is allowed again at 1300.
            // Without a daily reward manager the margin is 0 and the button comes back in this
            // same pass.
            data->firebaseDailyRewardData.videoMinTimeStamp = now + margin;
            data->Call_Firebase_Save_DailyReward();
        }
        // Cleared after the first pass; otherwise a repeating routine would push the allowed time
        // forward each round and the countdown would never end.
        add = false;
        const int32_t next = data ? data->firebaseDailyRewardData.videoMinTimeStamp : 0;
        GameObject* button = Ui::findObject(gameObject(), "videoAdButton");
        GameObject* label = Ui::findObject(button, "Label");
        TranslateText* key = label ? label->getComponent<TranslateText>() : nullptr;
        if (now < next) {
            setInteractable(button, false);
            // The label serves both the countdown and its translated caption. The key is blocked
            // while the countdown stands there, and unblocked before UpdateText brings the caption
            // back.
            if (key)
                key->blocked = true;
            // The subtraction is done in double, so two int32 times far apart cannot overflow. At
            // 1240 with 1300 allowed, 60 is converted.
            if (UiText* t = label ? label->getComponent<UiText>() : nullptr)
                t->text = HUD_Manager::ConvertToTime(static_cast<double>(next) - now);
        } else {
            setInteractable(button, true);
            if (key) {
                key->blocked = false;
                key->UpdateText();
            }
        }
        // Tested after the button is updated, so a single pass still refreshes it. A repeating
        // routine ends here once the player leaves the store or the currency section, or the store
        // manager is gone; currencySectionShown starts a new one.
        const StoreManager* s = store();
        const bool showing = s && s->inStore && s->currentSection == StoreManager::kCurrencySection;
        if (!repeat || !showing)
            co_return;
        // The pause comes on top of the fetch, so passes are at least a second apart. The
        // remaining time is worked out anew from the fetched time instead of being counted down,
        // so slow passes do not add up to an error.
        co_await wait::realSeconds(1);
    }
}

void HUDButtons::StoreMenu_SwapAvatarSection(bool dir) {
    sound("HudButtonPress");
    if (StoreManager* s = store())
        s->ChangeAvatarSection(dir);
}

void HUDButtons::StoreMenu_CloseBigAvatar() {
    setActive(Ui::findObject(gameObject(), "bigAvatarAnim"), false);
    sound("HudReturnPress");
}

// Makes the same call as AchievementsMenu_Close, with the return sound added.
void HUDButtons::AchievementsMenu_ExitButton() {
    if (HUD_Manager* h = hud())
        h->AchievementsState(false);
    sound("HudReturnPress");
}

}  // namespace tobrin
