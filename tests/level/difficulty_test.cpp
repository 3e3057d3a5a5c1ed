#include "LevelFixture.h"

using namespace tobrin;

namespace {

class DifficultyTest : public LevelTest {};

// The zone's steps as the content authors them: the gentlest blocks first, the rest joining
// with distance; the draw range is 1 .. limit − 1.
TEST_F(DifficultyTest, HarderBlocksJoinAsTheRunGoesOn) {
    BlockManager* b = makeGenerator(1);
    ASSERT_FALSE(b->blockLevels.empty());
    const BlockLevel& city = b->blockLevels[0];
    ASSERT_GE(city.length(), 13);
    struct Case {
        float distance;
        int limit;
    } cases[] = {
        {0, 6}, {299, 6}, {300, 9}, {700, 12}, {1200, city.length()}, {5000, city.length()}};
    for (const Case& c : cases)
        EXPECT_EQ(city.DrawLimit(c.distance), c.limit) << c.distance;
    // Without steps every block may come, as before.
    BlockLevel plain;
    plain.blocks->resize(9);
    EXPECT_EQ(plain.DrawLimit(0), 9);
}

TEST_F(DifficultyTest, ABlockAddsTheStepToItsChancesButKeepsAZeroAtZero) {
    makeGenerator(1);
    gm->stats.totalDistance = 3000;
    const BlockDifficulty step = BlockManager::instance->Difficulty(Config::Zone::city, 3000);
    ASSERT_GT(step.zombieRatio, 0);
    Block* b = cityBlock(1);
    b->zombieRatio = 30;
    b->itemsRatio = 0;
    b->simpleCoinSpawnsPercent = 95;
    const int holes = b->maxBlocksToRemove = 2;
    b->ApplyDifficulty();
    EXPECT_EQ(b->zombieRatio, 30 + step.zombieRatio);
    EXPECT_EQ(b->itemsRatio, 0);
    EXPECT_EQ(b->simpleCoinSpawnsPercent, 100);  // a chance never passes 100
    EXPECT_EQ(b->maxBlocksToRemove, holes + step.maxBlocksToRemove);
}

}  // namespace
