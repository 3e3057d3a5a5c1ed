/*
 * Checks what a fully collected coin group pays during a live run. The test builds ten coins under
 * one parent, puts a CoinContainer on that parent, picks up all ten without a frame in between,
 * and follows the run's coin count through a first payout and a later one carried by coins flying
 * over the HUD. The order matters: the run must be in game first, and the later checks rest on how
 * many frames have passed.
 */
#include "RunFixture.h"
#include "boot/AssetBundle_Manager.h"
#include "level/Coin.h"
#include "level/CoinContainer.h"
#include "platform/core/Template.h"
#include "platform/ui/UiRect.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using platform::GameObject;

namespace {

class PerfectTest : public RunTest {};

// The run's first blocks carry no coins, so only the group below pays here.
TEST_F(PerfectTest, APerfectGroupOfTenPaysTenOnPickUpAndTenMoreThroughTheFlyingCoins) {
    ASSERT_GT(runUntilInGame(), 0);
    platform::TemplateAsset* coin =
        AssetBundle_Manager::instance->Load_GameObject_FromBundle("Coin", "scene");
    ASSERT_TRUE(coin);
    GameObject* group = GameObject::create("Group");
    group->transform().setPosition({runnerX() + 40, 30, 0});  // out of the runner's way
    for (int i = 0; i < 10; ++i)
        platform::Templates::instantiate(coin, {runnerX() + 40 + static_cast<float>(i), 30, 0},
                                         {0, 0, 0}, group);
    // Added once all ten coins are children; the frame that follows lets it start before the first
    // pick-up.
    group->addComponent<CoinContainer>();
    engine->frame();
    const int before = gm()->stats.coinsPicked;
    for (size_t i = 0; i < group->childCount(); ++i)
        if (Coin* c = group->child(i)->getComponent<Coin>())
            c->Pickup();
    EXPECT_EQ(gm()->stats.coinsPicked, before + 10) << "on pick-up";
    engine->run(2);
    // The first bonus coin is on its way from the banner to the coin counter.
    GameObject* end = HUD_Manager::instance->Element("Game HUD", "perfectEnd");
    ASSERT_TRUE(end);
    ASSERT_GE(end->childCount(), 1u);
    const platform::Rect flying = end->child(0)->getComponent<platform::UiRect>()->rect();
    const platform::Rect counter = end->getComponent<platform::UiRect>()->rect();
    EXPECT_GT(flying.w, 0);
    EXPECT_GT(flying.x - counter.x, 100) << "still far from the counter";
    // That makes 30 frames since the pick-up, about 0.5 s: some coins have landed, but the last
    // has not even left, so the count lies strictly between +10 and +20.
    engine->run(28);
    EXPECT_GT(gm()->stats.coinsPicked, before + 10) << "the first flying coins have landed";
    EXPECT_LT(gm()->stats.coinsPicked, before + 20) << "the last leave 1.35 s after the first";
    engine->run(120);
    EXPECT_EQ(gm()->stats.coinsPicked, before + 20) << "ten more through the flying coins";
}

}  // namespace
