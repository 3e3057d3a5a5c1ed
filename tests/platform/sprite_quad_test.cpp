// Where a sprite renderer's picture lands when turned, scaled or flipped, and that batching
// keeps the drawing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/io/Assets.h"
#include "platform/render/DisplayList.h"
#include "platform/render/SpriteBatch.h"
#include "platform/render/SpriteRenderer.h"

using namespace platform;

namespace {

// Writes every call down.
class RecordingPainter final : public DisplayPainter {
public:
    // Names of the drawing calls in the order they came. The clip calls below add nothing, so a
    // test compares drawn shapes alone.
    std::vector<std::string> calls;
    std::vector<Vec2> quad;
    void fillRect(const Rect&, Color) override { calls.push_back("rect"); }
    void fillCircle(Vec2, float, Color) override { calls.push_back("circle"); }
    void fillPolygon(const Vec2* p, int n, Color) override {
        calls.push_back("polygon");
        quad.assign(p, p + n);
    }
    void drawSprite(const SpriteAsset*, const Rect&, Color) override { calls.push_back("sprite"); }
    void drawSpriteQuad(const SpriteAsset*, const Vec2 c[4], Color) override {
        calls.push_back("quad");
        quad.assign(c, c + 4);
    }
    void drawText(std::string_view, Vec2, int, bool, Color) override { calls.push_back("text"); }
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

// Compares corner by corner in the order given, not as a set of points: a mirrored picture covers
// the same box as an upright one, and only the order of its corners tells them apart. The
// tolerance takes up the rounding of the turn and the pixel conversion.
void expectCorners(const Vec2 got[4], const std::vector<Vec2>& want, const std::string& label) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, want[static_cast<size_t>(i)].x, 1e-3) << label << " corner " << i;
        EXPECT_NEAR(got[i].y, want[static_cast<size_t>(i)].y, 1e-3) << label << " corner " << i;
    }
}

}  // namespace

class SpriteQuadTest : public EngineTest {};

TEST_F(SpriteQuadTest, CornersFollowTheObjectsTurnScaleAndFlip) {
    // 10 px a unit, the view centred on the origin of a 200 x 100 screen: world (2, 1) is
    // pixel (120, 40). The picture is 2 x 1 units.
    CameraView view;
    view.screen = {200, 100};
    view.pixelsPerUnit = 10;
    struct Case {
        const char* label;
        // Degrees about z, counter-clockwise when positive.
        float turn;
        Vec3 scale;
        bool flipX, flipY;
        Vec2 offset;
        std::vector<Vec2> corners;  // top-left, top-right, bottom-right, bottom-left of the picture
    };
    // World y grows upwards and pixel y downwards. For "turned 90" the top-left corner is (-1,
    // 0.5) from the centre, turns to (-0.5, -1), lies at world (1.5, 0) and so at pixel (115, 50).
    // For "negative scale" the same corner becomes (2, 0.5), world (4, 1.5), pixel (140, 35): the
    // picture is twice as wide and mirrored.
    const std::vector<Case> cases = {
        {"upright",
         0,
         {1, 1, 1},
         false,
         false,
         {0, 0},
         {{110, 35}, {130, 35}, {130, 45}, {110, 45}}},
        // A quarter turn counter-clockwise: the picture's top edge now faces left.
        {"turned 90",
         90,
         {1, 1, 1},
         false,
         false,
         {0, 0},
         {{115, 50}, {115, 30}, {125, 30}, {125, 50}}},
        {"flipX", 0, {1, 1, 1}, true, false, {0, 0}, {{130, 35}, {110, 35}, {110, 45}, {130, 45}}},
        {"flipY", 0, {1, 1, 1}, false, true, {0, 0}, {{110, 45}, {130, 45}, {130, 35}, {110, 35}}},
        {"negative scale",
         0,
         {-2, 1, 1},
         false,
         false,
         {0, 0},
         {{140, 35}, {100, 35}, {100, 45}, {140, 45}}},
        // The offset turns with the object: a part hanging 1 unit below its joint, turned a
        // quarter, hangs 1 unit to the right.
        {"offset turned",
         90,
         {1, 1, 1},
         false,
         false,
         {0, -1},
         {{125, 50}, {125, 30}, {135, 30}, {135, 50}}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so no turn, scale or flip carries over from the one
        // before.
        GameObject* go = GameObject::create("Part");
        go->transform().setPosition({2, 1, 0});
        go->transform().setLocalEulerAngles({0, 0, c.turn});
        go->transform().setLocalScale(c.scale);
        auto* r = go->addComponent<SpriteRenderer>();
        r->size = {2, 1};
        r->flipX = c.flipX;
        r->flipY = c.flipY;
        r->offset = c.offset;
        Vec2 corners[4];
        DisplayList::spriteCorners(*r, view, corners);
        expectCorners(corners, c.corners, c.label);
    }
}

TEST_F(SpriteQuadTest, ASpriteDrawsAsItsQuadAndAMissingOneAsItsTurnedBox) {
    SpriteAsset picture;
    // The drawer looked up below is dereferenced without a check, so the built-in ones have to be
    // registered first.
    DisplayList::registerBuiltInDrawers();
    // The resolver holds a reference to the local picture and knows one name; any other name gives
    // null, which is how a missing picture is told.
    DisplayList::setSpriteResolver([&](const std::string& name) -> const SpriteAsset* {
        return name == "Arm" ? &picture : nullptr;
    });
    CameraView view;
    view.screen = {200, 100};
    view.pixelsPerUnit = 10;
    GameObject* go = GameObject::create("Arm");
    // A turn that is no multiple of 90 degrees: a box turned like this cannot be drawn as an
    // upright rectangle, so the missing picture must come out as a polygon.
    go->transform().setLocalEulerAngles({0, 0, 30});
    auto* r = go->addComponent<SpriteRenderer>();
    r->sprite = "Arm";
    RecordingPainter painter;
    (*DisplayList::drawerFor(SpriteRenderer::staticType()))(*r, view, painter);
    r->sprite = "No Such Picture";
    (*DisplayList::drawerFor(SpriteRenderer::staticType()))(*r, view, painter);
    // Without a turn the same missing picture is an upright box again, and a plain rectangle will
    // do.
    go->transform().setLocalEulerAngles({0, 0, 0});
    (*DisplayList::drawerFor(SpriteRenderer::staticType()))(*r, view, painter);
    // The resolver is shared by the whole program and refers to a local of this test, so it has to
    // go before the test returns.
    DisplayList::setSpriteResolver(nullptr);
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"quad", "polygon", "rect"}));
}

