#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/Screenshot.h"

namespace platform {

// Where a picture lies in an atlas: its page and its pixel rectangle there.
struct AtlasSlot {
    int page = -1;
    int x = 0, y = 0, w = 0, h = 0;
    bool valid() const { return page >= 0; }
};

// Places rectangles on pages of a fixed size, in rows (shelves), each picture with `padding`
// pixels of its own on every side so that filtering never bleeds a neighbour in. A picture that
// does not fit on a page gets a page of its own, just its size.
class ShelfPacker {
public:
    explicit ShelfPacker(int pageSize = 2048, int padding = 2);

    AtlasSlot place(int w, int h);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int pageWidth(int page) const { return pages_[static_cast<size_t>(page)].w; }
    int pageHeight(int page) const { return pages_[static_cast<size_t>(page)].h; }
    int pageSize() const { return pageSize_; }
    int padding() const { return padding_; }

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    struct Page {
        int w = 0, h = 0;
        bool own = false;  // holds one oversized picture
        int top = 0;       // first free row below the shelves
        std::vector<Shelf> shelves;
    };
    bool placeOn(Page& page, int cw, int ch, int& x, int& y);

    int pageSize_;
    int padding_;
    std::vector<Page> pages_;
};

// Packs pictures into pages and hands the pixels to whoever keeps the pages: textures in a
// window, plain memory in tests.
class SpriteAtlas {
public:
    struct PageSink {
        virtual ~PageSink() = default;
        // A new, fully transparent page.
        virtual void createPage(int page, int w, int h) = 0;
        virtual void upload(int page, int x, int y, const Screenshot& pixels) = 0;
    };
    SpriteAtlas(PageSink& sink, int pageSize = 2048, int padding = 2);

    // Places the picture and uploads its pixels, its edge repeated over its padding; an empty
    // picture gets no slot.
    AtlasSlot add(const Screenshot& pixels);
    const ShelfPacker& packer() const { return packer_; }

private:
    PageSink& sink_;
    ShelfPacker packer_;
};

}  // namespace platform
