/*
 * Checks what a city block puts on itself and takes off again: coins, items, zombies and floor
 * slices. SetUp makes the generator and seeds its streams, and most tests then replace one named
 * stream with a short fixed list so that the outcome can be worked out by hand. Where the number
 * of draws matters, a marker value at the end of the list is read back with nextRaw: if it comes
 * next, the step took exactly the draws before it.
 */
#include "LevelFixture.h"
#include "level/BlockSlice.h"
#include "level/GameItem.h"
#include "powerups/PowerUpManager.h"

using namespace tobrin;
using platform::GameObject;

namespace {

class ContentsTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        makeGenerator(6);
        seeds()->RandomizeClasses(6);
        gm->inGame = true;
        gm->stats.totalDistance = 120;
    }
    static int removedSlices(const Block* b) {
        int n = 0;
        for (const BlockSlice& s : b->blockSlices)
            n += s.GetActive() ? 0 : 1;
        return n;
    }
};

TEST_F(ContentsTest, ASimpleCoinPointIsUsedForDrawsUpToItsPercent) {
    struct Case {
        int32_t raw;
        bool used;
    } cases[] = {{0, true}, {40, true}, {41, false}, {99, false}};
    Block* b = cityBlock(1);
    b->simpleCoinSpawnsPercent = 40;
    ASSERT_FALSE(b->simpleCoinSpawns.empty());
    for (const Case& c : cases) {
        setStream("Spawn Simple Money", {c.raw});
        // The points count their spawns, so the count goes back to zero before the next draw is
        // tried.
        for (auto& s : b->simpleCoinSpawns)
            s->spawns = 0;
        b->GenerateCoins(0);
        for (auto& s : b->simpleCoinSpawns)
            EXPECT_EQ(s->spawns, c.used ? 1 : 0) << "draw " << c.raw;
    }
}

TEST_F(ContentsTest, OneItemDrawDecidesForTheWholeBlock) {
    Block* b = cityBlock(1);
    // The first draw, 5, is under this ratio, so the block gets items; 0, 1 and 2 then pick from
    // the three-name list in order, and 77 stays unread.
    b->itemsRatio = 12;
    for (int i = 0; i < 2; ++i)
        b->itemsPositions.emplace_back(GameObject::create("Extra Item", b->gameObject()));
    GameObject* m = GameObject::create("Power-ups");
    PowerUpManager* pm = m->addComponent<PowerUpManager>();
    pm->load(nlohmann::json{{"itemList", {"Magnet", "T Rex", "Hoverboard"}}});
    powerUpsInstance.set(pm);
    // The block's draw and each item's choice come from the same stream.
    setStream("Item Chance", {5, 0, 1, 2, 77});
    b->GenerateItems();
    ASSERT_EQ(b->placedItems.size(), 3u);
    std::vector<std::string> items;
    for (const auto& g : b->placedItems)
        items.push_back(g->getComponent<GameItem>()->item());
    EXPECT_EQ(items, (std::vector<std::string>{"Magnet", "T Rex", "Hoverboard"}));
    EXPECT_EQ(nextRaw("Item Chance"), 77);
    setStream("Item Chance", {77});
    b->GenerateItems();  // draws 77: no position asks
    EXPECT_EQ(b->placedItems.size(), 3u);
    powerUpsInstance.set(nullptr);
}

TEST_F(ContentsTest, SliceRemovalDrawsBelowItsMaximum) {
    Block* b = cityBlock(4);  // two slices that may open
    b->minBlocksToRemove = 1;
    b->maxBlocksToRemove = 3;
    // The count is 1 + raw % 2, so 0 gives one slice and 99 gives two. The maximum of 3 is
    // exclusive and never drawn.
    for (int32_t raw = 0; raw < 100; ++raw) {
        for (BlockSlice& s : b->blockSlices)
            s.SetActive(true, false);
        setStream("Remove Block", {raw, 0});
        b->RemoveBlocks();
        EXPECT_EQ(b->BlocksToRemove(), 1 + raw % 2);
        EXPECT_EQ(removedSlices(b), b->BlocksToRemove());
    }
    // Leaves the first removable slice as the sole candidate.
    bool kept = false;
    for (BlockSlice& s : b->blockSlices) {
        s.SetActive(true, false);
        if (s.canBeRemoved && kept)
            s.canBeRemoved = false;
        kept = kept || s.canBeRemoved;
    }
    // A draw of 1 asks for two slices, more than can be removed now; the removal has to stop at
    // one.
    setStream("Remove Block", {1, 0});
    b->RemoveBlocks();
    EXPECT_EQ(removedSlices(b), 1) << "one candidate, one hole";
}

TEST_F(ContentsTest, SkippedZombiePointsStillTakeTheirDraw) {
    Block* b = cityBlock(7);
    b->zombieRatio = 100;
    ASSERT_EQ(b->zombiesPositions.size(), 2u);
    // An x halfway between the two points, so that one of them is skipped and the other is used.
    const float between = (b->zombiesPositions[0]->transform().position().x +
                           b->zombiesPositions[1]->transform().position().x) /
                          2;
    setStream("Spawn Zombie", {0, 0, 55});
    b->GenerateZombies(between);
    EXPECT_EQ(b->placedZombies.size(), 1u);
    EXPECT_EQ(nextRaw("Spawn Zombie"), 55);
    b->zombieRatio = 0;
    b->GenerateSpecialZombies(0);
    EXPECT_TRUE(b->placedSpecials.empty());
}

TEST_F(ContentsTest, ARemovedSliceDropsItsFloorButKeepsItsPoison) {
    Block* b = cityBlock(4);
    BlockSlice& s = b->blockSlices[2];
    ASSERT_TRUE(s.coll && s.rend);
    GameObject* coll = s.coll->gameObject();
    s.SetActive(false, false);
    // The floor goes by changing the layer, not by switching the object off, which is why a child
    // such as the poison can stay active.
    EXPECT_EQ(coll->layer(), 18);
    EXPECT_FALSE(s.rend->visible);
    EXPECT_TRUE(coll->findChild("Poison")->activeSelf());
    EXPECT_FALSE(coll->findChild("Prop")->activeSelf());
    s.SetActive(true, false);
    EXPECT_EQ(coll->layer(), 10);
    EXPECT_TRUE(s.rend->visible);
}

}  // namespace
