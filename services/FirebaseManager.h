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
#include "platform/net/DatabasePath.h"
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
        // The web pages the menus open (https only): the game maker's site and the vest maker's.
        std::string websiteUrl;
        std::string vestMakerUrl;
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
    // The checks a start makes before play: connection, server switch, version. The title
    // screen runs them when start is pressed; without the title (`titleChecks` false: demos,
    // scripts, pictures, headless) they run when the manager starts with a backend set, and a
    // failed one runs again once its error is dismissed, as a second press of start would.
    Check startChecks = Check::Pending;
    static inline bool titleChecks = false;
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

    // ---- Accounts and sign-in ----
    // The result of the user-name rules.
    enum class UsernameCharacterError : int32_t {
        Good = 0,
        TooLong = 1,
        TooShort = 2,
        UnavailableChar = 3
    };
    static const char* UsernameCharacterErrorName(UsernameCharacterError e);
    int32_t usernameLetterMax = 20;
    int32_t usernameLetterMin = 4;
    // The characters a user name may hold, one per entry, upper case (authored).
    std::vector<std::string> usernameCharacters;
    bool signWithEmailError = false;  // the last e-mail sign-in failed
    // The signed-in registered account must choose a new user name; the next change is free.
    bool forceUsernameChange = false;
    // The signed-in account, or none.
    std::optional<platform::AuthUser> user;
    // Inputs and output of the developer look-ups.
    std::string test_Username, test_Email, test_Id;

    // Where the screens above show a translated error line for 3 s: the field it belongs to
    // ("username", "email", "password" or "" for the form) and the key.
    using TextErrorDisplay = std::function<void(const std::string& field, const std::string& key)>;
    static inline TextErrorDisplay textError;
    // The intro's Call_LoadGameScene(loadData): opens the game once the account is signed in.
    static inline std::function<void(bool loadData)> loadGameScene;
    // The intro's sign-in step ended without an account (its versionCheck is cleared).
    static inline std::function<void()> signInAbandoned;
    // Reloads the game scene (after a conversion) and returns to the menu scene (after a
    // deletion); lent by the run manager while it exists.
    static inline std::function<void()> reloadGameScene;
    static inline std::function<void()> accountDeleted;

    // How the last account operation ended: the screens and tests wait on it.
    enum class AccountStep { Idle, Busy, Done, Failed };
    AccountStep accountStep = AccountStep::Idle;
    std::string lastErrorKey;  // the last error key shown by an account operation

    UsernameCharacterError CheckUsername(const std::string& username) const;
    bool CheckUsernameLetters(const std::string& username) const;
    bool CheckUsernameMaxLength(const std::string& username) const;
    bool CheckUsernameMinLength(const std::string& username) const;
    static bool CheckPasswordAvailability(const std::string& password);
    static std::string Upper(std::string text);

    // Routine: the saved session's account when there is one, else a new anonymous account;
    // then the intro opens the game.
    platform::Routine SignInUser_Anonymous();
    // E-mail sign-in; CheckSignInError follows it. The password is never stored or logged.
    void SignInUser_Email(const std::string& email, const std::string& password);
    platform::Routine CheckSignInError(std::string email);
    // Routines of a new e-mail account from the intro screen.
    platform::Routine CreateNewAccount(std::string email, std::string username,
                                       std::string password);
    platform::Routine RegisterUser_Email(std::string email, std::string password,
                                         std::string username);
    // Routine: the first records of a new anonymous account.
    platform::Routine WaitForUserToCreateUserData();
    // Routines of the conversion of the signed-in anonymous account (same id, records kept).
    platform::Routine CheckAccountAvailability(std::string email, std::string username,
                                               std::string password);
    platform::Routine ConvertAnonymousToEmail(std::string email, std::string password,
                                              std::string username);
    platform::Routine ChangeUsername(std::string username);
    void SendPasswordResetEmail(const std::string& email);
    platform::Routine UpdatePassword(std::string password);
    // Routine: deletes the signed-in anonymous account, each step awaited: its documents, its
    // user name, then the account. A failure is shown and the steps after it are not made.
    platform::Routine DeleteAccount();
    // Sets forceUsernameChange when the signed-in registered account's name breaks the rules
    // (made before the rules, or on the conversion path, which does not apply them).
    void CheckForcedUsernameChange();
    // Sign-in by the stored e-mail, else anonymously (no caller in the game).
    void ManageLogin();
    // Developer look-ups: the id of the (last) account whose game record holds test_Username,
    // or test_Email, into test_Id (empty when none).
    platform::Routine Call_FindIdByUsermae();
    platform::Routine Call_FindIdByEmail();
#ifndef NDEBUG
    // Development builds only: deletes the node of account test_Id (the server lets a player
    // delete only his own).
    void DestroyID();
#endif

    // Routine: whether `name` (upper case) is free: nobody else holds it, neither by its
    // reservation nor in a game record. `failed` when the database did not answer.
    platform::Routine UsernameAvailable(std::string name, bool* available, bool* failed);
    // Routine: takes "usernames/<name>" for the signed-in account; false when another holds
    // it or the database refused.
    platform::Routine ReserveUsername(std::string name, bool* reserved);
    // Routine: gives the signed-in account's reservation of `name` back (when it holds it).
    platform::Routine ReleaseUsername(std::string name, bool* released = nullptr);
    // The reservation's database path; nothing for a name that cannot be a key.
    static std::optional<platform::DatabasePath> UsernamePath(const std::string& name);
    static constexpr const char* kUsernamesNode = "usernames";
    // The authored rules (letters, shortest and longest) from the scene bundle's text
    // "Usernames", unless the characters were set already. Called when the game scene opens it.
    void LoadUsernameRules();
    static constexpr const char* kUsernameRules = "Usernames";
    // ---- end of accounts and sign-in ----

private:
    void showTextError(const std::string& field, const std::string& key);
    platform::Routine findIdBy(std::string child, std::string value);
    platform::Routine emailSignInAnswer(platform::RestPromise<platform::AuthUser> attempt,
                                        std::string email);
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
