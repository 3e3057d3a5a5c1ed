// The leaderboards: global pages read from the highest score down, and the friends ranking.
#include <charconv>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "services/FirebaseManager.h"

namespace tobrin {

namespace {

using platform::RestJson;

// The text of a row's value; nothing where the row has none.
std::string textOf(const platform::DatabaseSnapshot& s) {
    return s.exists() ? FirebaseManager::ValueText(s.value()) : std::string();
}

// A score text as a number: the digits up to the first ',' (a decimal comma), else 0.
double scoreNumber(const std::string& text) {
    // Text without a comma is used whole, because substr takes the npos length as "to the end".
    // "1234,5" gives 1234, and empty text gives 0.
    const std::string head = text.substr(0, text.find(','));
    double v = 0;
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), v);
    // from_chars also accepts "inf" and "nan"; the finite test turns those into 0 so that they
    // cannot become a paging bound.
    return ec == std::errc() && std::isfinite(v) ? v : 0;
}

}  // namespace

// The gems flag outranks the board: while it is set, the weekly board is ordered by totalGems too.
std::string FirebaseManager::ScoreField(Leaderboard leaderboard) const {
    if (gemsLeaderboard)
        return "totalGems";
    return leaderboard == Leaderboard::Weekly_Global ? "weeklyRunScore" : "totalDistance";
}

// Score and id together are the paging position. loadGlobalPage() reads both before it asks and
// moves them to the lowest row it received.
void FirebaseManager::SetLowestScore(double score, std::string id) {
    lowestScore = score;
    lowestId = std::move(id);
}

// The paging position stays as it was, so starting again from the top also needs a call to
// SetLowestScore().
void FirebaseManager::ClearLeaderboard() {
    allRegisteredUsers.clear();
    if (leaderboardRowsCleared)
        leaderboardRowsCleared();
}

platform::Routine FirebaseManager::LoadLeaderboardUsers(Leaderboard leaderboard,
                                                        int32_t extensions) {
    if (IsGlobal(leaderboard))
        co_await loadGlobalPage(leaderboard, extensions);
    else
        co_await loadFriendsRanking();
}

// Reads the rows just below the current bound and puts them in front of the list. With
// `extensions` 20 and a bound of 5000 it asks for 21 rows, since the boundary row comes back; with
// a bound of 1e11 or more it asks for 20.
platform::Routine FirebaseManager::loadGlobalPage(Leaderboard leaderboard, int32_t extensions) {
    usersLoaded = false;
    loadingUsers = true;
    // Copied before the wait and the loop: SetLowestScore() overwrites both members at the first
    // row, while the later rows are still compared with the old boundary id.
    const double bound = lowestScore;
    const std::string boundaryId = lowestId;
    const std::string me = myId();
    // One more row than a page: the row that ended the previous page comes first again.
    const int32_t count = std::max<int32_t>(1, bound < 1e11 ? extensions + 1 : extensions);
    const std::string field = ScoreField(leaderboard);
    platform::DatabaseQuery query(platform::DatabasePath().child("users"));
    // The order is ascending, so limitToLast keeps the rows nearest the upper bound, and
    // startAt(1) leaves out players whose score is below 1.
    query.orderByChild("gameData/" + field).startAt(RestJson(1)).limitToLast(count);
    // The bound carries the boundary row's key, so players tied with it continue the next
    // page where this one stopped, neither repeated nor skipped.
    if (boundaryId.empty())
        query.endAt(RestJson(bound));
    else
        query.endAt(RestJson(bound), boundaryId);
    // Stays empty when nothing could be asked or nothing arrived. The code still runs to the end,
    // so usersLoaded means that the attempt is over, not that there are rows.
    std::vector<RegisteredUser> page;
    if (!data || !query.error().empty()) {
        platform::Log::warning("leaderboard: no page asked for (" +
                               (data ? query.error() : std::string("no backend")) + ")");
    } else {
        platform::RestPromise<platform::DatabaseSnapshot> answer = data->once(query);
        const double deadline = platform::HttpClient::now() + socialTimeoutSeconds;
        co_await platform::wait::until([&answer, &deadline] {
            return answer.done() || platform::HttpClient::now() > deadline;
        });
        if (!answer.succeeded()) {
            platform::Log::warning("leaderboard: the page did not arrive: " +
                                   (answer.done() ? answer.error() : std::string("timed out")));
        } else {
            bool first = true;
            const bool rowsBefore = !allRegisteredUsers.empty();
            for (const platform::DatabaseSnapshot& row : answer.value().children()) {
                const platform::DatabaseSnapshot score = row.child("gameData/" + field);
                if (!score.exists()) {
                    platform::Log::error(
                        "Bad data in sample.  Did you forget to call SetEditorDatabaseUrl with "
                        "your project id?");
                    break;
                }
                RegisteredUser user;
                user.id = row.key();
                user.normalScore = textOf(row.child("gameData/totalDistance"));
                user.weeklyRunScore = textOf(row.child("gameData/weeklyRunScore"));
                user.username = textOf(row.child("gameData/username"));
                user.email = textOf(row.child("gameData/email"));
                for (char& c : user.email)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                user.icon = textOf(row.child("gameData/activeIcon"));
                user.totalGems = textOf(row.child("gameData/totalGems"));
                // The first row is the lowest of the page and becomes the next bound. This happens
                // before the two skips below, so a row that is not listed still moves the paging
                // on. A score that reads as 0 stores -5, which lies under the query's lower limit
                // of 1, so the next page comes back empty.
                if (first) {
                    const double value = scoreNumber(textOf(score));
                    SetLowestScore(value <= 0 ? -5 : value, user.id);
                    first = false;
                }
                if (rowsBefore && user.id == boundaryId)
                    continue;  // it ended the previous page
                // The player's own row passes without a name. Because of the skips a page can add
                // fewer rows than were asked for.
                if (user.username.empty() && user.id != me)
                    continue;  // other anonymous players are not listed
                page.push_back(std::move(user));
            }
        }
    }
    // Each page lies below the ones before it: the list stays in ascending order.
    page.insert(page.end(), allRegisteredUsers.begin(), allRegisteredUsers.end());
    // A page of 30 and 40 before a list of 50 and 90 gives 30, 40, 50, 90: the best score is at
    // the back.
    allRegisteredUsers = std::move(page);
    loadingUsers = false;
    usersLoaded = true;
}

