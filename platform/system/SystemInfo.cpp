/*
 * Asks the system for its physical memory and works out the desktop's language from the locale
 * environment variables. The language takes two steps: systemLanguage picks one variable, and
 * languageOfLocale cuts its value down to a language code and looks that up in a table.
 */
#include "platform/system/SystemInfo.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <utility>

namespace platform {

int64_t SystemInfo::memoryMegabytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before the multiplication, so the byte count does not overflow where long has 32
    // bits: 2097152 pages of 4096 bytes give 8192.
    return static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
}

std::string SystemInfo::languageOfLocale(const std::string& locale) {
    // ISO 639 codes, two or three letters, of the languages a desktop commonly runs in.
    static const std::pair<const char*, const char*> kNames[] = {
        {"af", "Afrikaans"},  {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"},
        {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"zh", "Chinese"},    {"cs", "Czech"},
        {"da", "Danish"},     {"nl", "Dutch"},      {"en", "English"},    {"et", "Estonian"},
        {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},     {"de", "German"},
        {"el", "Greek"},      {"he", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"},    {"ja", "Japanese"},   {"ko", "Korean"},
        {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"nb", "Norwegian"},  {"nn", "Norwegian"},
        {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
        {"ru", "Russian"},    {"sr", "Serbian"},    {"hr", "Croatian"},   {"sk", "Slovak"},
        {"sl", "Slovenian"},  {"es", "Spanish"},    {"sv", "Swedish"},    {"th", "Thai"},
        {"tr", "Turkish"},    {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"hi", "Hindi"},
        {"ms", "Malay"},      {"gl", "Galician"},   {"fil", "Filipino"},  {"ast", "Asturian"},
    };
    std::string code;
    // Stops at the territory, character set or modifier, so "pt_BR.UTF-8" leaves "pt". "C" becomes
    // "c" and "POSIX" becomes "posix"; neither is in the table, so the result is empty.
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@')
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [iso, name] : kNames)
        if (code == iso)
            return name;
    return {};
}

std::string SystemInfo::systemLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable decides alone: with LC_ALL set to "C" the result is empty,
        // even if LANG names a known language.
        if (value && *value)
            return languageOfLocale(value);
    }
    return {};
}

}  // namespace platform
