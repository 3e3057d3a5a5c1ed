// The profile screen: one player's public record, the user-name search and the avatar chooser.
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

namespace {

using platform::GameObject;

void show(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

void write(GameObject* g, const std::string& text) {
    if (platform::UiText* t = g ? g->getComponent<platform::UiText>() : nullptr)
        t->text = text;
}

GameObject* profilePart(const char* name) {
    HUDButtons* menu = HUDButtons::profileMenuInstance.get();
    return menu ? platform::Ui::findObject(menu->gameObject(), name) : nullptr;
}

void showPart(const char* name, bool on) {
    show(profilePart(name), on);
}

std::string myAccountId() {
    const FirebaseManager* fm = FirebaseManager::instance.get();
    return fm && !fm->offlineMode && fm->auth && fm->auth->signedIn() ? fm->auth->userId()
                                                                      : std::string();
}

bool myAccountAnonymous() {
    const FirebaseManager* fm = FirebaseManager::instance.get();
    return !fm || fm->offlineMode || !fm->auth || !fm->auth->signedIn() || fm->auth->isAnonymous();
}

// The twenty statistics texts of the profile.
void writeStats(const Stats& s) {
    if (GameObject* g = profilePart("statsText"))
        if (StatsText* texts = g->getComponent<StatsText>())
            texts->SetTexts(s);
}

}  // namespace

std::string HUD_Manager::ProfileTimeText(double totalTime, const std::string& language) {
    std::string text = TranslateManager::GetString("profile_last_online") + ": ";
    if (!std::isfinite(totalTime))
        return text;
    constexpr double kYear = 31536000, kDay = 86400, kHour = 3600;
    const char* unit = "minute";
    long long n = 1;
    if (totalTime > kYear) {
        unit = "year";
        n = static_cast<long long>(std::min(std::floor(totalTime / kYear), 1e9));
    } else if (totalTime > kDay) {
        unit = "day";
        n = static_cast<long long>(std::floor(totalTime / kDay));
    } else {
        const long long t = static_cast<long long>(std::trunc(totalTime));
        if (totalTime > kHour) {
            unit = "hour";
            n = t / 3600;
        } else {
            n = t < 60 ? 1 : t / 60;
        }
    }
    const std::string plural = n >= 2 ? "s" : "";
    const std::string count = std::to_string(n);
    if (language == "English")
        text += count + " " + TranslateManager::GetString(unit) + plural + " " +
                TranslateManager::GetString("ago");
    else if (language == "Spanish")
        text += TranslateManager::GetString("ago") + " " + count + " " +
                TranslateManager::GetString(unit) + plural;
    return text;
}

void HUD_Manager::DisplayProfileTimeText(double totalTime) {
    const DataManager* dm = DataManager::instance.get();
    write(profilePart("lastOnline"),
          ProfileTimeText(totalTime, dm ? dm->localData.language : std::string()));
}

void HUD_Manager::ProfileToLoad(const std::string& id) {
    startRoutine(LoadProfile(id.empty() ? myAccountId() : id));
}

void HUD_Manager::SocialButtonState(bool friends, bool pending) {
    showPart("addFriend", !friends && !pending);
    showPart("unfriend", friends);
    showPart("revokeFriend", !friends && pending);
    showPart("unfriendConfirmation", false);
}

Routine HUD_Manager::LoadProfile(std::string id) {
    showPart("profileContainer", false);
    showPart("nullUser", false);
    showPart("searchContainer", false);
    showPart("profileLoading", true);
    const std::string me = myAccountId();
    const bool own = id.empty() || id == me;
    UserData record;
    SocialData social;
    bool have = false, haveSocial = false;
    if (own) {
        if (const DataManager* dm = DataManager::instance.get()) {
            record.Set(dm->firebaseGameData);
            have = true;
        }
    } else if (FirebaseManager* fm = FirebaseManager::instance.get();
               fm && fm->data && platform::DatabasePath::isAccountId(id)) {
        const platform::DatabasePath at = platform::DatabasePath().child("users").account(id);
        auto game = fm->data->rest().get<UserData>(at.child("gameData"));
        auto others = fm->data->rest().get<SocialData>(at.child("socialData"));
        const double deadline = platform::HttpClient::now() + fm->socialTimeoutSeconds;
        co_await wait::until([&] {
            return platform::HttpClient::now() > deadline || (game.done() && others.done());
        });
        if (game.done() && game.succeeded()) {
            record.Set(game.value());
            have = true;
        }
        if (others.done() && others.succeeded()) {
            social = others.value();
            haveSocial = true;
        }
    }
    // Without the backend the row that opened the profile tells its name and score.
    if (!have)
        for (const LeaderboardRow& row : leaderboardRows)
            if (row.id == id) {
                record.username = row.username;
                record.activeIcon = row.avatar;
                record.totalDistance = std::strtof(row.score.c_str(), nullptr);
                have = true;
            }
    currentViewingProfile = id;
    if (!HUDButtons::profileMenuInstance)
        co_return;
    showPart("searchContainer", true);
    // Other players' e-mail addresses are not readable: a name alone tells a registered player.
    const bool viewingAnonymous = record.username.empty();
    if (own) {
        const bool anonymous = myAccountAnonymous();
        showPart("profileAnonymousElements", anonymous);
        showPart("profileSignedElements", !anonymous);
        showPart("summonAvatarButton", true);
        showPart("friendContainer", false);
        showPart("anonymousProfile", false);
        showPart("cantAdd", false);
        write(profilePart("lastOnline"), "");
    } else {
        showPart("profileAnonymousElements", false);
        showPart("profileSignedElements", false);
        showPart("summonAvatarButton", false);
        write(profilePart("lastOnline"), "");
        if (const FirebaseManager* f = FirebaseManager::instance.get(); f && haveSocial)
            DisplayProfileTimeText(static_cast<double>(f->presentTimeStamp) -
                                   static_cast<double>(social.lastOnlineTimeStamp));
        showPart("anonymousProfile", viewingAnonymous);
        const FirebaseManager* fm = FirebaseManager::instance.get();
        if (myAccountAnonymous()) {
            showPart("cantAdd", true);
            showPart("friendContainer", false);
            showPart("anonymousProfile", false);
        } else if (!viewingAnonymous) {
            showPart("friendContainer", true);
            showPart("cantAdd", false);
            auto has = [](const std::vector<std::string>& list, const std::string& v) {
                return std::find(list.begin(), list.end(), v) != list.end();
            };
            if (haveSocial && has(social.friendsAdded, me)) {
                platform::Log::info("Friends");
                SocialButtonState(true, false);
            } else if (fm && fm->CheckVip(id)) {
                showPart("friendContainer", false);
                SocialButtonState(false, false);
            } else {
                SocialButtonState(false, haveSocial && has(social.friendsPending, me));
            }
        } else {
            showPart("friendContainer", false);
            showPart("cantAdd", false);
        }
    }
    if (platform::UiImage* avatar = platform::Ui::find<platform::UiImage>(
            HUDButtons::profileMenuInstance->gameObject(), "profileAvatar")) {
        avatar->spriteName = record.activeIcon;
        avatar->setSprite(record.activeIcon.empty()
                              ? nullptr
                              : platform::DisplayList::resolveSprite(record.activeIcon));
    }
    write(profilePart("profileEmail"), record.email);
    const FirebaseManager* fm = FirebaseManager::instance.get();
    const bool vip = fm && fm->CheckVip(id);
    const std::string name = record.username.empty() && record.email.empty()
                                 ? "*" + TranslateManager::GetString("account_anonymous") + "*"
                                 : record.username;
    for (const char* part : {"profileUsername", "profileUsernameShadow"})
        if (platform::UiText* t = platform::Ui::find<platform::UiText>(
                HUDButtons::profileMenuInstance->gameObject(), part)) {
            t->text = name;
            if (fm)
                t->color = std::string(part) == "profileUsername"
                               ? (vip ? fm->vipColor : fm->normalColor)
                               : (vip ? fm->vipColorShadow : fm->normalColorShadow);
        }
    write(profilePart("profileID"), id);
    const double distance = std::isfinite(record.totalDistance) ? record.totalDistance : 0;
    write(profilePart("profileScore"),
          std::to_string(static_cast<long long>(std::floor(std::clamp(distance, -1e15, 1e15)))));
    writeStats(record.stats);
    showPart("profileCountry", false);
    showPart("profileContainer", true);
    showPart("profileLoading", false);
    co_await wait::nextFrame();
}

Routine HUD_Manager::FindUserByUsername(std::string username) {
    showPart("nullUser", false);
    const std::string upper = FirebaseManager::Upper(username);
    std::string id;
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (fm && fm->data && !upper.empty()) {
        auto found = fm->data->once(platform::DatabaseQuery(platform::DatabasePath().child("users"))
                                        .orderByChild("gameData/username")
                                        .equalTo(platform::RestJson(upper)));
        co_await wait::until([&found] { return found.done(); });
        if (found.succeeded())
            for (const platform::DatabaseSnapshot& c : found.value().children())
                id = c.key();
        else
            platform::Log::error("the user-name search failed: " + found.error());
    }
    if (!id.empty() && !username.empty())
        ProfileToLoad(id);
    else
        startRoutine(NullUser());
}

Routine HUD_Manager::NullUser() {
    showPart("profileContainer", false);
    showPart("profileLoading", true);
    co_await wait::realSeconds(1);
    showPart("profileLoading", false);
    showPart("nullUser", true);
}

}  // namespace tobrin
