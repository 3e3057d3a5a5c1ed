// The title screen as a player meets it: the program boots through the cutscene (skipped) to
// the title, headless, against a real local backend on loopback that one server serves to
// the whole suite.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "app/GameBoot.h"
#include "boot/SceneController.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Paths.h"
#include "platform/net/Reachability.h"
#include "platform/render/Display.h"
#include "platform/ui/UiSystem.h"
#include "services/BuildFlags.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/PictureRun.h"
#include "tests/support/SuiteBackend.h"
#include "tests/support/TestFolder.h"
#include "ui/CutsceneManager.h"
#include "ui/IntroManager.h"
#include "ui/PersistentManager.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

using namespace tobrin;
using platform::Reachability;
namespace fs = std::filesystem;

namespace {

// Fixture that runs the whole program inside the test process. One backend serves the suite, while
// each test gets its own data folder, which is removed only in TearDown. A test can therefore call
// start, shutDown and start again to play a second launch on the same device: what carries over is
// what reached the folder and the backend, since the engine, scenes and managers are built anew.
class IntroTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server.start("intro"); }
    static void TearDownTestSuite() { server.stop(); }
    static bool setServer(const std::string& path, const std::string& json) {
        return server.set(path, json);
    }

    // Everything the program reads at boot is set here, before a test calls start: the server's
    // flags, the folders and the backend address. The three server values are written again for
    // each test because the backend is shared and some tests switch it off or raise its version.
    void SetUp() override {
        if (!server.running())
            GTEST_SKIP() << "the local backend is not available";
        ASSERT_TRUE(setServer("serverData/serverOn", "true"));
        ASSERT_TRUE(setServer("serverData/windowsState", "true"));
        // The value is sent as JSON text, so a string needs its own inner quotes, whereas true
        // above is a bare JSON literal.
        ASSERT_TRUE(setServer("serverData/windowsVersion", "\"1.0.0\""));
        platform::Log::setQuiet(true);
        platform::Log::setCapture(true);
        platform::Log::clearCaptured();
        // A fixed seed gives each test the same random sequence, whichever tests ran before it.
        platform::Random::global().initState(2029);
        data = freshTestFolder("tobrin-intro");
        platform::Paths::setDataFolder(data.string());
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        FirebaseManager::settings().backendUrl = server->url();
    }
    // GoogleTest calls TearDown even when SetUp skipped. Without a server nothing below was set
    // up, so it leaves early.
    void TearDown() override {
        if (!server.running())
            return;
        // The program ends before its data folder is deleted, so nothing still running can write
        // into the folder during or after the removal.
        shutDown();
        FirebaseManager::settings().backendUrl.clear();
        // The override is static and would outlive the test: the one that simulates a lost
        // connection would leave later tests offline.
        Reachability::setOverride(std::nullopt);
        DataManager::backendKeepsGameRecord = false;
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(data);
    }
    // A player's start: the cutscene (skipped at once), then the title.
    void start() {
        // Built in order of need: the engine first, because the input and the bundle store
        // register with it, and GameBoot last, because it takes references to the engine and the
        // store. The input is fed by an empty script, so no real device can disturb a test.
        engine = std::make_unique<platform::Engine>();
        display = std::make_unique<platform::Display>(1280, 720);
        input = std::make_unique<platform::Input>(std::make_unique<platform::InputScript>());
        engine->addSystem(input.get());
        bundles = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        engine->addSystem(bundles.get());
        game = std::make_unique<GameBoot>(*engine, *bundles, true);
        // The cutscene manager appears only after some frames, so the skip has to wait for it. The
        // title is then given 10 s or 600 frames, whichever runs out first.
        ASSERT_TRUE(stepUntil([] { return static_cast<bool>(CutsceneManager::instance); }));
        CutsceneManager::instance->LoadScene();
        ASSERT_TRUE(stepUntil([] { return static_cast<bool>(IntroManager::instance); }, 10, 600));
        ASSERT_TRUE(intro()->animator) << "the title comes from the intro bundle";
    }
    // The program ends; the data folder stays for the next start.
    void shutDown() {
        // The order matters. GameBoot refers to the engine and the bundle store, so it goes first;
        // the engine was handed raw pointers to the input and the store, so it goes before both.
        // Resetting an empty pointer does nothing, which lets TearDown call this again after a
        // test has already shut down.
        game.reset();
        engine.reset();
        input.reset();
        bundles.reset();
        display.reset();
        // A static flag survives the objects above. Clearing it makes the next start begin as a
        // new process would.
        DataManager::backendKeepsGameRecord = false;
    }
    // Steps frames until the condition holds, bounded both by real time and by a frame count. The
    // condition is tested before each frame, so one that already holds costs no frame, and once
    // more at the end, so a change made by the last frame still counts. Both limits matter: 600
    // frames sleep for at least 0.18 s in all, so a small frame limit can end the wait long before
    // the seconds do.
    bool stepUntil(const std::function<bool()>& done, double seconds = 15, int maxFrames = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < end; ++i) {
            if (done())
                return true;
            engine->frame();
            // The backend answers in real time while headless frames can run very fast; the short
            // sleep keeps the frame limit from being used up before an answer arrives.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    // Passes game time without waiting for anything. Tests with timed behaviour count on about 60
    // frames to a game second, so 200 frames are a little over 3 s.
    void stepFrames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame();
    }
    // Steps until the game scene runs; whether the login panel showed on the way.
    bool playsWithoutLogin() {
        // The panel is sampled on every step and the result is kept once true, because a panel
        // that opened and closed again on the way would be missed by one look at the end. The
        // title's manager may be gone when the game scene takes over, hence the check before it is
        // used.
        bool loginShown = false;
        const bool playing = stepUntil([&] {
            loginShown = loginShown || (intro() && intro()->State("Login"));
            return inGame();
        });
        return playing && !loginShown;
    }
    // Sets the field's text directly, without key events, so no focus or selection is needed
    // first.
    void typeInto(const platform::Ref<platform::UiInputField>& field, const std::string& text) {
        ASSERT_TRUE(field);
        field->setText(text);
    }
    // The title's error panel after a press of start.
    std::string errorAfterStart() {
        // The counter is read before the press, so an error shown earlier in the test cannot pass
        // for the new one. The 2000 frames leave room for the slowest check, the 10 s wait for a
        // connection, which takes roughly 600 frames.
        const int shown = panel()->errorsShown;
        intro()->PressToStart();
        EXPECT_TRUE(stepUntil([&] { return panel()->errorsShown > shown; }, 20, 2000));
        return panel()->mainKey;
    }
    // Joins the raw bytes of every file under the data folder, so one search covers them all,
    // whatever their format. It sees only what has reached the disk, so callers first wait until
    // nothing is unsaved.
    std::string allFilesText() const {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(data))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                all += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    }
    // An e-mail account the service knows, signed out again (no session on this device).
    void emailAccount(const std::string& email, const std::string& password) {
        // Uses the running program's own client, so start must come first. Creating an account
        // also signs it in, which is why the sign-out follows: with a stored session left behind,
        // pressing start would pass the login panel by.
        platform::AuthClient& auth = *backend()->auth;
        auto made = auth.createUserWithEmail(email, password);
        ASSERT_TRUE(stepUntil([&made] { return made.done(); })) << "the service answers";
        ASSERT_TRUE(made.succeeded()) << made.error();
        auth.signOut();
        ASSERT_FALSE(auth.hasStoredSession());
    }

    // These look the instance up on every call instead of keeping it, so after a shutDown and a
    // new start they give the new objects and not the old ones.
    static IntroManager* intro() { return IntroManager::instance.get(); }
    static PersistentManager* panel() { return PersistentManager::instance.get(); }
    static FirebaseManager* backend() { return FirebaseManager::instance.get(); }
    static DataManager* dm() { return DataManager::instance.get(); }
    static bool inGame() { return GameManager::instance && GameManager::instance->inGame; }

    // Static because it belongs to the suite: it is started before the first test and stopped
    // after the last, while the members below are made afresh for each test.
    static inline test_support::SuiteBackend server;
    fs::path data;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::Input> input;
    std::unique_ptr<platform::Display> display;
    std::unique_ptr<platform::BundleStore> bundles;
    std::unique_ptr<GameBoot> game;
};

}  // namespace

