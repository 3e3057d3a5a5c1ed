// A 1280 x 720 frame of the art as a run shows it (three backdrop layers, ground, props, coins,
// the hero's and the zombies' parts, some turned, the HUD's pictures: SVG sprites from three
// bundles, rasterised and packed on the first frame) against the same frame with every sprite
// as a flat quad in its colour, both in the same run, through the window's painter. Counters:
// microseconds per frame of each, their ratio, and the draw calls per frame of each.
//     build/bin/tobrin_bench --benchmark_filter=WindowArt
// (TOBRIN_ART_FRAME=F.png writes the art frame as a picture.)
// Argument 0 draws with SDL's software renderer into memory (no display needed); 1 with a
// hidden window's own renderer (under xvfb-run: the driver a window uses).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Bundle.h"
#include "platform/render/OffscreenCanvas.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// An outlined picture with a gradient, in the shape of its family.
std::string picture(int w, int h, const char* light, const char* dark, bool round) {
    const std::string W = std::to_string(w), H = std::to_string(h);
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + W + R"(" height=")" + H +
                    R"(" viewBox="0 0 )" + W + " " + H + R"(">)";
    s +=
        R"(<defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2=")" +
        H + R"("><stop offset="0" stop-color=")" + light + R"("/><stop offset="1" stop-color=")" +
        dark + R"("/></linearGradient></defs>)";
    if (round)
        s += R"(<ellipse cx=")" + std::to_string(w / 2) + R"(" cy=")" + std::to_string(h / 2) +
             R"(" rx=")" + std::to_string(w / 2 - 4) + R"(" ry=")" + std::to_string(h / 2 - 4) +
             R"(" fill=")"
             "url(#g)"
             R"( stroke="#1a1420" stroke-width="6"/>)";
    else
        s += R"(<rect x="4" y="4" width=")" + std::to_string(w - 8) + R"(" height=")" +
             std::to_string(h - 8) +
             R"(" rx="12" fill=")"
             "url(#g)"
             R"( stroke="#1a1420" stroke-width="6"/>)";
    s += R"(<path d="M 10 )" + std::to_string(h / 3) + " L " + std::to_string(w - 10) + " " +
         std::to_string(h / 4) +
         R"(" stroke="#ffffff" stroke-opacity="0.5" stroke-width="4" fill="none"/></svg>)";
    return s;
}

BundleArchive::Entries entries(const std::string& prefix, int count, int w, int h, bool round) {
    static const char* kLight[] = {"#f4c542", "#6ad1e3", "#e36a9a",
                                   "#8fe36a", "#c89af0", "#f08a4b"};
    static const char* kDark[] = {"#a0741c", "#2a6f84", "#7d2550", "#3f7d25", "#5d3a8a", "#8a3d12"};
    BundleArchive::Entries e;
    for (int i = 0; i < count; ++i) {
        const std::string svg = picture(w, h, kLight[i % 6], kDark[i % 6], round);
        e["sprites/" + prefix + " " + std::to_string(i) + ".svg"] = {svg.begin(), svg.end()};
    }
    return e;
}

struct Item {
    const SpriteAsset* sprite;
    Vec2 corners[4];
    Color flat;
};

void quad(std::vector<Item>& out, const SpriteAsset* s, float cx, float cy, float w, float h,
          float degrees, Color flat) {
    const float a = degrees * 3.14159265f / 180.0f, cs = std::cos(a), sn = std::sin(a);
    const Vec2 local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    Item it{s, {}, flat};
    for (int i = 0; i < 4; ++i)
        it.corners[i] = {cx + local[i].x * cs - local[i].y * sn,
                         cy + local[i].x * sn + local[i].y * cs};
    out.push_back(it);
}

