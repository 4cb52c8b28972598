// The multi-value text of the contact columns, read and written.
#include "sections/contacts/editor/contact_multi_value.h"

#include <gtest/gtest.h>

namespace {

// Checks the reading and writing of the list text as a pair: a table feeds each text through
// ListFromText, compares the rows, then passes those same rows to ListToText. A second test covers
// empty input, where the target list has to stay as it was. The helper here builds the expected
// rows from UTF-8 literals, with the reserved number at 0.
TContactListRows rows(std::initializer_list<std::pair<const char*, const char*>> Pairs)
{
    TContactListRows list;
    for (const auto& [label, value] : Pairs)
        list.push_back({0, QString::fromUtf8(label), QString::fromUtf8(value)});
    return list;
}

TEST(ContactMultiValue, TextReadsIntoRowsAndWritesBack)
{
    struct TCase {
        const char* Name;
        QString Text;
        TContactListRows Expected;
        QString Written;
    } cases[] = {
        {"three lines of the example", QStringLiteral("Work\t 555 \r\nno tab here\r\n\r\n"),
         rows({{"Work", "555"}, {"", "no tab here"}, {"", ""}}),
         QStringLiteral("Work\t555\r\n\tno tab here\r\n\t\r\n")},
        {"lone CR line ends", QStringLiteral("Business\t555 0100\rHome Fax\t555 0199\r"),
         rows({{"Business", "555 0100"}, {"Home Fax", "555 0199"}}),
         QStringLiteral("Business\t555 0100\r\nHome Fax\t555 0199\r\n")},
        {"lone LF line ends, no final end", QStringLiteral("Business\t555 0100\nHome Fax\t555 0199"),
         rows({{"Business", "555 0100"}, {"Home Fax", "555 0199"}}),
         QStringLiteral("Business\t555 0100\r\nHome Fax\t555 0199\r\n")},
        {"only characters up to 32 are trimmed",
         QString::fromUtf16(u"\x01 Mobile\x1f\t\x00a0" u"555\x1f\x20\r\n"),
         TContactListRows{{0, QStringLiteral("Mobile"), QString::fromUtf16(u"\x00a0" u"555")}},
         QString::fromUtf16(u"Mobile\t\x00a0" u"555\r\n")},
        {"a second TAB belongs to the value", QStringLiteral("A\tb\tc\r\n"), rows({{"A", "b\tc"}}),
         QStringLiteral("A\tb\tc\r\n")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list starts with a row of its own, so a read that appended instead of replacing
        // would fail.
        TContactListRows read = rows({{"old", "row"}});
        ListFromText(c.Text, read);
        EXPECT_EQ(read, c.Expected);
        // Written is kept apart from Text because the round trip normalises: "Work\t 555 " comes
        // back as "Work\t555", and a line without TAB gains a leading one.
        EXPECT_EQ(ListToText(read), c.Written);
    }
}

TEST(ContactMultiValue, AnEmptyTextLeavesTheListAsItWas)
{
    TContactListRows list = rows({{"Business", "555"}});
    ListFromText(QString(), list);
    EXPECT_EQ(list, rows({{"Business", "555"}}));
    EXPECT_EQ(ListToText({}), QString());
}

} // namespace
