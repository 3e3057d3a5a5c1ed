#pragma once
#include <string>

#include "platform/base/Math.h"
#include "platform/core/Engine.h"

namespace platform {

// The screen the game draws on: its size in pixels, read by the camera framing and the canvases.
// This base is the headless screen: it keeps a size, counts frames and draws nothing.
class Display : public EngineSystem {
public:
    explicit Display(int width = 1280, int height = 720);
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The most recently created display still alive, or nullptr.
    static Display* current();
    // The current display's size, or 1280 x 720 without one.
    static Vec2 screenSize();

    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return height_ > 0 ? static_cast<float>(width_) / height_ : 1.0f; }
    Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

    virtual bool headless() const { return true; }
    // Writes the next drawn frame as a PNG file. The headless screen draws nothing, so it
    // refuses with a log line.
    virtual bool requestScreenshot(const std::string& path);
    // Shows the frame-time panel on the next frames (drawn only by a real window).
    void setFrameTimeOverlay(bool on) { frameTimeOverlay_ = on; }
    bool frameTimeOverlay() const { return frameTimeOverlay_; }
    uint64_t framesRendered() const { return frames_; }

    // Called by the engine after the frame's after-frame steps.
    void render() override { ++frames_; }

protected:
    void resize(int width, int height);
    uint64_t frames_ = 0;

private:
    int width_;
    int height_;
    bool frameTimeOverlay_ = false;
    Display* previous_ = nullptr;
};

}  // namespace platform
