/*
 * Runs the bat, bomb and Poppins zombies against a runner placed by hand and checks what a meeting
 * does to both sides: death, bounce, lost speed or thrown coins. A case typically spawns a zombie,
 * steps frames until it reaches the wanted state, places the runner relative to it and reads the
 * counters some frames later. Cases share the fixture's world, so they reset what the previous one
 * changed, destroy their zombie and often move on along x. The bats' random choice is seeded to
 * make it repeatable. The last test writes a picture instead.
 */
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "../core/TemplatePicture.h"
#include "EnemyFixture.h"
#include "app/GameScene.h"
#include "platform/base/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/window/SdlWindow.h"

using namespace tobrin;
using platform::GameObject;

namespace {

using BatState = BatZombie::BatState;

std::vector<BatZombie*> batsOf(GameObject* group) {
    return group->getComponentsInChildren<BatZombie>(true);
}

// Gives null until the group has made its choice, about a quarter second after it appears, so
// callers run 20 frames first.
BatZombie* chosenBat(GameObject* group) {
    for (BatZombie* b : batsOf(group))
        if (b->FallBat())
            return b;
    return nullptr;
}

// Counts direct children only; objects deeper in the tree are not included.
size_t childrenNamed(GameObject* parent, const std::string& name) {
    size_t n = 0;
    for (size_t i = 0; i < parent->childCount(); ++i)
        n += parent->child(i)->name() == name ? 1 : 0;
    return n;
}

}  // namespace

// The height of the blocks' special spawn points; a bat group hangs just below it.
constexpr float kSpecialPointY = 7.5f;

TEST_F(SpecialZombieTest, OneBatOfAGroupOfThreeDropsAndTheLastIsNeverDrawn) {
    makeRunner(0);
    std::set<size_t> picked;
    for (int32_t seed = 1; seed <= 12; ++seed) {
        platform::Random::global().initState(seed);
        // Puts the runner 30 units from the next group, so no bat drops while the choice is being
        // made.
        placeRunner(0, 0);
        GameObject* group = spawn("Bat Zombies", {30, kSpecialPointY, 0});
        ASSERT_TRUE(group);
        const std::vector<BatZombie*> bats = batsOf(group);
        ASSERT_EQ(bats.size(), 3u);
        engine->run(20);  // past the quarter second before the choice
        size_t fallBats = 0;
        for (size_t i = 0; i < bats.size(); ++i)
            if (bats[i]->FallBat()) {
                ++fallBats;
                picked.insert(i);
                EXPECT_GE(bats[i]->distanceMargin, bats[i]->safetyMargin) << seed;
                EXPECT_LE(bats[i]->distanceMargin, 6) << seed;
            }
        ASSERT_EQ(fallBats, 1u) << seed;
        EXPECT_FALSE(bats[2]->FallBat()) << seed;
        // The heights are taken after the choice but before the approach, so any later difference
        // is due to the drop.
        std::vector<float> heights;
        for (BatZombie* b : bats)
            heights.push_back(b->transform().position().y);
        placeRunner(28, 0);  // every bat of the group is within dropping distance
        engine->run(30);
        for (size_t i = 0; i < bats.size(); ++i) {
            const float y = bats[i]->transform().position().y;
            if (bats[i]->FallBat()) {
                EXPECT_NE(bats[i]->batState, BatState::Idle) << seed;
                EXPECT_LT(y, heights[i] - 0.5f) << seed;
            } else {
                EXPECT_EQ(bats[i]->batState, BatState::Idle) << seed;
                // Compared exactly: a bat that was not chosen must not move in height at all, even
                // with the runner close.
                EXPECT_EQ(y, heights[i]) << seed;
            }
        }
        GameObject::destroy(group);
        engine->frame();
    }
    EXPECT_EQ(picked, (std::set<size_t>{0, 1}));  // both draws happen across the seeds
}

