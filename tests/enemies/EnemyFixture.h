/*
 * Builds the small world in which special zombies are tested: a flat floor, real physics, camera
 * shake and sounds, with a runner and zombies made on request. SetUp prepares the world and the
 * empty `block`; a test then calls makeRunner, spawns templates under the block and steps frames
 * while it moves the runner. placeRunner and runnerBody go through the `runner` pointer, so
 * makeRunner has to come first.
 */
#pragma once
#include <memory>
#include <string>

#include "../level/LevelFixture.h"
#include "audio/SoundManager.h"
#include "core/Shake.h"
#include "enemies/BatZombie.h"
#include "enemies/BombZombie.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

// Special zombies from the scene bundle's templates on a flat floor, with a runner the test
// moves by hand (a kinematic body on the runner's layer) and the real physics.
class SpecialZombieTest : public LevelTest {
protected:
    static constexpr int kRunnerLayer = 8;
    static constexpr int kFloorLayer = 10;

    void SetUp() override {
        LevelTest::SetUp();
        platform::Bundle* scene = store->openNow("scene");
        ASSERT_TRUE(scene);
        platform::TextAsset* layers = scene->load<platform::TextAsset>("Layers");
        ASSERT_TRUE(layers);
        platform::Layers::load(nlohmann::json::parse(layers->text));
        world = std::make_unique<platform::PhysicsWorld>(engine.get());
        gm->inGame = true;
        gm->currentPushScaling = 1;
        gm->camShake = platform::GameObject::create("Camera")->addComponent<tobrin::Shake>();
        sounds = platform::GameObject::create("Sounds")->addComponent<tobrin::SoundManager>();
        platform::GameObject* floor = platform::GameObject::create("Floor");
        floor->setLayer(kFloorLayer);
        // The box is 1 high and centred at -0.5, so its top lies at y = 0. It reaches from x = -50
        // to x = 150, which limits how far the cases of a test can move along.
        floor->transform().setPosition({50, -0.5f, 0});
        floor->addComponent<platform::BoxCollider2D>()->setSize({200, 1});
        block = platform::GameObject::create("Block");
    }
    void TearDown() override {
        // The physics world was built on the engine's pointer, so it goes before the base class
        // takes its own set-up down.
        world.reset();
        LevelTest::TearDown();
    }
    // The runner standing at `x` on the floor, running at `velocityH`.
    tobrin::PlayerController* makeRunner(float x, float velocityH = 20) {
        platform::GameObject* g = platform::GameObject::create("Runner");
        g->setTag("Player");
        g->setLayer(kRunnerLayer);
        g->transform().setPosition({x, 0, 0});
        platform::Rigidbody2D* body = g->addComponent<platform::Rigidbody2D>();
        body->setBodyType(platform::Rigidbody2D::BodyType::Kinematic);
        platform::BoxCollider2D* c = g->addComponent<platform::BoxCollider2D>();
        c->setSize({0.8f, 1.6f});
        // Half the height of 1.6, so the feet are at the object's position and y = 0 means
        // standing on the floor.
        c->setOffset({0, 0.8f});
        runner = g->addComponent<tobrin::PlayerController>();
        runner->velocityH = velocityH;
        return runner;
    }
    platform::Rigidbody2D* runnerBody() const { return runner->rb2D.get(); }
    // Also replaces the velocity. Without the third argument the runner stands still, whatever he
    // did before.
    void placeRunner(float x, float y, platform::Vec2 velocity = {0, 0}) {
        runner->transform().setPosition({x, y, 0});
        runnerBody()->setVelocity(velocity);
    }
    // A template of the scene bundle made under the test's block.
    platform::GameObject* spawn(const std::string& name, platform::Vec3 at) {
        platform::TemplateAsset* t = abm->Load_GameObject_FromBundle(name, "scene");
        EXPECT_TRUE(t) << name;
        // A missing template fails the test but does not stop it, so the caller gets null and
        // should assert before using the result.
        return t ? platform::Templates::instantiate(t, at, {0, 0, 0}, block) : nullptr;
    }
    void destroyerOn() {
        platform::GameObject* g = platform::GameObject::create("Power-ups");
        g->setActive(false);
        // The manager has to be published as the instance first, because the next line reaches it
        // that way.
        powerUpsInstance.set(g->addComponent<tobrin::PowerUpManager>());
        tobrin::PowerUpManager::instance->activePowerUps = {"T Rex"};
    }
    // Steps frames until `done` holds; false when `limit` frames pass first.
    template <class F>
    bool frameUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            // Tested before the step, so a condition that already holds costs no frame. The check
            // after the loop covers the last frame.
            if (done())
                return true;
            engine->frame();
        }
        return done();
    }

    std::unique_ptr<platform::PhysicsWorld> world;
    tobrin::SoundManager* sounds = nullptr;
    tobrin::PlayerController* runner = nullptr;
    platform::GameObject* block = nullptr;
};
