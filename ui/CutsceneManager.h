#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSelectable.h"

namespace tobrin {

// Plays the intro cutscene: its panels one after another, skipped by holding a finger (or a
// key) on it for `holdTime`. At boot its end leaves "Persistent" for the starting scene; a
// replay from the options only closes it.
class CutsceneManager : public platform::Component {
public:
    PLATFORM_COMPONENT(CutsceneManager, platform::Component)

    static inline platform::Ref<CutsceneManager> instance;

    // Authored.
    float holdTime = 1.5f;      // seconds to hold to skip
    float panelSeconds = 3.0f;  // how long each panel shows
    static constexpr double kCloseSeconds = 0.3;

    platform::Ref<platform::Animator> anim;  // optional: gets "End"
    platform::Ref<platform::GameObject> skipButton;
    platform::Ref<platform::UiImage> skipSlider;
    std::vector<platform::Ref<platform::GameObject>> panels;  // children of "Panels", in order

    bool holding = false;
    float holdingValue = 0;
    bool completed = false;
    int shownPanel = -1;
    int musicSwitches = 0;

    static void registerTypes();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void load(const nlohmann::json& data) override;

    void PointerDown();
    void PointerUp();
    void LoadScene();
    void PlayMusic();

    static constexpr float kSkipWidth = 220;  // the skip bar's inner width

private:
    platform::Routine Play();
    platform::Routine Close();
    void showPanel(int index);
    bool keyHeld_ = false;
};

// The full-screen press area of the cutscene: a finger down starts the hold, up ends it.
class CutsceneHold : public platform::UiSelectable {
public:
    PLATFORM_COMPONENT(CutsceneHold, platform::UiSelectable)
    void pointerDown(platform::Vec2 point) override;
    void pointerUp(platform::Vec2 point, bool inside) override;
};

}  // namespace tobrin
