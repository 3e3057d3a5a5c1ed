#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiSelectable.h"

namespace platform {

// A one-line text entry: a touch focuses it, typed characters go in at the caret within the
// character limit and the content type, Backspace, Delete, arrows, Home and End edit, Return
// ends editing. A password field shows one '*' per character. It writes what it shows into
// its text child and shows its placeholder child while empty.
class UiInputField : public UiSelectable {
public:
    PLATFORM_COMPONENT(UiInputField, UiSelectable)
    enum class ContentType { Standard, Password, IntegerNumber, Alphanumeric };

    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // code points; 0 for none
    std::string textChild = "Text";
    std::string placeholderChild = "Placeholder";

    const std::string& text() const { return text_; }
    // Replaces the text (filtered and cut to the limit); the caret goes to the end.
    void setText(const std::string& text, bool notify = true);
    // What the field shows: the text, or its mask for passwords.
    std::string displayText() const;
    int caretPosition() const { return caret_; }
    bool focused() const { return focused_; }
    void focus();
    void blur();

    // Inserts typed text at the caret, keeping the limit and the content type.
    void insert(const std::string& typed);
    void backspace();
    void deleteForward();
    void moveCaret(int by);
    void moveCaretTo(int position);

    void onValueChanged(std::function<void(const std::string&)> h) {
        changed_.push_back(std::move(h));
    }
    void onEndEdit(std::function<void(const std::string&)> h) { endEdit_.push_back(std::move(h)); }

    void pointerDown(Vec2 point) override;
    void lateUpdate() override { refresh(); }
    void start() override { refresh(); }
    void onDisable() override;
    void load(const nlohmann::json& data) override;

    static int length(const std::string& utf8);

private:
    bool accepts(char32_t c) const;
    void notifyChanged();
    void refresh();
    std::string text_;
    int caret_ = 0;  // code points
    bool focused_ = false;
    double focusTime_ = 0;
    std::vector<std::function<void(const std::string&)>> changed_;
    std::vector<std::function<void(const std::string&)>> endEdit_;
};

}  // namespace platform
