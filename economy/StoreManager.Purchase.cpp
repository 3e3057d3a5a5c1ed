// StoreManager: buying, the confirmation, the gold packs, the currency animations and the
// unlock panel's lines.
#include <algorithm>

#include "audio/SoundManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/io/Bundle.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/FrameTrace.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr int kSoundEvery = 5;       // countdown frames between two loss sounds
// At 2.5 per second a flight lasts 0.4 seconds.
constexpr float kFlightRate = 2.5f;  // a flying icon's progress per second
constexpr float kGainPause = 0.1f;   // seconds of real time between two queued gains
constexpr float kIconStartScale = 0.5f;
constexpr float kIconScale = 0.35f;
constexpr float kIconSize = 72;  // canvas units, before the scale
constexpr int kUiLayer = 5;
// A picture the bundle does not deliver after this many frames is given up (logged).
constexpr int kPictureWaitFrames = 120;

UserData* record() {
    DataManager* data = DataManager::instance.get();
    return data ? &data->firebaseGameData : nullptr;
}

// Pads with zeros to four characters: 42 gives "0042", 12345 stays as it is, and a negative number
// gets no zeros.
std::string digits4(int32_t v) {
    std::string s = std::to_string(v);
    if (v >= 0 && s.size() < 4)
        s.insert(0, 4 - s.size(), '0');
    return s;
}

// A null screen is allowed, so showCoins and showGems can loop over both bars without checking
// which exist.
void setText(GameObject* screen, const char* name, const std::string& text) {
    if (UiText* t = screen ? Ui::find<UiText>(screen, name) : nullptr)
        t->text = text;
}

void playSound(const char* clip) {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(clip, 1, 0);
}

// A screen that is itself active but sits under an inactive parent counts as closed.
bool isOpen(const Ref<GameObject>& screen) {
    return screen && screen->activeInHierarchy();
}

// Null, or an object without a UiRect, gives the origin.
Vec2 centre(GameObject* g) {
    if (UiRect* r = g ? g->getComponent<UiRect>() : nullptr) {
        const Rect rc = r->rect();
        return {rc.x + rc.w / 2, rc.y + rc.h / 2};
    }
    return {0, 0};
}

}  // namespace

// ---- Sections ----

void StoreManager::BuyingSkin() {
    BuyingNone();
    buyingSkin = true;
}

void StoreManager::BuyingHat() {
    BuyingNone();
    buyingHat = true;
}

void StoreManager::BuyingIcon() {
    BuyingNone();
    buyingIcon = true;
}

void StoreManager::BuyingFriend() {
    BuyingNone();
    buyingFriend = true;
}

void StoreManager::BuyingCurrency() {
    BuyingNone();
    buyingCurrency = true;
}

// Every Buying method passes through here before it sets its own flag, which keeps at most one of
// the five true.
void StoreManager::BuyingNone() {
    buyingSkin = buyingHat = buyingIcon = buyingCurrency = buyingFriend = false;
}

// ---- The selected item and its price ----

bool StoreManager::kindSelected(const StoreItem*& item, const char*& kind) const {
    // Gives a pointer into the catalogue list itself, or nullptr for an index outside it. The
    // pointer goes stale if that list is reallocated.
    auto at = [](const auto& list, int32_t i) -> const StoreItem* {
        return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)]
                                                              : nullptr;
    };
    // Both outputs are set before any test, so callers may pass uninitialised variables and still
    // read null and "" when no section is selected.
    item = nullptr;
    kind = "";
    if (buyingSkin) {
        item = at(skinCost, currentSkinIndex);
        kind = "skin";
    } else if (buyingIcon) {
        // An avatar needs two indexes, the page and the icon within it; either one out of range
        // leaves the item null.
        const AvatarPage* page =
            currentAvatarPage >= 0 && static_cast<size_t>(currentAvatarPage) < avatarPages.size()
                ? &avatarPages[static_cast<size_t>(currentAvatarPage)]
                : nullptr;
        item = page ? at(page->iconCostList, currentIconIndex) : nullptr;
        kind = "avatar";
    } else if (buyingHat) {
        item = at(hatCost, currentHatIndex);
        kind = "hat";
    } else if (buyingFriend) {
        item = at(friendCost, currentFriendIndex);
        kind = "friend";
    } else {
        // No item section is active, as in the currency section. That is a normal state, so it
        // returns without the warning below.
        return false;
    }
    if (!item)
        Log::warning(std::string("StoreManager: the selected ") + kind +
                     " is not in the catalogue");
    return item != nullptr;
}