// The frame, back to front.
std::vector<Item> frame(Bundle& zone, Bundle& scene, Bundle& hud) {
    std::vector<Item> items;
    auto z = [&](const char* p, int i) {
        return zone.load<SpriteAsset>(std::string(p) + " " + std::to_string(i));
    };
    auto s = [&](const char* p, int i) {
        return scene.load<SpriteAsset>(std::string(p) + " " + std::to_string(i));
    };
    const Color sky{0.4f, 0.6f, 0.8f, 1}, ground{0.4f, 0.3f, 0.2f, 1}, body{0.8f, 0.5f, 0.3f, 1};
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < 4; ++i)
            quad(items, z("Backdrop", layer), 160.0f + 320 * i, 260.0f + 60 * layer, 330,
                 420 - 80 * layer, 0, sky);
    for (int i = 0; i < 17; ++i)
        quad(items, z("Ground", i % 3), 40.0f + 80 * i, 660, 82, 120, 0, ground);
    for (int i = 0; i < 20; ++i)
        quad(items, z("Prop", i % 8), 60.0f + 64 * i, 560.0f - (i % 3) * 20, 90, 110,
             (i % 4) * 5.0f, ground);
    for (int i = 0; i < 40; ++i)
        quad(items, s("Coin", 0), 500.0f + 18 * i, 400.0f - 40 * std::sin(i * 0.3f), 26, 26, 0,
             {1, 0.8f, 0.2f, 1});
    // The horde (six figures of eight parts), three zombies of ten, the hero of twelve.
    for (int f = 0; f < 6; ++f)
        for (int p = 0; p < 8; ++p)
            quad(items, s("Zombie", p), 60.0f + 45 * f, 470.0f + 12 * (p % 4), 40, 60,
                 (p - 4) * 12.0f, body);
    for (int f = 0; f < 3; ++f)
        for (int p = 0; p < 10; ++p)
            quad(items, s("Zombie", p), 800.0f + 150 * f, 480.0f + 10 * (p % 5), 44, 64,
                 (p - 5) * 10.0f, body);
    for (int p = 0; p < 12; ++p)
        quad(items, s("Tobrin", p), 420.0f + 4 * (p % 3), 460.0f + 14 * (p % 6), 48, 70,
             (p - 6) * 15.0f, body);
    for (int i = 0; i < 10; ++i)
        quad(items, hud.load<SpriteAsset>("Icon " + std::to_string(i)), 60.0f + 80 * i, 50, 64, 64,
             0, {1, 1, 1, 1});
    return items;
}

void BM_WindowArtFrame(benchmark::State& state) {
    const auto kind =
        state.range(0) ? OffscreenCanvas::Kind::HiddenWindow : OffscreenCanvas::Kind::Software;
    auto canvas = OffscreenCanvas::create(1280, 720, kind);
    if (!canvas) {
        state.SkipWithError("no renderer to draw with (a hidden window needs xvfb-run)");
        return;
    }
    BundleArchive::Entries zoneFiles = entries("Backdrop", 3, 660, 840, false);
    zoneFiles.merge(entries("Ground", 3, 160, 240, false));
    zoneFiles.merge(entries("Prop", 8, 180, 220, false));
    BundleArchive::Entries sceneFiles = entries("Coin", 1, 52, 52, true);
    sceneFiles.merge(entries("Zombie", 10, 80, 120, true));
    sceneFiles.merge(entries("Tobrin", 12, 96, 140, true));
    Bundle zone("city", std::move(zoneFiles)), scene("scene", std::move(sceneFiles)),
        hud("general", entries("Icon", 10, 128, 128, true));
    const std::vector<Item> items = frame(zone, scene, hud);
    DisplaySdlPainter& painter = canvas->painter();
    auto drawArt = [&] {
        canvas->clear({0.2f, 0.2f, 0.25f, 1});
        for (const Item& it : items)
            painter.drawSpriteQuad(it.sprite, it.corners, {1, 1, 1, 1});
        canvas->finish();
    };
    auto drawFlat = [&] {
        canvas->clear({0.2f, 0.2f, 0.25f, 1});
        for (const Item& it : items)
            painter.fillPolygon(it.corners, 4, it.flat);
        canvas->finish();
    };
    // The first frame rasterises and packs: counted on its own, not in the timed frames.
    const Clock::time_point first = Clock::now();
    drawArt();
    const double firstFrame = std::chrono::duration<double>(Clock::now() - first).count();
    // TOBRIN_ART_FRAME=F.png keeps a picture of the frame, to look at.
    if (const char* path = std::getenv("TOBRIN_ART_FRAME")) {
        canvas->clear({0.2f, 0.2f, 0.25f, 1});
        for (const Item& it : items)
            painter.drawSpriteQuad(it.sprite, it.corners, {1, 1, 1, 1});
        canvas->read().writePng(path);
        canvas->finish();
    }
    drawFlat();
    double art = 0, flat = 0;
    int artCalls = 0, flatCalls = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        drawArt();
        artCalls = painter.lastFrameDrawCalls();
        Clock::time_point t1 = Clock::now();
        drawFlat();
        flatCalls = painter.lastFrameDrawCalls();
        Clock::time_point t2 = Clock::now();
        art += std::chrono::duration<double>(t1 - t0).count();
        flat += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations()) / 1e6;
    state.counters["sprites"] = static_cast<double>(items.size());
    state.counters["art_us"] = art / n;
    state.counters["flat_us"] = flat / n;
    state.counters["art_over_flat"] = flat > 0 ? art / flat : 0;
    state.counters["art_draw_calls"] = artCalls;
    state.counters["flat_draw_calls"] = flatCalls;
    state.counters["atlas_pages"] = painter.atlasPages();
    state.counters["first_art_frame_us"] = firstFrame * 1e6;
    state.SetLabel("renderer " + canvas->rendererName());
}

}  // namespace

BENCHMARK(BM_WindowArtFrame)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);