TEST_F(SpecialZombieTest, AStompedOrKilledBatDiesAndBouncesTheRunnerASideTouchDoesNot) {
    // "side" and "dash" touch the bat at the same spot and differ in `pushing` alone. "kill" puts
    // the runner 3 units below the bat, which shows that the bounce comes from the kill and not
    // from a contact.
    struct Case {
        const char* name;
        float dx, dy;  // runner placed relative to the bat
        bool pushing, kill;
        bool dies;
        int bounces;
        float velocityX;  // the bat's after the touch
    } cases[] = {
        {"stomp", 0, 0.3f, false, false, true, 1, 0},
        {"side", -0.3f, -1.0f, false, false, false, 0, BatZombie::kAttackSpeedX},
        {"dash", -0.3f, -1.0f, true, false, true, 0, 4},
        {"kill", 0, -3, false, true, true, 1, 0},
    };
    makeRunner(0);
    float x = 14;
    for (const Case& c : cases) {
        platform::Random::global().initState(3);
        // The runner is shared by all four cases, so the bounce and the push of the previous one
        // have to be cleared.
        runner->bounceCount = 0;
        runner->velocityV = 0;
        runner->pushing = false;
        placeRunner(x - 3, 0);
        GameObject* group = spawn("Bat Zombies", {x, kSpecialPointY, 0});
        engine->run(20);
        BatZombie* bat = chosenBat(group);
        ASSERT_TRUE(bat) << c.name;
        ASSERT_TRUE(frameUntil([&] { return bat->batState == BatState::Advance; })) << c.name;
        engine->run(2);
        const platform::Vec3 at = bat->transform().position();
        runner->pushing = c.pushing;
        // A runner placed above the bat also moves down at 2, as in a landing; the other cases
        // start at rest.
        placeRunner(at.x + c.dx, at.y + c.dy, {0, c.dy > 0 ? -2.0f : 0.0f});
        if (c.kill)
            bat->Kill();
        engine->run(2);
        EXPECT_EQ(bat->dead, c.dies) << c.name;
        EXPECT_EQ(runner->bounceCount, c.bounces) << c.name;
        EXPECT_EQ(runner->velocityV, c.bounces ? bat->killImpulse : 0) << c.name;
        EXPECT_NEAR(bat->rb->velocity().x, c.velocityX, 1e-3f) << c.name;
        EXPECT_EQ(runner->velocityH, 20) << c.name;  // none of these slows him
        GameObject::destroy(group);
        engine->frame();
        x += 30;
    }
}

TEST_F(SpecialZombieTest, ABatSwipingFromTheFrontSlowsTheRunnerBySixUnlessHeDashes) {
    struct Case {
        bool pushing;
        float velocityH;
        int hits;
    } cases[] = {{false, 14, 1}, {true, 20, 0}};
    float x = 14;
    for (const Case& c : cases) {
        platform::Random::global().initState(5);
        // Each case makes a new runner, which starts again at speed 20, and destroys it at its
        // end. The swipe takes 6 of that, leaving 14.
        makeRunner(x - 14);
        runner->pushing = c.pushing;
        runnerBody()->setVelocity({6, 0});  // he runs right, faster than the bat retreats
        GameObject* group = spawn("Bat Zombies", {x, kSpecialPointY, 0});
        engine->run(20);
        BatZombie* bat = chosenBat(group);
        ASSERT_TRUE(bat);
        ASSERT_TRUE(frameUntil([&] { return bat->batState == BatState::Attack; }));
        // Sixty frames are the limit for one swipe. The hits are read after it, when the bat has
        // turned to flight.
        ASSERT_TRUE(frameUntil([&] { return bat->batState == BatState::Escape; }, 60));
        EXPECT_EQ(bat->hits, c.hits) << c.pushing;
        EXPECT_FLOAT_EQ(runner->velocityH, c.velocityH) << c.pushing;
        EXPECT_FALSE(bat->dead);
        engine->run(10);
        EXPECT_GT(bat->rb->velocity().y, 0);  // climbing away
        EXPECT_EQ(bat->hits, c.hits);         // one swipe only
        GameObject::destroy(group);
        GameObject::destroy(runner->gameObject());
        engine->frame();
        x += 60;
    }
}

TEST_F(SpecialZombieTest, ABalloonZombieSinksWithTheRunnersApproachAndLetsGoTwoUnitsBefore) {
    makeRunner(0);
    GameObject* g = spawn("Bomb Zombie", {30, 9, 0});
    BombZombie* z = g->getComponent<BombZombie>();
    engine->frame();
    // The zombie lets go 2 units before its own x, so 30 gives 28. Between runner positions 0 and
    // 28 its height goes from 9 down to 4.
    EXPECT_FLOAT_EQ(z->PlayerTargetX(), 28);
    EXPECT_FLOAT_EQ(z->ZombieTargetY(), 4);
    struct Case {
        float runnerX, y;
        bool falling;
    } cases[] = {{0, 9, false},           {7, 7.75f, false}, {14, 6.5f, false}, {21, 5.25f, false},
                 {27.9f, 4.0179f, false}, {14, 6.5f, false}, {28, 4, true}};
    // The height follows the runner's position, not time: 9 - 5 * x / 28. At 14 that is 6.5, both
    // on the way there and after he has stepped back from 27.9. Only at 28 does it fall.
    for (const Case& c : cases) {
        placeRunner(c.runnerX, 0);
        engine->frame();
        EXPECT_NEAR(g->transform().position().y, c.y, 1e-3f) << c.runnerX;
        EXPECT_EQ(z->Falling(), c.falling) << c.runnerX;
        EXPECT_EQ(z->balloonDropped, c.falling) << c.runnerX;
    }
    for (const auto& r : z->balloonRend)
        EXPECT_FALSE(r->visible);
    // On release the zombie's own balloon is hidden and a separate object takes its place, found
    // here by its name.
    GameObject* loose = GameObject::find("Balloon");
    ASSERT_TRUE(loose);
    const float from = loose->transform().position().y;
    engine->run(30);
    EXPECT_GT(loose->transform().position().y, from + 0.5f);  // it floats off
    EXPECT_LT(g->transform().position().y, 4 - 1.0f);         // while the zombie drops
    EXPECT_TRUE(frameUntil([&] { return GameObject::find("Balloon") == nullptr; }, 300));
}

