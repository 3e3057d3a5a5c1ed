// The windowed frame at 1280 x 720, played by the bot at 1,000 m: the process's own CPU time
// per frame (the X server's is another process's and not counted) split into the game's code
// and the drawing. The game runs on the main thread; drawing is the main thread's time in the
// window's render (the world, the canvases, presenting) and every other thread's time (a
// software OpenGL driver rasterises on threads of its own). Needs a display:
//     xvfb-run -a -s "-screen 0 1280x720x24" build/bin/tobrin_bench_window
// SDL_RENDER_DRIVER=software measures SDL's own software renderer instead.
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

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Registered just before and just after the window: its render() marks the drawing's edges.
struct Mark final : EngineSystem {
    void render() override {
        cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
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
    game.engine().setProfiling(true);
    double processCpu = 0, mainCpu = 0, mainDrawCpu = 0, frameWall = 0, drawWall = 0;
    for (auto _ : state) {
        game.decide();  // the player, not the game: not timed
        const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double m0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const Clock::time_point w0 = Clock::now();
        game.step();
        mainCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - m0;
        processCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        frameWall += std::chrono::duration<double>(Clock::now() - w0).count();
        mainDrawCpu += after.cpu - before.cpu;
        drawWall += std::chrono::duration<double>(after.wall - before.wall).count();
    }
    if (!game.running()) {
        state.SkipWithError("the run ended while frames were timed");
        return;
    }
    const Engine::PhaseTimes t = game.engine().phaseTimes();
    game.engine().setProfiling(false);
    const double n = static_cast<double>(state.iterations()) / 1e6;  // to microseconds
    state.counters["seed"] = seed;
    const double gameCpu = mainCpu - mainDrawCpu, drawCpu = processCpu - gameCpu;
    state.counters["frame_cpu_us"] = processCpu / n;
    state.counters["game_cpu_us"] = gameCpu / n;
    state.counters["draw_cpu_us"] = drawCpu / n;
    state.counters["draw_main_thread_cpu_us"] = mainDrawCpu / n;
    state.counters["draw_other_threads_cpu_us"] = (processCpu - mainCpu) / n;
    state.counters["draw_share"] = processCpu > 0 ? drawCpu / processCpu : 0;
    state.counters["frame_wall_us"] = frameWall / n;
    state.counters["draw_wall_us"] = drawWall / n;
    // The drawing phase holds the other systems' render too (the interface's), counted above
    // as the game's.
    state.counters["render_phase_wall_us"] = t.render / n;
    state.counters["other_phases_wall_us"] = (t.beginFrame + t.starts + t.fixedSteps + t.updates +
                                              t.lateUpdates + t.routines + t.endOfFrame) /
                                             n;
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
