#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Routine.h"

namespace tobrin {

// The weekly run's published seed. With a backend it comes from "serverData/weeklyRunSeed"
// alone: a seed of the player's own would put him on another level than everyone else. Only
// without a backend (or offline) is the same key read from the settings file serverData.json
// of the data folder.
class WeeklySeedSetting {
public:
    // Attempts at the backend's value when the request itself fails (no answer, a server
    // error), a pause of kFirstRetrySeconds doubling between them; a missing or malformed
    // value is final at once.
    static constexpr int kBackendAttempts = 3;
    static constexpr float kFirstRetrySeconds = 1;

    // Routine: the published seed into `seed` (nothing when there is none, logged).
    static platform::Routine Published(std::optional<int32_t>* seed);

    static constexpr const char* kFileName = "serverData.json";
    static constexpr const char* kKey = "weeklyRunSeed";
    static constexpr size_t kMaxFileBytes = 64u << 10;

    // The published value as text, or nothing when the setting is absent.
    static std::optional<std::string> Read();
    // The text as a 32-bit signed decimal number; nothing when it is not one.
    static std::optional<int32_t> Parse(const std::string& text);
};

}  // namespace tobrin
