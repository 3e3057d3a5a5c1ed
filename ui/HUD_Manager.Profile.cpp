// The profile screen: one player's public record, the user-name search and the avatar chooser.
#include <algorithm>
#include <cmath>

#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/RecordJson.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/ProfileAvatarContent.h"
#include "ui/SocialMenus.h"
#include "ui/StatsText.h"
#include "ui/TranslateManager.h"

namespace tobrin {

using platform::Routine;
namespace wait = platform::wait;

namespace {

using platform::GameObject;

// Accepts null, so the result of a failed lookup can be passed straight in. An object already in
// the wanted state is left alone and gets no second setActive call.
void show(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

void write(GameObject* g, const std::string& text) {
    if (platform::UiText* t = g ? g->getComponent<platform::UiText>() : nullptr)
        t->text = text;
}

// Finds a named part under the profile menu, or null when that menu does not exist. show and write
// both accept null, so the routines below can go on calling them after the menu has gone.
GameObject* profilePart(const char* name) {
    HUDButtons* menu = HUDButtons::profileMenuInstance.get();
    return menu ? platform::Ui::findObject(menu->gameObject(), name) : nullptr;
}

void showPart(const char* name, bool on) {
    show(profilePart(name), on);
}

// Empty when there is no manager, in offline mode or when nobody is signed in. LoadProfile takes
// an empty id as the player's own profile, so this result can be handed on without a check.
std::string myAccountId() {
    const FirebaseManager* fm = FirebaseManager::instance.get();
    return fm && !fm->offlineMode && fm->auth && fm->auth->signedIn() ? fm->auth->userId()
                                                                      : std::string();
}

// Everything short of a signed-in, registered account counts as anonymous, including offline mode
// and a missing manager. The friend buttons depend on this, so they stay away whenever there is no
// account to act for.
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

// Words a span in seconds in the largest unit it exceeds. The comparisons are strict: 200000 is
// over a day and gives 2 days, but exactly 86400 is not, so it reads 24 hours, and exactly 3600
// reads 60 minutes. A span that is not finite, or a language other than the two handled below,
// leaves the bare label.
std::string HUD_Manager::ProfileTimeText(double totalTime, const std::string& language) {
    std::string text = TranslateManager::GetString("profile_last_online") + ": ";
    if (!std::isfinite(totalTime))
        return text;
    constexpr double kYear = 31536000, kDay = 86400, kHour = 3600;
    const char* unit = "minute";
    long long n = 1;
    if (totalTime > kYear) {
        unit = "year";
        // The cap at 1e9 is applied before the cast, because converting a double too large for a
        // long long is undefined.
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
            // Anything under a minute reads as 1 minute, so there is no "0 minutes". A small
            // negative span, from a last-online time slightly ahead of the present one, lands here
            // too.
            n = t < 60 ? 1 : t / 60;
        }
    }
    const std::string plural = n >= 2 ? "s" : "";
    const std::string count = std::to_string(n);
    // The unit stands mid-sentence; "day" is shared with the daily rewards' titles ("Day 3").
    std::string word = TranslateManager::GetString(unit);
    // Lowers an ASCII capital only. A word that starts with a multi-byte UTF-8 character is left
    // as it is, since changing one byte would break it.
    if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z')
        word[0] = static_cast<char>(word[0] - 'A' + 'a');
    if (language == "English")
        text += count + " " + word + plural + " " + TranslateManager::GetString("ago");
    else if (language == "Spanish")
        text += TranslateManager::GetString("ago") + " " + count + " " + word + plural;
    return text;
}

void HUD_Manager::DisplayProfileTimeText(double totalTime) {
    const DataManager* dm = DataManager::instance.get();
    write(profilePart("lastOnline"),
          ProfileTimeText(totalTime, dm ? dm->localData.language : std::string()));
}

// An empty id means the player's own profile. With nobody signed in it stays empty, and
// LoadProfile still handles it as the own one.
void HUD_Manager::ProfileToLoad(const std::string& id) {
    startRoutine(LoadProfile(id.empty() ? myAccountId() : id));
}

// Shows one of the three buttons: friends wins over pending, so (true, true) still gives
// "unfriend", and (false, false) gives "addFriend". The confirmation is closed each time, so one
// opened for an earlier state does not stay up.
void HUD_Manager::SocialButtonState(bool friends, bool pending) {
    showPart("addFriend", !friends && !pending);
    showPart("unfriend", friends);
    showPart("revokeFriend", !friends && pending);
    showPart("unfriendConfirmation", false);
}

// Shows the loading view, gathers the record from memory, the backend or a leaderboard row, then
// fills the parts and swaps the views at the end. The id is taken by value because the routine
// outlives the call: ProfileToLoad passes a temporary, and a reference would dangle after the
// first wait.
Routine HUD_Manager::LoadProfile(std::string id) {
    UserData record;
    viewingAnonymous = false;
    showPart("profileContainer", false);
    showPart("nullUser", false);
    showPart("searchContainer", false);
    showPart("profileLoading", true);
    co_await wait::realSeconds(kProfileLoadPause);
    // Both bundles are awaited before any part is filled, since the avatar sprite further down is
    // looked up in one or the other.
    if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get()) {
        co_await bundles->LoadExampleBundle("avatar");
        co_await bundles->LoadExampleBundle("achievements");
    }
    const std::string me = myAccountId();
    // Opening one's own row from a list passes the real id instead of an empty one, so both forms
    // have to count as the own profile.
    const bool own = id.empty() || id == me;
    bool have = false;
    DataManager* dm = DataManager::instance.get();
    FirebaseManager* fm = FirebaseManager::instance.get();
    const bool backend = fm && fm->data && !FirebaseManager::IsOffline();
    if (own) {
        // Memory is the master copy of the own record (it may hold changes not yet saved).
        if (dm) {
            record.Set(dm->firebaseGameData);
            have = true;
        }
    } else if (dm && backend) {
        // The manager is fetched again after the wait, because it may be gone by then. Only its
        // gottenData flag decides whether the record counts; otherwise the leaderboard rows are
        // tried.
        co_await dm->Firebase_Load_Game(id, &record);
        have = (dm = DataManager::instance.get()) && dm->gottenData;
    }
    if ((fm = FirebaseManager::instance.get()))
        co_await fm->GetTimeStamp();
    // Without the backend the row that opened the profile tells its name and score.
    if (!have)
        for (const LeaderboardRow& row : leaderboardRows)
            if (row.id == id) {
                record.username = row.username;
                record.activeIcon = row.avatar;
                // The score is held as text; strtof gives 0 when it does not begin with a number.
                // The loop does not stop at a match, so if an id is listed twice the last row
                // wins.
                record.totalDistance = std::strtof(row.score.c_str(), nullptr);
                have = true;
            }
    // The menu may have been destroyed during the waits above. The own profile has no further wait
    // before the menu is dereferenced below, so this check covers that path; the other path checks
    // again after its own wait.
    if (!HUDButtons::profileMenuInstance)
        co_return;
    showPart("searchContainer", true);
    // The backend gives nobody another player's e-mail address, so there a name alone tells a
    // registered player.
    viewingAnonymous = record.username.empty() || (own && record.email.empty());
    currentViewingProfile = id;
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
        // Cleared before the social record is asked for, so the text of the profile viewed before
        // does not stay when this account has no last-online time.
        write(profilePart("lastOnline"), "");
        SocialData social;
        bool haveSocial = false;
        fm = FirebaseManager::instance.get();
        if (fm && fm->data && !FirebaseManager::IsOffline()) {
            // The id becomes part of the database path below, so it must have the form of an
            // account id first. Otherwise the routine ends with the loading view still up.
            if (!platform::DatabasePath::isAccountId(id)) {
                platform::Log::error("profile: not an account id");
                co_return;
            }
            auto others = fm->data->rest().getJson(
                platform::DatabasePath().child("users").account(id).child("socialData"));
            // The wait ends on an answer or at the deadline, whichever comes first, so a silent
            // backend cannot hold the routine for ever. Afterwards done() tells the two apart. The
            // lambda may capture by reference, since these locals live in the routine's frame for
            // the whole wait.
            const double deadline = platform::HttpClient::now() + fm->socialTimeoutSeconds;
            co_await wait::until(
                [&] { return others.done() || platform::HttpClient::now() > deadline; });
            // Without their social record the profile stays on its loading view.
            if (!others.done() || !others.succeeded() ||
                !(others.value().is_object() || others.value().is_null())) {
                platform::Log::error("profile: the social record of *" + id + "* did not come: " +
                                     (!others.done()       ? std::string("time-out")
                                      : others.succeeded() ? std::string("not a record")
                                                           : others.error()));
                co_return;
            }
            // An account without one (gone, or never saved) has no last-online time to tell.
            if (others.value().is_object()) {
                social.fromJson(records::Json(others.value()));
                haveSocial = true;
                // Both stamps become doubles before the subtraction, so a present stamp behind the
                // record's gives a negative span rather than wrapping round.
                if ((fm = FirebaseManager::instance.get()))
                    DisplayProfileTimeText(static_cast<double>(fm->presentTimeStamp) -
                                           static_cast<double>(social.lastOnlineTimeStamp));
            }
        }
        // The wait for the social record is another chance for the menu to go, and the code after
        // this block dereferences it without asking.
        if (!HUDButtons::profileMenuInstance)
            co_return;
        showPart("anonymousProfile", viewingAnonymous);
        fm = FirebaseManager::instance.get();
        // The viewer's own standing is judged first: an anonymous viewer can add nobody, so
        // "cantAdd" also replaces the "anonymousProfile" notice set just above. After that comes
        // whether the viewed player is registered.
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
            // Both lists belong to the viewed player. The viewer's id in friendsAdded means they
            // are friends; in friendsPending it means a request is waiting, which can be revoked.
            // Friendship is tested before VIP, so a VIP who is already a friend can still be
            // unfriended.
            if (haveSocial && has(social.friendsAdded, me)) {
                platform::Log::info("Friends");
                SocialButtonState(true, false);
            } else if (fm && fm->CheckVip(id)) {
                // A VIP who is not a friend cannot be asked, so the whole container is hidden. The
                // buttons inside are still reset, which clears the state left by the previous
                // profile.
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
    GameObject* menu = HUDButtons::profileMenuInstance->gameObject();
    const AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    // A store avatar the record owns comes from "avatar"; anything else is an achievement's badge.
    const bool storeAvatar = std::find(record.iconList.begin(), record.iconList.end(),
                                       record.activeIcon) != record.iconList.end();
    if (platform::UiImage* avatar = platform::Ui::find<platform::UiImage>(menu, "profileAvatar")) {
        avatar->spriteName = record.activeIcon;
        // An empty icon name, or no bundle manager, sets a null sprite, so the picture of the last
        // profile does not remain.
        avatar->setSprite(bundles && !record.activeIcon.empty()
                              ? bundles->Load_Sprite_FromBundle(
                                    record.activeIcon, storeAvatar ? "avatar" : "achievements")
                              : nullptr);
    }
    // The address is written for the own profile alone; for another player the text is emptied,
    // which also wipes one's own address left from an earlier view.
    write(profilePart("profileEmail"), own ? record.email : std::string());
    fm = FirebaseManager::instance.get();
    const bool vip = fm && fm->CheckVip(id);
    // The placeholder needs both name and e-mail to be missing. A record that has an e-mail but no
    // name shows an empty name instead.
    const std::string name = record.username.empty() && record.email.empty()
                                 ? "*" + TranslateManager::GetString("account_anonymous") + "*"
                                 : record.username;
    for (const char* part : {"profileUsername", "profileUsernameShadow"})
        if (platform::UiText* t = platform::Ui::find<platform::UiText>(menu, part)) {
            t->text = name;
            if (fm)
                t->color = std::string(part) == "profileUsername"
                               ? (vip ? fm->vipColor : fm->normalColor)
                               : (vip ? fm->vipColorShadow : fm->normalColorShadow);
        }
    write(profilePart("profileID"), id);
    writeStats(record.stats);
    // NaN and infinity become 0, and the clamp keeps the value within what a long long can hold,
    // so the cast is defined. The score is floored: 1234.9 shows as 1234.
    const double distance = std::isfinite(record.totalDistance) ? record.totalDistance : 0;
    write(profilePart("profileScore"),
          std::to_string(static_cast<long long>(std::floor(std::clamp(distance, -1e15, 1e15)))));
    if (platform::UiImage* device = platform::Ui::find<platform::UiImage>(menu, "profileDevice")) {
        device->spriteName = record.platform;
        device->setSprite(bundles && !record.platform.empty()
                              ? bundles->Load_Sprite_FromBundle(record.platform, "menu")
                              : nullptr);
    }
    showPart("profileCountry", false);
    // The container appears only after every part has been written, so the old player's data is
    // not seen in between.
    showPart("profileContainer", true);
    showPart("profileLoading", false);
    co_await wait::nextFrame();
}

// Looks for an exact match on the upper-cased name: "Bob" is sought as "BOB", so a stored name
// must be in capitals to be found. A hit goes on to ProfileToLoad; an empty name, no backend, a
// failed search and no match all end in NullUser.
Routine HUD_Manager::FindUserByUsername(std::string username) {
    showPart("nullUser", false);
    const std::string upper = FirebaseManager::Upper(username);
    std::string id;
    FirebaseManager* fm = FirebaseManager::instance.get();
    // The name goes into the query as a JSON text, URL-encoded; a name that is no valid text
    // (broken UTF-8) finds nobody.
    bool text = true;
    // A trial run whose output is thrown away: it makes the exception happen here, where it can be
    // caught, and not while the query is being built.
    try {
        (void)platform::RestJson(upper).dump();
    } catch (const std::exception&) {
        text = false;
        platform::Log::warning("the user-name search: the name is not valid text");
    }
    if (fm && fm->data && !upper.empty() && text) {
        auto found = fm->data->once(platform::DatabaseQuery(platform::DatabasePath().child("users"))
                                        .orderByChild("gameData/username")
                                        .equalTo(platform::RestJson(upper)));
        const double deadline = platform::HttpClient::now() + fm->socialTimeoutSeconds;
        co_await wait::until(
            [&] { return found.done() || platform::HttpClient::now() > deadline; });
        // No match is a success with no children, so it logs nothing and leaves id empty. If
        // several accounts match, the key of the last one stays.
        if (found.done() && found.succeeded())
            for (const platform::DatabaseSnapshot& c : found.value().children())
                id = c.key();
        else
            platform::Log::error("the user-name search failed: " +
                                 (found.done() ? found.error() : std::string("time-out")));
    }
    if (!id.empty() && !username.empty())
        ProfileToLoad(id);
    else
        startRoutine(NullUser());
}

// Holds the loading view for a second before saying that nobody was found, so even a search
// refused at once shows some sign of work.
Routine HUD_Manager::NullUser() {
    showPart("profileContainer", false);
    showPart("profileLoading", true);
    co_await wait::realSeconds(1);
    showPart("profileLoading", false);
    showPart("nullUser", true);
}

// Rebuilds the avatar chooser: clears the old rows, opens the panel with the list transparent,
// then adds the owned store avatars followed by the badges of finished achievements, and last sets
// the counters and reveals the list.
Routine HUD_Manager::LoadProfileAvatar() {
    GameObject* container = mini_panel::Part("avatarContentContainer");
    auto scrollAlpha = [](float alpha) {
        GameObject* g = mini_panel::Part("avatarScroll");
        if (platform::CanvasGroup* c = g ? g->getComponent<platform::CanvasGroup>() : nullptr)
            c->alpha = alpha;
    };
    // The rows go at once: a row of the last opening is never counted or pressed again.
    while (container && container->childCount() > 0) {
        // Rows are taken from the end and unparented before being destroyed. Unparenting is what
        // makes childCount fall, so the loop ends even if the destruction itself happens later.
        GameObject* row = container->child(container->childCount() - 1);
        row->setActive(false);
        row->setParent(nullptr, false);
        GameObject::destroy(row);
    }
    equipped.reset();
    scrollAlpha(0);
    mini_panel::Show("avatarPopupPanel");
    show(mini_panel::Part("avatarLoading"), true);
    co_await wait::realSeconds(kAvatarChooserPause);
    // Found again because the panel may have gone during the pause; the earlier pointer must not
    // be used after it.
    if (!(container = mini_panel::Part("avatarContentContainer")))
        co_return;
    const DataManager* dm = DataManager::instance.get();
    const AchievementsManager* achievements = AchievementsManager::instance.get();
    AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    platform::TemplateAsset* prefab =
        bundles ? bundles->Load_GameObject_FromBundle(kAvatarRowTemplate, "menu") : nullptr;
    if (!prefab)
        platform::Log::warning(std::string("HUD_Manager: no \"") + kAvatarRowTemplate +
                               "\" template in bundle \"menu\"");
    size_t count = 0;
    auto addRow = [&](const std::string& name, bool isAvatar) {
        GameObject* row =
            prefab ? platform::Templates::instantiate(prefab, {}, {}, container) : nullptr;
        if (row) {
            row->setName(name);
            if (platform::UiRect* r = row->getComponent<platform::UiRect>()) {
                const int line = static_cast<int>(count) / kAvatarsPerLine;
                const int column = static_cast<int>(count) % kAvatarsPerLine;
                r->anchoredPosition = {
                    kAvatarGridMargin + kAvatarRowSize * static_cast<float>(column),
                    -kAvatarGridMargin / 2 - kAvatarRowSize * static_cast<float>(line)};
            }
            if (ProfileAvatarContent* c = row->getComponent<ProfileAvatarContent>())
                c->Set(name, isAvatar);
        }
        // Counted even when no row could be made, so the unlocked number stays right without the
        // template.
        ++count;
    };
    if (dm)
        for (const std::string& name : dm->firebaseGameData.iconList)
            addRow(name, true);
    if (achievements && !achievements->achievementsList.empty()) {
        const std::vector<Achievement>& list = achievements->achievementsList;
        for (size_t i = 0; i < list.size(); ++i) {
            // The badge at this place of the achievements menu (the first one when none is).
            size_t at = 0;
            for (size_t a = 0; a < list.size(); ++a)
                if (list[a].orderInMenu == static_cast<int32_t>(i)) {
                    at = a;
                    break;
                }
            const std::vector<int32_t>* progress =
                dm ? &dm->firebaseGameData.achievements : nullptr;
            // A progress of -1 marks a finished achievement, and only those give a badge. The size
            // check covers a record whose progress list is shorter than the achievements list: the
            // extra ones count as unfinished.
            if (progress && at < progress->size() && (*progress)[at] == -1)
                addRow(list[at].achievementName, false);
        }
    }
    if (platform::UiRect* r = container->getComponent<platform::UiRect>()) {
        // Rounds up, so a part-filled line gets its full height: with 3 per line, 7 avatars give
        // (7 + 2) / 3 = 3 lines.
        const size_t lines = (count + kAvatarsPerLine - 1) / kAvatarsPerLine;
        r->sizeDelta.y = kAvatarGridMargin + kAvatarRowSize * static_cast<float>(lines);
    }
    co_await wait::nextFrame();
    show(mini_panel::Part("avatarLoading"), false);
    // Everything that could be unlocked: one badge per achievement plus one avatar per entry in
    // the store pages' cost lists.
    size_t total = achievements ? achievements->achievementsList.size() : 0;
    if (const StoreManager* store = StoreManager::instance.get())
        for (const AvatarPage& page : store->avatarPages)
            total += page.iconCostList.size();
    write(mini_panel::Part("unlockedAvatarsText"), std::to_string(count));
    write(mini_panel::Part("totalAvatarsText"), std::to_string(total));
    GameObject* slider = mini_panel::Part("unlockedAvatarsSlider");
    GameObject* fill = slider ? slider->findChild("Fill") : nullptr;
    if (platform::UiRect* r = fill ? fill->getComponent<platform::UiRect>() : nullptr) {
        // The fill is sized through its right anchor: 12 of 48 gives 0.25, a quarter of the
        // slider. A total of 0 gives 0 instead of a division by zero, and the anchor stops at 1
        // while avatarFill keeps the raw ratio.
        avatarFill = total ? static_cast<float>(count) / static_cast<float>(total) : 0;
        r->anchorMax = {std::min(1.0f, avatarFill), 1};
    }
    scrollAlpha(1);
}

}  // namespace tobrin
