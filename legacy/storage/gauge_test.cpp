/*
 * Runs a gauge through sequences of setter calls and compares its limits, progress and caption
 * with expected values, then checks the percentage, the filled width, the gradient and the
 * rounding of MulDiv against worked figures. Each table row gets a fresh gauge, so rows do not
 * depend on each other's values. The force flag is the exception: it is static and outlives the
 * gauge, so a row that sets it must also end with a SetProgress that clears it.
 */
#include "legacy/storage/gauge.h"

#include <gtest/gtest.h>

#include <functional>

namespace ruv::legacy {
namespace {

TEST(TOTGauge, ValueRules)
{
    struct Case {
        const char* what;
        std::function<void(TOTGauge&)> steps;
        int min, max, progress;
        std::string caption;
    };
    const Case cases[] = {
        {"defaults", [](TOTGauge&) {}, 1, 100, 1, "OTGauge"},
        {"progress below Min ignored", [](TOTGauge& g) { g.SetProgress(0); }, 1, 100, 1, "OTGauge"},
        {"progress above Max ignored", [](TOTGauge& g) { g.SetProgress(101); }, 1, 100, 1, "OTGauge"},
        {"progress sets the caption", [](TOTGauge& g) { g.SetProgress(45); }, 1, 100, 45, "45/100"},
        {"equal progress ignored",
         [](TOTGauge& g) {
             // The caption is the witness here: had the second call been taken, it would have
             // replaced "x" with "45/100".
             g.SetProgress(45);
             g.SetCaption("x");
             g.SetProgress(45);
         },
         1, 100, 45, "x"},
        {"Max below Progress lowers it",
         [](TOTGauge& g) {
             // Without Autocaption the clamp changes Progress alone, so the caption still shows
             // the figures of the last accepted SetProgress.
             g.SetProgress(80);
             g.SetMax(50);
         },
         1, 50, 50, "80/100"},
        {"Max with Autocaption re-applies Progress",
         [](TOTGauge& g) {
             g.SetProgress(80);
             g.SetAutocaption(true);
             g.SetMax(50);
         },
         1, 50, 50, "50/50"},
        {"Max not above Min ignored", [](TOTGauge& g) { g.SetMax(1); }, 1, 100, 1, "OTGauge"},
        {"Min not below Max ignored", [](TOTGauge& g) { g.SetMin(100); }, 1, 100, 1, "OTGauge"},
        {"Min raises Progress", [](TOTGauge& g) { g.SetMin(10); }, 10, 100, 10, "OTGauge"},
        {"force flag takes an ignored value",
         [](TOTGauge& g) {
             // 0 lies below the default Min of 1 and would be dropped without the flag;
             // SetProgress then clears the flag for the rows that follow.
             TOTGauge::ForceNextProgress();
             g.SetProgress(0);
         },
         1, 100, 0, "0/100"},
        {"Autocaption on writes the caption", [](TOTGauge& g) { g.SetAutocaption(true); }, 1, 100, 1, "1/100"},
    };
    for (const Case& c : cases) {
        TOTGauge gauge;
        c.steps(gauge);
        EXPECT_EQ(gauge.Min(), c.min) << c.what;
        EXPECT_EQ(gauge.Max(), c.max) << c.what;
        EXPECT_EQ(gauge.Progress(), c.progress) << c.what;
        EXPECT_EQ(gauge.Caption(), c.caption) << c.what;
    }
}

TEST(TOTGauge, PercentAndFilledWidth)
{
    struct Case {
        int min, max, progress, percent, filled;
    };
    // Width 200: the gradient spans up to 197 pixels.
    const Case cases[] = {
        {1, 100, 1, 0, 0},     {1, 100, 100, 100, 197}, {0, 100, 50, 50, 98},
        {0, 8, 1, 12, 23},     {0, 8, 3, 38, 74},       {0, 200, 25, 12, 23},  // 12.5 rounds to even
        {0, 200, 27, 14, 27},                                                   // 13.5 rounds to even
    };
    for (const Case& c : cases) {
        TOTGauge gauge;
        // SetMax is compared with the default Min of 1, so a row's max must be above 1 to be
        // taken. A max of 100 equals the default and changes nothing.
        gauge.SetMax(c.max);
        gauge.SetMin(c.min);
        // The flag makes SetProgress store the row's value whatever the gauge held before, and
        // that same call clears it again.
        TOTGauge::ForceNextProgress();
        gauge.SetProgress(c.progress);
        EXPECT_EQ(gauge.Percent(), c.percent) << c.progress << "/" << c.max;
        // The width is cut, not rounded, and starts from the rounded percentage: 3 of 8 is 37.5,
        // which becomes 38, and 197 x 38 / 100 = 74.86 gives 74.
        EXPECT_EQ(gauge.FilledWidth(), c.filled) << c.progress << "/" << c.max;
    }
}

TEST(TOTGauge, GradientBandsRunFromColor1ToColor2)
{
    TOTGauge gauge;
    gauge.SetColor1(kGaugeWhite);
    gauge.SetColor2(kGaugeBlue);
    // The two end bands must match the set colours exactly, with no rounding left over.
    EXPECT_EQ(gauge.BandColor(0), kGaugeWhite);
    EXPECT_EQ(gauge.BandColor(255), kGaugeBlue);
    // Red and green fall from 255 to 0, blue stays: 255 - 255 x 128 / 255.
    EXPECT_EQ(gauge.BandColor(128), 0x00FF7F7Fu);
    EXPECT_EQ(TOTGauge::BandTop(0, 35), 0);
    EXPECT_EQ(TOTGauge::BandTop(128, 35), 18);  // 17.5 rounds up
    EXPECT_EQ(TOTGauge::BandTop(256, 35), 35);
}

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(10, 10, 3), 33);
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

}  // namespace
}  // namespace ruv::legacy
