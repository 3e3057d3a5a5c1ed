/*
 * Feeds hostile and ordinary input to the JSON parser and the file reader and checks that both
 * refuse bad input with a reason instead of crashing or hanging. The JSON tests hand text to
 * parseJson with a byte limit and a depth limit, while the file test builds a scratch directory of
 * awkward paths and reads them through Files::readAll with a byte cap.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/base/JsonRead.h"
#include "platform/io/Files.h"

using namespace platform;

TEST(JsonRead, DeepTooLargeAndMalformedTextIsDiscardedWithAReason) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // The deep texts are 600000 and 360001 bytes, both under the 1048576 byte limit used for them,
    // so depth is what refuses them.
    const Case cases[] = {
        {std::string(300000, '[') + std::string(300000, ']'), "deeper"},
        {[] {
             std::string s;
             for (int i = 0; i < 60000; ++i)
                 s += "{\"a\":";
             return s + "1" + std::string(60000, '}');
         }(),
         "deeper"},
        {"{\"a\": [1,", "malformed"},
        {"", "malformed"},
        {"[" + std::string(2000, ' ') + "]", "larger"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The 2002 byte array is well formed and shallow, so only a 1000 byte limit can refuse it.
        const size_t maxBytes = c.reason == std::string("larger") ? 1000 : 1u << 20;
        const auto value = parseJson(c.text, JsonLimits{maxBytes, 64}, &error);
        EXPECT_TRUE(value.is_discarded()) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(JsonRead, ValuesWithinTheLimitsParseAsUsual) {
    // The default depth limit is inclusive: 64 nested arrays parse, 65 do not.
    const std::string nested = std::string(64, '[') + "7" + std::string(64, ']');
    EXPECT_FALSE(parseJson(nested).is_discarded());
    EXPECT_TRUE(parseJson(std::string(65, '[') + std::string(65, ']')).is_discarded());
    // The default json type would sort the keys and put "a" first.
    const auto ordered = parseJson<nlohmann::ordered_json>(R"({"b": 1, "a": [true, null]})");
    ASSERT_TRUE(ordered.is_object());
    EXPECT_EQ(ordered.begin().key(), "b");
    EXPECT_EQ(parseJson("{} // note", {}, nullptr, true), nlohmann::json::object());
}

TEST(FilesRead, OnlyRegularFilesWithinTheLimitAreRead) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tobrin-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string small = (dir / "small").string(), big = (dir / "big").string(),
                      fifo = (dir / "fifo").string(), link = (dir / "link").string();
    std::ofstream(small) << "hello";
    std::ofstream(big) << std::string(5000, 'x');
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", link);

    auto read = Files::readAll(small, nullptr, 4096);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), "hello");
    // The big file has 5000 bytes against a cap of 4096. Opening a fifo without a writer can
    // block, and /dev/zero never ends, so neither may be read like a file.
    for (const std::string& path : {big, fifo, link, dir.string(), std::string("/dev/zero")}) {
        std::string error;
        EXPECT_FALSE(Files::readAll(path, &error, 4096)) << path;  // and returns at once
        EXPECT_FALSE(error.empty()) << path;
    }
    std::filesystem::remove_all(dir);
}
