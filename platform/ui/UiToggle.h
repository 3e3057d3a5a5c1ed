#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiSelectable.h"

namespace platform {

// An on/off switch: a press flips it, and its check mark (a child, by name) shows while on.
class UiToggle : public UiSelectable {
public:
    PLATFORM_COMPONENT(UiToggle, UiSelectable)

    std::string checkMark = "Checkmark";
    // Sent up its branch with the new state (a bool) when a press flips it, to the first
    // object that handles it (the menu's handler component).
    std::string message;

    bool isOn() const { return isOn_; }
    // Sets the state; handlers run only when it changes and `notify` is true.
    void setIsOn(bool on, bool notify = true);
    void onValueChanged(std::function<void(bool)> handler) {
        handlers_.push_back(std::move(handler));
    }

    void start() override { refresh(); }
    void pointerUp(Vec2 point, bool inside) override;
    void load(const nlohmann::json& data) override;

private:
    void refresh();
    bool isOn_ = false;
    std::vector<std::function<void(bool)>> handlers_;
};

}  // namespace platform
