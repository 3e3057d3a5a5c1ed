// SVG sprites: rasterised at the size they are drawn at (for the quality level, up to a cap),
// drawn from atlas pages, consecutive ones of a page in one draw and in their order.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/render/DisplaySdlPainter.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/SvgRaster.h"

using namespace platform;

namespace {

// 200 x 100 art units: the left half red, the right half blue.
const std::string kHalves =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
    R"(<rect x="0" y="0" width="100" height="100" fill="#ff0000"/>)"
    R"(<rect x="100" y="0" width="100" height="100" fill="#0000ff"/></svg>)";

// One flat colour all over, so a single pixel read from the surface tells which sprite lies on top
// there.
std::string square(const char* colour) {
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)") +
           R"(<rect x="0" y="0" width="100" height="100" fill=")" + colour + R"("/></svg>)";
}

// The characters alone, without a closing zero, as a file's content would be.
std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A painter over a software renderer on a surface: no display needed.
class SpritePainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        QualitySettings::reset();
        // On a little-endian machine this format lies in memory as red, green, blue, alpha, the
        // order in which at() reads the bytes.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        // Starts from opaque black, so a place no draw has reached cannot pass for one of the test
        // colours.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        painter = std::make_unique<DisplaySdlPainter>(renderer);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the painter draws through the renderer, and
        // the renderer onto the surface, so each goes before what it stands on.
        painter.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        // The quality level is shared by all painters and one test lowers it; without the reset
        // later tests would rasterise at half size.
        QualitySettings::reset();
    }
    // Reads one pixel back as it stands now. Two queues lie in between: the painter's waiting
    // quads, then the renderer's own commands. Both have to be flushed or the surface would still
    // show an older state. As this also ends the current run of sprites, tests that count draws
    // read pixels only once their drawing is done.
    Color at(int x, int y) {
        painter->flush();
        SDL_RenderFlush(renderer);
        // Rows are stepped by the pitch, which may be larger than width * 4.
        const uint8_t* p =
            static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<DisplaySdlPainter> painter;
};

// Leaves alpha out. The tolerance is about 12 steps of 255, so a half tint stored as 127 or 128
// still matches 0.5.
bool near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f &&
           std::abs(a.b - b.b) < 0.05f;
}

}  // namespace

