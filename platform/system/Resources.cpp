/*
 * Locates the resource folder, lists files in it and reads them as text. Listing and reading both
 * ask folder() on each call, so a changed override or environment variable takes effect at once.
 */
#include "platform/system/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/io/Files.h"
#include "platform/io/Paths.h"

namespace platform {
namespace fs = std::filesystem;
namespace {
std::string g_folder;
}  // namespace

std::string Resources::folder() {
    if (!g_folder.empty())
        return g_folder;
    if (const char* env = std::getenv("TOBRIN_RESOURCES"); env && *env)
        return env;
    return Paths::executableFolder() + "/Resources";
}

void Resources::setFolder(const std::string& folder) {
    g_folder = folder;
}

std::vector<std::string> Resources::list(const std::string& subfolder,
                                         const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path dir = fs::path(folder()) / subfolder;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop is then
    // skipped, and a failure midway ends it with the names found so far.
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string file = it->path().filename().string();
        // The <= also drops a file named exactly like the extension, which would give an empty
        // name: with ".txt", "a.txt" becomes "a" and ".txt" itself is skipped.
        if (file.size() <= extension.size() ||
            file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        names.push_back(file.substr(0, file.size() - extension.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Resources::readText(const std::string& path, size_t maxBytes,
                                               std::string* error) {
    std::optional<std::vector<uint8_t>> bytes =
        Files::readAll(folder() + "/" + path, error, maxBytes);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace platform
