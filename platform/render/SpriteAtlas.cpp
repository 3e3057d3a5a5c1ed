#include "platform/render/SpriteAtlas.h"

#include <algorithm>

namespace platform {

ShelfPacker::ShelfPacker(int pageSize, int padding)
    : pageSize_(std::max(16, pageSize)), padding_(std::max(0, padding)) {}

bool ShelfPacker::placeOn(Page& page, int cw, int ch, int& x, int& y) {
    // The lowest shelf that takes the cell wastes the least height.
    Shelf* best = nullptr;
    for (Shelf& s : page.shelves)
        if (s.height >= ch && page.w - s.used >= cw && (!best || s.height < best->height))
            best = &s;
    if (!best) {
        if (page.h - page.top < ch || page.w < cw)
            return false;
        page.shelves.push_back({page.top, ch, 0});
        page.top += ch;
        best = &page.shelves.back();
    }
    x = best->used;
    y = best->y;
    best->used += cw;
    return true;
}

AtlasSlot ShelfPacker::place(int w, int h) {
    if (w <= 0 || h <= 0)
        return {};
    const int cw = w + 2 * padding_, ch = h + 2 * padding_;
    AtlasSlot slot;
    slot.w = w;
    slot.h = h;
    if (cw > pageSize_ || ch > pageSize_) {
        Page own{cw, ch, true, ch, {}};
        pages_.push_back(own);
        slot.page = pageCount() - 1;
        slot.x = padding_;
        slot.y = padding_;
        return slot;
    }
    for (size_t i = 0; i < pages_.size(); ++i) {
        int x = 0, y = 0;
        if (!pages_[i].own && placeOn(pages_[i], cw, ch, x, y)) {
            slot.page = static_cast<int>(i);
            slot.x = x + padding_;
            slot.y = y + padding_;
            return slot;
        }
    }
    pages_.push_back({pageSize_, pageSize_, false, 0, {}});
    int x = 0, y = 0;
    placeOn(pages_.back(), cw, ch, x, y);
    slot.page = pageCount() - 1;
    slot.x = x + padding_;
    slot.y = y + padding_;
    return slot;
}

SpriteAtlas::SpriteAtlas(PageSink& sink, int pageSize, int padding)
    : sink_(sink), packer_(pageSize, padding) {}

AtlasSlot SpriteAtlas::add(const Screenshot& pixels) {
    const int before = packer_.pageCount();
    const AtlasSlot slot = packer_.place(pixels.width, pixels.height);
    if (!slot.valid())
        return slot;
    if (packer_.pageCount() > before)
        sink_.createPage(slot.page, packer_.pageWidth(slot.page), packer_.pageHeight(slot.page));
    sink_.upload(slot.page, slot.x, slot.y, pixels);
    return slot;
}

}  // namespace platform
