/*
 * Edits one line of UTF-8 text with a caret counted in code points, and mirrors it into a text
 * child and a placeholder child. The typing and deleting methods split the string into code
 * points, change that list at the caret, join it again and end in notifyChanged, which refreshes
 * the children before it calls the handlers. The caret must stay between 0 and the number of code
 * points, because the edits index the list with it unchecked. Focus is kept twice, as a flag here
 * and in UiSystem, and focus and blur update both.
 */
#include "platform/ui/UiInputField.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"

namespace platform {
namespace {

constexpr double kCaretBlink = 0.5;  // seconds of real time on, then off

// Splits UTF-8 into code points, each kept as its bytes.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t j = i + 1;
        // Bytes of the form 10xxxxxx continue a character: for C3 A9 the loop takes both and j - i
        // is 2. A stray one at the start still opens a piece, so no piece is empty, and
        // firstCodePoint can read c[0].
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80)
            ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts)
        s += p;
    return s;
}

char32_t firstCodePoint(const std::string& c) {
    const auto b = static_cast<unsigned char>(c[0]);
    return b < 0x80 ? b : 0x80;  // all that matters here: ASCII or not
}

}  // namespace

int UiInputField::length(const std::string& utf8) {
    return static_cast<int>(split(utf8).size());
}

bool UiInputField::accepts(char32_t c) const {
    // ASCII control characters, line breaks and tabs among them, are refused for every content
    // type. Anything beyond ASCII arrives here as 0x80, so it passes for standard and password
    // fields and fails for the other two.
    if (c < 0x20 || c == 0x7f)
        return false;
    switch (contentType) {
        case ContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || c == '-';
        case ContentType::Alphanumeric:
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        default:
            return true;
    }
}

void UiInputField::setText(const std::string& text, bool notify) {
    std::vector<std::string> kept;
    for (const std::string& c : split(text)) {
        // Counts what was kept, so refused characters use up none of the limit: an integer field
        // with a limit of 3 turns "a1b2c34" into "123".
        if (characterLimit > 0 && static_cast<int>(kept.size()) >= characterLimit)
            break;
        // A minus counts only before everything else that is kept: "-1-2" becomes "-12".
        if (contentType == ContentType::IntegerNumber && c == "-" && !kept.empty())
            continue;
        if (accepts(firstCodePoint(c)))
            kept.push_back(c);
    }
    const std::string next = join(kept);
    const bool changed = next != text_;
    text_ = next;
    caret_ = static_cast<int>(kept.size());
    refresh();
    if (changed && notify)
        notifyChanged();
}

std::string UiInputField::displayText() const {
    // One '*' per code point, not per byte, so the same caret position fits the mask and the text.
    if (contentType == ContentType::Password)
        return std::string(static_cast<size_t>(length(text_)), '*');
    return text_;
}

void UiInputField::focus() {
    if (!isInteractable())
        return;
    focused_ = true;
    focusTime_ = Time::unscaledTime();
    caret_ = length(text_);
    UiSystem::setFocus(this);
    refresh();
}

void UiInputField::blur() {
    if (!focused_)
        return;
    // Cleared before anything else is called, so a blur that comes back in from a handler returns
    // at the check above and editing ends once.
    focused_ = false;
    if (UiSystem::focus() == this)
        UiSystem::setFocus(nullptr);
    refresh();
    const auto handlers = endEdit_;
    for (const auto& h : handlers)
        h(text_);
}

void UiInputField::insert(const std::string& typed) {
    std::vector<std::string> chars = split(text_);
    bool changed = false;
    for (const std::string& c : split(typed)) {
        if (characterLimit > 0 && static_cast<int>(chars.size()) >= characterLimit)
            break;
        // Judged by the caret, which moves with each insertion: typing "-5" at the start of "12"
        // puts the minus at 0 and the 5 at 1, giving "-512".
        if (contentType == ContentType::IntegerNumber && c == "-" && caret_ != 0)
            continue;
        if (!accepts(firstCodePoint(c)))
            continue;
        chars.insert(chars.begin() + caret_, c);
        ++caret_;
        changed = true;
    }
    if (!changed)
        return;
    text_ = join(chars);
    notifyChanged();
}

void UiInputField::backspace() {
    if (caret_ <= 0)
        return;
    std::vector<std::string> chars = split(text_);
    // Removes the whole character before the caret, however many bytes it takes.
    chars.erase(chars.begin() + caret_ - 1);
    --caret_;
    text_ = join(chars);
    notifyChanged();
}

void UiInputField::deleteForward() {
    std::vector<std::string> chars = split(text_);
    if (caret_ >= static_cast<int>(chars.size()))
        return;
    chars.erase(chars.begin() + caret_);
    text_ = join(chars);
    notifyChanged();
}

void UiInputField::moveCaret(int by) {
    moveCaretTo(caret_ + by);
}

void UiInputField::moveCaretTo(int position) {
    const int n = length(text_);
    caret_ = position < 0 ? 0 : (position > n ? n : position);
    // Restarts the blink so that the caret is visible right after it moves; the text child gets
    // the new position at the next refresh.
    focusTime_ = Time::unscaledTime();
}

void UiInputField::notifyChanged() {
    focusTime_ = Time::unscaledTime();
    refresh();
    const auto handlers = changed_;
    for (const auto& h : handlers)
        h(text_);
}

void UiInputField::pointerDown(Vec2 point) {
    UiSelectable::pointerDown(point);
    focus();
}

void UiInputField::onDisable() {
    UiSelectable::onDisable();
    // Disabling a field during editing ends the edit, so the end-edit handlers run from here too.
    if (focused_)
        blur();
}

void UiInputField::refresh() {
    if (!gameObject())
        return;
    if (GameObject* t = gameObject()->findChild(textChild))
        if (UiText* text = t->getComponent<UiText>()) {
            text->text = displayText();
            text->richText = false;
            text->wrap = false;
            // A cycle lasts 1 second: 0.3 s after focusTime_ the caret shows, at 0.7 s it is
            // hidden, at 1.2 s it shows again. It moves on because lateUpdate refreshes the field.
            const bool blinkOn =
                std::fmod(Time::unscaledTime() - focusTime_, 2 * kCaretBlink) < kCaretBlink;
            text->caret = focused_ && blinkOn ? caret_ : -1;
        }
    if (GameObject* p = gameObject()->findChild(placeholderChild))
        p->setActive(text_.empty() && !focused_);
}

void UiInputField::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    Fields f(data);
    f.getEnum("contentType", contentType,
              {{"standard", ContentType::Standard},
               {"password", ContentType::Password},
               {"integerNumber", ContentType::IntegerNumber},
               {"alphanumeric", ContentType::Alphanumeric}});
    f.get("characterLimit", characterLimit);
    f.get("textChild", textChild);
    f.get("placeholderChild", placeholderChild);
    // Read last, since setText filters by the content type and limit loaded above. Without a
    // "text" field the entry becomes empty; handlers are not called.
    std::string t;
    f.get("text", t);
    setText(t, false);
}

}  // namespace platform
