/*
 * Tests drawing at two levels. The first tests hand the display list a painter that only records
 * calls, which lets them check order, place and colour without a window. The later ones open a
 * real SDL window on an X server, render a known scene, write a PNG and compare chosen pixels. The
 * suite setup finds or starts that server once, and its tests are skipped when there is none. A
 * last test covers the display that has no window.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "platform/core/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayList.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"
#include "platform/window/SdlWindow.h"

using namespace platform;

namespace {

// Records the order and place of world drawing.
class RecordingPainter final : public DisplayPainter {
public:
    // Kept in call order, which is what the sorting test reads. Nothing clears the lists between
    // draws, so a test that draws twice must clear them or count on the sum.
    std::vector<std::pair<Rect, Color>> rects;
    std::vector<Vec2> circles;
    void fillRect(const Rect& r, Color c) override { rects.push_back({r, c}); }
    void fillCircle(Vec2 c, float, Color) override { circles.push_back(c); }
    void fillPolygon(const Vec2*, int, Color) override {}
    void drawSprite(const SpriteAsset*, const Rect&, Color) override {}
    void drawText(std::string_view, Vec2, int, bool, Color) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

ShapeRenderer* box(const std::string& name, Vec3 at, Vec2 size, Color c) {
    GameObject* g = GameObject::create(name);
    g->transform().setPosition(at);
    auto* r = g->addComponent<ShapeRenderer>();
    r->size = size;
    r->color = c;
    return r;
}

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1};

TEST_F(EngineTest, WorldDrawsByQueueThenFarthestFirst) {
    DisplayList::registerBuiltInDrawers();
    box("Near", {0, 0, -1}, {1, 1}, kRed);
    box("Far", {0, 0, 5}, {1, 1}, kBlue);
    box("Middle", {0, 0, 0}, {1, 1}, kGreen);
    // At z 9 this is the farthest box, so by depth alone it would come first; its queue of 3000
    // puts it last.
    box("Overlay", {0, 0, 9}, {1, 1}, kYellow)->renderQueue = 3000;
    box("Hidden", {0, 0, 0}, {1, 1}, kRed)->visible = false;
    RecordingPainter p;
    DisplayList::drawWorld(engine->scenes(), Camera::defaultView({1280, 720}), p);
    // Five boxes are made and four drawn, because the invisible one is skipped.
    ASSERT_EQ(p.rects.size(), 4u);
    EXPECT_EQ(p.rects[0].second, kBlue);
    EXPECT_EQ(p.rects[1].second, kGreen);
    EXPECT_EQ(p.rects[2].second, kRed);
    EXPECT_EQ(p.rects[3].second, kYellow);
}

TEST_F(EngineTest, SpritesParticlesAndTheSunAreDrawn) {
    DisplayList::registerBuiltInDrawers();
    GameObject* hero = GameObject::create("Hero");
    hero->transform().setPosition({1, 0, 0});
    auto* sprite = hero->addComponent<SpriteRenderer>();
    sprite->sprite = "tobrin_run_0";  // no picture resolver: a box in its colour
    sprite->size = {1, 2};
    sprite->color = {0.8f, 0.4f, 0.2f, 1};
    auto* dust = GameObject::create("Dust")->addComponent<ParticleSystem>();
    dust->seed(3);
    dust->emit(4);
    const CameraView view = Camera::defaultView({1280, 720});  // 60 pixels per unit
    RecordingPainter p;
    DisplayList::drawWorld(engine->scenes(), view, p);
    ASSERT_EQ(p.rects.size(), 1u);
    // One unit right of the centre is x 700, and a sprite of 1 by 2 units is 60 by 120 pixels, so
    // its left edge is 670 and its top 300.
    EXPECT_EQ(p.rects[0].first, (Rect{640 + 60 - 30, 360 - 60, 60, 120}));
    EXPECT_EQ(p.circles.size(), dust->particleCount());

    auto* sun = GameObject::create("Sun")->addComponent<Light>();
    sun->intensity = 0.5f;
    // Only the rectangles are cleared, as the circles are not looked at again.
    p.rects.clear();
    DisplayList::drawWorld(engine->scenes(), view, p);
    ASSERT_EQ(p.rects.size(), 1u);
    // Half intensity halves the colour, 0.8 to 0.4 and 0.2 to 0.1, while alpha stays at 1.
    EXPECT_FLOAT_EQ(p.rects[0].second.r, 0.4f);
    EXPECT_FLOAT_EQ(p.rects[0].second.b, 0.1f);
    EXPECT_FLOAT_EQ(p.rects[0].second.a, 1.0f);
}

// A renderer kind the window does not know yet: it draws once a drawer is registered.
class MarkerRenderer : public ShapeRenderer {
public:
    PLATFORM_COMPONENT(MarkerRenderer, ShapeRenderer)
};

TEST_F(EngineTest, RendererKindsPlugInTheirDrawer) {
    DisplayList::registerBuiltInDrawers();
    GameObject::create("Marker")->addComponent<MarkerRenderer>();
    RecordingPainter p;
    DisplayList::drawWorld(engine->scenes(), Camera::defaultView({1280, 720}), p);
    EXPECT_EQ(p.rects.size(), 1u);  // drawn as its base kind
    DisplayList::setDrawer<MarkerRenderer>(
        [](const MarkerRenderer&, const CameraView&, DisplayPainter& painter) {
            painter.fillCircle({1, 2}, 3, kRed);
        });
    DisplayList::drawWorld(engine->scenes(), Camera::defaultView({1280, 720}), p);
    EXPECT_EQ(p.circles.size(), 1u);
    // Still the one rectangle from the first draw: the new drawer replaces the base kind's drawer
    // and does not add to it.
    EXPECT_EQ(p.rects.size(), 1u);
}

TEST_F(EngineTest, CameraFramesTheWorldOnAnyScreen) {
    GameObject* g = GameObject::create("Camera");
    g->transform().setPosition({4, 3, -10});
    Camera* cam = g->addComponent<Camera>();
    cam->orthographicSize = 5;
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{720, 1280}, Vec2{800, 600}}) {
        const CameraView v = cam->view(screen);
        // The view is twice orthographicSize high, here 10 units, whatever the width: 720 pixels
        // give 72 per unit, 1280 give 128 and 600 give 60.
        EXPECT_FLOAT_EQ(v.pixelsPerUnit, screen.y / 10);
        EXPECT_EQ(v.toScreen({4, 3, 0}), (Vec2{screen.x / 2, screen.y / 2}));
        EXPECT_FLOAT_EQ(v.toScreen({4, 8, 0}).y, 0);  // top edge at orthographicSize
        const Vec3 back = v.toWorld(v.toScreen({1.5f, -2, 0}));
        EXPECT_NEAR(back.x, 1.5f, 1e-4f);
        EXPECT_NEAR(back.y, -2, 1e-4f);
        EXPECT_FLOAT_EQ(cam->halfExtents(screen).x, 5 * screen.x / screen.y);
    }
    cam->parallax = 0.1f;
    const CameraView v = cam->view({1280, 720});
    // A far layer moves less on screen for the same world offset from the camera.
    const float nearShift = v.toScreen({10, 3, 0}).x - 640,
                farShift = v.toScreen({10, 3, 10}).x - 640;
    // The point is 6 units right of the camera: 432 pixels at z 0, but 216 at z 10 with a parallax
    // of 0.1.
    EXPECT_FLOAT_EQ(farShift, nearShift / 2);
}

// An X server for the window: the one in $DISPLAY, or an Xvfb started for these tests.
class ScreenshotTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            // The process id stays 0 here, so the teardown leaves a server it did not start alone.
            available_ = true;
            return;
        }
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The text is made before the fork, so the child only has to pass it on. The descriptor
        // stays open across execl, and -displayfd makes Xvfb pick a free display and write its
        // number there.
        const std::string fd = std::to_string(fds[1]);
        xvfb_ = fork();
        if (xvfb_ == 0) {
            // The server goes with this test program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the exit handlers
            // or flushing the buffers it copied from the test program.
            _exit(127);
        }
        // With the parent's copy of the write end closed, a server that dies early closes the pipe
        // and wakes the poll, instead of using up the 15 seconds.
        close(fds[1]);
        if (xvfb_ < 0) {
            close(fds[0]);
            xvfb_ = 0;
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        pollfd pfd{fds[0], POLLIN, 0};
        char buf[16] = {};
        // poll also returns 1 when the other end closes, so the read must deliver bytes as well.
        // Reading one byte less than the zeroed buffer holds keeps the text terminated.
        if (poll(&pfd, 1, 15000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0) {
            // A reply of "99" and a line end becomes ":99".
            setenv("DISPLAY", (":" + std::string(buf, strcspn(buf, "\n"))).c_str(), 1);
            available_ = true;
        }
        close(fds[0]);
    }
    static void TearDownTestSuite() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            // Collects the ended child, so that no zombie process is left behind.
            waitpid(xvfb_, nullptr, 0);
            xvfb_ = 0;
            // The variable named the server just stopped, and code running later in this process
            // would try to connect to it.
            unsetenv("DISPLAY");
        }
    }
    void SetUp() override {
        // Decided before the engine is set up; a skip in SetUp keeps the test body from running.
        if (!available_)
            GTEST_SKIP() << "no X server and no Xvfb";
        EngineTest::SetUp();
    }

    static bool near(Color a, Color b) {
        // Allows four of 255 levels per channel for rounding and blending. Alpha is not compared.
        const float tol = 4.0f / 255.0f;
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol &&
               std::abs(a.b - b.b) <= tol;
    }
    static Color hex(uint32_t rgb) {
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
                1};
    }

    static inline bool available_ = false;
    static inline pid_t xvfb_ = 0;
};

TEST_F(ScreenshotTest, KnownSceneHasItsColoursAtFixedPoints) {
    // The hint has to be set before the window opens, because SDL reads it when the renderer is
    // created.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    auto window = SdlWindow::open("Tobrin screenshot test", 1280, 720);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->width(), 1280);
    ASSERT_EQ(window->height(), 720);
    engine->addSystem(window.get());

    Ui::registerTypes();
    GameObject* camera = GameObject::create("Main Camera");
    camera->transform().setPosition({0, 0, -10});
    Camera* cam = camera->addComponent<Camera>();
    // 720 pixels over 12 units are 60 per unit. The crate at (-8, -3) therefore has its centre at
    // 640 - 480 = 160 and 360 + 180 = 540, one of the points checked below.
    cam->orthographicSize = 6;
    cam->background = hex(0x87c1eb);
    box("Ground", {0, -5.75f, 1}, {30, 0.5f}, hex(0x5b4636));
    box("Crate", {-8, -3, 0}, {2, 2}, hex(0xd03030));
    box("FarWall", {8, -3.5f, 5}, {3, 3}, hex(0x3050d0));
    box("NearPost", {8, -3.5f, 0}, {1, 1}, hex(0xf0e020));
    box("Ball", {0, -4.5f, 0}, {2, 2}, hex(0x30b040))->shape = ShapeRenderer::Shape::Circle;
    const std::string menuPath = std::string(TOBRIN_TEST_DATA) + "/UiTestMenu.json";
    std::ifstream in(menuPath);
    ASSERT_TRUE(in);
    ASSERT_NE(Templates::instantiate(nlohmann::json::parse(in)), nullptr);

    // A path in this variable keeps the picture for a person to look at. Otherwise it goes to the
    // temporary directory, with the process id in its name so that parallel runs do not overwrite
    // each other, and is deleted after reading.
    const char* out = std::getenv("TOBRIN_UI_TEST_PNG");
    const std::string path = out && *out ? std::string(out)
                                         : (std::filesystem::temp_directory_path() /
                                            ("tobrin-ui-test-" + std::to_string(getpid()) + ".png"))
                                               .string();
    engine->run(2);
    // The request only notes the path; the frame after it draws and writes the file.
    window->requestScreenshot(path);
    engine->frame();
    // The window is local to this test while the engine belongs to the fixture, so the engine must
    // let go of it before it is destroyed.
    engine->removeSystem(window.get());
    ASSERT_TRUE(window->screenshotWritten());
    const auto shot = Screenshot::readPng(path);
    if (!(out && *out))
        std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 1280);
    ASSERT_EQ(shot->height, 720);

    struct Point {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    // Points are picked where a mistake would show. The wall sample at (1180, 630) lies inside the
    // wall but outside the post, which spans x 1090 to 1150. The point (590, 580) is inside the
    // ball's box, yet about 71 pixels from its centre with a radius of 60. Under the panel each
    // sky channel falls to about 0.65 of its value.
    const Point points[] = {
        {"sky", 5, 400, 0x87c1eb},
        {"crate", 160, 540, 0xd03030},
        {"near post in front of the far wall", 1120, 570, 0xf0e020},
        {"far wall", 1180, 630, 0x3050d0},
        {"ball", 640, 630, 0x30b040},
        {"outside the ball's disc", 590, 580, 0x87c1eb},
        {"play button", 500, 170, 0x2e9e4f},
        {"slider fill", 480, 282, 0xf2b705},
        {"slider track", 800, 282, 0x404040},
        {"sky through the faded panel", 395, 400, 0x587e99},
    };
    for (const Point& p : points) {
        const Color c = shot->pixel(p.x, p.y);
        EXPECT_TRUE(near(c, hex(p.rgb))) << p.what << " at " << p.x << "," << p.y << ": "
                                         << c.r * 255 << " " << c.g * 255 << " " << c.b * 255;
    }
    // The title is drawn: many white pixels in its box.
    int white = 0;
    for (int y = 24; y < 84; ++y)
        for (int x = 140; x < 1140; ++x)
            if (near(shot->pixel(x, y), {1, 1, 1, 1}))
                ++white;
    // The box holds 60,000 pixels; a low threshold proves that text is there without depending on
    // the exact glyph shapes.
    EXPECT_GT(white, 300);
}

TEST_F(ScreenshotTest, WindowFollowsResizes) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    auto window = SdlWindow::open("Tobrin resize test", 640, 360);
    ASSERT_NE(window, nullptr);
    // Opening the window also makes it the current display, so the static lookup already answers
    // with its size.
    EXPECT_FLOAT_EQ(Display::current()->aspect(), 640.0f / 360.0f);
    EXPECT_FALSE(window->headless());
}

TEST(HeadlessDisplay, KeepsASizeAndDrawsNothing) {
    Log::setQuiet(true);
    Display d(800, 600);
    EXPECT_EQ(Display::current(), &d);
    EXPECT_EQ(Display::screenSize(), (Vec2{800, 600}));
    EXPECT_TRUE(d.headless());
    // With no picture to save the request is refused, and the caller learns it from the result.
    EXPECT_FALSE(d.requestScreenshot("/tmp/never.png"));
    d.render();
    // Rendering still counts the frame although nothing is drawn, so code that watches the counter
    // keeps moving.
    EXPECT_EQ(d.framesRendered(), 1u);
}

}  // namespace
