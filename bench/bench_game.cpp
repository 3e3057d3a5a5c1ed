// The whole game headless, driven by the simulation's bot to 0, 1,000 and 3,000 m and timed
// there with the bot still playing, beside a plain Box2D world of the same shape stepped the
// same way and asked the same queries (the floor the frame is compared with).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BotGame.h"
#include "bench/Box2dTap.h"
#include "bench/PlainWorld.h"
#include "platform/physics/Collider2D.h"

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

// One bot run at a distance, played twice: once recorded (copies of the world and every
// Box2D call of the frames to be timed), once timed; then its plain world.
struct Sample {
    std::vector<Segment> segments;
    uint64_t steps = 0, queries = 0, rays = 0;  // recorded
    float step = 0;
    int velocityIterations = 0, positionIterations = 0;
    double frameUs = 0, physicsUs = 0, p50Us = 0, p99Us = 0;
};

std::map<int, Sample>& samples() {
    static std::map<int, Sample> s;
    return s;
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

std::unordered_set<const void*> liveColliders(Engine& engine) {
    std::unordered_set<const void*> found;
    for (Collider2D* c : engine.all<Collider2D>())
        found.insert(c);
    return found;
}

// Plays `frames` frames from `metres` on the first benchmark seed the bot gets through them
// on, recording Box2D's calls and copying the world every kSegmentFrames frames.
bool record(int metres, int64_t frames, Sample& sample, int32_t& seed, std::string& why) {
    for (int32_t s : kBenchSeeds) {
        BotGame game(s);
        std::string reason;
        if (!game.driveTo(metres, reason) || !Box2dTap::world()) {
            why += "seed " + std::to_string(s) + ": " + reason + "; ";
            continue;
        }
        sample = Sample();
        sample.step = Box2dTap::stepSeconds();
        sample.velocityIterations = Box2dTap::velocityIterations();
        sample.positionIterations = Box2dTap::positionIterations();
        for (int64_t i = 0; i < frames && game.running(); ++i) {
            if (i % kSegmentFrames == 0) {
                if (!sample.segments.empty())
                    sample.segments.back().frames = Box2dTap::stopRecording();
                sample.segments.push_back(
                    {std::make_unique<PlainWorld>(*Box2dTap::world(), liveColliders(game.engine())),
                     {}});
                Box2dTap::startRecording();
            }
            Box2dTap::beginFrame();
            game.frame();
        }
        sample.segments.back().frames = Box2dTap::stopRecording();
        if (!game.running()) {
            why += "seed " + std::to_string(s) + ": the run ended at " +
                   std::to_string(static_cast<int>(game.distance())) +
                   " m, before the timed frames were over; ";
            continue;
        }
        for (const Segment& g : sample.segments)
            for (const TapFrame& f : g.frames) {
                sample.steps += static_cast<uint64_t>(f.steps);
                sample.queries += f.queries.size();
                sample.rays += f.rays.size();
            }
        seed = s;
        return true;
    }
    return false;
}

// Argument: the distance; the frames timed there are the benchmark's iterations.
void BM_GameFrame(benchmark::State& state) {
    const int metres = static_cast<int>(state.range(0));
    int32_t seed = 0;
    std::string why;
    Sample sample;
    if (!record(metres, state.max_iterations, sample, seed, why)) {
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

    std::vector<double> frameUs;
    frameUs.reserve(static_cast<size_t>(state.max_iterations));
    Box2dTap::resetCounts();
    game.engine().setProfiling(true);
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        game.frame();
        frameUs.push_back(microseconds(Clock::now() - t0));
    }
    const Engine::PhaseTimes t = game.engine().phaseTimes();
    game.engine().setProfiling(false);
    if (!game.running()) {
        state.SkipWithError(("the run ended at " + std::to_string(int(game.distance())) +
                             " m while frames were timed")
                                .c_str());
        return;
    }

    const double n = static_cast<double>(std::max<uint64_t>(1, t.frames));
    auto perFrameUs = [n](double seconds) { return seconds * 1e6 / n; };
    double sum = 0;
    for (double us : frameUs)
        sum += us;
    sample.frameUs = sum / static_cast<double>(frameUs.size());
    sample.physicsUs = perFrameUs(t.fixedSteps);
    sample.p50Us = percentile(frameUs, 0.5);
    sample.p99Us = percentile(frameUs, 0.99);
    const TapCounts& c = Box2dTap::counts();
    if (c.steps != sample.steps || c.queries != sample.queries || c.rays != sample.rays) {
        state.SkipWithError("the timed run asked Box2D other than the recorded one");
        return;
    }
    const PlainWorld& world = *sample.segments.front().world;
    state.counters["seed"] = seed;
    state.counters["metres"] = startMetres;
    state.counters["metres_end"] = game.distance();
    state.counters["p50_us"] = sample.p50Us;
    state.counters["p99_us"] = sample.p99Us;
    state.counters["p99_over_p50"] = sample.p99Us / sample.p50Us;
    state.counters["max_us"] = *std::max_element(frameUs.begin(), frameUs.end());
    state.counters["physics_us"] = sample.physicsUs;
    state.counters["box2d_step_us"] = perFrameUs(c.stepSeconds);
    state.counters["steps_us"] = perFrameUs(t.updates + t.lateUpdates + t.starts);
    state.counters["routines_us"] = perFrameUs(t.routines);
    state.counters["render_us"] = perFrameUs(t.render);
    state.counters["other_us"] = perFrameUs(t.beginFrame + t.endOfFrame);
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
    samples()[metres] = std::move(sample);
}

// The baseline: the plain world copied from the game at the same distance, stepped as the
// game's world was (the same steps per frame, step length and iterations) and asked the same
// box queries and rays, frame by frame: each copy plays the frames recorded after it.
void BM_GamePlainWorldFrame(benchmark::State& state) {
    const int metres = static_cast<int>(state.range(0));
    auto it = samples().find(metres);
    if (it == samples().end() || it->second.segments.empty()) {
        state.SkipWithError(("needs BM_GameFrame at " + std::to_string(metres) +
                             " m earlier in the same run (same filter)")
                                .c_str());
        return;
    }
    Sample& s = it->second;
    double stepSeconds = 0, querySeconds = 0;
    size_t segment = 0, frame = 0;
    uint64_t steps = 0, queries = 0, rays = 0;
    for (auto _ : state) {
        while (frame == s.segments[segment].frames.size()) {
            segment = (segment + 1) % s.segments.size();
            frame = 0;
        }
        PlainWorld& world = *s.segments[segment].world;
        if (frame == 0) {
            state.PauseTiming();
            world.restore();
            state.ResumeTiming();
        }
        const TapFrame& f = s.segments[segment].frames[frame++];
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < f.steps; ++i)
            world.step(s.step, s.velocityIterations, s.positionIterations);
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(world.ask(f));
        const Clock::time_point t2 = Clock::now();
        stepSeconds += std::chrono::duration<double>(t1 - t0).count();
        querySeconds += std::chrono::duration<double>(t2 - t1).count();
        steps += static_cast<uint64_t>(f.steps);
        queries += f.queries.size();
        rays += f.rays.size();
    }
    const PlainWorld& world = *s.segments.front().world;
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double stepUs = stepSeconds * 1e6 / n, queryUs = querySeconds * 1e6 / n;
    state.counters["step_us"] = stepUs;
    state.counters["queries_us"] = queryUs;
    state.counters["plain_frame_us"] = stepUs + queryUs;
    state.counters["steps_per_frame"] = static_cast<double>(steps) / n;
    state.counters["queries_per_frame"] = static_cast<double>(queries) / n;
    state.counters["rays_per_frame"] = static_cast<double>(rays) / n;
    state.counters["bodies"] = world.bodies;
    state.counters["fixtures"] = world.fixtures;
    // The ratios of the goals: the game's whole frame against this world's step with its
    // queries, the game's physics phase against this world's steps alone.
    state.counters["game_frame_us"] = s.frameUs;
    state.counters["frame_over_plain"] = s.frameUs / (stepUs + queryUs);
    state.counters["physics_over_plain_step"] = stepUs > 0 ? s.physicsUs / stepUs : 0;
    state.counters["p99_over_p50"] = s.p99Us / s.p50Us;
}

}  // namespace

// At each distance the game and then its plain world, so that each ratio is taken from two
// neighbouring measurements. At 3,000 m the bot's runs end soon after: fewer frames there.
[[maybe_unused]] static const bool registered = [] {
    const std::pair<int, benchmark::IterationCount> distances[] = {
        {0, 1800}, {1000, 1800}, {3000, 300}};
    for (const auto& [metres, frames] : distances) {
        benchmark::RegisterBenchmark("BM_GameFrame", BM_GameFrame)
            ->Arg(metres)
            ->Iterations(frames)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_GamePlainWorldFrame", BM_GamePlainWorldFrame)
            ->Arg(metres)
            ->Iterations(1800)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

BENCHMARK_MAIN();
