#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/DisplayPainter.h"

namespace platform {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// One piece of laid-out text in a single style, placed by its top-left corner.
struct TextRun {
    std::string text;
    Vec2 topLeft;
    bool bold = false;
};

// Places text in a box: rich-text bold spans ("<b>...</b>"), line breaks, word wrapping and
// the nine alignments. Screen pixels, y downwards.
class TextLayout {
public:
    struct Span {
        std::string text;
        bool bold = false;
        bool operator==(const Span&) const = default;
    };
    // Splits rich text into styled spans; unknown or unmatched tags stay as text.
    static std::vector<Span> parse(std::string_view text, bool bold, bool richText);
    static std::vector<TextRun> layout(std::string_view text, const Rect& box, int pixelSize,
                                       TextAlign align, bool bold, bool richText, bool wrap);
    // "upperLeft", "middleCenter", "center", "left", "right" ... (default middleCenter).
    static TextAlign parseAlign(std::string_view name, TextAlign fallback);
};

}  // namespace platform
