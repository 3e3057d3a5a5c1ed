#pragma once
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace tobrin {

// Puts its scroll bar back at the top each time its object is enabled, a few frames later
// (once the list under it has been laid out).
class ScrollBarReset : public platform::Component {
public:
    PLATFORM_COMPONENT(ScrollBarReset, platform::Component)
    int framesDelay = 1;
    void onEnable() override;
    void load(const nlohmann::json& data) override;

private:
    platform::Routine reset();
};

// A button that copies the text of its UiText (its own, or the one named `textObject` in its
// menu) to the system clipboard.
class TextCopyButton : public platform::Component {
public:
    PLATFORM_COMPONENT(TextCopyButton, platform::Component)
    std::string textObject;  // empty: the text on this object
    void awake() override;
    void load(const nlohmann::json& data) override;
    void Copy();
};

// Gives its control the menus' "selected" colour when it starts: `PersistentManager`'s first
// colour when it has one, else the one authored here.
class GetButtonColors : public platform::Component {
public:
    PLATFORM_COMPONENT(GetButtonColors, platform::Component)
    platform::Color colorA{1.0f, 0.82f, 0.25f, 1};
    // The colour taken (read by the focus highlight of the interface layer).
    platform::Color selectedColor{1, 1, 1, 1};
    bool applied = false;
    void start() override;
    void load(const nlohmann::json& data) override;
};

// The festival picture: every `margin` seconds of game time its image shows another of its
// `sprites`, drawn once among those other than the one on screen. It draws from a generator
// of its own, so a run is the same whatever the menus showed before it.
class HalloweenScreen : public platform::Component {
public:
    PLATFORM_COMPONENT(HalloweenScreen, platform::Component)
    std::vector<std::string> sprites;
    float margin = 0.2f;
    int32_t seed = 0;  // of its own generator
    int current = -1;  // index of the sprite shown, -1 before the first

    void awake() override;
    void start() override;
    void update() override;
    void load(const nlohmann::json& data) override;
    // Shows a sprite other than the current one (the only one when there is one).
    void Next();

private:
    platform::Random random_;
    float left_ = 0;
};

// The intro's tilt effect: the object moves against the device's change of acceleration since
// it started, within ±movementMarginX and ±movementMarginY of where it began.
class IntroAccelerometer : public platform::Component {
public:
    PLATFORM_COMPONENT(IntroAccelerometer, platform::Component)
    float movementMarginX = 3;
    float movementMarginY = 1;
    void start() override;
    void update() override;
    void load(const nlohmann::json& data) override;

private:
    platform::Vec3 startAcceleration_{};
    platform::Vec3 origin_{};
};

// Registers the options, credits and vest menus' component types for their templates.
void RegisterOptionsTypes();

}  // namespace tobrin
