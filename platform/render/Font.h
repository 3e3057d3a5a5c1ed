#pragma once
#include <string>
#include <string_view>

#include "platform/base/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace platform {

// The interface font (DejaVu Sans, regular and bold) opened per pixel size through SDL_ttf.
// Measures text for layout even without a window; without the font files it estimates sizes
// and draws nothing, with one log line.
class Font {
public:
    // Folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf: $TOBRIN_FONT_DIR, else the system's.
    static const std::string& folder();
    static void setFolder(const std::string& folder);
    // The opened font, or nullptr when it cannot be opened.
    static TTF_Font* handle(int pixelSize, bool bold);
    static Vec2 measure(std::string_view text, int pixelSize, bool bold);
    static float lineHeight(int pixelSize, bool bold);
    static void closeAll();
};

}  // namespace platform
