#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/net/Analytics.h"
#include "platform/net/AuthClient.h"
#include "platform/net/DatabaseClient.h"
#include "platform/net/DatabaseListener.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestPromise.h"
#include "platform/render/Animator.h"
#include "services/DataManager.h"
#include "services/RegisteredUser.h"

namespace tobrin {

// The backend manager: owns the connection to the backend (web requests, accounts, the
// database client, analytics), the offline switch, the server time, the connection check, the
// watch of the server's state and the required-version check.
class FirebaseManager : public platform::Component {
public:
    PLATFORM_COMPONENT(FirebaseManager, platform::Component)

    // Where the backend answers. Set by the program before the manager wakes.
    struct Settings {
        std::string backendUrl;        // database and accounts base, ending in '/'
        std::string timeUrl;           // the time-stamp endpoint
        std::string apiKey = "local";  // the accounts service's key (any text for the local server)
        std::string analyticsUrl;      // where analytics events are posted; empty: local log only
    };
    static Settings& settings();

    static inline platform::Ref<FirebaseManager> instance;

    // The game runs without the backend; never returns to false while the program runs.
    bool offlineMode = false;
    // Last server time, whole seconds since the epoch; 0 until the first answer.
    int32_t presentTimeStamp = 0;
    std::string databaseUrl;

    // Opened at wake unless offline; null where there is no backend address.
    std::unique_ptr<platform::HttpClient> http;
    std::unique_ptr<platform::AuthClient> auth;
    std::unique_ptr<platform::DatabaseClient> data;
    std::unique_ptr<platform::Analytics> analytics;

    // The device reports a network connection; refreshed every frame by OfflineCheck.
    bool internetConncection = false;
    // The server state watched while the game scene runs: "serverData/windowsState" on the
    // Windows player, "serverData/androidState" on every other device (chosen at wake).
    std::string stateListenerPath;
    std::unique_ptr<platform::DatabaseListener> stateListener;
    // What runs when the watched state is anything but true (the run manager's forced logout).
    std::function<void()> exitEvents;
    std::vector<std::string> vipList;  // the verified accounts, as last fetched
    // The connection notice's controller (bool "Conection"); none until the notice exists.
    platform::Ref<platform::Animator> anim;

    // What the layers above lend this one. The blocking error panel: main and description
    // keys, the no-internet marker, the application's and the server's version texts.
    using ErrorDisplay = std::function<void(const std::string& main, const std::string& description,
                                            bool internetState, const std::string& version,
                                            const std::string& serverVersion)>;
    static inline ErrorDisplay displayError;
    // The game scene's run manager's soft logout; empty while there is no run manager.
    static inline std::function<void()> runManagerLogout;

    // The outcome of a check that gates play (the version check, the start checks).
    enum class Check { Pending, Passed, Failed };
    Check versionCheck = Check::Pending;
    // The checks a start makes before play: connection, server switch, version. Until the
    // intro screen exists they run when the manager starts with a backend set; a failed one
    // runs again once its error is dismissed, as a second press of start would.
    Check startChecks = Check::Pending;
    static constexpr double kConnectionWaitSeconds = 10;

    void awake() override;
    void start() override;
    void update() override;  // the connection check and the state values that came in
    void onDestroy() override;
    static bool IsOffline() { return instance && instance->offlineMode; }
    std::string GetDatabaseUrl() const { return databaseUrl; }

    // Routine: refreshes presentTimeStamp from the time-stamp endpoint; on a failure or an
    // answer that is not a number it keeps the previous value.
    platform::Routine GetTimeStamp();
    // The published weekly-run seed ("weeklyRunSeed" under "serverData"), read once.
    platform::RestPromise<int32_t> GetWeeklyRunSeed();

    // Once per frame: outside offline mode, notes the network's reachability; when it is gone
    // while an account is signed in, logs the player out softly and shows
    // "login_connection_none_a", once per loss.
    void OfflineCheck();
    // Start / stop watching the server state; `tempEvent` runs when it turns off.
    void SubscribeExits(std::function<void()> tempEvent);
    void UnsubscribeExits();
    // The watch's handler: the state's value as text; anything but "True"/"true" exits.
    void StateChange(const std::string& valueText);
    // "True" or "true" (the state and the server switch are compared as text).
    static bool IsTrueText(std::string_view text);
    // A database value as the checks compare it: a text as it is, anything else as JSON.
    static std::string ValueText(const platform::RestJson& value);

    // The device's required-version path under "serverData"; empty where no check is made.
    static std::string VersionPath(DataManager::Device device);
    // Whether application version `appText` may play when the server requires `serverText`:
    // numbers compared position by position, the shorter list padded with zeros, server parts
    // that are not integers dropped. `lines` receives the log lines of the comparison.
    static bool VersionAllowed(const std::string& serverText, const std::string& appText,
                               std::vector<std::string>* lines = nullptr);
    // Routine: reads the device's required version and compares; an old application shows the
    // blocking error "app_version_under_a" / "app_version_under_b" with both versions.
    platform::Routine CheckVersion();
    // Routine: the start checks (above); sets startChecks.
    platform::Routine StartChecks();
    // Play may begin: offline, without a backend, or once the start checks passed.
    bool PlayAllowed() const;
    // The blocking error panel was dismissed: a failed start check may run again.
    void ErrorDismissed() { retryAsked_ = true; }

