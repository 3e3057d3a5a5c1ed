/*
 * Draws a string and, when asked, a caret, working in screen pixels. draw scales the rectangle and
 * font size by the canvas, has TextLayout break the text into placed runs, then sets the caret
 * from the first run.
 */
#include "platform/ui/UiText.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/render/Font.h"
#include "platform/ui/Canvas.h"

namespace platform {
namespace {
constexpr float kCaretWidth = 2.0f;  // pixels

// Cuts after whole UTF-8 characters by skipping continuation bytes (binary 10xxxxxx): for the
// bytes 61 C3 A9, two code points give all three bytes. A count past the end returns the whole
// string.
std::string prefix(const std::string& s, int codePoints) {
    size_t i = 0;
    int n = 0;
    while (i < s.size() && n < codePoints) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        ++n;
    }
    return s.substr(0, i);
}
}  // namespace

void UiText::draw(const UiDrawContext& ctx) const {
    const Color c = drawColor(ctx.alpha);
    if (c.a <= 0)
        return;
    const Rect box = ctx.canvas.toScreen(rect());
    const int px = static_cast<int>(std::lround(fontSize * ctx.canvas.scaleFactor()));
    const auto runs = TextLayout::layout(text, box, px, alignment, bold, richText, wrap);
    for (const TextRun& run : runs)
        ctx.painter.drawText(run.text, run.topLeft, px, run.bold, c);
    if (caret >= 0) {
        // The caret of a one-line field: after the first `caret` code points of the text.
        const float h = Font::lineHeight(px, bold);
        float x = box.x, y = box.y;
        if (!runs.empty()) {
            x = runs.front().topLeft.x + Font::measure(prefix(text, caret), px, bold).x;
            y = runs.front().topLeft.y;
        } else {
            // With no runs to measure from, the caret follows the alignment, whose values must run
            // row by row from the top left: 4 gives column 1 and row 1, the centre.
            const int column = static_cast<int>(alignment) % 3;
            const int row = static_cast<int>(alignment) / 3;
            x = column == 0 ? box.x : (column == 1 ? box.x + box.w / 2 : box.x + box.w);
            y = row == 0 ? box.y : (row == 1 ? box.y + (box.h - h) / 2 : box.y + box.h - h);
        }
        ctx.painter.fillRect({x, y, kCaretWidth, h}, c);
    }
}

void UiText::load(const nlohmann::json& data) {
    UiGraphic::load(data);
    Fields f(data);
    f.get("text", text);
    f.get("fontSize", fontSize);
    std::string align;
    f.get("alignment", align);
    alignment = TextLayout::parseAlign(align, alignment);
    f.get("bold", bold);
    f.get("richText", richText);
    f.get("wrap", wrap);
}

}  // namespace platform