const StoreItem* StoreManager::SelectedItem() const {
    const StoreItem* item;
    const char* kind;
    return kindSelected(item, kind) ? item : nullptr;
}

// Returns 0 both for no selection and for an item priced at 0, so a caller that must tell them
// apart has to use kindSelected.
int32_t StoreManager::GetCost(bool gold) const {
    const StoreItem* item = SelectedItem();
    return item ? (gold ? item->cost.goldCoins : item->cost.gems) : 0;
}

// False without a record. A cost of 0 passes with any balance that is not negative, which is why
// tryToBuy and BuyGold also require a price above 0.
bool StoreManager::CanBuyWithGold(int32_t cost) const {
    const UserData* r = record();
    return r && r->totalCoins >= cost;
}

bool StoreManager::CanBuyWithGems(int32_t cost) const {
    const UserData* r = record();
    return r && r->totalGems >= cost;
}

namespace {
// The kind is turned into a string first because comparing two char pointers would compare
// addresses, not text. Whatever is not a skin, avatar or hat is looked up as a friend.
bool ownedIn(const StoreManager& s, const StoreItem& item, const char* kind) {
    const std::string k = kind;
    if (k == "skin")
        return s.SkinUnlocked(item.name);
    if (k == "avatar")
        return s.AvatarUnlocked(item.name);
    if (k == "hat")
        return s.HatUnlocked(item.name);
    return s.FriendUnlocked(item.name);
}
}  // namespace

// ---- The confirmation ----

void StoreManager::openBuyPanel(bool gold) {
    // Only fills in what the confirmation shows; nothing is paid here. tryToBuy reads the price
    // and the balance again when the player confirms.
    const int32_t price = GetCost(gold);
    const bool affordable = gold ? CanBuyWithGold(price) : CanBuyWithGems(price);
    confirmationOpen_ = true;
    confirmationGold_ = gold;
    // The confirmation and the hat error share the "Mini Panel" state, so opening one has to clear
    // the flag of the other.
    hatErrorOpen_ = false;
    confirmationPrice_ = std::to_string(price);
    confirmationPriceColor_ = affordable ? available : kRed;
    if (affordable) {
        buyingBubble_ = Translate("can_buy");
    } else {
        const UserData* r = record();
        // Worked out in 64 bits so that the subtraction cannot overflow. With a price of 500 and
        // 499 coins, 1 is missing and the singular texts are chosen.
        const int64_t missing = int64_t{price} - (r ? (gold ? r->totalCoins : r->totalGems) : 0);
        const bool one = missing == 1;
        const char* unit = gold ? (one ? "general_coins_sing" : "general_coins")
                                : (one ? "general_gems_sing" : "general_gems");
        buyingBubble_ = Translate(one ? "you_need_sing" : "you_need") + " " +
                        std::to_string(missing) + " " + Translate(unit) + ".";
    }
    if (menuState)
        menuState("Mini Panel", true);
}

void StoreManager::OpenBuyWithGoldPanel() {
    openBuyPanel(true);
}

void StoreManager::OpenBuyWithGemsPanel() {
    openBuyPanel(false);
}

void StoreManager::CloseBuyPanels() {
    confirmationOpen_ = false;
    if (menuState)
        menuState("Mini Panel", false);
}

void StoreManager::HatErrorPage() {
    playSound("HudButtonPress");
    confirmationOpen_ = false;
    hatErrorOpen_ = true;
    if (menuState)
        menuState("Mini Panel", true);
}

