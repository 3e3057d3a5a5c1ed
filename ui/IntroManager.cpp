/*
 * Runs the title screen from its first frame to the fade into the game scene. awake builds the
 * screen from a template and installs callbacks for the account operations; a press on start then
 * normally passes through a connection wait, a server check and a version check to a restored
 * session or the login panel. Successful paths meet in Call_LoadGameScene. Animator flags hold the
 * visible state and refreshScreen derives panels and text from them, while searching, versionCheck
 * and sceneLoaded stop overlapping attempts. Code resuming after a wait looks its managers up
 * again, since they may have gone meanwhile.
 */
#include "ui/IntroManager.h"

#include <charconv>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/io/Assets.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiSystem.h"
#include "services/AppVersion.h"
#include "services/BuildFlags.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/PersistentManager.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

namespace {

// What the title's start leaves behind of the game scene and the cutscene: nothing of it is
// needed here, and a level that keeps every bundle says no to each.
const char* const kUnloadAtStart[] = {"city", "park",         "cemetery", "industrial", "military",
                                      "menu", "achievements", "avatar",   "game",       "cutscene"};

const char* levelName(AssetBundle_Manager::BundleLoadLevel level) {
    switch (level) {
        case AssetBundle_Manager::BundleLoadLevel::None:
            return "None";
        case AssetBundle_Manager::BundleLoadLevel::Zones:
            return "Zones";
        case AssetBundle_Manager::BundleLoadLevel::All:
            return "All";
    }
    // Reached only by a value outside the enumerators, so the label still has a text.
    return "None";
}

// A missing field reads as an empty one, so callers need a single emptiness test for both cases.
std::string fieldText(const Ref<UiInputField>& field) {
    const UiInputField* f = field.get();
    return f ? f->text() : std::string();
}

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get())
        o->setActive(on);
}

}  // namespace

// Both scene names get the same content: one object carrying this component, which builds the rest
// in awake.
void IntroManager::registerScene() {
    for (const char* name : {kSceneName, kStartingSceneName})
        SceneRegistry::add(
            name, [](Scene&) { GameObject::create("IntroManager")->addComponent<IntroManager>(); });
}

void IntroManager::awake() {
    // A later title takes the registration over, which is why onDestroy checks that it still owns
    // the instance before clearing anything.
    claimInstance(instance, this, InstancePolicy::Overwrite);
    Time::setTimeScale(1);  // a logout left the run standing still
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    // The screen is authored in the "intro" bundle, which the title needs at once.
    Bundle* bundle = abm && abm->store ? abm->store->openNow(kBundle) : nullptr;
    TemplateAsset* screen = bundle ? bundle->load<TemplateAsset>(kTemplate) : nullptr;
    // Without the template the title stays bare: the references remain empty and the callbacks
    // below are not installed, so code that uses the references has to accept empty ones.
    if (!screen) {
        Log::error(std::string("IntroManager: no \"") + kTemplate + "\" in the \"" + kBundle +
                   "\" bundle");
        return;
    }
    GameObject* root = Templates::instantiate(screen->data, gameObject());
    if (!root)
        return;
    // Must come before the callbacks below, which work on the references it fills.
    wire(root);
    // No password is kept on this device: one left by an older version goes at once.
    if (DataManager* dm = DataManager::instance.get(); dm && !dm->localData.userPassword.empty()) {
        dm->localData.userPassword.clear();
        dm->Local_Save();
    }
    // The account operations open the game and end a failed sign-in through the title.
    FirebaseManager::loadGameScene = [this](bool loadData) {
        startRoutine(Call_LoadGameScene(loadData));
    };
    FirebaseManager::signInAbandoned = [this] {
        // Frees the guard on start; without this a failed sign-in would leave PressToStart
        // returning early.
        versionCheck = false;
        SetState("Loading Data", false);
        SetState("Connecting", false);
    };
    FirebaseManager::textError = [this](const std::string& field, const std::string& key) {
        // A field name other than username or email lands on the password line.
        Ref<TranslateText> line = field == "username" ? usernameError
                                  : field == "email"  ? emailError
                                                      : passwordError;
        startRoutine(TextError(line, key));
    };
    if (SceneController* sc = SceneController::instance.get())
        sc->LoadSliderState(false);
}

