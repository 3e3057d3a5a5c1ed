/*
 * Follows coins from the choice of a pattern at a spawn point through pickup, magnet, bounce and
 * landing to their removal. The fixture adds a physics world and the sound, achievement and
 * power-up managers to the level fixture, and takes coins and patterns from the scene bundle's
 * templates. A test sets up the scene, runs a number of frames and reads the run's stats, the
 * recorded calls or the coin itself. Waits are counted in frames, at sixty to the second. Objects
 * destroyed in a test go at the end of a frame, so a frame is run before children are counted
 * again.
 */
#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "LevelFixture.h"
#include "audio/SoundManager.h"
#include "economy/AchievementsManager.h"
#include "level/AutoDestroy.h"
#include "level/Coin.h"
#include "level/CoinContainer.h"
#include "level/CoinPhysics.h"
#include "level/CoinSpawn.h"
#include "level/CoinSpawnRepeat.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "tools/TutorialManager.h"

using namespace tobrin;
using platform::GameObject;
using platform::Ref;
using platform::Vec3;

namespace {

// Layers for the runner and floor objects that the tests build by hand; 10 is also the layer of a
// block slice that still has its floor.
constexpr int kRunnerLayer = 8;
constexpr int kFloorLayer = 10;

// Stands in for the runner's trigger handling: picks up the coin it touches.
class RunnerTouch : public platform::Component {
public:
    PLATFORM_COMPONENT(RunnerTouch, platform::Component)
    void awake() override {
        // The collider may sit on a child of the coin, so the coin is looked for up through the
        // parents. A message without a collider, or a collider without a coin, is ignored.
        onMessage("OnTriggerEnter2D", [](const std::any& arg) {
            if (platform::Collider2D* other = platform::Collider2D::fromMessage(arg))
                if (Coin* c = other->gameObject()->getComponentInParent<Coin>())
                    c->Pickup();
        });
    }
};

// Records the direction a fountain hands to its mover.
class MoverProbe : public platform::Component {
public:
    PLATFORM_COMPONENT(MoverProbe, platform::Component)
    std::vector<Vec3> directions;
    void awake() override {
        // The cast throws unless the message carries exactly a Vec3, so a sender that changes the
        // type shows up as a failed test.
        onMessage("SetDirection",
                  [this](const std::any& arg) { directions.push_back(std::any_cast<Vec3>(arg)); });
    }
};

class CoinTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The world is built on the engine, so the base SetUp has to run first.
        world = std::make_unique<platform::PhysicsWorld>(engine.get());
        makeGenerator(6);
        seeds()->RandomizeClasses(6);
        gm->inGame = true;
        sounds = GameObject::create("Sounds")->addComponent<SoundManager>();
        achievements = GameObject::create("Achievements")->addComponent<AchievementsManager>();
        powerUps = GameObject::create("PowerUps")->addComponent<PowerUpManager>();
        powerUpsInstance.set(powerUps);
    }
    void TearDown() override {
        // The world holds on to the engine that the base TearDown destroys, so it has to go before
        // it.
        world.reset();
        LevelTest::TearDown();
    }
    // An empty name stands for no power-up and just leaves the list cleared.
    void setMagnet(bool on) { setRunning(*powerUps, on ? "Magnet" : ""); }
    // Puts one power-up in the manager's running list (names, or records with a name).
    template <class Manager>
    static void setRunning(Manager& m, const std::string& name) {
        m.activePowerUps.clear();
        if (name.empty())
            return;
        // The entry's type is taken from the manager's own list, so the helper works for a list of
        // names and for a list of records. It has to stay a template: the branch that does not fit
        // the type is then dropped instead of failing to compile.
        typename decltype(m.activePowerUps)::value_type entry{};
        if constexpr (std::is_same_v<decltype(entry), std::string>)
            entry = name;
        else
            entry.powerUp.name = name;
        m.activePowerUps.push_back(entry);
    }
    GameObject* make(const std::string& name, Vec3 at, GameObject* parent = nullptr) {
        platform::TemplateAsset* t = abm->Load_GameObject_FromBundle(name, "scene");
        EXPECT_TRUE(t) << name;
        // A missing template fails the test above and gives a null pointer here, so that
        // instantiate is not called without one.
        return t ? platform::Templates::instantiate(t, at, {0, 0, 0}, parent) : nullptr;
    }
    CoinSpawn* makePoint(float x, std::vector<CoinInfo> prefabs) {
        GameObject* g = GameObject::create("Point");
        g->transform().setPosition({x, 1, 0});
        CoinSpawn* s = g->addComponent<CoinSpawn>();
        s->prefabs = std::move(prefabs);
        return s;
    }
    PlayerController* makeRunner(Vec3 at) {
        GameObject* g = GameObject::create("Runner");
        g->setLayer(kRunnerLayer);
        g->transform().setPosition(at);
        PlayerController* p = g->addComponent<PlayerController>();
        // Makes this runner the current player for the length of the test; the fixture's holder
        // puts the former one back.
        playerInstance.set(p);
        return p;
    }
    // A coin without a sprite counts as not shown.
    static bool shown(const Coin* c) { return c->sprite && c->sprite->visible; }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame();
    }
    int count(const std::vector<std::string>& list, const std::string& s) const {
        return static_cast<int>(std::count(list.begin(), list.end(), s));
    }

    std::unique_ptr<platform::PhysicsWorld> world;
    SoundManager* sounds = nullptr;
    AchievementsManager* achievements = nullptr;
    PowerUpManager* powerUps = nullptr;
};