void StoreManager::CloseHatError() {
    playSound("HudReturnPress");
    hatErrorOpen_ = false;
    if (menuState)
        menuState("Mini Panel", false);
}

// Checks in order: a selection, ownership, season and hat lock, then the price. So a player who is
// short of money is sent to the currency section only for an item that could otherwise be bought.
// The panel closes whatever the outcome.
void StoreManager::tryToBuy(bool gold) {
    const StoreItem* item = nullptr;
    const char* kind = "";
    const bool selected = kindSelected(item, kind);
    const int32_t price = selected ? (gold ? item->cost.goldCoins : item->cost.gems) : 0;
    // A price of 0 or less means "not sold in this currency": paying it would give the item
    // away (or pay the player), so it is refused like a price that cannot be paid.
    const bool affordable = price > 0 && (gold ? CanBuyWithGold(price) : CanBuyWithGems(price));
    CloseBuyPanels();
    if (!selected)
        return;
    if (ownedIn(*this, *item, kind)) {
        Log::info("StoreManager: " + item->name + " is already owned; nothing is paid");
        return;
    }
    // Indexing hatCost needs no check of its own: with buyingHat set, kindSelected has already
    // rejected an index outside the list.
    if (OutOfSeason(*item, false) ||
        (buyingHat && HatLocked(hatCost[static_cast<size_t>(currentHatIndex)]))) {
        Log::info("StoreManager: " + item->name + " cannot be bought now");
        return;
    }
    if (!affordable) {
        // SetSection replaces the buying flag, so the item is no longer the selected one after
        // this call.
        SetSection(kCurrencySection);
        return;
    }
    // The payment and the grant run as separate routines, so the item does not wait for the
    // countdown. FinalBuy does not look at the payment, so the price check above must come first.
    startRoutine(gold ? Call_RemoveCurrencyAnim(price, 0) : Call_RemoveCurrencyAnim(0, price));
    startRoutine(FinalBuy());
    BuyUpdates();
}

void StoreManager::TryToBuyWithGold() {
    tryToBuy(true);
}

void StoreManager::TryToBuyWithGems() {
    tryToBuy(false);
}

// Free means both prices are exactly 0; an item with a price of -1 in either currency is not given
// away here.
void StoreManager::BuyFree() {
    const StoreItem* item = nullptr;
    const char* kind = "";
    if (!kindSelected(item, kind) || !item->cost.Free() || ownedIn(*this, *item, kind) ||
        OutOfSeason(*item, false))
        return;
    startRoutine(FinalBuy());
    BuyUpdates();
}

void StoreManager::BuySelected() {
    // Chooses the route by price: a positive price asks for confirmation, or shows the hat error
    // for a locked hat, and a free item goes straight to BuyFree. An item with no positive price
    // that is not free does nothing.
    const StoreItem* item = nullptr;
    const char* kind = "";
    if (!kindSelected(item, kind) || ownedIn(*this, *item, kind))
        return;
    const bool lockedHat = buyingHat && HatLocked(hatCost[static_cast<size_t>(currentHatIndex)]);
    if (item->cost.goldCoins > 0) {
        if (lockedHat)
            HatErrorPage();
        else
            OpenBuyWithGoldPanel();
    }
    if (item->cost.gems > 0) {
        if (lockedHat)
            HatErrorPage();
        else
            OpenBuyWithGemsPanel();
    }
    if (item->cost.Free())
        BuyFree();
}

void StoreManager::BuyUpdates() {
    requestSave();
}

