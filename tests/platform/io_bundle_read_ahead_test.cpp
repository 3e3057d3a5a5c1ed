/*
 * Packs a small archive, lets a BundleStore read it ahead on its own thread, and checks that later
 * asks use the templates parsed there. The test waits for the read-ahead, copies the parsed
 * entries from the shared contents, then opens the bundle and compares. Entries that are not JSON
 * objects, or lie outside the templates folder, must be missing from the parsed set.
 */
#include <unistd.h>

#include <filesystem>

#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/io/Bundle.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The read-ahead table lives as long as the process: every test packs its own folder.
fs::path freshFolder(const std::string& name) {
    // The process id keeps two runs of the tests at the same time out of each other's folders.
    fs::path folder = fs::temp_directory_path() /
                      ("tobrin-read-ahead-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace

TEST_F(EngineTest, AStoresReaderThreadParsesTheTemplatesTheFramesThenFindReady) {
    const fs::path folder = freshFolder("templates");
    BundleArchive::Entries e;
    e["templates/Zombie.json"] = bytes(R"({"name": "Zombie", "children": [{"name": "Arm"}]})");
    e["templates/deep/Crate.json"] = bytes(R"({"name": "Crate"})");
    e["templates/Broken.json"] = bytes("{ not json");
    e["templates/List.json"] = bytes("[1, 2]");
    e["texts/tuning.json"] = bytes(R"({"speed": 8})");
    ASSERT_TRUE(BundleArchive::write((folder / "city").string(), e));
    {
        BundleStore store(folder.string());
        // Looking at the table before the reader is done could find it empty or half filled.
        BundleStore::waitForReadAhead();
        std::shared_ptr<const BundleContents> contents =
            BundleStore::contentsOf((folder / "city").string());
        ASSERT_NE(contents, nullptr);
        std::map<std::string, std::shared_ptr<const nlohmann::json>> parsed;
        {
            // The table is shared between threads, so it is read under its lock. Copying the
            // shared pointers keeps the parses usable after the lock is released.
            std::lock_guard<std::mutex> lock(contents->templatesLock);
            for (const auto& [path, share] : contents->templates)
                parsed[path] = share->data;
        }
        ASSERT_EQ(parsed.size(), 2u) << "the two objects parsed; the broken one and the list not";
        ASSERT_TRUE(parsed.count("templates/Zombie.json"));
        EXPECT_EQ(*parsed["templates/Zombie.json"],
                  nlohmann::json::parse(R"({"name": "Zombie", "children": [{"name": "Arm"}]})"));
        EXPECT_TRUE(parsed.count("templates/deep/Crate.json"));
        EXPECT_FALSE(parsed.count("texts/tuning.json")) << "only templates are parsed";

        Bundle* b = store.openNow("city");
        ASSERT_NE(b, nullptr);
        // Compares shared pointers, not JSON text, so an equal but separate parse would fail. The
        // ask is in lower case while the file is Zombie.json.
        EXPECT_EQ(b->templateData("zombie"), parsed["templates/Zombie.json"])
            << "an ask takes the parse made ahead, not one of its own";
        // Asked for by bare name, though the file lies in templates/deep.
        TemplateAsset* t = b->load<TemplateAsset>("Crate");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->share->data, parsed["templates/deep/Crate.json"]);
        // Not parsed ahead: each ask still parses it and says what is wrong.
        for (int ask = 0; ask < 2; ++ask) {
            // Cleared on each round, so the second ask has to log the message again and cannot
            // pass on the first one's text.
            Log::clearCaptured();
            Log::setCapture(true);
            EXPECT_EQ(b->load<TemplateAsset>("Broken"), nullptr);
            Log::setCapture(false);
            EXPECT_NE(Log::captured().find("template is not a JSON object"), std::string::npos)
                << "ask " << ask;
        }
        Log::clearCaptured();
    }
    // Comes after the block, so the store is gone before its files are removed.
    fs::remove_all(folder);
}