TEST(SvgRaster, DrawsAtTheSizeAskedFor) {
    Log::setQuiet(true);
    struct Case {
        int w, h, wantW, wantH;
    };
    // A size of 0 x 0 falls back on the document's own 200 x 100. The 50 x 50 case does not keep
    // the 2:1 shape: the picture is stretched to fill what was asked for.
    for (const Case c : {Case{64, 32, 64, 32}, Case{400, 200, 400, 200}, Case{0, 0, 200, 100},
                         Case{50, 50, 50, 50}}) {
        auto px = rasteriseSvg(kHalves, c.w, c.h);
        ASSERT_TRUE(px) << c.w;
        EXPECT_EQ(px->width, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(px->height, c.wantH) << c.w << "x" << c.h;
        // Samples the middle of each half, well away from the seam: at 64 wide these are columns
        // 16 and 48, with the seam at 32.
        EXPECT_TRUE(near(px->pixel(px->width / 4, px->height / 2), {1, 0, 0, 1})) << c.w;
        EXPECT_TRUE(near(px->pixel(px->width * 3 / 4, px->height / 2), {0, 0, 1, 1})) << c.w;
    }
}

TEST(SpriteAsset, TellsSvgFromPng) {
    SpriteAsset svg, png;
    // A byte order mark, a line break and spaces before the first tag must not hide that this is
    // SVG.
    svg.parse(bytes("\xEF\xBB\xBF\n  " + kHalves));
    // The PNG signature with no picture behind it; only the flag is looked at, so nothing needs
    // decoding.
    png.parse({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    EXPECT_TRUE(svg.vector);
    EXPECT_FALSE(png.vector);
}

TEST_F(SpritePainterTest, RasterisesAtTheDrawnSizeForTheQualityLevelUpToTheCap) {
    Bundle bundle("art", {{"sprites/Halves.svg", bytes(kHalves)}});
    // Found by the bare name, without the folder or the ending.
    const SpriteAsset* s = bundle.load<SpriteAsset>("Halves");
    ASSERT_NE(s, nullptr);
    painter->drawSprite(s, {10, 10, 120, 60}, {1, 1, 1, 1});
    EXPECT_EQ(painter->spritePixels(s), std::make_pair(120, 60));
    // The box runs from x 10 to 130 with its seam at 70, so 30 lies in the red half and 100 in the
    // blue one.
    EXPECT_TRUE(near(at(30, 40), {1, 0, 0, 1}));
    EXPECT_TRUE(near(at(100, 40), {0, 0, 1, 1}));
    // Drawn a little larger it keeps its picture; much larger it is drawn again, crisp.
    painter->drawSprite(s, {10, 10, 130, 65}, {1, 1, 1, 1});
    // 130 / 120 is a growth of about 8 percent, little enough to stretch the old picture; 300 /
    // 120 below is two and a half times and is not.
    EXPECT_EQ(painter->spritePixels(s), std::make_pair(120, 60));
    painter->drawSprite(s, {0, 0, 300, 150}, {1, 1, 1, 1});
    // Only a lower bound, so the painter is free to rasterise somewhat larger than the draw.
    EXPECT_GE(painter->spritePixels(s).first, 300);
    // A huge draw stops at the cap, keeping the shape.
    painter->drawSprite(s, {0, 0, 6000, 3000}, {1, 1, 1, 1});
    // The longer side is held at 1024 and the other follows the 2:1 shape, giving 512.
    EXPECT_EQ(painter->spritePixels(s), std::make_pair(1024, 512));

    // The lowest quality level rasterises at half the drawn size.
    DisplaySdlPainter low(renderer);
    // The new painter has drawn nothing yet, so it cannot fall back on the large picture the other
    // one made.
    QualitySettings::setLevel(0);
    low.drawSprite(s, {10, 10, 120, 60}, {1, 1, 1, 1});
    EXPECT_EQ(low.spritePixels(s), std::make_pair(60, 30));
}

TEST_F(SpritePainterTest, OneDrawPerRunOfOnePageInTheirOrder) {
    Bundle bundle("art", {{"sprites/Red.svg", bytes(square("#ff0000"))},
                          {"sprites/Blue.svg", bytes(square("#0000ff"))}});
    // A bundle of its own, so that its sprite lies on another page than red and blue.
    Bundle other("other", {{"sprites/Yellow.svg", bytes(square("#ffff00"))}});
    const SpriteAsset* red = bundle.load<SpriteAsset>("Red");
    const SpriteAsset* blue = bundle.load<SpriteAsset>("Blue");
    const SpriteAsset* yellow = other.load<SpriteAsset>("Yellow");
    // Ten sprites of one bundle: one draw call.
    for (int i = 0; i < 10; ++i)
        painter->drawSprite(i % 2 ? red : blue, {i * 30.0f, 0, 20, 20}, {1, 1, 1, 1});
    // The last run waits in the batch until a flush, so the count is read only after it.
    painter->flush();
    EXPECT_EQ(painter->drawCalls(), 1);
    EXPECT_EQ(painter->atlasPages(), 1);

    // Red, a green box over it, blue over both: three draws, blue on top, green over red.
    painter->drawSprite(red, {100, 100, 60, 60}, {1, 1, 1, 1});
    painter->fillRect({120, 100, 60, 60}, {0, 1, 0, 1});
    painter->drawSprite(blue, {140, 100, 60, 60}, {1, 1, 1, 1});
    // Another bundle's page ends the run too; the tint travels with each quad.
    painter->drawSprite(yellow, {100, 170, 20, 20}, {1, 1, 1, 1});
    painter->drawSprite(red, {104, 170, 20, 20}, {0.5f, 0.5f, 0.5f, 1});
    painter->flush();
    // One from before, then red, the box, blue, yellow and red again. The last red cannot join the
    // first, since that would move it under what was drawn in between.
    EXPECT_EQ(painter->drawCalls(), 1 + 5);
    // The first four points lie on y 130. Red covers x 100 to 160, green 120 to 180 and blue 140
    // to 200, so 110, 130, 150 and 190 show red, green over red, blue over both, and blue alone.
    EXPECT_TRUE(near(at(110, 130), {1, 0, 0, 1}));
    EXPECT_TRUE(near(at(130, 130), {0, 1, 0, 1}));
    EXPECT_TRUE(near(at(150, 130), {0, 0, 1, 1}));
    EXPECT_TRUE(near(at(190, 130), {0, 0, 1, 1}));
    // Yellow starts at x 100 and the darkened red at 104: 102 is yellow only, while 115 lies under
    // both and shows the red drawn later.
    EXPECT_TRUE(near(at(102, 180), {1, 1, 0, 1}));
    EXPECT_TRUE(near(at(115, 180), {0.5f, 0, 0, 1}));
    // Ending the frame hands its count to lastFrameDrawCalls and starts again from zero. The pixel
    // reads above had nothing left to flush and added no draws.
    painter->endFrame();
    EXPECT_EQ(painter->lastFrameDrawCalls(), 6);
    EXPECT_EQ(painter->drawCalls(), 0);
}

TEST_F(SpritePainterTest, ATurnedSpriteDrawsOnItsQuadAndAnUnloadedBundlesPagesGo) {
    // Held by pointer so that it can be unloaded in the middle of the test, while the painter
    // lives on.
    auto bundle = std::make_unique<Bundle>(
        "art", BundleArchive::Entries{{"sprites/Halves.svg", bytes(kHalves)}});
    const SpriteAsset* s = bundle->load<SpriteAsset>("Halves");
    // Turned a quarter: the picture's left (red) half now lies at the top.
    const Vec2 corners[4] = {{100, 20}, {100, 120}, {50, 120}, {50, 20}};
    // The picture's left edge joins its first and last corner, here both at y 20. Red therefore
    // fills y 20 to 70 and blue 70 to 120.
    painter->drawSpriteQuad(s, corners, {1, 1, 1, 1});
    EXPECT_TRUE(near(at(75, 40), {1, 0, 0, 1}));
    EXPECT_TRUE(near(at(75, 100), {0, 0, 1, 1}));
    EXPECT_EQ(painter->atlasPages(), 1);
    bundle.reset();
    // The page of the unloaded bundle is gone once the frame has ended.
    painter->endFrame();
    EXPECT_EQ(painter->atlasPages(), 0);
}

TEST_F(SpritePainterTest, AnUnreadablePictureDrawsAsItsBox) {
    Bundle bundle("art", {{"sprites/Broken.svg", bytes("<svg nonsense")}});
    const SpriteAsset* s = bundle.load<SpriteAsset>("Broken");
    // Loading succeeds even though the markup is broken; the trouble only shows when the sprite is
    // drawn, as a box in the tint with no pixels of its own.
    ASSERT_NE(s, nullptr);
    painter->drawSprite(s, {10, 10, 40, 40}, {0, 1, 0, 1});
    EXPECT_TRUE(near(at(30, 30), {0, 1, 0, 1}));
    EXPECT_EQ(painter->spritePixels(s), std::make_pair(0, 0));
}

TEST_F(SpritePainterTest, APngSpriteKeepsItsOwnPixelsOnItsBundlesPage) {
    Screenshot png;
    png.width = 6;
    png.height = 4;
    // Opaque white first; the loop then clears the green byte of each pixel.
    png.rgba.assign(6 * 4 * 4, 255);
    for (int i = 0; i < 6 * 4; ++i)
        png.rgba[static_cast<size_t>(i) * 4 + 1] = 0;  // magenta
    const std::string path = ::testing::TempDir() + "sprite_png_test.png";
    ASSERT_TRUE(png.writePng(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The pixels take only 6 * 4 * 4 = 96 bytes, so the buffer has ample room for the file. The
    // resize cuts it down to the bytes really read.
    std::vector<uint8_t> data(4096);
    data.resize(std::fread(data.data(), 1, data.size(), f));
    std::fclose(f);
    // The bytes are in memory by now, so the file goes before any check on the drawing can fail.
    std::remove(path.c_str());
    Bundle bundle("art",
                  {{"sprites/Dot.png", data}, {"sprites/Red.svg", bytes(square("#ff0000"))}});
    const SpriteAsset* dot = bundle.load<SpriteAsset>("Dot");
    const SpriteAsset* red = bundle.load<SpriteAsset>("Red");
    painter->drawSprite(dot, {10, 10, 60, 40}, {1, 1, 1, 1});
    painter->drawSprite(red, {80, 10, 40, 40}, {1, 1, 1, 1});
    // Drawn ten times larger, yet still 6 x 4: a PNG is stretched by the draw and not made anew at
    // the drawn size as an SVG is.
    EXPECT_EQ(painter->spritePixels(dot), std::make_pair(6, 4));
    EXPECT_TRUE(near(at(40, 30), {1, 0, 1, 1}));
    EXPECT_TRUE(near(at(100, 30), {1, 0, 0, 1}));
    EXPECT_EQ(painter->drawCalls(), 1);  // one page for both
    EXPECT_EQ(painter->atlasPages(), 1);
}
