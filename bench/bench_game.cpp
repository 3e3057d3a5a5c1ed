// The whole game headless, driven by the simulation's bot to 0, 1,000 and 3,000 m and timed
// there with the bot still playing, frame by frame beside a plain Box2D world of the same
// shape stepped the same way and asked the same queries: the floor the frame is compared with.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BotGame.h"
#include "bench/Box2dTap.h"
#include "bench/PlainWorld.h"
#include "level/BlockManager.h"
#include "platform/physics/Collider2D.h"
#include "services/DataManager.h"

using namespace platform;
using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

// The plain world is copied from the game's every this many frames, so that it keeps the
// shape of the level the runner is in.
constexpr int kSegmentFrames = 120;

// A copy of the game's world and the Box2D calls of the frames after it.
struct Segment {
    std::unique_ptr<PlainWorld> world;
    std::vector<TapFrame> frames;
};

// The game's Box2D calls over the frames to be timed, with copies of its world.
struct Recording {
    std::vector<Segment> segments;
    uint64_t steps = 0, queries = 0, rays = 0;
    float step = 0;
    int velocityIterations = 0, positionIterations = 0;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The same fixed work every call (about 10 us, in registers and the first cache): the spread
// of its times is the machine's own, which no frame can beat.
uint64_t fixedWork() {
    uint64_t x = 88172645463325252ull, sum = 0;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        sum += x % 1009;
    }
    return sum;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// The bot's own queries are the player's, not the game's: Box2D answers them unseen.
void decide(BotGame& game) {
    Box2dTap::passThrough(true);
    game.decide();
    Box2dTap::passThrough(false);
}

std::unordered_set<const void*> liveColliders(Engine& engine) {
    std::unordered_set<const void*> found;
    for (Collider2D* c : engine.all<Collider2D>())
        found.insert(c);
    return found;
}

// Plays `frames` frames from `metres` on the first benchmark seed the bot gets through them
// on, recording Box2D's calls and copying the world every kSegmentFrames frames.
bool record(int metres, int64_t frames, Recording& rec, int32_t& seed, std::string& why) {
    for (int32_t s : kBenchSeeds) {
        BotGame game(s);
        std::string reason;
        if (!game.driveTo(metres, reason) || !Box2dTap::world()) {
            why +=
                std::string(why.empty() ? "" : "; ") + "seed " + std::to_string(s) + ": " + reason;
            continue;
        }
        rec = Recording();
        rec.step = Box2dTap::stepSeconds();
        rec.velocityIterations = Box2dTap::velocityIterations();
        rec.positionIterations = Box2dTap::positionIterations();
        for (int64_t i = 0; i < frames && game.running(); ++i) {
            if (i % kSegmentFrames == 0) {
                if (!rec.segments.empty())
                    rec.segments.back().frames = Box2dTap::stopRecording();
                rec.segments.push_back(
                    {std::make_unique<PlainWorld>(*Box2dTap::world(), liveColliders(game.engine())),
                     {}});
                Box2dTap::startRecording();
            }
            Box2dTap::beginFrame();
            decide(game);
            game.step();
        }
        rec.segments.back().frames = Box2dTap::stopRecording();
        if (!game.running()) {
            why += (why.empty() ? "seed " : "; seed ") + std::to_string(s) + ": the run ended at " +
                   std::to_string(static_cast<int>(game.distance())) +
                   " m, before the timed frames were over";
            continue;
        }
        for (const Segment& g : rec.segments)
            for (const TapFrame& f : g.frames) {
                rec.steps += static_cast<uint64_t>(f.steps);
                rec.queries += f.queries.size();
                rec.rays += f.rays.size();
            }
        seed = s;
        return true;
    }
    return false;
}

// Argument: the distance; the frames timed there are the benchmark's iterations. The run is
// played twice: once recorded (Box2D's calls and copies of the world), once timed. Each timed
// frame of the game is followed by the same frame of the plain world (copied from the game's
// at most 120 frames earlier, stepped as often, with the same step length and iterations, and
// asked the same box queries and rays), so that both see the same load on the machine. The
// benchmark's time is the game's frame alone.
void BM_GameFrame(benchmark::State& state) {
    const int metres = static_cast<int>(state.range(0));
    int32_t seed = 0;
    std::string why;
    Recording rec;
    if (!record(metres, state.max_iterations, rec, seed, why)) {
        state.SkipWithError(("the bot does not get to " + std::to_string(metres) +
                             " m and on for the timed frames: " + why)
                                .c_str());
        return;
    }
    BotGame game(seed);
    if (!game.driveTo(metres, why)) {
        state.SkipWithError(("the timed run played differently: " + why).c_str());
        return;
    }
    const double startMetres = game.distance();

    std::vector<double> frameUs, plainFrameUs, fixedUs;
    frameUs.reserve(static_cast<size_t>(state.max_iterations));
    double plainStep = 0, plainQueries = 0;
    size_t segment = 0, frame = 0;
    Box2dTap::resetCounts();
    game.engine().setProfiling(true);
    for (auto _ : state) {
        decide(game);
        const Clock::time_point t0 = Clock::now();
        game.step();
        const Clock::time_point t1 = Clock::now();
        state.SetIterationTime(seconds(t1 - t0));
        frameUs.push_back(seconds(t1 - t0) * 1e6);

        while (frame == rec.segments[segment].frames.size()) {
            segment = (segment + 1) % rec.segments.size();
            frame = 0;
        }
        PlainWorld& world = *rec.segments[segment].world;
        if (frame == 0)
            world.restore();
        const TapFrame& f = rec.segments[segment].frames[frame++];
        const Clock::time_point p0 = Clock::now();
        for (int i = 0; i < f.steps; ++i)
            world.step(rec.step, rec.velocityIterations, rec.positionIterations);
        const Clock::time_point p1 = Clock::now();
        benchmark::DoNotOptimize(world.ask(f));
        const Clock::time_point p2 = Clock::now();
        plainStep += seconds(p1 - p0);
        plainQueries += seconds(p2 - p1);
        plainFrameUs.push_back(seconds(p2 - p0) * 1e6);
        benchmark::DoNotOptimize(fixedWork());
        fixedUs.push_back(seconds(Clock::now() - p2) * 1e6);
    }
    const Engine::PhaseTimes t = game.engine().phaseTimes();
    game.engine().setProfiling(false);
    if (!game.running()) {
        state.SkipWithError(("the run ended at " + std::to_string(int(game.distance())) +
                             " m while frames were timed")
                                .c_str());
        return;
    }
    const TapCounts& c = Box2dTap::counts();
    if (c.steps != rec.steps || c.queries != rec.queries || c.rays != rec.rays) {
        state.SkipWithError("the timed run asked Box2D other than the recorded one");
        return;
    }

    const double n = static_cast<double>(std::max<uint64_t>(1, t.frames));
    auto perFrameUs = [n](double s) { return s * 1e6 / n; };
    double sum = 0;
    for (double us : frameUs)
        sum += us;
    const double meanUs = sum / static_cast<double>(frameUs.size());
    const double p50 = percentile(frameUs, 0.5), p99 = percentile(frameUs, 0.99);
    const double plainStepUs = perFrameUs(plainStep),
                 plainUs = perFrameUs(plainStep + plainQueries);
    const double physicsUs = perFrameUs(t.fixedSteps);
    const PlainWorld& world = *rec.segments.front().world;
    state.counters["seed"] = seed;
    state.counters["metres"] = startMetres;
    state.counters["metres_end"] = game.distance();
    // The goals: the whole frame against the plain world's frame (its steps, queries and
    // rays), the physics phase against its steps alone, the slow frames against the median.
    state.counters["frame_us"] = meanUs;
    state.counters["plain_frame_us"] = plainUs;
    state.counters["plain_step_us"] = plainStepUs;
    state.counters["plain_queries_us"] = perFrameUs(plainQueries);
    state.counters["frame_over_plain"] = meanUs / plainUs;
    state.counters["physics_over_plain_step"] = plainStepUs > 0 ? physicsUs / plainStepUs : 0;
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["p99_over_p50"] = p99 / p50;
    // The same ratio for the plain world's frames: how much of the tail is the machine's.
    const double plainP50 = percentile(plainFrameUs, 0.5);
    state.counters["plain_p99_over_p50"] =
        plainP50 > 0 ? percentile(plainFrameUs, 0.99) / plainP50 : 0;
    const double fixedP50 = percentile(fixedUs, 0.5);
    state.counters["fixed_work_us"] = fixedP50;
    state.counters["fixed_work_p99_over_p50"] =
        fixedP50 > 0 ? percentile(fixedUs, 0.99) / fixedP50 : 0;
    state.counters["frames_over_3x_p50"] = static_cast<double>(
        std::count_if(frameUs.begin(), frameUs.end(), [p50](double us) { return us > 3 * p50; }));
    state.counters["max_us"] = *std::max_element(frameUs.begin(), frameUs.end());
    // The frame by phase, and Box2D's own step inside the physics phase.
    state.counters["physics_us"] = physicsUs;
    state.counters["box2d_step_us"] = perFrameUs(c.stepSeconds);
    state.counters["steps_us"] = perFrameUs(t.updates + t.lateUpdates + t.starts);
    state.counters["routines_us"] = perFrameUs(t.routines);
    state.counters["render_us"] = perFrameUs(t.render);
    state.counters["other_us"] = perFrameUs(t.beginFrame + t.endOfFrame);
    // The world's shape: what the game asked per frame and what its world held at the start.
    state.counters["steps_per_frame"] = static_cast<double>(c.steps) / n;
    state.counters["queries_per_frame"] = static_cast<double>(c.queries) / n;
    state.counters["rays_per_frame"] = static_cast<double>(c.rays) / n;
    state.counters["bodies"] = world.bodies;
    state.counters["dynamic"] = world.dynamicBodies;
    state.counters["fixtures"] = world.fixtures;
    state.counters["sensors"] = world.sensors;
    state.counters["unknown_layers"] = world.unknownLayers;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// At 3,000 m the bot's runs end soon after: fewer frames there.
BENCHMARK(BM_GameFrame)
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(1800)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrame)->Arg(3000)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// `--spikes[=METRES[,FRAMES]]`: instead of the benchmarks, plays seed 5 to METRES (1,000)
// and lists each of the next FRAMES (1,800) frames slower than three times their median, split
// by the engine's phases, to find what makes the slow frames.
int listSpikes(const std::string& arg) {
    int metres = 1000, frames = 1800;
    if (const size_t eq = arg.find('='); eq != std::string::npos)
        std::sscanf(arg.c_str() + eq + 1, "%d,%d", &metres, &frames);
    BotGame game(kBenchSeeds[0]);
    std::string why;
    if (!game.driveTo(metres, why)) {
        std::fprintf(stderr, "the bot does not get to %d m: %s\n", metres, why.c_str());
        return 1;
    }
    struct Row {
        int frame;
        double us, metres;
        Engine::PhaseTimes t;
        bool placed, saved;  // a block was placed, the game saved
    };
    // Marks for the frames the usual suspects ran in.
    auto blocks = []() -> const GameObject* {
        tobrin::BlockManager* b = tobrin::BlockManager::instance.get();
        const GameObject* c = b ? b->blockContainer.get() : nullptr;
        return c && c->childCount() > 0 ? c->child(c->childCount() - 1) : nullptr;
    };
    auto saves = [] {
        tobrin::DataManager* d = tobrin::DataManager::instance.get();
        return d ? d->gameSavesDone : 0;
    };
    std::vector<Row> rows;
    game.engine().setProfiling(true);
    Engine::PhaseTimes before{};
    Box2dTap::passThrough(true);
    for (int i = 0; i < frames && game.running(); ++i) {
        game.decide();
        const GameObject* lastBefore = blocks();
        const auto savesBefore = saves();
        const Clock::time_point t0 = Clock::now();
        game.step();
        const Clock::time_point t1 = Clock::now();
        const Engine::PhaseTimes now = game.engine().phaseTimes();
        Engine::PhaseTimes d{};
        d.beginFrame = now.beginFrame - before.beginFrame;
        d.starts = now.starts - before.starts;
        d.fixedSteps = now.fixedSteps - before.fixedSteps;
        d.updates = now.updates - before.updates;
        d.lateUpdates = now.lateUpdates - before.lateUpdates;
        d.routines = now.routines - before.routines;
        d.render = now.render - before.render;
        d.endOfFrame = now.endOfFrame - before.endOfFrame;
        rows.push_back({i, seconds(t1 - t0) * 1e6, game.distance(), d, blocks() != lastBefore,
                        saves() != savesBefore});
        before = now;
    }
    Box2dTap::passThrough(false);
    std::vector<double> us;
    for (const Row& r : rows)
        us.push_back(r.us);
    double sum = 0;
    for (double u : us)
        sum += u;
    const double p50 = percentile(us, 0.5);
    std::printf("seed %d from %d m: %zu frames, mean %.1f us, p50 %.1f, p99 %.1f, max %.1f\n",
                kBenchSeeds[0], metres, us.size(), us.empty() ? 0 : sum / double(us.size()), p50,
                percentile(us, 0.99), us.empty() ? 0 : *std::max_element(us.begin(), us.end()));
    std::printf(
        "frame      us      m  starts   fixed updates    late routines  begin    end  marks\n");
    int over = 0;
    for (const Row& r : rows) {
        if (r.us <= 3 * p50)
            continue;
        ++over;
        const auto u = [](double s) { return s * 1e6; };
        std::printf("%5d %7.1f %6.0f %7.1f %7.1f %7.1f %7.1f %7.1f %6.1f %6.1f  %s%s\n", r.frame,
                    r.us, r.metres, u(r.t.starts), u(r.t.fixedSteps), u(r.t.updates),
                    u(r.t.lateUpdates), u(r.t.routines), u(r.t.beginFrame), u(r.t.endOfFrame),
                    r.placed ? "placed " : "", r.saved ? "saved" : "");
    }
    std::printf("frames over 3x the median: %d\n", over);
    if (const tobrin::BlockManager* b = tobrin::BlockManager::instance.get())
        std::printf(
            "coin patterns and zombies woken from copies built ahead: %d, built "
            "when placed: %d\n",
            b->prebuilt.taken, b->prebuilt.missed);
    if (const tobrin::BlockManager* b = tobrin::BlockManager::instance.get())
        std::printf("blocks placed from the one built ahead: %d, built when placed: %d\n",
                    b->placedFromAhead, b->placedFresh);
    for (const char* mark : {"placed", "saved"}) {
        std::vector<double> marked;
        for (const Row& r : rows)
            if (mark[0] == 'p' ? r.placed : r.saved)
                marked.push_back(r.us);
        std::printf("frames %s in: %zu, median %.1f us, max %.1f us\n", mark, marked.size(),
                    percentile(marked, 0.5),
                    marked.empty() ? 0 : *std::max_element(marked.begin(), marked.end()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--spikes", 0) == 0)
            return listSpikes(argv[i]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
