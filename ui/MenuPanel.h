#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class CanvasGroup;
}

namespace tobrin {

// The show-and-hide look of a menu's panel, driven by its flag ("Open", or "State" for the
// bars that only fade): over `seconds` of real time the panel fades in through a canvas group
// and rises a little from below, and goes back the same way when the flag turns off. From the
// moment the flag reads closed the group takes no touches. At rest the component switches
// itself off, so a menu that does not move costs no frame step.
class MenuPanel : public platform::Component {
public:
    PLATFORM_COMPONENT(MenuPanel, platform::Component)

    static constexpr float kSeconds = 0.2f;  // real time of an opening or a closing
    static constexpr float kSlide = 36;      // canvas units the panel rises while it opens

    std::string flag = "Open";  // also set on the panel's animation controller, when it has it
    bool fadeOnly = false;
    float seconds = kSeconds;
    float slide = kSlide;

    static void registerType();

    // The flag changes: the panel eases towards the new state from where it stands.
    void SetFlag(bool open);
    // The flag and the look at once, without easing.
    void Snap(bool open);
    bool Open() const { return open_; }
    // How much of the panel shows, 0 hidden to 1 shown, eased.
    float Shown() const;
    bool Animating() const { return progress_ != (open_ ? 1.0f : 0.0f); }
    // The group the fade goes to (a whole menu's, so that its dim fades too); by default the
    // panel's own, added when it has none.
    void SetFadeTarget(platform::CanvasGroup* group);

    void awake() override;
    void lateUpdate() override;
    void load(const nlohmann::json& data) override;

private:
    void apply();
    void setFlagOnAnimator();
    bool open_ = false;
    float progress_ = 0;  // 0 closed, 1 open, before easing
    bool baseKnown_ = false;
    float baseY_ = 0;  // the panel's authored height, where it rests when open
    platform::Ref<platform::CanvasGroup> target_;
};

}  // namespace tobrin
