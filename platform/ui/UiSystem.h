#pragma once
#include <map>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"

namespace platform {

class UiInputField;
class UiSelectable;

// Routes the frame's touches and mouse to the interface: a touch goes down on the topmost
// control under it, drags follow it (a drag that starts on a button inside a scroll view goes
// to the scroll view), and it lifts as a click when still over the control. Typing goes to the
// focused input field. Register it after Input so it reads the frame's input.
class UiSystem final : public EngineSystem {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiInputField* focus();
    static void setFocus(UiInputField* field);

    // Called each frame after input is read, before the frame steps.
    void beginFrame() override;

    // Screen pixels a touch must move before it counts as a drag.
    static constexpr float kDragThreshold = 10.0f;

private:
    struct Press {
        Ref<UiSelectable> control;
        Vec2 start;
        bool dragging = false;
    };
    void pointer(SceneManager& scenes);
    void keyboard();
    std::map<int, Press> presses_;
};

}  // namespace platform
