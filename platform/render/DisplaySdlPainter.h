#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/DisplayPainter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// Paints through an SDL renderer: boxes, discs and polygons as geometry, sprites decoded with
// SDL_image and texts rendered with SDL_ttf, both kept as textures while in use.
class DisplaySdlPainter final : public DisplayPainter {
public:
    explicit DisplaySdlPainter(SDL_Renderer* renderer);
    ~DisplaySdlPainter() override;
    DisplaySdlPainter(const DisplaySdlPainter&) = delete;
    DisplaySdlPainter& operator=(const DisplaySdlPainter&) = delete;

    void fillRect(const Rect& r, Color c) override;
    void fillCircle(Vec2 center, float radius, Color c) override;
    void fillPolygon(const Vec2* points, int count, Color c) override;
    void drawSprite(const SpriteAsset* sprite, const Rect& r, Color tint) override;
    void drawText(std::string_view text, Vec2 topLeft, int pixelSize, bool bold, Color c) override;
    void pushClip(const Rect& r) override;
    void popClip() override;

    // Called after each presented frame: drops textures unused for a while.
    void endFrame();

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    struct CachedSprite {
        Ref<Object> asset;
        Cached image;
    };
    void applyClip();

    SDL_Renderer* renderer_;
    std::map<std::tuple<std::string, int, bool>, Cached> texts_;
    std::map<const SpriteAsset*, CachedSprite> sprites_;
    std::vector<Rect> clips_;
    uint64_t frame_ = 0;
};

}  // namespace platform
