/*
 * Checks the power-ups from pick to end: how items and skulls choose their names, how long an
 * active power-up lasts, what its end does to the runner, and how the cinematic holds the run.
 * PowerUpTest starts a real run first, with the manager and the runner at hand. Choices drawn from
 * a seeded stream are made certain by loading that stream with known values. Some tests put an
 * entry straight into activePowerUps to set up a state without a pick; others go through
 * ActivatePowerUp or pick up an item.
 */
#include <set>

#include "../core/RunFixture.h"
#include "haptics/OWOTCPClient.h"
#include "level/GameItem.h"
#include "level/SeedManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/ui/UiText.h"
#include "player/TobrinFollower.h"
#include "powerups/PowerUpManager.h"
#include "tools/TutorialManager.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

// The real game scene, a run in progress, the power-ups as the scene configures them.
class PowerUpTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(30);
        pm = PowerUpManager::instance.get();
        r = PlayerController::instance.get();
        ASSERT_TRUE(pm && r);
    }
    // Replaces the stream's values and rewinds it, so the next draw gives the first value; past
    // the last value the stream starts over. A failed ASSERT in here leaves only this helper, not
    // the test.
    void setStream(const std::string& name, std::vector<int32_t> values) {
        SeedProperty* p = SeedManager::instance->GetClassByName(name);
        ASSERT_TRUE(p) << name;
        p->indexList = std::move(values);
        p->Rewind();
    }
    GameItem* makeItem(const std::string& name) {
        // Placed at x = 500, far from the runner, so that he doesn't run into it and only the test
        // picks it up.
        GameObject* g = Templates::instantiate(pm->gameItem.get(), {500, 0, 0}, {0, 0, 0});
        GameItem* item = g ? g->getComponent<GameItem>() : nullptr;
        if (item)
            item->SetItem(name);
        return item;
    }
    PowerUpManager* pm = nullptr;
    PlayerController* r = nullptr;
};

}  // namespace

TEST_F(PowerUpTest, PickingAnActivePowerUpRestartsItsFullDurationWithoutASecondEntry) {
    const float full = pm->GetPowerUpInfoByName("Magnet").cooldown;
    // The 70 frames below last about 1.17 s and must not end the power-up.
    ASSERT_GT(full, 2);
    pm->ActivatePowerUp("Magnet");
    engine->run(70);
    ASSERT_EQ(pm->activePowerUps.size(), 1u);
    EXPECT_NEAR(pm->activePowerUps[0].timer, full - 70 / 60.0f, 1e-3f);
    GameObject* icon = pm->activePowerUps[0].icon.get();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->parent(), HUD_Manager::instance->BuffContainer());
    // The icon shows whole seconds rounded up: with 10 s to start with, 8.83 s would be left and
    // it would read 9.
    EXPECT_EQ(icon->findChild("Time")->getComponent<UiText>()->text,
              std::to_string(static_cast<int>(std::ceil(full - 70 / 60.0f))));

    pm->ActivatePowerUp("Magnet");
    ASSERT_EQ(pm->activePowerUps.size(), 1u);
    EXPECT_EQ(pm->activePowerUps[0].timer, full);
    EXPECT_EQ(gm()->stats.buffsPicked, 1);
}

TEST_F(PowerUpTest, SkullsGrantEveryPowerUpOnceBeforeTheLastMayRepeat) {
    std::set<std::string> skulls;
    for (const PowerUp& p : pm->allPowerUps)
        if (p.drop == PowerUp::DropType::Skull)
            skulls.insert(p.name);
    ASSERT_EQ(skulls.size(), 5u);
    // Three streams that put the rule to the test: a single value over and over, a cycle of four
    // that never draws a 4, and one with repeats and a value beyond the five skulls.
    for (const std::vector<int32_t>& stream :
         {std::vector<int32_t>{0}, std::vector<int32_t>{1, 3, 0, 2},
          std::vector<int32_t>{4, 4, 1, 7}}) {
        pm->usedPowerUps.clear();
        setStream("Item List", stream);
        std::vector<std::string> granted;
        for (int i = 0; i < 6; ++i) {
            granted.push_back(pm->GetRandomSkullPowerUp().name);
            pm->ActivatePowerUp(granted.back());
            // Taken away at once, so the next draw meets no power-up still active.
            pm->LoseAllPowerUps();
        }
        EXPECT_EQ(std::set<std::string>(granted.begin(), granted.begin() + 5), skulls);
        // The sixth draw may repeat an earlier power-up, but not the one granted just before it.
        EXPECT_NE(granted[5], granted[4]) << stream.size();
        EXPECT_TRUE(skulls.count(granted[5]));
    }
    EXPECT_TRUE(gm()->usedPowerUp);
}

