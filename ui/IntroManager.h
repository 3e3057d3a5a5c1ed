#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiText.h"

namespace tobrin {

class TranslateText;

// The title screen that signs the player in: the version, device and bundle-level texts, the
// background of the "intro" bundle, a start button that checks the connection, the server
// switch and the version and then restores the remembered account, a login panel (e-mail,
// guest, new account, password recovery) and a hidden offline switch. When the player's
// records are in memory it opens the game scene. It is the scene "IntroScene" at boot and the
// scene "Login" a logout lands on.
class IntroManager : public platform::Component {
public:
    PLATFORM_COMPONENT(IntroManager, platform::Component)

    static inline platform::Ref<IntroManager> instance;

    platform::Ref<platform::UiText> versionText;
    platform::Ref<platform::UiText> deviceText;
    platform::Ref<platform::UiText> bundlesText;
    platform::Ref<platform::UiText> stateText;  // what "Connecting" / "Loading Data" show
    // The screen's states: bools "Loading Data", "Connecting", "Login", "Network Error".
    platform::Ref<platform::Animator> animator;
    // The recovery / create-account panel: bool "Open"; one of its three views shows.
    platform::Ref<platform::Animator> passwordRecoverAnim;
    platform::Ref<platform::GameObject> passwordRecoverSent;
    platform::Ref<platform::GameObject> passwordRecoverPending;
    platform::Ref<platform::GameObject> createAccount;
    platform::Ref<platform::UiInputField> emailField;
    platform::Ref<platform::UiInputField> passwordField;
    platform::Ref<platform::UiInputField> createAccountUsernameField;
    platform::Ref<platform::UiInputField> createAccountEmailField;
    platform::Ref<platform::UiInputField> createAccountPasswordField;
    platform::Ref<TranslateText> usernameError;
    platform::Ref<TranslateText> emailError;
    platform::Ref<TranslateText> passwordError;
    platform::Ref<platform::UiInputField> passwordRecoveryEmail;
    platform::Ref<platform::UiButton> startButton;
    platform::Ref<platform::GameObject> loginPanel;
    platform::Ref<platform::GameObject> background;  // made from the "intro" bundle

    bool searching = false;     // the connection check is running
    bool versionCheck = false;  // a check or sign-in is in progress: start does nothing
    int32_t touches = 0;        // taps on the hidden offline area
    float counter = 0;          // seconds since the first of them
    platform::Ref<platform::UiButton> offlineButton;
    platform::Ref<platform::Animator> offline;  // trigger "Offline"
    bool sceneLoaded = false;  // the game scene has been asked for; later asks do nothing

    static constexpr double kConnectionWaitSeconds = 10;
    static constexpr int kOfflineTaps = 10;
    static constexpr float kOfflineTapSeconds = 3;
    static constexpr float kTextErrorSeconds = 3;

    void awake() override;
    void start() override;
    void update() override;  // the offline taps' clock; Return presses start on the title
    void onDestroy() override;

    void PressToStart();
    platform::Routine GetInternetConnection();
    void AutomaticLoginManage();
    void Call_Login();
    void EmailLogin();
    void Call_CreateAnonymous();
    void CreateAnonymous();
    void Call_OpenCreateAccountPanel();
    void OpenCreateAccountPanel();
    void CallCreateAccount();
    void OpenPasswordReset(bool state = true);
    void SendPasswordReset();
    void ClosePasswordRecover();
    void Retry();
    void TouchOffline();
    void Call_GoogleLogin() {}  // present on the panel, without behaviour
    platform::Routine Call_LoadGameScene(bool loadData);
    void LoadGameScene();
    // Routine: DataManager.isCheater / isVip of the signed-in account.
    platform::Routine GetPlayerStatus();
    // Routine: creates `asset` of `bundle` once the bundle delivers it.
    platform::Routine LoadAsset(std::string asset, std::string bundle, std::string animator);
    // Routine: shows the translated `code` on `text` for 3 s, then clears it.
    platform::Routine TextError(platform::Ref<TranslateText> text, std::string code);
    static bool IsInt(const std::string& s);
    // The blocking error was dismissed: back to the title.
    void ErrorDismissed();

    // The screen's state bools.
    void SetState(const char* name, bool on);
    bool State(const char* name) const;

    // Where the start lands and where a logout lands: one scene under both names.
    static constexpr const char* kSceneName = "Login";
    static constexpr const char* kStartingSceneName = "IntroScene";
    static constexpr const char* kTemplate = "Intro Canvas";
    static constexpr const char* kBundle = "intro";
    static void registerScene();

private:
    platform::Routine introStart();
    platform::Routine restoreSession();
    // Routine: the server switch read once ("serverData/serverOn"); `then` runs when it is
    // on, else the server-off error shows and `off` runs.
    platform::Routine serverCheck(std::function<void()> then, std::function<void()> off);
    void showLogin();
    void refreshScreen();
    void showRecoverView(platform::GameObject* view);
    void buttonSound() const;
    void showError(const std::string& main, const std::string& description, bool internetState,
                   const std::string& version = {}, const std::string& serverVersion = {});
    void wire(platform::GameObject* root);
    uint64_t errorGeneration_[3] = {0, 0, 0};
    platform::Ref<platform::GameObject> title_;
};

}  // namespace tobrin