TEST_F(CoinTest, PatternsAreChosenByWeight) {
    struct Case {
        int32_t raw;
        bool longJumpLesson;
        const char* placed;  // nullptr: nothing
    } cases[] = {
        {7, false, "Coins Arc 5"},  // five entries: 7 lands on entry 2
        {0, false, "Coins Line 3"}, {4, false, "Complex 1"}, {5, false, "Coins Line 3"},
        {4, true, "Complex 1"},     {7, true, nullptr},  // the lesson places only its own pattern
    };
    TutorialManager* tutorial = GameObject::create("Tutorial")->addComponent<TutorialManager>();
    tutorial->tutorialPhase = TutorialManager::TutorialPhase::LongJump;
    // Weights 1, 3 and 1 make a list of five: the line at 0, the arc at 1 to 3, the complex
    // pattern at 4. A draw is taken modulo five, so 5 comes round to the line and 7 lands on the
    // arc.
    CoinSpawn* point = makePoint(50, {{"Coins Line 3", 1}, {"Coins Arc 5", 3}, {"Complex 1", 1}});
    for (const Case& c : cases) {
        // The phase stays at LongJump throughout; this flag alone decides whether the lesson
        // counts.
        tutorial->playingTutorial = c.longJumpLesson;
        setStream("Randomize Money", {c.raw});
        point->Spawn(0);
        frames(1);  // the previous pattern goes at the end of the frame
        GameObject* g = point->gameObject();
        if (!c.placed) {
            // The case before left a pattern here, so an empty point also shows that the old
            // pattern is removed when nothing takes its place.
            EXPECT_EQ(g->childCount(), 0u) << c.raw;
            continue;
        }
        ASSERT_EQ(g->childCount(), 1u) << c.raw;
        EXPECT_EQ(g->child(0)->name(), c.placed) << c.raw;
        EXPECT_TRUE(g->child(0)->getComponent<CoinContainer>());
        EXPECT_EQ(g->child(0)->transform().position().x, 50);
    }
}

TEST_F(CoinTest, WeightsOfZeroPlaceNothingAndDrawNothing) {
    CoinSpawn* point = makePoint(50, {{"Coins Line 3", 0}, {"Coins Arc 5", 0}});
    // If the point drew although there is nothing to choose from, 3 would be gone and 9 would come
    // next.
    setStream("Randomize Money", {3, 9});
    point->Spawn(0);
    EXPECT_EQ(point->gameObject()->childCount(), 0u);
    EXPECT_EQ(nextRaw("Randomize Money"), 3);
}

// Both functions are static and need no engine, so this is a plain test without the fixture.
TEST(CoinSpawnWeights, APlaceNamesTheEntryOfTheWeightedList) {
    const std::vector<std::vector<CoinInfo>> sets = {
        {{"A", 1}, {"B", 3}, {"C", 1}},
        {{"A", 0}, {"B", 2}},
        {{"A", -2}, {"B", 1}, {"C", 0}, {"D", 4}},
        {},
    };
    for (const auto& prefabs : sets) {
        // The list spells out one entry per unit of weight, and PatternAt has to name the same
        // entry for a given place. Zero and negative weights are among the sets because there the
        // two could most easily drift apart.
        const std::vector<std::string> list = CoinSpawn::WeightedList(prefabs);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(CoinSpawn::PatternAt(prefabs, static_cast<int32_t>(i)), list[i]) << i;
        // One place past the end gives an empty name. For the empty set this is place 0 and the
        // one check made.
        EXPECT_EQ(CoinSpawn::PatternAt(prefabs, static_cast<int32_t>(list.size())), "");
    }
}

