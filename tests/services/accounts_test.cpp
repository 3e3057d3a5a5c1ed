/*
 * Runs the account routines of FirebaseManager against a real local backend and checks what they
 * leave in memory, in the session file and in the database. The first tests check the name and
 * password rules and need no server. The others share a fixture that starts the backend, points
 * the managers at its URL and then builds the game objects. A test starts a routine, pumps engine
 * frames until accountStep leaves Busy and compares the messages collected by the replaced display
 * hooks. Database checks use a separate client holding the operator secret, so they also work once
 * the player is signed out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Paths.h"
#include "platform/net/AuthClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestClient.h"
#include "services/AutoSignIn.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/BackendLauncher.h"
#include "tests/support/LocalServer.h"
#include "tests/support/OtherClient.h"
#include "tests/support/TestFolder.h"

using namespace tobrin;
using platform::GameObject;
using platform::HttpClient;
using Rule = FirebaseManager::UsernameCharacterError;
namespace fs = std::filesystem;

namespace {

using test_support::kLocalBackend;

// Yields 36 one-character strings, A to Z and then 0 to 9. The order counts, because the authored
// JSON list is compared with this vector element by element.
std::vector<std::string> letters() {
    std::vector<std::string> out;
    for (char c = 'A'; c <= 'Z'; ++c)
        out.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c)
        out.emplace_back(1, c);
    return out;
}

// The table fixes which rule wins when two are broken: 21 letters give TooLong, but the same 21
// followed by "!" give UnavailableChar, so a bad character outranks the upper limit. Both limits
// are inclusive: 4 and 20 characters pass, 3 and 21 do not. The accented letter in one name is two
// UTF-8 bytes, neither of which is in the allowed set.
TEST(UsernameRules, TheRulesInTheirOrder) {
    platform::Engine engine;
    engine.scenes().createScene("Persistent");
    FirebaseManager::settings().backendUrl.clear();
    auto* fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
    fm->usernameCharacters = letters();
    struct Case {
        std::string name;
        Rule rule;
    };
    const std::vector<Case> cases = {
        {"ABC", Rule::TooShort},
        {"ABCD", Rule::Good},
        {std::string(20, 'Z'), Rule::Good},
        {std::string(21, 'Z'), Rule::TooLong},
        {std::string(21, 'Z') + "!", Rule::UnavailableChar},
        {"abcd", Rule::UnavailableChar},  // callers upper-case first
        {"AB/CD", Rule::UnavailableChar},
        {"R\xC3\x9CN1", Rule::UnavailableChar},
        {"", Rule::TooShort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fm->CheckUsername(c.name), c.rule) << c.name;
    EXPECT_EQ(FirebaseManager::Upper("tobrin9"), "TOBRIN9");
    EXPECT_STREQ(FirebaseManager::UsernameCharacterErrorName(Rule::UnavailableChar),
                 "UnavailableChar");
}

// Ties the content file to the numbers used in the table above. The rule test fills its characters
// from letters(), so it would still pass if the authored list or limits were edited alone; this
// one would not.
TEST(UsernameRules, TheAuthoredCharactersAreTheUpperCaseLettersAndDigits) {
    std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/content/scene/texts/Usernames.json");
    const auto rules = nlohmann::json::parse(in);
    EXPECT_EQ(rules["usernameCharacters"].get<std::vector<std::string>>(), letters());
    EXPECT_EQ(rules["usernameLetterMin"], 4);
    EXPECT_EQ(rules["usernameLetterMax"], 20);
}

// A password needs six characters ("abcde" fails, "abcdef" passes) and must not be a leading piece
// of 1234567890. "1234560" passes because it leaves the run at its seventh character, and "234567"
// because its run does not start at one.
TEST(PasswordRule, RunsFromOneAndShortPasswordsAreRefused) {
    struct Case {
        std::string password;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"123456", false},     {"1234567", false}, {"12345678", false}, {"123456789", false},
        {"1234567890", false}, {"1234560", true},  {"12345", false},    {"abcde", false},
        {"abcdef", true},      {"234567", true},   {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirebaseManager::CheckPasswordAvailability(c.password), c.accepted) << c.password;
}

using test_support::OtherClient;

// Each test gets a fresh folder with one half for the server and one for the player, so no session
// or database content carries over from the test before.
class AccountsTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, but TearDown still runs
    // and may then meet a null engine and an empty folder path.
    void SetUp() override {
        if (!fs::exists(kLocalBackend))
            GTEST_SKIP() << "the local backend is not built";
        test_support::captureLog();
        folder = freshTestFolder("tobrin-accounts");
        fs::create_directories(folder / "server");
        fs::create_directories(folder / "player");
        platform::Paths::setDataFolder((folder / "player").string());
        ASSERT_TRUE(server.start(test_support::localServer(folder / "server", 10)));
        // The URL is read after the start succeeded and is set before any manager exists, so the
        // managers come up with the address already in place.
        FirebaseManager::settings().backendUrl = server.url();
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Persistent");
        auto* ach = GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
        ach->achievementsList = {{"Runner"}, {"One Of Us"}};
        fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        fm->usernameCharacters = letters();
        GameObject* go = GameObject::create("DataManager");
        // The object stays inactive while the component is added, so that the default icon is
        // already set when the object is activated.
        go->setActive(false);
        dm = go->addComponent<DataManager>();
        dm->defaultData.activeIcon = "Avatar_Tobrin";
        go->setActive(true);
        // The hooks are static and capture this fixture. They record instead of showing anything:
        // displayError keeps its first argument, and textError joins its two, giving entries such
        // as "username:username_error_a".
        FirebaseManager::loadGameScene = [this](bool loadData) { opened.push_back(loadData); };
        FirebaseManager::displayError = [this](const std::string& main, const std::string&, bool,
                                               const std::string&,
                                               const std::string&) { blocking.push_back(main); };
        FirebaseManager::textError = [this](const std::string& field, const std::string& key) {
            lines.push_back(field + ":" + key);
        };
    }
    void TearDown() override {
        // Cleared before the engine goes, so that nothing running during its destruction, or in a
        // later test, calls into this fixture's vectors.
        FirebaseManager::loadGameScene = nullptr;
        FirebaseManager::displayError = nullptr;
        FirebaseManager::textError = nullptr;
        // The engine ends first, then the server, and the folder is removed last, when neither is
        // still using its files.
        engine.reset();
        FirebaseManager::settings().backendUrl.clear();
        // This flag is static and would otherwise carry its value into the next test.
        DataManager::backendKeepsGameRecord = false;
        server.stop();
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(folder);
    }
    // Pumps the engine until the condition holds or the real-time limit is over. The condition is
    // tested before each frame, so no frame runs if it already holds, and once more at the end, so
    // it must have no side effects. A false result means the time ran out.
    bool frames(const std::function<bool()>& done, double seconds = 10) {
        const double end = HttpClient::now() + seconds;
        while (!done() && HttpClient::now() < end) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs one account routine to its end; its outcome.
    FirebaseManager::AccountStep run(platform::Routine routine) {
        // Busy is set first, or a Done left by the previous routine would end the wait at once. A
        // routine that leaves the step alone runs into the ten-second limit and comes back as
        // Busy. Only lines is emptied here; opened and blocking gather entries over the whole
        // test.
        fm->accountStep = FirebaseManager::AccountStep::Busy;
        lines.clear();
        fm->startRoutine(std::move(routine));
        EXPECT_TRUE(frames([&] { return fm->accountStep != FirebaseManager::AccountStep::Busy; }));
        return fm->accountStep;
    }
    // Signs in through AutoSignIn and waits until its first saves are through, so that a later
    // wait on AnyUnsaved() is about the test's own change. It returns void because the ASSERT
    // macros need that.
    void guest() {
        auto* signIn = GameObject::create("Sign In")->addComponent<AutoSignIn>();
        ASSERT_TRUE(frames([&] { return signIn->done; }, 30));
        ASSERT_TRUE(signIn->signedIn);
        ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    }
    bool saved() {
        return frames([&] { return !dm->AnyUnsaved(); });
    }
    // Reads a path with the secret the server keeps in its own folder and without any player
    // session, so records of a deleted or foreign account can be read too. The client belongs to
    // no engine, which is why it is polled by hand. A path with nothing stored comes back as JSON
    // null, which the tests use to show that a name is free.
    platform::RestJson asOperator(const std::string& path) {
        std::ifstream in(folder / "server" / "operator.secret");
        std::string secret;
        std::getline(in, secret);
        HttpClient http;
        platform::RestClient rest(http, server.url(), nullptr);
        auto p = rest.getJson(platform::DatabasePath::parse(path), "auth=" + secret);
        const double end = HttpClient::now() + 10;
        while (!p.done() && HttpClient::now() < end) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(p.succeeded()) << p.error();
        return p.value();
    }
    std::string localFileText() {
        std::ifstream in(folder / "player" / "session.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    test_support::BackendLauncher server;
    std::unique_ptr<platform::Engine> engine;
    // Both point to components that live in the engine's scene. After engine.reset() they are
    // dangling and must be assigned again before use.
    FirebaseManager* fm = nullptr;
    DataManager* dm = nullptr;
    // One entry per call of loadGameScene: true after signing in to an existing account, false
    // after creating a new one.
    std::vector<bool> opened;
    std::vector<std::string> blocking;
    std::vector<std::string> lines;
};

using Step = FirebaseManager::AccountStep;

}  // namespace

// The stages build on each other and cannot be reordered: the rename needs the registered name,
// and the password check needs the earlier password. The user id taken from the guest at the start
// must stay the same throughout.
TEST_F(AccountsTest, TheWholeLifeOfAnAccount) {
    guest();
    const std::string uid = fm->auth->userId();
    dm->firebaseGameData.totalCoins = 77;
    dm->Call_Firebase_Save_Game();
    ASSERT_TRUE(saved());

    // Registering in place: the same id, the coins kept, name and address in upper case.
    ASSERT_EQ(run(fm->CheckAccountAvailability("Runner@Example.com", "tobrin1", "s3cret-pass")),
              Step::Done)
        << ::testing::PrintToString(lines);
    ASSERT_TRUE(saved());
    EXPECT_EQ(fm->auth->userId(), uid);
    EXPECT_FALSE(fm->auth->isAnonymous());
    const auto game = asOperator("users/" + uid + "/gameData");
    EXPECT_EQ(game["totalCoins"], 77);
    EXPECT_EQ(game["username"], "TOBRIN1");
    EXPECT_EQ(game["email"], "RUNNER@EXAMPLE.COM");
    EXPECT_EQ(asOperator("usernames/TOBRIN1"), uid);
    EXPECT_EQ(dm->localData.userEmail, "Runner@Example.com");
    EXPECT_EQ(dm->localData.userPassword, "") << "no password is kept";

    // Out and in again with the e-mail.
    fm->auth->signOut();
    // The manager holds its own user beside the one in auth. Emptying both means that the uid
    // checked below can only come from the new sign-in.
    fm->user.reset();
    fm->SignInUser_Email("Runner@Example.com", "s3cret-pass");
    // This sign-in is not started through run(), so its end is seen by the loadGameScene hook
    // instead of accountStep.
    ASSERT_TRUE(frames([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), true);
    EXPECT_EQ(fm->user->uid, uid);
    EXPECT_EQ(dm->localData.userPassword, "");

    // A new name: the old one is free again.
    dm->firebaseGameData.username = "TOBRIN1";
    fm->forceUsernameChange = true;
    ASSERT_EQ(run(fm->ChangeUsername("night7")), Step::Done) << ::testing::PrintToString(lines);
    EXPECT_FALSE(fm->forceUsernameChange) << "the forced change clears the flag";
    ASSERT_TRUE(saved());
    EXPECT_EQ(asOperator("users/" + uid + "/gameData/username"), "NIGHT7");
    EXPECT_EQ(asOperator("usernames/NIGHT7"), uid);
    EXPECT_TRUE(asOperator("usernames/TOBRIN1").is_null());
    // The look-up takes its input from test_Username and leaves its answer in test_Id, so the wait
    // is on that field.
    fm->test_Username = "NIGHT7";
    fm->startRoutine(fm->Call_FindIdByUsermae());
    EXPECT_TRUE(frames([&] { return fm->test_Id == uid; })) << "the developer look-up";

    // A new password.
    ASSERT_EQ(run(fm->UpdatePassword("other-pass")), Step::Done);
    // A second client with its own session proves the change at the server. The address was
    // registered in mixed case and is accepted here in lower case.
    OtherClient other(server.url());
    EXPECT_FALSE(other.emailSignIn("runner@example.com", "s3cret-pass"));
    EXPECT_TRUE(other.emailSignIn("runner@example.com", "other-pass"));

    // The reset mail lands in the local server's outbox.
    fm->SendPasswordResetEmail("runner@example.com");
    // The existence test has to come first, because is_empty throws on a folder that is not there
    // yet.
    ASSERT_TRUE(frames([&] {
        return fs::exists(folder / "server" / "outbox") &&
               !fs::is_empty(folder / "server" / "outbox");
    }));

    // An e-mail account is not deleted from the game.
    fm->accountStep = Step::Idle;
    fm->startRoutine(fm->DeleteAccount());
    for (int i = 0; i < 20; ++i)
        engine->frame();
    EXPECT_EQ(fm->accountStep, Step::Idle);
    EXPECT_TRUE(fm->auth->signedIn());
    EXPECT_EQ(asOperator("usernames/NIGHT7"), uid);
}

TEST_F(AccountsTest, DeletingAGuestRemovesItsRecordsThenItsNameThenTheAccount) {
    guest();
    const std::string uid = fm->auth->userId();
    ASSERT_EQ(run(fm->ChangeUsername("ghost42")), Step::Done) << ::testing::PrintToString(lines);
    ASSERT_TRUE(saved());
    ASSERT_EQ(asOperator("usernames/GHOST42"), uid);
    bool deleted = false;
    // The hook captures a local variable by reference and TearDown does not clear it, so it is
    // taken back as soon as the routine has ended.
    FirebaseManager::accountDeleted = [&] { deleted = true; };
    EXPECT_EQ(run(fm->DeleteAccount()), Step::Done);
    FirebaseManager::accountDeleted = nullptr;
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(asOperator("users/" + uid).is_null());
    EXPECT_TRUE(asOperator("usernames/GHOST42").is_null()) << "the name is free again";
    EXPECT_FALSE(fm->auth->signedIn());
    EXPECT_FALSE(fm->user.has_value());
    EXPECT_EQ(dm->firebaseGameData.username, "");
    // Another player claiming the name shows that the database lets it be taken, which goes
    // further than finding the entry empty.
    OtherClient other(server.url());
    other.signIn();
    EXPECT_TRUE(other.put("usernames/GHOST42", other.auth.userId()));
}

// A name counts as taken when usernames/NAME holds another player's id. Input is raised to upper
// case before the look-up, so "taken1" and "Taken1" both meet TAKEN1. A taken name reports
// username_error_a, while a broken rule reports a key that ends in the rule's name.
TEST_F(AccountsTest, ANameTakenByAnotherPlayerIsRefusedWhereverItIsAskedFor) {
    OtherClient other(server.url());
    other.signIn();
    ASSERT_TRUE(other.put("usernames/TAKEN1", other.auth.userId()));
    guest();
    const std::string uid = fm->auth->userId();

    EXPECT_EQ(run(fm->ChangeUsername("taken1")), Step::Failed);
    EXPECT_EQ(lines, std::vector<std::string>{"username:username_error_a"});
    EXPECT_EQ(run(fm->ChangeUsername("ab")), Step::Failed);
    EXPECT_EQ(lines, std::vector<std::string>{"username:username_error_TooShort"});
    EXPECT_EQ(run(fm->CheckAccountAvailability("a@b.c", "Taken1", "good-pass")), Step::Failed);
    EXPECT_EQ(lines, std::vector<std::string>{"username:username_error_a"});
    EXPECT_TRUE(fm->auth->isAnonymous()) << "nothing was converted";

    // The name is taken between the check and the write (the other player was quicker): the
    // conversion is refused and the guest stays as it was.
    EXPECT_EQ(run(fm->ConvertAnonymousToEmail("a@b.c", "good-pass", "taken1")), Step::Failed);
    EXPECT_TRUE(fm->auth->isAnonymous());
    EXPECT_EQ(fm->auth->userId(), uid);
    EXPECT_EQ(asOperator("usernames/TAKEN1"), other.auth.userId());

    // The same for a new account: it is not left behind, its address stays free.
    fm->auth->signOut();
    EXPECT_EQ(run(fm->CreateNewAccount("late@b.c", "taken1", "good-pass")), Step::Failed);
    EXPECT_EQ(lines, std::vector<std::string>{"username:username_error_a"});
    // Both fields are judged in one pass: "no" is too short and "123456" is a run from one, so two
    // lines arrive, the name's first. The extra parentheses below keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(run(fm->CreateNewAccount("late@b.c", "no", "123456")), Step::Failed);
    EXPECT_EQ(lines, (std::vector<std::string>{"username:username_error_TooShort",
                                               "password:password_error_a"}));
    EXPECT_FALSE(fm->auth->signedIn()) << "no account was made for a refused form";
    // Again the form check is left out, so the name is refused only after the account exists. The
    // failed sign-in by the other client then shows that the account was taken away again.
    EXPECT_EQ(run(fm->RegisterUser_Email("late@b.c", "good-pass", "taken1")), Step::Failed);
    EXPECT_EQ(lines, std::vector<std::string>{"username:username_error_a"});
    EXPECT_FALSE(other.emailSignIn("late@b.c", "good-pass")) << "the account was removed";
    EXPECT_EQ(run(fm->CreateNewAccount("late@b.c", "free99", "good-pass")), Step::Done)
        << ::testing::PrintToString(lines);
    // Exactly one entry: none of the refused attempts above opened the game.
    EXPECT_EQ(opened, std::vector<bool>{false});
    ASSERT_TRUE(saved());
    const std::string newId = fm->auth->userId();
    EXPECT_EQ(asOperator("usernames/FREE99"), newId);
    EXPECT_EQ(asOperator("users/" + newId + "/gameData/email"), "LATE@B.C");
    EXPECT_EQ(asOperator("users/" + newId + "/socialData/friendsAdded"),
              platform::RestJson::parse(R"(["Null"])"));
}

TEST_F(AccountsTest, ATakenAddressComesFromTheAccountsServiceAndNothingIsKept) {
    OtherClient other(server.url());
    {
        auto p = other.auth.createUserWithEmail("used@b.c", "good-pass");
        other.settle(p);
        ASSERT_TRUE(p.succeeded());
    }
    guest();
    // The name is valid and free, so only the address can cause the refusal.
    EXPECT_EQ(run(fm->CheckAccountAvailability("used@b.c", "fresh1", "good-pass")), Step::Failed);
    EXPECT_EQ(lines, std::vector<std::string>{"email:email_error_a"});
    EXPECT_TRUE(asOperator("usernames/FRESH1").is_null()) << "the name was given back";
    EXPECT_TRUE(fm->auth->isAnonymous());

    // A failed e-mail sign-in keeps nothing and shows the blocking error.
    dm->localData.userEmail.clear();
    fm->SignInUser_Email("used@b.c", "wrong-pass");
    ASSERT_TRUE(frames([&] { return !blocking.empty(); }));
    EXPECT_EQ(blocking.back(), "login_error_email_not_exist_a");
    EXPECT_EQ(dm->localData.userEmail, "");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(platform::Log::captured().find("wrong-pass"), std::string::npos);
}

TEST_F(AccountsTest, TheNextStartSignsTheAccountInWithoutAStoredPassword) {
    guest();
    ASSERT_EQ(run(fm->CheckAccountAvailability("again@b.c", "again1", "good-pass")), Step::Done);
    const std::string uid = fm->auth->userId();
    // Plants a password in the local file so that the next start has one to drop.
    dm->localData.userPassword = "left-by-an-old-version";
    dm->Local_Save();
    ASSERT_TRUE(saved());
    engine.reset();  // the program ends

    // The old engine was reset before this line because a plain assignment would build the new one
    // while the old one still existed. Every manager is then created anew, and only the files and
    // the server carry state across.
    engine = std::make_unique<platform::Engine>();
    engine->scenes().createScene("Persistent");
    GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
    fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
    fm->usernameCharacters = letters();
    dm = GameObject::create("DataManager")->addComponent<DataManager>();
    auto* signIn = GameObject::create("Sign In")->addComponent<AutoSignIn>();
    ASSERT_TRUE(frames([&] { return signIn->done; }, 30));
    ASSERT_TRUE(signIn->signedIn);
    EXPECT_EQ(fm->auth->userId(), uid);
    EXPECT_FALSE(fm->auth->isAnonymous());
    EXPECT_EQ(dm->firebaseGameData.username, "AGAIN1");
    EXPECT_FALSE(fm->forceUsernameChange);
    EXPECT_EQ(dm->localData.userPassword, "") << "an old stored password is dropped";
    EXPECT_EQ(localFileText().find("good-pass"), std::string::npos);
}

// The name is saved before the server stops, so the deletion is the only request that can fail.
// One blocking error is shown, and both the session and the records in memory stay as they were.
TEST_F(AccountsTest, ADeletionThatCannotReachTheServerChangesNothing) {
    guest();
    ASSERT_EQ(run(fm->ChangeUsername("stays1")), Step::Done);
    ASSERT_TRUE(saved());
    const std::string uid = fm->auth->userId();
    server.stop();
    EXPECT_EQ(run(fm->DeleteAccount()), Step::Failed);
    EXPECT_EQ(blocking, std::vector<std::string>{"account_delete_error_a"});
    EXPECT_TRUE(fm->auth->signedIn());
    EXPECT_EQ(fm->auth->userId(), uid);
    EXPECT_EQ(dm->firebaseGameData.username, "STAYS1") << "the records are kept";
}

TEST_F(AccountsTest, ARegisteredNameThatBreaksTheRulesMustBeChanged) {
    guest();
    ASSERT_EQ(run(fm->CheckAccountAvailability("odd@b.c", "ab", "good-pass")), Step::Done)
        << "the conversion does not apply the rules";
    fm->CheckForcedUsernameChange();
    EXPECT_TRUE(fm->forceUsernameChange);
    ASSERT_EQ(run(fm->ChangeUsername("proper1")), Step::Done);
    EXPECT_FALSE(fm->forceUsernameChange);
    // The second check judges the new name and must leave the flag down, which shows that the
    // result follows the current name and not the earlier finding.
    fm->CheckForcedUsernameChange();
    EXPECT_FALSE(fm->forceUsernameChange);
}
