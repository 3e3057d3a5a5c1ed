#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "economy/StoreItems.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace platform {
class BundleStore;
}

namespace tobrin {

class UserData;

// The store of the game scene: the catalogue of skins, hats, friends and avatars with their
// prices and festivals, the hat levels, what the player owns and wears (read from the game
// record), granting reward bundles, buying, the gold packs and the currency animations.
class StoreManager : public platform::Component {
public:
    PLATFORM_COMPONENT(StoreManager, platform::Component)

    using Festival = StoreFestival;

    static inline platform::Ref<StoreManager> instance;

    // A gold pack: gems paid for gold.
    struct GoldPack {
        int32_t gems = 0;
        int32_t gold = 0;
    };

    // ---- Catalogue (authored content) ----
    std::vector<StoreItem_Skin> skinCost;
    std::vector<StoreItem_Hat> hatCost;
    std::vector<StoreItem_Friend> friendCost;
    std::vector<AvatarPage> avatarPages;
    std::vector<GoldPack> goldPacks;  // pack 1 first
    Festival currentFestival = Festival::None;
    int32_t publishedSkins = 0;  // non-zero: replaces the counted published skins
    int32_t publishedHats = 0;
    int32_t publishedAvatars = 0;
    int32_t publishedFriends = 0;
    int32_t usernameChangeGemsCost = 100;
    static constexpr int32_t kDefaultResurrectionGemCost = 5;
    int32_t resurrectionGemCost = kDefaultResurrectionGemCost;
    HatInfo hatInfo;
    platform::Color available{0.55f, 1, 0.45f, 1};  // an affordable price on the confirmation
    std::string baseSkin = "Tobrin";                // the skin every player owns and falls back to

    // The highest hat level reached; recomputed from ownership at every start, never stored.
    int32_t currentHatLv = 0;

    // ---- Purchase state ----
    bool buyingSkin = false, buyingHat = false, buyingIcon = false, buyingCurrency = false,
         buyingFriend = false;
    int32_t currentSkinIndex = 0, currentHatIndex = 0, currentFriendIndex = 0;
    int32_t currentAvatarPage = 0, currentIconIndex = 0;
    // The loss animation: running, and asked to stop at its next frame.
    bool adding = false;
    bool end = false;
    // The gain animation (the same pair for gains) and the icons in flight.
    bool gainAdding = false;
    bool gainEnd = false;
    int32_t currency = 0;
    // The unlock panel: the line shown and the lines.
    int32_t viewingReward = 0;
    std::vector<StoreReward> unlockingRewardIndex;

    // Colours of the flying coin and gem icons (their pictures until the art exists).
    platform::Color goldColor{1, 0.82f, 0.23f, 1};
    platform::Color gemsColor{0.22f, 0.84f, 0.96f, 1};

    // The screens the store writes into, registered by the menus when they are created: the
    // store menu, the run's simple shop, the main menu's totals bar and the revive menu.
    static inline platform::Ref<platform::GameObject> storeScreen;
    static inline platform::Ref<platform::GameObject> simpleShopScreen;
    static inline platform::Ref<platform::GameObject> totalsBarScreen;
    static inline platform::Ref<platform::GameObject> reviveScreen;
    // The unlock panel (its pivots and its text).
    static inline platform::Ref<platform::GameObject> unlockScreen;
    // The authored catalogue and hat placements (JSON texts), handed over by the scene's
    // bring-up from the scene bundle before the scene's objects wake.
    static inline std::string catalogueText;
    static inline std::string hatInfoText;
    // Where the unlock panel's pictures are looked up ("avatar", "scene"); may be null.
    static inline platform::BundleStore* bundles = nullptr;
    // The texts shown to the player by key; set by the localisation (keys read as themselves
    // until then).
    static inline std::function<std::string(const std::string& key)> translate;
    static std::string Translate(const std::string& key) {
        return translate ? translate(key) : key;
    }
    // Opens or closes a menu by name ("Mini Panel", "Unlock Panel"); set by the menu manager.
    static inline std::function<void(const std::string& menu, bool open)> menuState;