TEST_F(IntroTest, TheTitleShowsItsTextsAndTheBackground) {
    start();
    ASSERT_TRUE(stepUntil([] { return static_cast<bool>(intro()->background); }));
    // rfind with position 0 matches only at the very start, so this checks the prefix and leaves
    // the version itself free to change.
    EXPECT_EQ(intro()->versionText->text.rfind("V: ", 0), 0u);
    EXPECT_EQ(intro()->deviceText->text, "D: Windows");
    EXPECT_EQ(intro()->bundlesText->text.rfind("B: ", 0), 0u);
    EXPECT_EQ(intro()->background->name(), "Background");
    // State and SetState address the title's states by these strings, so an animator from the
    // bundle that lacks one of them would break the flow behind it.
    for (const char* state : {"Loading Data", "Connecting", "Login", "Network Error"})
        EXPECT_TRUE(intro()->animator->hasParameter(state)) << state;
    EXPECT_FALSE(intro()->loginPanel->activeSelf());
}

TEST_F(IntroTest, ANewAccountSignsInAgainOnTheSecondStartWithNoPasswordKept) {
    // An unusual string, so that finding it later in a file or in the log can only mean that the
    // password was written there.
    const std::string password = "Zq8-intro-secret";
    start();
    intro()->PressToStart();
    ASSERT_TRUE(stepUntil([] { return intro()->State("Login"); })) << "no session: the panel";
    EXPECT_TRUE(intro()->loginPanel->activeInHierarchy());
    intro()->Call_OpenCreateAccountPanel();
    ASSERT_TRUE(stepUntil([] { return intro()->createAccount->activeInHierarchy(); }));
    typeInto(intro()->createAccountUsernameField, "introplayer");
    typeInto(intro()->createAccountEmailField, "intro@example.com");
    typeInto(intro()->createAccountPasswordField, password);
    intro()->CallCreateAccount();
    // Creating the account, signing in and loading the game scene all happen within this wait,
    // hence the longer 30 s. A failure prints the captured log.
    ASSERT_TRUE(stepUntil([] { return inGame(); }, 30)) << platform::Log::captured();
    const std::string uid = backend()->auth->userId();
    // The name was typed in lower case; the record holds it in capitals.
    EXPECT_EQ(dm()->firebaseGameData.username, "INTROPLAYER");
    // Ending the program with a save still pending could leave the second start an incomplete
    // record to read.
    ASSERT_TRUE(stepUntil([] { return !dm()->AnyUnsaved(); }));
    shutDown();

    start();
    EXPECT_TRUE(dm()->localData.userPassword.empty());
    intro()->PressToStart();
    EXPECT_TRUE(playsWithoutLogin()) << "the session signs the account in";
    // The same id proves that the stored session brought back this account and did not make a new
    // one; the next check rules out a guest.
    EXPECT_EQ(backend()->auth->userId(), uid);
    EXPECT_FALSE(backend()->auth->isAnonymous());
    EXPECT_EQ(dm()->localData.userEmail, "intro@example.com");
    EXPECT_TRUE(dm()->localData.userPassword.empty());
    ASSERT_TRUE(stepUntil([] { return !dm()->AnyUnsaved(); }));
    EXPECT_EQ(allFilesText().find(password), std::string::npos)
        << "no file of the data folder holds the password";
    // The log is cleared only around a test, not by shutDown, so this search covers both starts.
    EXPECT_EQ(platform::Log::captured().find(password), std::string::npos) << "nor the log";
}

