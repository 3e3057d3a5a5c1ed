// The keyboard and controller selection, and canvases that hold from 4:3 to 21:9.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/render/Display.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiToggle.h"

using namespace platform;

namespace {

// Keeps the filled rectangles and drops every other call, since the selection's frame is made of
// rectangles.
class Painter final : public DisplayPainter {
public:
    std::vector<std::pair<Rect, Color>> rects;
    void fillRect(const Rect& r, Color c) override { rects.push_back({r, c}); }
    void fillCircle(Vec2, float, Color) override {}
    void fillPolygon(const Vec2*, int, Color) override {}
    void drawSprite(const SpriteAsset*, const Rect&, Color) override {}
    void drawText(std::string_view, Vec2, int, bool, Color) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
    // The selection's light frame is the only thing drawn in that colour.
    bool outlined() const {
        // Compares the floats exactly, which holds as long as the frame's colour reaches the
        // painter unblended. Alpha is not looked at.
        for (const auto& [r, c] : rects)
            if (c.r == 1.0f && c.g == 0.85f && c.b == 0.25f)
                return true;
        return false;
    }
};

class UiFocusTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto s = std::make_unique<InputScript>();
        // The input takes over the script below; this plain pointer stays good for as long as the
        // input lives.
        script = s.get();
        input = std::make_unique<Input>(std::move(s));
        engine->addSystem(input.get());
        engine->addSystem(&ui);
    }
    void TearDown() override {
        // Bindings belong to the whole program, not to this fixture's UiSystem, and would
        // otherwise reach into the next test.
        UiSystem::clearKeyBindings();
        // The engine was given plain pointers to the two systems, so they are taken out before the
        // engine is torn down and before the fixture's members are destroyed.
        engine->removeSystem(input.get());
        engine->removeSystem(&ui);
        EngineTest::TearDown();
    }
    // A canvas over the whole screen; a higher order lies on top and is asked first for keys.
    GameObject* canvas(int order = 0) {
        GameObject* g = GameObject::create("Canvas" + std::to_string(order));
        g->addComponent<Canvas>()->sortingOrder = order;
        g->addComponent<UiRect>()->stretch();
        return g;
    }
    // Places a control by its lower left corner, with y growing upwards: anchors and pivot all sit
    // at the parent's lower left, so the position is r's corner and sizeDelta is the full size.
    template <class T = UiButton>
    T* control(GameObject* parent, const std::string& name, Rect r) {
        GameObject* g = GameObject::create(name, parent);
        auto* rect = g->addComponent<UiRect>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->pivot = {0, 0};
        rect->anchoredPosition = {r.x, r.y};
        rect->sizeDelta = {r.w, r.h};
        g->addComponent<UiImage>();
        return g->addComponent<T>();
    }
    // A menu's dimmed backdrop: it covers the screen and takes touches.
    void dim(GameObject* canvasObject) {
        GameObject* g = GameObject::create("Dim", canvasObject);
        g->addComponent<UiRect>()->stretch();
        g->addComponent<UiImage>();
    }
    // One press seen by one frame, so that two calls in a row count as two presses and the result
    // can be checked straight away.
    void key(Key k) {
        script->tap(k);
        engine->frame();
    }
    std::string selected() const {
        UiSelectable* s = UiSystem::selected();
        return s ? s->gameObject()->name() : "none";
    }

    // The screen that the positions in these tests are meant for; its centre is (640, 360).
    Display display{1280, 720};
    UiSystem ui;
    std::unique_ptr<Input> input;
    InputScript* script = nullptr;
};