    // ---- What the screens show (read by the menus and tests) ----
    // The totals as the currency animations show them; they settle on the record's totals.
    int32_t DisplayedCoins() const { return displayedCoins_; }
    int32_t DisplayedGems() const { return displayedGems_; }
    bool UnlockPanelOpen() const { return unlockPanelOpen_; }
    const std::string& UnlockText() const { return unlockText_; }
    // The unlock panel's shown pivot: "skin", "hat", "avatar" or "friend".
    const std::string& UnlockPivot() const { return unlockPivot_; }
    const std::string& UnlockPicture() const { return unlockPicture_; }
    bool ConfirmationOpen() const { return confirmationOpen_; }
    bool ConfirmationForGold() const { return confirmationGold_; }
    const std::string& ConfirmationPriceText() const { return confirmationPrice_; }
    const platform::Color& ConfirmationPriceColor() const { return confirmationPriceColor_; }
    const std::string& BuyingBubbleText() const { return buyingBubble_; }
    bool HatErrorOpen() const { return hatErrorOpen_; }

    void awake() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;
    void load(const nlohmann::json& data) override;
    void lateUpdate() override;

    // Reads a catalogue in its authored form; unreadable entries are logged and skipped.
    void ReadCatalogue(const nlohmann::json& catalogue);
    void ReadHatInfo(const nlohmann::json& info);

    // ---- Currency (static: they work on the data manager's game record) ----
    // `amount` may be negative; the total stays in 0..INT32_MAX (a clamp is logged). Returns
    // the new total, 0 without a data manager. No save, no display.
    static int32_t AddGold(int32_t amount);
    static int32_t AddGems(int32_t amount);
    static int32_t ClampedAdd(int32_t total, int32_t amount);
    // A gain shown with the count-up and flying icons from `startSpawn`: the record changes at
    // once (clamped), is saved when `save`, then the totals animate. Without a store it only
    // adds and saves.
    static void AddCurrencyAnimated(int32_t gold, int32_t gems, platform::GameObject* startSpawn,
                                    bool save);
    // Whether the record holds at least this much of both; takes it at once when it does.
    static bool TakeCurrency(int32_t gold, int32_t gems);

    // ---- Ownership (linear scans of the record's lists) ----
    bool SkinUnlocked(const std::string& code) const;
    bool HatUnlocked(const std::string& code) const;
    bool AvatarUnlocked(const std::string& code) const;
    bool CheckIfIconUnlocked(const std::string& tempIcon) const { return AvatarUnlocked(tempIcon); }
    bool FriendUnlocked(const std::string& code) const;
    bool CheckIfIconEquiped(const std::string& tempIcon) const;
    // The bundle an avatar's picture comes from: "avatar" for the default (empty) and the store
    // avatars, "achievements" for an achievement's badge.
    std::string AvatarBundle(const std::string& name) const;
    // Brings a loaded record in line with the catalogue: negative totals become 0, the base
    // skin is owned, an equipped skin, hat or friend the catalogue or the owned list lacks falls
    // back to the default (base skin, no hat, no friend). Each repair is logged. Returns
    // whether anything changed.
    bool RepairRecord(UserData& record) const;

    // ---- Index lookups: first item of that name, 0 when none ----
    int32_t GetSkinIndex(const std::string& tempSkin) const;
    int32_t GetHatIndex(const std::string& tempHat) const;
    int32_t GetFriendIndex(const std::string& tempFriend) const;
    int32_t GetAvatarIndex(const std::string& tempAvatar) const;
    // The avatar of that name in some page, or nullptr.
    const StoreItem* FindAvatar(const std::string& name) const;

    // ---- Counts ----
    int32_t GetPublishedSkins() const;
    int32_t GetPublishedHats() const;
    int32_t GetPublishedFriends() const;
    int32_t GetPublishedAvatars() const;
    int32_t GetStoreUnlockedAvatars() const;
    // The section counters: owned, " / ", published.
    std::string UpdateUnlockedSkins() const;
    std::string UpdateUnlockedHats() const;
    std::string UpdateUnlockedFriends() const;
    std::string UpdateUnlockedAvatars() const;

    // ---- Festivals ----
    // The badge of a festival item ("Festival_Halloween"), empty for None.
    static std::string FestivalBadge(Festival f);
    static const char* FestivalName(Festival f);
    // An item of another festival that the player does not own cannot be bought.
    bool OutOfSeason(const StoreItem& item, bool owned) const;

    // ---- Granting ----
    CustomProduct UnlockProduct(const CustomProduct& product);
    std::vector<StoreReward> BuildUnlockReward(const CustomProduct& product) const;

    // ---- Hats ----
    platform::Routine UpdateHatLevel();
    platform::RoutineHandle CallUpdateHatLevel();
    // A hat above the current level that belongs to no festival cannot be bought.
    bool HatLocked(const StoreItem_Hat& hat) const;
    // The last hat's level: the highest hat level.
    int32_t MaxHatLevel() const;
    // Authoring aid: every hat of level above 0 costs 1000 gold per level.
    void Fix();

