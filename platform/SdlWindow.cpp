/*
 * Opens an SDL window and draws the shapes of the engine's scenes into it as flat fills. After
 * open succeeds, beginFrame turns window events into quit requests, and render gathers the shapes,
 * sorts them by depth and projects them to pixels. Both need a current engine. Nothing is kept
 * between frames but the two SDL handles, which the destructor gives back.
 */
#include "platform/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ShapeRenderer.h"

namespace platform {
namespace {

// Walks the object tree depth first. An inactive object ends the walk for its whole subtree; a
// shape must also be enabled and marked visible.
void collect(GameObject* g, std::vector<ShapeRenderer*>& out) {
    if (!g->activeInHierarchy()) return;
    for (auto& c : g->components())
        if (c->is<ShapeRenderer>() && c->isActiveAndEnabled()) {
            auto* r = static_cast<ShapeRenderer*>(c.get());
            if (r->visible) out.push_back(r);
        }
    for (size_t i = 0; i < g->childCount(); ++i) collect(g->child(i), out);
}

Uint8 channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Draws one horizontal line per pixel row, its half length taken from Pythagoras: with radius 5,
// the row 3 above the centre reaches sqrt(25 - 9) = 4 pixels each way. Below radius 1 the rows -1
// to 1 are still drawn, and the inner max keeps the root's argument from going negative.
void fillCircle(SDL_Renderer* r, float cx, float cy, float radius) {
    const int rows = std::max(1, static_cast<int>(radius));
    for (int i = -rows; i <= rows; ++i) {
        float dy = static_cast<float>(i);
        float half = std::sqrt(std::max(0.0f, radius * radius - dy * dy));
        SDL_RenderDrawLineF(r, cx - half, cy + dy, cx + half, cy + dy);
    }
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::warning(std::string("no display: ") + SDL_GetError());
        return nullptr;
    }
    // From here the destructor cleans up after an early return: it skips handles that are still
    // null and balances SDL_InitSubSystem.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE);
    if (!w->window_) {
        Log::warning(std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        Log::warning(std::string("cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    // Without blending, the alpha set for each shape would have no effect.
    SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
    return w;
}

SdlWindow::~SdlWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlWindow::width() const {
    // Asked afresh on each call, so render follows a resized window.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlWindow::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlWindow::beginFrame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) Engine::current()->requestQuit();
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) Engine::current()->requestQuit();
    }
}

void SdlWindow::render() {
    Engine& engine = *Engine::current();
    Camera* cam = Camera::main();
    const Color bg = cam ? cam->background : Color{0.1f, 0.1f, 0.12f, 1};
    SDL_SetRenderDrawColor(renderer_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
    SDL_RenderClear(renderer_);

    std::vector<ShapeRenderer*> shapes;
    for (Scene* s : engine.scenes().loadedScenes())
        for (auto& root : s->roots()) collect(root.get(), shapes);
    for (auto& root : engine.scenes().keptScene()->roots()) collect(root.get(), shapes);
    // Larger z is drawn first and ends up behind. The stable sort keeps the gathering order for
    // equal z, so ties do not swap between frames.
    std::stable_sort(shapes.begin(), shapes.end(), [](ShapeRenderer* a, ShapeRenderer* b) {
        return a->transform().position().z > b->transform().position().z;
    });

    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const Vec3 center = cam ? cam->transform().position() : Vec3{};
    // orthographicSize is half the height of the view: at 6, an output 720 pixels high gives 720 /
    // 12 = 60 pixels per unit.
    const float unit = h / (2.0f * (cam ? cam->orthographicSize : 6.0f));  // pixels per world unit
    for (ShapeRenderer* r : shapes) {
        const Vec3 p = r->transform().position();
        const Vec3 scale = r->transform().lossyScale();
        const float sw = r->size.x * std::abs(scale.x) * unit, sh = r->size.y * std::abs(scale.y) * unit;
        // World y grows upwards but screen y downwards, hence the subtraction below. At 60 pixels
        // per unit on 1280 by 720, a shape 2 right of and 1 above the camera lands at (760, 300).
        const float sx = (p.x + r->offset.x - center.x) * unit + w / 2;
        const float sy = h / 2 - (p.y + r->offset.y - center.y) * unit;
        SDL_SetRenderDrawColor(renderer_, channel(r->color.r), channel(r->color.g), channel(r->color.b),
                               channel(r->color.a));
        if (r->shape == ShapeRenderer::Shape::Circle) {
            fillCircle(renderer_, sx, sy, sw / 2);
        } else {
            SDL_FRect rect{sx - sw / 2, sy - sh / 2, sw, sh};
            SDL_RenderFillRectF(renderer_, &rect);
        }
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace platform
