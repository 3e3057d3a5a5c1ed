#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reading and writing whole files, as the game's small save files need.
class Files {
public:
    static bool exists(const std::string& path);
    static std::optional<std::vector<uint8_t>> readAll(const std::string& path,
                                                       std::string* error = nullptr);
    // Replaces the file in one step: writes "<path>.tmp" in the same folder (owner read/write
    // only), flushes it to disk, renames it over `path` and flushes the folder. On failure the
    // previous file is left as it was.
    static bool writeAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                            std::string* error = nullptr);
    static bool remove(const std::string& path);
};

}  // namespace platform
