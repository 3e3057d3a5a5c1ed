/*
 * Remembers whether the screen should stay awake and passes that on to SDL, and reads the keyboard
 * focus, both only while SDL's video subsystem runs.
 */
#include "platform/system/ScreenSleep.h"

#include <SDL.h>

namespace platform {

namespace {
bool awake = false;
}

void ScreenSleep::keepAwake(bool on) {
    awake = on;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool ScreenSleep::keptAwake() {
    return awake;
}

AppFocus::State AppFocus::current() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return State::NoWindow;
    return SDL_GetKeyboardFocus() ? State::Focused : State::Unfocused;
}

}  // namespace platform
