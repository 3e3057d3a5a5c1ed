#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// The per-block table of `tobrin sim` agrees with the path the run took: every entry of a
// block counts one visit, and the one end of the run is charged to the block it came in.
TEST(BlockReport, TheTableCountsThePathAndChargesTheEndToItsBlock) {
    const fs::path dir =
        fs::temp_directory_path() / ("tobrin-blocks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = std::string(TOBRIN_BIN_DIR) +
                            "/tobrin sim --seed 14 --bot --until-death --frames 6000 --report " +
                            (dir / "r.json").string() + " --data-dir " + (dir / "data").string() +
                            " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "r.json");
    const nlohmann::json d = nlohmann::json::parse(in)["deterministic"];
    fs::remove_all(dir);
    ASSERT_NE(d["ended"], "frame limit") << "the fixture needs a run that ends";
    std::map<std::string, int> visits;
    for (const auto& step : d["blockPath"])
        ++visits[step["block"].get<std::string>()];
    ASSERT_FALSE(visits.empty());
    int deaths = 0;
    std::string charged;
    for (const auto& row : d["blockTable"]) {
        const std::string block = row["block"];
        EXPECT_EQ(row["visits"].get<int>(), visits[block]) << block;
        deaths += row["deaths"].get<int>();
        if (row["deaths"].get<int>() > 0) {
            charged = block;
            int causes = 0;
            for (const auto& [cause, n] : row["causes"].items())
                causes += n.get<int>();
            EXPECT_EQ(causes, row["deaths"].get<int>());
        }
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(charged, d["blockPath"].back()["block"].get<std::string>());
}

}  // namespace