// Binds the screen by object name, so a renamed object in the template loses its link without an
// error here: a part that is not found leaves an empty reference, and a button that is not found
// gets no handler.
void IntroManager::wire(GameObject* root) {
    animator = root->getComponent<Animator>();
    versionText = Ui::find<UiText>(root, "Version");
    deviceText = Ui::find<UiText>(root, "Device");
    bundlesText = Ui::find<UiText>(root, "Bundles");
    stateText = Ui::find<UiText>(root, "State");
    loginPanel = Ui::findObject(root, "Login Panel");
    emailField = Ui::find<UiInputField>(root, "Email Field");
    passwordField = Ui::find<UiInputField>(root, "Password Field");
    if (GameObject* recover = Ui::findObject(root, "Password Recover"))
        passwordRecoverAnim = recover->getComponent<Animator>();
    passwordRecoverPending = Ui::findObject(root, "Recover Pending");
    passwordRecoverSent = Ui::findObject(root, "Recover Sent");
    createAccount = Ui::findObject(root, "Create Account");
    passwordRecoveryEmail = Ui::find<UiInputField>(root, "Recovery Email Field");
    createAccountUsernameField = Ui::find<UiInputField>(root, "Create Username Field");
    createAccountEmailField = Ui::find<UiInputField>(root, "Create Email Field");
    createAccountPasswordField = Ui::find<UiInputField>(root, "Create Password Field");
    usernameError = Ui::find<TranslateText>(root, "Username Error");
    emailError = Ui::find<TranslateText>(root, "Email Error");
    passwordError = Ui::find<TranslateText>(root, "Password Error");
    offlineButton = Ui::find<UiButton>(root, "Offline Button");
    if (GameObject* marker = Ui::findObject(root, "Offline"))
        offline = marker->getComponent<Animator>();
    startButton = Ui::find<UiButton>(root, "Start Button");
    title_ = Ui::findObject(root, "Title");
    using Handler = void (IntroManager::*)();
    const std::pair<const char*, Handler> buttons[] = {
        {"Start Button", &IntroManager::PressToStart},
        {"Login Button", &IntroManager::Call_Login},
        {"Guest Button", &IntroManager::Call_CreateAnonymous},
        {"Create Account Button", &IntroManager::Call_OpenCreateAccountPanel},
        {"Google Button", &IntroManager::Call_GoogleLogin},
        {"Send Reset Button", &IntroManager::SendPasswordReset},
        {"Sent Button", &IntroManager::ClosePasswordRecover},
        {"Create Button", &IntroManager::CallCreateAccount},
        {"Close Recover Button", &IntroManager::ClosePasswordRecover},
        {"Offline Button", &IntroManager::TouchOffline},
    };
    // The handler is copied into the lambda because the array is gone once wire returns.
    for (const auto& [name, handler] : buttons)
        if (UiButton* b = Ui::find<UiButton>(root, name))
            b->onClick([this, handler = handler] { (this->*handler)(); });
    if (UiButton* b = Ui::find<UiButton>(root, "Forgot Password Button"))
        b->onClick([this] { OpenPasswordReset(true); });
    // Return on the password field signs in, as the login button does.
    if (UiInputField* f = passwordField.get())
        f->onEndEdit([this](const std::string&) {
            // The key test keeps an edit that ends in another way from signing in.
            if (Input::current() && Input::getKeyDown(Key::Return))
                Call_Login();
        });
}

void IntroManager::start() {
    startRoutine(introStart());
}

