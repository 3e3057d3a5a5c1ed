// The leaderboard menu's filling: what each row shows, built from the backend manager's rows.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "boot/AssetBundle_Manager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "services/DataManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/LeaderboardContent.h"
#include "ui/MenuRows.h"
#include "ui/TranslateManager.h"

namespace tobrin {

using platform::Routine;
namespace wait = platform::wait;

// Turns the backend manager's ascending user list into leaderboard rows, draws them and asks for
// more as the player scrolls. CallGetLeaderboard starts a load, which hides the container, fetches
// users, rebuilds the rows and shows the container again. Drawing rewrites the row objects when
// leaderboardRowsRevision or the row count changes. leaderboardScrollValue runs both ways: code
// sets it to move the list, otherwise drawing reads the player's scroll into it, and a pull past
// the bottom of a global board starts the next load.
std::string HUD_Manager::WholeScore(const std::string& text) {
    // Without a comma, find gives npos and the whole text is kept; "1234,56" is cut to "1234".
    const std::string head = text.substr(0, text.find(','));
    double v = 0;
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), v);
    // Empty or non-numeric text gives "0". Parsing stops at the first character that does not fit,
    // so "12abc" still counts as 12.
    if (ec != std::errc() || !std::isfinite(v))
        return "0";
    v = std::floor(v);
    // Below 1e15 a double holds whole numbers exactly and the cast to long long fits; anything
    // larger reads "0".
    if (std::fabs(v) >= 1e15)
        return "0";
    return std::to_string(static_cast<long long>(v));
}

// Sets currentLeaderboard before the routine starts, because UpdateLeaderboardMenu reads that
// field to choose the score and the marker. A reset also puts the backend's lowest score back to
// kTopScore before the load begins.
void HUD_Manager::CallGetLeaderboard(bool reset, Leaderboard leaderboard) {
    currentLeaderboard = leaderboard;
    if (reset)
        if (FirebaseManager* fm = FirebaseManager::instance.get())
            fm->SetLowestScore(FirebaseManager::kTopScore, "");
    startRoutine(LoadLeaderboard(reset, leaderboard));
}

Routine HUD_Manager::LoadLeaderboard(bool reset, Leaderboard leaderboard) {
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (!fm)
        co_return;
    // Raised before the first wait and lowered at the very end, so that LeaderboardControl cannot
    // start another load in between.
    fm->loadingLeaderboard = true;
    co_await fm->GetVip();
    morePlayersShown = false;
    // The container is invisible and takes no input while its rows are replaced.
    leaderboardContainerAlpha = 0;
    leaderboardContainerInteractable = false;
    leaderboardLoadingShown = true;
    co_await fm->LoadLeaderboardUsers(leaderboard, fm->leaderboardExtensions);
    fm->usersLoaded = false;
    // The icon bundles are loaded with a reset only; loading a further page goes without this
    // step.
    if (reset)
        if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get()) {
            co_await bundles->LoadExampleBundle("avatar");
            co_await bundles->LoadExampleBundle("achievements");
        }
    UpdateLeaderboardMenu(reset);
    // One frame lets the new rows be drawn while the container is still invisible.
    co_await wait::nextFrame();
    leaderboardContainerAlpha = 1;
    leaderboardContainerInteractable = true;
    if ((fm = FirebaseManager::instance.get()))
        fm->loadingLeaderboard = false;
}

