/*
 * Feeds scripted touches, keys and wheel turns into the interface system, runs frames, and reads
 * back the state of the controls. UiTest registers a script-driven Input and a UiSystem with the
 * engine and has helpers that build canvases and controls from exact rectangles; ScrollViewTest
 * adds a view with its content and scrollbar. Input is queued on the script first and takes effect
 * when a frame runs, so the order is event, frame, check. Layout is read through rect(), and
 * drawing through a painter that records calls instead of painting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/render/Display.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollView.h"
#include "platform/ui/UiScrollbar.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"

using namespace platform;

namespace {

// Keeps the colours of every filled rectangle, in drawing order.
class RecordingPainter final : public DisplayPainter {
public:
    // One entry per fillRect call, so the size tells how many boxes were painted and a lower index
    // lies further back. Sprites, circles and polygons leave no trace.
    std::vector<std::pair<Rect, Color>> rects;
    std::vector<std::string> texts;
    void fillRect(const Rect& r, Color c) override { rects.push_back({r, c}); }
    void fillCircle(Vec2, float, Color) override {}
    void fillPolygon(const Vec2*, int, Color) override {}
    void drawSprite(const SpriteAsset*, const Rect&, Color) override {}
    void drawText(std::string_view t, Vec2, int, bool, Color) override { texts.emplace_back(t); }
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

// A 1280 x 720 screen with input from a script and the interface system, over the engine.
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Input takes ownership of the script, so the bare pointer is saved before the move. It is
        // borrowed: valid while input holds the script, and not to be deleted.
        auto s = std::make_unique<InputScript>();
        script = s.get();
        input = std::make_unique<Input>(std::move(s));
        engine->addSystem(input.get());
        engine->addSystem(&ui);
    }
    void TearDown() override {
        // The engine was given bare pointers to objects this fixture owns, so both systems are
        // taken out before the base class tears down.
        engine->removeSystem(input.get());
        engine->removeSystem(&ui);
        EngineTest::TearDown();
    }

    GameObject* canvas(int order = 0) {
        GameObject* g = GameObject::create("Canvas" + std::to_string(order));
        g->addComponent<Canvas>()->sortingOrder = order;
        g->addComponent<UiRect>()->stretch();
        return g;
    }
    // A box control at a canvas position (bottom-left corner) and size.
    template <class T = UiButton>
    T* control(GameObject* parent, const std::string& name, Rect r) {
        // With both anchors and the pivot at the lower-left corner, anchoredPosition is the box's
        // corner measured from the parent's corner and sizeDelta is its plain size. {100, 100,
        // 200, 100} thus covers x 100 to 300 and y 100 to 200. The position equals a canvas
        // position only if the parent starts at the canvas corner.
        GameObject* g = GameObject::create(name, parent);
        auto* rect = g->addComponent<UiRect>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->pivot = {0, 0};
        rect->anchoredPosition = {r.x, r.y};
        rect->sizeDelta = {r.w, r.h};
        g->addComponent<UiImage>();
        return g->addComponent<T>();
    }
    // Screen point (pixels, y up) pressed and lifted over two frames.
    void tap(Vec2 p) {
        // Press and lift each get a frame of their own, so the system sees the finger down before
        // it sees it gone.
        script->touchDown(0, p);
        engine->frame();
        script->touchUp(0);
        engine->frame();
    }

    Display display{1280, 720};
    UiSystem ui;
    std::unique_ptr<Input> input;
    InputScript* script = nullptr;
};

TEST_F(UiTest, TouchesGoToTheTopmostControlThatTakesThem) {
    struct Case {
        const char* name;
        std::function<void(UiButton* below, UiButton* above, GameObject* root)> setup;
        int belowClicks, aboveClicks;
    };
    // Expected clicks are totals, not differences, because each case builds two new buttons.
    const std::vector<Case> cases = {
        {"later sibling is on top", [](UiButton*, UiButton*, GameObject*) {}, 0, 1},
        {"hidden control takes nothing",
         [](UiButton*, UiButton* a, GameObject*) { a->gameObject()->setActive(false); }, 1, 0},
        {"not interactable swallows the press",
         [](UiButton*, UiButton* a, GameObject*) { a->interactable = false; }, 0, 0},
        {"picture that ignores touches lets them through",
         [](UiButton*, UiButton* a, GameObject*) {
             a->gameObject()->getComponent<UiImage>()->raycastTarget = false;
         },
         1, 0},
        {"sibling order changed",
         [](UiButton* b, UiButton*, GameObject*) { b->gameObject()->setAsLastSibling(); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = canvas();
        // The boxes overlap in x 150 to 300 and y 120 to 200, so the tap at (200, 150) hits both
        // and only the rules of precedence decide who gets it.
        UiButton* below = control(root, "Below", {100, 100, 200, 100});
        UiButton* above = control(root, "Above", {150, 120, 200, 100});
        c.setup(below, above, root);
        engine->frame();
        tap({200, 150});
        EXPECT_EQ(below->clickCount(), c.belowClicks);
        EXPECT_EQ(above->clickCount(), c.aboveClicks);
        // The frame after the destroy lets the old canvas go before the next case puts its own
        // buttons at the same place.
        GameObject::destroy(root);
        engine->frame();
    }
}

TEST_F(UiTest, HigherSortingOrderCanvasLiesAbove) {
    // The canvas with order 5 is built first, so it cannot win merely by being the later one.
    UiButton* top = control(canvas(5), "Top", {0, 0, 400, 400});
    UiButton* bottom = control(canvas(0), "Bottom", {0, 0, 400, 400});
    engine->frame();
    tap({100, 100});
    EXPECT_EQ(top->clickCount(), 1);
    EXPECT_EQ(bottom->clickCount(), 0);
}

TEST_F(UiTest, ClickNeedsTheLiftOverTheControl) {
    UiButton* b = control(canvas(), "Button", {100, 100, 100, 100});
    engine->frame();
    script->touchDown(0, {150, 150});
    engine->frame();
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(b->tint(), b->pressedColor);
    // The finger leaves the box, which ends at (200, 200), before it lifts. The press alone must
    // not count as a click, and the pressed state must not stick.
    script->touchMove(0, {600, 600});
    engine->frame();
    script->touchUp(0);
    engine->frame();
    EXPECT_EQ(b->clickCount(), 0);
    EXPECT_FALSE(b->pressed());
}

TEST_F(UiTest, CanvasGroupFadesLocksAndBlocks) {
    GameObject* root = canvas();
    UiButton* below = control(root, "Below", {0, 0, 300, 300});
    // The panel is created after Below and so lies over it. Inside and Below share one rectangle,
    // which leaves the group's settings to decide where a tap goes.
    GameObject* panel = GameObject::create("Panel", root);
    panel->addComponent<UiRect>()->stretch();
    auto* group = panel->addComponent<CanvasGroup>();
    UiButton* inside = control(panel, "Inside", {0, 0, 300, 300});
    inside->gameObject()->getComponent<UiImage>()->color = {1, 0, 0, 0.8f};
    engine->frame();

    struct Case {
        float alpha;
        bool interactable, blocks;
        int insideClicks, belowClicks;
    };
    // Without blocksTouches the tap falls through whatever interactable says; with it,
    // interactable decides between a click and a swallowed press. Alpha has no say in either.
    const Case cases[] = {
        {1.0f, true, true, 1, 0},
        {0.0f, true, true, 1, 0},   // invisible but still there: it takes the press
        {1.0f, false, true, 0, 0},  // locked: swallows the press
        {1.0f, true, false, 0, 1},  // lets touches through to what lies below
        {0.5f, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        group->alpha = c.alpha;
        group->interactable = c.interactable;
        group->blocksTouches = c.blocks;
        // The two buttons live through all the cases, so clicks are counted from where the last
        // case left them.
        const int in0 = inside->clickCount(), below0 = below->clickCount();
        tap({100, 100});
        EXPECT_EQ(inside->clickCount() - in0, c.insideClicks)
            << c.alpha << c.interactable << c.blocks;
        EXPECT_EQ(below->clickCount() - below0, c.belowClicks)
            << c.alpha << c.interactable << c.blocks;
    }

    // The last case left the group locked. It is unlocked here so that only the fade bears on the
    // colours checked next.
    group->alpha = 0.5f;
    group->interactable = true;
    RecordingPainter painter;
    Canvas::drawAll(engine->scenes(), painter);
    // Only the two button images paint a box; the panel has no image. Below was created first, so
    // it is entry 0 and, being outside the group, keeps its full alpha.
    ASSERT_EQ(painter.rects.size(), 2u);
    EXPECT_FLOAT_EQ(painter.rects[0].second.a, 1.0f);
    EXPECT_FLOAT_EQ(painter.rects[1].second.a, 0.4f);  // 0.8 faded by half
    // At alpha 0 the group's box is skipped altogether, not painted transparent, so one entry
    // remains. Touches are another matter: the second case above shows that it still takes them.
    group->alpha = 0;
    painter.rects.clear();
    Canvas::drawAll(engine->scenes(), painter);
    EXPECT_EQ(painter.rects.size(), 1u);
}

TEST_F(UiTest, AnchorsKeepLayoutsOnAnyAspectRatio) {
    GameObject* root = canvas();
    GameObject* corner = GameObject::create("Corner", root);
    auto* r = corner->addComponent<UiRect>();
    // Anchors and pivot all at the upper-right corner make the offset count from there: the box's
    // own upper-right corner sits 10 units in from both edges.
    r->anchorMin = r->anchorMax = r->pivot = {1, 1};
    r->anchoredPosition = {-10, -10};
    r->sizeDelta = {100, 50};
    GameObject* bar = GameObject::create("Bar", root);
    auto* b = bar->addComponent<UiRect>();
    // Anchors at x 0 and 1 stretch the bar with its parent, and sizeDelta.x is then added to the
    // parent's width. On a 1280 wide canvas that gives 1240, and the centred pivot leaves 20 on
    // each side. Both y anchors are 0, so 80 is a fixed height.
    b->anchorMin = {0, 0};
    b->anchorMax = {1, 0};
    b->pivot = {0.5f, 0};
    b->sizeDelta = {-40, 80};
    // The sizes cover the reference shape, a narrower one and a wider one. At one scale for both
    // axes, 960 x 720 gives a canvas of 1280 x 960, while 2560 x 1080 keeps the height of 720 and
    // gains width.
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{960, 720}, Vec2{2560, 1080}, Vec2{640, 360}}) {
        // Neither the canvas nor the boxes are handed this display: creating it is what changes
        // the screen that rect() goes by.
        Display d(static_cast<int>(screen.x), static_cast<int>(screen.y));
        const Rect canvasRect = root->getComponent<Canvas>()->rect();
        // The whole reference area shows; the canvas extends along the longer axis.
        EXPECT_GE(canvasRect.h, 720 - 0.01f);
        EXPECT_GE(canvasRect.w, 1280 - 0.01f);
        const Rect c = r->rect();
        EXPECT_FLOAT_EQ(c.x + c.w, canvasRect.w - 10);
        EXPECT_FLOAT_EQ(c.y + c.h, canvasRect.h - 10);
        EXPECT_FLOAT_EQ(c.w, 100);
        const Rect s = b->rect();
        EXPECT_FLOAT_EQ(s.x, 20);
        EXPECT_FLOAT_EQ(s.w, canvasRect.w - 40);
        EXPECT_FLOAT_EQ(s.h, 80);
    }
}

class ScrollViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = canvas();
        view = control<UiScrollView>(root, "View", {100, 100, 200, 300});
        // The scrollbar is tied to the view by name, and the name is set before an object called
        // "Bar" exists.
        view->verticalScrollbar = "Bar";
        GameObject* content = GameObject::create("Content", view->gameObject());
        contentRect = content->addComponent<UiRect>();
        // The content hangs from the view's top edge with its pivot at its own top, so
        // anchoredPosition.y is the distance scrolled: 0 shows the top, and larger values push the
        // content up.
        contentRect->anchorMin = {0, 1};
        contentRect->anchorMax = {1, 1};
        contentRect->pivot = {0.5f, 1};
        contentRect->sizeDelta = {0, 900};
        bar = control<UiScrollbar>(root, "Bar", {300, 100, 20, 300});
        GameObject* handle = GameObject::create("Handle", bar->gameObject());
        handle->addComponent<UiRect>();
        engine->frame();
    }
    // The start must lie inside the view (x 100 to 300, y 100 to 400) for the drag to be caught;
    // the end may lie anywhere, even off the screen. The whole way is covered in one move.
    void drag(Vec2 from, Vec2 to) {
        script->touchDown(0, from);
        engine->frame();
        script->touchMove(0, to);
        engine->frame();
        script->touchUp(0);
        engine->frame();
    }
    GameObject* root = nullptr;
    UiScrollView* view = nullptr;
    UiRect* contentRect = nullptr;
    UiScrollbar* bar = nullptr;
};

TEST_F(ScrollViewTest, DragsStayWithinTheContent) {
    // The range is content height less view height, 900 - 300 = 600. The normalized position runs
    // the other way from the offset: 1 is the top, 0 the bottom.
    EXPECT_EQ(view->scrollRange(), (Vec2{0, 600}));
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
    drag({150, 150}, {150, 450});  // up by 300
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 300);
    // 1 - 300 / 600 = 0.5, and the bar shows the same value. Its size is the visible share of the
    // content, 300 / 900.
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.5f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FLOAT_EQ(bar->size(), 1.0f / 3.0f);
    // The finger travels 1350 from an offset of 300, which would give 1650; the offset stops at
    // the range's end, 600.
    drag({150, 150}, {150, 1500});  // far past the end
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 600);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);
    drag({150, 390}, {150, -2000});  // far past the start
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 0);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
}

TEST_F(ScrollViewTest, ContentThatFitsDoesNotMove) {
    // 200 units of content in a view of 300 leave no range to scroll. The position then reads 1,
    // the top, though there is no range to divide by.
    contentRect->sizeDelta = {0, 200};
    drag({150, 150}, {150, 450});
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 0);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
}

TEST_F(ScrollViewTest, ScrollbarAndWheelMoveTheContent) {
    // (1 - 0.25) * 600 = 450. The content follows within the call; no frame is needed in between.
    bar->setValue(0.25f);
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 450);
    contentRect->anchoredPosition.y = 5000;  // content shrank or was moved from code
    engine->frame();
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 600);
    // The pointer is put over the view before the wheel turns. The expected offset counts down
    // from 600, so it holds only while two notches are worth no more than that.
    script->setMousePosition({150, 150});
    script->scroll({0, 2});  // wheel up: back towards the top
    engine->frame();
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 600 - 2 * view->scrollSensitivity);
}

TEST_F(ScrollViewTest, DragStartedOnAButtonScrollsInstead) {
    // control() anchors to the lower-left corner, which for this content lies far below the view.
    // Anchored to the upper-left corner instead, the row's offset of -100 puts it at y 300 to 400,
    // right under the view's top edge.
    UiButton* row = control(contentRect->gameObject(), "Row", {0, -100, 200, 100});
    row->gameObject()->getComponent<UiRect>()->anchorMin = {0, 1};
    row->gameObject()->getComponent<UiRect>()->anchorMax = {0, 1};
    engine->frame();
    tap({150, 350});
    EXPECT_EQ(row->clickCount(), 1);
    // The row moves up with the content to y 400 to 500, so the finger lifts over it again at 450.
    // Still no click counts, because the view has taken the press over as a drag.
    drag({150, 350}, {150, 450});
    EXPECT_EQ(row->clickCount(), 1);
    EXPECT_FALSE(row->pressed());
    EXPECT_FLOAT_EQ(contentRect->anchoredPosition.y, 100);
}

TEST_F(UiTest, InputFieldMasksAndLimits) {
    using Type = UiInputField::ContentType;
    struct Case {
        Type type;
        // 0 means no limit.
        int limit;
        std::string typed, text, shown;
    };
    // Dropped characters do not end the insertion: what follows them is still taken. A minus
    // counts only at the start of an integer, so "-12a3-" loses the letter and the second minus.
    // The accented letter is two bytes but one character, so a limit of 3 keeps four bytes and
    // shows three stars.
    const std::vector<Case> cases = {
        {Type::Standard, 0, "hello world", "hello world", "hello world"},
        {Type::Password, 0, "secret", "secret", "******"},
        {Type::Standard, 5, "abcdefg", "abcde", "abcde"},
        {Type::Password, 3, "h\xc3\xa9llo", "h\xc3\xa9l", "***"},  // limits count characters
        {Type::IntegerNumber, 0, "-12a3-", "-123", "-123"},
        {Type::Alphanumeric, 0, "ab c!9", "abc9", "abc9"},
        {Type::Standard, 0, "tab\there", "tabhere", "tabhere"},
    };
    GameObject* root = canvas();
    for (const Case& c : cases) {
        UiInputField* f = control<UiInputField>(root, "Field", {0, 0, 300, 40});
        GameObject::create("Text", f->gameObject())->addComponent<UiText>();
        f->contentType = c.type;
        f->characterLimit = c.limit;
        f->insert(c.typed);
        EXPECT_EQ(f->text(), c.text) << c.typed;
        EXPECT_EQ(f->displayText(), c.shown) << c.typed;
        // The frame is what copies the display text, masked for passwords, into the child named
        // "Text".
        engine->frame();
        EXPECT_EQ(f->gameObject()->findChild("Text")->getComponent<UiText>()->text, c.shown);
        // Replaces the content and does not append to it, so the result equals that of the first
        // insert.
        f->setText(c.typed);  // code obeys the same rules
        EXPECT_EQ(f->text(), c.text);
        GameObject::destroy(f->gameObject());
    }
}

TEST_F(UiTest, InputFieldTakesTypingWhileFocused) {
    GameObject* root = canvas();
    UiInputField* f = control<UiInputField>(root, "Field", {0, 0, 300, 40});
    GameObject::create("Text", f->gameObject())->addComponent<UiText>();
    GameObject* placeholder = GameObject::create("Placeholder", f->gameObject());
    f->characterLimit = 6;
    std::vector<std::string> ended;
    f->onEndEdit([&ended](const std::string& t) { ended.push_back(t); });
    engine->frame();
    EXPECT_TRUE(placeholder->activeSelf());

    script->type("ignored");  // not focused yet
    engine->frame();
    EXPECT_EQ(f->text(), "");

    tap({10, 10});
    EXPECT_TRUE(f->focused());
    script->type("ac");
    engine->frame();
    // Moves the caret from 2 to 1, between the letters. It gets a frame of its own so that the "b"
    // typed next lands there and leaves the caret at 2.
    script->tap(Key::Left);
    engine->frame();
    script->type("b");
    engine->frame();
    EXPECT_EQ(f->text(), "abc");
    EXPECT_EQ(f->caretPosition(), 2);
    script->tap(Key::Backspace);
    engine->frame();
    EXPECT_EQ(f->text(), "ac");
    // "ac" leaves room for four characters under the limit of 6. They go in at the caret, after
    // the "a", and the other five are dropped.
    script->type("123456789");
    engine->frame();
    EXPECT_EQ(f->text(), "a1234c");
    EXPECT_FALSE(placeholder->activeSelf());

    // Return gives up the focus and reports the final text once; typing after that no longer
    // reaches the field.
    script->tap(Key::Return);
    engine->frame();
    EXPECT_FALSE(f->focused());
    EXPECT_EQ(ended, std::vector<std::string>{"a1234c"});
    script->type("x");
    engine->frame();
    EXPECT_EQ(f->text(), "a1234c");
}

TEST_F(UiTest, SlidersAndTogglesFollowTouches) {
    GameObject* root = canvas();
    UiSlider* s = control<UiSlider>(root, "Slider", {100, 100, 400, 20});
    s->minValue = 0;
    s->maxValue = 10;
    UiToggle* t = control<UiToggle>(root, "Toggle", {100, 300, 40, 40});
    GameObject* mark = GameObject::create("Checkmark", t->gameObject());
    std::vector<float> values;
    s->onValueChanged([&values](float v) { values.push_back(v); });
    engine->frame();

    // The slider spans x 100 to 500, so 200 is a quarter of the way: 0.25 * 10 = 2.5. The press
    // alone sets the value, without a drag.
    script->touchDown(0, {200, 110});
    engine->frame();
    EXPECT_FLOAT_EQ(s->value(), 2.5f);
    script->touchMove(0, {900, 110});  // past the end: clamped
    engine->frame();
    script->touchUp(0);
    engine->frame();
    EXPECT_FLOAT_EQ(s->value(), 10);
    // One report per change: the lift at the end adds none.
    EXPECT_EQ(values, (std::vector<float>{2.5f, 10}));
    s->wholeNumbers = true;
    s->setValue(3.4f);
    EXPECT_FLOAT_EQ(s->value(), 3);

    EXPECT_FALSE(mark->activeSelf());
    tap({110, 310});
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(mark->activeSelf());
    // A locked toggle keeps its state, so the same tap that switched it on does not switch it off.
    t->interactable = false;
    tap({110, 310});
    EXPECT_TRUE(t->isOn());
}

// Answers the menu's button messages, as a menu's handler component would.
class MenuHandler : public Component {
public:
    PLATFORM_COMPONENT(MenuHandler, Component)
    int plays = 0;
    void awake() override {
        // The button knows nothing of this class; the two meet only in the message name, which
        // must match exactly.
        onMessage("UiTest_PlayButton", [this] { ++plays; });
    }
};

TEST_F(UiTest, MenusComeFromTemplatesAndControlsAreFoundByName) {
    // A template names its component types as text, so the types have to be registered before it
    // is instantiated.
    Ui::registerTypes();
    const std::string path = std::string(TOBRIN_TEST_DATA) + "/UiTestMenu.json";
    std::ifstream in(path);
    // Stops here if the file cannot be opened, since parsing an unreadable stream would throw.
    ASSERT_TRUE(in) << path;
    const nlohmann::json menu = nlohmann::json::parse(in);
    GameObject* root = Templates::instantiate(menu);
    ASSERT_NE(root, nullptr);
    auto* handler = root->addComponent<MenuHandler>();
    engine->frame();

    auto* play = Ui::find<UiButton>(root, "PlayButton");
    auto* volume = Ui::find<UiSlider>(root, "VolumeSlider");
    auto* password = Ui::find<UiInputField>(root, "PasswordField");
    auto* list = Ui::find<UiScrollView>(root, "ScrollView");
    ASSERT_TRUE(play && volume && password && list);
    EXPECT_FLOAT_EQ(volume->value(), 0.6f);
    EXPECT_EQ(password->displayText(), "******");
    EXPECT_GT(list->scrollRange().y, 0);
    // An unknown name gives null, not a failure, which is why the four finds above are asserted
    // before use.
    EXPECT_EQ(Ui::find<UiButton>(root, "NoSuchButton"), nullptr);

    // The button's centre on screen: its canvas rectangle is y-up, touches are too.
    const Rect r = play->gameObject()->getComponent<UiRect>()->rect();
    // Touches a point 10 units in from the lower-left corner. Canvas units can serve as pixels
    // here because the fixture's screen is 1280 x 720, the same as the reference area.
    tap({r.x + 10, r.y + 10});
    EXPECT_EQ(play->clickCount(), 1);
    EXPECT_EQ(handler->plays, 1);
}

}  // namespace
