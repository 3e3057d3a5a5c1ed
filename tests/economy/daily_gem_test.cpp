/*
 * Checks the gem allowance in the daily record against a running game: one test calls the renewal
 * directly, the other picks up coins turned into gems. Each runs into play first, since the
 * managers and the runner's position come from there, and then sets the counter itself.
 */
#include "../core/RunFixture.h"
#include "boot/AssetBundle_Manager.h"
#include "economy/DailyRewardManager.h"
#include "level/Coin.h"
#include "platform/core/Template.h"
#include "services/DataManager.h"

using namespace tobrin;
using platform::GameObject;

namespace {

class DailyGemTest : public RunTest {
protected:
    DailyRewardData& daily() { return DataManager::instance->firebaseDailyRewardData; }
    Coin* makeGem(float x) {
        platform::TemplateAsset* t =
            AssetBundle_Manager::instance->Load_GameObject_FromBundle("Coin", "scene");
        GameObject* g = platform::Templates::instantiate(t, {x, 30, 0}, {0, 0, 0});
        Coin* c = g->getComponent<Coin>();
        c->SetGem(true);
        return c;
    }
};

TEST_F(DailyGemTest, APeriodThatHasRunOutStartsAgainWithNoGemsTaken) {
    ASSERT_GT(runUntilInGame(), 0);
    DailyRewardManager* m = DailyRewardManager::instance.get();
    ASSERT_TRUE(m);
    daily().gemsTaken = 5;
    daily().gemsTakenTimeStampReset = 1000;
    // The stamp is the first second that renews: 999 changes nothing, 1000 clears the count.
    EXPECT_FALSE(m->RenewGemAllowance(999));
    EXPECT_EQ(daily().gemsTaken, 5);
    EXPECT_TRUE(m->RenewGemAllowance(1000));
    EXPECT_EQ(daily().gemsTaken, 0);
    EXPECT_EQ(daily().gemsTakenTimeStampReset, 1000 + m->dailyGemDropTimeStampMargin);
    EXPECT_TRUE(DataManager::instance->saveDaily);
}

TEST_F(DailyGemTest, TheFifthGemOfAPeriodTakesTheOthersAway) {
    ASSERT_GT(runUntilInGame(), 0);
    daily().gemsTaken = 3;
    Coin* first = makeGem(runnerX() + 40);
    Coin* second = makeGem(runnerX() + 42);
    // A checked reference, because this coin is destroyed by the second pickup and a plain pointer
    // would dangle in the last check.
    platform::Ref<Coin> left(makeGem(runnerX() + 44));
    engine->run(2);
    first->Pickup();
    engine->run(2);
    EXPECT_EQ(daily().gemsTaken, 4);
    EXPECT_TRUE(left);
    second->Pickup();
    engine->run(2);
    EXPECT_EQ(daily().gemsTaken, 5);
    EXPECT_FALSE(left) << "the allowance is used up: the last gem is gone";
}

}  // namespace
