// The leaderboard menu's filling: what each row shows, built from the backend manager's rows.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "boot/AssetBundle_Manager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "services/DataManager.h"
#include "ui/HUD_Manager.h"
#include "ui/TranslateManager.h"

namespace tobrin {

using platform::Routine;
namespace wait = platform::wait;

std::string HUD_Manager::WholeScore(const std::string& text) {
    const std::string head = text.substr(0, text.find(','));
    double v = 0;
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), v);
    if (ec != std::errc() || !std::isfinite(v))
        return "0";
    v = std::floor(v);
    if (std::fabs(v) >= 1e15)
        return "0";
    return std::to_string(static_cast<long long>(v));
}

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
    fm->loadingLeaderboard = true;
    co_await fm->GetVip();
    morePlayersShown = false;
    leaderboardContainerAlpha = 0;
    leaderboardContainerInteractable = false;
    leaderboardLoadingShown = true;
    co_await fm->LoadLeaderboardUsers(leaderboard, fm->leaderboardExtensions);
    fm->usersLoaded = false;
    if (reset)
        if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get()) {
            co_await bundles->LoadExampleBundle("avatar");
            co_await bundles->LoadExampleBundle("achievements");
        }
    UpdateLeaderboardMenu(reset);
    co_await wait::nextFrame();
    leaderboardContainerAlpha = 1;
    leaderboardContainerInteractable = true;
    if ((fm = FirebaseManager::instance.get()))
        fm->loadingLeaderboard = false;
}

void HUD_Manager::UpdateLeaderboardMenu(bool top) {
    leaderboardRows.clear();
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (!fm)
        return;
    const DataManager* dm = DataManager::instance.get();
    const StoreManager* store = StoreManager::instance.get();
    const std::string me =
        fm->auth && fm->auth->signedIn() && !fm->offlineMode ? fm->auth->userId() : std::string();
    const bool weekly = currentLeaderboard == Leaderboard::Weekly_Global ||
                        currentLeaderboard == Leaderboard::Weekly_Friends;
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
    leaderboardRows.reserve(n);
    // Ascending rows, each placed on top: the highest score ends first.
    for (size_t i = 0; i < n; ++i) {
        const RegisteredUser& user = fm->allRegisteredUsers[i];
        LeaderboardRow row;
        row.id = user.id;
        row.vip = fm->CheckVip(user.id);
        row.usernameColor = row.vip ? fm->vipColor : fm->normalColor;
        row.usernameShadowColor = row.vip ? fm->vipColorShadow : fm->normalColorShadow;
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
        const bool light = i % 2 == 0;
        row.panel = light ? (row.you ? leaderboardPlayerLightYou : leaderboardPlayerLight)
                          : (row.you ? leaderboardPlayerDarkYou : leaderboardPlayerDark);
        row.score = WholeScore(weekly ? user.weeklyRunScore : user.normalScore);
        const size_t rank = n - i;
        row.rank = std::to_string(rank);
        if (rank <= 3)
            row.trophy = "Trophy " + row.rank;
        leaderboardRows.insert(leaderboardRows.begin(), std::move(row));
    }
    // The marker travels inside the lowest row; with no rows it is the container's one child.
    leaderboardIndexValue = 1.0f / static_cast<float>(std::max<size_t>(n, 1));
    leaderboardLoadingShown = false;
    morePlayersShown = FirebaseManager::IsGlobal(currentLeaderboard);
    if (top)
        startRoutine(LeaderboardToTop());
    fm->usersLoaded = false;
}

void HUD_Manager::UpdateLeaderboardButtons() {
    for (Leaderboard l : {Leaderboard::Normal_Global, Leaderboard::Normal_Friends,
                          Leaderboard::Weekly_Global, Leaderboard::Weekly_Friends})
        leaderboardButtons[l] = l != currentLeaderboard;
}

void HUD_Manager::LeaderboardControl() {
    const FirebaseManager* fm = FirebaseManager::instance.get();
    if (leaderboardScrollValue > 3 * leaderboardIndexValue)
        canLoad = true;
    if (leaderboardScrollValue < -3 * leaderboardIndexValue && fm && !fm->loadingUsers &&
        !fm->usersLoaded && !fm->loadingLeaderboard && canLoad &&
        FirebaseManager::IsGlobal(currentLeaderboard)) {
        canLoad = false;
        leaderboardScrollValue = 0;
        CallGetLeaderboard(false, currentLeaderboard);
    }
}

Routine HUD_Manager::LeaderboardToTop() {
    co_await wait::realSeconds(0.2f);
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    leaderboardScrollValue = 1;
}

}  // namespace tobrin
