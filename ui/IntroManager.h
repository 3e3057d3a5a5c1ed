#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/UiText.h"

namespace tobrin {

// The title screen of the scene "Login", where a logout lands: the version and device texts
// and a start button that checks the connection, the server switch and the version, signs the
// remembered account in (or a new guest), loads its game record and opens the game scene.
class IntroManager : public platform::Component {
public:
    PLATFORM_COMPONENT(IntroManager, platform::Component)

    static inline platform::Ref<IntroManager> instance;

    platform::Ref<platform::UiText> versionText;
    platform::Ref<platform::UiText> deviceText;
    platform::Ref<platform::UiText> stateText;  // "Connecting", "Loading Data" while they run
    bool searching = false;
    bool versionCheck = false;  // a check or sign-in is in progress: start does nothing
    bool sceneLoaded = false;

    void awake() override;
    void update() override;  // Return presses start
    void onDestroy() override;

    void PressToStart();
    // The blocking error was dismissed: back to the title.
    void ErrorDismissed();
    platform::Routine Call_LoadGameScene(bool loadData);
    void LoadGameScene();

    // The title is both the starting scene and where a logout lands.
    static constexpr const char* kSceneName = "Login";
    static constexpr const char* kStartingSceneName = "IntroScene";
    static void registerScene();

private:
    platform::Routine startFlow();
    void showState(const std::string& key);
};

}  // namespace tobrin