TEST_F(PowerUpTest, TheTutorialPlacesSkullsThatGrantALongerTRex) {
    TutorialManager* t = TutorialManager::instance.get();
    ASSERT_TRUE(t);
    t->playingTutorial = true;
    pm->itemsInScene = {"Skull", "Magnet"};  // no effect on the tutorial's choice
    EXPECT_EQ(pm->GetAvailableItem(), "Skull");
    EXPECT_EQ(pm->GetRandomSkullPowerUp().name, "T Rex");
    pm->ActivatePowerUp("T Rex");
    ASSERT_TRUE(pm->IsPowerUpActive("T Rex"));
    // Half as long again as usual: 10 s would become 15.
    EXPECT_EQ(pm->activePowerUps[0].timer, 1.5f * pm->GetPowerUpInfoByName("T Rex").cooldown);
    EXPECT_EQ(t->tutorialPhase, TutorialManager::TutorialPhase::Run);
    pm->EndPowerUp("T Rex");
    EXPECT_EQ(t->tutorialPhase, TutorialManager::TutorialPhase::End);
    t->playingTutorial = false;
}

TEST_F(PowerUpTest, TwoPowerUpsRunningOutTogetherEndOneFrameApart) {
    // A copy of the Magnet's settings under another name, added to allPowerUps so that it can be
    // activated by that name.
    PowerUp shield = pm->GetPowerUpInfoByName("Magnet");
    shield.name = "Shield";
    pm->allPowerUps.push_back(shield);
    pm->ActivatePowerUp("Magnet");
    pm->ActivatePowerUp("Shield");
    ASSERT_EQ(pm->activePowerUps.size(), 2u);
    for (ActivePowerUp& a : pm->activePowerUps)
        a.timer = 1;
    int frames = 0;
    // The first one ends in this loop; the limit of 120 frames keeps a timer that never runs out
    // from hanging the test.
    while (pm->IsPowerUpActive("Magnet") && frames++ < 120)
        engine->frame();
    ASSERT_FALSE(pm->IsPowerUpActive("Magnet"));
    EXPECT_TRUE(pm->IsPowerUpActive("Shield"));
    engine->frame();
    EXPECT_FALSE(pm->IsPowerUpActive("Shield"));
}

TEST_F(PowerUpTest, EndingWhileADestroyerRunsThrowsTheRunnerUp) {
    struct Case {
        std::vector<std::string> running;
        std::string ending;
        bool destroyer, speeder, impulse;
    } cases[] = {{{"Hoverboard", "Magnet"}, "Magnet", true, true, true},
                 {{"Hoverboard"}, "Hoverboard", true, true, true},
                 {{"T Rex", "Magnet"}, "Magnet", true, false, true},
                 {{"Dancing Coffin"}, "Dancing Coffin", true, false, true},
                 {{"Magnet"}, "Magnet", false, false, false}};
    for (const Case& c : cases) {
        pm->activePowerUps.clear();
        for (const std::string& n : c.running)
            pm->activePowerUps.emplace_back(pm->GetPowerUpInfoByName(n));
        EXPECT_EQ(pm->IsDestroyerActive(), c.destroyer) << c.running[0];
        EXPECT_EQ(pm->IsSpeederActive(), c.speeder) << c.running[0];
        r->velocityV = -2;
        // What counts is whether a destroyer is running when the end comes, be it the one ending
        // or another: Magnet beside Hoverboard sets the speed from -2 to 30, Magnet alone leaves
        // it at -2.
        pm->EndPowerUp(c.ending);
        EXPECT_FALSE(pm->IsPowerUpActive(c.ending));
        EXPECT_EQ(r->velocityV, c.impulse ? 30.0f : -2.0f) << c.running[0];
    }
}

