// Cost of the 2D physics at the scale a run reaches: 300 bodies of which 50 move (the runner,
// zombies, falling pick-ups) over 250 static floor pieces, with and without the 200 box
// queries (ground, front and attack probes) a frame asks.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

using namespace platform;

namespace {

constexpr int kStatic = 250;
constexpr int kDynamic = 50;
constexpr int kGround = 10;
constexpr int kEnemy = 12;
constexpr float kStep = 0.02f;
constexpr float kSliceWidth = 2.0f;

// A level strip of floor slices with walking zombies on it, each with a solid box and a
// slightly larger trigger, as the game's templates give them.
struct Scene {
    Engine engine;
    PhysicsWorld world{&engine};

    Scene() {
        Log::setQuiet(true);
        engine.scenes().createScene("Bench");
        for (int i = 0; i < kStatic; ++i) {
            GameObject* slice = GameObject::create("Slice");
            slice->setLayer(kGround);
            slice->transform().setPosition({i * kSliceWidth, -0.5f, 0});
            slice->addComponent<BoxCollider2D>()->setSize({kSliceWidth, 1});
        }
        for (int i = 0; i < kDynamic; ++i) {
            GameObject* z = GameObject::create("Zombie");
            z->setLayer(kEnemy);
            z->transform().setPosition({5.0f + i * 9.0f, 1.0f, 0});
            auto* rb = z->addComponent<Rigidbody2D>();
            rb->setFreezeRotation(true);
            rb->setVelocity({-1.5f, 0});
            z->addComponent<BoxCollider2D>()->setSize({0.8f, 1.8f});
            auto* trigger = z->addComponent<BoxCollider2D>();
            trigger->setSize({1.0f, 2.0f});
            trigger->setTrigger(true);
        }
        for (int i = 0; i < 50; ++i)  // let everything land first
            world.simulate(kStep);
    }

    // Probes along the level: ground checks under feet, front checks and wider attack boxes.
    size_t queries(int count) {
        size_t hits = 0;
        std::vector<Collider2D*> found;
        const LayerMask ground = LayerMask::of({kGround});
        const LayerMask enemies = LayerMask::of({kEnemy});
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(i % kStatic) * kSliceWidth + 0.3f;
            switch (i % 4) {
                case 0:
                case 1:
                    hits += Physics2D::overlapBox({x, 0.05f}, {0.8f, 0.1f}, 0, ground) ? 1 : 0;
                    break;
                case 2:
                    hits += Physics2D::overlapBox({x, 1}, {1, 0.02f}, 0, ground) ? 1 : 0;
                    break;
                default:
                    hits += Physics2D::overlapBoxAll({x, 1}, {4, 2}, 0, enemies, found);
                    break;
            }
        }
        return hits;
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Scene scene;
    const int queries = static_cast<int>(state.range(0));
    for (auto _ : state) {
        scene.world.simulate(kStep);
        benchmark::DoNotOptimize(scene.queries(queries));
    }
    state.counters["bodies"] = static_cast<double>(scene.world.bodyCount());
}
// 0 queries is the baseline the query load is compared with.
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_BoxQueriesOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.queries(200));
}
BENCHMARK(BM_BoxQueriesOnly)->Unit(benchmark::kMicrosecond);

// A whole engine frame of 1/60 s with the world registered (0 or 1 fixed steps a frame).
void BM_FrameWithPhysics(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.engine.frame();
        benchmark::DoNotOptimize(scene.queries(200));
    }
}
BENCHMARK(BM_FrameWithPhysics)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrameBaseline(benchmark::State& state) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Bench");
    for (auto _ : state)
        engine.frame();
}
BENCHMARK(BM_EmptyFrameBaseline);

}  // namespace