TEST_F(IntroTest, ARememberedGuestSignsInWithoutThePanelAndLosesStaleCredentials) {
    start();
    intro()->PressToStart();
    ASSERT_TRUE(stepUntil([] { return intro()->State("Login"); }));
    intro()->Call_CreateAnonymous();
    EXPECT_TRUE(stepUntil([] { return dm()->forceTutorial; })) << "a new guest plays the tutorial";
    ASSERT_TRUE(stepUntil([] { return inGame(); }, 30));
    const std::string uid = backend()->auth->userId();
    // What an older version left: the e-mail and the password of an earlier sign-in.
    dm()->localData.userEmail = "old@example.com";
    dm()->localData.userPassword = "stale-Pw-4711";
    // The stale pair has to be on disk before the program ends, or the next start would have
    // nothing to clear.
    dm()->Local_Save();
    ASSERT_TRUE(stepUntil([] { return !dm()->AnyUnsaved(); }));
    shutDown();

    start();
    EXPECT_TRUE(dm()->localData.userPassword.empty()) << "cleared as soon as the title starts";
    intro()->PressToStart();
    EXPECT_TRUE(playsWithoutLogin());
    // The guest's id survives the restart, so the progress stays with the same account even though
    // an e-mail and a password lay in the local data.
    EXPECT_EQ(backend()->auth->userId(), uid);
    EXPECT_TRUE(dm()->localData.userEmail.empty()) << "a guest keeps no e-mail";
    ASSERT_TRUE(stepUntil([] { return !dm()->AnyUnsaved(); }));
    // The checks above look at memory; this one shows that the password has left the files as
    // well.
    EXPECT_EQ(allFilesText().find("stale-Pw-4711"), std::string::npos);
    shutDown();
    // And the cleared file stays so: a third start reads no e-mail either.
    start();
    // Start is not pressed this time, so these values come from loading alone and no sign-in could
    // have emptied them.
    EXPECT_TRUE(dm()->localData.userEmail.empty());
    EXPECT_TRUE(dm()->localData.userPassword.empty());
}

