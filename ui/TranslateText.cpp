#include "ui/TranslateText.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiText.h"
#include "ui/TranslateManager.h"

namespace tobrin {
using namespace platform;

void TranslateText::onEnable() {
    if (enable)
        UpdateText();
}

void TranslateText::load(const nlohmann::json& data) {
    Fields f(data);
    f.get("textTag", textTag);
    f.get("blocked", blocked);
    f.get("enable", enable);
}

UiText* TranslateText::GetText() {
    if (!text_)
        text_ = gameObject()->getComponent<UiText>();
    return text_.get();
}

void TranslateText::UpdateText() {
    if (blocked)
        return;
    if (UiText* t = GetText())
        t->text = TranslateManager::GetString(textTag);
}

void TranslateText::SymbolModify(const std::string& symbol, const std::string& value) {
    UiText* t = GetText();
    if (!t || symbol.size() != 1)
        return;
    std::string out;
    for (char c : t->text) {
        if (c == symbol[0])
            out += value;
        else
            out += c;
    }
    t->text = out;
}

}  // namespace tobrin
