#include "platform/render/SvgRaster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/base/Log.h"

namespace platform {

namespace {

// The value of attribute `name` in one start tag, or nothing.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' ||
                                       tag[at - 1] == '\t' || tag[at - 1] == '\r');
        size_t i = at + name.size();
        while (i < tag.size() && tag[i] == ' ')
            ++i;
        if (!starts || i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ')
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            continue;
        const size_t end = tag.find(tag[i], i + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        return std::string(tag.substr(i + 1, end - i - 1));
    }
    return std::nullopt;
}

// The document with its root drawn at exactly `width` x `height` pixels, stretched to fill
// them (the reader would otherwise keep the document's shape and round the size up). Empty
// when the root cannot be found or has no size.
std::string stretchedTo(std::string_view svg, int width, int height) {
    const size_t open = svg.find("<svg");
    const size_t close = open == std::string_view::npos ? open : svg.find('>', open);
    if (close == std::string_view::npos)
        return {};
    const std::string_view tag = svg.substr(open, close - open);
    std::optional<std::string> box = attribute(tag, "viewBox");
    if (!box) {
        const auto w = attribute(tag, "width"), h = attribute(tag, "height");
        const double dw = w ? std::atof(w->c_str()) : 0, dh = h ? std::atof(h->c_str()) : 0;
        if (dw <= 0 || dh <= 0)
            return {};
        box = "0 0 " + std::to_string(dw) + " " + std::to_string(dh);
    }
    // The root's own size attributes are renamed so that the reader takes the new ones.
    std::string out(svg.substr(0, open));
    out += "<svg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"" + *box + "\" preserveAspectRatio=\"none\"";
    std::string rest(tag.substr(4));
    for (const char* name : {"width", "height", "viewBox", "preserveAspectRatio"})
        for (size_t at = rest.find(name); at != std::string::npos; at = rest.find(name, at + 1)) {
            // Renamed, so that the reader does not take the old value.
            if (at > 0 && std::isspace(static_cast<unsigned char>(rest[at - 1]))) {
                rest.insert(at, "data-old-");
                at += 9;
            }
        }
    out += rest;
    out += svg.substr(close);
    return out;
}

}  // namespace

std::optional<Screenshot> rasteriseSvg(std::string_view svg, int width, int height) {
    constexpr size_t kMaxSvgBytes = 4u << 20;
    if (svg.empty() || svg.size() > kMaxSvgBytes) {
        Log::warning("an SVG picture is empty or too large");
        return std::nullopt;
    }
    std::string stretched;
    if (width > 0 && height > 0) {
        stretched = stretchedTo(svg, width, height);
        if (!stretched.empty()) {
            svg = stretched;
            width = height = 0;  // the document now has the size asked for
        }
    }
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* loaded = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    if (!loaded) {
        Log::warning(std::string("cannot read an SVG picture: ") + IMG_GetError());
        return std::nullopt;
    }
    return Screenshot::fromSurface(loaded);
}

}  // namespace platform
