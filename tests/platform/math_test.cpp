/*
 * Checks that moveTowards and lerp stay between their start and target, for scalars and Vec3
 * alike.
 */
#include <gtest/gtest.h>

#include "platform/base/Math.h"

using namespace platform;

TEST(Math, MoveTowardsStepsByAtMostTheDeltaAndNeverPassesTheTarget) {
    struct Case {
        float current, target, maxDelta, want;
    };
    for (Case c : {Case{0, 10, 3, 3}, Case{0, -10, 3, -3}, Case{9, 10, 3, 10}, Case{10, 10, 3, 10},
                   Case{-1, -2, 0.5f, -1.5f}})
        EXPECT_FLOAT_EQ(moveTowards(c.current, c.target, c.maxDelta), c.want)
            << c.current << " -> " << c.target;
    // The distance is 5, so a step of 2.5 goes half the way, along the line and not per axis.
    EXPECT_EQ(moveTowards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 2.5f), (Vec3{1.5f, 2, 0}));
    EXPECT_EQ(moveTowards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 5), (Vec3{3, 4, 0}));
    // Start and target coincide, so there is no direction to normalize and the result must still
    // be the start.
    EXPECT_EQ(moveTowards(Vec3{1, 1, 1}, Vec3{1, 1, 1}, 0), (Vec3{1, 1, 1}));
}

TEST(Math, Vec3LerpClampsItsFraction) {
    EXPECT_EQ(lerp(Vec3{0, 0, 0}, Vec3{4, 8, 2}, 0.5f), (Vec3{2, 4, 1}));
    EXPECT_EQ(lerp(Vec3{0, 0, 0}, Vec3{4, 8, 2}, 2), (Vec3{4, 8, 2}));
    EXPECT_EQ(lerp(Vec3{1, 1, 1}, Vec3{4, 8, 2}, -1), (Vec3{1, 1, 1}));
}
