// The words of the index build's time estimate by database size.
#include "app/fulltext/index_estimate.h"

#include <gtest/gtest.h>

namespace {

TEST(IndexEstimate, TheTimeFollowsTheDatabaseSize)
{
    const qint64 rate = kIndexBytesPerSecond;
    const struct {
        qint64 bytes;
        const char* expected;
    } cases[] = {
        {0, "less than a minute"},
        {1470762, "less than a minute"},  // the sample database
        {59 * rate, "less than a minute"},
        {60 * rate, "about a minute"},
        {61 * rate, "about 2 minutes"},
        {3599 * rate, "about 60 minutes"},
        {3600 * rate, "about an hour"},
        {3601 * rate, "about 2 hours"},
        {-5, "less than a minute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexDurationText(c.bytes).toStdString(), c.expected) << c.bytes;
}

} // namespace