// Rebuilds the whole list from allRegisteredUsers, also when a further page was loaded. Without a
// backend the rows end up empty.
void HUD_Manager::UpdateLeaderboardMenu(bool top) {
    leaderboardRows.clear();
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (!fm)
        return;
    const DataManager* dm = DataManager::instance.get();
    const StoreManager* store = StoreManager::instance.get();
    // Stays empty when signed out or offline, and the test for "you" below then matches no row.
    const std::string me =
        fm->auth && fm->auth->signedIn() && !fm->offlineMode ? fm->auth->userId() : std::string();
    const bool weekly = currentLeaderboard == Leaderboard::Weekly_Global ||
                        currentLeaderboard == Leaderboard::Weekly_Friends;
    // Tells which bundle holds an icon: one sold in the store is an avatar, any other counts as an
    // achievement. Without a store, each icon that is set counts as an achievement.
    auto storeAvatar = [store](const std::string& icon) {
        if (!store)
            return false;
        for (const AvatarPage& page : store->avatarPages)
            for (const StoreItem& item : page.iconCostList)
                if (item.name == icon)
                    return true;
        return false;
    };
    const size_t n = fm->allRegisteredUsers.size();
    ++leaderboardRowsRevision;
    leaderboardRows.reserve(n);
    // Ascending rows, each placed on top: the highest score ends first.
    for (size_t i = 0; i < n; ++i) {
        const RegisteredUser& user = fm->allRegisteredUsers[i];
        LeaderboardRow row;
        row.id = user.id;
        row.vip = fm->CheckVip(user.id);
        row.usernameColor = row.vip ? fm->vipColor : fm->normalColor;
        row.usernameShadowColor = row.vip ? fm->vipColorShadow : fm->normalColorShadow;
        // A user without an icon gets the one from the default data.
        if (user.icon.empty()) {
            row.avatarBundle = "avatar";
            row.avatar = dm ? dm->defaultData.activeIcon : std::string();
        } else {
            row.avatarBundle = storeAvatar(user.icon) ? "avatar" : "achievements";
            row.avatar = user.icon;
        }
        row.username = user.username.empty()
                           ? "*" + TranslateManager::GetString("account_anonymous") + "*"
                           : user.username;
        row.you = !me.empty() && user.id == me;
        // The shade follows the source index, not the rank, so the lowest row is light whatever
        // the count.
        const bool light = i % 2 == 0;
        row.panel = light ? (row.you ? leaderboardPlayerLightYou : leaderboardPlayerLight)
                          : (row.you ? leaderboardPlayerDarkYou : leaderboardPlayerDark);
        row.score = WholeScore(weekly ? user.weeklyRunScore : user.normalScore);
        // The source ascends, so rank counts back from the end: with five users, index 0 is rank 5
        // and index 4 is rank 1.
        const size_t rank = n - i;
        row.rank = std::to_string(rank);
        if (rank <= 3)
            row.trophy = "Trophy " + row.rank;
        // Inserting at the front reverses the order, and row 0 ends as rank 1.
        leaderboardRows.insert(leaderboardRows.begin(), std::move(row));
    }
    // The marker travels inside the lowest row; with no rows it is the container's one child.
    leaderboardIndexValue = 1.0f / static_cast<float>(std::max<size_t>(n, 1));
    leaderboardLoadingShown = false;
    // Further pages exist for the global boards only, as LeaderboardControl also checks.
    morePlayersShown = FirebaseManager::IsGlobal(currentLeaderboard);
    if (top)
        startRoutine(LeaderboardToTop());
    fm->usersLoaded = false;
    startRoutine(FixLb());
}

// Marks the current board's button false and the other three true; drawing turns this into which
// buttons can be pressed.
void HUD_Manager::UpdateLeaderboardButtons() {
    for (Leaderboard l : {Leaderboard::Normal_Global, Leaderboard::Normal_Friends,
                          Leaderboard::Weekly_Global, Leaderboard::Weekly_Friends})
        leaderboardButtons[l] = l != currentLeaderboard;
}

// Asks for the next page when the player pulls the list past its bottom. leaderboardIndexValue is
// one divided by the row count: with 50 rows it is 0.02, so a pull below -0.06 asks, and scrolling
// above 0.06 arms canLoad again. That makes one request per pull, however many draws see it.
void HUD_Manager::LeaderboardControl() {
    const FirebaseManager* fm = FirebaseManager::instance.get();
    if (leaderboardScrollValue > 3 * leaderboardIndexValue)
        canLoad = true;
    if (leaderboardScrollValue < -3 * leaderboardIndexValue && fm && !fm->loadingUsers &&
        !fm->usersLoaded && !fm->loadingLeaderboard && canLoad &&
        FirebaseManager::IsGlobal(currentLeaderboard)) {
        canLoad = false;
        // Back to the bottom, so the pull does not linger; the drawing code notices the change and
        // moves the scroll view.
        leaderboardScrollValue = 0;
        CallGetLeaderboard(false, currentLeaderboard);
    }
}

// Waits until the new rows have had time to be drawn, then sets the top position, which the next
// draw passes to the scroll view.
Routine HUD_Manager::LeaderboardToTop() {
    co_await wait::realSeconds(0.2f);
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    leaderboardScrollValue = 1;
}

// ---- The menu's objects ----

