#include "platform/render/SvgRaster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/base/Log.h"

namespace platform {

std::optional<Screenshot> rasteriseSvg(std::string_view svg, int width, int height) {
    constexpr size_t kMaxSvgBytes = 4u << 20;
    if (svg.empty() || svg.size() > kMaxSvgBytes) {
        Log::warning("an SVG picture is empty or too large");
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* loaded = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    if (!loaded) {
        Log::warning(std::string("cannot read an SVG picture: ") + IMG_GetError());
        return std::nullopt;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!s)
        return std::nullopt;
    Screenshot out;
    out.width = s->w;
    out.height = s->h;
    out.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * s->w * 4,
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return out;
}

}  // namespace platform
