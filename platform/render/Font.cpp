/*
 * Opens one SDL_ttf font per pixel size and weight, keeps it in a single process-wide cache, and
 * measures text with it. Measuring goes through handle, which starts SDL_ttf on first use and
 * looks in the cache before opening a file. Without a font, sizes are estimated from the pixel
 * size alone. Closing the fonts invalidates the pointers handed out earlier, so they must be
 * fetched again afterwards.
 */
#include "platform/render/Font.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/base/Log.h"

namespace platform {
namespace {

constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 512;
// Without a font: average advance and line height as fractions of the pixel size.
constexpr float kFallbackAdvance = 0.55f;
constexpr float kFallbackLine = 1.17f;

struct FontCache {
    std::string folder;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    bool warned = false;
    bool ready = false;

    FontCache() {
        const char* env = std::getenv("TOBRIN_FONT_DIR");
        folder = env && *env ? env : "/usr/share/fonts/truetype/dejavu";
    }
    ~FontCache() { close(); }
    void close() {
        for (auto& [key, f] : fonts)
            if (f)
                TTF_CloseFont(f);
        fonts.clear();
    }
};

FontCache& cache() {
    static FontCache c;
    return c;
}

// UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts once.
size_t codePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace

const std::string& Font::folder() {
    return cache().folder;
}

void Font::setFolder(const std::string& folder) {
    // Cache keys hold only size and weight, so fonts of the old folder would still be found if
    // they stayed.
    closeAll();
    cache().folder = folder;
    cache().warned = false;
}

TTF_Font* Font::handle(int pixelSize, bool bold) {
    FontCache& c = cache();
    if (!c.ready) {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            if (!c.warned)
                Log::warning(std::string("text disabled: ") + TTF_GetError());
            c.warned = true;
            return nullptr;
        }
        c.ready = true;
    }
    pixelSize = pixelSize < kMinPixelSize ? kMinPixelSize
                                          : (pixelSize > kMaxPixelSize ? kMaxPixelSize : pixelSize);
    const auto key = std::make_pair(pixelSize, bold);
    auto it = c.fonts.find(key);
    if (it != c.fonts.end())
        return it->second;
    const std::string path = c.folder + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f && !c.warned) {
        Log::warning("cannot open the interface font " + path + ": " + TTF_GetError());
        c.warned = true;
    }
    // A failed open is stored as nullptr too, so that size is not tried again until the fonts are
    // closed.
    c.fonts[key] = f;
    return f;
}

Vec2 Font::measure(std::string_view text, int pixelSize, bool bold) {
    if (text.empty())
        return {0, lineHeight(pixelSize, bold)};
    if (TTF_Font* f = handle(pixelSize, bold)) {
        int w = 0, h = 0;
        // The copy supplies the terminating zero that a string_view need not have.
        if (TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h) == 0)
            return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Ten code points at 20 pixels give 10 * 20 * 0.55 = 110 wide and 20 * 1.17 = 23.4 high.
    return {static_cast<float>(codePoints(text)) * pixelSize * kFallbackAdvance,
            pixelSize * kFallbackLine};
}

float Font::lineHeight(int pixelSize, bool bold) {
    if (TTF_Font* f = handle(pixelSize, bold))
        return static_cast<float>(TTF_FontLineSkip(f));
    return pixelSize * kFallbackLine;
}

void Font::closeAll() {
    cache().close();
}

}  // namespace platform