// Fills the diagnostic lines, gives back the bundles of other scenes before asking for the title's
// own, and adds the background last because its template comes from that bundle.
Routine IntroManager::introStart() {
    // Music by name does not exist yet: the menu music starts with the sound manager's work.
    if (UiText* t = versionText.get())
        t->text = std::string("V: ") + appversion::kText;
    if (UiText* t = deviceText.get())
        t->text = std::string("D: ") + DataManager::DeviceName(DataManager::GetDevice());
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    if (UiText* t = bundlesText.get())
        t->text = std::string("B: ") + levelName(abm ? abm->bundleLoadLevel
                                                     : AssetBundle_Manager::BundleLoadLevel::None);
    if (DataManager* dm = DataManager::instance.get())
        dm->gottenData = false;
    // Puts the panels in step with the animator's initial flags before the first wait; otherwise
    // the template's own visibility would show until some flag changed.
    refreshScreen();
    if (abm)
        for (const char* name : kUnloadAtStart)
            abm->UnloadAssetBundle(name);
    if (abm)
        co_await abm->LoadExampleBundle(kBundle);
    co_await LoadAsset("Background", kBundle, "");
}

// The parameters are values, not references, because the coroutine may go on after the caller's
// arguments are gone.
Routine IntroManager::LoadAsset(std::string asset, std::string bundle, std::string animatorName) {
    // Asked for every frame until the bundle delivers it (it may still be on its way).
    TemplateAsset* made = nullptr;
    for (int frame = 0; !made; ++frame) {
        // Looked up anew each frame: the manager may appear or go while this waits.
        AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        if (Bundle* b = abm ? abm->GetBundle(bundle) : nullptr)
            made = b->load<TemplateAsset>(asset);
        if (made)
            break;
        // Gives up after 600 waits, about ten seconds at 60 frames per second, so a bundle that
        // never arrives ends in one log line rather than an endless poll.
        if (frame == 600) {
            Log::error("IntroManager: the \"" + bundle + "\" bundle delivers no \"" + asset + "\"");
            co_return;
        }
        co_await wait::nextFrame();
    }
    GameObject* g = Templates::instantiate(made->data, gameObject());
    if (!g)
        co_return;
    if (asset == "Background")
        background = g;
    if (!animatorName.empty())
        if (Animator* a = g->getComponent<Animator>())
            a->setController(AnimatorController::find("Zombies_Despiece_2"));
}

void IntroManager::onDestroy() {
    // A title that has already been replaced must leave the instance and the callbacks alone,
    // since they may belong to its successor.
    if (instance.get() != this)
        return;
    instance = nullptr;
    // The callbacks capture this object, so a call after its destruction would use a dead pointer.
    FirebaseManager::loadGameScene = nullptr;
    FirebaseManager::signInAbandoned = nullptr;
    FirebaseManager::textError = nullptr;
}

void IntroManager::update() {
    const bool isOffline = FirebaseManager::IsOffline();
    // The window opens at the first tap and later taps do not extend it: while touches is above
    // zero counter grows each frame, and once it passes kOfflineTapSeconds the series starts over
    // from zero.
    if (!isOffline && touches > 0) {
        counter += Time::deltaTime();
        if (counter > kOfflineTapSeconds) {
            touches = 0;
            counter = 0;
        }
    }
    // Return dismisses an open error panel first; the same press does not start again.
    if (const PersistentManager* pm = PersistentManager::instance.get();
        pm && (pm->open || pm->closedAtFrame == Time::frameCount()))
        return;
    // Return on the title (nothing selected, nothing typed into) presses start.
    if (Input::current() && Input::getKeyDown(Key::Return) && !State("Login") &&
        !UiSystem::focus() && !UiSystem::selectionShown())
        PressToStart();
}

// The title's flags are changed through here so that animation and panels cannot drift apart. A
// flag the controller lacks has no effect, and State then reads it as false.
void IntroManager::SetState(const char* name, bool on) {
    if (Animator* a = animator.get())
        a->setBoolIfDefined(name, on);
    refreshScreen();
}

// No animator or an undefined parameter counts as false, so refreshScreen then shows the title and
// hides the login panel.
bool IntroManager::State(const char* name) const {
    const Animator* a = animator.get();
    return a && a->hasParameter(name) && a->getBool(name);
}

