#pragma once
#include <functional>
#include <map>
#include <set>

#include "platform/input/InputSource.h"

union SDL_Event;

namespace platform {

// The desktop's devices through SDL: keyboard, text typing, mouse (its left button is touch
// 0), touch screens (fingers 1 and up) and game controllers (plugged in or out at any time;
// their buttons read as the Pad keys). Drains SDL's event queue once per frame and passes
// every event to the hook (window resizes, quitting, the development overlay).
class InputSdl final : public InputSource {
public:
    using EventHook = std::function<void(const SDL_Event&)>;
    InputSdl();
    ~InputSdl() override;
    void setEventHook(EventHook hook) { hook_ = std::move(hook); }
    // While true, mouse and touch contacts go to the hook only (the overlay has them).
    void setPointerCaptured(std::function<bool()> captured) { captured_ = std::move(captured); }

    void poll(InputState& state) override;

private:
    EventHook hook_;
    std::function<bool()> captured_;
    struct Pad {
        void* controller = nullptr;  // SDL_GameController
        std::set<Key> held;
        Vec2 stick;
        std::set<Key> stickHeld;  // d-pad directions the stick holds, with some hysteresis
    };
    void openController(int deviceIndex);
    void closeController(int instanceId);
    void stickKeys(Pad& pad);

    std::set<Key> held_;
    std::map<int, InputState::Contact> contacts_;
    std::map<int, Pad> pads_;  // by joystick instance id
    Vec2 mouse_;
    bool controllerSystem_ = false;
};

}  // namespace platform
