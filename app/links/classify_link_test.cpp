// ClassifyLinkText as one table.
#include "app/links/classify_link.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassifyLink, EachTextGetsTheKindOfItsFirstMatchingPrefix)
{
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"http://x.org", 1},      {"HTTPS://x.org", 2},       {"ftp://x.org", 3},        {"file:///tmp/a", 4},
        {"gopher://x", 5},        {"mailto:a@b.c", 8},        {"MAILTO://x", 8},         {"news:x", 9},
        {"telnet:x", 10},         {"wais:x", 11},             {"www.x.org", 12},         {"ftp.x.org", 13},
        {"mms://x", 1},           {"dialer://555", 20},       {"plennick://id.4", 100},  {"Contact://1/2", 101},
        {"calendar://x", 102},    {"task://1/2", 103},        {"note://1/1", 104},       {"mindscape://3", 105},
        {"planner://5", 106},     {"journal://x", 107},       {"emailmess://1", 108},    {"urlbookmark://1/2", 109},
        {"C:\\Docs\\a.txt", 4},   {"c|\\Docs", 4},            {"ann@example.org", 8},    {"resource://1/2", 0},
        {"calendarfd://x", 0},    {"plennick://4", 0},        {"words", 0},
    };
    // The cast makes a failure print the kind as a number and not as a character.
    for (const auto& c : cases)
        EXPECT_EQ(int(ClassifyLinkText(QString::fromLatin1(c.text))), c.kind) << c.text;
}

} // namespace