void IntroManager::refreshScreen() {
    const bool loading = State("Loading Data");
    // Loading wins over login: during a sign-in from the panel both flags are on, so the panel
    // hides while title and start button stay hidden too, leaving the loading line.
    const bool login = State("Login") && !loading;
    setActive(loginPanel, login);
    setActive(title_, !State("Login"));  // the panel takes the title's place
    if (UiButton* b = startButton.get())
        b->gameObject()->setActive(!State("Login"));
    if (UiText* t = stateText.get()) {
        const bool connecting = State("Connecting");
        // Loading also outranks connecting, so overlapping flags give one text; with neither set
        // the line is emptied.
        t->text = loading      ? TranslateManager::GetString("intro_loading_data")
                  : connecting ? TranslateManager::GetString("intro_connecting")
                               : std::string();
    }
}

void IntroManager::buttonSound() const {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("HudButtonPress", 1, 0);
}

// Tries the error panel, then the backend's display hook, then the log, so the message is not lost
// when the persistent objects are absent.
void IntroManager::showError(const std::string& main, const std::string& description,
                             bool internetState, const std::string& version,
                             const std::string& serverVersion) {
    if (PersistentManager* pm = PersistentManager::instance.get())
        pm->DisplayError(main, description, internetState, version, serverVersion);
    else if (FirebaseManager::displayError)
        FirebaseManager::displayError(main, description, internetState, version, serverVersion);
    else
        Log::error("error shown to the player: " + main);
}

void IntroManager::PressToStart() {
    // The blocking error covers the title: it is dismissed first.
    if (const PersistentManager* pm = PersistentManager::instance.get(); pm && pm->open)
        return;
    buttonSound();
    // Offline play skips the connection, server and version checks, which need a network, and goes
    // straight to loading the record.
    if (FirebaseManager::IsOffline()) {
        startRoutine(Call_LoadGameScene(true));
        return;
    }
    // One of these flags is up while an attempt runs; a second press would otherwise start a
    // parallel one.
    if (searching || versionCheck)
        return;
    startRoutine(GetInternetConnection());
}

// searching guards the connection wait and versionCheck takes over for the checks. No wait lies
// between dropping the first and raising the second, so PressToStart finds no gap to slip through.
Routine IntroManager::GetInternetConnection() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (!backend || !backend->data) {
        // Nothing to sign in to: the game plays with this device's record.
        startRoutine(Call_LoadGameScene(true));
        co_return;
    }
    searching = true;
    SetState("Connecting", true);
    // Counted down by frame time: the wait is the same on every machine.
    for (double waited = 0; waited < kConnectionWaitSeconds; waited += Time::unscaledDeltaTime()) {
        // The backend may vanish between frames, so the pointer from before the wait must not be
        // reused.
        if ((backend = FirebaseManager::instance.get()) == nullptr)
            co_return;
        // Tested before the first wait, so an existing connection costs no extra frame.
        if (backend->internetConncection)
            break;
        co_await wait::nextFrame();
    }
    searching = false;
    // The loop ends on a connection as well as on a timeout, and this test tells them apart. After
    // a timeout the Connecting flag stays set until ErrorDismissed clears it.
    if (!(backend = FirebaseManager::instance.get()) || !backend->internetConncection) {
        showError("login_connection_none_a", "", true);
        co_return;
    }
    versionCheck = true;
    if (DataManager::GetDevice() == DataManager::Device::Editor) {
        backend->startChecks = FirebaseManager::Check::Passed;
        AutomaticLoginManage();
        co_return;
    }
    bool on = false;
    // The call is awaited, so on stays alive in this routine's frame while the lambda writes
    // through the reference. The second callback can be empty: on is still false in that case, and
    // serverCheck shows its own error.
    co_await serverCheck([&on] { on = true; }, [] {});
    if (!on) {
        versionCheck = false;
        co_return;
    }
    if (!(backend = FirebaseManager::instance.get()))
        co_return;
    co_await backend->CheckVersion();
    if (!(backend = FirebaseManager::instance.get()))
        co_return;
    if (backend->versionCheck != FirebaseManager::Check::Passed) {
        backend->startChecks = FirebaseManager::Check::Failed;
        // A phone can only update; elsewhere the check waits for the error to be dismissed.
        const DataManager::Device device = DataManager::GetDevice();
        // Here the lock drops at once and start can be pressed again; on other devices it stays up
        // until ErrorDismissed.
        if (device == DataManager::Device::Android)
            versionCheck = false;
        co_return;
    }
    backend->startChecks = FirebaseManager::Check::Passed;
    AutomaticLoginManage();
}

