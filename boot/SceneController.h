#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace tobrin {

// The scene controller. For now: the fader's two one-second routines and the loading bar's
// value; scene switching behind the fade arrives with the scene transitions.
class SceneController : public platform::Component {
public:
    PLATFORM_COMPONENT(SceneController, platform::Component)

    static inline platform::Ref<SceneController> instance;

    static constexpr float kFadeSeconds = 1.0f;

    bool dark = false;  // the fader covers the screen
    float sliderValue = 0;
    bool sliderShown = false;
    std::string sliderText;

    void awake() override;

    platform::Routine FadeIn();
    platform::Routine FadeOut();
    // Fades out, loads `sceneName` as the only scene (the kept objects survive) and fades back
    // in; "GameScene" lifts the fade itself once it is ready.
    void FadeAndLoadScene(const std::string& sceneName) {
        startRoutine(FadeAndSwitchScenes(sceneName));
    }
    platform::Routine FadeAndSwitchScenes(std::string sceneName);
    void UpdateLoadSlider(float value, const std::string& textCode) {
        sliderValue = value;
        sliderText = textCode;
    }
    void LoadSliderState(bool active) { sliderShown = active; }
};

}  // namespace tobrin
