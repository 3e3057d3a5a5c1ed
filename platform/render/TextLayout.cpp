/*
 * Turns a text with optional bold tags into positioned runs inside a box. The text passes through
 * parse, which yields spans of one weight, then tokenize, which cuts them into measured words and
 * line breaks; layout gathers the words into lines, aligns the lines and joins neighbouring words
 * into runs again. Widths come from Font at the given pixel size and weight, so the same size must
 * serve measuring and drawing.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cctype>

#include "platform/render/Font.h"

namespace platform {
namespace {

struct Token {
    std::string text;
    bool bold = false;
    bool lineBreak = false;
    float width = 0;
};

std::vector<Token> tokenize(const std::vector<TextLayout::Span>& spans, int px) {
    std::vector<Token> out;
    for (const auto& s : spans) {
        size_t i = 0;
        while (i < s.text.size()) {
            if (s.text[i] == '\n') {
                out.push_back({"", s.bold, true, 0});
                ++i;
                continue;
            }
            // A word with the spaces after it.
            size_t j = i;
            // Spaces stay with the word before them, so joining tokens gives the text back
            // unchanged. Leading spaces form a token of their own, as the first loop then stops at
            // once.
            while (j < s.text.size() && s.text[j] != ' ' && s.text[j] != '\n')
                ++j;
            while (j < s.text.size() && s.text[j] == ' ')
                ++j;
            Token t{s.text.substr(i, j - i), s.bold, false, 0};
            t.width = Font::measure(t.text, px, t.bold).x;
            out.push_back(std::move(t));
            i = j;
        }
    }
    return out;
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// Tags nest by depth, so text after an inner closing tag stays bold until the outer one closes.
// With `bold` set everything is bold and tags are merely removed. Neighbouring pieces of one
// weight merge into one span.
std::vector<TextLayout::Span> TextLayout::parse(std::string_view text, bool bold, bool richText) {
    std::vector<Span> spans;
    auto add = [&](std::string_view piece, bool b) {
        if (piece.empty())
            return;
        if (!spans.empty() && spans.back().bold == b)
            spans.back().text += piece;
        else
            spans.push_back({std::string(piece), b});
    };
    if (!richText) {
        add(text, bold);
        return spans;
    }
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 3, "<b>") == 0) {
            ++depth;
            i += 3;
        } else if (text.compare(i, 4, "</b>") == 0 && depth > 0) {
            --depth;
            i += 4;
        } else {
            // Searching from i + 1 guarantees progress when text[i] is itself a '<' that opens no
            // known tag. Such a '<', or a closing tag with nothing open, is kept as plain text.
            size_t next = text.find('<', i + 1);
            if (next == std::string_view::npos)
                next = text.size();
            add(text.substr(i, next - i), bold || depth > 0);
            i = next;
        }
    }
    return spans;
}

std::vector<TextRun> TextLayout::layout(std::string_view text, const Rect& box, int px,
                                        TextAlign align, bool bold, bool richText, bool wrap) {
    const std::vector<Token> tokens = tokenize(parse(text, bold, richText), px);
    // Lines point into `tokens`, which must therefore stay unchanged until the runs are built.
    // There is at least one line, even for an empty text.
    std::vector<std::vector<const Token*>> lines(1);
    float lineWidth = 0;
    for (const Token& t : tokens) {
        if (t.lineBreak) {
            lines.emplace_back();
            lineWidth = 0;
            continue;
        }
        // With a box 100 wide and a line at 70, a word of 40 starts a new line. A word wider than
        // the box is not split: it gets a line to itself and sticks out.
        if (wrap && !lines.back().empty() && lineWidth + t.width > box.w) {
            lines.emplace_back();
            lineWidth = 0;
        }
        lines.back().push_back(&t);
        lineWidth += t.width;
    }
    const float lh = Font::lineHeight(px, bold);
    const float blockH = lh * static_cast<float>(lines.size());
    // The alignment value is row * 3 + column: 7 gives row 2 and column 1, so the block sits at
    // the bottom with its lines centred.
    const int column = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
    float y = box.y;
    if (row == 1)
        y = box.y + (box.h - blockH) / 2;
    else if (row == 2)
        y = box.y + box.h - blockH;

    std::vector<TextRun> runs;
    for (const auto& line : lines) {
        float w = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            // Trailing spaces of the last word do not count for alignment.
            if (i + 1 == line.size()) {
                std::string trimmed = line[i]->text;
                while (!trimmed.empty() && trimmed.back() == ' ')
                    trimmed.pop_back();
                w += Font::measure(trimmed, px, line[i]->bold).x;
            } else {
                w += line[i]->width;
            }
        }
        float x = box.x;
        if (column == 1)
            x = box.x + (box.w - w) / 2;
        else if (column == 2)
            x = box.x + box.w - w;
        for (const Token* t : line) {
            // Words of one line and weight join into one run, which keeps the first word's
            // position. The exact comparison of y is sound because y does not change within a
            // line.
            if (!runs.empty() && runs.back().bold == t->bold && runs.back().topLeft.y == y)
                runs.back().text += t->text;
            else
                runs.push_back({t->text, {x, y}, t->bold});
            x += t->width;
        }
        // An empty line adds no run but still takes its height.
        y += lh;
    }
    return runs;
}

TextAlign TextLayout::parseAlign(std::string_view name, TextAlign fallback) {
    static const std::pair<const char*, TextAlign> kNames[] = {
        {"upperleft", TextAlign::UpperLeft},       {"uppercenter", TextAlign::UpperCenter},
        {"upperright", TextAlign::UpperRight},     {"middleleft", TextAlign::MiddleLeft},
        {"middlecenter", TextAlign::MiddleCenter}, {"middleright", TextAlign::MiddleRight},
        {"lowerleft", TextAlign::LowerLeft},       {"lowercenter", TextAlign::LowerCenter},
        {"lowerright", TextAlign::LowerRight},     {"left", TextAlign::MiddleLeft},
        {"center", TextAlign::MiddleCenter},       {"right", TextAlign::MiddleRight},
    };
    // Matching ignores case. The short names "left", "center" and "right" mean the middle row, and
    // an unknown name gives `fallback`.
    const std::string n = lowerCase(name);
    for (const auto& [key, value] : kNames)
        if (n == key)
            return value;
    return fallback;
}

}  // namespace platform
