#pragma once
#include <memory>
#include <string>

#include "platform/render/DisplaySdlPainter.h"
#include "platform/render/Screenshot.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;
struct SDL_Texture;

namespace platform {

// A painter that draws off screen, for benchmarks and tools: into memory with SDL's software
// renderer (no display needed), or into a texture of a hidden window's own renderer (the
// driver a window would use; needs a display).
class OffscreenCanvas {
public:
    enum class Kind { Software, HiddenWindow };
    // Nothing (with a log line) when it cannot be made.
    static std::unique_ptr<OffscreenCanvas> create(int width, int height,
                                                   Kind kind = Kind::Software);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    DisplaySdlPainter& painter() { return *painter_; }
    void clear(Color c);
    // Ends the frame: sends what is batched and waits until the renderer has drawn it.
    void finish();
    Screenshot read();
    // The renderer's name ("software", "opengl", ...).
    std::string rendererName() const;

private:
    OffscreenCanvas() = default;
    int width_ = 0, height_ = 0;
    SDL_Surface* surface_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Texture* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DisplaySdlPainter> painter_;
};

}  // namespace platform
