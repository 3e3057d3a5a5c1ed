#pragma once
#include <string>

#include "platform/ui/UiSelectable.h"

namespace tobrin {

// A run control that acts on the press itself, not on the click: going down sends
// `downMessage` and lifting (anywhere) sends `upMessage` up its branch to the menu's handlers,
// so a jump is held as long as the finger or the mouse button stays down.
class HudPressButton : public platform::UiSelectable {
public:
    PLATFORM_COMPONENT(HudPressButton, platform::UiSelectable)

    std::string downMessage;
    std::string upMessage;

    int pressCount() const { return presses_; }

    void pointerDown(platform::Vec2 point) override;
    void pointerUp(platform::Vec2 point, bool inside) override;
    // A held control that disappears (its layout hidden) is released.
    void onDisable() override;
    void load(const nlohmann::json& data) override;

private:
    void send(const std::string& message);
    int presses_ = 0;
};

}  // namespace tobrin
