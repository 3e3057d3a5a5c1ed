#pragma once
#include <sys/types.h>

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
    // Something is at `path`, of any kind, a dangling link included (the link is not followed).
    static bool present(const std::string& path);
    // Reads a regular file of at most `maxBytes` (links to one are followed); a device, a
    // folder, a pipe or a larger file is refused with a reason, never waited on.
    static constexpr size_t kDefaultMaxRead = 16u << 20;
    static std::optional<std::vector<uint8_t>> readAll(const std::string& path,
                                                       std::string* error = nullptr,
                                                       size_t maxBytes = kDefaultMaxRead);
    // Replaces the file in one step: writes a temporary file of a name no other writer uses
    // ("<path>.tmp-" and a unique ending, created new, owner read/write only, never through a
    // link) in the same folder, flushes it to disk, renames it over `path` and flushes the
    // folder. On failure the previous file is left as it was and the temporary file is gone.
    static bool writeAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                            std::string* error = nullptr);
    static constexpr const char* kTemporaryMark = ".tmp";
    // Deletes the temporary files that writers killed mid-write left in `folder` (names with
    // `kTemporaryMark` after a dot-free base; only regular files and links, not followed).
    // Call only while no other program writes there. Returns how many were removed.
    static int removeStaleTemporaries(const std::string& folder);
    // Renames `path` out of the way to "<path>.<tag>-<UTC time>" (a number is added when that
    // name is taken); returns the new path, or nothing with a reason.
    static std::optional<std::string> moveAside(const std::string& path, const std::string& tag,
                                                std::string* error = nullptr);
    static bool remove(const std::string& path);
};

// An exclusive hold on a folder for as long as the object lives, so that two programs never
// write the same files. The hold is a lock on a file in the folder; the system lets it go when
// the program ends in any way, a crash or kill included.
class FolderLock {
public:
    static constexpr const char* kFileName = ".lock";
    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Takes the hold without waiting. When another program holds it, `inUse` is set, `holder`
    // is that program's process id when known (0 otherwise) and `error` says so.
    static std::optional<FolderLock> acquire(const std::string& folder, std::string* error,
                                             bool* inUse = nullptr, pid_t* holder = nullptr);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
