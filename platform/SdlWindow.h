#pragma once
#include <memory>
#include <string>

#include "platform/Engine.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform {

// The desktop window: reads window events once per frame and draws every visible shape of
// the loaded scenes through the main camera, farthest first.
class SdlWindow final : public EngineSystem {
public:
    // Returns nullptr (with a log line) when no display is available.
    static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height);
    ~SdlWindow() override;

    void beginFrame() override;
    void render() override;

    int width() const;
    int height() const;

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace platform
