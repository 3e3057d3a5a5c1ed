/*
 * Holds scripted input between frames and hands it over in poll. Keys, stick, mouse position and
 * acceleration persist, while taps, text and scroll are cleared once read. Each poll therefore
 * consumes a frame's worth of script.
 */
#include "platform/input/InputScript.h"

namespace platform {

void InputScript::press(Key k) {
    held_.insert(k);
}
void InputScript::release(Key k) {
    held_.erase(k);
}
void InputScript::tap(Key k) {
    taps_.insert(k);
}

void InputScript::touchDown(int id, Vec2 position) {
    contacts_[id] = {id, position, false};
    mouse_ = position;
}

void InputScript::touchMove(int id, Vec2 position) {
    // An id that is not down moves only the mouse.
    auto it = contacts_.find(id);
    if (it != contacts_.end())
        it->second.position = position;
    mouse_ = position;
}

void InputScript::touchUp(int id) {
    auto it = contacts_.find(id);
    if (it != contacts_.end())
        it->second.lifted = true;
}

void InputScript::poll(InputState& state) {
    // Stick directions go into a copy, so centring the stick lets them go without releasing keys
    // held by press().
    std::set<Key> held = held_;
    if (stick_.x >= 0.5f)
        held.insert(Key::PadRight);
    if (stick_.x <= -0.5f)
        held.insert(Key::PadLeft);
    if (stick_.y >= 0.5f)
        held.insert(Key::PadUp);
    if (stick_.y <= -0.5f)
        held.insert(Key::PadDown);
    state.held.assign(held.begin(), held.end());
    state.pressed.assign(taps_.begin(), taps_.end());
    taps_.clear();
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        state.contacts.push_back(it->second);
        // A lifted contact is reported once more, then dropped.
        it = it->second.lifted ? contacts_.erase(it) : std::next(it);
    }
    state.text = std::move(text_);
    text_.clear();
    state.scroll = scroll_;
    scroll_ = {};
    state.mousePosition = mouse_;
    state.acceleration = acceleration_;
    state.leftStick = stick_;
    state.controllers = controllers_;
}

}  // namespace platform
