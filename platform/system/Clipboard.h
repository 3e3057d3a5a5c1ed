#pragma once
#include <functional>
#include <string>

namespace platform {

// The system clipboard. Without a window system the text is kept here only (and a line logged),
// so copying never fails loudly in headless runs.
class Clipboard {
public:
    static void setText(const std::string& text);
    // The text last put there through setText (the program's own copy).
    static const std::string& lastText();

    // Replaces where copied text goes (tests); an empty function restores the system clipboard.
    using Sink = std::function<void(const std::string& text)>;
    static void setSink(Sink sink);
};

}  // namespace platform
