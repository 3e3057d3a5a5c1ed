#pragma once
#include <map>
#include <set>
#include <string>

#include "platform/input/InputSource.h"

namespace platform {

// Input written by a test or a replay instead of read from devices: change it between frames
// and the next frame reads it. A press or a lift lasts until changed; typed text and taps
// last one frame.
class InputScript final : public InputSource {
public:
    void press(Key k);
    void release(Key k);
    // Presses and releases within the next frame.
    void tap(Key k);
    void touchDown(int id, Vec2 position);
    void touchMove(int id, Vec2 position);
    void touchUp(int id);
    void type(const std::string& text) { text_ += text; }
    void scroll(Vec2 steps) { scroll_ = scroll_ + steps; }
    void setMousePosition(Vec2 p) { mouse_ = p; }
    void setAcceleration(Vec3 a) { acceleration_ = a; }
    // A game controller: its buttons are keys (Key::PadA, ...); the stick lasts until changed
    // and, pushed past half way, holds the matching d-pad direction as a device does.
    void setControllers(int count) { controllers_ = count; }
    void setLeftStick(Vec2 axes) { stick_ = axes; }

    void poll(InputState& state) override;

private:
    std::set<Key> held_;
    std::set<Key> taps_;
    std::map<int, InputState::Contact> contacts_;
    std::string text_;
    Vec2 scroll_;
    Vec2 mouse_;
    Vec3 acceleration_;
    Vec2 stick_;
    int controllers_ = 0;
};

}  // namespace platform
