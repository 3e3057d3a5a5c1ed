/*
 * Shows one history line: SetLine writes its text, and update polls the block reference to colour
 * the mark.
 */
#include "level/BlockHistoryContent.h"

#include "platform/core/Template.h"

namespace tobrin {
using namespace platform;

namespace {
const Color kPresent{0, 1, 0, 1};
const Color kGone{1, 0, 0, 1};
}  // namespace

void BlockHistoryContent::registerType() {
    ComponentRegistry::add<BlockHistoryContent>("BlockHistoryContent");
}

void BlockHistoryContent::awake() {
    // A reference already set is kept; the named child only fills a missing one.
    if (!image)
        if (GameObject* g = gameObject()->findChild("Mark"))
            image = g->getComponent<UiImage>();
    if (!text)
        if (GameObject* g = gameObject()->findChild("Text"))
            text = g->getComponent<UiText>();
}

void BlockHistoryContent::SetLine(const std::string& line, Color color) {
    if (UiText* t = text.get()) {
        t->text = line;
        t->color = color;
    }
}

void BlockHistoryContent::update() {
    UiImage* i = image.get();
    if (!i)
        return;
    // A destroyed block's reference tests false; a line never given a block is red too.
    const Color wanted = block ? kPresent : kGone;
    if (!(i->color == wanted))
        i->color = wanted;
}

}  // namespace tobrin
