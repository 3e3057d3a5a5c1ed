#pragma once
#include <string>

namespace tobrin {

// The game's texts by key. Until the languages are loaded every key reads as itself.
class TranslateManager {
public:
    static std::string GetString(const std::string& key) { return key; }
};

}  // namespace tobrin