namespace {

void show(platform::GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

void interactable(platform::GameObject* g, bool on) {
    if (platform::UiSelectable* s = g ? g->getComponent<platform::UiSelectable>() : nullptr)
        s->interactable = on;
}

// Row i from the top, one row height apart.
void place(platform::GameObject* row, size_t i, float height) {
    if (platform::UiRect* r = row->getComponent<platform::UiRect>()) {
        r->anchoredPosition = {0, -height * static_cast<float>(i)};
    }
    if (row->transform().localEulerAngles() != platform::Vec3{})
        row->transform().setLocalEulerAngles({});
}

}  // namespace

// Brings the menu's objects in line with the fields. The scroll part comes last, because it may
// start a new load through LeaderboardControl.
void HUD_Manager::DrawLeaderboardMenu(LeaderboardView& view) {
    using platform::GameObject;
    if (!view.found)
        view.find();
    show(view.loading.get(), leaderboardLoadingShown);
    if (platform::CanvasGroup* group =
            view.container ? view.container->getComponent<platform::CanvasGroup>() : nullptr) {
        group->alpha = leaderboardContainerAlpha;
        group->interactable = leaderboardContainerInteractable;
    }
    // view.buttons is indexed by the Leaderboard value. A board not yet in the map keeps its
    // button usable.
    for (int l = 0; l < 4; ++l) {
        auto it = leaderboardButtons.find(static_cast<Leaderboard>(l));
        interactable(view.buttons[l].get(), it == leaderboardButtons.end() || it->second);
    }
    // The friends ranking is offered to registered accounts only.
    const FirebaseManager* fm = FirebaseManager::instance.get();
    show(view.friendsButton.get(),
         fm && !fm->offlineMode && fm->auth && fm->auth->signedIn() && !fm->auth->isAnonymous());

    GameObject* content = view.content.get();
    GameObject* more = view.morePlayers.get();
    if (content && (view.drawnRevision != leaderboardRowsRevision ||
                    view.drawnRows != leaderboardRows.size())) {
        view.drawnRevision = leaderboardRowsRevision;
        view.drawnRows = leaderboardRows.size();
        // The marker goes back under the list while the rows change.
        if (more && more->parent() != content)
            more->setParent(content, false);
        const std::vector<GameObject*> rows = SyncRowObjects(
            content, leaderboardRows.size(), view.rowTemplate,
            [](GameObject* g) { return g->getComponent<LeaderboardContent>() != nullptr; });
        for (size_t i = 0; i < rows.size(); ++i) {
            place(rows[i], i, view.rowHeight);
            if (LeaderboardContent* c = rows[i]->getComponent<LeaderboardContent>())
                c->Set(leaderboardRows[i]);
        }
        // The marker travels under the lowest row.
        if (more) {
            if (!rows.empty())
                more->setParent(rows.back(), false);
            if (platform::UiRect* r = more->getComponent<platform::UiRect>()) {
                // With rows, the marker hangs 4 units below the bottom edge of the lowest one;
                // without rows, it hangs from the top of the content.
                r->anchorMin = r->anchorMax = {0.5f, rows.empty() ? 1.0f : 0.0f};
                r->pivot = {0.5f, 1};
                r->anchoredPosition = {0, -4};
            }
        }
        // One height more than the rows leaves room for the marker: ten rows of 80 give 880.
        if (platform::UiRect* r = content->getComponent<platform::UiRect>())
            r->sizeDelta.y = view.rowHeight * static_cast<float>(rows.size() + 1);
    }
    show(more, morePlayersShown);

    // The scroll value: what code set goes onto the scroll view, else the player's scroll.
    if (LeaderboardScroll* scroll = view.scrollView.get()) {
        // writtenScroll is the value the last draw left. A different value now means that code has
        // set it since, and this wins over the player's scroll.
        if (leaderboardScrollValue != view.writtenScroll)
            scroll->setVerticalNormalizedPosition(leaderboardScrollValue);
        else
            leaderboardScrollValue = scroll->value(leaderboardIndexValue);
        const float read = leaderboardScrollValue;
        LeaderboardControl();
        // The check puts the list back at its bottom when it asks for the next page.
        if (leaderboardScrollValue != read)
            scroll->setVerticalNormalizedPosition(leaderboardScrollValue);
        view.writtenScroll = leaderboardScrollValue;
    }
}

// Places the rows once more a frame after a rebuild. The menu is looked up after the wait, since
// it may be gone by then, and children without LeaderboardContent do not use up a place.
Routine HUD_Manager::FixLb() {
    co_await wait::nextFrame();
    HUDButtons* menu = HUDButtons::leaderboardMenuInstance.get();
    LeaderboardView* view =
        menu ? menu->gameObject()->getComponentInChildren<LeaderboardView>(true) : nullptr;
    platform::GameObject* content = view ? view->content.get() : nullptr;
    if (!content)
        co_return;
    size_t i = 0;
    for (size_t c = 0; c < content->childCount(); ++c)
        if (platform::GameObject* row = content->child(c);
            row && row->getComponent<LeaderboardContent>())
            place(row, i++, view->rowHeight);
}

}  // namespace tobrin