// Takes the friend ids from the stored social record, loads the friends' game records one after
// another, adds the player and ranks them all. If the list does not arrive, the player is ranked
// alone.
platform::Routine FirebaseManager::loadFriendsRanking() {
    usersLoaded = false;
    loadingUsers = true;
    const std::string me = myId();
    DataManager* dm = DataManager::instance.get();
    std::vector<std::string> ids;
    // A non-empty id from myId() also means that `data` exists, so it is used below without a test
    // of its own.
    if (!me.empty() && dm) {
        platform::DatabaseQuery query(platform::DatabasePath().child("users").account(me).childPath(
            "socialData/friendsAdded"));
        query.orderByKey();
        platform::RestPromise<platform::DatabaseSnapshot> answer = data->once(query);
        const double deadline = platform::HttpClient::now() + socialTimeoutSeconds;
        co_await platform::wait::until([&answer, &deadline] {
            return answer.done() || platform::HttpClient::now() > deadline;
        });
        if (answer.succeeded()) {
            std::vector<std::string> stored;
            for (const platform::DatabaseSnapshot& c : answer.value().children())
                stored.push_back(textOf(c));
            ids = FriendIds(stored);
        } else {
            platform::Log::warning("leaderboard: the friends list did not arrive: " +
                                   (answer.done() ? answer.error() : std::string("timed out")));
        }
    }
    struct Entry {
        UserData record;
        std::string id;
    };
    std::vector<Entry> entries;
    for (const std::string& id : ids) {
        // The instance is fetched again in each round because it can go away during the load; the
        // entries gathered so far are still ranked.
        if (!(dm = DataManager::instance.get()))
            break;
        // The record starts as a copy of the defaults, so a load that writes nothing leaves
        // default values in the ranking.
        Entry e{dm->defaultData, id};
        co_await dm->Firebase_Load_Game(id, &e.record);
        entries.push_back(std::move(e));
    }
    if ((dm = DataManager::instance.get()) && !me.empty())
        entries.push_back({dm->firebaseGameData, me});
    // Repeated selection of the highest: ties go to the earlier entry (friends in list order,
    // the player last).
    std::vector<RegisteredUser> ranked;
    while (!entries.empty()) {
        co_await platform::wait::nextFrame();
        size_t pick = 0;
        // Only a strictly higher value replaces the pick: 5, 9, 9 picks index 1. When no value is
        // above 0, the first entry is taken, so the loop still shortens the list.
        double best = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const double v = gemsLeaderboard ? double(entries[i].record.totalGems)
                                             : double(entries[i].record.totalDistance);
            if (v > best) {
                best = v;
                pick = i;
            }
        }
        RegisteredUser row;
        row.Set(entries[pick].record, entries[pick].id);
        ranked.push_back(std::move(row));
        // erase keeps the order of the remaining entries, which the tie rule depends on.
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    // `ranked` runs from the highest down and is added reversed, to match the ascending order of
    // the global pages. Rows already in the list stay, so it has to be cleared before a reload.
    allRegisteredUsers.insert(allRegisteredUsers.end(), ranked.rbegin(), ranked.rend());
    usersLoaded = true;
    loadingUsers = false;
}

}  // namespace tobrin
