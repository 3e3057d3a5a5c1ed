#pragma once
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

// Keys the game and its tools read.
enum class Key {
    None,
    Space,
    Return,
    Escape,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // A game controller's buttons (the first one connected, or any of them). The d-pad
    // directions also read the left stick pushed past half way.
    PadA,
    PadB,
    PadX,
    PadY,
    PadBack,
    PadStart,
    PadLeftShoulder,
    PadRightShoulder,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    Count
};

// What an input device reports for one frame. Positions are screen pixels with the origin at
// the bottom-left corner and y growing upwards.
struct InputState {
    // A finger (or the held mouse button) touching during the frame; `lifted` when it left
    // the screen before the frame ended.
    struct Contact {
        int id = 0;
        Vec2 position;
        bool lifted = false;
    };
    std::vector<Key> held;     // keys down at the end of the frame
    std::vector<Key> pressed;  // keys pressed during the frame, even when already released
    std::vector<Contact> contacts;
    Vec2 mousePosition;
    Vec2 scroll;       // wheel movement, in steps
    std::string text;  // characters typed (UTF-8)
    Vec3 acceleration;
    Vec2 leftStick;       // a game controller's left stick, each axis -1..1, y up
    int controllers = 0;  // game controllers connected
};

// A source of input read once per frame: the SDL devices, or a script in tests.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once per frame, before any component step, to fill the frame's state.
    virtual void poll(InputState& state) = 0;
};

}  // namespace platform