TEST_F(SpecialZombieTest, AStompedPoppinsThrowsThreeBurstsOfEightCoinsABombNone) {
    struct Case {
        const char* name;
        std::vector<size_t> bursts;
    } cases[] = {{"Poppins Zombie", {8, 16, 24}}, {"Bomb Zombie", {}}};
    makeRunner(0);
    float x = 30;
    for (const Case& c : cases) {
        runner->bounceCount = 0;
        runner->velocityV = 0;
        placeRunner(x - 30, 0);
        GameObject* g = spawn(c.name, {x, 9, 0});
        BombZombie* z = g->getComponent<BombZombie>();
        z->coinPrefab = "Balloon";  // a small stand-in template to count
        engine->frame();
        placeRunner(x - 2, 0);
        engine->frame();
        ASSERT_TRUE(z->Falling()) << c.name;
        const platform::Vec3 at = g->transform().position();
        placeRunner(at.x, at.y + 1.9f, {0, -3});  // landing on its head
        // Balloons already under the block are counted beforehand and subtracted, so the count
        // starts at 0 for the thrown ones.
        const size_t before = childrenNamed(block, "Balloon");
        std::vector<size_t> seen;
        for (int i = 0; i < 90; ++i) {
            engine->frame();
            const size_t n = childrenNamed(block, "Balloon") - before;
            // Notes a count only when it changes: 8, 8, 16 becomes {8, 16}. Three separate bursts
            // therefore show as three entries.
            if (n && (seen.empty() || seen.back() != n))
                seen.push_back(n);
        }
        EXPECT_TRUE(z->dead) << c.name;
        // A zombie that is stomped while falling dies without its blast.
        EXPECT_FALSE(z->Detonated()) << c.name;
        EXPECT_EQ(runner->bounceCount, 1) << c.name;
        EXPECT_EQ(runner->velocityV, z->killImpulse) << c.name;
        EXPECT_EQ(seen, c.bursts) << c.name;
        GameObject::destroy(g);
        engine->frame();
        x += 40;
    }
}

TEST_F(SpecialZombieTest, ABlastOnLandingThrowsTheRunnerUnlessADestroyerOrImmortalityIsOn) {
    struct Case {
        const char* name;
        bool destroyer, immortal, hurt;
    } cases[] = {{"plain", false, false, true},
                 {"destroyer", true, false, false},
                 {"immortal", false, true, false}};
    makeRunner(0);
    float x = 5;
    for (const Case& c : cases) {
        // Removes the power-up manager a previous case may have installed, so the destroyer holds
        // for its own case alone.
        powerUpsInstance.set(nullptr);
        if (c.destroyer)
            destroyerOn();
        gm->reviveInmortality = c.immortal;
        runner->velocityV = 0;
        runner->velocityH = 20;
        placeRunner(x - 1, 0);
        GameObject* g = spawn("Bomb Zombie", {x, 4.5f, 0});
        BombZombie* z = g->getComponent<BombZombie>();
        engine->frame();
        placeRunner(x - 2, 0);  // the point where it lets go, just beside it
        ASSERT_TRUE(frameUntil([&] { return z->Detonated(); }, 120)) << c.name;
        EXPECT_TRUE(z->ground) << c.name;
        EXPECT_FALSE(z->dead) << c.name;
        for (const auto& coll : z->colls)
            EXPECT_FALSE(coll->enabled()) << c.name;
        engine->run(30);
        EXPECT_FALSE(z->body->activeSelf()) << c.name;
        EXPECT_EQ(z->hurts > 0, c.hurt) << c.name;
        if (c.hurt) {
            EXPECT_EQ(runner->velocityV, BombZombie::kHurtForceY);
            // Each hurt frame draws its own direction: the speed moved by whole pushes of 6.5.
            const float pushes = (20 - runner->velocityH) / 6.5f;
            EXPECT_NEAR(pushes, std::round(pushes), 1e-4f) << runner->velocityH;
            EXPECT_LE(std::abs(pushes), static_cast<float>(z->hurts)) << runner->velocityH;
        } else {
            EXPECT_EQ(runner->velocityV, 0) << c.name;
            EXPECT_EQ(runner->velocityH, 20) << c.name;
        }
        // Kept to show that the count no longer grows in the next 20 frames, although the runner
        // has not been moved away.
        const int hurts = z->hurts;
        engine->run(20);
        EXPECT_EQ(z->hurts, hurts) << c.name;  // the blast lasts a tenth of a second
        x += 30;
    }
}

// A picture of the special zombies on a floor, for a look at how they read on screen.
TEST(SpecialPictures, WritesTheSpecialZombies) {
    WriteTemplatePicture("Tobrin specials", {8, 4.5f, -10}, 6,
                         {{"Bat Zombies", {-4, 4, 0}},
                          {"Bomb Zombie", {6, 4, 0}},
                          {"Poppins Zombie", {12, 4, 0}},
                          {"Balloon", {17, 3, 0}}},
                         2, "special-zombies.png");
}
