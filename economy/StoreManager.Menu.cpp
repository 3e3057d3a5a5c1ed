// StoreManager: the store menu's sections. The item rows, the previews and the avatar pages'
// rows are built by later steps into the empty places the menu leaves for them.
#include <string>

#include "economy/AdvertManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/io/Bundle.h"
#include "platform/render/Animator.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;

namespace {

const Color kPageOn{1, 0.82f, 0.25f, 1};
const Color kPageOff{0.34f, 0.4f, 0.48f, 1};

// Accepts null, so the result of a failed findObject can be passed straight in, and skips the call
// when the object already has the wanted state.
void setActive(GameObject* g, bool active) {
    if (g && g->activeSelf() != active)
        g->setActive(active);
}

// A name that finds no text is passed over without a log line.
void setText(GameObject* screen, const char* name, const std::string& text) {
    if (UiText* t = Ui::find<UiText>(screen, name))
        t->text = text;
}

// A signed-in account that is not anonymous.
bool registeredAccount() {
    // With no FirebaseManager or no user this is false, which keeps the username panel hidden in
    // SetSection.
    const FirebaseManager* fb = FirebaseManager::instance.get();
    return fb && fb->user && !fb->user->anonymous;
}

}  // namespace

// Shows one section, hides the others and prepares the shown one. The Buying call sets the flag
// that kindSelected reads, so the buy methods act on this section; skins, hats and friends also
// move their selection to the equipped item. An index outside 0 to kSections - 1 changes nothing.
void StoreManager::SetSection(int32_t index) {
    if (index < 0 || index >= kSections) {
        Log::warning("StoreManager: there is no store section " + std::to_string(index));
        return;
    }
    currentSection = index;
    GameObject* screen = storeScreen.get();
    for (int32_t i = 0; i < kSections; ++i) {
        const bool shown = i == index;
        // Objects are found by name plus index: section 2 uses "storeSectionButton2" and
        // "storeSection2". A missing object is skipped and the loop goes on.
        if (GameObject* b = Ui::findObject(screen, "storeSectionButton" + std::to_string(i))) {
            if (UiSelectable* s = b->getComponent<UiSelectable>())
                s->interactable = !shown;
            if (GameObject* logo = Ui::findObject(b, "Section Logo")) {
                // The logo's "Selected" look; a flat bar until the animated logos exist.
                setActive(logo, shown);
                if (Animator* a = logo->getComponent<Animator>())
                    a->setBoolIfDefined("Selected", shown);
            }
        }
        setActive(Ui::findObject(screen, "storeSection" + std::to_string(i)), shown);
    }
    // Without a DataManager the selections fall back to index 0 and no skin counts as blocking
    // hats.
    const UserData* r = DataManager::instance ? &DataManager::instance->firebaseGameData : nullptr;
    switch (index) {
        case 0:
            BuyingSkin();
            setText(screen, "unlockedSkins", UpdateUnlockedSkins());
            currentSkinIndex = r ? GetSkinIndex(r->activeSkin) : 0;
            break;
        case 1: {
            // The two hat panels exclude each other: one shows when the worn skin takes no hat,
            // the other in every other case.
            const bool blocked = r && hatInfo.SkinHasHatsBlocked(r->activeSkin);
            setActive(Ui::findObject(screen, "hatUnavailableSkin"), blocked);
            setActive(Ui::findObject(screen, "hatAvailableSkin"), !blocked);
            BuyingHat();
            setText(screen, "unlockedHats", UpdateUnlockedHats());
            currentHatIndex = r ? GetHatIndex(r->activeHat) : 0;
            break;
        }
        case 2:
            currentFriendIndex = r ? GetFriendIndex(r->activeFriend) : 0;
            BuyingFriend();
            setText(screen, "unlockedFriends", UpdateUnlockedFriends());
            break;
        case 3:
            BuyingIcon();
            // The page's rows are rebuilt when the section shows.
            if (GameObject* rows = Ui::findObject(screen, "storeIconContainer"))
                for (size_t i = 0; i < rows->childCount(); ++i)
                    GameObject::destroy(rows->child(i));
            setText(screen, "unlockedAvatars", UpdateUnlockedAvatars());
            break;
        default: {
            // Currency has no selected item: once this flag is set, kindSelected returns false and
            // the item purchases stop there.
            BuyingCurrency();
            UpdateBuyGoldButtons(screen);
            if (currencySectionShown)
                currencySectionShown();
            setActive(Ui::findObject(screen, "storeChangeUsernamePanel"), registeredAccount());
            const AdvertManager* ads = AdvertManager::instance.get();
            // Tested only when the section is set; this method does not follow a video that
            // finishes loading later.
            setActive(Ui::findObject(screen, "dailyGemContainer"),
                      ads && ads->adsEnabled && ads->RewardedVideoLoaded());
            break;
        }
    }
}