// Grants the selected item: adds its name to the matching owned list, then plays the voice and the
// reward panel. It reads the selection again instead of receiving the item, so the selection must
// still be the bought one when this starts.
Routine StoreManager::FinalBuy() {
    const StoreItem* item = nullptr;
    const char* kind = "";
    UserData* r = record();
    if (!kindSelected(item, kind) || !r)
        co_return;
    // Copied because the hat branch waits below, while item points into a catalogue list.
    const std::string name = item->name;
    const std::string k = kind;
    StoreReward reward;
    reward.code = name;
    using T = StoreReward::StoreRewardType;
    if (k == "skin") {
        // Only skins log their event with a prefix; the other kinds log the bare name.
        analytics("skin_" + name);
        r->skinList.push_back(name);
        reward.rewardType = T::Skin;
    } else if (k == "avatar") {
        analytics(name);
        r->iconList.push_back(name);
        reward.rewardType = T::Avatar;
    } else if (k == "hat") {
        analytics(name);
        r->hatList.push_back(name);
        reward.rewardType = T::Hat;
        // The hat is already in hatList when the level update runs, and the voice and the reward
        // panel wait until it is done.
        co_await CallUpdateHatLevel();
    } else {
        analytics(name);
        r->friendList.push_back(name);
        reward.rewardType = T::Friend;
    }
    if (SoundManager* s = SoundManager::instance.get())
        s->PlayVoice("Comprar Item", "Tobrin", false);
    startRoutine(PlayRewardIE({reward}));
}

void StoreManager::analytics(const std::string& event) const {
    FrameTrace::called("StoreManager.analytics", this, event);
    // Without a manager or its analytics object the event is dropped; the purchase goes on.
    if (FirebaseManager* fm = FirebaseManager::instance.get(); fm && fm->analytics)
        fm->analytics->logEvent(event);
}

// ---- Currency animations ----

void StoreManager::showCoins(int32_t coins) {
    // Keeps the number on screen, which differs from the record's total while an animation runs.
    displayedCoins_ = coins;
    for (GameObject* screen : {totalsBarScreen.get(), simpleShopScreen.get()})
        setText(screen, "totalCoinsText", digits4(coins));
}

void StoreManager::showGems(int32_t gems) {
    displayedGems_ = gems;
    for (GameObject* screen : {totalsBarScreen.get(), simpleShopScreen.get()})
        setText(screen, "totalGemsText", digits4(gems));
}

// Jumps both displays to the record without counting. lateUpdate calls it only while no animation
// runs.
void StoreManager::SetFadeScores() {
    if (const UserData* r = record()) {
        showCoins(r->totalCoins);
        showGems(r->totalGems);
    }
}

void StoreManager::settleTotals(bool gold, bool gems, bool otherRunning) {
    // While the other direction still counts, it owns the display of its own currency.
    const UserData* r = record();
    if (!r)
        return;
    // Example: a gold payment ends while a gain is still counting, so gold is true, gems false and
    // otherRunning true. The coins are set to the record and the gems are left to the gain. With
    // nothing else running, both are set.
    if (gold || !otherRunning)
        showCoins(r->totalCoins);
    if (gems || !otherRunning)
        showGems(r->totalGems);
}

// Changes the record first, then has any running countdown finish, then counts the display down.
Routine StoreManager::Call_RemoveCurrencyAnim(int32_t gold, int32_t gems) {
    // The record pays at once, so that a second purchase while this one still counts down
    // sees what is left; only the display waits its turn.
    if (!TakeCurrency(gold, gems)) {
        Log::warning("StoreManager: a payment of " + std::to_string(gold) + " gold and " +
                     std::to_string(gems) + " gems cannot be paid; nothing is taken");
        co_return;
    }
    requestSave();
    // `end` tells the running countdown to settle; it then clears both flags and this one can
    // start. Without the wait, two countdowns would write the same display in turn.
    if (adding) {
        end = true;
        co_await wait::until([this] { return !adding; });
    }
    co_await LoseCurrencyAnim(gold, gems);
}