// Runs exactly one of the two callbacks when it finishes: then if the server reports itself on,
// off if there is no backend, no readable answer, or the server is off. The error is shown before
// off runs, so callers only have to restore their own state.
Routine IntroManager::serverCheck(std::function<void()> then, std::function<void()> off) {
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (!backend || !backend->data) {
        showError("login_connection_none_a", "", true);
        off();
        co_return;
    }
    RestPromise<DatabaseSnapshot> answer =
        backend->data->once(DatabaseQuery(DatabasePath::parse("serverData/serverOn")));
    // The lambda may refer to the local answer because this routine, and its frame with it, stays
    // suspended until the promise is done.
    co_await wait::until([&answer] { return answer.done(); });
    if (!answer.succeeded()) {
        // No answer at all: the server cannot be reached.
        Log::warning("serverData/serverOn cannot be read: " + answer.error());
        showError("login_connection_none_a", "", true);
        off();
        co_return;
    }
    // A missing value counts as off, and existence is tested first so that no absent value is
    // converted to text.
    const bool on = answer.value().exists() &&
                    FirebaseManager::IsTrueText(FirebaseManager::ValueText(answer.value().value()));
    if (!on) {
        if (FirebaseManager* b = FirebaseManager::instance.get())
            b->startChecks = FirebaseManager::Check::Failed;
        showError("server_status_off_a", "server_status_off_b", false);
        off();
        co_return;
    }
    then();
}

void IntroManager::AutomaticLoginManage() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    // The remembered account is its refresh-token session; no password is kept to sign in.
    if (backend && backend->auth && backend->auth->hasStoredSession()) {
        SetState("Loading Data", true);
        SetState("Connecting", false);
        // Keeps start blocked while the session is being restored, also for a caller that has not
        // raised the lock itself.
        versionCheck = true;
        startRoutine(restoreSession());
        return;
    }
    showLogin();
}

void IntroManager::showLogin() {
    SetState("Login", true);
    SetState("Connecting", false);
    // Lifts the lock, since the attempt now waits for the player and not for the server.
    versionCheck = false;
    // Filled only when empty, so an address already typed is not overwritten.
    if (UiInputField* f = emailField.get(); f && f->text().empty())
        if (DataManager* dm = DataManager::instance.get())
            f->setText(dm->localData.userEmail, false);
}

// While the backend lives this ends in one of three ways: the game loads, the login panel opens
// because the session is gone, or an error appears with the session still stored, so a later press
// on start can try again.
Routine IntroManager::restoreSession() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (!backend || !backend->auth)
        co_return;
    backend->user.reset();
    RestPromise<AuthUser> attempt = backend->auth->restoreSession();
    co_await wait::until([&attempt] { return attempt.done(); });
    if (!(backend = FirebaseManager::instance.get()) || !backend->auth)
        co_return;
    if (!attempt.succeeded()) {
        // Whether the session is still stored separates a refused session from a failure that may
        // pass, such as a lost connection.
        if (!backend->auth->hasStoredSession()) {
            // The service no longer knows the session: nothing to restore, the player signs in.
            Log::info("the remembered account's session is gone: the login panel opens");
            SetState("Loading Data", false);
            showLogin();
            co_return;
        }
        Log::error("the remembered account could not be signed in: " + attempt.error());
        // Loading Data stays on beneath the error; ErrorDismissed turns it off and unlocks start.
        showError("login_connection_none_a", "", true);
        co_return;
    }
    backend->user = backend->auth->user();
    Log::info("User signed in successfully:  (" + backend->user->uid + ")");
    DataManager::backendKeepsGameRecord = true;
    if (DataManager* dm = DataManager::instance.get()) {
        // A guest keeps no e-mail, and nobody a password.
        const bool guest = backend->auth->isAnonymous();
        // Saves only if something has to go. A guest with a stored address has it removed, while a
        // registered account with an address and no password causes no write.
        if (!dm->localData.userPassword.empty() || (guest && !dm->localData.userEmail.empty())) {
            dm->localData.userPassword.clear();
            if (guest)
                dm->localData.userEmail.clear();
            dm->Local_Save();
        }
    }
    co_await Call_LoadGameScene(true);
}

