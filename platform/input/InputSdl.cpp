/*
 * Turns SDL's event queue into the InputState of one frame. Poll drains the queue and updates what
 * must outlast a frame: the keys held, the open contacts, the controllers with their sticks, and
 * the mouse position. Once the queue is empty it copies these into the caller's state. Presses are
 * gathered apart from held keys, so a key that goes down and up between two polls is still
 * reported. SDL measures y from the top of the window, so mouse and touch positions are turned
 * over on the way in.
 */
#include "platform/input/InputSdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Touch ids in poll start at 1, so the mouse contact can share the map without a clash.
constexpr int kMouseFinger = 0;

// The three ranges rely on Key listing its letters, digits and function keys without gaps in SDL's
// order: SDLK_c is 2 past SDLK_a and so gives Key::A + 2, which is Key::C. A new enumerator inside
// one of those runs would shift the keys after it. Codes with no match give Key::None, which poll
// drops.
Key keyOf(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        default:
            return Key::None;
    }
}

Key padKeyOf(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return Key::PadA;
        case SDL_CONTROLLER_BUTTON_B:
            return Key::PadB;
        case SDL_CONTROLLER_BUTTON_X:
            return Key::PadX;
        case SDL_CONTROLLER_BUTTON_Y:
            return Key::PadY;
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::PadBack;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::PadStart;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return Key::PadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return Key::PadRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::PadRight;
        default:
            return Key::None;
    }
}

// The stick holds a direction from half way and lets it go under 0.3, so that a stick resting
// near the threshold does not flicker.
constexpr float kStickPress = 0.5f;
// Between the two thresholds a direction keeps whatever state it had.
constexpr float kStickRelease = 0.3f;

// Gives width and height both, from the window with keyboard focus or else the one under the
// mouse. Without either, both are 0.
Vec2 windowHeight() {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetKeyboardFocus())
        SDL_GetWindowSize(win, &w, &h);
    else if (SDL_Window* m = SDL_GetMouseFocus())
        SDL_GetWindowSize(m, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace

InputSdl::InputSdl() {
    // Without this SDL sends no SDL_TEXTINPUT events, which are what fills the state's text.
    SDL_StartTextInput();
    // Controllers already plugged in arrive as "device added" events on the first poll.
    controllerSystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

InputSdl::~InputSdl() {
    // Controllers are closed while their subsystem is still running.
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
    pads_.clear();
    // SDL counts subsystem starts, so only a start that succeeded is paired with a quit.
    if (controllerSystem_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_StopTextInput();
}

void InputSdl::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex))
        return;
    // The device index changes as devices come and go, while the instance id stays with one
    // connection, so pads are keyed by the id. A controller already in the map is not opened
    // again, which keeps one open to one close.
    const int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (pads_.count(id))
        return;
    // The map entry is made only after a successful open, so a pad in the map has a controller.
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))].controller = c;
}

void InputSdl::closeController(int instanceId) {
    auto it = pads_.find(instanceId);
    if (it == pads_.end())
        return;
    SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
    // The pad's held keys go with it, so a button down when the controller is unplugged does not
    // stay held.
    pads_.erase(it);
}

// Each axis feeds two opposite keys through its sign. As x goes 0.6, 0.4, 0.2, PadRight is added,
// kept, then removed, while PadLeft sees -0.6, -0.4, -0.2 and stays out.
void InputSdl::stickKeys(Pad& pad) {
    auto hold = [&](Key k, float push) {
        if (push >= kStickPress)
            pad.stickHeld.insert(k);
        else if (push < kStickRelease)
            pad.stickHeld.erase(k);
    };
    hold(Key::PadRight, pad.stick.x);
    hold(Key::PadLeft, -pad.stick.x);
    hold(Key::PadUp, pad.stick.y);
    hold(Key::PadDown, -pad.stick.y);
}