TEST(QuadBatch, JoinsRunsOfOneTextureAndKeepsTheOrder) {
    std::vector<std::string> log;
    // Each draw becomes one entry such as "A x2": the texture's name and its quads, counted as
    // four vertices each. A quad needs six indices, two triangles, and any other count marks the
    // entry as bad.
    QuadBatch batch([&](const void* texture, const std::vector<BatchVertex>& v,
                        const std::vector<int>& i) {
        log.push_back(std::string(static_cast<const char*>(texture)) + " x" +
                      std::to_string(v.size() / 4) + (i.size() == v.size() / 4 * 6 ? "" : " bad"));
    });
    // The batch takes a texture as a bare pointer, so a short string can stand for one; the log
    // above reads the name back through that pointer.
    static const char a[] = "A", b[] = "B";
    const Vec2 q[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float uv[4] = {0, 0, 1, 1};
    // A A B, something else drawn (a flush), A, then B B B and the frame's end.
    batch.add(a, q, uv, {1, 1, 1, 1});
    // Another tint on the same texture does not end the run, because the colour travels in the
    // vertices.
    batch.add(a, q, uv, {1, 0, 0, 1});
    batch.add(b, q, uv, {1, 1, 1, 1});
    // Anything drawn outside the batch needs this flush first. Without it the waiting B quad would
    // be drawn after the shape that should cover it.
    batch.flush();
    log.push_back("shape");
    batch.add(a, q, uv, {1, 1, 1, 1});
    for (int i = 0; i < 3; ++i)
        batch.add(b, q, uv, {1, 1, 1, 1});
    // The first B has already sent the A before it to be drawn, so only the three Bs wait.
    EXPECT_EQ(batch.pendingQuads(), 3u);
    batch.flush();
    batch.flush();  // nothing left: no empty draw
    EXPECT_EQ(log, (std::vector<std::string>{"A x2", "B x1", "shape", "A x1", "B x3"}));
}

TEST(QuadBatch, EachCornerGetsItsTextureCornerAndTheTint) {
    std::vector<BatchVertex> got;
    // Copies the vertices out, as they are looked at after the draw has returned.
    QuadBatch batch(
        [&](const void*, const std::vector<BatchVertex>& v, const std::vector<int>&) { got = v; });
    static const char t[] = "T";
    const Vec2 q[4] = {{10, 20}, {30, 20}, {30, 40}, {10, 40}};
    // Left, top, right, bottom. With the corners running from the top-left clockwise, the third
    // one takes right and bottom: (0.75, 1.0).
    const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    batch.add(t, q, uv, {1, 0.5f, 0, 0.5f});
    batch.flush();
    ASSERT_EQ(got.size(), 4u);
    const float us[4] = {0.25f, 0.75f, 0.75f, 0.25f}, vs[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(i)].x, q[i].x);
        EXPECT_EQ(got[static_cast<size_t>(i)].u, us[i]) << i;
        EXPECT_EQ(got[static_cast<size_t>(i)].v, vs[i]) << i;
        // Colours are stored as bytes: 0.5 * 255 is 127.5, which rounds to 128.
        EXPECT_EQ(got[static_cast<size_t>(i)].g, 128);
        EXPECT_EQ(got[static_cast<size_t>(i)].a, 128);
    }
}
