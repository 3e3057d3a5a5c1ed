// The engine's fixed costs per frame, each beside a baseline of the same run that holds only
// the part that has work to do; the ratio of the two is the cost of everything else:
//  - a physics sync over a level of still geometry with a few moving objects, against a sync
//    of the moving objects alone (still bodies should cost nothing);
//  - a frame over many components of which few have frame steps, against a frame of those
//    few alone (components without steps should cost nothing);
//  - the horde's ground probes as one search, against one raycast per figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"

using namespace platform;

namespace {

constexpr int kGround = 10;
constexpr int kPickUp = 14;
constexpr int kBlocks = 60;          // a stretch of level, as the block manager keeps it
constexpr int kPiecesPerBlock = 40;  // floor slices, walls, pick-up triggers
constexpr int kMoving = 20;          // the runner, zombies, the horde, flying coins

// Blocks of still level pieces under one root each, as templates build them.
void buildLevel(int blocks) {
    for (int b = 0; b < blocks; ++b) {
        GameObject* root = GameObject::create("Block");
        root->transform().setPosition({b * 20.0f, 0, 0});
        for (int i = 0; i < kPiecesPerBlock; ++i) {
            GameObject* piece = GameObject::create("Piece", root);
            const bool pickUp = i % 2 == 1;
            piece->setLayer(pickUp ? kPickUp : kGround);
            piece->transform().setLocalPosition({i * 0.5f, pickUp ? 2.0f : -0.5f, 0});
            auto* c = piece->addComponent<BoxCollider2D>();
            c->setSize({0.5f, pickUp ? 0.5f : 1.0f});
            c->setTrigger(pickUp);
        }
    }
}

std::vector<GameObject*> buildMovers() {
    std::vector<GameObject*> movers;
    for (int i = 0; i < kMoving; ++i) {
        GameObject* m = GameObject::create("Mover");
        m->transform().setPosition({i * 3.0f, 1, 0});
        m->addComponent<BoxCollider2D>()->setSize({0.8f, 1.8f});
        movers.push_back(m);
    }
    return movers;
}

// Moves every mover a little and pushes the changes to the world, once per iteration.
void syncLoop(benchmark::State& state, int blocks) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    PhysicsWorld world(&engine);
    buildLevel(blocks);
    std::vector<GameObject*> movers = buildMovers();
    world.syncTransforms();
    float x = 0;
    for (auto _ : state) {
        x += 0.01f;
        for (GameObject* m : movers)
            m->transform().setPosition({x, 1, 0});
        world.syncTransforms();
    }
    state.counters["bodies"] = static_cast<double>(world.bodyCount());
}

void BM_SyncMovingOnly(benchmark::State& state) {
    syncLoop(state, 0);
}
BENCHMARK(BM_SyncMovingOnly);

void BM_SyncOverStillLevel(benchmark::State& state) {
    syncLoop(state, kBlocks);
}
BENCHMARK(BM_SyncOverStillLevel);

// A light frame step.
struct Walker : Component {
    PLATFORM_COMPONENT(Walker, Component)
    void update() override { transform().translate({Time::deltaTime(), 0, 0}); }
};
// Most of a level's components: data and message handlers, no frame steps.
struct Holder : Component {
    PLATFORM_COMPONENT(Holder, Component)
};

void frameLoop(benchmark::State& state, int idle) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    for (int i = 0; i < 60; ++i)
        GameObject::create("Walker")->addComponent<Walker>();
    for (int i = 0; i < idle; ++i)
        GameObject::create("Holder")->addComponent<Holder>();
    engine.frame();
    for (auto _ : state)
        engine.frame();
    state.counters["components"] = static_cast<double>(engine.liveComponentCount());
}

void BM_FrameStepsOnly(benchmark::State& state) {
    frameLoop(state, 0);
}
BENCHMARK(BM_FrameStepsOnly);

void BM_FrameAmongIdleComponents(benchmark::State& state) {
    frameLoop(state, 2400);  // about the live count of a run
}
BENCHMARK(BM_FrameAmongIdleComponents);

// Five probes 10 units down from just above the floor, spread over 2 units, as the horde's
// grounded figures ask every frame.
struct ProbeScene {
    Engine engine;
    PhysicsWorld world{&engine};
    std::vector<Vec2> origins;
    LayerMask ground = LayerMask::of({kGround});

    ProbeScene() {
        Log::setQuiet(true);
        engine.scenes().createScene("Bench");
        buildLevel(kBlocks);
        world.syncTransforms();
        for (int i = 0; i < 5; ++i)
            origins.push_back({600.0f + i * 0.5f, 0.25f});
    }
};

void BM_ProbesOneRaycastEach(benchmark::State& state) {
    ProbeScene s;
    for (auto _ : state)
        for (Vec2 o : s.origins)
            benchmark::DoNotOptimize(Physics2D::raycast(o, {0, -1}, 10, s.ground));
}
BENCHMARK(BM_ProbesOneRaycastEach);

void BM_ProbesOneSearch(benchmark::State& state) {
    ProbeScene s;
    std::vector<bool> hits;
    for (auto _ : state) {
        Physics2D::raycastHits(s.origins, {0, -1}, 10, s.ground, hits);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ProbesOneSearch);

}  // namespace
