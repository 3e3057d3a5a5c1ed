// The friends menu's filling: the own requests and friends, each row from that player's record.
#include <algorithm>
#include <cmath>

#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/render/DisplayList.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "ui/FriendsListContent.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/MenuRows.h"
#include "ui/StatsText.h"
#include "ui/TranslateManager.h"

namespace tobrin {

using platform::Routine;
namespace wait = platform::wait;

// Fills the friends menu in two halves that meet in friendRows and the friends...Shown flags. The
// loading routine rebuilds the rows from the account's social data, asks for one user record per
// row and fills in what arrives. The drawing method copies flags and rows onto the menu's objects.
// friendRowsRevision links the halves: it rises when the rows exist and again when they are
// filled, and a draw that finds the same revision and row count leaves the list untouched.
Routine HUD_Manager::FriendUpdate() {
    co_await LoadFriendsList();
}

Routine HUD_Manager::LoadFriendsList() {
    friendsScrollShown = false;
    friendsAnonymousShown = false;
    friendsLoadingShown = true;
    // The rows name one of these two bundles for their icon, so both are loaded before any row is
    // built.
    if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get()) {
        co_await bundles->LoadExampleBundle("avatar");
        co_await bundles->LoadExampleBundle("achievements");
    }
    FirebaseManager* fm = FirebaseManager::instance.get();
    DataManager* dm = DataManager::instance.get();
    // Without a registered, online account there is no list to load: the anonymous notice replaces
    // both the list and the search.
    if (!fm || !dm || !fm->auth || !fm->data || !fm->auth->signedIn() || fm->offlineMode ||
        fm->auth->isAnonymous()) {
        friendsAnonymousShown = true;
        friendsScrollShown = false;
        friendsLoadingShown = false;
        friendsSearchShown = false;
        co_await wait::nextFrame();
        co_return;
    }
    co_await dm->Call_Firebase_Load_Social();
    // Cleared after the wait, with no further wait until the rows are added. If two loads overlap,
    // the later one thus replaces the rows of the earlier instead of adding to them.
    ClearFriendList();
    // Other code ran during the wait, so the managers are looked up again rather than used through
    // the old pointers.
    if (!(dm = DataManager::instance.get()) || !(fm = FirebaseManager::instance.get()) || !fm->data)
        co_return;
    // Ties a request to its row by index, because friendRows may move its elements as it grows or
    // be cleared during the wait.
    struct Ask {
        size_t row;
        platform::RestPromise<UserData> record;
    };
    std::vector<Ask> asks;
    const std::vector<std::string> pending =
        FirebaseManager::FriendIds(dm->firebaseSocialData.friendsPending);
    const std::vector<std::string> added =
        FirebaseManager::FriendIds(dm->firebaseSocialData.friendsAdded);
    // Part 0 holds the pending requests and part 1 the friends, so requests stand above friends.
    for (int part = 0; part < 2; ++part)
        for (const std::string& id : part == 0 ? pending : added) {
            FriendRow row;
            row.id = id;
            row.isFriend = part == 1;
            // The shade alternates across both parts: after three requests the first friend has
            // index 3 and gets the dark panel.
            row.panel = friendRows.size() % 2 == 0 ? leaderboardPlayerLight : leaderboardPlayerDark;
            platform::Log::info("friends list: " + id);
            // The size is read before the push below, so it is the index this row is about to get.
            asks.push_back(
                {friendRows.size(),
                 fm->data->rest().get<UserData>(
                     platform::DatabasePath().child("users").account(id).child("gameData"))});
            friendRows.push_back(std::move(row));
        }
    ++friendRowsRevision;
    // Every row waits for its record; a failed one stays blank and counts as ready.
    const double deadline = platform::HttpClient::now() + fm->socialTimeoutSeconds;
    co_await wait::until([&asks, &deadline] {
        if (platform::HttpClient::now() > deadline)
            return true;
        for (const Ask& a : asks)
            if (!a.record.done())
                return false;
        return true;
    });
    const AchievementsManager* achievements = AchievementsManager::instance.get();
    for (Ask& a : asks) {
        // The list may have been cleared during the wait. Row indexes rise through asks, so after
        // the first one out of range the rest are too.
        if (a.row >= friendRows.size())
            break;
        FriendRow& row = friendRows[a.row];
        row.ready = true;
        if (!a.record.succeeded())
            continue;
        const UserData& record = a.record.value();
        // An icon named like an achievement comes from the achievements bundle, any other from the
        // avatar bundle.
        bool badge = false;
        if (achievements)
            for (const Achievement& ach : achievements->achievementsList)
                badge = badge || ach.achievementName == record.activeIcon;
        row.avatarBundle = badge ? "achievements" : "avatar";
        row.avatar = record.activeIcon;
        row.username = record.username;
        // Casting an out-of-range double to int32_t is undefined, hence the clamp: 1234.9 gives
        // 1234 and 3e9 gives 2147483647.
        const double distance = std::isfinite(record.totalDistance) ? record.totalDistance : 0;
        row.score = GameManager::Digits4(
            static_cast<int32_t>(std::clamp(std::trunc(distance), -2147483648.0, 2147483647.0)));
    }
    // The row count has not changed since the first raise, so this second one is what makes the
    // filled rows get drawn.
    ++friendRowsRevision;
    friendsScrollShown = true;
    friendsLoadingShown = false;
    friendsSearchShown = true;
    co_await wait::nextFrame();
}

// ---- The friends menu's objects ----

namespace {

using platform::GameObject;

void show(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

}  // namespace

void HUD_Manager::DrawFriendsMenu(FriendsListView& view) {
    if (!view.found)
        view.find();
    show(view.scroll.get(), friendsScrollShown);
    show(view.loading.get(), friendsLoadingShown);
    show(view.anonymous.get(), friendsAnonymousShown);
    show(view.search.get(), friendsSearchShown);
    GameObject* content = view.content.get();
    // The flags above are applied on each draw; the rows below only after a change.
    if (!content ||
        (view.drawnRevision == friendRowsRevision && view.drawnRows == friendRows.size()))
        return;
    view.drawnRevision = friendRowsRevision;
    view.drawnRows = friendRows.size();
    // A row keeps its object while its player stays at the same place in the list.
    const std::vector<GameObject*> rows = SyncRowObjects(
        content, friendRows.size(), view.rowTemplate,
        [](GameObject* g) { return g->getComponent<FriendsListContent>() != nullptr; });
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setName(friendRows[i].id);
        // Rows run downwards: at a height of 100, row 2 sits at -200.
        if (platform::UiRect* r = rows[i]->getComponent<platform::UiRect>())
            r->anchoredPosition = {0, -view.rowHeight * static_cast<float>(i)};
        if (FriendsListContent* c = rows[i]->getComponent<FriendsListContent>())
            c->Set(friendRows[i]);
    }
    if (platform::UiRect* r = content->getComponent<platform::UiRect>())
        r->sizeDelta.y = view.rowHeight * static_cast<float>(rows.size());
}

}  // namespace tobrin