Routine StoreManager::LoseCurrencyAnim(int32_t gold, int32_t gems) {
    const UserData* r = record();
    if (!r)
        co_return;
    // A negative amount counts as 0, so a currency that was not paid starts at the record's total
    // and is not animated.
    gold = std::max(0, gold);
    gems = std::max(0, gems);
    // The totals before this payment, as far as the display had got.
    // The totals before this payment (the record has already paid it).
    int32_t shownGold = ClampedAdd(r->totalCoins, gold);
    int32_t shownGems = ClampedAdd(r->totalGems, gems);
    // The step grows with the amount so that large payments do not take forever: 250 gold goes
    // down by 3 a frame in 84 frames, 250 gems by 2 in 125. The + 1 and the max keep the step at 1
    // or more; a step of 0 would never finish.
    const int32_t goldStep = gold / 100 + 1;
    const int32_t gemStep = std::max(1, gems / 100);
    adding = true;
    int sounds = 0;
    while (true) {
        r = record();
        // Compared with the live record, so a gain that arrives meanwhile simply ends the
        // countdown sooner. Every exit passes through here, which is what releases a payment
        // waiting on `adding`.
        if (!r || (shownGems <= r->totalGems && shownGold <= r->totalCoins) || end) {
            settleTotals(gold > 0, gems > 0, gainAdding);
            end = false;
            adding = false;
            co_return;
        }
        co_await wait::nextFrame();
        // Fetched again because the record may be gone after the wait; the continue then leads to
        // the exit at the top of the loop, where the flags are cleared.
        r = record();
        if (!r)
            continue;
        // Only the currency paid is written: a gain may be counting the other one up.
        if (shownGold > r->totalCoins) {
            // The max stops exactly on the total: from 101 with a step of 3 and a total of 100 it
            // shows 100, not 98.
            shownGold = std::max(r->totalCoins, shownGold - goldStep);
            showCoins(shownGold);
        }
        if (shownGems > r->totalGems) {
            shownGems = std::max(r->totalGems, shownGems - gemStep);
            showGems(shownGems);
        }
        // Sounds play on frames 5, 10, 15 and so on, so a countdown shorter than 5 frames is
        // silent.
        if (++sounds == kSoundEvery) {
            if (gems > 0)
                playSound("HudGemLose");
            if (gold > 0)
                playSound("HudCoinLose");
            sounds = 0;
        }
    }
}

Routine StoreManager::Call_AddCurrencyAnim(int32_t gold, int32_t gems, GameObject* startSpawn,
                                           bool save) {
    // As with payments, the record gains at once; the count-up follows.
    UserData* r = record();
    if (!r)
        co_return;
    // The count-up gets the difference measured in the record, not the amounts asked for, so it
    // matches what AddGold and AddGems really added.
    const int32_t before[2] = {r->totalCoins, r->totalGems};
    AddGold(gold);
    AddGems(gems);
    const int32_t added[2] = {r->totalCoins - before[0], r->totalGems - before[1]};
    if (save)
        requestSave();
    // The same hand-over as for payments, but with its own pair of flags, so a gain and a payment
    // can run side by side while two gains cannot.
    if (gainAdding) {
        gainEnd = true;
        co_await wait::until([this] { return !gainAdding; });
        // Real time, so the pause also passes while the time scale is 0.
        co_await wait::realSeconds(kGainPause);
    }
    co_await AddCurrencyAnim(added[0], added[1], startSpawn, false);
}

Routine StoreManager::AddCurrencyAnim(int32_t gold, int32_t gems, GameObject* startSpawn,
                                      bool save) {
    (void)save;  // the record was changed (and saved when asked) by Call_AddCurrencyAnim
    // Held through a Ref across the waits and fetched afresh for each flight, instead of keeping
    // the raw pointer.
    Ref<GameObject> spawn(startSpawn);
    const UserData* r = record();
    if (!r)
        co_return;
    gold = std::max(0, gold);
    gems = std::max(0, gems);
    // The totals before this gain (the record already holds it).
    int32_t shownGold = ClampedAdd(r->totalCoins, -gold);
    int32_t shownGems = ClampedAdd(r->totalGems, -gems);
    // Gains count faster than payments: 100 gold goes up by 6 a frame in 17 frames, 50 gems by 5
    // in 10. The smallest step is again 1.
    const int32_t goldStep = gold / 20 + 1;
    const int32_t gemStep = std::max(1, gems / 10);
    gainAdding = true;
    while (!gainEnd) {
        r = record();
        if (!r || (shownGems >= r->totalGems && shownGold >= r->totalCoins))
            break;
        co_await wait::nextFrame();
        r = record();
        if (!r)
            break;
        if (shownGold < r->totalCoins) {
            shownGold = std::min(r->totalCoins, ClampedAdd(shownGold, goldStep));
            // The new total is not shown here. It travels with the icon, and Anim writes it on
            // landing, so the number rises as the icons arrive.
            startRoutine(Anim(spawn.get(), shownGold, 0));
        }
        if (shownGems < r->totalGems) {
            shownGems = std::min(r->totalGems, ClampedAdd(shownGems, gemStep));
            startRoutine(Anim(spawn.get(), 0, shownGems));
        }
    }
    // The last icons are still in the air when the loop ends. Settling now would let their older
    // running totals overwrite the final one.
    co_await wait::until([this] { return currency <= 0 || gainEnd; });
    settleTotals(gold > 0, gems > 0, adding);
    UpdateBuyGoldButtons(ShopScreen());
    // gainAdding turning false is what lets a waiting gain start, so gainEnd has to be down as
    // well; left up, it would stop the next count-up at once.
    gainEnd = false;
    gainAdding = false;
}