void IntroManager::Call_Login() {
    buttonSound();
    // Empty input is refused before the loading flag is set, so the panel stays open for typing.
    if (fieldText(emailField).empty() || fieldText(passwordField).empty())
        return;
    SetState("Loading Data", true);
    if (DataManager::GetDevice() == DataManager::Device::Editor) {
        EmailLogin();
        return;
    }
    // EmailLogin runs from the callback, so it reads the fields only after the server has
    // answered. On failure both flags drop, which brings the player back to the title and not to
    // the login panel.
    startRoutine(serverCheck([this] { EmailLogin(); },
                             [this] {
                                 SetState("Loading Data", false);
                                 SetState("Login", false);
                             }));
}

void IntroManager::EmailLogin() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    const std::string email = fieldText(emailField);
    // Only the address is remembered (to fill the field next time); never the password.
    if (DataManager* dm = DataManager::instance.get()) {
        // Stored before the result is known, so the address is remembered even if the sign-in
        // fails.
        dm->localData.userEmail = email;
        dm->localData.userPassword.clear();
        dm->Local_Save();
    }
    if (!backend) {
        showError("login_error_email_not_exist_a", "login_error_email_not_exist_b", false);
        return;
    }
    // Holds the start lock during the sign-in; signInAbandoned or ErrorDismissed releases it.
    versionCheck = true;
    backend->SignInUser_Email(email, fieldText(passwordField));
}

void IntroManager::Call_CreateAnonymous() {
    buttonSound();
    SetState("Loading Data", true);
    if (DataManager::GetDevice() == DataManager::Device::Editor) {
        CreateAnonymous();
        return;
    }
    startRoutine(serverCheck([this] { CreateAnonymous(); },
                             [this] {
                                 SetState("Loading Data", false);
                                 SetState("Login", false);
                             }));
}

void IntroManager::CreateAnonymous() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    DataManager* dm = DataManager::instance.get();
    if (!backend || !dm)
        return;
    // Both tutorial marks are set before the sign-in starts, so they are in place whenever its
    // routines complete.
    dm->localData.playTutorial = true;
    dm->forceTutorial = true;
    versionCheck = true;
    // Both routines are started on the backend, not on this title, and the second does not wait
    // here for the first to complete.
    backend->startRoutine(backend->SignInUser_Anonymous());
    backend->startRoutine(backend->WaitForUserToCreateUserData());
}

// Unlike the two sign-in calls this does not raise Loading Data, so the login panel stays visible
// while the server is asked; a failed check closes it.
void IntroManager::Call_OpenCreateAccountPanel() {
    buttonSound();
    if (DataManager::GetDevice() == DataManager::Device::Editor) {
        OpenCreateAccountPanel();
        return;
    }
    startRoutine(
        serverCheck([this] { OpenCreateAccountPanel(); }, [this] { SetState("Login", false); }));
}

