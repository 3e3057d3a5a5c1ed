#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiSelectable.h"

namespace platform {

// A button: runs its press handlers when a touch that went down on it lifts over it. A
// template may name a message that the click sends up its branch to the first object that
// handles it (the menu's handler component).
class UiButton : public UiSelectable {
public:
    PLATFORM_COMPONENT(UiButton, UiSelectable)

    std::string message;
    // The menu's way back: Escape or a controller's B presses it while its menu is the
    // topmost one open.
    bool cancel = false;

    void onClick(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
    void clearHandlers() { handlers_.clear(); }
    // Presses it from code: the same as a touch, and nothing when not interactable.
    void click();
    int clickCount() const { return clicks_; }

    void pointerUp(Vec2 point, bool inside) override;
    void load(const nlohmann::json& data) override;

private:
    std::vector<std::function<void()>> handlers_;
    int clicks_ = 0;
};

}  // namespace platform
