// The contacts list's columns on a test clock: the due texts of birthdays
// and anniversaries, the age, the empty date columns of a contact without
// dates and how they sort, the flag column, and the text order of the
// collation service checked against ICU through Python.
#include "sections/contacts/window/contact_columns.h"

#include "base/datetime/datetime.h"
#include "testing/support/python_reference.h"
#include "foundation/utils/date_texts.h"
#include "sections/contacts/window/contact_node_data.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the column functions on hand-made entries, without a list or a database. entryWith sets
// the two dates and runs ComputeContactDates, as cell texts and comparisons read the fields it
// fills. The date test also fixes the clock, because the age text takes no date for today. The
// flag test counts calls of its own lookup, and the last test compares the sort order with a list
// sorted by ICU in a Python process.
TContactNodeData entryWith(TDateTime Birthday, TDateTime Anniversary, TDateTime Today)
{
    TContactNodeData entry;
    entry.Birthday = Birthday;
    entry.Anniversary = Anniversary;
    ComputeContactDates(entry, Today);
    return entry;
}

TEST(ContactColumns, DescribeEachColumn)
{
    EXPECT_EQ(kContactColumnCount, 43);
    EXPECT_STREQ(ContactColumnInfo(ccFileAs).Caption, "File As");
    EXPECT_EQ(ContactColumnInfo(ccFileAs).Width, 150);
    EXPECT_EQ(ContactColumnInfo(ccFlag).Width, 20);
    EXPECT_STREQ(ContactColumnInfo(ccFlag).Hint, "Flag Marker");
    EXPECT_STREQ(ContactColumnInfo(ccMailAddress).Hint, "PrimaryMailAddress");
    EXPECT_STREQ(ContactColumnInfo(42).Caption, "Other Country");
    int shown = 0;
    for (int column = 0; column < kContactColumnCount; ++column) {
        shown += ContactColumnInfo(column).Visible;
        // Columns 21 to 27 are the date, due and age columns, the only ones aligned right.
        EXPECT_EQ(ContactColumnInfo(column).RightAligned, column >= 21 && column <= 27) << column;
    }
    // That is 6 + 5 + 5 columns.
    EXPECT_EQ(shown, 16);  // 0-5, 21, 23, 24, 25, 27 and the business address
}

TEST(ContactColumns, DueTexts)
{
    // The values lie on both sides of each change of wording: 2 is the first to be counted ahead
    // and -2 the first to be counted back.
    const std::pair<int, const char*> cases[] = {{0, "Due today."},     {1, "Due tomorrow."},
                                                 {2, "Due in 2 days."}, {-1, "Due yesterday."},
                                                 {-2, "Over by 2 days."}, {-10, "Over by 10 days."}};
    for (const auto& [days, text] : cases)
        EXPECT_EQ(ContactDueText(days), QString::fromLatin1(text)) << days;
}

