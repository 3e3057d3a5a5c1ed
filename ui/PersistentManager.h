#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace tobrin {

// The long-lived blocking error panel: a translated title and description, the two versions
// when the application is too old, a no-internet marker, and a return button (or, on phones,
// only an update button). It stays open until the player dismisses it.
class PersistentManager : public platform::Component {
public:
    PLATFORM_COMPONENT(PersistentManager, platform::Component)

    static inline platform::Ref<PersistentManager> instance;

    // Store pages (settings).
    std::string androidStoreLink;
    std::string iPhoneStoreLink;

    static constexpr int kTargetFrameRate = 60;
    static inline int targetFrameRate = 0;  // the frame rate asked for (set when created)

    // Objects that survive every scene change (moved to the kept scene by `DontDestroy`).
    std::vector<platform::Ref<platform::GameObject>> dontDestroyOnLoad;
    platform::Ref<platform::Animator> panelAnim;  // optional: bool "Open" follows the panel

    // The panel's parts, made when the manager wakes.
    platform::Ref<platform::GameObject> panel;
    platform::Ref<platform::UiText> mainText;
    platform::Ref<platform::UiText> descriptionText;
    platform::Ref<platform::GameObject> gameVersion;
    platform::Ref<platform::UiText> actualVersionText;
    platform::Ref<platform::UiText> availableVersionText;
    platform::Ref<platform::GameObject> noInternet;
    platform::Ref<platform::GameObject> updateVersionButton;
    platform::Ref<platform::GameObject> errorReturnButton;

    // The translation keys shown (the texts are their translations).
    std::string mainKey;
    std::string descriptionKey;
    bool open = false;
    int errorsShown = 0;
    uint64_t closedAtFrame = 0;  // the key that closed the panel does nothing else that frame

    void awake() override;
    void update() override;  // Return dismisses the panel while its return button shows
    void onDestroy() override;

    void DisplayError(const std::string& main, const std::string& description, bool internetState,
                      const std::string& version, const std::string& serverVersion);
    // The panel's return button.
    void RemoveError();
    // The update button: the device's store page (https addresses only).
    void UpdateVersion();
    // Marks every object of `dontDestroyOnLoad` to survive scene changes.
    void DontDestroy();
    // Plays the intro cutscene again from the options (the scene does not change).
    void LoadCutscene();
    // The boot's cutscene: waits for the bundle manager's start-up to end, then plays it.
    void BootCutscene();
    platform::Routine PlayCutscene(bool atBoot = false);
    // The asset-bundle test scene.
    void LoadBundleScene();

    static constexpr int kSortingOrder = 100;  // above every menu
    static constexpr float kCutsceneScale = 1.1f;

private:
    void build();
};

}  // namespace tobrin
