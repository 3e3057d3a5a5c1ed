#include "ui/TranslateManager.h"

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/XmlRead.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/system/Resources.h"
#include "platform/system/SystemInfo.h"
#include "services/DataManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

namespace {
constexpr const char* kSpace = " \t\r\n\v\f";

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// Only the language element and its entries matter: three levels.
const XmlLimits kLimits{TranslateManager::kMaxFileBytes, 3};
}  // namespace

void TranslateManager::awake() {
    if (!claimInstance(instance, this, InstancePolicy::KeepFirstDestroyLater))
        return;
    // Loaded at once, so that every text made after the manager reads its language.
    deviceLanguage = SystemInfo::systemLanguage();
    LoadLanguages();
    ApplyStartingLanguage();
}

void TranslateManager::onDestroy() {
    if (instance.get() == this)
        instance = nullptr;
}

void TranslateManager::load(const nlohmann::json& data) {
    Fields f(data);
    f.get("defaultLanguage", defaultLanguage);
}

std::string TranslateManager::GetString(const std::string& name) {
    const TranslateManager* tm = instance.get();
    return tm && !showKeys ? tm->Lookup(name) : name;
}

std::string TranslateManager::Lookup(const std::string& name) const {
    auto it = hashtable.find(name);
    if (it == hashtable.end()) {
        Log::warning("La cadena no existe: *" + name + "*");
        return {};
    }
    return trimmed(it->second);
}

void TranslateManager::LoadLanguages() {
    allLangTextAssets.clear();
    for (const std::string& name : Resources::list(kFolder, kExtension)) {
        const std::string path = std::string(kFolder) + "/" + name + kExtension;
        std::string why;
        std::optional<std::string> text = Resources::readText(path, kMaxFileBytes, &why);
        if (text && !readXml(*text, kLimits, &why))
            text.reset();
        if (!text) {
            Log::error("language file " + path + " refused: " + why);
            continue;
        }
        allLangTextAssets.push_back({name, std::move(*text)});
    }
    if (allLangTextAssets.empty())
        Log::error("no language files in " + Resources::folder() + "/" + kFolder +
                   ": every text is empty");
}

void TranslateManager::ApplyStartingLanguage() {
    const DataManager* dm = DataManager::instance.get();
    std::string stored = dm ? dm->localData.language : std::string();
    // A stored language whose file is gone would leave every text empty for good: choose again.
    if (!stored.empty() && !HasLanguage(stored)) {
        Log::warning("the stored language " + stored + " has no file: choosing again");
        stored.clear();
    }
    if (!stored.empty()) {
        currentLangIndex = GetIndexByLanguage(stored);
        SetLanguage(stored);
        return;
    }
    for (size_t i = 0; i < allLangTextAssets.size(); ++i)
        if (!deviceLanguage.empty() && allLangTextAssets[i].name == deviceLanguage) {
            currentLangIndex = static_cast<int32_t>(i);
            SetLanguage(deviceLanguage);
            return;
        }
    currentLangIndex = GetIndexByLanguage(defaultLanguage);
    SetLanguage(defaultLanguage);
}

void TranslateManager::SetLanguage(const std::string& language) {
    const LanguageAsset* current = nullptr;
    for (size_t i = 0; i < allLangTextAssets.size(); ++i)
        if (allLangTextAssets[i].name == language) {
            currentLangAsset = language;
            currentLangIndex = static_cast<int32_t>(i);
        }
    for (const LanguageAsset& a : allLangTextAssets)
        if (a.name == currentLangAsset)
            current = &a;
    hashtable.clear();
    std::optional<XmlElement> root;
    if (current) {
        std::string why;
        root = readXml(current->text, kLimits, &why);
        if (!root)
            Log::error("language file " + current->name + " cannot be read: " + why);
    }
    // The choice is kept even when the file lets it down; the settings are written each time.
    if (DataManager* dm = DataManager::instance.get()) {
        if (dm->localData.language != language)
            dm->localData.language = language;
        dm->Local_Save();
    }
    const XmlElement* entries = root ? root->child(language) : nullptr;
    if (!entries) {
        Log::warning("El lenguaje especificado no existe: " + language);
        return;
    }
    if (entries->otherChildren)
        Log::warning("language " + language + ": text beside the entries is ignored");
    for (const XmlElement& e : entries->children) {
        std::optional<std::string> key = e.attribute("name");
        if (!key) {
            Log::warning("language " + language + ": an entry <" + e.name + "> has no name");
            continue;
        }
        if (!hashtable.emplace(*key, e.text).second)
            Log::warning("language " + language + ": the key \"" + *key +
                         "\" occurs twice; the first is kept");
    }
    TranslateText::RefreshAll();
}

int TranslateManager::GetLanguagesLength() const {
    return static_cast<int>(allLangTextAssets.size());
}

std::string TranslateManager::GetLanguageByIndex(int index) const {
    if (index < 0 || index >= GetLanguagesLength())
        return {};
    return allLangTextAssets[static_cast<size_t>(index)].name;
}

bool TranslateManager::HasLanguage(const std::string& lang) const {
    for (const LanguageAsset& a : allLangTextAssets)
        if (a.name == lang)
            return true;
    return false;
}

int TranslateManager::GetIndexByLanguage(const std::string& lang) const {
    for (size_t i = 0; i < allLangTextAssets.size(); ++i)
        if (allLangTextAssets[i].name == lang)
            return static_cast<int>(i);
    return 0;
}

}  // namespace tobrin