float StoreManager::iconStep() const {
    // The simple shop opens over a run that stands still (time scale 0): its icons fly on the
    // fixed step instead.
    return isOpen(simpleShopScreen) ? Time::fixedDeltaTime() : Time::deltaTime();
}

// Flies one icon to the currency's target and then shows the running total it was given. Each call
// carries one currency: a gold total above 0 selects gold, anything else is treated as gems.
Routine StoreManager::Anim(GameObject* startTransform, int32_t gold, int32_t gems) {
    GameObject* screen = isOpen(simpleShopScreen) ? simpleShopScreen.get() : totalsBarScreen.get();
    GameObject* target = nullptr;
    if (screen)
        target = Ui::findObject(screen, gold > 0 ? "goldTarget" : "gemsTarget");
    Ref<GameObject> icon;
    Vec2 from{0, 0}, to{0, 0};
    // Without a screen or target there is no icon, but the flight time, the total and the sound
    // below still happen.
    if (target && screen) {
        GameObject* g = GameObject::create("Image", screen);
        g->setLayer(kUiLayer);
        UiRect* rect = g->addComponent<UiRect>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->sizeDelta = {kIconSize * kIconStartScale, kIconSize * kIconStartScale};
        UiImage* image = g->addComponent<UiImage>();
        image->color = gems > 0 ? gemsColor : goldColor;
        image->shape = UiImage::Shape::Circle;
        // Keeps the flying icon from catching taps meant for the buttons under it.
        image->raycastTarget = false;
        // With no start object the icon begins on its target and stays there for the whole flight.
        from = startTransform ? centre(startTransform) : centre(target);
        to = centre(target);
        rect->anchoredPosition = from;
        rect->sizeDelta = {kIconSize * kIconScale, kIconSize * kIconScale};
        icon = g;
    }
    // Every flight counts, with an icon or without: the count-up ends after the last landing,
    // so that no late running total overwrites the final one.
    ++currency;
    float p = 0;
    while (p < 1 && !gainEnd) {
        co_await wait::nextFrame();
        // With a step of 0.02 seconds this adds 0.05, so a flight takes about 20 frames. The last
        // step can pass 1, hence the min in the position below.
        p += kFlightRate * iconStep();
        if (UiRect* rect = icon ? icon->getComponent<UiRect>() : nullptr)
            rect->anchoredPosition = {from.x + (to.x - from.x) * std::min(p, 1.0f),
                                      from.y + (to.y - from.y) * std::min(p, 1.0f)};
    }
    if (gold > 0) {
        showCoins(gold);
        playSound("HudCoinWin");
    } else {
        showGems(gems);
        playSound("HudGemWin");
    }
    // Lowered only after the total is written, because AddCurrencyAnim settles the display as soon
    // as this count reaches 0.
    --currency;
    if (icon)
        GameObject::destroy(icon.get());
}

// ---- Gold packs ----

GameObject* StoreManager::ShopScreen() const {
    // The simple shop wins while it is open; otherwise this is the store's screen whether open or
    // not, and it may be null.
    return isOpen(simpleShopScreen) ? simpleShopScreen.get() : storeScreen.get();
}