TEST_F(PowerUpTest, AnItemNameStaysBlockedForItsCooldownEvenWhenPickedAtOnce) {
    setStream("Item Chance", {0});  // every draw names the first item
    pm->itemList = {"Magnet", "Skull"};
    pm->itemsInScene.clear();
    pm->itemsOnCooldown.clear();
    // One second, or 60 frames: after 50 the name is still blocked, after 65 it's free again.
    pm->itemSpawnPickupCooldown = 1;
    ASSERT_EQ(pm->GetAvailableItem(), "Magnet");
    GameItem* item = makeItem("Magnet");
    ASSERT_TRUE(item);
    GameObject* looks = item->gameObject()->findChild("Model Container");
    for (const char* look : {"Skull", "Magnet", "T Rex"})
        EXPECT_EQ(looks->findChild(look)->activeSelf(), std::string(look) == "Magnet") << look;
    item->Pickup();
    EXPECT_TRUE(pm->IsPowerUpActive("Magnet"));
    EXPECT_FALSE(looks->activeSelf());
    pm->EndPowerUp("Magnet");
    EXPECT_TRUE(pm->itemsInScene.empty()) << "released when its power-up ends";
    // The stream can name only the Magnet, so while that is blocked the answer is empty even
    // though Skull is free.
    EXPECT_EQ(pm->GetAvailableItem(), "");
    engine->run(50);
    EXPECT_EQ(pm->GetAvailableItem(), "");
    engine->run(15);
    EXPECT_EQ(pm->GetAvailableItem(), "Magnet");

    GameItem* unpicked = makeItem("Skull");
    EXPECT_EQ(pm->itemsInScene, std::vector<std::string>{"Skull"});
    GameObject::destroy(unpicked->gameObject());
    engine->frame();
    EXPECT_TRUE(pm->itemsInScene.empty()) << "an unpicked item leaves with its object";
}

TEST_F(PowerUpTest, ACandidateAlwaysInTheSceneEndsAfterOnePeriodOfTheStream) {
    pm->itemList = {"Magnet", "Skull", "T Rex"};
    // In the first case all three values give index 0, the Magnet already in the scene, so the
    // search gives up with an empty name. In the fourth, 4 and 1 both give index 1, the Skull.
    struct Case {
        std::vector<int32_t> stream;  // raw values; the index is the value modulo 3
        std::vector<std::string> inScene;
        std::string answer;
    } cases[] = {{{0, 3, 6}, {"Magnet"}, ""},
                 {{0, 1}, {"Magnet"}, "Skull"},
                 {{3, 0, 2}, {"Magnet"}, "T Rex"},
                 {{4, 1}, {"Magnet", "T Rex"}, "Skull"},
                 {{5}, {}, "T Rex"}};
    for (const Case& c : cases) {
        pm->itemsOnCooldown.clear();
        pm->itemsInScene = c.inScene;
        setStream("Item Chance", c.stream);
        EXPECT_EQ(pm->GetAvailableItem(), c.answer) << c.stream.size();
    }
    setStream("Item Chance", {0, 3, 6});
    pm->itemsInScene = {"Magnet"};
    EXPECT_EQ(pm->GetAvailableItem(), "");
    // Three draws bring the stream back to its first value, 0; two would have left it at 6, four
    // at 3.
    EXPECT_EQ(SeedManager::instance->GetClassByName("Item Chance")->Get(), 0)
        << "exactly one period was drawn";
}

