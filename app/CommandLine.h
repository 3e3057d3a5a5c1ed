#pragma once
#include <charconv>
#include <string>
#include <vector>

namespace tobrin {

// Walks a program's words: each option, and the value that follows one that takes a value.
class CommandLine {
public:
    explicit CommandLine(const std::vector<std::string>& args) : args_(args) {}

    // The next word, or nullptr after the last.
    const std::string* next() { return at_ < args_.size() ? &args_[at_++] : nullptr; }
    // The word after `option`; nullptr, with `error` = "<option> needs <what>", when none is left.
    const std::string* value(const std::string& option, const char* what, std::string& error) {
        if (at_ >= args_.size()) {
            error = option + " needs " + what;
            return nullptr;
        }
        return &args_[at_++];
    }
    // The whole text as a number of type T (no sign for unsigned types, nothing after it).
    template <class T>
    static bool number(const std::string& text, T& out) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && end == text.data() + text.size();
    }

private:
    const std::vector<std::string>& args_;
    size_t at_ = 0;
};

}  // namespace tobrin
