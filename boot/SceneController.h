#pragma once
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace tobrin {

// Switches scenes behind a full-screen fade and drives the loading bar shown while the game
// scene brings itself up. Only the first instance is used.
class SceneController : public platform::Component {
public:
    PLATFORM_COMPONENT(SceneController, platform::Component)

    static inline platform::Ref<SceneController> instance;
    // Marks the objects kept across scene changes (the persistent manager's list) before a
    // single load of the starting scene.
    static inline std::function<void()> keepObjects;

    static constexpr float kFadeSeconds = 1.0f;
    static constexpr int kSortingOrder = 90;  // above the menus, below the error panel

    // Authored. `persistentLoads` loads scenes beside "Persistent" instead of replacing it.
    std::string startingScene = "IntroScene";
    bool persistentLoads = false;
    platform::Ref<platform::Animator> faderAnimator;  // optional: gets "FadeIn"/"FadeOut"

    // The drawn parts, made when the controller wakes.
    platform::Ref<platform::GameObject> fader;
    platform::Ref<platform::UiImage> faderImage;
    platform::Ref<platform::GameObject> loadSlider;
    platform::Ref<platform::UiImage> slider;  // the bar's fill
    platform::Ref<platform::UiText> text;     // the bar's caption

    bool dark = false;  // the fader covers the screen (or is going to)
    float sliderValue = 0;
    bool sliderShown = false;
    std::string sliderText;  // the caption written last
    int switches = 0;        // scene switches asked for

    void awake() override;
    // Only the fader's picture follows the clock; the routines' waits do not depend on it.
    void lateUpdate() override;

    platform::Routine FadeIn();
    platform::Routine FadeOut();
    void FadeAndLoadScene(const std::string& sceneName) {
        startRoutine(FadeAndSwitchScenes(sceneName));
    }
    platform::Routine FadeAndSwitchScenes(std::string sceneName);
    // Leaves "Persistent" for `startingScene`.
    platform::Routine PersistentLoad();
    platform::Routine LoadSceneAndSetActive(std::string sceneName);
    // The caption shows the code on the editor device only; elsewhere it stays empty.
    void UpdateLoadSlider(float value, const std::string& textCode);
    void LoadSliderState(bool active);

    // The fader's cover, 0 clear to 1 dark.
    float faderAlpha() const;
    // The fill's width for the bar's value (the bar's inner width times the value).
    static constexpr float kBarWidth = 600;

private:
    void build();
    void startFade(bool toDark);
    double fadeStart_ = -1;  // real time the last fade began; negative: none yet
};

}  // namespace tobrin