TEST_F(IntroTest, EachLoginErrorShowsItsMessage) {
    start();
    // The account is made through the service and signed out again, so the press below finds no
    // session and opens the panel.
    emailAccount("known@example.com", "Right-pw-1");
    intro()->PressToStart();
    ASSERT_TRUE(stepUntil([] { return intro()->State("Login"); }));
    struct Case {
        const char* email;
        const char* password;
    };
    // A wrong password for a known address and an address nobody registered must give the same two
    // keys, so the message does not reveal which addresses have an account.
    for (const Case& c :
         {Case{"known@example.com", "wrong-pw-2"}, Case{"nobody@example.com", "Right-pw-1"}}) {
        SCOPED_TRACE(c.email);
        // Taken anew for each case: the second error must raise the count again, since its keys
        // equal those of the first and could not be told apart by text.
        const int shown = panel()->errorsShown;
        typeInto(intro()->emailField, c.email);
        typeInto(intro()->passwordField, c.password);
        intro()->Call_Login();
        ASSERT_TRUE(stepUntil([&] { return panel()->errorsShown > shown; }));
        EXPECT_EQ(panel()->mainKey, "login_error_email_not_exist_a");
        EXPECT_EQ(panel()->descriptionKey, "login_error_email_not_exist_b");
        EXPECT_FALSE(backend()->auth->signedIn());
        panel()->RemoveError();
        EXPECT_TRUE(intro()->loginPanel->activeInHierarchy()) << "back to the panel";
        EXPECT_TRUE(dm()->localData.userPassword.empty());
    }
    // Empty fields ask nothing of the server.
    typeInto(intro()->passwordField, "");
    // Only the password was emptied; that alone must stop the login. The state is read without
    // stepping a frame, so it shows what the call itself did.
    intro()->Call_Login();
    EXPECT_FALSE(intro()->State("Loading Data"));
    // The right password plays.
    typeInto(intro()->emailField, "known@example.com");
    typeInto(intro()->passwordField, "Right-pw-1");
    intro()->Call_Login();
    ASSERT_TRUE(stepUntil([] { return inGame(); }, 30));
    EXPECT_EQ(dm()->localData.userEmail, "known@example.com");
}

TEST_F(IntroTest, TheStartChecksShowTheirErrors) {
    start();
    // The checks are met one at a time: server switched off, version too low, then no connection.
    // Each cause is put right before the next is set, so the error that appears can only come from
    // the one under test.
    ASSERT_TRUE(setServer("serverData/serverOn", "false"));
    EXPECT_EQ(errorAfterStart(), "server_status_off_a");
    EXPECT_EQ(panel()->descriptionKey, "server_status_off_b");
    panel()->RemoveError();
    // Dismissing the error clears the flag that marks a running check, which is what lets the next
    // press of start work.
    EXPECT_FALSE(intro()->versionCheck);
    EXPECT_FALSE(intro()->State("Connecting"));

    ASSERT_TRUE(setServer("serverData/serverOn", "true"));
    // The server now asks for 99.0, above what this program reports, and the panel must show that
    // number to the player.
    ASSERT_TRUE(setServer("serverData/windowsVersion", "\"99.0\""));
    EXPECT_EQ(errorAfterStart(), "app_version_under_a");
    EXPECT_EQ(panel()->availableVersionText->text, "99.0");
    EXPECT_TRUE(intro()->versionCheck) << "start does nothing until the error is dismissed";
    panel()->RemoveError();

    ASSERT_TRUE(setServer("serverData/windowsVersion", "\"1.0.0\""));
    Reachability::setOverride(Reachability::Status::NotReachable);
    // The backend manager has to notice the lost connection first; a press before that would still
    // run with the old state.
    ASSERT_TRUE(stepUntil([] { return !backend()->internetConncection; }));
    // Measured on the game's unscaled clock, not in real time, so the 10 s wait can be checked
    // between 10 and 11 s although headless frames pass it much faster.
    const double pressed = platform::Time::unscaledTime();
    EXPECT_EQ(errorAfterStart(), "login_connection_none_a");
    EXPECT_GE(platform::Time::unscaledTime() - pressed, 10.0) << "the connection was waited for";
    EXPECT_LT(platform::Time::unscaledTime() - pressed, 11.0);
    EXPECT_TRUE(panel()->noInternet->activeInHierarchy());
    EXPECT_FALSE(backend()->auth->signedIn());
    EXPECT_FALSE(inGame());
}

