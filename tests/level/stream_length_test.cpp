/*
 * Compares the configured length of every seed stream with the most draws a long run can make from
 * it. It scans the block templates of five zones, keeps the highest draw count per stream over all
 * templates, and multiplies that by the number of blocks in the run. A new kind of draw in a block
 * must be added to these counts by hand, or its stream goes unchecked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A missing or malformed file makes the parse throw, which fails the test instead of yielding
// empty data.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// Counts the node itself and everything below it; a node without components or children simply
// adds nothing.
int countComponents(const json& node, const std::string& type) {
    int n = 0;
    for (const auto& c : node.value("components", json::array()))
        n += c.value("type", "") == type ? 1 : 0;
    for (const auto& child : node.value("children", json::array()))
        n += countComponents(child, type);
    return n;
}

// No stream wraps within a 20 km run: at most 1,000 blocks (none is narrower than 20 units),
// each drawing from a stream at most as often as its most demanding template does.
TEST(SeedStreams, NoStreamRepeatsWithinA20KilometreRun) {
    const fs::path content = fs::path(TOBRIN_SOURCE_DIR) / "content";
    std::map<std::string, size_t> length;
    for (const auto& s : readJson(content / "scene/texts/SeedStreams.json"))
        length[s.value("seedPropertyName", "")] = s.value("length", 0);
    std::map<std::string, int> most;  // draws of one block, at most
    // Keeps a maximum and not a sum, since one block comes from one template; a stream seen for
    // the first time starts at 0.
    auto atLeast = [&most](const std::string& stream, int n) {
        most[stream] = std::max(most[stream], n);
    };
    int templates = 0;
    for (const char* zone : {"city", "park", "cemetery", "industrial", "military"})
        for (const auto& f : fs::directory_iterator(content / zone / "templates")) {
            const json t = readJson(f.path());
            // The block's data must be the first component of the template's root.
            const json& b = t["components"][0];
            ++templates;
            const int zombies = static_cast<int>(b["zombiesPositions"].size());
            const int simple = static_cast<int>(b["simpleCoinSpawns"].size());
            const int slices = static_cast<int>(b["blockSlices"].size());
            atLeast("Blocks", 1);
            atLeast("Spawn Zombie", zombies);
            atLeast("Zombie Run", zombies);
            atLeast("Spawn Simple Money", simple);
            atLeast("Randomize Money", simple + 1);
            atLeast("Spawn Complex Money", 1);
            atLeast("Spawn Gem", static_cast<int>(b["gemsPositions"].size()));
            // One draw for the block and up to three per position: two positions make 1 + 3 * 2 =
            // 7, so the stream needs 7,000 values.
            atLeast("Item Chance", 1 + 3 * static_cast<int>(b["itemsPositions"].size()));
            atLeast("Spawn Special Zombie", static_cast<int>(b["specialSpawns"].size()));
            atLeast("Remove Block", 1 + slices);
            atLeast("Obstacles", countComponents(t, "RandomizeObstacle"));
            atLeast("Random Obj Chance", countComponents(t, "RandomizeActiveObj"));
            atLeast("Random Obj", countComponents(t, "RandomizeActiveObj"));
            atLeast("Mine Direction", countComponents(t, "Mine"));
        }
    // Guards against a pass on nearly empty template folders, where hardly any draws would be
    // counted.
    ASSERT_GT(templates, 60);
    constexpr size_t kBlocks = 20000 / 20;
    for (const auto& [stream, n] : most) {
        // Checked first, because indexing the map with an unknown name would insert a length of 0
        // and hide that the stream is missing.
        ASSERT_TRUE(length.count(stream)) << stream;
        EXPECT_GE(length[stream], kBlocks * static_cast<size_t>(n)) << stream;
    }
    // A zone lasts ten blocks; a change draws until it leaves the zone (a few draws).
    EXPECT_GE(length["Zones"], kBlocks / 10 * 4);
}

}  // namespace
