#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace platform {

// Base of the controls that take touches (buttons, toggles, sliders, scroll bars, scroll views,
// input fields): the interactable state and the colour tint of its look (normal, pressed,
// disabled). The interface system calls the pointer hooks with points in canvas units.
class UiSelectable : public Component {
public:
    PLATFORM_COMPONENT(UiSelectable, Component)

    bool interactable = true;
    // Whether the keyboard and controller selection can stand on it; a control that is not is
    // still pressed by its own keys (a run's pause button, whose A or Return is the jump).
    bool navigable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

    // Interactable itself and under no canvas group that disables it.
    bool isInteractable() const;
    bool pressed() const { return pressed_; }
    // The tint of the graphic on its object.
    Color tint() const;
    // Whether a drag that starts on it belongs to it (else it goes to a scroll view above).
    virtual bool takesDrag() const { return false; }

    // Called when a touch goes down on it.
    virtual void pointerDown(Vec2 point);
    // Called each frame the touch that went down on it moves.
    virtual void pointerDrag(Vec2 point, Vec2 delta);
    // Called when that touch lifts (`inside`: still over it) or is taken away (inside false).
    virtual void pointerUp(Vec2 point, bool inside);
    // Called with wheel steps while the mouse is over it.
    virtual void scroll(Vec2 /*steps*/) {}

    void onDisable() override { pressed_ = false; }
    void load(const nlohmann::json& data) override;

protected:
    bool pressed_ = false;
};

}  // namespace platform