TEST_F(CoinTest, APointLeftOfTheGivenXKeepsItsPattern) {
    CoinSpawn* point = makePoint(50, {{"Coins Line 3", 1}});
    // Any child will do as the old pattern; its pointer shows afterwards whether it was left
    // alone.
    GameObject* old = GameObject::create("Old Pattern", point->gameObject());
    setStream("Randomize Money", {0, 0});
    // The point stands at 50, left of 60, so it must neither draw nor replace its pattern.
    point->Spawn(60);
    frames(1);
    ASSERT_EQ(point->gameObject()->childCount(), 1u);
    EXPECT_EQ(point->gameObject()->child(0), old);
    EXPECT_EQ(nextRaw("Randomize Money"), 0);  // nothing drawn
    setStream("Randomize Money", {0});
    point->Spawn(50);  // at x itself the point is used
    frames(1);
    ASSERT_EQ(point->gameObject()->childCount(), 1u);
    EXPECT_EQ(point->gameObject()->child(0)->name(), "Coins Line 3");
}

TEST_F(CoinTest, AWholePatternIsPerfectOnceAndARemovedCoinSpoilsIt) {
    for (const bool spoil : {false, true}) {
        // Both rounds share the manager and the recorder, so the counts of the first are wiped
        // before the second.
        gm->stats.coinsPicked = 0;
        record.clear();
        GameObject* pattern = make("Coins Line 3", {20, 1, 0});
        frames(1);
        CoinContainer* box = pattern->getComponent<CoinContainer>();
        ASSERT_EQ(box->Count(), 3);
        std::vector<Coin*> coins;
        // Collected before any pickup, as a perfect pattern gains a further child for its sign.
        for (size_t i = 0; i < pattern->childCount(); ++i)
            coins.push_back(pattern->child(i)->getComponent<Coin>());
        if (spoil)
            coins[0]->DestoyCoin();
        for (Coin* c : coins) {
            c->Pickup();
            c->Pickup();  // once only
        }
        // The pattern starts with three coins, so a fourth child means that the sign was added.
        const int perfect = pattern->childCount() > 3 ? 1 : 0;
        EXPECT_EQ(perfect, spoil ? 0 : 1);
        if (perfect) {
            EXPECT_EQ(pattern->child(3)->name(), "PERFECT");
        }
        EXPECT_EQ(gm->stats.coinsPicked, spoil ? 2 : 3);
        EXPECT_EQ(count(record.voices(), "Tobrin:Monedas Perfectas"), perfect);
        EXPECT_EQ(count(record.achievements(), "Bling Bling"), perfect);
        EXPECT_EQ(box->CollectedCoins(), spoil ? 2 : 3);
        EXPECT_FALSE(shown(coins[0]));
        // Both ways hide the sprite, but a picked up coin also switches its object off, while a
        // removed one leaves it on.
        EXPECT_EQ(coins[0]->gameObject()->activeSelf(), spoil);  // removed, not picked up
        GameObject::destroy(pattern);
        frames(1);
    }
}

TEST_F(CoinTest, AGemCountsAsAGemWithItsOwnLook) {
    GameObject* g = make("Coin", {20, 1, 0});
    Coin* gem = g->getComponent<Coin>();
    // Set before the first frame, so the coin is already a gem when it starts to run.
    gem->SetGem(true);
    frames(1);
    EXPECT_FALSE(g->findChild("Sprite")->activeSelf());
    EXPECT_TRUE(g->findChild("Gem Sprite")->activeSelf());
    gem->Pickup();
    EXPECT_EQ(gm->stats.gemsPicked, 1);
    // A gem goes to its own counter and must not be counted as a coin as well.
    EXPECT_EQ(gm->stats.coinsPicked, 0);
    EXPECT_EQ(count(record.achievements(), "See You At Forbes"), 1);
    EXPECT_EQ(count(record.sounds(), "HudGemWin"), 1);
}

TEST_F(CoinTest, TheRunnersTriggerPicksUpATemplateCoin) {
    GameObject* c = make("Coin", {20, 1, 0});
    GameObject* runner = GameObject::create("Runner");
    runner->setLayer(kRunnerLayer);
    runner->transform().setPosition({20.3f, 0.5f, 0});
    // Without gravity the runner stays where it overlaps the coin until the physics world reports
    // the touch.
    runner->addComponent<platform::Rigidbody2D>()->setGravityScale(0);
    runner->addComponent<platform::BoxCollider2D>()->setTrigger(true);
    runner->addComponent<RunnerTouch>();
    frames(3);
    EXPECT_TRUE(c->getComponent<Coin>()->Picked());
    EXPECT_EQ(gm->stats.coinsPicked, 1);
}

