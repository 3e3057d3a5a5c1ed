// Accounts: sign-in, registration, converting a guest in place, user names, passwords and
// deletion. User names are made unique by the server: "usernames/<NAME>" holds the owner's id,
// may only be taken where absent and only be given back by its owner, so of two players asking
// for one name at the same moment exactly one gets it. The availability read before is only a
// courtesy for the error line.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "economy/StoreManager.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/io/Assets.h"
#include "platform/net/DatabaseQuery.h"
#include "services/FirebaseManager.h"

namespace tobrin {

using platform::Log;
using platform::RestJson;
using platform::RestPromise;
using platform::Routine;

namespace {

// The authentication service's answer when the address belongs to another account.
constexpr const char* kEmailExists = "EMAIL_EXISTS";

}  // namespace

// Fills the allowed characters and the length limits from the rules text in the scene bundle. A
// filled character list is the mark that the rules are loaded, so later calls return at once,
// while a call that found no usable text leaves the list empty and the next call tries again.
// Until it succeeds, CheckUsernameLetters refuses any name that has a character in it.
void FirebaseManager::LoadUsernameRules() {
    if (!usernameCharacters.empty())
        return;
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    platform::Bundle* bundle = abm ? abm->GetBundle("scene") : nullptr;
    platform::TextAsset* text =
        bundle ? bundle->load<platform::TextAsset>(kUsernameRules) : nullptr;
    if (!text) {
        Log::error(std::string("no \"") + kUsernameRules +
                   "\" in the scene bundle: every user name is refused");
        return;
    }
    const nlohmann::json rules = platform::parseJson(text->text);
    if (!rules.is_object()) {
        Log::error(std::string(kUsernameRules) + " is not an object: every user name is refused");
        return;
    }
    // Each entry is optional: a limit that is missing or not an integer leaves the member at the
    // value it already had.
    if (auto it = rules.find("usernameLetterMin"); it != rules.end() && it->is_number_integer())
        usernameLetterMin = it->get<int32_t>();
    if (auto it = rules.find("usernameLetterMax"); it != rules.end() && it->is_number_integer())
        usernameLetterMax = it->get<int32_t>();
    // Only strings of exactly one byte are taken, because CheckUsernameLetters compares names byte
    // by byte. An accented letter in UTF-8 has size 2 and is skipped here, as it could never
    // match.
    if (auto it = rules.find("usernameCharacters"); it != rules.end() && it->is_array())
        for (const nlohmann::json& c : *it)
            if (c.is_string() && c.get<std::string>().size() == 1)
                usernameCharacters.push_back(c.get<std::string>());
}

// The returned words are more than log text: CreateNewAccount and ChangeUsername append them to
// "username_error_", so TooShort becomes the text key "username_error_TooShort". Renaming one here
// changes the key the player's message is looked up by.
const char* FirebaseManager::UsernameCharacterErrorName(UsernameCharacterError e) {
    switch (e) {
        case UsernameCharacterError::Good:
            return "Good";
        case UsernameCharacterError::TooLong:
            return "TooLong";
        case UsernameCharacterError::TooShort:
            return "TooShort";
        case UsernameCharacterError::UnavailableChar:
            return "UnavailableChar";
    }
    return "Good";
}

// Works on single bytes. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char can hold for bytes above 127. Names go through here before
// they are checked, reserved and stored, so "Bob" and "BOB" compete for the same reservation.
std::string FirebaseManager::Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The comparison is exact, so callers pass the name through Upper first where the list holds
// capitals only. An empty name passes, since there is nothing to refuse; it is left to the minimum
// length check.
bool FirebaseManager::CheckUsernameLetters(const std::string& username) const {
    // Single-byte characters compared one by one: any byte of a multi-byte character is
    // outside the (ASCII) list, so such a name is refused as a whole.
    for (char c : username) {
        const std::string one(1, c);
        if (std::find(usernameCharacters.begin(), usernameCharacters.end(), one) ==
            usernameCharacters.end())
            return false;
    }
    return true;
}

// The limit itself is allowed, and length is counted in bytes. The size is widened to a signed
// type so that a negative limit is not turned into a huge unsigned number by the comparison.
bool FirebaseManager::CheckUsernameMaxLength(const std::string& username) const {
    return static_cast<int64_t>(username.size()) <= usernameLetterMax;
}

bool FirebaseManager::CheckUsernameMinLength(const std::string& username) const {
    return static_cast<int64_t>(username.size()) >= usernameLetterMin;
}

// The first broken rule is the one reported, and characters come before length: a name that is too
// long and also contains a forbidden character gives UnavailableChar, and TooLong only shows once
// the characters are right.
FirebaseManager::UsernameCharacterError FirebaseManager::CheckUsername(
    const std::string& username) const {
    if (!CheckUsernameLetters(username))
        return UsernameCharacterError::UnavailableChar;
    if (!CheckUsernameMaxLength(username))
        return UsernameCharacterError::TooLong;
    if (!CheckUsernameMinLength(username))
        return UsernameCharacterError::TooShort;
    return UsernameCharacterError::Good;
}

// Accepts six bytes or more. The listed runs all meet that length, so they have to be refused by
// name: "123456" fails in the loop, "12345" fails on its size of 5, and "123457" passes.
bool FirebaseManager::CheckPasswordAvailability(const std::string& password) {
    // The few runs of digits everyone tries first.
    for (const char* weak : {"123456", "1234567", "12345678", "123456789", "1234567890"})
        if (password == weak)
            return false;
    return password.size() > 5;
}

// The one place where a name becomes its reservation's path, so checking, reserving and releasing
// agree on the node. A name that cannot be a database key gives nullopt, and the callers then send
// no request.
std::optional<platform::DatabasePath> FirebaseManager::UsernamePath(const std::string& name) {
    if (name.empty() || !platform::DatabasePath::isValidKey(name))
        return std::nullopt;
    platform::DatabasePath path = platform::DatabasePath().child(kUsernamesNode).child(name);
    if (!path.valid())
        return std::nullopt;
    return path;
}

// The key is remembered as well as shown: CheckAccountAvailability reads lastErrorKey afterwards
// to learn why a conversion failed. ChangeUsername also sends its success text through here, so
// the last key is not necessarily an error.
void FirebaseManager::showTextError(const std::string& field, const std::string& key) {
    lastErrorKey = key;
    if (textError)
        textError(field, key);
    else
        Log::warning("error shown to the player: " + key);
}

// Answers through the two pointers, which must stay valid until the routine ends. Available alone
// means the name may be asked for, failed alone means the question could not be answered, and both
// false means the name is taken or cannot be a key. The reservation is read first, then the player
// records are searched.
Routine FirebaseManager::UsernameAvailable(std::string name, bool* available, bool* failed) {
    *available = false;
    *failed = false;
    const std::optional<platform::DatabasePath> path = UsernamePath(name);
    // Without a database client the check counts as failed; a name without a path is simply not
    // available.
    if (!data || !path) {
        *failed = !data;
        co_return;
    }
    const std::string me = auth ? auth->userId() : std::string();
    RestPromise<RestJson> owner = data->rest().getJson(*path);
    co_await platform::wait::until([&owner] { return owner.done(); });
    if (!owner.succeeded()) {
        Log::error("the user name could not be checked: " + owner.error());
        *failed = true;
        co_return;
    }
    // Null means nobody holds the name, and the player's own id means it is already theirs; both
    // go on to the next check. Any other value is another player's reservation and ends the
    // routine with both answers false.
    if (!owner.value().is_null() && owner.value() != RestJson(me))
        co_return;
    // Without an account yet (a new e-mail account) only the reservation can be read; the
    // reservation taken after the account is made decides anyway.
    if (me.empty() || !auth->signedIn()) {
        *available = true;
        co_return;
    }
    // Records from before names were reserved still count.
    RestPromise<platform::DatabaseSnapshot> found =
        data->once(platform::DatabaseQuery(platform::DatabasePath().child("users"))
                       .orderByChild("gameData/username")
                       .equalTo(RestJson(name)));
    co_await platform::wait::until([&found] { return found.done(); });
    if (!found.succeeded()) {
        Log::error("the user name could not be checked: " + found.error());
        *failed = true;
        co_return;
    }
    // The player's own record may carry the name; one record of any other account is enough to
    // make it unavailable.
    for (const platform::DatabaseSnapshot& child : found.value().children())
        if (child.key() != me)
            co_return;
    *available = true;
}

// Writes the player's id under the name and lets the server decide: a refused write is how losing
// the name shows. The answer is also false when nobody is signed in or the request fails for
// another reason, so false does not prove that somebody else holds it.
Routine FirebaseManager::ReserveUsername(std::string name, bool* reserved) {
    *reserved = false;
    const std::optional<platform::DatabasePath> path = UsernamePath(name);
    if (!data || !auth || !auth->signedIn() || !path)
        co_return;
    RestPromise<RestJson> put = data->rest().put(*path, RestJson(auth->userId()));
    co_await platform::wait::until([&put] { return put.done(); });
    *reserved = put.succeeded();
    if (!*reserved)
        Log::warning("the user name " + name + " was not reserved: " + put.error());
}

// A true answer means that this account no longer holds the name, whether it was removed now or
// was never ours. Callers that do not need the answer leave out the pointer, hence the null
// checks. Failures are only logged as warnings here; DeleteAccount is the caller that treats them
// as an obstacle.
Routine FirebaseManager::ReleaseUsername(std::string name, bool* released) {
    if (released)
        *released = false;
    const std::optional<platform::DatabasePath> path = UsernamePath(name);
    if (!data || !auth || !auth->signedIn() || !path)
        co_return;
    RestPromise<RestJson> owner = data->rest().getJson(*path);
    co_await platform::wait::until([&owner] { return owner.done(); });
    if (!owner.succeeded()) {
        Log::warning("the user name " + name + " was not given back: " + owner.error());
        co_return;
    }
    if (owner.value() != RestJson(auth->userId())) {
        // Nothing of ours to give back (a name from before reservations, or already free).
        if (released)
            *released = true;
        co_return;
    }
    RestPromise<bool> removed = data->rest().remove(*path);
    co_await platform::wait::until([&removed] { return removed.done(); });
    if (released)
        *released = removed.succeeded();
    if (!removed.succeeded())
        Log::warning("the user name " + name + " was not given back: " + removed.error());
}

// Despite its name this signs in whichever account the device remembers, an e-mail account
// included, and makes a new guest only when there is none. The result is left in user, which other
// routines wait for.
Routine FirebaseManager::SignInUser_Anonymous() {
    if (!auth) {
        if (signInAbandoned)
            signInAbandoned();
        co_return;
    }
    user.reset();  // a logout leaves the auth client signed out, not this field
    // The account this device remembers (its refresh-token session), else a new guest.
    const bool restoring = auth->hasStoredSession();
    RestPromise<platform::AuthUser> attempt =
        restoring ? auth->restoreSession() : auth->signInAnonymously();
    co_await platform::wait::until([&attempt] { return attempt.done(); });
    // A second attempt as a new guest is made only if the failed restore also left no stored
    // session. While the session is still there the failure is reported instead, so a remembered
    // account is not replaced by an empty guest.
    if (!attempt.succeeded() && restoring && !auth->hasStoredSession()) {
        attempt = auth->signInAnonymously();
        co_await platform::wait::until([&attempt] { return attempt.done(); });
    }
    if (!attempt.succeeded()) {
        Log::error("SignInAnonymouslyAsync encountered an error: " + attempt.error());
        if (signInAbandoned)
            signInAbandoned();
        co_return;
    }
    user = auth->user();
    Log::info("User signed in successfully:  (" + user->uid + ")");
    // Set before the scene is loaded, so that whatever the scene starts already treats the
    // backend, not the offline file, as the keeper of the game record.
    DataManager::backendKeepsGameRecord = true;
    if (loadGameScene)
        loadGameScene(true);
}

// Starts two routines that meet through user and signWithEmailError: emailSignInAnswer sets one of
// them from the service's answer, and CheckSignInError waits for either and acts on it. Both are
// cleared first, since a value left from an earlier attempt would end the wait at once.
void FirebaseManager::SignInUser_Email(const std::string& email, const std::string& password) {
    if (!auth) {
        signWithEmailError = true;
        startRoutine(CheckSignInError(email));
        return;
    }
    user.reset();
    signWithEmailError = false;
    startRoutine(CheckSignInError(email));
    startRoutine(emailSignInAnswer(auth->signInWithEmail(email, password), email));
}

// Takes the promise by value, so the request's answer lives in this routine for as long as it
// waits. It only records the outcome; the scene load or the error message comes from
// CheckSignInError.
Routine FirebaseManager::emailSignInAnswer(RestPromise<platform::AuthUser> attempt,
                                           std::string email) {
    co_await platform::wait::until([&attempt] { return attempt.done(); });
    if (attempt.succeeded()) {
        user = attempt.value();
        Log::info("User signed in successfully: " + email + " - " + attempt.value().uid);
        co_return;
    }
    Log::error("SignInWithEmailAndPasswordAsync encountered an error: " + attempt.error());
    signWithEmailError = true;
    user.reset();
    if (signInAbandoned)
        signInAbandoned();
}

// Ends the e-mail sign-in for the player. On success the address is saved, which later tells
// ManageLogin not to start a guest when the session is gone. On failure the flag is lowered again
// after it has been read.
Routine FirebaseManager::CheckSignInError(std::string email) {
    co_await platform::wait::until([this] { return user.has_value() || signWithEmailError; });
    DataManager* dm = DataManager::instance.get();
    if (user) {
        // The session itself is kept by the accounts client; only the address is remembered,
        // and no password is ever written.
        if (dm) {
            dm->localData.userEmail = email;
            dm->localData.userPassword.clear();
            dm->Local_Save();
        }
        DataManager::backendKeepsGameRecord = true;
        if (loadGameScene)
            loadGameScene(true);
        co_return;
    }
    signWithEmailError = false;
    // Nothing is kept of a sign-in that failed.
    showError("login_error_email_not_exist_a", "login_error_email_not_exist_b", false);
}

// Checks everything that can be checked before an account exists, then hands over to
// RegisterUser_Email. The name is only looked up on the server if it passes the local rules. Name
// and password are judged independently, so a player with both wrong sees both messages at once.
Routine FirebaseManager::CreateNewAccount(std::string email, std::string username,
                                          std::string password) {
    accountStep = AccountStep::Busy;
    const bool passwordOk = CheckPasswordAvailability(password);
    username = Upper(username);
    const UsernameCharacterError rule = CheckUsername(username);
    bool nameFree = false;
    bool failed = false;
    if (rule == UsernameCharacterError::Good)
        co_await UsernameAvailable(username, &nameFree, &failed);
    Log::info(std::string("Username ") + (nameFree ? "Yes" : "No"));
    // Mind the order of the arguments: this routine takes the user name before the password,
    // RegisterUser_Email takes it after. All three are strings, so the compiler would not notice a
    // swap.
    if (rule == UsernameCharacterError::Good && nameFree && passwordOk) {
        // Whether the address is free is the accounts service's own answer at creation.
        co_await RegisterUser_Email(email, password, username);
        co_return;
    }
    if (rule != UsernameCharacterError::Good)
        showTextError("username",
                      std::string("username_error_") + UsernameCharacterErrorName(rule));
    else if (!nameFree)
        showTextError("username", "username_error_a");
    if (!passwordOk)
        showTextError("password", "password_error_a");
    accountStep = AccountStep::Failed;
}

// The account is created before the name is reserved, because ReserveUsername needs a signed-in id
// to write. That is the reverse of ConvertAnonymousToEmail, where the guest already has one. The
// first records follow only once both have succeeded, and accountStep tells the screen how it
// ended.
Routine FirebaseManager::RegisterUser_Email(std::string email, std::string password,
                                            std::string username) {
    accountStep = AccountStep::Busy;
    username = Upper(username);
    DataManager* dm = DataManager::instance.get();
    if (!auth || !dm) {
        showTextError("email", "email_error_a");
        accountStep = AccountStep::Failed;
        co_return;
    }
    RestPromise<platform::AuthUser> created = auth->createUserWithEmail(email, password);
    co_await platform::wait::until([&created] { return created.done(); });
    // Every creation failure shows the same message under the address; only the log tells a taken
    // address from the rest.
    if (!created.succeeded()) {
        Log::error("CreateUserWithEmailAndPasswordAsync encountered an error: " + created.error());
        if (created.error() == kEmailExists)
            Log::info("Email No");
        showTextError("email", "email_error_a");
        accountStep = AccountStep::Failed;
        co_return;
    }
    Log::info("Email Yes");
    bool reserved = false;
    co_await ReserveUsername(username, &reserved);
    if (!reserved) {
        // Another player took the name in the meantime: the new account goes again, so the
        // address stays free for the next try.
        RestPromise<bool> removed = auth->deleteAccount();
        co_await platform::wait::until([&removed] { return removed.done(); });
        if (!removed.succeeded())
            Log::error("the new account could not be removed again: " + removed.error());
        user.reset();
        showTextError("username", "username_error_a");
        accountStep = AccountStep::Failed;
        co_return;
    }
    user = auth->user();
    Log::info("Firebase user created successfully:  (" + user->uid + ")");
    DataManager::backendKeepsGameRecord = true;
    // The waits below spread the work over several frames. DataManager carries out the saves asked
    // for at the end of each frame, so the game, daily and social records go out in separate
    // frames.
    co_await platform::wait::nextFrame();
    dm->localData.userEmail = email;
    dm->localData.userPassword.clear();
    dm->localData.playTutorial = true;
    dm->forceTutorial = true;
    dm->Local_Save();
    co_await platform::wait::nextFrame();
    dm->firebaseGameData.Set(dm->defaultData);
    dm->firebaseGameData.username = username;
    dm->firebaseGameData.email = Upper(email);
    // Nothing was loaded for this new account, and game saves are held back until a record is
    // loaded. This call declares the records in memory valid, so it has to come before the first
    // save is asked for.
    dm->StartNewRecords();
    dm->Call_Firebase_Save_Game();
    co_await platform::wait::nextFrame();
    dm->firebaseDailyRewardData = DailyRewardData();
    dm->Call_Firebase_Save_DailyReward();
    co_await platform::wait::nextFrame();
    dm->firebaseSocialData = SocialData();
    // The Realtime Database does not store empty arrays, so each list starts with one placeholder
    // entry.
    dm->firebaseSocialData.friendsAdded = {SocialData::kNullEntry};
    dm->firebaseSocialData.friendsPending = {SocialData::kNullEntry};
    dm->Call_Firebase_Save_Social();
    co_await platform::wait::nextFrame();
    // Counted only after the defaults were copied in: the game record holds the achievement
    // progress, and the copy would replace anything earned before it.
    AchievementsManager::Increment("One Of Us");
    co_await platform::wait::nextFrame();
    accountStep = AccountStep::Done;
    if (loadGameScene)
        loadGameScene(false);
}

// Waits without a time limit for a sign-in to set user, then starts the account on the default
// records. StartNewRecords again precedes the save requests. All three are asked for in the same
// frame here, and DataManager saves them in the order game, daily, social.
Routine FirebaseManager::WaitForUserToCreateUserData() {
    co_await platform::wait::until([this] { return user.has_value(); });
    DataManager* dm = DataManager::instance.get();
    if (!dm)
        co_return;
    dm->firebaseGameData.Set(dm->defaultData);
    dm->StartNewRecords();
    dm->Call_Firebase_Save_Game();
    dm->Call_Firebase_Save_DailyReward();
    for (auto* list :
         {&dm->firebaseSocialData.friendsAdded, &dm->firebaseSocialData.friendsPending})
        list->push_back(SocialData::kNullEntry);
    dm->Call_Firebase_Save_Social();
}

// Turns the signed-in guest into an e-mail account after a first look at the name and password,
// showing both messages if both are wrong. As in CreateNewAccount, the user name comes before the
// password here and after it in the routine called below.
Routine FirebaseManager::CheckAccountAvailability(std::string email, std::string username,
                                                  std::string password) {
    accountStep = AccountStep::Busy;
    const bool passwordOk = CheckPasswordAvailability(password);
    username = Upper(username);
    bool nameFree = false;
    bool failed = false;
    co_await UsernameAvailable(username, &nameFree, &failed);
    Log::info(std::string("Username ") + (nameFree ? "Yes" : "No"));
    if (!nameFree || !passwordOk) {
        if (!nameFree)
            showTextError("username", "username_error_a");
        if (!passwordOk)
            showTextError("password", "password_error_a");
        accountStep = AccountStep::Failed;
        co_return;
    }
    co_await ConvertAnonymousToEmail(email, password, username);
    // A taken address is for the player to change in the open panel; any other outcome
    // reloads the game scene with the account as it now is.
    if (accountStep == AccountStep::Failed && lastErrorKey == "email_error_a")
        co_return;
    if (reloadGameScene)
        reloadGameScene();
}

// Links the address to the guest that is signed in, so the account id and the records under it
// stay the same and no new records are made. It needs a guest session; an account that already has
// an address is refused.
Routine FirebaseManager::ConvertAnonymousToEmail(std::string email, std::string password,
                                                 std::string username) {
    accountStep = AccountStep::Busy;
    // Cleared because CheckAccountAvailability looks for "email_error_a" here afterwards; a key
    // left from an earlier try would make another failure look like a taken address.
    lastErrorKey.clear();
    username = Upper(username);
    DataManager* dm = DataManager::instance.get();
    if (!auth || !auth->signedIn() || !auth->isAnonymous() || !dm) {
        Log::error("LinkWithCredentialAsync encountered an error: no guest account is signed in");
        accountStep = AccountStep::Failed;
        co_return;
    }
    // The name first: a guest that loses it keeps its account as it was.
    bool reserved = false;
    co_await ReserveUsername(username, &reserved);
    if (!reserved) {
        showTextError("username", "username_error_a");
        accountStep = AccountStep::Failed;
        co_return;
    }
    RestPromise<platform::AuthUser> linked = auth->linkWithEmail(email, password);
    co_await platform::wait::until([&linked] { return linked.done(); });
    if (!linked.succeeded()) {
        Log::error("LinkWithCredentialAsync encountered an error: " + linked.error());
        // The name was reserved a moment ago for a conversion that did not happen, so it is given
        // back before the failure is reported.
        co_await ReleaseUsername(username);
        if (linked.error() == kEmailExists) {
            Log::info("Email No");
            showTextError("email", "email_error_a");
        }
        accountStep = AccountStep::Failed;
        co_return;
    }
    user = auth->user();
    Log::info("Credentials successfully linked to Firebase user:  (" + user->uid + ")");
    Log::info("Account Create Save");
    AchievementsManager::Increment("One Of Us");
    dm->localData.userEmail = email;
    dm->localData.userPassword.clear();
    dm->Local_Save();
    // Read before the record is overwritten, as it is the only copy of the name to give back.
    const std::string oldName = dm->firebaseGameData.username;
    dm->firebaseGameData.username = username;
    dm->firebaseGameData.email = Upper(email);
    dm->Call_Firebase_Save_Game();
    // If the name did not change, releasing the old one would give up the very reservation the
    // player is to keep.
    if (!oldName.empty() && oldName != username)
        co_await ReleaseUsername(oldName);
    accountStep = AccountStep::Done;
}

// Availability is judged before the name rules: a taken name shows "username_error_a" even if it
// also breaks a rule, while a free name that is too short shows "username_error_TooShort". The new
// name is held before the record changes, so a failure up to that point leaves the player with the
// old one.
Routine FirebaseManager::ChangeUsername(std::string username) {
    accountStep = AccountStep::Busy;
    username = Upper(username);
    DataManager* dm = DataManager::instance.get();
    bool nameFree = false;
    bool failed = false;
    co_await UsernameAvailable(username, &nameFree, &failed);
    const UsernameCharacterError rule = CheckUsername(username);
    if (!dm || !nameFree) {
        showTextError("username", "username_error_a");
        accountStep = AccountStep::Failed;
        co_return;
    }
    if (rule != UsernameCharacterError::Good) {
        showTextError("username",
                      std::string("username_error_") + UsernameCharacterErrorName(rule));
        accountStep = AccountStep::Failed;
        co_return;
    }
    const std::string oldName = dm->firebaseGameData.username;
    // A name the player already holds is not reserved again, since the server lets a name be taken
    // only where it is absent and would refuse the write.
    if (oldName != username) {
        bool reserved = false;
        co_await ReserveUsername(username, &reserved);
        if (!reserved) {
            showTextError("username", "username_error_a");
            accountStep = AccountStep::Failed;
            co_return;
        }
    }
    dm->firebaseGameData.username = username;
    showTextError("username", "username_change_successful");
    // The price is taken only after the reservation has succeeded, so losing the name to another
    // player costs nothing.
    if (forceUsernameChange) {
        forceUsernameChange = false;  // the forced change is free
    } else if (StoreManager* store = StoreManager::instance.get()) {
        store->startRoutine(store->Call_RemoveCurrencyAnim(0, store->usernameChangeGemsCost));
        store->UpdateBuyGoldButtons(nullptr);
    }
    dm->Call_Firebase_Save_Game();
    // The old name goes last, when the new one is already in the record. If giving it back fails,
    // that is only logged and the change still counts as done.
    if (!oldName.empty() && oldName != username)
        co_await ReleaseUsername(oldName);
    accountStep = AccountStep::Done;
}

void FirebaseManager::SendPasswordResetEmail(const std::string& email) {
    if (!auth)
        return;
    // Not awaited: the screen says a mail was sent whether or not the address is known.
    auth->sendPasswordResetEmail(email);
}

// The outcome is told through accountStep and the log alone; no text is shown from here, and
// lastErrorKey keeps its earlier value.
Routine FirebaseManager::UpdatePassword(std::string password) {
    accountStep = AccountStep::Busy;
    if (!auth || !auth->signedIn()) {
        Log::error("the password was not changed: nobody is signed in");
        accountStep = AccountStep::Failed;
        co_return;
    }
    RestPromise<bool> changed = auth->updatePassword(password);
    co_await platform::wait::until([&changed] { return changed.done(); });
    if (changed.succeeded()) {
        Log::info("Password Change Fine");
        accountStep = AccountStep::Done;
    } else {
        Log::error("the password was not changed: " + changed.error());
        accountStep = AccountStep::Failed;
    }
}

// Deletes the records, then the user name, then the account. The account must go last, because
// ReleaseUsername needs a signed-in session and could not free the name afterwards. A failure
// stops the sequence with the account still there, so it can be run again; a name already given
// back counts as released and does not block the repeat.
Routine FirebaseManager::DeleteAccount() {
    DataManager* dm = DataManager::instance.get();
    // Only a guest account is deleted from the game; an e-mail account stays.
    if (!auth || !auth->signedIn() || !auth->isAnonymous() || !data || !dm)
        co_return;
    accountStep = AccountStep::Busy;
    const std::string uid = auth->userId();
    // Only reports the failure; each caller must still leave the routine itself.
    auto fail = [this](const std::string& why) {
        Log::error("the account was not deleted: " + why);
        showError("account_delete_error_a", "account_delete_error_b", false);
        accountStep = AccountStep::Failed;
    };
    RestPromise<bool> records =
        data->rest().remove(platform::DatabasePath().child("users").account(uid));
    co_await platform::wait::until([&records] { return records.done(); });
    if (!records.succeeded()) {
        fail(records.error());
        co_return;
    }
    // Taken from the record in memory, so it has to be read before ResetRecords puts the defaults
    // back. An empty name has no reservation to release.
    const std::string name = dm->firebaseGameData.username;
    if (!name.empty()) {
        bool released = false;
        co_await ReleaseUsername(name, &released);
        if (!released) {
            fail("its user name is still held");
            co_return;
        }
    }
    RestPromise<bool> account = auth->deleteAccount();
    co_await platform::wait::until([&account] { return account.done(); });
    if (!account.succeeded()) {
        fail(account.error());
        co_return;
    }
    // The instance is fetched again because several waits lie between this point and the first
    // look. The reset also stops saves still waiting to be sent, which could otherwise write
    // documents for the deleted account.
    if ((dm = DataManager::instance.get()))
        dm->ResetRecords();
    user.reset();
    accountStep = AccountStep::Done;
    if (accountDeleted)
        accountDeleted();
}

// Raises the flag when the stored name of an e-mail account breaks the current rules, for example
// after the maximum length was lowered; guests are left alone. LoadUsernameRules must have run
// before, since with an empty character list any stored name would fail. The flag is lowered by
// ChangeUsername, which then charges nothing.
void FirebaseManager::CheckForcedUsernameChange() {
    DataManager* dm = DataManager::instance.get();
    if (!dm || !auth || !auth->signedIn() || auth->isAnonymous())
        return;
    if (CheckUsername(dm->firebaseGameData.username) != UsernameCharacterError::Good)
        forceUsernameChange = true;
}

// Chooses the sign-in at the start. A stored session is restored whatever kind of account it
// belongs to, and a device with no remembered address gets a guest. A remembered address without a
// session starts nothing, so that a new guest does not take the place of that account.
void FirebaseManager::ManageLogin() {
    DataManager* dm = DataManager::instance.get();
    if (!dm || dm->localData.userEmail.empty() || (auth && auth->hasStoredSession()))
        startRoutine(SignInUser_Anonymous());
    else
        // No password is kept on the device: without a session the player types it again.
        Log::info("the stored e-mail account needs its password typed again");
}

// Leaves the id of the account whose field equals the value in test_Id. It is cleared first, so a
// failed or fruitless search does not leave the previous result. The parameters are copies because
// the routine goes on after its caller has returned.
Routine FirebaseManager::findIdBy(std::string child, std::string value) {
    test_Id.clear();
    if (!data)
        co_return;
    RestPromise<platform::DatabaseSnapshot> found =
        data->once(platform::DatabaseQuery(platform::DatabasePath().child("users"))
                       .orderByChild(child)
                       .equalTo(RestJson(value)));
    co_await platform::wait::until([&found] { return found.done(); });
    if (!found.succeeded()) {
        Log::error("the look-up failed: " + found.error());
        co_return;
    }
    // With several matches the last one in the answer stays.
    for (const platform::DatabaseSnapshot& c : found.value().children())
        test_Id = c.key();
    Log::info("found id: " + test_Id);
}

// Names and addresses are stored in capitals and the search is exact, so the test fields of this
// look-up and the next must be given in capitals to find anything.
Routine FirebaseManager::Call_FindIdByUsermae() {
    return findIdBy("gameData/username", test_Username);
}

Routine FirebaseManager::Call_FindIdByEmail() {
    return findIdBy("gameData/email", test_Email);
}

#ifndef NDEBUG
// Exists in debug builds only. It acts on the id the last look-up left in test_Id, so a look-up
// has to finish first, and it returns without waiting for the deletion.
void FirebaseManager::DestroyID() {
    if (DataManager* dm = DataManager::instance.get())
        dm->DeleteID(test_Id);
}
#endif

}  // namespace tobrin
