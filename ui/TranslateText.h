#pragma once
#include <string>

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

    void onEnable() override;
    void load(const nlohmann::json& data) override;

    void UpdateText();
    platform::UiText* GetText();
    // Rewrites the current text, every `symbol` (one character) replaced by `value`.
    void SymbolModify(const std::string& symbol, const std::string& value);

private:
    platform::Ref<platform::UiText> text_;
};

}  // namespace tobrin
