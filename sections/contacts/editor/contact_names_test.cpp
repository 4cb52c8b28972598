// The contact editor's name texts: File As formats and menu, the full name
// and caption, the sorted built-in lists and the countries.
#include "sections/contacts/editor/contact_names.h"

#include <gtest/gtest.h>

namespace {

// Checks the name texts against the built-in lists rather than invented ones, so a change to those
// lists can fail tests here. The File As tests share this helper, which sorts the built-in
// formats; the indexes they compare are places in that sorted list. One test walks every format
// for a contact with only a last name, another goes the opposite way from a stored text to its
// format. The remaining tests cover the full name with its caption, the list sizes, the sorting
// and the search.
QStringList sortedFormats()
{
    QStringList formats = BuiltInFileAsFormats();
    SortWithoutCase(formats);
    return formats;
}

TEST(ContactNames, TheSortedBuiltInFormatsStartWithCompanyName)
{
    const QStringList formats = sortedFormats();
    // Stops the test on a wrong size, since the lines below index the list and would be out of
    // range on an empty one.
    ASSERT_EQ(formats.size(), 10);
    EXPECT_EQ(formats[0], QStringLiteral("CompanyName"));
    EXPECT_EQ(formats.last(), QStringLiteral("LastName, FirstName MiddleName"));
}

TEST(ContactNames, FileAsTextsAndTheMenuOfALastNameAlone)
{
    TvelmPersonName smith;
    smith.LastName = QStringLiteral("Smith");
    // Every built-in format: its text for "Smith" and whether the menu offers it.
    struct TCase {
        const char* Format;
        const char* Text;
        bool Offered;
    } cases[] = {
        {"CompanyName", "", false},
        {"CompanyName (FirstName)", "()", false},
        {"CompanyName (FirstName MiddleName LastName)", "( Smith)", true},
        {"CompanyName (LastName)", "(Smith)", true},
        {"FirstName", "", false},
        {"FirstName MiddleName", "", false},
        {"FirstName MiddleName LastName", "Smith", true},
        {"FirstName MiddleName LastName (CompanyName)", "Smith ()", true},
        {"LastName", "Smith", true},
        {"LastName, FirstName MiddleName", "Smith,", true},
    };
    const QStringList formats = sortedFormats();
    const std::vector<TFileAsMenuItem> items = FileAsMenuItems(smith, formats);
    // Place of the next expected menu item. It moves on only for offered formats, which works
    // because the table is in the same sorted order as the menu.
    size_t item = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        // The index is looked up by the format's text, so the expected value does not depend on
        // the row's number in the table.
        const int index = formats.indexOf(QString::fromUtf8(c.Format));
        ASSERT_GE(index, 0);
        // For the third row the empty parts leave " (  Smith)", which is trimmed and collapsed to
        // "( Smith)"; the blank after the parenthesis is expected.
        EXPECT_EQ(FormatFileAs(smith, formats[index]), QString::fromUtf8(c.Text));
        if (c.Offered) {
            // Guards the access below when the menu has fewer items than the table expects.
            ASSERT_LT(item, items.size());
            EXPECT_EQ(items[item].Index, index);
            EXPECT_EQ(items[item].Caption, QString::fromUtf8(c.Text));
            EXPECT_EQ(items[item].Hint, formats[index]);
            ++item;
        }
    }
    // Catches surplus items at the end of the menu, which the loop would not notice.
    EXPECT_EQ(item, items.size());
}