// Three buttons: A and B side by side, C under A. B is nearest the screen's centre.
class ThreeButtons : public UiFocusTest {
protected:
    void SetUp() override {
        UiFocusTest::SetUp();
        root = canvas();
        a = control(root, "A", {100, 400, 200, 80});
        b = control(root, "B", {500, 400, 200, 80});
        c = control(root, "C", {100, 150, 200, 80});
        // The selection is only settled by a frame. Measured between centres, B at (600, 440) is
        // about 89 from the middle of the screen, A about 447 and C about 472.
        engine->frame();
    }
    GameObject* root = nullptr;
    UiButton *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(ThreeButtons, ArrowsMoveTheSelectionToTheNearestControlThatWay) {
    EXPECT_EQ(selected(), "B") << "the selection lands nearest the centre";
    EXPECT_FALSE(UiSystem::selectionShown());
    key(Key::Left);  // the first key only shows where the selection is
    EXPECT_EQ(selected(), "B");
    EXPECT_TRUE(UiSystem::selectionShown());
    struct Step {
        Key key;
        const char* lands;
    };
    // Each step starts where the last one ended. Down from B reaches C although C lies far to the
    // left, as nothing else is lower; Up from C prefers A, straight above, to B. Tab goes round A,
    // B, C and wraps.
    const Step steps[] = {
        {Key::Left, "A"}, {Key::Right, "B"}, {Key::Down, "C"},
        {Key::Up, "A"},   {Key::Up, "A"},  // nothing above: it stays
        {Key::Tab, "B"},  {Key::Tab, "C"},   {Key::Tab, "A"},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(selected(), s.lands);
    }
}

TEST_F(ThreeButtons, ReturnAndTheControllersAPressTheSelection) {
    // Only a moving key is spent on showing the frame: Return presses the selected control even as
    // the very first key.
    key(Key::Return);
    EXPECT_EQ(b->clickCount(), 1);
    // Moves at once, because the Return before it has already brought up the frame.
    key(Key::Left);
    key(Key::PadA);
    EXPECT_EQ(a->clickCount(), 1);
    EXPECT_EQ(b->clickCount(), 1);
    // The controller's stick, pushed past half way, steps like the d-pad.
    script->setLeftStick({0, -0.9f});
    engine->frame();
    script->setLeftStick({});
    // A frame with the stick at rest lets go of the step, so the push counts once.
    engine->frame();
    EXPECT_EQ(selected(), "C");
    // B is higher than C as well, but it is the only control to the right.
    key(Key::PadRight);
    EXPECT_EQ(selected(), "B");
}

TEST_F(ThreeButtons, TheMouseSelectsWhatItMovesOverAndTouchesHideTheFrame) {
    // The first key, so it shows the frame and leaves the selection on B; the move to C is then
    // the mouse's doing.
    key(Key::Down);
    script->setMousePosition({150, 180});  // over C
    engine->frame();
    EXPECT_EQ(selected(), "C");
    // The press and the release each need a frame of their own to be seen as a touch that began
    // and ended on C.
    script->touchDown(0, {150, 180});
    engine->frame();
    script->touchUp(0);
    engine->frame();
    EXPECT_EQ(c->clickCount(), 1);
    EXPECT_FALSE(UiSystem::selectionShown());
}

TEST_F(ThreeButtons, TheFrameIsDrawnOnlyAfterAKey) {
    Painter before;
    Canvas::drawAll(engine->scenes(), before);
    EXPECT_FALSE(before.outlined());
    key(Key::Down);
    Painter after;
    Canvas::drawAll(engine->scenes(), after);
    EXPECT_TRUE(after.outlined());
}

TEST_F(ThreeButtons, ASelectionThatGoesAwayLandsAgain) {
    // The first Left shows the frame on B, the second moves to A.
    key(Key::Left);
    key(Key::Left);
    ASSERT_EQ(selected(), "A");
    // A control that cannot be used loses the selection, which then lands afresh, nearest the
    // centre, on B.
    a->interactable = false;
    engine->frame();
    EXPECT_EQ(selected(), "B");
    // A control that appears where the selection lands takes it (a Play button shown).
    key(Key::Down);
    ASSERT_EQ(selected(), "C");
    // Its centre is (640, 360), exactly the middle of the screen, so no other control can be
    // nearer.
    GameObject* mid = control(root, "Middle", {590, 310, 100, 100})->gameObject();
    engine->frame();
    EXPECT_EQ(selected(), "Middle");
    mid->setActive(false);
    engine->frame();
    // Only that the hidden control has let go is checked here, not which one follows it.
    EXPECT_NE(selected(), "Middle");
}

TEST_F(UiFocusTest, EscapeAndBPressOnlyTheTopmostMenusCancelButton) {
    GameObject* low = canvas(0);
    UiButton* lowBack = control(low, "LowBack", {0, 0, 100, 100});
    // A way back on the lower canvas from the start: if Escape looked past the menu on top, this
    // button would be pressed.
    lowBack->cancel = true;
    GameObject* high = canvas(5);
    dim(high);
    control(high, "Ok", {600, 300, 100, 100});
    UiButton* highBack = control(high, "HighBack", {0, 600, 100, 100});
    engine->frame();
    EXPECT_EQ(selected(), "Ok") << "the topmost canvas holds the selection";
    key(Key::Escape);
    EXPECT_EQ(lowBack->clickCount(), 0) << "a way back under the topmost menu stays";
    highBack->cancel = true;
    key(Key::Escape);
    EXPECT_EQ(highBack->clickCount(), 1);
    EXPECT_EQ(lowBack->clickCount(), 0);
    key(Key::PadB);
    EXPECT_EQ(highBack->clickCount(), 2);
    EXPECT_EQ(lowBack->clickCount(), 0);

    // The menu closed, the one under it has the selection back.
    high->setActive(false);
    // The selection and the reach of Escape follow the canvases as they stand in a frame, so one
    // has to run after the menu is hidden.
    engine->frame();
    EXPECT_EQ(selected(), "LowBack");
    key(Key::Escape);
    EXPECT_EQ(lowBack->clickCount(), 1);
    EXPECT_EQ(highBack->clickCount(), 2);

    // A bar that covers nothing (the top bar over a menu) leaves the menu in reach: the
    // selection and the way back reach through it.
    GameObject* bar = canvas(8);
    UiButton* gold = control(bar, "Gold", {1100, 650, 150, 60});
    engine->frame();
    // The bar is the topmost canvas now, but it has no backdrop, so Escape goes on to LowBack
    // underneath.
    key(Key::Escape);
    EXPECT_EQ(lowBack->clickCount(), 2);
    EXPECT_EQ(gold->clickCount(), 0);

    // No cancel button in reach: Escape presses nothing.
    lowBack->cancel = false;
    key(Key::Escape);
    EXPECT_EQ(lowBack->clickCount(), 2);
}

TEST_F(UiFocusTest, AClosingMenuStillHoldsWhatLiesUnderItsBackdrop) {
    GameObject* low = canvas(0);
    control(low, "Under", {600, 300, 100, 100});
    GameObject* high = canvas(5);
    dim(high);
    control(high, "Ok", {600, 300, 100, 100});
    // Takes Ok out of the selection, while the backdrop goes on blocking. As Under lies in the
    // same place as Ok, reaching through would select it.
    high->addComponent<CanvasGroup>()->interactable = false;  // fading out
    engine->frame();
    EXPECT_EQ(selected(), "none") << "as touches, the keys do not reach under the backdrop";
    // The canvas is still active; being fully transparent is enough for it to stop holding back
    // what lies below.
    high->getComponent<CanvasGroup>()->alpha = 0;  // faded out
    engine->frame();
    EXPECT_EQ(selected(), "Under");
}

TEST_F(UiFocusTest, BoundKeysPressTheirControlOnTheTopmostCanvasAndTogglesFlip) {
    GameObject* root = canvas();
    UiButton* pause = control(root, "pauseButton", {1180, 620, 80, 80});
    auto* toggle = control<UiToggle>(root, "Sound", {600, 300, 100, 60});
    // Binds to the name of the control's object, so the binding needs no pointer and can be made
    // before or after the control.
    UiSystem::bindKey(Key::P, {"pauseButton"});
    engine->frame();
    key(Key::P);
    EXPECT_EQ(pause->clickCount(), 1);
    ASSERT_EQ(selected(), "Sound");
    // The toggle starts off, so the first press turns it on and the second off again. The bound P
    // pressed its button without moving the selection away from Sound.
    key(Key::Return);
    EXPECT_TRUE(toggle->isOn());
    key(Key::Return);
    EXPECT_FALSE(toggle->isOn());
    // Covered by a higher menu, the bound control is out of reach.
    GameObject* over = canvas(3);
    dim(over);
    control(over, "Ok", {600, 300, 100, 100});
    engine->frame();
    key(Key::P);
    EXPECT_EQ(pause->clickCount(), 1);
}

TEST_F(UiFocusTest, ScreensFrom4By3To21By9AndTallKeepEdgeBoxesInsideAndApart) {
    GameObject* root = canvas();
    // The anchor serves as the pivot too, so a position is the distance between a corner of the
    // box and the same corner of the canvas: {20, -20} at the top left means 20 in and 20 down.
    auto box = [&](const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
        auto* r = GameObject::create(name, root)->addComponent<UiRect>();
        r->anchorMin = r->anchorMax = r->pivot = anchor;
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return r;
    };
    // The run screen's two top boxes (coins left, distance right) and a centred panel.
    UiRect* coins = box("Coins", {0, 1}, {20, -20}, {420, 90});
    UiRect* distance = box("Distance", {1, 1}, {-20, -20}, {420, 90});
    UiRect* panel = box("Panel", {0.5f, 0.5f}, {0, 0}, {900, 640});
    Canvas* c = root->getComponent<Canvas>();
    // At a height of 720 these widths are 4:3, 16:9, 21:9 and an upright 3:4.
    for (Vec2 screen : {Vec2{960, 720}, Vec2{1280, 720}, Vec2{1680, 720}, Vec2{540, 720}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x720");
        // The canvas is never handed this display: making one changes the screen that the canvas
        // measures itself by.
        Display d(static_cast<int>(screen.x), static_cast<int>(screen.y));
        const Rect whole = c->rect();
        // The canvas never has fewer than 1280 x 720 units, whatever the screen. On 960 x 720 a
        // unit can then be at most 960 / 1280 = 0.75 pixels, which makes the canvas at least 960
        // units high: a narrow screen gains height instead of losing width.
        EXPECT_GE(whole.w, 1280 - 0.01f);
        EXPECT_GE(whole.h, 720 - 0.01f);
        for (UiRect* r : {coins, distance, panel}) {
            const Rect s = c->toScreen(r->rect());
            EXPECT_GE(s.x, -0.01f) << r->gameObject()->name();
            EXPECT_GE(s.y, -0.01f) << r->gameObject()->name();
            EXPECT_LE(s.x + s.w, screen.x + 0.01f) << r->gameObject()->name();
            EXPECT_LE(s.y + s.h, screen.y + 0.01f) << r->gameObject()->name();
        }
        // At 1280 units the left box ends at 20 + 420 = 440 and the right one starts at 1280 - 440
        // = 840.
        const Rect l = coins->rect(), r = distance->rect();
        EXPECT_LT(l.x + l.w, r.x) << "the top boxes do not overlap";
        // Screen y counts down from the top, so the box's 20 units of distance come out as 20
        // times the scale.
        EXPECT_FLOAT_EQ(c->toScreen(l).y, 20 * c->scaleFactor()) << "still at the top edge";
    }
    // The blend of the two ratios, as before, for a canvas that asks for it.
    c->scaleMode = Canvas::ScaleMode::MatchWidthOrHeight;
    Display d(960, 720);
    // In this mode the canvas may be narrower than 1280 units: it matches the 960 x 720 screen one
    // to one.
    EXPECT_FLOAT_EQ(c->rect().h, 720);
    EXPECT_FLOAT_EQ(c->rect().w, 960);
}

}  // namespace

namespace {

TEST_F(UiFocusTest, AControlTheSelectionSkipsIsStillPressedByItsKeys) {
    GameObject* root = canvas();
    UiButton* pause = control(root, "pauseButton", {600, 300, 80, 80});
    // Near the middle of the screen and alone on it, the button would be selected if it were
    // navigable.
    pause->navigable = false;
    pause->cancel = true;
    UiSystem::bindKey(Key::P, {"pauseButton"});
    engine->frame();
    EXPECT_EQ(selected(), "none");
    key(Key::Return);
    key(Key::Down);
    EXPECT_EQ(pause->clickCount(), 0) << "Return (a jump key in a run) does not press it";
    // With nothing to select, a moving key has no frame to show.
    EXPECT_FALSE(UiSystem::selectionShown());
    key(Key::P);
    key(Key::Escape);
    // Once through the bound P and once through Escape, as it is also the cancel button; neither
    // way goes by the selection.
    EXPECT_EQ(pause->clickCount(), 2);
}

}  // namespace
