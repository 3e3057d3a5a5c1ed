/*
 * Checks the order, placement and advance building of the blocks the generator lays. Most tests
 * make a generator with a fixed seed, and many run GenerateInitialBlocks as a routine, let a frame
 * pass and then watch the children of the block container grow. Choices are pinned by the seed or
 * by filling a stream by hand. The later tests compare object pointers and counters to tell a
 * block or pattern built ahead from one made on the spot.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LevelFixture.h"
#include "level/BlockDestroyer.h"
#include "tools/TutorialManager.h"

using namespace tobrin;
using platform::GameObject;

namespace {

// The zone check of the run: a change once the zone has had its blocks.
void zoneCheck(BlockManager* b) {
    // The flag is cleared before the routine starts, so that the check made before the next block
    // does not start a second zone change on top of this one.
    if (b->blockNumberInZone >= b->zoneDurationByBlocks && b->canChange) {
        b->canChange = false;
        b->startRoutine(b->RandomizeZone());
    }
}

// The names of the blocks the generator lays for a seed, one block per frame; a transition
// names the sign it shows.
std::vector<std::string> layBlocks(LevelTest& t, BlockManager* b, int count,
                                   platform::Engine& engine) {
    (void)t;
    // The first blocks come from a routine, so a frame runs before the loop adds more.
    b->startRoutine(b->GenerateInitialBlocks());
    engine.frame();
    for (int i = 0; i < count; ++i) {
        // The check comes before the block is asked for, so a change that is due starts ahead of
        // the next draw.
        zoneCheck(b);
        b->GenerateBlocks(1);
        engine.frame();
    }
    std::vector<std::string> names;
    GameObject* c = b->blockContainer.get();
    // Children are read in container order, which is taken as the order of laying.
    for (size_t i = 0; i < c->childCount(); ++i) {
        GameObject* g = c->child(i);
        std::string line = g->name();
        // Blocks without this child give their bare name. A transition into the park reads
        // "Transition Cartel_park", so the text also records which zone was entered.
        if (GameObject* signs = g->findChild("Model/Signs_Model"))
            for (size_t k = 0; k < signs->childCount(); ++k)
                if (signs->child(k)->activeSelf())
                    line += " " + signs->child(k)->name();
        names.push_back(line);
    }
    return names;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GeneratorTest : public LevelTest {};

TEST_F(GeneratorTest, ASeedAlwaysLaysTheSameBlocksAndZones) {
    // SetUp opens the city bundle but not these four, and the run may change to any of the zones.
    for (const char* z : {"park", "cemetery", "industrial", "military"})
        ASSERT_TRUE(store->openNow(z));
    BlockManager* b = makeGenerator(2024);
    const std::vector<std::string> names = layBlocks(*this, b, 45, *engine);
    std::ostringstream text;
    for (const std::string& n : names)
        text << n << "\n";
    const std::string path = std::string(TOBRIN_TEST_DATA) + "/level_blocks_seed2024.golden.txt";
    // With the variable set, the file is rewritten before it is read, so that run compares the
    // text with itself. The temporary stream closes at the end of the statement, which puts the
    // text on disk before the read below.
    if (std::getenv("TOBRIN_WRITE_GOLDEN"))
        std::ofstream(path) << text.str();
    // A file that cannot be opened leaves the expected text empty, so the comparison fails instead
    // of passing unnoticed.
    std::ifstream in(path);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text.str(), golden.str()) << "made by another process: " << path;
    // The tenth block after a transition is the next transition.
    std::vector<size_t> transitions;
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test; the sign's name may follow.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].rfind("Transition", 0) == 0)
            transitions.push_back(i);
    // With fewer than two transitions the loop below would compare nothing.
    ASSERT_GE(transitions.size(), 3u);
    for (size_t k = 1; k < transitions.size(); ++k)
        EXPECT_EQ(transitions[k] - transitions[k - 1], 10u);
}

TEST_F(GeneratorTest, BlocksFollowEachOtherEdgeToEdge) {
    BlockManager* b = makeGenerator(1);
    GameObject* first = b->GenerateBlock(abm->Load_GameObject_FromBundle("city-9", "city"));
    GameObject* second = b->GenerateBlock(abm->Load_GameObject_FromBundle("city-1", "city"));
    ASSERT_TRUE(first && second);
    // The position is the block's middle: the first one ends at 30 + 40 / 2 = 50, and the second,
    // centred on 60, has to reach 10 to its left to meet it.
    EXPECT_EQ(first->getComponent<Block>()->width, 40);
    EXPECT_EQ(first->transform().position().x, 30);
    EXPECT_EQ(second->transform().position().x, 60);
}

TEST_F(GeneratorTest, AZoneChangeNeverKeepsTheZoneAndEndsOnAStuckStream) {
    BlockManager* b = makeGenerator(5);
    for (int32_t seed = 0; seed < 60; ++seed) {
        seeds()->RandomizeClasses(seed);
        for (int z = 0; z < 5; ++z) {
            // Makes z the current zone, which is the one the next random zone must avoid.
            b->ChangeZone(static_cast<Config::Zone>(z));
            EXPECT_NE(static_cast<int>(b->GetRandomZone()), z) << "seed " << seed;
        }
    }
    b->ChangeZone(Config::Zone::park);
    // The value 1 stands for the park, the current zone, so it is passed over twice; 3 gives the
    // industrial zone.
    setStream("Zones", {1, 1, 3});  // the third draw leaves the park, as the plain loop would
    EXPECT_EQ(b->GetRandomZone(), Config::Zone::industrial);
    // With five zones, 1, 6 and 11 all leave a remainder of 1. Drawing until the zone differs
    // would never end on such a stream, so the search has to give up and take the zone after the
    // park.
    setStream("Zones", {1, 6, 11});  // every value maps to the park: the next zone is taken
    EXPECT_EQ(b->GetRandomZone(), Config::Zone::cemetery);
}

TEST_F(GeneratorTest, ATransitionShowsOnlyTheSignOfTheZoneEntered) {
    BlockManager* b = makeGenerator(1);
    GameObject* t = platform::Templates::instantiate(
        abm->Load_GameObject_FromBundle("Transition", "game"), {0, 0, 0}, {0, 0, 0});
    b->SetTransition(t, "park");
    GameObject* signs = t->findChild("Model/Signs_Model");
    // Makes sure there are signs to look at, as the loop would pass without checking anything on
    // an empty list.
    ASSERT_TRUE(signs && signs->childCount() >= 5);
    // Checks both sides: the park's sign is on and the others are off.
    for (size_t i = 0; i < signs->childCount(); ++i)
        EXPECT_EQ(signs->child(i)->activeSelf(), signs->child(i)->name() == "Cartel_park");
}

TEST_F(GeneratorTest, TheLongJumpPhaseNeitherDrawsNorCounts) {
    BlockManager* b = makeGenerator(3);
    b->startRoutine(b->GenerateInitialBlocks());
    engine->frame();
    TutorialManager* tutorial = GameObject::create("Tutorial")->addComponent<TutorialManager>();
    tutorial->playingTutorial = true;
    tutorial->tutorialPhase = TutorialManager::TutorialPhase::LongJump;
    // A copy of the whole stream, its reading place included. Comparing copies lets the test look
    // at the next value without moving the real stream.
    const SeedProperty before = *seeds()->GetClassByName("Blocks");
    const int counted = b->blockNumberInZone;
    const size_t children = blocks()->childCount();
    b->GenerateBlocks(2);
    SeedProperty after = *seeds()->GetClassByName("Blocks");
    SeedProperty expected = before;
    // Both copies are asked for their next value; a draw made while placing would have moved the
    // later copy on.
    EXPECT_EQ(after.Get(), expected.Get());
    EXPECT_EQ(b->blockNumberInZone, counted);
    // Two blocks were laid although the zone's counter stood still, so blocks of this phase do not
    // bring the next zone change closer.
    ASSERT_EQ(blocks()->childCount(), children + 2);
    const std::string last = blocks()->child(children + 1)->name();
    EXPECT_NE(std::find(b->longJumpBlocks.begin(), b->longJumpBlocks.end(), last),
              b->longJumpBlocks.end());
}

TEST_F(GeneratorTest, KeptTemplatesOutliveTheirBundleAndStillBuild) {
    BlockManager* b = makeGenerator(8);
    b->startRoutine(b->GenerateInitialBlocks());
    engine->frame();
    // The slots are shared pointers, and a slot may still be empty if its template has not been
    // loaded.
    const auto cache = b->GetCurrentBlock().blocks;
    std::vector<std::shared_ptr<const nlohmann::json>> kept;
    for (const auto& slot : *cache)
        if (slot)
            kept.push_back(slot);
    ASSERT_FALSE(kept.empty());
    store->unload("city");
    for (const auto& k : kept)
        EXPECT_TRUE(k->is_object()) << "a kept template must not point into an unloaded bundle";
    // Built from the kept data while the bundle is away: the whole block, children and all.
    GameObject* built = b->GenerateBlock(*kept.front());
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built->getComponent<Block>(), nullptr);
    EXPECT_GT(built->childCount(), 0u);
    // A block of the zone waits for its bundle even when its template is kept, then places.
    const size_t children = blocks()->childCount();
    b->GenerateBlocks(1);
    engine->frame();
    EXPECT_EQ(blocks()->childCount(), children);
    // GenerateBlocks is not called again: the request made above is still waiting and finishes in
    // the next frame.
    store->openNow("city");
    engine->frame();
    EXPECT_EQ(blocks()->childCount(), children + 1);
}

TEST_F(GeneratorTest, TheNextBlockIsBuiltAheadAndPlacedAsIfMadeWhenDrawn) {
    BlockManager* b = makeGenerator(8);
    b->startRoutine(b->GenerateInitialBlocks());
    engine->frame();
    // Looking ahead must not use up the draw: the block placed further down has to carry this same
    // number.
    const std::optional<int> next = b->NextBlockNumber();
    ASSERT_TRUE(next);
    const size_t assets = store->get("city")->loadedAssetCount();
    // The block is built over several frames, so it gets plenty of them before the holder is
    // checked.
    for (int i = 0; i < 20; ++i)
        engine->frame();
    EXPECT_EQ(store->get("city")->loadedAssetCount(), assets) << "the bundle keeps no block";
    GameObject* holder = b->gameObject()->findChild("$BlocksAhead");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->childCount(), 1u);
    GameObject* ahead = holder->child(0);
    EXPECT_FALSE(ahead->activeInHierarchy());
    EXPECT_FALSE(ahead->getComponent<Block>()->isActiveAndEnabled()) << "nothing of it runs";
    // Drawn: that very block moves into place, wakes and fills like one made then.
    const size_t children = blocks()->childCount();
    b->GenerateBlocks(1);
    ASSERT_EQ(blocks()->childCount(), children + 1);
    GameObject* placed = blocks()->child(children);
    // The same pointer, so the waiting object itself was moved and not copied or made anew.
    EXPECT_EQ(placed, ahead);
    EXPECT_EQ(placed->name(), "city-" + std::to_string(*next));
    EXPECT_TRUE(placed->getComponent<Block>()->isActiveAndEnabled());
    // Right edge of the block before: its middle plus half its width. The new block's left edge
    // must fall on it.
    const float lastRight = blocks()->child(children - 1)->transform().position().x +
                            blocks()->child(children - 1)->getComponent<Block>()->width / 2;
    EXPECT_FLOAT_EQ(placed->transform().position().x - placed->getComponent<Block>()->width / 2,
                    lastRight);
}

TEST_F(GeneratorTest, RemovalKeepsTheLookAheadTarget) {
    // Both cases end with five children, as 5 + 0 and as 4 + 1.
    struct Case {
        int children, generated;
    } cases[] = {{5, 0}, {4, 1}};
    BlockManager* b = makeGenerator(4);
    for (const Case& c : cases) {
        // Blocks of the case before would add to the count, so they are cleared and a frame is
        // given for them to go.
        b->ClearAllBlocks();
        engine->frame();
        for (int i = 0; i < c.children; ++i)
            cityBlock(1);
        Block* removed = blocks()->child(0)->getComponent<Block>();
        BlockDestroyer::instance->startRoutine(BlockDestroyer::instance->DestroyBlock(removed));
        // No frame has run yet: the block is marked as soon as the routine starts, not after its
        // first wait.
        EXPECT_TRUE(removed->GetDestroyed());
        engine->frame();
        EXPECT_EQ(static_cast<int>(blocks()->childCount()), c.children + c.generated)
            << c.children << " children";
    }
}

}  // namespace

namespace {
// The shape of a tree: names, activity and component counts, depth first.
std::string shape(const GameObject* g) {
    // An active object A with two components and one inactive child B with one component gives
    // "A:2(B-:1())". Positions are not part of the text and have to be compared separately.
    std::string s = g->name() + (g->activeSelf() ? "" : "-") + ":" +
                    std::to_string(g->components().size()) + "(";
    for (size_t i = 0; i < g->childCount(); ++i)
        s += shape(g->child(i));
    return s + ")";
}
}  // namespace

TEST_F(GeneratorTest, ACopyBuiltAheadIsTakenAsAFreshOneIsMade) {
    BlockManager* b = makeGenerator(3);
    BlockPrebuilt& pool = b->prebuilt;
    const platform::TemplateAsset* line = abm->Load_GameObject_FromBundle("Coins Line 3", "scene");
    const platform::TemplateAsset* arc = abm->Load_GameObject_FromBundle("Coins Arc 3", "scene");
    ASSERT_TRUE(line && arc);
    GameObject* point = GameObject::create("Point");
    EXPECT_EQ(pool.Take("Coins Line 3", line, {1, 2, 0}, point), nullptr) << "none built yet";
    // Asks for two copies; nothing is built until Step is called.
    pool.Want("Coins Line 3", 2);
    int steps = 0;
    // Step returns true while there is work left. The second argument limits the work of one call,
    // and the bound of 100 keeps a pool that never finishes from hanging the test.
    while (pool.Step(b->gameObject(), 4) && steps < 100)
        ++steps;
    EXPECT_GT(steps, 2) << "built a few objects a step";
    ASSERT_EQ(pool.ReadyCount("Coins Line 3"), 2u);
    GameObject* holder = b->gameObject()->findChild("$BlockPrebuilt");
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->child(0)->activeInHierarchy()) << "nothing of a copy runs";

    // The yardstick: the same asset made directly, at the same place and under the same parent.
    GameObject* fresh = platform::Templates::instantiate(line, {1, 2, 0}, {0, 0, 0}, point);
    GameObject* taken = pool.Take("Coins Line 3", line, {1, 2, 0}, point);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->parent(), point);
    EXPECT_TRUE(taken->activeInHierarchy());
    EXPECT_EQ(taken->transform().position(), fresh->transform().position());
    EXPECT_EQ(shape(taken), shape(fresh));
    EXPECT_EQ(pool.ReadyCount("Coins Line 3"), 1u);
    // A copy of another asset under that name is not handed out: it is dropped.
    EXPECT_EQ(pool.Take("Coins Line 3", arc, {1, 2, 0}, point), nullptr);
    EXPECT_EQ(pool.ReadyCount("Coins Line 3"), 0u);
    // One copy was handed out. The two misses are the request before anything was built and the
    // one made with the other asset.
    EXPECT_EQ(pool.taken, 1);
    EXPECT_EQ(pool.missed, 2);
}

TEST_F(GeneratorTest, AfterAZoneChangeTheTransitionIsBuiltAheadAndPlaced) {
    // SetUp leaves the park's bundle closed, so it is opened before the zone is entered.
    ASSERT_TRUE(store->openNow("park"));
    BlockManager* b = makeGenerator(8);
    b->startRoutine(b->GenerateInitialBlocks());
    engine->frame();
    b->ChangeZone(Config::Zone::park);  // the next placement is the transition
    for (int i = 0; i < 20; ++i)
        engine->frame();
    GameObject* holder = b->gameObject()->findChild("$BlocksAhead");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->childCount(), 1u);
    GameObject* ahead = holder->child(0);
    EXPECT_EQ(ahead->name(), "Transition");
    EXPECT_FALSE(ahead->getComponent<Block>()->isActiveAndEnabled()) << "nothing of it runs";
    const size_t children = blocks()->childCount();
    // Counts blocks made at the moment of placing; it must not rise when the waiting transition is
    // used.
    const int fresh = b->placedFresh;
    b->GenerateBlocks(1);
    // The placement may need a few frames, so the wait ends as soon as the new child appears and
    // gives up after three.
    for (int i = 0; i < 3 && blocks()->childCount() == children; ++i)
        engine->frame();
    ASSERT_EQ(blocks()->childCount(), children + 1);
    EXPECT_EQ(blocks()->child(children), ahead);
    EXPECT_TRUE(ahead->getComponent<Block>()->isActiveAndEnabled());
    EXPECT_EQ(b->placedFresh, fresh);
}
