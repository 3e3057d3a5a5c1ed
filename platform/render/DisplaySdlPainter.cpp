/*
 * Turns painter calls into SDL draws while keeping their order. Sprites are placed on atlas pages
 * and queued as quads in a batch, whereas rectangles, polygons and texts draw at once, so those
 * paths flush the batch first. Sprite entries, atlases and text textures are caches filled on
 * first draw. endFrame ages them and resets the draw call counter, so it belongs once after each
 * presented frame. The SDL renderer must outlive the painter, whose destruction frees textures
 * made from it.
 */
#include "platform/render/DisplaySdlPainter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/base/Log.h"
#include "platform/io/Assets.h"
#include "platform/render/Font.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/SvgRaster.h"

namespace platform {
namespace {

constexpr uint64_t kKeepFrames = 120;  // text textures unused this long are freed
constexpr int kCircleSegments = 40;
// A picture drawn this much larger than it was rasterised at is rasterised again.
constexpr float kRegrow = 1.2f;

// These guard the cast in submit, which hands batch vertices to SDL as SDL_Vertex without copying
// them.
static_assert(sizeof(BatchVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(BatchVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(BatchVertex, u) == offsetof(SDL_Vertex, tex_coord));

// Clamps first, because converting an out-of-range float to Uint8 is undefined. The added half
// rounds to nearest: 0.5 becomes 128.
Uint8 channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color sdlColor(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

std::optional<Screenshot> decodePng(const std::vector<uint8_t>& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close the stream, on failure too, so there is nothing to free on the
    // early return.
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        Log::warning(std::string("cannot decode a sprite: ") + IMG_GetError());
        return std::nullopt;
    }
    return Screenshot::fromSurface(loaded);
}

}  // namespace

// The packer is handed this object as its page sink. It is declared after renderer and pages, so
// both are already built when it is constructed.
DisplaySdlPainter::Atlas::Atlas(SDL_Renderer* r, int pageSide)
    : renderer(r), packer(*this, pageSide, kPadding) {}

DisplaySdlPainter::Atlas::~Atlas() {
    for (SDL_Texture* t : pages)
        if (t)
            SDL_DestroyTexture(t);
}

// Pages are indexed by the packer's own page number. If the texture cannot be created its entry
// stays null, which upload skips and rasterise reports as a failure.
void DisplaySdlPainter::Atlas::createPage(int page, int w, int h) {
    if (static_cast<int>(pages.size()) <= page)
        pages.resize(static_cast<size_t>(page) + 1, nullptr);
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        Log::warning(std::string("cannot create a sprite page: ") + SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // A new texture's contents are undefined. Clearing it to transparent keeps linear filtering
    // from pulling stray colours out of the padding around a sprite.
    const std::vector<uint8_t> clear(static_cast<size_t>(w) * h * 4, 0);
    SDL_UpdateTexture(t, nullptr, clear.data(), w * 4);
    pages[static_cast<size_t>(page)] = t;
}

void DisplaySdlPainter::Atlas::upload(int page, int x, int y, const Screenshot& pixels) {
    if (page < 0 || page >= static_cast<int>(pages.size()) || !pages[static_cast<size_t>(page)])
        return;
    const SDL_Rect r{x, y, pixels.width, pixels.height};
    SDL_UpdateTexture(pages[static_cast<size_t>(page)], &r, pixels.rgba.data(), pixels.width * 4);
}

DisplaySdlPainter::DisplaySdlPainter(SDL_Renderer* renderer)
    : renderer_(renderer),
      batch_([this](const void* t, const std::vector<BatchVertex>& v, const std::vector<int>& i) {
          submit(t, v, i);
      }) {
    // If the query fails or reports no limit, the default page side stays and the size check in
    // rasterise is off. Pages are square, so the smaller limit counts: a maximum of 1024 shrinks
    // them from 2048 to 1024.
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0) {
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
        pageSide_ = std::min(kPageSide, maxTexture_);
    }
}

DisplaySdlPainter::~DisplaySdlPainter() {
    // Only the texts need freeing here; the atlases destroy their own pages when the map goes.
    for (auto& [k, t] : texts_)
        SDL_DestroyTexture(t.texture);
}

// The batch's callback, run when it has quads to send. The const_cast is there because the batch
// carries the texture as an opaque const pointer while SDL takes a mutable one.
void DisplaySdlPainter::submit(const void* texture, const std::vector<BatchVertex>& vertices,
                               const std::vector<int>& indices) {
    SDL_RenderGeometry(renderer_, static_cast<SDL_Texture*>(const_cast<void*>(texture)),
                       reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                       static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
    ++drawCalls_;
}

void DisplaySdlPainter::flush() {
    batch_.flush();
}

void DisplaySdlPainter::fillRect(const Rect& r, Color c) {
    // Queued sprites were asked for earlier, so they must reach the renderer first or they would
    // cover this box.
    flush();
    // How the alpha blends follows the renderer's draw blend mode, which this painter leaves
    // alone.
    SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    const SDL_FRect rect{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_, &rect);
    ++drawCalls_;
}

// Approximates the disc by a polygon of kCircleSegments points; at a radius of 100 px its edges
// stray about 0.3 px from the true circle.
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
    flush();
    std::vector<SDL_Vertex> verts(static_cast<size_t>(count));
    const SDL_Color col = sdlColor(c);
    for (int i = 0; i < count; ++i)
        verts[static_cast<size_t>(i)] = {{points[i].x, points[i].y}, col, {0, 0}};
    std::vector<int> indices;
    // A fan around point 0, which is why the polygon must be convex. Five points give (0,1,2),
    // (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < count; ++i)
        indices.insert(indices.end(), {0, i, i + 1});
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), count, indices.data(),
                       static_cast<int>(indices.size()));
    ++drawCalls_;
}

// Makes the pixels, joins the bundle's atlas and claims a place on it. On false the entry's slot
// is unchanged, which lets a failed enlargement go on using the old picture. needW and needH
// matter for vector sprites only; a PNG keeps its own size.
bool DisplaySdlPainter::rasterise(const SpriteAsset& sprite, float needW, float needH,
                                  SpriteEntry& entry) {
    std::optional<Screenshot> pixels;
    if (sprite.vector) {
        // The size it is drawn at, for the quality level, no larger than the cap (keeping
        // the shape) and never under a pixel.
        const float scale = QualitySettings::spriteScale();
        float w = std::max(1.0f, std::ceil(needW * scale)),
              h = std::max(1.0f, std::ceil(needH * scale));
        // Both sides shrink by the same factor: 2048 x 1024 gives over = 2 and is rasterised at
        // 1024 x 512.
        const float over = std::max(w, h) / static_cast<float>(kMaxSpriteSide);
        if (over > 1) {
            w = std::max(1.0f, std::floor(w / over));
            h = std::max(1.0f, std::floor(h / over));
        }
        const std::string_view text(reinterpret_cast<const char*>(sprite.bytes.data()),
                                    sprite.bytes.size());
        pixels = rasteriseSvg(text, static_cast<int>(w), static_cast<int>(h));
    } else {
        pixels = decodePng(sprite.bytes);
        // With its padding it must fit in one texture (a page of its own when over a page).
        const int pad = 2 * kPadding;
        // Padding counts on both sides, so with a limit of 2048 the largest PNG side is 2044.
        if (pixels && maxTexture_ > 0 &&
            (pixels->width + pad > maxTexture_ || pixels->height + pad > maxTexture_)) {
            Log::warning("a sprite of " + std::to_string(pixels->width) + " x " +
                         std::to_string(pixels->height) + " px is larger than a texture may be");
            pixels.reset();
        }
    }
    if (!pixels || pixels->width <= 0 || pixels->height <= 0)
        return false;
    // An entry joins its atlas once, so rasterising it again does not count it twice. It stays
    // counted even if the placement below fails, and release takes it off again.
    if (!entry.atlas) {
        entry.atlasKey = sprite.bundleName();
        std::unique_ptr<Atlas>& atlas = atlases_[entry.atlasKey];
        if (!atlas)
            atlas = std::make_unique<Atlas>(renderer_, pageSide_);
        entry.atlas = atlas.get();
        ++entry.atlas->sprites;
    }
    // A picture drawn larger than before takes a new place; its old one stays unused until
    // the bundle's pages go.
    const AtlasSlot slot = entry.atlas->packer.add(*pixels);
    // The packer can hand out a place on a page whose texture was not created. drawSpriteQuad
    // indexes pages without checking, so such a slot has to be refused here.
    if (!slot.valid() || slot.page >= static_cast<int>(entry.atlas->pages.size()) ||
        !entry.atlas->pages[static_cast<size_t>(slot.page)])
        return false;
    entry.slot = slot;
    return true;
}

// Gives up the entry's share of its atlas; the last one out destroys the pages. The entry is
// unusable afterwards, so callers erase it straight away.
void DisplaySdlPainter::release(SpriteEntry& entry) {
    if (!entry.atlas)
        return;
    if (--entry.atlas->sprites <= 0) {
        flush();  // a pending quad may still sample these pages
        atlases_.erase(entry.atlasKey);
    }
    entry.atlas = nullptr;
}

// Finds or creates the cached picture, or returns null if it could not be made. A failure is
// remembered in the entry, so a broken sprite is not decoded again on each draw.
DisplaySdlPainter::SpriteEntry* DisplaySdlPainter::spriteEntry(const SpriteAsset* sprite,
                                                               float needW, float needH) {
    auto it = sprites_.find(sprite);
    if (it != sprites_.end() && it->second.asset.get() != sprite) {
        // Another asset now lives at a freed one's address.
        release(it->second);
        sprites_.erase(it);
        it = sprites_.end();
    }
    if (it == sprites_.end()) {
        it = sprites_.emplace(sprite, SpriteEntry{}).first;
        it->second.asset = Ref<Object>(sprite);
        it->second.failed = !rasterise(*sprite, needW, needH, it->second);
    } else if (!it->second.failed && sprite->vector) {
        const AtlasSlot& s = it->second.slot;
        const float scale = QualitySettings::spriteScale();
        const bool capped = std::max(s.w, s.h) >= kMaxSpriteSide;
        // The margin avoids redoing the work on each frame of a slow zoom. At a quality scale of
        // 1, a 100 px picture drawn at 121 is redone at 146, and then not until it is drawn beyond
        // about 175. Shrinking does not trigger it.
        if (!capped && (needW * scale > s.w * kRegrow || needH * scale > s.h * kRegrow)) {
            flush();
            // A copy, because s refers to the entry's own slot. If enlarging fails the old place
            // is put back and the sprite goes on drawing from it.
            const AtlasSlot before = s;
            if (!rasterise(*sprite, needW * kRegrow, needH * kRegrow, it->second))
                it->second.slot = before;
        }
    }
    return it->second.failed ? nullptr : &it->second;
}

void DisplaySdlPainter::drawSprite(const SpriteAsset* sprite, const Rect& r, Color tint) {
    const Vec2 corners[4] = {
        {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    drawSpriteQuad(sprite, corners, tint);
}

void DisplaySdlPainter::drawSpriteQuad(const SpriteAsset* sprite, const Vec2 corners[4],
                                       Color tint) {
    // Edge lengths give the size to rasterise at, so a turned sprite asks for its real size and
    // not that of its bounding box.
    const SpriteEntry* e = sprite ? spriteEntry(sprite, distance(corners[0], corners[1]),
                                                distance(corners[0], corners[3]))
                                  : nullptr;
    if (!e) {
        fillPolygon(corners, 4, tint);
        return;
    }
    SDL_Texture* page = e->atlas->pages[static_cast<size_t>(e->slot.page)];
    // Uses this page's own size, since an oversized sprite may sit on a page larger than the usual
    // side. On a 2048 page, x = 2 and w = 100 give u from about 0.001 to 0.05.
    const float pw = static_cast<float>(e->atlas->packer.packer().pageWidth(e->slot.page));
    const float ph = static_cast<float>(e->atlas->packer.packer().pageHeight(e->slot.page));
    const float uv[4] = {static_cast<float>(e->slot.x) / pw, static_cast<float>(e->slot.y) / ph,
                         static_cast<float>(e->slot.x + e->slot.w) / pw,
                         static_cast<float>(e->slot.y + e->slot.h) / ph};
    batch_.add(page, corners, uv, tint);
}

void DisplaySdlPainter::drawText(std::string_view text, Vec2 topLeft, int px, bool bold, Color c) {
    if (text.empty() || text.find_first_not_of(' ') == std::string_view::npos)
        return;
    flush();
    // Colour is not part of the key, so one white texture serves a text and its outline alike.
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
        // Stored even when the font or the rendering failed. The null texture then stops further
        // attempts while the text keeps being drawn.
        it = texts_.emplace(key, entry).first;
    }
    Cached& t = it->second;
    t.lastUsed = frame_;
    if (!t.texture)
        return;
    SDL_SetTextureColorMod(t.texture, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(t.texture, channel(c.a));
    // Whole pixels and the texture's own size keep the glyphs from being softened by filtering.
    const SDL_FRect dst{std::round(topLeft.x), std::round(topLeft.y), static_cast<float>(t.w),
                        static_cast<float>(t.h)};
    SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
    ++drawCalls_;
}

void DisplaySdlPainter::pushClip(const Rect& r) {
    // Sprites queued so far belong under the old clip, so they go out before it changes; popClip
    // flushes for the same reason.
    flush();
    // Intersecting with the current clip means a nested one can narrow the area but not widen it.
    clips_.push_back(clips_.empty() ? r : clips_.back().intersect(r));
    applyClip();
}

void DisplaySdlPainter::popClip() {
    flush();
    // An unmatched pop is tolerated and leaves drawing unclipped.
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
    // The corner rounds down and the size up: x = 10.5, w = 20.2 becomes x = 10, w = 21. An empty
    // intersection still leaves a clip one pixel wide or high.
    const SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                     std::max(1, static_cast<int>(std::ceil(c.w))),
                     std::max(1, static_cast<int>(std::ceil(c.h)))};
    SDL_RenderSetClipRect(renderer_, &r);
}

int DisplaySdlPainter::atlasPages() const {
    int n = 0;
    for (const auto& [k, a] : atlases_)
        n += a->packer.packer().pageCount();
    return n;
}

std::pair<int, int> DisplaySdlPainter::spritePixels(const SpriteAsset* sprite) const {
    auto it = sprites_.find(sprite);
    if (it == sprites_.end() || it->second.failed)
        return {0, 0};
    return {it->second.slot.w, it->second.slot.h};
}

void DisplaySdlPainter::endFrame() {
    // Comes first so that leftover quads count towards this frame and are drawn before the pages
    // they sample can be freed below.
    flush();
    ++frame_;
    lastFrameDrawCalls_ = drawCalls_;
    drawCalls_ = 0;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // A text last drawn in frame 10 goes when the counter reaches 131.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // A sprite stays on its page while its bundle is loaded; the pages go with the bundle.
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        // The reference tests false once the sprite is gone. release must run before the erase,
        // because it needs the entry's atlas and key; the pages themselves go with the last sprite
        // placed on them.
        if (!it->second.asset) {
            release(it->second);
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