TEST(ContactNames, AStoredFileAsFindsItsFormat)
{
    const QStringList formats = sortedFormats();
    TvelmPersonName john;
    john.FirstName = QStringLiteral("John");
    john.LastName = QStringLiteral("Smith");
    // The ampersand serves two checks: it has to match unchanged in a stored text, and has to be
    // doubled in a menu caption.
    john.CompanyName = QStringLiteral("Acme & Co");
    struct TCase {
        const char* Stored;
        const char* Format;  // null: no format reproduces it
    } cases[] = {
        {"Smith, John", "LastName, FirstName MiddleName"},
        {"John Smith (Acme & Co)", "FirstName MiddleName LastName (CompanyName)"},
        {"Acme & Co", "CompanyName"},
        {"Smith, J. (Acme)", nullptr},
        {"Johnny", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        // "Johnny" begins with the text of "FirstName" but must not match, as only the whole text
        // counts.
        const int match = MatchFileAsFormat(QString::fromUtf8(c.Stored), john, formats);
        if (c.Format) {
            EXPECT_EQ(match, formats.indexOf(QString::fromUtf8(c.Format)));
            EXPECT_EQ(FindFileAsIndex(QString::fromUtf8(c.Stored), john, formats), match);
        } else {
            EXPECT_EQ(match, -1);
            // Both functions get the same unmatched text, to pin down the difference between them:
            // -1 from one, 0 from the other.
            EXPECT_EQ(FindFileAsIndex(QString::fromUtf8(c.Stored), john, formats), 0);
        }
    }
    // Ampersands show as themselves in the menu.
    for (const TFileAsMenuItem& item : FileAsMenuItems(john, formats))
        if (item.Hint == QStringLiteral("CompanyName")) {
            EXPECT_EQ(item.Caption, QStringLiteral("Acme && Co"));
        }
}

TEST(ContactNames, FullNameAndCaption)
{
    struct TCase {
        const char* Title;
        const char* First;
        const char* Middle;
        const char* Last;
        const char* Suffix;
        const char* FullName;
        const char* Caption;
    } cases[] = {
        {"Mr.", "John", "", "", "", "Mr. John", "Mr. John - Contact Details"},
        {"", "", "", "", "", "", "Contact Details"},
        {"Dr.", "Ann", "B.", "Cole", "Jr.", "Dr. Ann B. Cole Jr.", "Dr. Ann B. Cole Jr. - Contact Details"},
        {"", "  Ann", "", "  Cole ", "", "Ann Cole", "Ann Cole - Contact Details"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FullName);
        const QString name = AssembleFullName(QString::fromUtf8(c.Title), QString::fromUtf8(c.First),
                                              QString::fromUtf8(c.Middle), QString::fromUtf8(c.Last),
                                              QString::fromUtf8(c.Suffix));
        EXPECT_EQ(name, QString::fromUtf8(c.FullName));
        // The caption is made from the assembled name, not from the table's, so both functions are
        // tested in sequence.
        EXPECT_EQ(ContactDetailsCaption(name), QString::fromUtf8(c.Caption));
    }
}

TEST(ContactNames, BuiltInListsAndCountries)
{
    EXPECT_EQ(BuiltInNamePrefixes().size(), 22);
    EXPECT_EQ(BuiltInNameSuffixes().size(), 8);
    // Stops here on a wrong count, before first() and last(), which need a list that is not empty.
    ASSERT_EQ(CountryNames().size(), 243);
    EXPECT_EQ(CountryNames().first(), QStringLiteral("Afghanistan"));
    EXPECT_EQ(CountryNames().last(), QStringLiteral("Zimbabwe"));
    EXPECT_TRUE(CountryNames().contains(QStringLiteral("Korea, North")));
    EXPECT_TRUE(CountryNames().contains(QString::fromUtf8("S\u00e3o Tom\u00e9 and Pr\u00edncipe")));
    // The two names are neighbours with the Democratic Republic first, so the order is checked
    // inside the list as well as at its ends.
    EXPECT_EQ(CountryNames().indexOf(QStringLiteral("Congo, Republic of the")),
              CountryNames().indexOf(QStringLiteral("Congo, Democratic Republic of the")) + 1);
    // "A" and "a" are equal without case, so their unchanged order in the result shows that the
    // sort is stable.
    QStringList mixed{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("C")};
    SortWithoutCase(mixed);
    EXPECT_EQ(mixed, (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
    // The lower-case "c" has to find "C", the last of the four entries.
    EXPECT_EQ(IndexOfWithoutCase(mixed, QStringLiteral("c")), 3);
    EXPECT_EQ(IndexOfWithoutCase(mixed, QStringLiteral("d")), -1);
}

} // namespace
