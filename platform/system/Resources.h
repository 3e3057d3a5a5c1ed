#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The built-in resources shipped beside the program (sounds, language files), read by path.
class Resources {
public:
    // $TOBRIN_RESOURCES, else "Resources" beside the executable; setFolder overrides both
    // (an empty text goes back to them).
    static std::string folder();
    static void setFolder(const std::string& folder);
    // The names (without `extension`, which starts with a dot) of the regular files directly in
    // `subfolder` that end in `extension`, sorted by name. Empty when the folder is missing.
    static std::vector<std::string> list(const std::string& subfolder,
                                         const std::string& extension);
    // The text of one resource file, at most `maxBytes`; nothing, with a reason, otherwise.
    static std::optional<std::string> readText(const std::string& path, size_t maxBytes,
                                               std::string* error = nullptr);
};

}  // namespace platform
