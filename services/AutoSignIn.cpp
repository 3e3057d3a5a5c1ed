#include "services/AutoSignIn.h"

#include <algorithm>
#include <optional>

#include "platform/base/Log.h"
#include "platform/net/HttpClient.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"

namespace tobrin {

using platform::HttpClient;
using platform::Log;

void AutoSignIn::start() {
    startRoutine(SignInAndLoad());
}

platform::Routine AutoSignIn::SignInAndLoad() {
    FirebaseManager* fm = FirebaseManager::instance.get();
    DataManager* dm = DataManager::instance.get();
    if (!fm || fm->offlineMode || !fm->auth || !dm || DataManager::readOnly) {
        done = true;
        co_return;
    }
    // The start checks come first (connection, server on, version), as on the title screen:
    // nobody signs in to a server that is off or with a version it no longer accepts.
    if (fm->data) {
        co_await platform::wait::until(
            [fm] { return fm->startChecks != FirebaseManager::Check::Pending; });
        if (fm->startChecks != FirebaseManager::Check::Passed) {
            Log::warning("no account is signed in: the start checks did not pass");
            done = true;
            co_return;
        }
    }
    platform::AuthClient& auth = *fm->auth;
    // Waits are on the real clock: headless frames pass faster than real time.
    double until = 0;
    const double giveUp = HttpClient::now() + kGiveUpSeconds;
    double pause = 0.5;
    bool newAccount = false;
    while (true) {
        const bool restoring = auth.hasStoredSession();
        std::optional<platform::RestPromise<platform::AuthUser>> attempt;
        attempt = restoring ? auth.restoreSession() : auth.signInAnonymously();
        co_await platform::wait::until([&attempt] { return attempt->done(); });
        if (attempt->succeeded()) {
            newAccount = !restoring;
            break;
        }
        // A session the service no longer accepts is forgotten: a new account follows at once.
        if (restoring && !auth.hasStoredSession())
            continue;
        Log::error(std::string(restoring ? "the saved session could not be restored: "
                                         : "SignInAnonymouslyAsync encountered an error: ") +
                   attempt->error());
        if (HttpClient::now() + pause > giveUp) {
            Log::warning("no account is signed in: the game record stays in this device's file");
            done = true;
            co_return;
        }
        until = HttpClient::now() + pause;
        co_await platform::wait::until([&until] { return HttpClient::now() >= until; });
        pause = std::min(pause * 2, 4.0);
    }
    signedIn = true;
    const std::string uid = auth.userId();
    fm->user = auth.user();
    Log::info("User signed in successfully:  (" + uid + ")");
    // The session is the account's only key on this device: a password stored by an older
    // version goes, and a guest keeps no e-mail.
    if (!dm->localData.userPassword.empty() ||
        (auth.isAnonymous() && !dm->localData.userEmail.empty())) {
        dm->localData.userPassword.clear();
        if (auth.isAnonymous())
            dm->localData.userEmail.clear();
        dm->Local_Save();
    }
    // From here the record lives on the backend.
    DataManager::backendKeepsGameRecord = true;
    for (int attempt = 1;; ++attempt) {
        co_await dm->Firebase_Load_Game(uid, &dm->firebaseGameData);
        if (!dm->gameLoadFailed)
            break;
        if (attempt >= kLoadTries) {
            Log::error("the game record could not be loaded: it is not saved in this session");
            break;
        }
        until = HttpClient::now() + 1.0;
        co_await platform::wait::until([&until] { return HttpClient::now() >= until; });
    }
    fm->CheckForcedUsernameChange();
    co_await dm->Call_Firebase_Load_Social();
    co_await dm->Call_Firebase_Load_DailyReward();
    if (newAccount && dm->GameRecordLoaded()) {
        // A new account's first documents, as the guest path of the login makes them.
        dm->Call_Firebase_Save_DailyReward();
        for (auto* list :
             {&dm->firebaseSocialData.friendsAdded, &dm->firebaseSocialData.friendsPending})
            if (list->empty())
                list->push_back(SocialData::kNullEntry);
        dm->Call_Firebase_Save_Social();
    }
    done = true;
}

}  // namespace tobrin
