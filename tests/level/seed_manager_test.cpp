/*
 * Checks that a seed fixes the contents of named random streams, and that draws from them are
 * repeatable, independent and mapped into a range in a set way. The fixture reads a small stream
 * table, after which RandomizeClasses fills the streams and Get or GetRandom reads them in turn.
 * The weekly seed's text parser is tested on its own, without the engine.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "level/SeedManager.h"
#include "level/WeeklySeedSetting.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

using namespace tobrin;

namespace {

class SeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Seeds");
        seeds = platform::GameObject::create("Seeds")->addComponent<SeedManager>();
        seeds->ReadStreamTable(nlohmann::json::parse(
            R"([{"seedPropertyName":"Zones","length":10},{"seedPropertyName":"Blocks","length":7},
                {"seedPropertyName":"Spawn Zombie","length":5}])"));
    }
    std::unique_ptr<platform::Engine> engine;
    SeedManager* seeds = nullptr;
};

// Reading past the end starts the list again, so the eleventh draw equals the first. Raw values
// lie in 0..99.
TEST_F(SeedTest, AStreamOfTenRepeatsAfterTenDraws) {
    seeds->RandomizeClasses(1234);
    SeedProperty* zones = seeds->GetClassByName("Zones");
    std::vector<int32_t> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(zones->Get());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(zones->Get(), first[static_cast<size_t>(i)]);
    for (int32_t v : first)
        EXPECT_TRUE(v >= 0 && v <= 99);
}

// The result is min + raw mod (max - min), so max itself is not reached: 13 in 1..9 gives 1 + 13
// mod 8 = 6. An empty or reversed range gives min.
TEST_F(SeedTest, MappedDrawsKeepTheSteppingRule) {
    struct Case {
        int32_t raw, min, max, expected;
    } cases[] = {{7, 0, 2, 1}, {8, 0, 2, 0},   {99, 0, 2, 1},    {55, 1, 1, 1}, {55, 3, 2, 3},
                 {0, 4, 9, 4}, {0, 0, 100, 0}, {41, 0, 100, 41}, {13, 1, 9, 6}};
    SeedProperty* zones = seeds->GetClassByName("Zones");
    for (const Case& c : cases) {
        // With a single entry, rewound to its start, the next draw must be the raw value of the
        // case.
        zones->indexList = {c.raw};
        zones->Rewind();
        EXPECT_EQ(seeds->GetRandom(c.min, c.max, "Zones"), c.expected)
            << c.raw << " in " << c.min << ".." << c.max;
    }
}

TEST_F(SeedTest, StreamsAreIndependentAndFollowTheSeed) {
    seeds->RandomizeClasses(99);
    const int32_t blocks = seeds->GetClassByName("Blocks")->Get();
    seeds->RandomizeClasses(99);
    // Draws from another stream must not move Blocks, whose first value stays the same under the
    // same seed.
    for (int i = 0; i < 3; ++i)
        seeds->GetRandom(0, 100, "Spawn Zombie");
    EXPECT_EQ(seeds->GetClassByName("Blocks")->Get(), blocks);
    seeds->RandomizeClasses(100);
    std::vector<int32_t> other = seeds->GetClassByName("Zones")->indexList;
    seeds->RandomizeClasses(99);
    EXPECT_NE(seeds->GetClassByName("Zones")->indexList, other);
}

// Stream names are case-sensitive: "zones" does not find "Zones".
TEST_F(SeedTest, AMissingStreamGivesNoValue) {
    EXPECT_FALSE(seeds->GetRandom(0, 5, "zones").has_value());
    EXPECT_EQ(seeds->GetClassByName("Nope"), nullptr);
}

// 2147483648 is one past the largest accepted value. The whole text must be the number, so a
// leading space or trailing letters are refused.
TEST(WeeklySeedSetting, ParsesOnlyA32BitDecimal) {
    EXPECT_EQ(WeeklySeedSetting::Parse("-2147483648"), -2147483648);
    EXPECT_EQ(WeeklySeedSetting::Parse("431"), 431);
    for (const char* bad : {"", "12a", "2147483648", " 5"})
        EXPECT_FALSE(WeeklySeedSetting::Parse(bad).has_value()) << bad;
}

}  // namespace
