#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Facts about the device the game runs on.
class SystemInfo {
public:
    // System memory in megabytes (0 when unknown).
    static int64_t memoryMegabytes();
    // The desktop's language as its English name ("Spanish", "English", ...), from the first
    // set of LC_ALL, LC_MESSAGES and LANG; empty when unset, "C"/"POSIX" or not a known language.
    static std::string systemLanguage();
    // The English name of the language of a locale text such as "es_ES.UTF-8" or "en_GB".
    static std::string languageOfLocale(const std::string& locale);
};

}  // namespace platform