TEST_F(IntroTest, StartPressedTwiceStartsOneCheck) {
    start();
    // With the server off, a check ends in an error that can be counted, instead of going on to
    // the login.
    ASSERT_TRUE(setServer("serverData/serverOn", "false"));
    const int shown = panel()->errorsShown;
    intro()->PressToStart();
    intro()->PressToStart();  // while the first check runs: nothing
    ASSERT_TRUE(stepUntil([] { return panel()->open; }));
    // About a second more, so that a second check, had the second press started one, would have
    // time to show its own error.
    stepFrames(60);
    EXPECT_EQ(panel()->errorsShown, shown + 1) << "one check, one error";
}

TEST_F(IntroTest, TenQuickTapsSwitchOfflineNineAndAPauseDoNot) {
    start();
    // Nine taps two frames apart, one short of the ten that switch offline mode on.
    for (int i = 0; i < 9; ++i) {
        intro()->TouchOffline();
        stepFrames(2);
    }
    stepFrames(200);  // more than 3 s
    EXPECT_EQ(intro()->touches, 0) << "the count starts again after the pause";
    // Had the pause not reset the count, this would be the tenth tap. It is the first of a new
    // count, so the nine below make 1 + 9 = 10.
    intro()->TouchOffline();
    EXPECT_FALSE(backend()->offlineMode) << "nine then one is not ten";
    for (int i = 0; i < 9; ++i) {
        // Nine gaps of ten frames are 90 frames. The taps still count together because the reset
        // depends on the pause between taps, and each gap here is short.
        stepFrames(10);  // ten taps in about 1.5 s
        intro()->TouchOffline();
    }
    EXPECT_TRUE(backend()->offlineMode);
    EXPECT_FALSE(intro()->offlineButton->interactable);
    EXPECT_TRUE(intro()->offline->gameObject()->activeInHierarchy()) << "the marker shows";
}

TEST_F(IntroTest, OfflineStartPlaysTheLocalRecordAndTheGameIsAskedForOnce) {
    start();
    // Uses the manager's own constant and steps no frames between taps, since this test needs only
    // the mode and not the timing.
    for (int i = 0; i < IntroManager::kOfflineTaps; ++i)
        intro()->TouchOffline();
    ASSERT_TRUE(backend()->offlineMode);
    // A round trip through the file: save 4321, zero the value in memory, load it back. Without
    // the zero in between, the check would pass even if loading did nothing.
    dm()->firebaseGameData.totalCoins = 4321;
    dm()->Local_Save();
    ASSERT_TRUE(stepUntil([] { return !dm()->AnyUnsaved(); }));
    dm()->firebaseGameData.totalCoins = 0;
    dm()->Local_Load();
    ASSERT_EQ(dm()->firebaseGameData.totalCoins, 4321) << "the record is this device's file";
    SceneController* sc = SceneController::instance.get();
    const int switches = sc->switches;
    // Three requests compete: two presses and the loading routine started directly. The switch
    // count may rise by one only, or the scene would be loaded over itself.
    intro()->PressToStart();
    intro()->PressToStart();
    intro()->startRoutine(intro()->Call_LoadGameScene(false));
    ASSERT_TRUE(stepUntil([] { return inGame(); }, 30));
    EXPECT_EQ(sc->switches, switches + 1) << "the game scene is asked for once";
    // Still 4321 inside the game, so the offline start did not replace the local record with
    // another one.
    EXPECT_EQ(dm()->firebaseGameData.totalCoins, 4321);
    EXPECT_FALSE(backend()->auth->signedIn()) << "nobody signs in offline";
}

