/*
 * Moves RGBA pictures between memory, PNG files and SDL surfaces. Reading decodes a file to a
 * surface and passes it to fromSurface, which brings it to tightly packed rows; writing lends the
 * bytes to a surface and saves that. Both ways use ABGR8888, which names the bits of a 32-bit
 * value from the top, so on a little-endian machine the bytes lie as R, G, B, A.
 */
#include "platform/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/base/Log.h"

namespace platform {

Color Screenshot::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    // Widened before multiplying, so a large picture cannot overflow int. In a picture 10 wide,
    // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

bool Screenshot::writePng(const std::string& path) const {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        Log::error("screenshot " + path + ": no picture to write");
        return false;
    }
    // The surface borrows `rgba` rather than copying it, so freeing it later leaves the bytes
    // alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        Log::error(std::string("screenshot: ") + SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok)
        Log::error("screenshot " + path + " not written: " + IMG_GetError());
    else
        Log::info("screenshot written to " + path);
    return ok;
}

std::optional<Screenshot> Screenshot::readPng(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::warning("cannot read " + path + ": " + IMG_GetError());
        return std::nullopt;
    }
    return fromSurface(loaded);
}

std::optional<Screenshot> Screenshot::fromSurface(void* surface) {
    auto* loaded = static_cast<SDL_Surface*>(surface);
    if (!loaded)
        return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!s)
        return std::nullopt;
    Screenshot shot;
    shot.width = s->w;
    shot.height = s->h;
    shot.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    // Copied row by row because a surface's pitch may be larger than its width * 4.
    for (int y = 0; y < s->h; ++y)
        SDL_memcpy(shot.rgba.data() + static_cast<size_t>(y) * s->w * 4,
                   static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                   static_cast<size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return shot;
}

}  // namespace platform
