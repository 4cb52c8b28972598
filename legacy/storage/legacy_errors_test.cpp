/*
 * Checks the coded exception's finished text, its place in the engine's exception hierarchy, and
 * the shape of random names. The text cases run the whole path from table lookup through argument
 * filling and name prefix to the code suffix, which the base class adds.
 */
#include "legacy/storage/legacy_errors.h"

#include <gtest/gtest.h>

#include <regex>

namespace ruv::legacy {
namespace {

TEST(OTblException, TextsCarryTheNameTheMessageAndTheFiveDigitCode)
{
    struct Case {
        int32_t code;
        std::string component;
        std::vector<std::string> arguments;
        std::string text;
    };
    // Covers a text without placeholders, a name together with an argument, an argument alone, and
    // unknown codes without and with a name.
    const Case cases[] = {
        {1080, "", {}, "Cannot perform this operation on an open database - Native error: 01080"},
        {1075, "S", {"X"}, "S: Duplicate session name 'X' - Native error: 01075"},
        {1067, "", {"Name"}, "Cannot add index. Field 'Name' not found - Native error: 01067"},
        {4242, "", {}, "Unknown error - Native error: 04242"},
        {7, "Table1", {}, "Table1: Unknown error - Native error: 00007"},
    };
    for (const Case& c : cases) {
        const OTblException error(c.code, c.component, c.arguments);
        EXPECT_EQ(error.what(), c.text);
        EXPECT_EQ(error.NativeError(), c.code);
    }
    EXPECT_EQ(OTblException(4242, "").MessageIndex(), 0);
    EXPECT_NE(OTblException(1080, "").MessageIndex(), 0);
}

TEST(OTblException, IsCaughtAsAnEngineError)
{
    try {
        throw OTblException(kErrDatabaseNameMissing, "Db");
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 1081);
    }
}

TEST(RandomName, IsThePrefixAndUpToFiveDigitsWithoutLeadingZeros)
{
    // The alternation admits a lone 0 but no leading zero, so "$_IDX_0" passes and "$_IDX_07" does
    // not.
    const std::regex shape(R"(\$_IDX_(0|[1-9][0-9]{0,4}))");
    for (int i = 0; i < 200; ++i) {
        const std::string name = RandomName("$_IDX_");
        EXPECT_TRUE(std::regex_match(name, shape)) << name;
    }
}

}  // namespace
}  // namespace ruv::legacy
