/*
 * Puts zombies from the bundle's template and a bare runner into a small physics world, then
 * checks how a touch kills, when the walk is decided, what a kill leaves behind and how looks are
 * shared out. The fixture keeps the run manager from stepping zombies, so engine frames alone
 * drive them, and tests call ImpactPlayer or Kill directly. Chance is fixed by loading named
 * random streams before the step that draws from them. The last two tests need no level: they
 * drive SpecialChance by hand through Reset, Spawn and Tick.
 */
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "../level/LevelFixture.h"
#include "audio/SoundManager.h"
#include "economy/AchievementsManager.h"
#include "enemies/HordeInfo.h"
#include "enemies/SpecialChance.h"
#include "enemies/Zombie.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/PlayerController.h"

using namespace tobrin;
using platform::GameObject;
using platform::Vec3;

namespace {

// Zombies from the scene bundle's template on a strip of ground, a bare runner beside them.
class ZombieTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        platform::TextAsset* layers = store->openNow("scene")->load<platform::TextAsset>("Layers");
        ASSERT_TRUE(layers);
        // The layer table has to be loaded before the ground asks for its layer by name further
        // down.
        platform::Layers::load(nlohmann::json::parse(layers->text));
        world = std::make_unique<platform::PhysicsWorld>(engine.get());
        makeGenerator(6);
        seeds()->RandomizeClasses(6);
        gm->inGame = true;
        gm->stats.totalDistance = 120;  // past the first zombies' distance
        gm->currentPushScaling = 1;
        gm->zombieLoopUpdate = false;  // the run manager sleeps here: zombies step themselves
        sounds = GameObject::create("Sounds")->addComponent<SoundManager>();
        GameObject* a = GameObject::create("Achievements");
        achievementsInstance.set(a->addComponent<AchievementsManager>());
        GameObject* ground = GameObject::create("Ground");
        ground->setLayer(platform::Layers::nameToLayer("Ground"));
        // Centred at y -0.5 with a height of 1, the box has its top at y 0, the height at which
        // makeZombie places zombies. It covers x from -50 to 150, which takes in the positions the
        // tests use.
        ground->transform().setPosition({50, -0.5f, 0});
        ground->addComponent<platform::BoxCollider2D>()->setSize({200, 1});
    }
    void TearDown() override {
        // The physics world was built with a pointer to the engine, so it goes before the base
        // fixture is torn down.
        world.reset();
        LevelTest::TearDown();
    }
    // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    // Null comes back if nothing could be instantiated.
    Zombie* makeZombie(float x) {
        platform::TemplateAsset* t = horde->ZombieTemplate();
        EXPECT_TRUE(t);
        GameObject* g = platform::Templates::instantiate(t, {x, 0, 0}, {0, 0, 0});
        return g ? g->getComponent<Zombie>() : nullptr;
    }
    // Also makes the new runner the current player and points runnerCollider at its box, so after
    // a second call both refer to the later runner.
    PlayerController* makeRunner(float x, float y = 0) {
        GameObject* g = GameObject::create("Runner");
        g->setTag("Player");
        g->setLayer(8);
        g->transform().setPosition({x, y, 0});
        auto* body = g->addComponent<platform::Rigidbody2D>();
        // Without gravity the runner stays at the height a case gives it instead of dropping to
        // the ground.
        body->setGravityScale(0);
        runnerCollider = g->addComponent<platform::BoxCollider2D>();
        PlayerController* p = g->addComponent<PlayerController>();
        playerInstance.set(p);
        return p;
    }
    static bool hasChild(GameObject* g, const std::string& name) {
        for (size_t i = 0; i < g->childCount(); ++i)
            if (g->child(i)->name() == name)
                return true;
        return false;
    }

    std::unique_ptr<platform::PhysicsWorld> world;
    SoundManager* sounds = nullptr;
    platform::BoxCollider2D* runnerCollider = nullptr;
};