TEST_F(CoinTest, ACoinFarOutOfViewSkipsItsSpinAndGetsTheSameWidthWhenSeen) {
    GameObject* cam = GameObject::create("Camera");
    cam->addComponent<platform::Camera>();
    // One coin near the camera's start and one far outside its view; they differ in nothing else
    // that matters here.
    GameObject* seen = make("Coin", {3, 1, 0});
    GameObject* far = make("Coin", {400, 1, 0});
    ASSERT_TRUE(seen && far);
    GameObject* seenLook = seen->findChild("Sprite");
    GameObject* farLook = far->findChild("Sprite");
    ASSERT_TRUE(seenLook && farLook);
    const float spin = far->getComponent<Coin>()->spinSpeed;
    ASSERT_GT(spin, 0);
    // Both coins come from the same template, so the far coin's starting width serves for the near
    // one too.
    const float before = farLook->transform().localScale().x;
    frames(5);
    EXPECT_NE(seenLook->transform().localScale().x, before);
    EXPECT_EQ(farLook->transform().localScale().x, before);
    // Brings the far coin into view; a single frame has to be enough to give it the right width.
    cam->transform().setPosition({400, 0, 0});
    frames(1);
    // The width the spin gives at this time and place, as an always spinning coin has it.
    const float turn = platform::Time::time() * spin + far->transform().position().x * 0.1f;
    // The turn is counted in full circles, so a quarter turn would give a width of 0 and is held
    // at 0.15, while a half turn gives the full 1. The width depends on the time and place alone,
    // not on the width before, which is why skipped frames leave no trace.
    const float expected = std::max(0.15f, std::abs(std::cos(turn * 360 * platform::kDegToRad)));
    EXPECT_EQ(farLook->transform().localScale().x, expected);
}

TEST_F(CoinTest, ACoinMadeOnTheRunnerWaitsBeforeItCanBePickedUp) {
    makeRunner({20, 1, 0});
    // Made half a unit from the runner, this coin has to wait; the one two units away does not.
    Coin* near = make("Coin", {20.5f, 1, 0})->getComponent<Coin>();
    Coin* far = make("Coin", {22, 1, 0})->getComponent<Coin>();
    frames(1);
    near->Pickup();
    far->Pickup();
    EXPECT_FALSE(near->Picked());
    EXPECT_TRUE(far->Picked());
    frames(40);  // past half a second
    near->Pickup();
    EXPECT_TRUE(near->Picked());
}

TEST_F(CoinTest, TheMagnetKeepsPullingAfterItEnds) {
    PlayerController* runner = makeRunner({0, 1, 0});
    Coin* held = make("Coin", {5, 1, 0})->getComponent<Coin>();
    // One unit out of reach of the runner at 0, so the magnet must leave it alone.
    Coin* beyond = make("Coin", {held->playerRange + 1, 1, 0})->getComponent<Coin>();
    setMagnet(true);
    frames(2);
    // The magnet has had two frames to catch the coin in range; from here on nothing but the
    // coin's own state keeps the pull going.
    setMagnet(false);
    EXPECT_TRUE(held->MagnetActive());
    EXPECT_FALSE(beyond->MagnetActive());
    const float before = held->transform().position().x;
    frames(2);
    EXPECT_LT(held->transform().position().x, before);
    frames(30);
    // The pull ends exactly on the runner and does not carry the coin past it.
    EXPECT_EQ(held->transform().position(), runner->transform().position());
    EXPECT_EQ(beyond->transform().position().x, held->playerRange + 1);
}

