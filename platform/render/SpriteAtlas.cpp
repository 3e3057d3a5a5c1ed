/*
 * Packs pictures into atlas pages and sends their pixels to a page sink. SpriteAtlas::add asks the
 * packer for a slot, has the sink create a page if the packer had to open one, then uploads the
 * picture with its border. The packer keeps only geometry, so its page indices and the sink's must
 * stay in step: both grow by one page at a time, in the same order.
 */
#include "platform/render/SpriteAtlas.h"

#include <algorithm>

namespace platform {

ShelfPacker::ShelfPacker(int pageSize, int padding)
    : pageSize_(std::max(16, pageSize)), padding_(std::max(0, padding)) {}

bool ShelfPacker::placeOn(Page& page, int cw, int ch, int& x, int& y) {
    // The lowest shelf that takes the cell wastes the least height.
    Shelf* best = nullptr;
    // Takes the shelf with the smallest sufficient height: a cell 34 high goes on a shelf of 40
    // rather than one of 64. On a tie the earlier shelf wins.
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
    // The cell includes the padding on both sides: with padding 2, a 60 x 30 picture takes 64 x
    // 34. On an empty page its slot is (2, 2), and the next such picture gets (66, 2).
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
    // Earlier pages are tried first, so small pictures still fill gaps left on them.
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
    // The result needs no check: the cell is no larger than a page, and this page is empty.
    placeOn(pages_.back(), cw, ch, x, y);
    slot.page = pageCount() - 1;
    slot.x = x + padding_;
    slot.y = y + padding_;
    return slot;
}

SpriteAtlas::SpriteAtlas(PageSink& sink, int pageSize, int padding)
    : sink_(sink), packer_(pageSize, padding) {}

AtlasSlot SpriteAtlas::add(const Screenshot& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() < static_cast<size_t>(pixels.width) * pixels.height * 4)
        return {};
    const int before = packer_.pageCount();
    const AtlasSlot slot = packer_.place(pixels.width, pixels.height);
    if (!slot.valid())
        return slot;
    // The page must exist in the sink before the upload below. One place() call opens at most one
    // page, and it is the slot's own.
    if (packer_.pageCount() > before)
        sink_.createPage(slot.page, packer_.pageWidth(slot.page), packer_.pageHeight(slot.page));
    const int pad = packer_.padding();
    if (pad == 0) {
        sink_.upload(slot.page, slot.x, slot.y, pixels);
        return slot;
    }
    // The padding repeats the picture's edge pixels, so that a filtered edge (a ground tile
    // beside the next) samples the picture itself, not the empty page: no seams.
    Screenshot cell;
    cell.width = pixels.width + 2 * pad;
    cell.height = pixels.height + 2 * pad;
    cell.rgba.resize(static_cast<size_t>(cell.width) * cell.height * 4);
    for (int y = 0; y < cell.height; ++y) {
        // Clamping repeats the edges: with padding 2 and height 4, rows 0 to 7 read source rows 0,
        // 0, 0, 1, 2, 3, 3, 3.
        const int sy = std::clamp(y - pad, 0, pixels.height - 1);
        for (int x = 0; x < cell.width; ++x) {
            const int sx = std::clamp(x - pad, 0, pixels.width - 1);
            std::copy_n(&pixels.rgba[(static_cast<size_t>(sy) * pixels.width + sx) * 4], 4,
                        &cell.rgba[(static_cast<size_t>(y) * cell.width + x) * 4]);
        }
    }
    sink_.upload(slot.page, slot.x - pad, slot.y - pad, cell);
    return slot;
}

}  // namespace platform
