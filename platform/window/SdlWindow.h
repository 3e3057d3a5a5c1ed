#pragma once
#include <memory>
#include <string>

#include "platform/render/Display.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform {

class DisplaySdlPainter;
class InputSource;
class Overlay;

// The desktop window: a resizable SDL window that draws, each frame, the world through the
// main camera (render queue, then farthest first), the interface canvases over it and the
// development overlay on top, and can write the frame to a PNG file.
class SdlWindow final : public Display {
public:
    struct Options {
        bool vsync = false;
        bool overlay = false;  // the development overlay with its frame-time panel
    };
    // Returns nullptr (with a log line) when no display is available.
    static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height,
                                           Options options);
    static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height) {
        return open(title, width, height, Options{});
    }
    ~SdlWindow() override;

    bool headless() const override { return false; }
    bool requestScreenshot(const std::string& path) override;
    // Whether the last requested screenshot was written.
    bool screenshotWritten() const { return screenshotWritten_; }

    // The devices of this window as an input source: its events reach the window (resizes,
    // closing) and the overlay.
    std::unique_ptr<InputSource> createInput();
    void handleEvent(const SDL_Event& e);

    // Called by the engine in the drawing phase.
    void render() override;

private:
    SdlWindow();
    void syncSize();
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DisplaySdlPainter> painter_;
    std::unique_ptr<Overlay> overlay_;
    std::string screenshotPath_;
    bool screenshotWritten_ = false;
};

}  // namespace platform