// Held and pressed are overwritten, but text, scroll and contacts are added to what the state
// already holds, and leftStick is only replaced by a longer push. A state reused between frames
// must be cleared first.
void InputSdl::poll(InputState& state) {
    std::set<Key> taps;
    SDL_Event e;
    const Vec2 size = windowHeight();
    // In a window 600 high, SDL's y of 100 becomes 500.
    auto flip = [&](float x, float y) { return Vec2{x, size.y - y}; };
    while (SDL_PollEvent(&e)) {
        if (hook_)
            hook_(e);
        // Asked after the hook has run, so a capture that begins with this event already applies
        // to it.
        const bool captured = captured_ && captured_();
        switch (e.type) {
            case SDL_KEYDOWN:
                // Auto-repeat is skipped, so holding a key counts as one press.
                if (!e.key.repeat) {
                    const Key k = keyOf(e.key.keysym.sym);
                    held_.insert(k);
                    taps.insert(k);
                }
                break;
            case SDL_KEYUP:
                held_.erase(keyOf(e.key.keysym.sym));
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // SDL gives a device index when a controller is added but an instance id when one
                // is removed.
                openController(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                closeController(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                auto it = pads_.find(e.cbutton.which);
                const Key k = padKeyOf(e.cbutton.button);
                if (it == pads_.end() || k == Key::None)
                    break;
                if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                    it->second.held.insert(k);
                    taps.insert(k);
                } else {
                    it->second.held.erase(k);
                }
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                auto it = pads_.find(e.caxis.which);
                if (it == pads_.end())
                    break;
                // SDL's lowest value, -32768, comes out just under -1, hence the clamps below.
                const float v = static_cast<float>(e.caxis.value) / 32767.0f;
                Pad& pad = it->second;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    pad.stick.x = std::max(-1.0f, std::min(1.0f, v));
                else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    pad.stick.y = std::max(-1.0f, std::min(1.0f, -v));  // SDL's y grows down
                else
                    break;
                // Only directions missing from this copy count as pressed, so moving a stick that
                // already holds a direction gives no second press.
                const std::set<Key> before = pad.stickHeld;
                stickKeys(pad);
                for (Key k : pad.stickHeld)
                    if (!before.count(k))
                        taps.insert(k);
                break;
            }
            case SDL_TEXTINPUT:
                state.text += e.text.text;
                break;
            case SDL_MOUSEMOTION:
                // SDL can also report touches as mouse events. Skipping those keeps one finger
                // from becoming two contacts.
                if (e.motion.which == SDL_TOUCH_MOUSEID)
                    break;
                mouse_ = flip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                if (auto it = contacts_.find(kMouseFinger); it != contacts_.end())
                    it->second.position = mouse_;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                    captured)
                    break;
                mouse_ = flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                contacts_[kMouseFinger] = {kMouseFinger, mouse_, false};
                break;
            case SDL_MOUSEBUTTONUP:
                // Capture is not checked here: it stops new contacts, but one begun earlier must
                // still be able to end.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (auto it = contacts_.find(kMouseFinger); it != contacts_.end())
                    it->second.lifted = true;
                break;
            case SDL_MOUSEWHEEL:
                state.scroll = state.scroll +
                               Vec2{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Keeps the low 16 bits and adds 1, so ids run from 1 to 65536 and never meet the
                // mouse's 0.
                const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
                // SDL gives touch positions as fractions of the window: (0.25, 0.25) in 800 by 600
                // becomes (200, 450).
                const Vec2 p = flip(e.tfinger.x * size.x, e.tfinger.y * size.y);
                if (e.type == SDL_FINGERDOWN && !captured)
                    contacts_[id] = {id, p, false};
                else if (auto it = contacts_.find(id); it != contacts_.end()) {
                    it->second.position = p;
                    if (e.type == SDL_FINGERUP)
                        it->second.lifted = true;
                }
                break;
            }
            default:
                break;
        }
    }
    // Unmapped keys went in as None; they are taken out once here.
    held_.erase(Key::None);
    taps.erase(Key::None);
    // Controller keys are merged into a copy, since held_ follows the keyboard alone. The set
    // lists a key once even if several devices hold it.
    std::set<Key> held = held_;
    for (const auto& [id, pad] : pads_) {
        held.insert(pad.held.begin(), pad.held.end());
        held.insert(pad.stickHeld.begin(), pad.stickHeld.end());
        // The stick pushed furthest speaks for all controllers.
        if (pad.stick.length() > state.leftStick.length())
            state.leftStick = pad.stick;
    }
    state.controllers = static_cast<int>(pads_.size());
    state.held.assign(held.begin(), held.end());
    state.pressed.assign(taps.begin(), taps.end());
    // A lifted contact is reported one last time and then erased, so a tap that starts and ends
    // within one poll is still seen.
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        state.contacts.push_back(it->second);
        it = it->second.lifted ? contacts_.erase(it) : std::next(it);
    }
    state.mousePosition = mouse_;
}

}  // namespace platform
