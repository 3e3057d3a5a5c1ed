#pragma once
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// Waits for the key that becomes the binding of the runner's jump or dash: the next bindable
// key pressed is stored in the device settings and saved; Escape gives up and keeps the old
// one. Binding one action to the other's key swaps the two.
class KeyBindingCapture : public platform::Component {
public:
    PLATFORM_COMPONENT(KeyBindingCapture, platform::Component)

    enum class Action { None, Jump, Dash };

    void update() override;
    void onDisable() override { waiting_ = Action::None; }

    void Begin(Action action);
    void Cancel();
    Action Waiting() const { return waiting_; }
    // Called after every change of the bindings and when a wait ends.
    std::function<void()> changed;

private:
    Action waiting_ = Action::None;
    bool firstFrame_ = false;
};

}  // namespace tobrin
