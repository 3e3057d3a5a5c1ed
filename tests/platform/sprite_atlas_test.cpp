// Atlas packing: every picture keeps its own pixels, none overlaps another, and a picture too
// large for a page gets one of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/render/SpriteAtlas.h"

using namespace platform;

namespace {

// Pages kept in memory, starting empty; a write over bytes already written is a failure.
struct MemoryPages final : SpriteAtlas::PageSink {
    struct Page {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
    };
    std::map<int, Page> pages;
    void createPage(int page, int w, int h) override {
        ASSERT_EQ(pages.count(page), 0u) << "page created twice";
        pages[page] = {w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 0)};
    }
    void upload(int page, int x, int y, const Screenshot& px) override {
        Page& p = pages.at(page);
        ASSERT_LE(x + px.width, p.w);
        ASSERT_LE(y + px.height, p.h);
        for (int row = 0; row < px.height; ++row)
            for (int col = 0; col < px.width * 4; ++col) {
                uint8_t& dst = p.rgba[(static_cast<size_t>(y + row) * p.w + x) * 4 + col];
                EXPECT_EQ(dst, 0) << "a picture was written over another";
                dst = px.rgba[(static_cast<size_t>(row) * px.width) * 4 + col];
            }
    }
};

// A picture whose every pixel tells which picture and where: no two pictures share a value.
Screenshot picture(int id, int w, int h) {
    Screenshot s;
    s.width = w;
    s.height = h;
    s.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(id + 1);
            p[1] = static_cast<uint8_t>(x);
            p[2] = static_cast<uint8_t>(y);
            p[3] = 255;
        }
    return s;
}

}  // namespace

TEST(SpriteAtlas, KeepsEveryPicturesPixelsWithPaddingAround) {
    MemoryPages sink;
    SpriteAtlas atlas(sink, 256, 2);
    // Sizes of every kind: tiny, wide, tall, exactly a page less the padding, larger than a page.
    const std::vector<std::pair<int, int>> sizes = {
        {10, 10}, {100, 20}, {20, 100}, {60, 60}, {1, 1},   {252, 252}, {300, 40},
        {33, 71}, {128, 64}, {64, 128}, {90, 17}, {17, 90}, {5, 200},   {200, 5}};
    std::vector<AtlasSlot> slots;
    for (size_t i = 0; i < sizes.size(); ++i)
        slots.push_back(atlas.add(picture(static_cast<int>(i), sizes[i].first, sizes[i].second)));
    for (size_t i = 0; i < sizes.size(); ++i) {
        const AtlasSlot& s = slots[i];
        ASSERT_TRUE(s.valid()) << i;
        EXPECT_EQ(s.w, sizes[i].first);
        EXPECT_EQ(s.h, sizes[i].second);
        const MemoryPages::Page& page = sink.pages.at(s.page);
        // Its pixels, read back from its page.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const uint8_t* p =
                    &page.rgba[(static_cast<size_t>(s.y + y) * page.w + s.x + x) * 4];
                ASSERT_EQ(p[0], i + 1) << "picture " << i << " at " << x << "," << y;
                ASSERT_EQ(p[1], static_cast<uint8_t>(x));
                ASSERT_EQ(p[2], static_cast<uint8_t>(y));
            }
        // Two pixels of padding on every side repeat the nearest edge pixel (no seams when
        // filtered), and belong to this picture alone.
        for (int y = s.y - 2; y < s.y + s.h + 2; ++y)
            for (int x = s.x - 2; x < s.x + s.w + 2; ++x) {
                ASSERT_GE(x, 0);
                ASSERT_GE(y, 0);
                ASSERT_LT(x, page.w);
                ASSERT_LT(y, page.h);
                const uint8_t* p = &page.rgba[(static_cast<size_t>(y) * page.w + x) * 4];
                const int ex = std::clamp(x - s.x, 0, s.w - 1),
                          ey = std::clamp(y - s.y, 0, s.h - 1);
                ASSERT_EQ(p[0], i + 1) << "padding of picture " << i << " at " << x << "," << y;
                ASSERT_EQ(p[1], static_cast<uint8_t>(ex));
                ASSERT_EQ(p[2], static_cast<uint8_t>(ey));
            }
    }
    // The 300-wide picture has a page of its own, sized to it; nothing else shares it.
    const AtlasSlot& big = slots[6];
    EXPECT_EQ(sink.pages.at(big.page).w, 304);
    EXPECT_EQ(sink.pages.at(big.page).h, 44);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i == 6)
            continue;
        EXPECT_NE(slots[i].page, big.page) << i;
    }
    // The others fill a few shared pages rather than one each.
    EXPECT_LE(atlas.packer().pageCount(), 5);
}

TEST(SpriteAtlas, SmallPicturesShareOnePageAndEmptyOnesGetNone) {
    MemoryPages sink;
    SpriteAtlas atlas(sink, 512, 2);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(atlas.add(picture(i, 40, 30)).page, 0);
    EXPECT_EQ(atlas.packer().pageCount(), 1);
    EXPECT_FALSE(atlas.add(Screenshot{}).valid());
    EXPECT_EQ(atlas.packer().pageCount(), 1);
}