void StoreManager::BuyGold(int32_t index) {
    // Packs are numbered from 1: index 1 reads goldPacks[0] and uses the names "oro_1" and
    // "storeGold1".
    if (index < 1 || static_cast<size_t>(index) > goldPacks.size()) {
        Log::warning("StoreManager: there is no gold pack " + std::to_string(index));
        return;
    }
    const GoldPack pack = goldPacks[static_cast<size_t>(index - 1)];
    // The buttons are disabled while the gems do not cover a pack, but two taps in one frame
    // (or one during a countdown) reach here before they refresh: the balance decides.
    if (!CanBuyWithGems(pack.gems) || pack.gems <= 0) {
        Log::info("StoreManager: gold pack " + std::to_string(index) + " cannot be paid");
        UpdateBuyGoldButtons(ShopScreen());
        return;
    }
    GameObject* screen = ShopScreen();
    const std::string code = "oro_" + std::to_string(index);
    analytics(code);
    StoreReward reward{code, StoreReward::StoreRewardType::Gold, pack.gold};
    // Where the coins start their flight. If the button or its particles are not found it stays
    // null, and the icons appear on the target instead.
    GameObject* stars = nullptr;
    if (screen)
        if (GameObject* button = Ui::findObject(screen, "storeGold" + std::to_string(index)))
            stars = Ui::findObject(button, "StarsParticles_Buttons");
    // Gems go down and gold goes up at the same time; each direction has its own flags, and
    // settleTotals keeps either from overwriting the other's number.
    startRoutine(Call_RemoveCurrencyAnim(0, pack.gems));
    startRoutine(Call_AddCurrencyAnim(pack.gold, 0, stars, true));
    startRoutine(PlayRewardIE({reward}));
    UpdateBuyGoldButtons(screen);
}

void StoreManager::UpdateBuyGoldButtons(GameObject* screen) {
    const UserData* r = record();
    // No record counts as 0 gems, which disables every pack that has a positive price.
    const int32_t gems = r ? r->totalGems : 0;
    // The revive price belongs to another screen, so it is refreshed before the null check on the
    // screen passed in.
    if (GameObject* revive = reviveScreen.get())
        if (UiText* t = Ui::find<UiText>(revive, "reviveGemsPriceText")) {
            t->text = std::to_string(resurrectionGemCost);
            t->color = gems < resurrectionGemCost ? kRed : kWhite;
        }
    if (!screen)
        return;
    for (size_t i = 0; i < goldPacks.size(); ++i) {
        GameObject* button = Ui::findObject(screen, "storeGold" + std::to_string(i + 1));
        if (!button)
            continue;
        const bool affordable = gems >= goldPacks[i].gems;
        if (UiSelectable* s = button->getComponent<UiSelectable>())
            s->interactable = affordable;
        if (UiText* t = Ui::find<UiText>(button, "Price")) {
            t->text = std::to_string(goldPacks[i].gems);
            t->color = affordable ? kWhite : kRed;
        }
        if (UiText* t = Ui::find<UiText>(button, "Gold"))
            t->text = std::to_string(goldPacks[i].gold);
        // The gem picture is a flat shape for now: its own colour, or grey.
        if (UiGraphic* icon = Ui::find<UiGraphic>(button, "Icon"))
            icon->color = affordable ? gemsColor : kGrey;
    }
}

// ---- Reward display ----

Routine StoreManager::PlayRewardIE(std::vector<StoreReward> list) {
    // Replaces whatever list was on show and starts at its first line; Next walks through the
    // rest. An empty list opens nothing.
    viewingReward = 0;
    unlockingRewardIndex = std::move(list);
    if (unlockingRewardIndex.empty())
        co_return;
    co_await PlayReward(unlockingRewardIndex.front());
}

