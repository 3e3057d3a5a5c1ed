/*
 * Pins the random generator to fixed numbers, then checks that equal seeds give equal sequences
 * and that ranges keep their bounds.
 */
#include <gtest/gtest.h>

#include "platform/base/Random.h"

using platform::Random;

// Never drifts: these numbers are the generator's contract across machines and builds.
TEST(Random, GoldenSequenceForAFixedSeed) {
    Random r(12345);
    std::vector<uint32_t> raw;
    // All three lists come from one stream, so the order and number of draws are part of the
    // expected values.
    for (int i = 0; i < 4; ++i)
        raw.push_back(r.nextU32());
    std::vector<int32_t> ints;
    for (int i = 0; i < 8; ++i)
        ints.push_back(r.range(0, 100));
    std::vector<float> floats;
    for (int i = 0; i < 3; ++i)
        floats.push_back(r.range(-1.0f, 1.0f));
    EXPECT_EQ(raw, (std::vector<uint32_t>{3547241117u, 3337538515u, 524880137u, 1627990350u}));
    EXPECT_EQ(ints, (std::vector<int32_t>{42, 84, 71, 32, 63, 21, 64, 59}));
    EXPECT_EQ(floats, (std::vector<float>{0.967220783f, 0.436237693f, -0.170753241f}));
}

TEST(Random, SameSeedSameSequenceAndReseeding) {
    Random a(-7), b(-7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.nextU32();
        EXPECT_EQ(x, b.nextU32());
        // Single draws may coincide by chance, so one difference in 100 is enough.
        differs |= x != c.nextU32();
    }
    EXPECT_TRUE(differs);
    // Reseeding after 100 draws must bring both back to the same state.
    a.initState(-7);
    b.initState(-7);
    EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(Random, RangesHoldTheirBounds) {
    Random r(1);
    struct Case {
        int32_t min, max;
    };
    // The upper bound is exclusive, so {0, 1} can only give 0. The widest case spans 2^32 - 1
    // values, more than an int32_t can hold.
    for (Case c : {Case{0, 1}, Case{0, 3}, Case{-5, 5}, Case{INT32_MIN, INT32_MAX}, Case{10, 11}}) {
        for (int i = 0; i < 2000; ++i) {
            int32_t v = r.range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
        }
    }
    EXPECT_EQ(r.range(5, 5), 5) << "an empty range answers its minimum";
    EXPECT_EQ(r.range(5, 2), 5);
    // Every value of a small range comes up, in roughly equal shares.
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i)
        counts[r.range(0, 6)]++;
    // 60000 / 6 = 10000 each; 500 is more than five standard deviations (about 91).
    for (int c : counts)
        EXPECT_NEAR(c, 10000, 500);
    for (int i = 0; i < 10000; ++i) {
        float f = r.range(2.0f, 3.0f);
        // Unlike the integer form, the float range may return its upper bound.
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
    }
}
