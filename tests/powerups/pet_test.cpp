/*
 * Tries out the two pets and the rocket: when they fire or dash, how a rocket flies and goes off,
 * and what stays behind when they leave. Each fixture test places its pets, rockets and zombies by
 * hand, then steps the engine for a set number of frames or until an awaited event. The results
 * are read from the objects, the run's stats, the recorded sounds and achievements, and the
 * scene's root objects by name. A last test, outside the fixture, writes a picture of the pets and
 * the rocket.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../core/TemplatePicture.h"
#include "../enemies/EnemyFixture.h"
#include "app/GameScene.h"
#include "economy/AchievementsManager.h"
#include "enemies/Zombie.h"
#include "level/AutoDestroy.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/window/SdlWindow.h"
#include "player/TobrinFollower.h"
#include "powerups/ActivePowerUp.h"
#include "powerups/JetpackDog.h"
#include "powerups/Projectile.h"
#include "powerups/SamuraiDog.h"

using namespace tobrin;
using platform::GameObject;
using platform::Vec3;

namespace {

// The two pets and the rocket from the scene bundle, beside a runner the test places by hand
// (a point to follow, its own collider off), among real zombies on a flat floor.
class PetTest : public SpecialZombieTest {
protected:
    void SetUp() override {
        SpecialZombieTest::SetUp();
        makeRunner(20, 0);
        runner->maxVelocityH = 0;  // the pets keep their places unless told otherwise
        for (platform::Collider2D* c : runner->gameObject()->getComponents<platform::Collider2D>())
            c->setEnabled(false);
        // A child of the runner, so the point moves with him, 1.5 behind and 2.5 above.
        GameObject* t = GameObject::create("Pet Target", runner->gameObject());
        t->transform().setLocalPosition({-1.5f, 2.5f, 0});
        runner->petTarget = t;
        achievements = GameObject::create("Achievements")->addComponent<AchievementsManager>();
        achievementsInstance.set(achievements);
    }
    // Summoned as the runner summons a pet: named after its power-up, following his pet
    // point, in the run's list of pets.
    template <class Pet>
    Pet* summon(const std::string& name) {
        TobrinFollower* f =
            TobrinFollower::Create(abm->Load_GameObject_FromBundle(name, "scene"), name,
                                   ActivePowerUp(name), runner->petTarget.get());
        // EXPECT with a return, since gtest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(f) << name;
        if (!f)
            return nullptr;
        gm->pets.emplace_back(f);
        engine->run(20);  // past the spawn effect
        return f->gameObject()->getComponent<Pet>();
    }
    Zombie* zombieAt(float x) {
        GameObject* g = spawn("Zombie", {x, 0, 0});
        return g ? g->getComponent<Zombie>() : nullptr;
    }
    // The scene bundle's rocket at `at`, turned `angle` degrees, flying and going off as told.
    Projectile* rocketAt(Vec3 at, float angle, ProjectileInfo::Movement m,
                         ProjectileInfo::Attack a) {
        platform::TemplateAsset* t = abm->Load_GameObject_FromBundle("Rocket", "scene");
        EXPECT_TRUE(t);
        GameObject* g = t ? platform::Templates::instantiate(t, at, {0, 0, angle}) : nullptr;
        Projectile* p = g ? g->getComponent<Projectile>() : nullptr;
        EXPECT_TRUE(p);
        if (p) {
            // Set before a frame runs, so the rocket flies by the test's values from its first
            // frame on.
            p->info.movement = m;
            p->info.attack = a;
        }
        return p;
    }
    // Looks at the scene's top level only, so smoke that is still a child of its rocket or dog
    // isn't found. An object already marked for destruction counts as gone, even while it's still
    // in the list.
    GameObject* rootNamed(const std::string& name) const {
        for (const auto& g : engine->scenes().activeScene()->roots())
            if (g->name() == name && !g->destroying())
                return g.get();
        return nullptr;
    }
    // Counts since the start of the record, so a test takes the difference between two calls.
    size_t slashes() const {
        const auto sounds = record.sounds();
        return std::count(sounds.begin(), sounds.end(), "SwordSlash");
    }
    bool counted(const std::string& achievement) const {
        const auto list = record.achievements();
        return std::find(list.begin(), list.end(), achievement) != list.end();
    }

    AchievementsManager* achievements = nullptr;
};

}  // namespace

TEST_F(PetTest, TheJetpackDogFiresOnlyOnceItsTimerIsDownAndTheRocketKillsTheZombieAhead) {
    gm->inGame = false;  // the dog hovers where it is
    JetpackDog* dog = summon<JetpackDog>("Jetpack Dog");
    ASSERT_TRUE(dog);
    // With the sweep off, the detector keeps the angle set next and the zombie stays in its sight.
    dog->detectorSweeping = false;
    dog->detector->transform().setLocalEulerAngles({0, 0, -45});  // at the ground ahead
    Zombie* zombie = zombieAt(22);
    ASSERT_TRUE(zombie);
    // Half a second is 30 frames: after 10 the dog has seen the zombie but must still hold its
    // fire.
    dog->shootTimer = 0.5f;
    engine->run(10);
    EXPECT_TRUE(dog->hit);
    EXPECT_FALSE(rootNamed("Rocket"));
    ASSERT_TRUE(frameUntil([&] { return rootNamed("Rocket") != nullptr; }, 60));
    EXPECT_FLOAT_EQ(rootNamed("Rocket")->getComponent<Projectile>()->info.speed,
                    dog->projectile.speed);
    ASSERT_TRUE(frameUntil([&] { return zombie->beenKilled; }, 60));
    EXPECT_EQ(gm->stats.rocketDogKills, 1);
    for (const char* a : {"Laika", "Canine Fury", "Eat This"})
        EXPECT_TRUE(counted(a)) << a;
    const auto sounds = record.sounds();
    EXPECT_TRUE(std::count(sounds.begin(), sounds.end(), dog->rocketShoot) == 1);
    ASSERT_TRUE(frameUntil([&] { return !rootNamed("Rocket"); }, 60));
    EXPECT_EQ(gm->stats.rocketDogKills, 1);  // one kill per zombie
}

TEST_F(PetTest, TheRocketMovesByTheOperationNamedAfterItsMovement) {
    using M = ProjectileInfo::Movement;
    struct Case {
        M movement;
        bool moves;
    };
    for (const Case c : {Case{M::Direct, true}, Case{M::Homing, false}, Case{M::Parabola, false}}) {
        Projectile* rocket = rocketAt({50, 5, 0}, 30, c.movement, ProjectileInfo::Attack::Impact);
        ASSERT_TRUE(rocket);
        engine->run(30);
        const Vec3 p = rocket->transform().position();
        // 30 frames are 0.5 s. At a speed of 10, for example, a direct rocket covers 5 units along
        // its 30 degrees: 4.33 in x and 2.5 in y. The other two movements leave it where it was
        // placed.
        const float d = c.moves ? rocket->info.speed * 0.5f : 0;
        EXPECT_NEAR(p.x, 50 + d * std::cos(30 * platform::kDegToRad), 0.05f);
        EXPECT_NEAR(p.y, 5 + d * std::sin(30 * platform::kDegToRad), 0.05f);
        EXPECT_FALSE(rocket->detonated);
        GameObject::destroy(rocket->gameObject());
        engine->frame();
    }
}

TEST_F(PetTest, TheRocketGoesOffOnTheFloorByTheOperationNamedAfterItsAttack) {
    using A = ProjectileInfo::Attack;
    struct Case {
        A attack;
        bool zombieDies;
    };
    for (const Case c : {Case{A::Impact, false}, Case{A::Explosion, true}}) {
        gm->stats.rocketDogKills = 0;
        Zombie* zombie = zombieAt(61.5f);  // within the blast, out of the rocket's box
        ASSERT_TRUE(zombie);
        // Turned by -90 degrees it flies straight down onto the floor, 1.5 units to the side of
        // the zombie.
        Projectile* rocket =
            rocketAt({60, 1.5f, 0}, -90, ProjectileInfo::Movement::Direct, c.attack);
        ASSERT_TRUE(rocket);
        // The rocket is destroyed while the test still watches it; the Ref then turns false, where
        // the plain pointer would dangle. That's why !ref is asked first.
        platform::Ref<Projectile> ref = rocket;
        ASSERT_TRUE(frameUntil([&] { return !ref || ref->detonated; }, 30));
        const bool blast = rootNamed("Rocket Explosion") != nullptr;
        EXPECT_EQ(blast, c.zombieDies);
        engine->run(2);
        EXPECT_FALSE(ref) << "destroyed a frame after going off";
        EXPECT_EQ(zombie->beenKilled, c.zombieDies);
        // beenImpulsed tells a death by the blast from one by touch; the next test sees a touched
        // zombie killed without it.
        EXPECT_EQ(zombie->beenImpulsed, c.zombieDies);
        EXPECT_EQ(gm->stats.rocketDogKills, c.zombieDies ? 1 : 0);
        EXPECT_TRUE(rootNamed("Smoke A")) << "its smoke stays behind to fade";
        GameObject::destroy(zombie->gameObject());
        // Gives the smoke and the blast time to go, as the next case looks for roots of the same
        // names.
        engine->run(40);
    }
}

TEST_F(PetTest, ARocketThatTouchesAZombieBeforeTheFloorKillsItAndFliesOn) {
    Zombie* zombie = zombieAt(43);
    ASSERT_TRUE(zombie);
    // Angle 0 at height 1 is level flight, so it meets the zombie 3 units ahead and not the floor.
    Projectile* rocket = rocketAt({40, 1, 0}, 0, ProjectileInfo::Movement::Direct,
                                  ProjectileInfo::Attack::Explosion);
    ASSERT_TRUE(rocket);
    engine->run(30);
    EXPECT_TRUE(zombie->beenKilled);
    EXPECT_FALSE(zombie->beenImpulsed);
    EXPECT_EQ(gm->stats.rocketDogKills, 1);
    EXPECT_FALSE(rocket->detonated);
    EXPECT_GT(rocket->transform().position().x, 46);
}

TEST_F(PetTest, TheSamuraiDogDashesThroughAZombieAheadAndOnlySlowsDuringItsCooldown) {
    SamuraiDog* dog = summon<SamuraiDog>("Samurai Dog");
    ASSERT_TRUE(dog);
    const float targetX = runner->petTarget->transform().position().x;
    // Set at the pet point's own x, so it has no distance to make up before the zombie appears in
    // front of it.
    dog->transform().setPosition({targetX, 0, 0});
    engine->run(2);
    ASSERT_FALSE(dog->pushing);
    Zombie* first = zombieAt(targetX + 2);
    ASSERT_TRUE(first);
    ASSERT_TRUE(frameUntil([&] { return dog->pushing; }, 10));
    const float dashFrom = dog->transform().position().x;
    ASSERT_TRUE(frameUntil([&] { return first->beenKilled; }, 10));
    EXPECT_EQ(gm->stats.samuraiDogKills, 1);
    for (const char* a : {"Slasher", "Shadow Dancer", "Shogun"})
        EXPECT_TRUE(counted(a)) << a;
    ASSERT_TRUE(frameUntil([&] { return !dog->pushing; }, 90));
    // pushDuration times pushVelocity is the full dash; a fifth is left as slack, since dashFrom
    // is read when the dash has already begun.
    EXPECT_GT(dog->transform().position().x - dashFrom,
              dog->pushDuration * dog->pushVelocity * 0.8f);

    // Within its cooldown: every frame it sees a zombie it slashes at the air and slows.
    GameObject::destroy(first->gameObject());  // the ray would stop at the dead one
    dog->transform().setPosition({targetX, 0, 0});
    engine->frame();
    Zombie* second = zombieAt(targetX + 2);
    ASSERT_TRUE(second);
    const size_t before = slashes();
    engine->run(5);
    EXPECT_EQ(slashes() - before, 5u);
    EXPECT_FALSE(dog->pushing);
    EXPECT_FALSE(second->beenKilled);
    ASSERT_TRUE(frameUntil([&] { return second->beenKilled; }, 90)) << "dashes once it may";
    EXPECT_EQ(gm->stats.samuraiDogKills, 2);
}

TEST_F(PetTest, DismissedPetsLeaveTheRunsListAndTheJetpackSmokeBehind) {
    gm->inGame = false;
    JetpackDog* jetpack = summon<JetpackDog>("Jetpack Dog");
    SamuraiDog* samurai = summon<SamuraiDog>("Samurai Dog");
    ASSERT_TRUE(jetpack && samurai);
    ASSERT_EQ(gm->pets.size(), 2u);
    // Started by hand so that RemovePet meets a dash in progress and has to end it.
    samurai->StartPush();
    ASSERT_TRUE(samurai->pushing);
    // RemovePet empties the list at once but the objects last until the next frame, so the plain
    // pointers may be read until then; these Refs show when they're gone.
    platform::Ref<JetpackDog> j = jetpack;
    platform::Ref<SamuraiDog> s = samurai;
    runner->RemovePet(samurai);
    EXPECT_FALSE(samurai->pushing);
    runner->RemovePet(jetpack);
    EXPECT_TRUE(gm->pets.empty());
    // Found as a root, so the smoke has been taken off the dog.
    GameObject* smoke = rootNamed("Jetpack Smoke");
    ASSERT_TRUE(smoke);
    auto* ps = smoke->getComponent<platform::ParticleSystem>();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(smoke->transform().localScale().x, 1);
    engine->frame();
    EXPECT_FALSE(j);
    EXPECT_FALSE(s);
    EXPECT_TRUE(rootNamed("Jetpack Smoke")) << "it fades out after the dog is gone";
}

TEST(PetPictures, WritesThePetsAndTheRocket) {
    WriteTemplatePicture("Tobrin pets", {4, 2.5f, -10}, 3.5f,
                         {{"Samurai Dog", {0, 0, 0}},
                          {"Jetpack Dog", {4, 3, 0}},
                          {"Rocket", {7, 4.5f, 0}},
                          {"Rocket Explosion", {9, 1, 0}}},
                         20,  // the pets pop in
                         "pets.png", [](GameObject* g) {
                             // Switched off so that it can't remove its object before the picture
                             // is taken.
                             if (AutoDestroy* a = g->getComponent<AutoDestroy>())
                                 a->setEnabled(false);
                             if (Projectile* p = g->getComponent<Projectile>())
                                 p->setEnabled(false);  // held in the picture
                         });
}
