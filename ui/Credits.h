#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class GameObject;
}

namespace tobrin {

// The credits scroller: the content rises on its own from `startValue` to `endValue`, and the
// player may push it by dragging (or, on the desktop, by holding Space). Reaching the end
// while it still scrolled by itself counts the "Here They Are" achievement, so one opening of
// the credits counts at most once and scrolling there by hand never does.
class Credits : public platform::Component {
public:
    PLATFORM_COMPONENT(Credits, platform::Component)

    static constexpr const char* kAchievement = "Here They Are";

    std::string contentContainer = "creditsContent";  // the object that moves (by name)
    std::string linkGrow = "creditsLink";  // the link whose "Grow" flag a reset sets (by name)
    float value = 0;
    float startValue = 0;
    float endValue = 335;
    float timeModifier = 20;  // units per second of the automatic scroll
    float manualScrollPushValue = 1;
    bool autoScroll = true;
    bool manualScroll = true;

    void load(const nlohmann::json& data) override;
    void update() override;
    // Back to the top with both scroll modes on (every opening of the credits).
    void ResetScroll();
    // Both scroll modes off (the exit button).
    void StopScroll() { autoScroll = manualScroll = false; }

    // Advances the scroll by `dt` seconds with `push` units of manual movement this frame.
    void Step(float dt, float push);
    static void registerType();

private:
    platform::GameObject* content() const;
    float shown_ = -1e9f;
};

}  // namespace tobrin