// Prepares one line, waits for its picture if it has one, then opens the panel. The reward is
// taken by value, so the routine keeps its own copy across the waits even if the list is replaced.
Routine StoreManager::PlayReward(StoreReward reward) {
    using T = StoreReward::StoreRewardType;
    // Cleared first, or a line without a picture would show the one from the line before.
    unlockPicture_.clear();
    std::string bundleName;
    switch (reward.rewardType) {
        case T::Skin:
            unlockPivot_ = "skin";
            unlockText_ = Translate("skin_name_" + reward.code);
            break;
        case T::Hat:
            unlockPivot_ = "hat";
            unlockText_ = Translate("hat_" + reward.code);
            if (!hatInfo.Find(reward.code))
                Log::error("HAT *" + reward.code +
                           "* DOESN'T HAVE COORDINATES IN THE SCRIPTABLE OBJECT");
            break;
        case T::Avatar:
            unlockPivot_ = "avatar";
            unlockText_ = Translate("unlock_avatar");
            bundleName = "avatar";
            break;
        case T::Friend:
            unlockPivot_ = "friend";
            co_await wait::nextFrame();
            unlockText_ = currentFriendIndex >= 0 &&
                                  static_cast<size_t>(currentFriendIndex) < friendCost.size()
                              ? friendCost[static_cast<size_t>(currentFriendIndex)].name
                              : reward.code;
            break;
        default: {
            unlockPivot_ = "avatar";
            // The singular also covers 0 and below; 2 is the first plural.
            const bool one = reward.moneyValue <= 1;
            const char* key = reward.rewardType == T::Gems
                                  ? (one ? "general_gems_sing" : "general_gems")
                                  : (one ? "general_coins_sing" : "general_coins");
            unlockText_ = std::to_string(reward.moneyValue) + " " + Translate(key);
            bundleName = "scene";
            break;
        }
    }
    if (!bundleName.empty()) {
        // The picture is waited for while its bundle may still come; a picture the bundle
        // lacks is given up with a line, so that the panel still opens.
        int frames = 0;
        BundleStore* bundles = StoreManager::bundles;
        while (true) {
            Bundle* b = bundles ? bundles->get(bundleName) : nullptr;
            if (b && b->load<SpriteAsset>(reward.code)) {
                unlockPicture_ = reward.code;
                break;
            }
            // A bundle that is there but lacks the picture gives up at once. Only a missing bundle
            // is retried, for up to 120 waited frames, and the 121st miss ends the loop.
            if (b || ++frames > kPictureWaitFrames) {
                Log::warning("StoreManager: no picture \"" + reward.code + "\" in the \"" +
                             bundleName + "\" bundle");
                break;
            }
            co_await wait::nextFrame();
        }
    }
    playSound("HudBuyItem");
    // The panel's content is filled in before menuState opens it, so it does not appear with the
    // previous line.
    ShowUnlockLine();
    unlockPanelOpen_ = true;
    if (menuState)
        menuState("Unlock Panel", true);
}

void StoreManager::Next() {
    viewingReward += 1;
    if (viewingReward >= static_cast<int32_t>(unlockingRewardIndex.size())) {
        unlockPanelOpen_ = false;
        if (menuState)
            menuState("Unlock Panel", false);
        return;
    }
    startRoutine(PlayReward(unlockingRewardIndex[static_cast<size_t>(viewingReward)]));
}

// ---- Per frame ----

void StoreManager::lateUpdate() {
    // A screen that opened since the last frame shows the record's totals and prices.
    for (const Ref<GameObject>* screen : {&simpleShopScreen, &storeScreen}) {
        const bool now = isOpen(*screen);
        bool& was = screen == &simpleShopScreen ? simpleShopWasOpen_ : storeWasOpen_;
        // Acts only on the change from closed to open, so an open screen is not rewritten every
        // frame.
        if (now && !was) {
            // A running animation owns the displayed totals, and jumping to the record here would
            // spoil its count. The prices are refreshed either way.
            if (!adding && !gainAdding)
                SetFadeScores();
            UpdateBuyGoldButtons(screen->get());
        }
        // Stored on every frame, including when the screen closes, so that the next opening is
        // noticed again.
        was = now;
    }
}

}  // namespace tobrin
