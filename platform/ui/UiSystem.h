#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/input/InputSource.h"
#include "platform/ui/Canvas.h"

namespace platform {

class UiInputField;
class UiSelectable;

// Routes the frame's touches and mouse to the interface: a touch goes down on the topmost
// control under it, drags follow it (a drag that starts on a button inside a scroll view goes
// to the scroll view), and it lifts as a click when still over the control. Typing goes to the
// focused input field. Register it after Input so it reads the frame's input.
//
// Keyboard and game controller: the controls in reach are those of the canvases from the top
// down to the first one that covers the screen with a backdrop taking touches (an open menu;
// a bar over it leaves it in reach). Arrows, Tab (Shift+Tab back), the d-pad or the left stick
// move the selection to the nearest of them in that direction; Return or A presses it (a
// button clicks, a toggle flips, an input field starts editing); Escape or B presses the
// topmost cancel button in reach (the open menu's way back). The mouse moving over a control
// selects it too. The selection is drawn only once a key or a controller is used.
class UiSystem final : public EngineSystem {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The input field being edited (it takes the typing).
    static UiInputField* focus();
    static void setFocus(UiInputField* field);

    // The control the keys and the controller act on; nullptr when no canvas has one.
    static UiSelectable* selected();
    // Selects a control (of the topmost canvas: the selection moves to it) and shows it.
    static void select(UiSelectable* control, bool show = true);
    // Whether the selection is drawn: after a key or the controller, until the next touch.
    static bool selectionShown();
    // Presses a control as Return does: a button clicks, a toggle flips, a field edits.
    static void press(UiSelectable* control);
    // The controls the keys can reach (see above), in drawing order.
    static std::vector<UiSelectable*> reachable(SceneManager& scenes);
    // The control in reach whose object is named `name` (the topmost of several).
    static UiSelectable* findReachable(SceneManager& scenes, const std::string& name);
    // Extra keys that press the control in reach of one of these object names (the game's
    // pause key on its pause button).
    static void bindKey(Key key, std::vector<std::string> controlNames);
    static void clearKeyBindings();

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
    void navigate(SceneManager& scenes);
    std::map<int, Press> presses_;
    std::vector<const UiSelectable*> lastReachable_;
    Vec2 lastMouse_;
};

}  // namespace platform
