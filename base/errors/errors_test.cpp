// Tests of the engine exception's message forms.
#include "base/errors/errors.h"

#include <gtest/gtest.h>

namespace ruv {
namespace {

// The plain constructor pads the number with zeros to five places, so 42 reads 00042 and 30001 is
// unchanged. NativeError returns the number itself, without parsing the text.
TEST(ERUVExceptionTest, MessageEndsWithZeroPaddedNativeError)
{
    const ERUVException plain(30001, "Invalid pointer");
    EXPECT_STREQ(plain.what(), "Invalid pointer - Native error: 30001");
    EXPECT_EQ(plain.NativeError(), 30001);

    const ERUVException small(42, "Tiny");
    EXPECT_STREQ(small.what(), "Tiny - Native error: 00042");
}

TEST(ERUVExceptionTest, PlainAndFormattedNumberForms)
{
    EXPECT_STREQ(ERUVException(30001, "Invalid pointer").what(),
                 "Invalid pointer - Native error: 30001");
    EXPECT_STREQ(ERUVException(42, "Tiny").what(), "Tiny - Native error: 00042");
    // Fmt pads with blanks instead: 42 takes three to fill five places, and together with the
    // blank after the colon four appear in the text.
    EXPECT_STREQ(ERUVException::Fmt(42, "Tiny %s", "x").what(), "Tiny x - Native error:    42");
    EXPECT_STREQ(ERUVException::Fmt(10104, "Cannot create file. FileName = %s", "/a b").what(),
                 "Cannot create file. FileName = /a b - Native error: 10104");
    EXPECT_EQ(ERUVException::Fmt(10104, "x").NativeError(), 10104);
}

TEST(ERUVExceptionTest, FormattedMessageFillsArguments)
{
    // The arguments are expanded first and the number suffix is added afterwards, so the suffix
    // never passes through the caller's format.
    const auto error = ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", 1000);
    EXPECT_STREQ(error.what(), "Memory limit exceeded (Limit = 1000 bytes) - Native error: 30004");
}

}  // namespace
}  // namespace ruv
