/*
 * Keeps a text control showing the translation of its key. Components join a shared list on
 * waking; onEnable refreshes one, RefreshAll goes through the list. Both end in UpdateText, which
 * asks TranslateManager for the text.
 */
#include "ui/TranslateText.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiText.h"
#include "ui/TranslateManager.h"

namespace tobrin {
using namespace platform;

void TranslateText::awake() {
    // Gone ones are let go whenever the list has doubled since the last sweep.
    static size_t sweepAt = 64;
    if (live_.size() >= sweepAt) {
        std::erase_if(live_, [](const Ref<TranslateText>& r) { return !r; });
        // If 50 of 64 entries survive, the next sweep waits for 100; if 10 survive, the floor
        // keeps it at 64.
        sweepAt = std::max<size_t>(64, live_.size() * 2);
    }
    live_.push_back(this);
}

void TranslateText::RefreshAll() {
    std::erase_if(live_, [](const Ref<TranslateText>& r) { return !r; });
    // A refresh never creates texts, but the list is copied in case one does.
    const std::vector<Ref<TranslateText>> now = live_;
    for (const Ref<TranslateText>& r : now)
        if (TranslateText* t = r.get())
            t->UpdateText();
}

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
    // Without a manager GetString would return the key itself, so the control keeps its present
    // text instead.
    if (blocked || textTag.empty() || !TranslateManager::instance)
        return;
    if (UiText* t = GetText())
        t->text = TranslateManager::GetString(textTag);
}

void TranslateText::SymbolModify(const std::string& symbol, const std::string& value) {
    UiText* t = GetText();
    if (!t || symbol.size() != 1)
        return;
    // Built apart from the source, so a value containing the symbol is not replaced again. The
    // symbol is used up: a new value needs UpdateText first.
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