// Shows one of the three views and hides the other two, or closes the whole panel when view is
// null. A caller passing an empty reference therefore closes the panel. The extra test of view
// keeps an empty reference from matching a null view.
void IntroManager::showRecoverView(GameObject* view) {
    for (const Ref<GameObject>* g : {&passwordRecoverSent, &passwordRecoverPending, &createAccount})
        setActive(*g, g->get() == view && view);
    const bool open = view != nullptr;
    if (Animator* a = passwordRecoverAnim.get()) {
        a->setBoolIfDefined("Open", open);
        a->gameObject()->setActive(open);
    }
    // The panel covers the login panel; the keys move inside it alone.
    if (open)
        setActive(loginPanel, false);
    else
        refreshScreen();
}

void IntroManager::OpenCreateAccountPanel() {
    showRecoverView(createAccount.get());
    if (UiInputField* f = createAccountUsernameField.get())
        UiSystem::select(f, UiSystem::selectionShown());
}

// The fields are copied out first, then each empty one is flagged in a single pass: with only a
// username filled in, both the email and the password line show the error and no account is
// requested.
void IntroManager::CallCreateAccount() {
    buttonSound();
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (!backend)
        return;
    const std::string email = fieldText(createAccountEmailField);
    const std::string username = fieldText(createAccountUsernameField);
    const std::string password = fieldText(createAccountPasswordField);
    // An empty field gets its own line; nothing is asked of the server.
    bool empty = false;
    const std::pair<const std::string*, Ref<TranslateText>*> fields[] = {
        {&username, &usernameError}, {&email, &emailError}, {&password, &passwordError}};
    for (const auto& [text, line] : fields)
        if (text->empty()) {
            startRoutine(TextError(*line, "field_empty_error"));
            empty = true;
        }
    if (empty)
        return;
    // The user-name rules live in the "scene" bundle, which the game scene opens later; a
    // first start creates its account before that.
    if (backend->usernameCharacters.empty()) {
        // The bundle has to be open before LoadUsernameRules reads from it. A character list that
        // is already filled means the rules are there, and both steps are skipped.
        if (AssetBundle_Manager* abm = AssetBundle_Manager::instance.get(); abm && abm->store)
            abm->store->openNow("scene");
        backend->LoadUsernameRules();
    }
    backend->startRoutine(backend->CreateNewAccount(email, username, password));
}

// The argument has no effect: the call opens the request view, and an address typed for login is
// carried over if the recovery field is empty.
void IntroManager::OpenPasswordReset(bool state) {
    (void)state;
    showRecoverView(passwordRecoverPending.get());
    if (UiInputField* f = passwordRecoveryEmail.get()) {
        if (f->text().empty())
            f->setText(fieldText(emailField), false);
        UiSystem::select(f, UiSystem::selectionShown());
    }
    buttonSound();
}

void IntroManager::SendPasswordReset() {
    if (FirebaseManager* backend = FirebaseManager::instance.get();
        backend && !fieldText(passwordRecoveryEmail).empty())
        backend->SendPasswordResetEmail(fieldText(passwordRecoveryEmail));
    showRecoverView(passwordRecoverSent.get());
    buttonSound();
}

void IntroManager::ClosePasswordRecover() {
    showRecoverView(nullptr);
    buttonSound();
}

// Clears flags and starts no new attempt itself.
void IntroManager::Retry() {
    SetState("Network Error", false);
    SetState("Connecting", false);
    buttonSound();
}

// Works with update, which drops a series that takes too long. Taps below kOfflineTaps only count;
// the one that reaches it disables the button, sets the backend's offline mode and loads the local
// record. A tap while already offline does nothing.
void IntroManager::TouchOffline() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (FirebaseManager::IsOffline())
        return;
    if (++touches < kOfflineTaps)
        return;
    touches = 0;
    counter = 0;
    if (UiButton* b = offlineButton.get())
        b->interactable = false;
    if (backend)
        backend->offlineMode = true;
    if (DataManager* dm = DataManager::instance.get())
        dm->Local_Load();
    if (Animator* a = offline.get()) {
        a->gameObject()->setActive(true);
        a->setTriggerIfDefined("Offline");
    }
    Log::info("offline mode: the game plays with this device's record");
}

