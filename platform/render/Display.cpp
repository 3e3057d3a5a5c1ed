/*
 * Tracks the current display as a chain: each new one remembers its predecessor and hands the role
 * back when destroyed.
 */
#include "platform/render/Display.h"

#include "platform/base/Log.h"

namespace platform {
namespace {
Display* g_current = nullptr;
}

Display::Display(int width, int height) : width_(width), height_(height), previous_(g_current) {
    g_current = this;
}

Display::~Display() {
    if (g_current == this)
        g_current = previous_;
}

Display* Display::current() {
    return g_current;
}

Vec2 Display::screenSize() {
    // Gives framing code a usable size even before a display exists.
    return g_current ? g_current->size() : Vec2{1280, 720};
}

bool Display::requestScreenshot(const std::string& path) {
    Log::warning("screenshot " + path + " not written: the headless display draws nothing");
    return false;
}

void Display::resize(int width, int height) {
    // A size with either side zero or negative is ignored whole.
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    }
}

}  // namespace platform
