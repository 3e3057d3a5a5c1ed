/*
 * Scans the JSON files in the content tree's "templates" folders and gathers complaints from two
 * sources, a file that does not parse and a key reported as unread. Both go into one list that is
 * checked once at the end, so a single run names the problems of the whole tree instead of
 * stopping at the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"

namespace fs = std::filesystem;

// Every template of every bundle goes through the path instantiate takes: a key that no
// component reads is content that is silently ignored, and fails here.
TEST(ContentFields, EveryAuthoredKeyOfEveryBundleIsRead) {
    platform::Log::setQuiet(true);
    tobrin::GameScene::registerComponentTypes();
    const fs::path content = fs::path(TOBRIN_SOURCE_DIR) / "content";
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(content))
        if (e.is_regular_file() && e.path().extension() == ".json" &&
            e.path().parent_path().filename() == "templates")
            files.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps the failure message the same from run
    // to run.
    std::sort(files.begin(), files.end());
    // With no files matched the problem list would be empty and the test would pass, so a floor on
    // the count guards the filter above.
    ASSERT_GT(files.size(), 50u);

    std::vector<std::string> problems;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        const auto t = platform::parseJson<nlohmann::json>(text.str(), {}, &error);
        if (t.is_discarded()) {
            problems.push_back(p.string() + ": " + error);
            continue;
        }
        for (const std::string& line : platform::Templates::unreadFields(t))
            problems.push_back(fs::relative(p, content).string() + ": " + line);
    }
    std::string all;
    for (const std::string& line : problems)
        all += line + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}
