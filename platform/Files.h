#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reading and writing whole files, as the game's small save files need.
class Files {
public:
    static bool exists(const std::string& path);
    // Reads a regular file of at most `maxBytes` (links to one are followed); a device, a
    // folder, a pipe or a larger file is refused with a reason, never waited on.
    static constexpr size_t kDefaultMaxRead = 16u << 20;
    static std::optional<std::vector<uint8_t>> readAll(const std::string& path,
                                                       std::string* error = nullptr,
                                                       size_t maxBytes = kDefaultMaxRead);
    // Replaces the file in one step: writes "<path>.tmp" in the same folder (owner read/write
    // only), flushes it to disk, renames it over `path` and flushes the folder. On failure the
    // previous file is left as it was.
    static bool writeAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                            std::string* error = nullptr);
    static bool remove(const std::string& path);
};

}  // namespace platform
