/*
 * Pins down the text that HUD_Manager::ConvertToTime gives for a number of seconds, from zero
 * through the change to three fields at 3600 up to input that is no duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/HUD_Manager.h"

using tobrin::HUD_Manager;

TEST(ConvertToTime, WritesMinutesBelowAnHourAndHoursFromOne) {
    // 40000 is 11 hours (39600) and 400 seconds, so 06 : 40 follows; hours do not wrap at a day.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00 : 00"},
        {59, "00 : 59"},
        {59.99, "00 : 59"},  // whole seconds, cut not rounded
        {60, "01 : 00"},
        {3599, "59 : 59"},
        {3600, "01 : 00 : 00"},
        {3725, "01 : 02 : 05"},
        {35999, "09 : 59 : 59"},
        {36000, "10 : 00 : 00"},
        {40000, "11 : 06 : 40"},
        {86400, "24 : 00 : 00"},
        {360000, "100 : 00 : 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HUD_Manager::ConvertToTime(c.seconds), c.text) << c.seconds;
}

TEST(ConvertToTime, ANumberThatIsNoDurationGivesAText) {
    EXPECT_EQ(HUD_Manager::ConvertToTime(std::nan("")), "00 : 00");
    EXPECT_FALSE(HUD_Manager::ConvertToTime(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(HUD_Manager::ConvertToTime(1e300).empty());
}