TEST_F(ZombieTest, EveryTouchKillsAndTheWayItTouchesDecidesTheOutcome) {
    struct Case {
        const char* name;
        float runnerY;  // above the zombie's feet
        float fallSpeed;
        bool dashing;
        bool walker;
        float slowDown;  // taken off velocityH
        const char* word;
    } cases[] = {
        {"stomp", 2.5f, -4, false, false, 0, "BOING"},
        {"rising onto it is a side hit", 2.5f, 3, false, false, 0.3f, "WHACK"},
        {"side", 0.5f, 0, false, false, 0.3f, "WHACK"},
        {"side, walker", 0.5f, 0, false, true, 0.6f, "WHACK"},
        {"dash", 0.5f, 0, true, false, 0, "WHACK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zombie walks when this percentage is at least the number drawn, so -1 rules out even a
        // draw of 0, which 0 would let through.
        gm->walkerZombiePercent = c.walker ? 100 : -1;
        Zombie* z = makeZombie(40);
        PlayerController* runner = makeRunner(39, c.runnerY);
        engine->run(2);  // the walk decision is made: the runner is in reach
        ASSERT_TRUE(z->TypeChecked());
        ASSERT_EQ(z->Walker(), c.walker);
        // Speeds are set after the frames have run and right before the touch, so that no step can
        // change them in between.
        runner->rb2D->setVelocity({0, c.fallSpeed});
        runner->pushKill = c.dashing;
        runner->velocityH = 10;
        runner->velocityV = 0;
        // A copy taken before the touch: the counters run on through all the cases, so each case
        // checks only its own increase.
        const auto stats = gm->stats;
        z->ImpactPlayer(runnerCollider);
        EXPECT_TRUE(z->beenKilled);
        EXPECT_TRUE(hasChild(z->gameObject(), c.word));
        EXPECT_FLOAT_EQ(runner->velocityH, 10 - c.slowDown);
        const bool stomp = std::string(c.word) == "BOING";
        EXPECT_EQ(runner->velocityV, stomp ? z->killImpulse : 0);
        EXPECT_EQ(gm->stats.bounceKills, stats.bounceKills + (stomp ? 1 : 0));
        EXPECT_EQ(gm->stats.dashKills, stats.dashKills + (c.dashing ? 1 : 0));
        // Only the three hits that slow the runner count as contact kills; the stomp and the dash
        // have counters of their own.
        EXPECT_EQ(gm->stats.contactKills, stats.contactKills + (c.slowDown > 0 ? 1 : 0));
        if (c.dashing) {
            EXPECT_TRUE(z->beenImpulsed);
            const platform::Vec2 v =
                z->gameObject()->getComponent<platform::Rigidbody2D>()->velocity();
            EXPECT_EQ(v.x, 8);
            EXPECT_EQ(v.y, 4);
        }
        // A second touch of the same zombie does nothing more.
        z->ImpactPlayer(runnerCollider);
        // For a plain side hit this stays 9.7; a second deduction would make it 9.4.
        EXPECT_FLOAT_EQ(runner->velocityH, 10 - c.slowDown);
        GameObject::destroy(z->gameObject());
        GameObject::destroy(runner->gameObject());
        // Lets the destruction take effect before the next case builds its own pair.
        engine->frame();
    }
    const auto counted = record.achievements();
    // One for each of the five cases, so the repeated touches added none.
    EXPECT_EQ(std::count(counted.begin(), counted.end(), "Stop The Apocalypse"), 5);
}

TEST_F(ZombieTest, TheWalkIsDecidedOnceWhenTheRunnerFirstComesWithinEightUnits) {
    gm->walkerZombiePercent = 30;
    setStream("Zombie Run", {10, 80, 55});
    Zombie* z = makeZombie(60);
    PlayerController* runner = makeRunner(40);
    engine->run(5);
    // The runner is 20 units away here, well out of reach.
    EXPECT_FALSE(z->TypeChecked());
    EXPECT_EQ(nextRaw("Zombie Run"), 10) << "no draw while the runner is far";
    // The check above took the 10 off the stream, so it is loaded afresh before the runner moves
    // to 7.5 units from the zombie, just within reach.
    setStream("Zombie Run", {10, 80, 55});
    runner->transform().setPosition({52.5f, 0, 0});
    engine->run(30);
    EXPECT_TRUE(z->TypeChecked());
    EXPECT_TRUE(z->Walker()) << "30 >= 10";
    // A second draw during the 30 frames would have used up the 80 and left 55 here.
    EXPECT_EQ(nextRaw("Zombie Run"), 80) << "one draw, not one per frame";
    EXPECT_LT(z->transform().position().x, 60) << "a walker shambles at the runner";
    EXPECT_FLOAT_EQ(z->playerVelocityReduction, 0.6f);
}

TEST_F(ZombieTest, ADeadZombieOnTheGroundStopsAndLosesItsColliders) {
    gm->walkerZombiePercent = 100;
    // Five units from the runner, so the walk is decided within the frames that follow and there
    // is a speed for the kill to stop.
    Zombie* z = makeZombie(45);
    makeRunner(40);
    engine->run(10);
    ASSERT_TRUE(z->Walker());
    z->Kill();
    engine->run(3);
    const auto* body = z->gameObject()->getComponent<platform::Rigidbody2D>();
    EXPECT_EQ(body->velocity().x, 0);
    for (auto* c : z->gameObject()->getComponentsInChildren<platform::BoxCollider2D>(true))
        EXPECT_FALSE(c->enabled());
}

TEST_F(ZombieTest, NoTwoZombiesShareALookAndAFullHordePlacesNoMore) {
    const size_t looks = horde->LookNames().size();
    ASSERT_GE(looks, 8u);
    std::vector<Zombie*> zombies;
    std::set<std::string> worn;
    for (size_t i = 0; i < looks; ++i) {
        zombies.push_back(makeZombie(60 + 2.0f * static_cast<float>(i)));
        worn.insert(zombies.back()->ZombieNameInUse());
    }
    // As many different names as zombies means no look was given out twice.
    EXPECT_EQ(worn.size(), looks);
    EXPECT_FALSE(horde->CanSpawn());
    // A search that kept drawing until it met a free look would never return here.
    EXPECT_GE(horde->RandomInt(), 0) << "answers at once when every look is taken";

    Block* b = cityBlock(1);
    b->zombieRatio = 100;
    // With the ratio at 100 and zeros in the stream, the full horde is what keeps the block empty;
    // the same settings place a zombie further down once a look is free.
    setStream("Spawn Zombie", {0, 0, 0});
    b->GenerateZombies(-1000);
    EXPECT_TRUE(b->placedZombies.empty());

    // Copied before the zombie is destroyed, to compare with the look of its successor.
    const std::string freed = zombies[3]->ZombieNameInUse();
    GameObject::destroy(zombies[3]->gameObject());
    engine->frame();
    EXPECT_TRUE(horde->CanSpawn());
    setStream("Spawn Zombie", {0, 0, 0});
    b->GenerateZombies(-1000);
    ASSERT_EQ(b->placedZombies.size(), 1u) << "one look free, one zombie";
    EXPECT_EQ(b->placedZombies[0]->getComponent<Zombie>()->ZombieNameInUse(), freed);
}

TEST(SpecialChanceTest, OneInChanceRequestsSpawnAndTheSpacingShrinksAfterTheFirst) {
    SpecialChance c;
    c.chance = 3;
    c.removeDelay = 60;
    c.Reset();
    std::vector<bool> answers;
    for (int i = 0; i < 7; ++i)
        answers.push_back(c.Spawn());
    // With a chance of 3 the first request spawns and then every third one: requests 1, 4 and 7.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, true, false, false, true}));
    // 119 ticks of half a second make 59.5 s, just short of the 60 s delay, so the spacing must
    // still be 3; the next tick reaches 60 and takes one off.
    for (int i = 0; i < 119; ++i)
        c.Tick(0.5f);
    EXPECT_EQ(c.gameChance, 3);
    c.Tick(0.5f);
    EXPECT_EQ(c.gameChance, 2) << "60 s after the first spawn";
}

TEST(SpecialChanceTest, ASpacingThatShrinksBelowTheCycleStillComesBack) {
    SpecialChance c;
    c.chance = 4;
    c.removeDelay = 1;
    c.Reset();
    EXPECT_TRUE(c.Spawn());
    EXPECT_FALSE(c.Spawn());
    EXPECT_FALSE(c.Spawn());  // current is 3
    for (int i = 0; i < 3; ++i)
        c.Tick(1.0f);  // spacing 4 → 1
    ASSERT_EQ(c.gameChance, 1);
    // The count already stands at 3 while the spacing has dropped to 1. The cycle must still end
    // although its count is past the new spacing: one more refusal, then a spawn.
    EXPECT_FALSE(c.Spawn()) << "the cycle in progress ends";
    EXPECT_TRUE(c.Spawn());
    EXPECT_TRUE(c.Spawn()) << "with a spacing of 1 every request spawns";
    c.Tick(1.0f);
    // A spacing of 0 has to act like 1, with every request spawning.
    ASSERT_EQ(c.gameChance, 0);
    EXPECT_TRUE(c.Spawn());
    EXPECT_TRUE(c.Spawn());
}

}  // namespace