// Releases what a failed attempt left set. Several error paths return with a lock or a loading
// flag still on and rely on this; without it PressToStart would keep returning early.
void IntroManager::ErrorDismissed() {
    searching = false;
    versionCheck = false;
    SetState("Loading Data", false);
    SetState("Connecting", false);
}

// Shows a translated error for kTextErrorSeconds, then clears it. Each line has its own slot and
// generation: if a first message holds 1 and a second raises the slot to 2, the first routine ends
// its wait, sees 2 and leaves, so the second message keeps its full time and clears itself.
Routine IntroManager::TextError(Ref<TranslateText> text, std::string code) {
    TranslateText* t = text.get();
    if (!t)
        co_return;
    // A line that is neither the username nor the email one uses slot 2, matching the fallback to
    // the password line in textError.
    const int slot = t == usernameError.get() ? 0 : t == emailError.get() ? 1 : 2;
    const uint64_t mine = ++errorGeneration_[slot];
    t->textTag = code;
    t->UpdateText();
    // Counted down by frame time; a newer error on the same line takes it over.
    for (float left = kTextErrorSeconds; left > 0; left -= Time::deltaTime())
        co_await wait::nextFrame();
    // The line is fetched again because it may have been destroyed during the wait.
    if (errorGeneration_[slot] != mine || !(t = text.get()))
        co_return;
    t->textTag.clear();
    if (UiText* ui = t->GetText())
        ui->text.clear();
}

// Accepts a string only if the whole of it is a 64-bit integer: "-5" passes, while "12a" fails
// because parsing stops at the letter. A leading plus sign or space, an empty string and a number
// out of range fail as well.
bool IntroManager::IsInt(const std::string& s) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    const bool ok = !s.empty() && ec == std::errc() && end == s.data() + s.size();
    Log::info(ok ? "True" : "False");
    return ok;
}

// The common way into the game. sceneLoaded is set before the first wait, so a second caller
// arriving while the record loads returns at once and the scene change is not started twice.
Routine IntroManager::Call_LoadGameScene(bool loadData) {
    if (sceneLoaded)
        co_return;
    sceneLoaded = true;
    // Signed in (or offline): the panels give way to the loading line until the fade.
    if (const Animator* a = passwordRecoverAnim.get(); a && a->getBool("Open"))
        showRecoverView(nullptr);
    SetState("Connecting", false);
    SetState("Loading Data", true);
    if (loadData) {
        DataManager* dm = DataManager::instance.get();
        FirebaseManager* backend = FirebaseManager::instance.get();
        if (dm) {
            // Offline or without auth the id is left empty, so the load names no account.
            const std::string id = backend && backend->auth && !FirebaseManager::IsOffline()
                                       ? backend->auth->userId()
                                       : std::string();
            co_await dm->Firebase_Load_Game(id, &dm->firebaseGameData);
        }
        co_await GetPlayerStatus();
    }
    // Also reached with loadData false, which skips the record and the player's status.
    LoadGameScene();
}

// The backend is asked first and the development override is applied after its answer, so that the
// answer does not overwrite it.
Routine IntroManager::GetPlayerStatus() {
    DataManager* dm = DataManager::instance.get();
    if (!dm)
        co_return;
    if (FirebaseManager* backend = FirebaseManager::instance.get())
        co_await backend->GetPlayerStatus();  // the server's lists
    if (!(dm = DataManager::instance.get()) || FirebaseManager::IsOffline())
        co_return;
    // Only a development build takes the device's or the developer switch's word for it.
    if constexpr (kDevelopmentBuild) {
        const GameManager* gm = GameManager::instance.get();
        // This can only raise the mark; it does not clear one that is already set.
        if (DataManager::GetDevice() == DataManager::Device::Editor || (gm && gm->forceCheats))
            dm->isCheater = true;
    }
}

void IntroManager::LoadGameScene() {
    // Set here as well, so a direct call also keeps a later Call_LoadGameScene from running.
    sceneLoaded = true;
    if (SceneController* sc = SceneController::instance.get())
        sc->FadeAndLoadScene("GameScene");
}

}  // namespace tobrin
