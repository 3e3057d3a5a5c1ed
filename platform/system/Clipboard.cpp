/*
 * Keeps a copy of each copied text in the process, then hands the text either to a replacement
 * sink or to SDL's clipboard.
 */
#include "platform/system/Clipboard.h"

#include <SDL.h>

#include "platform/base/Log.h"

namespace platform {
namespace {

std::string& last() {
    static std::string text;
    return text;
}

Clipboard::Sink& sink() {
    static Clipboard::Sink s;
    return s;
}

}  // namespace

void Clipboard::setText(const std::string& text) {
    // Stored before any of the returns below, so lastText() gives the new text whichever way the
    // copy goes, even when SDL fails.
    last() = text;
    if (const Sink& s = sink()) {
        s(text);
        return;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        Log::info("Clipboard: no window system; the text is kept by the program only");
        return;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0)
        Log::warning(std::string("Clipboard: could not copy: ") + SDL_GetError());
}

const std::string& Clipboard::lastText() {
    return last();
}

void Clipboard::setSink(Sink s) {
    sink() = std::move(s);
}

}  // namespace platform
