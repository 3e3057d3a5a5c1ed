#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class UiText;
}

namespace tobrin {

// On a text control: the key of its text, written in the current language whenever the
// control becomes active and whenever the language changes.
class TranslateText : public platform::Component {
public:
    PLATFORM_COMPONENT(TranslateText, platform::Component)

    std::string textTag;   // the key
    bool blocked = false;  // never overwrite what code wrote
    bool enable = true;    // refresh whenever the control becomes active

    void awake() override;
    void onEnable() override;
    void load(const nlohmann::json& data) override;

    void UpdateText();
    platform::UiText* GetText();
    // Rewrites the current text, every `symbol` (one character) replaced by `value`.
    void SymbolModify(const std::string& symbol, const std::string& value);

    // Every live TranslateText writes its key's text again (after a language change).
    static void RefreshAll();

private:
    platform::Ref<platform::UiText> text_;
    static inline std::vector<platform::Ref<TranslateText>> live_;
};

}  // namespace tobrin
