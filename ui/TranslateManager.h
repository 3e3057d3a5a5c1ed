#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The game's texts by key, in the current language. Each language is one XML file in the
// built-in resources' "Languages" folder, named after the language ("English.xml"): a root
// element, under it one element named as the language, under that one element per text with
// the key in its "name" attribute. Long-lived: one instance; a second destroys its own object.
// The languages are read and the starting one applied as soon as the manager wakes: the data
// manager (the stored choice) must exist before it.
class TranslateManager : public platform::Component {
public:
    PLATFORM_COMPONENT(TranslateManager, platform::Component)

    static inline platform::Ref<TranslateManager> instance;
    // Every text reads as its key: for checking which key a screen shows (tests that follow
    // keys, layout checks) whatever the language files say.
    static inline bool showKeys = false;

    static constexpr const char* kFolder = "Languages";
    static constexpr const char* kExtension = ".xml";
    // A language file is a few dozen kilobytes; anything past this is not one.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    // One language file as found: its name (the language's) and its text.
    struct LanguageAsset {
        std::string name;
        std::string text;
    };

    std::string defaultLanguage = "Spanish";  // when the device's language has no file
    int32_t currentLangIndex = 0;
    std::string currentLangAsset;  // the name of the current language's file ("" before any)
    std::unordered_map<std::string, std::string> hashtable;
    std::vector<LanguageAsset> allLangTextAssets;
    // The desktop's language by name, read when the manager wakes.
    std::string deviceLanguage;

    void awake() override;
    void onDestroy() override;
    void load(const nlohmann::json& data) override;

    // The translation of `name` without surrounding white space; a missing key logs a warning
    // and reads as "". Without a manager (tools and tests that load no language) a key reads
    // as itself.
    static std::string GetString(const std::string& name);
    std::string Lookup(const std::string& name) const;
    void SetLanguage(const std::string& language);
    int GetLanguagesLength() const;
    std::string GetLanguageByIndex(int index) const;
    int GetIndexByLanguage(const std::string& lang) const;
    bool HasLanguage(const std::string& lang) const;

    // Reads every language file of the folder (sorted by name) into allLangTextAssets; a file
    // that is unreadable, too large or not a language document is left out with a log line.
    void LoadLanguages();
    // The language chosen at start: the stored one, else the device's when it has a file, else
    // the default.
    void ApplyStartingLanguage();
};

}  // namespace tobrin
