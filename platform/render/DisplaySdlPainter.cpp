#include "platform/render/DisplaySdlPainter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/io/Assets.h"
#include "platform/render/Font.h"

namespace platform {
namespace {

constexpr uint64_t kKeepFrames = 120;  // textures unused this long are freed
constexpr int kCircleSegments = 40;

Uint8 channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color sdlColor(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

}  // namespace

DisplaySdlPainter::DisplaySdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {}

DisplaySdlPainter::~DisplaySdlPainter() {
    for (auto& [k, t] : texts_)
        SDL_DestroyTexture(t.texture);
    for (auto& [k, s] : sprites_)
        if (s.image.texture)
            SDL_DestroyTexture(s.image.texture);
}

void DisplaySdlPainter::fillRect(const Rect& r, Color c) {
    SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    const SDL_FRect rect{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_, &rect);
}

void DisplaySdlPainter::fillCircle(Vec2 center, float radius, Color c) {
    if (radius <= 0)
        return;
    Vec2 pts[kCircleSegments];
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / kCircleSegments;
        pts[i] = {center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    }
    fillPolygon(pts, kCircleSegments, c);
}

void DisplaySdlPainter::fillPolygon(const Vec2* points, int count, Color c) {
    if (count < 3)
        return;
    std::vector<SDL_Vertex> verts(static_cast<size_t>(count));
    const SDL_Color col = sdlColor(c);
    for (int i = 0; i < count; ++i)
        verts[static_cast<size_t>(i)] = {{points[i].x, points[i].y}, col, {0, 0}};
    std::vector<int> indices;
    for (int i = 1; i + 1 < count; ++i)
        indices.insert(indices.end(), {0, i, i + 1});
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), count, indices.data(),
                       static_cast<int>(indices.size()));
}

void DisplaySdlPainter::drawSprite(const SpriteAsset* sprite, const Rect& r, Color tint) {
    auto it = sprites_.find(sprite);
    if (it != sprites_.end() && it->second.asset.get() != sprite) {
        if (it->second.image.texture)
            SDL_DestroyTexture(it->second.image.texture);
        sprites_.erase(it);
        it = sprites_.end();
    }
    if (it == sprites_.end()) {
        CachedSprite entry{Ref<Object>(sprite), {}};
        SDL_RWops* rw =
            SDL_RWFromConstMem(sprite->bytes.data(), static_cast<int>(sprite->bytes.size()));
        SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
        if (!surface) {
            Log::warning(std::string("cannot decode a sprite: ") + IMG_GetError());
        } else {
            entry.image.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            entry.image.w = surface->w;
            entry.image.h = surface->h;
            SDL_FreeSurface(surface);
        }
        it = sprites_.emplace(sprite, std::move(entry)).first;
    }
    Cached& img = it->second.image;
    img.lastUsed = frame_;
    if (!img.texture) {
        fillRect(r, tint);
        return;
    }
    SDL_SetTextureColorMod(img.texture, channel(tint.r), channel(tint.g), channel(tint.b));
    SDL_SetTextureAlphaMod(img.texture, channel(tint.a));
    const SDL_FRect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopyF(renderer_, img.texture, nullptr, &dst);
}

void DisplaySdlPainter::drawText(std::string_view text, Vec2 topLeft, int px, bool bold, Color c) {
    if (text.empty() || text.find_first_not_of(' ') == std::string_view::npos)
        return;
    const auto key = std::make_tuple(std::string(text), px, bold);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        Cached entry;
        if (TTF_Font* font = Font::handle(px, bold)) {
            // Rendered white once; the colour is applied per draw.
            SDL_Surface* s =
                TTF_RenderUTF8_Blended(font, std::get<0>(key).c_str(), {255, 255, 255, 255});
            if (s) {
                entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
                entry.w = s->w;
                entry.h = s->h;
                SDL_FreeSurface(s);
            }
        }
        it = texts_.emplace(key, entry).first;
    }
    Cached& t = it->second;
    t.lastUsed = frame_;
    if (!t.texture)
        return;
    SDL_SetTextureColorMod(t.texture, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(t.texture, channel(c.a));
    const SDL_FRect dst{std::round(topLeft.x), std::round(topLeft.y), static_cast<float>(t.w),
                        static_cast<float>(t.h)};
    SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
}

void DisplaySdlPainter::pushClip(const Rect& r) {
    clips_.push_back(clips_.empty() ? r : clips_.back().intersect(r));
    applyClip();
}

void DisplaySdlPainter::popClip() {
    if (!clips_.empty())
        clips_.pop_back();
    applyClip();
}

void DisplaySdlPainter::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& c = clips_.back();
    const SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                     std::max(1, static_cast<int>(std::ceil(c.w))),
                     std::max(1, static_cast<int>(std::ceil(c.h)))};
    SDL_RenderSetClipRect(renderer_, &r);
}

void DisplaySdlPainter::endFrame() {
    ++frame_;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (frame_ - it->second.image.lastUsed > kKeepFrames || !it->second.asset) {
            if (it->second.image.texture)
                SDL_DestroyTexture(it->second.image.texture);
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
