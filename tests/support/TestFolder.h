#pragma once
// A folder of the running test's own, empty: named by `tag`, the process and the test, so
// tests run side by side (ctest -j) never share one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tobrin {

inline std::filesystem::path freshTestFolder(const std::string& tag) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() /
                            (tag + "-" + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace tobrin
