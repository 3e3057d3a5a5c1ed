/*
 * Sets up an SDL renderer without a visible window and reads its pixels back. The software kind
 * draws into a surface in memory, the other into a target texture owned by a hidden window's
 * renderer; whether target_ is set tells later code which one it has. Drawing goes through the
 * painter, which batches, so both finish and read flush it before they touch the pixels. Only
 * finish also ends the painter's frame.
 */
#include "platform/render/OffscreenCanvas.h"

#include <SDL.h>

#include <algorithm>

#include "platform/base/Log.h"

namespace platform {

std::unique_ptr<OffscreenCanvas> OffscreenCanvas::create(int width, int height, Kind kind) {
    if (width <= 0 || height <= 0)
        return nullptr;
    // Held by the unique_ptr from the start, so a failed return below runs the destructor on
    // whatever was made so far.
    std::unique_ptr<OffscreenCanvas> c(new OffscreenCanvas());
    c->width_ = width;
    c->height_ = height;
    if (kind == Kind::Software) {
        c->surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
        c->renderer_ = c->surface_ ? SDL_CreateSoftwareRenderer(c->surface_) : nullptr;
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::warning(std::string("no display: ") + SDL_GetError());
            return nullptr;
        }
        c->window_ = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        c->renderer_ =
            c->window_ ? SDL_CreateRenderer(c->window_, -1, SDL_RENDERER_TARGETTEXTURE) : nullptr;
        c->target_ = c->renderer_ ? SDL_CreateTexture(c->renderer_, SDL_PIXELFORMAT_ABGR8888,
                                                      SDL_TEXTUREACCESS_TARGET, width, height)
                                  : nullptr;
        // Set once here, so that drawing and reading back both use the texture and not the hidden
        // window.
        if (c->target_)
            SDL_SetRenderTarget(c->renderer_, c->target_);
        else if (c->renderer_) {
            SDL_DestroyRenderer(c->renderer_);
            c->renderer_ = nullptr;
        }
    }
    if (!c->renderer_) {
        Log::warning(std::string("cannot draw off screen: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(c->renderer_, SDL_BLENDMODE_BLEND);
    c->painter_ = std::make_unique<DisplaySdlPainter>(c->renderer_);
    return c;
}

// The order matters: the painter uses the renderer, the texture belongs to the renderer, and the
// renderer draws into the surface or window. The video subsystem is reference counted, so quitting
// it gives back only the reference taken in create.
OffscreenCanvas::~OffscreenCanvas() {
    painter_.reset();
    if (target_)
        SDL_DestroyTexture(target_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (surface_)
        SDL_FreeSurface(surface_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void OffscreenCanvas::clear(Color c) {
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and values outside 0 to 1 are
    // clamped first.
    auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SDL_SetRenderDrawColor(renderer_, ch(c.r), ch(c.g), ch(c.b), ch(c.a));
    SDL_RenderClear(renderer_);
}

void OffscreenCanvas::finish() {
    painter_->flush();
    if (target_) {
        // Reading one pixel back waits until the driver has drawn everything before it.
        uint32_t px = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ABGR8888, &px, 4);
    } else {
        SDL_RenderFlush(renderer_);
    }
    painter_->endFrame();
}

Screenshot OffscreenCanvas::read() {
    painter_->flush();
    Screenshot shot;
    shot.width = width_;
    shot.height = height_;
    // The cast makes the whole product size_t, so a large canvas does not overflow int.
    shot.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, shot.rgba.data(),
                             width_ * 4) != 0)
        shot.rgba.assign(shot.rgba.size(), 0);
    // A failed read still returns the full size, with every pixel transparent black.
    return shot;
}

std::string OffscreenCanvas::rendererName() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "unknown";
}

}  // namespace platform