    // Routine: refills vipList from "serverData/vip" (a JSON array of texts).
    platform::Routine GetVip();
    bool CheckVip(const std::string& id) const;
    // Routine: the signed-in account's flags, DataManager.isCheater and isVip, from one-shot
    // queries of "serverData/cheaters" and "serverData/vip" ordered by value equal to its id.
    platform::Routine GetPlayerStatus();
    // Clears the connection notice's "Conection" (a retry control; nothing calls it yet).
    void CallRetry();

    // ---- Friends and leaderboards ----
    // The leaderboards the menu asks for (the menu manager names them HUD_Manager::Leaderboard).
    enum class Leaderboard : int32_t {
        Normal_Global = 0,
        Normal_Friends = 1,
        Weekly_Global = 2,
        Weekly_Friends = 3
    };
    static bool IsGlobal(Leaderboard l) {
        return l == Leaderboard::Normal_Global || l == Leaderboard::Weekly_Global;
    }
    // The highest score a global leaderboard lists; a first page ends there.
    static constexpr double kTopScore = 100000;
    std::vector<RegisteredUser> allRegisteredUsers;  // ascending score order (lowest first)
    int32_t leaderboardExtensions = 20;              // rows per global page (authored)
    double lowestScore = 0;                          // the next global page ends here
    std::string lowestId;                            // the row that holds lowestScore
    bool usersLoaded = false;
    bool loadingUsers = false;
    bool loadingLeaderboard = false;
    bool gemsLeaderboard = false;  // rank by gems instead of the distance scores (authored)
    platform::Color vipColor{1, 0.84f, 0.2f, 1}, vipColorShadow{0.45f, 0.3f, 0, 1};
    platform::Color normalColor{1, 1, 1, 1}, normalColorShadow{0, 0, 0, 1};
    // How long a leaderboard or friend request may take before it counts as failed.
    double socialTimeoutSeconds = 15;
    // Conditional writes of another player's social record tried at most this often.
    static constexpr int kFriendWriteAttempts = 6;

    // Routine: one global page below lowestScore, or the whole friends ranking.
    platform::Routine LoadLeaderboardUsers(Leaderboard leaderboard, int32_t extensions);
    void SetLowestScore(double score, std::string id);
    // Empties allRegisteredUsers; the menu's rows go through leaderboardRowsCleared.
    void ClearLeaderboard();
    static inline std::function<void()> leaderboardRowsCleared;
    // The score field a global leaderboard ranks by ("totalDistance", "weeklyRunScore",
    // "totalGems").
    std::string ScoreField(Leaderboard leaderboard) const;

    // Friendship changes with the player whose profile is on screen (viewingProfile), or with
    // `other`. Each write of the other's social record is conditional on the tag it was read
    // with and is read again and retried when someone wrote in between.
    enum class FriendResult { None, Done, Refused, Failed };
    FriendResult lastFriendResult = FriendResult::None;
    platform::Routine AddFriend();
    platform::Routine AddFriend(std::string other);
    platform::Routine Revoke();
    platform::Routine Revoke(std::string other);
    platform::Routine UnFriend();
    platform::Routine UnFriend(std::string other);
    // A request in the own pending list: accepted (both records) or denied (the own record).
    platform::Routine AcceptFriend(std::string other);
    platform::Routine DenyFriend(std::string other);
    // What the layers above lend: the profile on screen, the profile's friend buttons, and
    // what runs after a friendship ended or began (the friends warning, the friends list).
    static inline std::function<std::string()> viewingProfile;
    static inline std::function<void(bool friendState, bool pendingState)> socialButtonState;
    static inline std::function<void()> friendsChanged;
    // The ids of a stored friends list that are account ids; "Null" and empty entries are
    // skipped, anything else that is not an account id is skipped and logged.
    static std::vector<std::string> FriendIds(const std::vector<std::string>& list);
    // A stored list (a JSON array or an integer-keyed object) as texts.
    static std::vector<std::string> ListTexts(const platform::RestJson& list);
    // ---- end of friends and leaderboards ----

    // Between the two version texts in the version check's log line.
    static constexpr const char* kVersionSeparator = "   ---///----///---   ";

    // A 32-bit signed decimal number and nothing else (surrounding white space allowed).
    static std::optional<int32_t> ParseInt32(std::string_view text);

private:
    // ---- Friends and leaderboards ----
    friend struct FirebaseManagerFriendsPeer;  // tests that write in between a read and a write
    // Reads `other`'s social record with its tag, applies `change` (false: nothing to write)
    // and writes it back only over that tag, reading again after each conflict.
    platform::Routine changeOtherSocial(std::string other,
                                        std::function<bool(platform::RestJson&)> change, bool* ok);
    platform::Routine loadGlobalPage(Leaderboard leaderboard, int32_t extensions);
    platform::Routine loadFriendsRanking();
    std::string myId() const;
    // Routine: until the own social record's pending save has landed (or the wait ran out).
    platform::Routine ownSocialSaved();
    // ---- end of friends and leaderboards ----
    void showError(const std::string& main, const std::string& description, bool internetState,
                   const std::string& version = {}, const std::string& serverVersion = {});
    // Routine: one value at a "serverData" path (its text), or nothing when it cannot be read.
    platform::Routine readServerValue(std::string path, std::optional<std::string>* into,
                                      bool* failed);
    platform::Routine startChecksLoop();
    bool opened_ = false;
    bool lossHandled_ = false;              // the current loss of connection has been acted on
    bool retryAsked_ = false;               // the player dismissed a start check's error
    std::vector<std::string> stateValues_;  // values of the watch, handled in the frame step
};

}  // namespace tobrin
