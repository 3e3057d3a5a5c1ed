#include "platform/input/InputSdl.h"

#include <SDL.h>

#include <cstdint>

namespace platform {
namespace {

constexpr int kMouseFinger = 0;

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
    SDL_StartTextInput();
}

InputSdl::~InputSdl() {
    SDL_StopTextInput();
}

void InputSdl::poll(InputState& state) {
    std::set<Key> taps;
    SDL_Event e;
    const Vec2 size = windowHeight();
    auto flip = [&](float x, float y) { return Vec2{x, size.y - y}; };
    while (SDL_PollEvent(&e)) {
        if (hook_)
            hook_(e);
        const bool captured = captured_ && captured_();
        switch (e.type) {
            case SDL_KEYDOWN:
                if (!e.key.repeat) {
                    const Key k = keyOf(e.key.keysym.sym);
                    held_.insert(k);
                    taps.insert(k);
                }
                break;
            case SDL_KEYUP:
                held_.erase(keyOf(e.key.keysym.sym));
                break;
            case SDL_TEXTINPUT:
                state.text += e.text.text;
                break;
            case SDL_MOUSEMOTION:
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
                const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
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
    held_.erase(Key::None);
    taps.erase(Key::None);
    state.held.assign(held_.begin(), held_.end());
    state.pressed.assign(taps.begin(), taps.end());
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        state.contacts.push_back(it->second);
        it = it->second.lifted ? contacts_.erase(it) : std::next(it);
    }
    state.mousePosition = mouse_;
}

}  // namespace platform