// Stores the index unchecked, even when the tab container is missing; kindSelected checks the
// range when the page is used. Tabs are matched by child order, so child i must be the tab of page
// i.
void StoreManager::SetAvatarSection(int32_t index) {
    currentAvatarPage = index;
    GameObject* pages = Ui::findObject(storeScreen.get(), "avatarPageContainer");
    if (!pages)
        return;
    for (size_t i = 0; i < pages->childCount(); ++i)
        if (UiImage* img = pages->child(i)->getComponent<UiImage>())
            img->color = static_cast<int32_t>(i) == index ? kPageOn : kPageOff;
}

// Steps one page and wraps at both ends: with 3 pages, next from page 2 gives 0 and back from page
// 0 gives 2.
void StoreManager::ChangeAvatarSection(bool next) {
    const int32_t pages = static_cast<int32_t>(avatarPages.size());
    if (pages == 0)
        return;
    int32_t page = currentAvatarPage + (next ? 1 : -1);
    if (page >= pages)
        page = 0;
    else if (page < 0)
        page = pages - 1;
    // The new page is set first, then the rows of the old one are destroyed so that they do not
    // stay under the new tab.
    SetAvatarSection(page);
    if (GameObject* rows = Ui::findObject(storeScreen.get(), "storeIconContainer"))
        for (size_t i = 0; i < rows->childCount(); ++i)
            GameObject::destroy(rows->child(i));
}

// Draws the current reward line. PlayReward has to set unlockPivot_, unlockText_ and
// unlockPicture_ before calling this, since nothing here works them out.
void StoreManager::ShowUnlockLine() const {
    GameObject* panel = unlockScreen.get();
    if (!panel)
        return;
    static const char* const kPivots[][2] = {{"skin", "unlockPanelSkin"},
                                             {"hat", "unlockPanelHat"},
                                             {"avatar", "unlockPanelAvatar"},
                                             {"friend", "unlockPanelFriend"}};
    // Gold and gem lines carry the "avatar" pivot too, so they share that panel and its picture.
    for (const auto& p : kPivots)
        setActive(Ui::findObject(panel, p[1]), unlockPivot_ == p[0]);
    setText(panel, "unlockText", unlockText_);
    // The line's picture: its sprite when the bundle had one, else a disc of the currency's
    // colour (or a plain box) until the pictures exist.
    UiImage* picture = Ui::find<UiImage>(panel, "unlockPanelAvatarImage");
    if (!picture || unlockPivot_ != "avatar")
        return;
    using T = StoreReward::StoreRewardType;
    // A negative viewingReward turns into a huge size_t, so the one comparison below rejects both
    // ends of the range and falls back to Avatar.
    const size_t line = static_cast<size_t>(viewingReward);
    const T type =
        line < unlockingRewardIndex.size() ? unlockingRewardIndex[line].rewardType : T::Avatar;
    // The same choice of bundle as in PlayReward, which has already waited for the picture; the
    // two must stay in step or the sprite is not found here.
    Bundle* b = !unlockPicture_.empty() && bundles
                    ? bundles->get(type == T::Avatar ? "avatar" : "scene")
                    : nullptr;
    const SpriteAsset* sprite = b ? b->load<SpriteAsset>(unlockPicture_) : nullptr;
    picture->setSprite(sprite);
    picture->shape = sprite || type == T::Avatar ? UiImage::Shape::Box : UiImage::Shape::Circle;
    picture->color = sprite              ? Color{1, 1, 1, 1}
                     : type == T::Gems   ? gemsColor
                     : type == T::Avatar ? kPageOff
                                         : goldColor;
}

}  // namespace tobrin
