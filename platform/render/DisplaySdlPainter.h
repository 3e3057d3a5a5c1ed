#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/DisplayPainter.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/SpriteBatch.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// Paints through an SDL renderer: boxes, discs and polygons as geometry, texts rendered with
// SDL_ttf and kept as textures while in use. Sprites (PNG decoded, SVG rasterised at the size
// they are drawn at for the quality level) are packed into atlas pages, one set of pages per
// bundle, and consecutive sprites of one page go to the renderer as one draw.
class DisplaySdlPainter final : public DisplayPainter {
public:
    // The largest side an SVG picture is rasterised at, and an atlas page's side.
    static constexpr int kMaxSpriteSide = 1024;
    static constexpr int kPageSide = 2048;
    static constexpr int kPadding = 2;

    explicit DisplaySdlPainter(SDL_Renderer* renderer);
    ~DisplaySdlPainter() override;
    DisplaySdlPainter(const DisplaySdlPainter&) = delete;
    DisplaySdlPainter& operator=(const DisplaySdlPainter&) = delete;

    void fillRect(const Rect& r, Color c) override;
    void fillCircle(Vec2 center, float radius, Color c) override;
    void fillPolygon(const Vec2* points, int count, Color c) override;
    void drawSprite(const SpriteAsset* sprite, const Rect& r, Color tint) override;
    void drawSpriteQuad(const SpriteAsset* sprite, const Vec2 corners[4], Color tint) override;
    void drawText(std::string_view text, Vec2 topLeft, int pixelSize, bool bold, Color c) override;
    void pushClip(const Rect& r) override;
    void popClip() override;

    // Sends the sprites gathered so far: before anything else draws on the renderer and
    // before the frame is read back or presented.
    void flush();
    // Called after each presented frame: drops textures unused for a while and the pages of
    // unloaded bundles.
    void endFrame();

    // Draw calls sent to the renderer in the frame so far, and in the last whole frame.
    int drawCalls() const { return drawCalls_; }
    int lastFrameDrawCalls() const { return lastFrameDrawCalls_; }
    int atlasPages() const;
    // The pixel size a sprite is rasterised at for now (0 x 0 before its first draw).
    std::pair<int, int> spritePixels(const SpriteAsset* sprite) const;

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    // The pages of one bundle's sprites.
    struct Atlas final : SpriteAtlas::PageSink {
        Atlas(SDL_Renderer* renderer, int pageSide);
        ~Atlas() override;
        void createPage(int page, int w, int h) override;
        void upload(int page, int x, int y, const Screenshot& pixels) override;
        SDL_Renderer* renderer;
        std::vector<SDL_Texture*> pages;
        SpriteAtlas packer;
        int sprites = 0;  // entries placed on these pages
    };
    struct SpriteEntry {
        Ref<Object> asset;
        Atlas* atlas = nullptr;
        std::string atlasKey;
        AtlasSlot slot;
        bool failed = false;
    };
    void applyClip();
    SpriteEntry* spriteEntry(const SpriteAsset* sprite, float needW, float needH);
    bool rasterise(const SpriteAsset& sprite, float needW, float needH, SpriteEntry& entry);
    void release(SpriteEntry& entry);
    void submit(const void* texture, const std::vector<BatchVertex>& vertices,
                const std::vector<int>& indices);

    SDL_Renderer* renderer_;
    int pageSide_ = kPageSide;
    int maxTexture_ = 0;  // the renderer's largest texture side; 0 when it sets none
    std::map<std::tuple<std::string, int, bool>, Cached> texts_;
    std::map<std::string, std::unique_ptr<Atlas>> atlases_;
    std::map<const SpriteAsset*, SpriteEntry> sprites_;
    QuadBatch batch_;
    std::vector<Rect> clips_;
    uint64_t frame_ = 0;
    int drawCalls_ = 0;
    int lastFrameDrawCalls_ = 0;
};

}  // namespace platform