TEST(ContactColumns, DatesOnATestClock)
{
    const TDateTime today = EncodeDate(2026, 6, 15);
    // Noon, not midnight, so the age is checked with a time of day present, while
    // ComputeContactDates gets the whole day.
    SetTestClock(today + 0.5);
    struct {
        const char* Name;
        TDateTime Birthday, Anniversary;
        const char* BirthdayDue;
        const char* AnniversaryDue;
        int Offset;
    } cases[] = {
        {"birthday today", EncodeDate(1980, 6, 15), 0, "Due today.", "", int(EncodeDate(1980, 6, 15) - today)},
        {"birthday yesterday", EncodeDate(1990, 6, 14), 0, "Due yesterday.", "", int(EncodeDate(1990, 6, 14) - today)},
        {"birthday ten days ago", EncodeDate(2001, 6, 5), 0, "Over by 10 days.", "",
         int(EncodeDate(2001, 6, 5) - today)},
        {"anniversary in three days", 0, EncodeDate(2010, 6, 18), "", "Due in 3 days.", 0},
        {"no dates", 0, 0, "", "", 0},
    };
    // A date of 0 stands for one that is not set, and its expected due text is empty. The empty
    // lookup {} is enough here, as only the flag column uses it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TContactNodeData entry = entryWith(c.Birthday, c.Anniversary, today);
        EXPECT_EQ(ContactCellText(entry, ccBirthdayDue, {}), QString::fromLatin1(c.BirthdayDue));
        EXPECT_EQ(ContactCellText(entry, ccAnniversaryDue, {}), QString::fromLatin1(c.AnniversaryDue));
        EXPECT_EQ(entry.BirthdayOffsetDays, c.Offset);
        if (c.Birthday > 1) {
            EXPECT_EQ(ContactCellText(entry, ccBirthDate, {}), DateTimeToDisplayText(c.Birthday));
            EXPECT_EQ(ContactCellText(entry, ccBirthdayThisYear, {}),
                      DateTimeToDisplayText(SetDateYear(2026, c.Birthday)));
            EXPECT_EQ(ContactCellText(entry, ccAgeToday, {}), AgeText(c.Birthday));
        } else {
            // Runs over the four birthday columns, 24 to 27, which must all be empty without a
            // birthday.
            for (int column = ccBirthdayThisYear; column <= ccBirthdayDue; ++column)
                EXPECT_EQ(ContactCellText(entry, column, {}), QString()) << column;
        }
        if (c.Anniversary > 1)
            EXPECT_EQ(ContactCellText(entry, ccAnniversaryDate, {}), DateTimeToDisplayText(c.Anniversary));
        else
            EXPECT_EQ(ContactCellText(entry, ccAnniversaryThisYear, {}), QString());
    }
    // The birthday itself already counts as a completed year: 2026 - 1980 = 46.
    EXPECT_EQ(AgeText(EncodeDate(1980, 6, 15)), QStringLiteral("46 years"));
    // A contact without a birthday sorts as 0 in the date, due and age columns.
    TContactNodeData none = entryWith(0, 0, today);
    // Due days are 1 for soon, -1 for past and 0 for none, so the entry without a date sorts
    // between them in the due column.
    TContactNodeData soon = entryWith(EncodeDate(1990, 6, 16), 0, today);
    TContactNodeData past = entryWith(EncodeDate(1990, 6, 14), 0, today);
    EXPECT_EQ(CompareContactColumn(none, soon, ccBirthdayDue, {}), -1);
    EXPECT_EQ(CompareContactColumn(past, none, ccBirthdayDue, {}), -1);
    // The offsets are 0 for none and -13150 for past, so in the age column the entry without a
    // birthday comes after anyone already born.
    EXPECT_EQ(CompareContactColumn(none, past, ccAgeToday, {}), 1);
    EXPECT_EQ(CompareContactColumn(none, soon, ccBirthDate, {}), -1);
    // EXPECT checks go on after a failure, so this line is reached and the fixed clock does not
    // outlast the test.
    ClearTestClock();
}

TEST(ContactColumns, FlagColumnLooksTheNameUpOnce)
{
    int lookups = 0;
    // Counts its calls, so the test can tell a stored name from a fresh lookup.
    const TContactFlagNameLookup lookup = [&lookups](int Id) {
        ++lookups;
        return Id == 3 ? QStringLiteral("Urgent") : QStringLiteral("Later");
    };
    TContactNodeData a, b;
    a.Flag1 = 3;
    b.Flag1 = 4;
    EXPECT_EQ(ContactCellText(a, ccFlag, lookup), "Urgent");
    EXPECT_EQ(ContactCellText(a, ccFlag, lookup), "Urgent");
    // The second text came from the entry's FlagName.
    EXPECT_EQ(lookups, 1);
    // Here b is looked up for the first time, while a still has its stored name.
    EXPECT_EQ(CompareContactColumn(b, a, ccFlag, lookup), -1);  // "Later" before "Urgent"
}

TEST(ContactColumns, TextOrderFollowsTheCollationService)
{
    // Mixes case and accents so that plain code unit order would differ: it would give Bob, Zoë,
    // adam, Åsa, émile.
    const QStringList names = {QStringLiteral("Åsa"), QStringLiteral("adam"), QStringLiteral("Zoë"),
                               QStringLiteral("émile"), QStringLiteral("Bob")};
    QStringList ours = names;
    std::sort(ours.begin(), ours.end(),
              [](const QString& A, const QString& B) { return CompareContactText(A, B) < 0; });
    // Secondary strength ignores case but still tells accents apart. The doubled backslashes leave
    // the escapes for Python to decode, so the script itself is pure ASCII.
    const std::string script =
        "import icu\n"
        "c = icu.Collator.createInstance(icu.Locale.getRoot())\n"
        "c.setStrength(icu.Collator.SECONDARY)\n"
        "names = ['\\u00c5sa', 'adam', 'Zo\\u00eb', '\\u00e9mile', 'Bob']\n"
        "print('|'.join(sorted(names, key=c.getSortKey)))\n";
    // Trimming removes the newline that print adds.
    const QString reference = QString::fromUtf8(RunProgram({"/usr/bin/python3", "-c", script}).output).trimmed();
    EXPECT_EQ(ours.join(QLatin1Char('|')), reference);
    // States the order outright as well, so a change in the installed ICU can be told from a
    // change in the program's own collation.
    EXPECT_EQ(ours.join(QLatin1Char('|')), QStringLiteral("adam|Åsa|Bob|émile|Zoë"));
}

}  // namespace