TEST_F(PowerUpTest, TheCinematicHoldsTheRunAtAThirdAndTheFormLastsUntilItsEnd) {
    pm->ActivatePowerUp("T Rex");
    EXPECT_TRUE(pm->powerUpStop);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    EXPECT_TRUE(HUD_Manager::instance->HudBool("Cinetic"));
    engine->run(10);
    EXPECT_FALSE(r->rb2D->simulated()) << "the bodies stand still";
    EXPECT_TRUE(HUD_Manager::instance->PetImage()->activeSelf());
    int frames = 10;
    while (pm->powerUpStop && frames++ < 300)
        engine->frame();
    ASSERT_FALSE(pm->powerUpStop);
    // If the beats followed the slowed time, 2 s at a scale of 0.3 would take about 6.7 s, or 400
    // frames.
    EXPECT_NEAR(frames / 60.0f, 2.0f, 0.1f) << "its beats are real seconds";
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(r->rb2D->simulated());
    EXPECT_FALSE(HUD_Manager::instance->HudBool("Cinetic"));
    EXPECT_EQ(r->activeTransformation.transformationName, "T Rex");
    EXPECT_TRUE(r->activeTransformation.obj->activeSelf());
    EXPECT_EQ(gm()->stats.powerUpPicks, 1);

    pm->RemoveAllCooldown();
    engine->run(2);  // the warning frame, then the end
    EXPECT_FALSE(pm->IsPowerUpActive("T Rex"));
    EXPECT_EQ(r->activeTransformation.transformationName, "Normal");
    EXPECT_FALSE(r->gameObject()->findChild("T Rex")->activeSelf());
}

// A death takes every power-up away without the end's throw (nor the vest's pulse for it);
// the ordinary end of a destroyer still throws the runner.
TEST_F(PowerUpTest, TheRunsEndTakesTheDestroyersAwayWithoutThrowingTheDeadRunner) {
    struct Case {
        const char* what;
        bool death;
        float velocityV;
    };
    for (Case c : {Case{"a death", true, -2.0f}, Case{"the power-up's own end", false, 30.0f}}) {
        pm->activePowerUps.clear();
        pm->activePowerUps.emplace_back(pm->GetPowerUpInfoByName("Hoverboard"));
        r->velocityV = -2;
        // A running total that isn't reset between the cases, so only its growth is compared.
        const uint64_t pulses = OWOTCPClient::sensationsAsked;
        if (c.death)
            pm->LoseAllPowerUps();
        else
            pm->EndPowerUp("Hoverboard");
        EXPECT_FALSE(pm->IsPowerUpActive("Hoverboard")) << c.what;
        EXPECT_EQ(r->velocityV, c.velocityV) << c.what;
        EXPECT_EQ(OWOTCPClient::sensationsAsked - pulses, c.death ? 0u : 1u) << c.what;
    }
}

// A picked item's name is released once, by its power-up's end: destroying the picked item
// afterwards leaves the name of another placed item of the same kind in the scene.
TEST_F(PowerUpTest, APickedItemsNameIsReleasedOnce) {
    pm->itemsInScene.clear();
    setStream("Item List", {0});
    GameItem* picked = makeItem("Skull");
    ASSERT_TRUE(picked);
    picked->Pickup();
    // Asked of the item itself, since a skull's power-up is drawn and not fixed by its name.
    const std::string granted = picked->grants().name;
    ASSERT_TRUE(pm->IsPowerUpActive(granted));
    pm->LoseAllPowerUps();
    pm->powerUpStop = false;
    EXPECT_TRUE(pm->itemsInScene.empty());
    // Placed before the first object is destroyed: the names are plain strings, so a second
    // release for the picked skull would take this one's entry.
    GameItem* second = makeItem("Skull");
    ASSERT_TRUE(second);
    GameObject::destroy(picked->gameObject());
    engine->frame();
    EXPECT_EQ(pm->itemsInScene, std::vector<std::string>{"Skull"})
        << "the second skull is still in the scene";
}

// Two cinematic power-ups picked together: the second cinematic replaces the first, and the
// first power-up's pet is summoned all the same.
TEST_F(PowerUpTest, TwoPetsPickedTogetherBothFollow) {
    pm->ActivatePowerUp("Samurai Dog");
    // Two frames in, the first cinematic is still running, so the second pick falls in the middle
    // of it.
    engine->run(2);
    ASSERT_TRUE(pm->CinematicRunning());
    pm->ActivatePowerUp("Jetpack Dog");
    for (int i = 0; i < 400 && pm->powerUpStop; ++i)
        engine->frame();
    ASSERT_FALSE(pm->powerUpStop);
    std::set<std::string> pets;
    for (const Ref<TobrinFollower>& p : gm()->pets)
        if (p)
            pets.insert(p->gameObject()->name());
    EXPECT_EQ(pets, (std::set<std::string>{"Samurai Dog", "Jetpack Dog"}));
    // Shows that the replaced cinematic hasn't left the run slowed.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}