TEST_F(CoinTest, AThrownCoinBouncesAtHalfSpeedOrLandsAndVanishes) {
    struct Case {
        float fall;  // vertical speed when it reaches the floor
        bool lands;
    } cases[] = {{-0.05f, true}, {-4, false}};
    GameObject* floor = GameObject::create("Floor");
    floor->setLayer(kFloorLayer);
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<platform::BoxCollider2D>();
    for (const Case& c : cases) {
        GameObject* g = make("Thrown Coin", {0, 0.355f, 0});
        auto* rb = g->getComponent<platform::Rigidbody2D>();
        // With gravity off, the speed stays at the case's value until the floor is met, so the
        // bounce can be checked against an exact number.
        rb->setGravityScale(0);
        rb->setVelocity({1, c.fall});
        CoinPhysics* physics = g->getComponent<CoinPhysics>();
        Coin* coin = g->getComponent<Coin>();
        // Ends when the coin has landed or moves upwards again; thirty frames is the limit if
        // neither happens.
        for (int i = 0; i < 30 && !physics->Landed() && rb->velocity().y < 0; ++i)
            frames(1);
        EXPECT_EQ(physics->Landed(), c.lands) << c.fall;
        if (!c.lands) {
            // A fall of 4 comes back as a rise of 2, and the sideways speed is untouched.
            EXPECT_FLOAT_EQ(rb->velocity().y, 2) << c.fall;
            EXPECT_FLOAT_EQ(rb->velocity().x, 1);
        } else {
            // A landed coin is taken out of the physics, so it cannot slide or bounce again.
            EXPECT_FALSE(rb->simulated());
            // Nine seconds after landing the coin is still to be seen, and two seconds later it is
            // gone, so its time runs out in between.
            frames(9 * 60);
            EXPECT_TRUE(shown(coin));
            frames(2 * 60);
            EXPECT_FALSE(shown(coin));
            EXPECT_TRUE(coin->Picked());  // removed, never credited
        }
        // The coin goes before the next case starts, so that the two cannot meet.
        GameObject::destroy(g);
        frames(1);
    }
    EXPECT_EQ(gm->stats.coinsPicked, 0);
}

TEST_F(CoinTest, ADroppedCoinComesToRestOnTheFloor) {
    GameObject* floor = GameObject::create("Floor");
    floor->setLayer(kFloorLayer);
    floor->transform().setPosition({0, -0.5f, 0});
    // A wide floor, so that a coin drifting sideways as it falls still comes down on it.
    floor->addComponent<platform::BoxCollider2D>()->setSize({40, 1});
    GameObject* g = make("Thrown Coin", {0, 3, 0});
    frames(4 * 60);
    EXPECT_TRUE(g->getComponent<CoinPhysics>()->Landed());
    // The floor's middle lies at -0.5; a coin below that would have fallen through.
    EXPECT_GT(g->transform().position().y, -0.5f);
}

TEST_F(CoinTest, AFountainDropsItsCoinsThenFliesOff) {
    GameObject* g = GameObject::create("Fountain");
    g->transform().setPosition({5, 4, 0});
    MoverProbe* mover = g->addComponent<MoverProbe>();
    CoinSpawnRepeat* fountain = g->addComponent<CoinSpawnRepeat>();
    fountain->spawns = 3;
    // One second: the first coin falls at 0.65 s, and the second is not due until 1.3 s.
    frames(60);
    EXPECT_EQ(fountain->CurrentSpawns(), 1);  // one every 0.65 s
    EXPECT_TRUE(mover->directions.empty());
    // Now 2.5 s in all: the third coin came at 1.95 s, which completes the number asked for and
    // lets the fountain leave.
    frames(90);
    EXPECT_EQ(fountain->CurrentSpawns(), 3);
    // The direction is sent once, after the last coin, and not repeated in the frames that follow.
    ASSERT_EQ(mover->directions.size(), 1u);
    EXPECT_EQ(mover->directions[0], (Vec3{2, 12, 0}));
    GameObject* coin = GameObject::find("Thrown Coin");
    ASSERT_TRUE(coin);
    EXPECT_TRUE(coin->getComponent<platform::Rigidbody2D>());
    ASSERT_TRUE(coin->getComponent<AutoDestroy>());
    EXPECT_EQ(coin->getComponent<AutoDestroy>()->destroyDelay, CoinSpawnRepeat::kCoinLifetime);
}

TEST_F(CoinTest, AutoDestroyGivenItsDelayRightAfterAddingTakesEffect) {
    GameObject* g = GameObject::create("Debris");
    // The delay is written after addComponent has returned, so the component must not settle its
    // timer while it is being added.
    g->addComponent<AutoDestroy>()->destroyDelay = 1;
    // The reference turns false once the object is destroyed, where a plain pointer would be left
    // dangling.
    Ref<GameObject> alive = g;
    // Fifty frames are about 0.83 s, short of the one second; twenty more make about 1.17 s, past
    // it.
    frames(50);
    EXPECT_TRUE(alive);
    frames(20);
    EXPECT_FALSE(alive);
}

}  // namespace
