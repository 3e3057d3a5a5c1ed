// The windowed frame at 1280 x 720, played by the bot at 1,000 m: the process's own CPU time
// per frame (the X server's is another process's and not counted) split into the game's code
// and the drawing phase (the window's render: the world, the canvases, presenting). Needs a
// display: xvfb-run -s "-screen 0 1280x720x24" build/bin/tobrin_bench_window
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>

#include "bench/BotGame.h"

using namespace platform;
using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Registered just before and just after the window: its render() marks the drawing's edges.
struct Mark final : EngineSystem {
    void render() override {
        cpu = processCpuSeconds();
        wall = Clock::now();
    }
    double cpu = 0;
    Clock::time_point wall;
};

constexpr int kWarmUpFrames = 30;

void BM_WindowFrame(benchmark::State& state) {
    const double metres = static_cast<double>(state.range(0));
    int32_t seed = 0;
    std::string why;
    if (!pickSeed(metres, kWarmUpFrames + state.max_iterations, seed, why)) {
        state.SkipWithError(("the bot does not get to " + std::to_string(int(metres)) +
                             " m and on for the timed frames: " + why)
                                .c_str());
        return;
    }
    BotGame game(seed, true);
    if (!game.windowOpen()) {
        state.SkipWithError("no window could be opened: run under xvfb-run");
        return;
    }
    if (!game.driveTo(metres, why)) {  // without drawing: the drawing does not steer the game
        state.SkipWithError(("the windowed bring-up played differently: " + why).c_str());
        return;
    }
    Mark before, after;
    game.drawing(true, &before, &after);
    for (int i = 0; i < kWarmUpFrames; ++i)
        game.frame();
    double frameCpu = 0, drawCpu = 0, frameWall = 0, drawWall = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const Clock::time_point w0 = Clock::now();
        game.frame();
        frameCpu += processCpuSeconds() - c0;
        frameWall += std::chrono::duration<double>(Clock::now() - w0).count();
        drawCpu += after.cpu - before.cpu;
        drawWall += std::chrono::duration<double>(after.wall - before.wall).count();
    }
    if (!game.running()) {
        state.SkipWithError("the run ended while frames were timed");
        return;
    }
    const double n = static_cast<double>(state.iterations()) / 1e6;  // to microseconds
    state.counters["seed"] = seed;
    state.counters["frame_cpu_us"] = frameCpu / n;
    state.counters["game_cpu_us"] = (frameCpu - drawCpu) / n;
    state.counters["draw_cpu_us"] = drawCpu / n;
    state.counters["draw_share"] = frameCpu > 0 ? drawCpu / frameCpu : 0;
    state.counters["frame_wall_us"] = frameWall / n;
    state.counters["draw_wall_us"] = drawWall / n;
    SDL_RendererInfo info{};
    SDL_Window* window = SDL_GetWindowFromID(1);
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    state.SetLabel(renderer && SDL_GetRendererInfo(renderer, &info) == 0
                       ? std::string("renderer ") + info.name
                       : "renderer unknown");
}

}  // namespace

BENCHMARK(BM_WindowFrame)->Arg(1000)->Iterations(600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
