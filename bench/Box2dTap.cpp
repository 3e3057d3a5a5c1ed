/*
 * Defines three b2World member functions inside the program, so that calls to them land here, are
 * noted, and then go on to the library's definitions found through dlsym. Counting runs whenever
 * pass-through is off; recording adds the details of a call to the last frame begun. The order is
 * startRecording(), then beginFrame() for each frame, then stopRecording() to take the frames
 * away. All state sits in file-level globals without locks, so stepping, querying and reading
 * belong on one thread.
 */
#include "bench/Box2dTap.h"

#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

b2World* g_world = nullptr;
bool g_passThrough = false;
float g_step = 0;
int g_velocity = 0, g_position = 0;
TapCounts g_counts;
bool g_recording = false;
std::vector<TapFrame> g_frames;

// The library's own definition of a symbol this program also defines.
void* library(const char* symbol) {
    // RTLD_NEXT searches only the objects loaded after this one. An ordinary lookup could find the
    // definitions below, which would then call themselves without end.
    void* f = dlsym(RTLD_NEXT, symbol);
    if (!f) {
        std::fprintf(stderr, "Box2D tap: the library has no %s\n", symbol);
        std::abort();
    }
    return f;
}

// Hands each fixture on to the game's callback and counts them.
class CountingQuery final : public b2QueryCallback {
public:
    explicit CountingQuery(b2QueryCallback* inner) : inner_(inner) {}
    bool ReportFixture(b2Fixture* f) override {
        ++reports;
        // The game's answer goes back unchanged, so the query ends where it would have ended
        // without the wrapper. Since `stopped` keeps the last answer, 3 reports with `stopped` set
        // mean that the third fixture ended the query.
        const bool more = inner_->ReportFixture(f);
        stopped = !more;
        return more;
    }
    int reports = 0;
    bool stopped = false;

private:
    b2QueryCallback* inner_;
};

TapFrame& frame() {
    // A call recorded before the first beginFrame() gets a frame of its own, because back() on an
    // empty vector is undefined.
    if (g_frames.empty())
        g_frames.emplace_back();
    return g_frames.back();
}

}  // namespace

b2World* Box2dTap::world() {
    return g_world;
}
float Box2dTap::stepSeconds() {
    return g_step;
}
int Box2dTap::velocityIterations() {
    return g_velocity;
}
int Box2dTap::positionIterations() {
    return g_position;
}
void Box2dTap::passThrough(bool on) {
    g_passThrough = on;
}
const TapCounts& Box2dTap::counts() {
    return g_counts;
}
void Box2dTap::resetCounts() {
    g_counts = {};
}
void Box2dTap::startRecording() {
    g_frames.clear();
    g_recording = true;
}
void Box2dTap::beginFrame() {
    if (g_recording)
        g_frames.emplace_back();
}
std::vector<TapFrame> Box2dTap::stopRecording() {
    g_recording = false;
    // After the move the contents of g_frames are unspecified; startRecording() clears them before
    // the next use.
    return std::move(g_frames);
}

}  // namespace bench

using namespace bench;

void b2World::Step(float timeStep, int32 velocityIterations, int32 positionIterations) {
    using Fn = void (*)(b2World*, float, int32, int32);
    // The mangled name must match the library's signature exactly. The member function is called
    // through a plain pointer with `this` as its first argument, and the static keeps the lookup
    // to one per program.
    static const Fn real = reinterpret_cast<Fn>(library("_ZN7b2World4StepEfii"));
    if (g_passThrough) {
        real(this, timeStep, velocityIterations, positionIterations);
        return;
    }
    // The pointer is not owned: what world() returns is usable only while the game keeps that
    // world alive.
    g_world = this;
    g_step = timeStep;
    g_velocity = velocityIterations;
    g_position = positionIterations;
    ++g_counts.steps;
    if (g_recording)
        ++frame().steps;
    real(this, timeStep, velocityIterations, positionIterations);
    // Box2D's profile is in milliseconds, so a step of 2.5 adds 0.0025 seconds. It is read after
    // the real step, which fills it in.
    g_counts.stepSeconds += static_cast<double>(GetProfile().step) / 1000.0;
}

void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const {
    using Fn = void (*)(const b2World*, b2QueryCallback*, const b2AABB&);
    static const Fn real =
        reinterpret_cast<Fn>(library("_ZNK7b2World9QueryAABBEP15b2QueryCallbackRK6b2AABB"));
    if (g_passThrough) {
        real(this, callback, aabb);
        return;
    }
    ++g_counts.queries;
    if (!g_recording) {
        real(this, callback, aabb);
        return;
    }
    // The wrapper is used only while recording; otherwise the game's callback goes to the library
    // directly. The entry is pushed after the query because its two results are known only then.
    CountingQuery counting(callback);
    real(this, &counting, aabb);
    frame().queries.push_back({aabb, counting.reports, counting.stopped});
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1,
                      const b2Vec2& point2) const {
    using Fn = void (*)(const b2World*, b2RayCastCallback*, const b2Vec2&, const b2Vec2&);
    static const Fn real =
        reinterpret_cast<Fn>(library("_ZNK7b2World7RayCastEP17b2RayCastCallbackRK6b2Vec2S4_"));
    if (g_passThrough) {
        real(this, callback, point1, point2);
        return;
    }
    ++g_counts.rays;
    if (g_recording)
        frame().rays.push_back({point1, point2});
    real(this, callback, point1, point2);
}