TEST_F(IntroTest, TheCreateAccountFormShowsItsErrorLines) {
    start();
    intro()->PressToStart();
    ASSERT_TRUE(stepUntil([] { return intro()->State("Login"); }));
    intro()->Call_OpenCreateAccountPanel();
    ASSERT_TRUE(stepUntil([] { return intro()->createAccount->activeInHierarchy(); }));
    EXPECT_TRUE(intro()->passwordRecoverAnim->getBool("Open"));
    EXPECT_FALSE(intro()->loginPanel->activeInHierarchy()) << "the panel covers the login";
    // Sent with nothing typed: the empty fields are marked within the call itself, before any
    // frame is stepped.
    intro()->CallCreateAccount();
    EXPECT_EQ(intro()->usernameError->textTag, "field_empty_error");
    EXPECT_EQ(intro()->emailError->textTag, "field_empty_error");
    typeInto(intro()->createAccountUsernameField, "ab");
    typeInto(intro()->createAccountEmailField, "short@example.com");
    typeInto(intro()->createAccountPasswordField, "123456");
    intro()->CallCreateAccount();
    // The password line had no such text before, so waiting for it shows that the second check has
    // run. The name's error must stand beside it: one bad field does not hide another.
    ASSERT_TRUE(stepUntil([] { return intro()->passwordError->textTag == "password_error_a"; }));
    EXPECT_EQ(intro()->usernameError->textTag, "username_error_TooShort");
    stepFrames(200);  // the lines clear after 3 s
    EXPECT_EQ(intro()->usernameError->textTag, "");
    // The create-account form and the password reset share one sliding panel and its Open flag, so
    // this call closes either and uncovers the login again.
    intro()->ClosePasswordRecover();
    EXPECT_FALSE(intro()->passwordRecoverAnim->getBool("Open"));
    EXPECT_TRUE(intro()->loginPanel->activeInHierarchy());
    // The shared panel shows one view at a time: opening the reset hides the account form, and
    // sending swaps the pending view for the sent one.
    intro()->OpenPasswordReset(true);
    EXPECT_TRUE(intro()->passwordRecoverPending->activeInHierarchy());
    EXPECT_FALSE(intro()->createAccount->activeInHierarchy());
    intro()->SendPasswordReset();
    EXPECT_TRUE(intro()->passwordRecoverSent->activeInHierarchy());
    EXPECT_FALSE(intro()->passwordRecoverPending->activeInHierarchy());
}

// Pictures of the title, the login panel with an error and the create-account form in both
// languages, for a look by eye (docs/images/intro).
TEST(IntroPictures, WritesTheTitleAndItsPanels) {
    const char* out = std::getenv("TOBRIN_INTRO_SHOTS");
    if (!out)
        GTEST_SKIP() << "set TOBRIN_INTRO_SHOTS to a folder to write the pictures";
    // This test stands outside the fixture and opens a real window. Where none can be made it is
    // skipped, not failed.
    std::unique_ptr<PictureRun> run = PictureRun::open("Title", 1280, 720);
    if (!run)
        GTEST_SKIP() << "no window";
    auto frames = [&run](int n) {
        for (int i = 0; i < n; ++i)
            run->engine->frame();
    };
    frames(30);
    run->engine->scenes().loadScene(IntroManager::kSceneName);
    // The background can arrive after the manager, so the loop waits for both; otherwise the first
    // picture could lack it.
    for (int i = 0; i < 600 && !(IntroManager::instance && IntroManager::instance->background); ++i)
        frames(1);
    IntroManager* intro = IntroManager::instance.get();
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->background);
    for (const char* language : {"English", "Spanish"}) {
        SCOPED_TRACE(language);
        TranslateManager::instance->SetLanguage(language);
        const std::string suffix = std::string("-") + language + ".png";
        // The English pass ends with the account form open and the login state set. Both are
        // undone here so that the Spanish title picture shows the title alone.
        intro->ClosePasswordRecover();
        intro->SetState("Login", false);
        frames(5);
        EXPECT_TRUE(run->shoot(std::string(out) + "/title" + suffix));
        intro->AutomaticLoginManage();  // no backend: the panel
        intro->emailField->setText("player@example.com");
        intro->passwordField->setText("secret-pw");
        frames(5);
        EXPECT_TRUE(run->shoot(std::string(out) + "/login" + suffix));
        PersistentManager::instance->DisplayError("login_error_email_not_exist_a",
                                                  "login_error_email_not_exist_b", false, "", "");
        frames(5);
        EXPECT_TRUE(run->shoot(std::string(out) + "/login-error" + suffix));
        PersistentManager::instance->RemoveError();
        intro->OpenCreateAccountPanel();
        intro->createAccountUsernameField->setText("TOBRIN FAN!");
        intro->createAccountEmailField->setText("fan@example.com");
        intro->createAccountPasswordField->setText("123456");
        // The error lines are started directly, so all three appear together whatever the fields
        // hold. They clear after about 3 s; five frames later they are still in view.
        intro->startRoutine(
            intro->TextError(intro->usernameError, "username_error_UnavailableChar"));
        intro->startRoutine(intro->TextError(intro->emailError, "email_error_a"));
        intro->startRoutine(intro->TextError(intro->passwordError, "password_error_a"));
        frames(5);
        EXPECT_TRUE(run->shoot(std::string(out) + "/create-account" + suffix));
    }
}

