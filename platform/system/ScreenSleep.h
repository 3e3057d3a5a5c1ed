#pragma once

namespace platform {

// Whether the display may dim and sleep while the game runs: a long download keeps it awake.
// Without a window (headless, tests) nothing is asked of the system; the wish is still kept.
class ScreenSleep {
public:
    // true: keep the screen awake; false: let it sleep as the system setting says.
    static void keepAwake(bool on);
    static bool keptAwake();
};

// Whether the game's window has the keyboard focus; nothing without a window.
class AppFocus {
public:
    enum class State { NoWindow, Focused, Unfocused };
    static State current();
};

}  // namespace platform