    // ---- Buying ----
    void BuyingSkin();
    void BuyingHat();
    void BuyingIcon();
    void BuyingFriend();
    void BuyingCurrency();
    void BuyingNone();
    // The selected item of the active kind (skin, avatar, hat, friend), or nullptr.
    const StoreItem* SelectedItem() const;
    int32_t GetCost(bool gold) const;
    bool CanBuyWithGold(int32_t cost) const;
    bool CanBuyWithGems(int32_t cost) const;
    void OpenBuyWithGoldPanel();
    void OpenBuyWithGemsPanel();
    void TryToBuyWithGold();
    void TryToBuyWithGems();
    void BuyFree();
    void CloseBuyPanels();
    void HatErrorPage();
    void CloseHatError();
    // An item row's buy button: the selected item of the active kind.
    void BuySelected();
    platform::Routine FinalBuy();
    void BuyUpdates();

    // ---- Currency animations ----
    platform::Routine Call_RemoveCurrencyAnim(int32_t gold, int32_t gems);
    platform::Routine LoseCurrencyAnim(int32_t gold, int32_t gems);
    platform::Routine Call_AddCurrencyAnim(int32_t gold, int32_t gems,
                                           platform::GameObject* startSpawn, bool save);
    platform::Routine AddCurrencyAnim(int32_t gold, int32_t gems, platform::GameObject* startSpawn,
                                      bool save);
    platform::Routine Anim(platform::GameObject* startTransform, int32_t gold, int32_t gems);

    // ---- Gold packs ----
    // Pack 1 to 6: pays its gems, receives its gold; nothing when the gems do not cover it.
    void BuyGold(int32_t index);
    // Refreshes the prices and enabled state of one shop screen (the store or the simple shop).
    void UpdateBuyGoldButtons(platform::GameObject* screen);
    // The shop screen open now: the simple shop when it is open, else the store.
    platform::GameObject* ShopScreen() const;

    // ---- Reward display ----
    platform::Routine PlayRewardIE(std::vector<StoreReward> list);
    platform::Routine PlayReward(StoreReward reward);
    void Next();

    // Rewrites the totals bar and the simple shop's totals from the record.
    void SetFadeScores();

    // ---- Store menu (StoreManager.Menu.cpp): its sections ----
    static constexpr int32_t kSections = 5;  // skins, hats, friends, avatars, currency
    static constexpr int32_t kCurrencySection = 4;
    bool inStore = false;         // the store menu is open
    int32_t currentSection = -1;  // the section shown last (-1: none yet)
    // Where the unlock panel's hero and friend bodies sit under their pivots (canvas units).
    platform::Vec3 tobrinPositionUnlock{0, -130, -60};
    platform::Vec3 tobrinRotationUnlock{0, 160, 0};
    platform::Vec3 tobrinScaleUnlock{90, 90, 90};
    // The currency section was shown; the store menu starts its video timer.
    static inline std::function<void()> currencySectionShown;
    // Shows section 0 to 4 of the store menu: only its container is active, its button is the
    // one not interactable and its logo reads "Selected"; the section's kind and counter are
    // set. Other values are logged and change nothing.
    void SetSection(int32_t index);
    // The avatar page shown: its indicator reads on, the others off.
    void SetAvatarSection(int32_t index);
    // The next (true) or previous avatar page, wrapping at both ends; the page's rows go.
    void ChangeAvatarSection(bool next);
    // Writes the reward line being shown onto the unlock panel: its pivot alone, its text.
    void ShowUnlockLine() const;

    static void registerType();

private:
    bool kindSelected(const StoreItem*& item, const char*& kind) const;
    void tryToBuy(bool gold);
    void openBuyPanel(bool gold);
    void showCoins(int32_t coins);
    void showGems(int32_t gems);
    void settleTotals(bool gold, bool gems, bool otherRunning);
    void analytics(const std::string& event) const;
    void requestSave() const;
    float iconStep() const;

    int32_t displayedCoins_ = 0;
    int32_t displayedGems_ = 0;
    bool unlockPanelOpen_ = false;
    std::string unlockText_;
    std::string unlockPivot_;
    std::string unlockPicture_;
    bool confirmationOpen_ = false;
    bool confirmationGold_ = true;
    std::string confirmationPrice_;
    platform::Color confirmationPriceColor_{1, 1, 1, 1};
    std::string buyingBubble_;
    bool hatErrorOpen_ = false;
    bool simpleShopWasOpen_ = false;
    bool storeWasOpen_ = false;
};

}  // namespace tobrin