TEST_F(IntroTest, TheKeysReachEveryControlOfTheOpenPanel) {
    start();
    // Keeps only controls that take keyboard focus and are enabled now. Names go into a set, so
    // two controls with the same name count as one.
    auto reach = [this] {
        std::set<std::string> names;
        for (platform::UiSelectable* c : platform::UiSystem::reachable(engine->scenes()))
            if (c->navigable && c->isInteractable())
                names.insert(c->gameObject()->name());
        return names;
    };
    // Returns an assertion result and not a bool, so a failure names the first control that is
    // missing.
    auto has = [](const std::set<std::string>& names, std::initializer_list<const char*> all) {
        for (const char* n : all)
            if (!names.count(n))
                return ::testing::AssertionFailure() << n << " is out of reach";
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(has(reach(), {"Start Button"}));
    intro()->AutomaticLoginManage();  // no session: the panel
    std::set<std::string> names = reach();
    EXPECT_TRUE(
        has(names, {"Email Field", "Password Field", "Login Button", "Forgot Password Button",
                    "Guest Button", "Create Account Button", "Google Button"}));
    // Reaching the panel's controls is not enough: those behind it must drop out, or the keys
    // could press a button the panel covers.
    EXPECT_FALSE(names.count("Start Button"));
    intro()->OpenCreateAccountPanel();
    names = reach();
    EXPECT_TRUE(has(names, {"Create Username Field", "Create Email Field", "Create Password Field",
                            "Create Button", "Close Recover Button"}));
    EXPECT_FALSE(names.count("Login Button")) << "the keys stay in the open panel";
    intro()->OpenPasswordReset(true);
    EXPECT_TRUE(has(reach(), {"Recovery Email Field", "Send Reset Button"}));
    intro()->SendPasswordReset();
    EXPECT_TRUE(has(reach(), {"Sent Button"}));
}

TEST_F(IntroTest, OnlyADevelopmentBuildTakesTheDevicesWordForTheDeveloperFlag) {
    start();
    // A signed-in user is needed because the server's list names user ids; the id read below is
    // later put on that list.
    auto signedIn = backend()->auth->signInAnonymously();
    ASSERT_TRUE(stepUntil([&signedIn] { return signedIn.done(); }));
    ASSERT_TRUE(signedIn.succeeded());
    const std::string uid = backend()->auth->userId();
    // Runs the status routine to its end before reading the flag, so each call reflects the server
    // list and the device set just before it.
    auto status = [this] {
        platform::RoutineHandle h = intro()->startRoutine(intro()->GetPlayerStatus());
        EXPECT_TRUE(stepUntil([&h] { return !h.running(); }));
        return dm()->isCheater;
    };
    ASSERT_TRUE(setServer("serverData/cheaters", "[\"Null\"]"));
    const DataManager::Device device = DataManager::GetDevice();
    DataManager::SetDevice(DataManager::Device::Editor);
    // Compared with the build constant, so the test holds in either build: the editor device sets
    // the flag in a development build and leaves it unset in others.
    EXPECT_EQ(status(), kDevelopmentBuild);
    DataManager::SetDevice(device);
    EXPECT_FALSE(status());
    ASSERT_TRUE(setServer("serverData/cheaters", "[\"Null\", \"" + uid + "\"]"));
    EXPECT_TRUE(status()) << "the server's list in every build";
    // SetUp does not reset this list, and the backend is shared, so it is put back here for the
    // tests that follow.
    ASSERT_TRUE(setServer("serverData/cheaters", "[\"Null\"]"));
}
