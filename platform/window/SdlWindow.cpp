/*
 * Opens an SDL window and draws the engine's frames into it. open creates the window, renderer,
 * painter and optional overlay in that order, and the destructor releases them in reverse. Events
 * come in through the hook that createInput installs, and render paints the world, the interface
 * and the overlay before presenting. A requested screenshot is just a stored path until the next
 * render reads the frame back.
 */
#include "platform/window/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/base/Log.h"
#include "platform/input/InputSdl.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayList.h"
#include "platform/render/DisplaySdlPainter.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Overlay.h"

namespace platform {
namespace {
Uint8 channel(float v) {
    // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, while 1 gives 255.5, cut
    // to 255.
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
const Color kNoCameraBackground{0.1f, 0.1f, 0.12f, 1};
}  // namespace

SdlWindow::SdlWindow() : Display(0, 0) {}

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, int width, int height,
                                           Options options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::warning(std::string("no display: ") + SDL_GetError());
        return nullptr;
    }
    // From here on an early return destroys `w`, whose destructor frees what exists so far and
    // balances SDL_InitSubSystem.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->resize(width, height);
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_RESIZABLE);
    if (!w->window_) {
        Log::warning(std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    // Falls back to drawing in software, without asking for vsync, when no accelerated renderer
    // can be had.
    if (!w->renderer_)
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        Log::warning(std::string("cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
    w->painter_ = std::make_unique<DisplaySdlPainter>(w->renderer_);
    DisplayList::registerBuiltInDrawers();
    if (options.overlay) {
        w->overlay_ = std::make_unique<Overlay>(w->window_, w->renderer_);
        w->setFrameTimeOverlay(true);
    }
    w->syncSize();
    return w;
}

SdlWindow::~SdlWindow() {
    // The overlay and the painter were built on the renderer, so both must go before it is
    // destroyed.
    overlay_.reset();
    painter_.reset();
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Takes the size from the renderer's output in pixels, which need not match the size asked for in
// open.
void SdlWindow::syncSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    resize(w, h);
}

bool SdlWindow::requestScreenshot(const std::string& path) {
    screenshotPath_ = path;
    screenshotWritten_ = false;
    return true;
}

std::unique_ptr<InputSource> SdlWindow::createInput() {
    auto input = std::make_unique<InputSdl>();
    // Both callbacks capture `this`, so the window must outlive any use of the returned input
    // source.
    input->setEventHook([this](const SDL_Event& e) { handleEvent(e); });
    input->setPointerCaptured([this] { return overlay_ && overlay_->wantsPointer(); });
    return input;
}

void SdlWindow::handleEvent(const SDL_Event& e) {
    if (overlay_)
        overlay_->processEvent(e);
    // Escape is the menus' way back (and the run's pause): only closing the window quits.
    const bool closing = e.type == SDL_QUIT;
    if (closing)
        if (Engine* engine = Engine::current())
            engine->requestQuit();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        syncSize();
}

void SdlWindow::render() {
    Engine& engine = *Engine::current();
    syncSize();
    Camera* cam = Camera::main();
    const Color bg = cam ? cam->background : kNoCameraBackground;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
    SDL_RenderClear(renderer_);

    const CameraView view = cam ? cam->view(size()) : Camera::defaultView(size());
    DisplayList::drawWorld(engine.scenes(), view, *painter_);
    Canvas::drawAll(engine.scenes(), *painter_);
    painter_->flush();  // the last batched sprites, before the overlay and the read-back
    if (overlay_)
        overlay_->draw(Time::unscaledDeltaTime(), frameTimeOverlay());

    if (!screenshotPath_.empty()) {
        Screenshot shot;
        shot.width = width();
        shot.height = height();
        shot.rgba.resize(static_cast<size_t>(shot.width) * shot.height * 4);
        // The read-back has to come before SDL_RenderPresent, after which the back buffer's
        // contents are undefined. Rows are tightly packed: a width of 1280 makes 5120 bytes each.
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, shot.rgba.data(),
                                 shot.width * 4) == 0)
            screenshotWritten_ = shot.writePng(screenshotPath_);
        else
            Log::error(std::string("cannot read the frame back: ") + SDL_GetError());
        // Cleared on failure too, so a request gets one attempt and screenshotWritten_ stays false
        // if it fails.
        screenshotPath_.clear();
    }
    SDL_RenderPresent(renderer_);
    painter_->endFrame();
    ++frames_;
}

}  // namespace platform
