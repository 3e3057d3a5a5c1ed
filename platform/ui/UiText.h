#pragma once
#include <string>

#include "platform/render/TextLayout.h"
#include "platform/ui/UiGraphic.h"

namespace platform {

// A text in the interface font: size in canvas units, nine alignments, colour, bold and
// rich-text bold spans ("<b>...</b>"), wrapped to its rectangle. Texts do not stop touches
// unless asked to.
class UiText : public UiGraphic {
public:
    PLATFORM_COMPONENT(UiText, UiGraphic)

    UiText() { raycastTarget = false; }

    std::string text;
    float fontSize = 24;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    // Code points before the caret, or -1 for none (set by an input field while focused).
    int caret = -1;

    void draw(const UiDrawContext& context) const override;
    void load(const nlohmann::json& data) override;
};

}  // namespace platform
