#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tobrin {

// The weekly run's published seed when the backend gives none (offline, no backend, or no
// answer): the backend's key "serverData/weeklyRunSeed" in the settings file serverData.json
// of the data folder.
class WeeklySeedSetting {
public:
    static constexpr const char* kFileName = "serverData.json";
    static constexpr const char* kKey = "weeklyRunSeed";
    static constexpr size_t kMaxFileBytes = 64u << 10;

    // The published value as text, or nothing when the setting is absent.
    static std::optional<std::string> Read();
    // The text as a 32-bit signed decimal number; nothing when it is not one.
    static std::optional<int32_t> Parse(const std::string& text);
};

}  // namespace tobrin
