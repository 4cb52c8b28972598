// The details card's plain rules: the placeholders filled from left to
// right and escaped, the field names, the rows and their links, and the
// Dial, Mail and Launch URL items with their length rules.
#include "sections/contacts/window/contact_preview.h"

#include "foundation/controls/palette.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Feeds literal texts to the card's plain functions and compares the markup or the number of
// items, with no table or window. Placeholder cases go through fill, which hands
// FillContactPreview a single line and a callback answering from a map; the section cases bring
// their own callback, so that single fields can be left empty. Rows, web addresses and menu items
// are tested by direct calls.
QString fill(const QString& Line, const QMap<QString, QString>& Fields)
{
    return FillContactPreview({Line}, [&Fields](const QString& Name) {
        // The fallback has the same wording as ContactPreviewFieldText's answer for an unknown
        // name, so the Nope case shows that the name reaches the callback and its answer lands in
        // the page.
        return Fields.contains(Name) ? Fields[Name] : QStringLiteral("Unknown Field:") + Name;
    });
}

TEST(ContactPreview, PlaceholdersAreFilledFromLeftToRightAndEscaped)
{
    // Street's CR LF comes out as "<br>" followed by a CR LF. Loop's value is itself a
    // placeholder: a filler that read its own output again would give "Ada Moreau" instead of the
    // text "|~Field=FileAs~|".
    const QMap<QString, QString> fields{
        {QStringLiteral("FileAs"), QStringLiteral("Ada Moreau")},
        {QStringLiteral("CompanyName"), QStringLiteral("Smith & Sons")},
        {QStringLiteral("Street"), QStringLiteral("1 Road\r\nFlat 2")},
        {QStringLiteral("Quoted"), QStringLiteral("<b>\"it's\"</b>")},
        {QStringLiteral("Loop"), QStringLiteral("|~Field=FileAs~|")},
    };
    // A placeholder is replaced as a whole up to its closing "|", even where the name ends sooner:
    // in "|~Field=FileAs*x|" the name stops at "*", and "*x" vanishes with the rest. Without the
    // closing "|" the text stays as it is, but placeholders before it are still filled.
    const struct {
        const char* Line;
        const char* Page;
    } cases[] = {
        {"<p>|~Field=FileAs~| at |~Field=CompanyName~|</p>", "<p>Ada Moreau at Smith &amp; Sons</p>"},
        {"|~Field=FileAs~|, |~Field=FileAs~|", "Ada Moreau, Ada Moreau"},
        {"|~Field=Nope~|", "Unknown Field:Nope"},
        {"A |~Field=FileAs~ and no bar", "A |~Field=FileAs~ and no bar"},
        {"|~Field=FileAs~| then |~Field=", "Ada Moreau then |~Field="},
        {"|~Field=Street~|", "1 Road<br>\r\nFlat 2"},
        {"|~Field=Quoted~|", "&lt;b&gt;&quot;it&#39;s&quot;&lt;/b&gt;"},
        // A value holding a placeholder is never read again.
        {"|~Field=Loop~|", "|~Field=FileAs~|"},
        // Quoted names and names ending at the first other character.
        {"|~Field= 'FileAs'~|", "Ada Moreau"},
        {"|~Field=FileAs*x|", "Ada Moreau"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(fill(QString::fromLatin1(each.Line), fields).toStdString(), each.Page) << each.Line;
}

// A card's section whose fields are all empty is left out with its heading,
// on the screen and on paper; one field with a value keeps it whole.
TEST(ContactPreview, SectionsWithoutAValueAreLeftOut)
{
    // The address section spreads over several lines, while the birthday section has both marks on
    // one line; both forms must work. The first and last lines lie outside any section and stay in
    // every case.
    const QStringList lines{QStringLiteral("<p>|~Field=FileAs~|</p>"),
                            QStringLiteral("<!--section-->"),
                            QStringLiteral("<p><b>Home Address</b><br>"),
                            QStringLiteral("|~Field=HomeStreet~|<br>|~Field=HomeCity~|</p>"),
                            QStringLiteral("<!--/section-->"),
                            QStringLiteral("<!--section--><tr><td>Birthday</td><td>|~Field=Birthday~|</td></tr><!--/section-->"),
                            QStringLiteral("<p>end</p>")};
    // A street of two blanks counts as empty, so its section goes just as it does for "".
    const struct {
        const char* Street;
        const char* Birthday;
        bool Address, Born;
    } cases[] = {{"", "", false, false}, {"1 Road", "", true, false}, {"", "4 Jan 1990", false, true},
                 {"  ", "4 Jan 1990", false, true}, {"1 Road", "4 Jan 1990", true, true}};
    for (const auto& c : cases) {
        const QString page = FillContactPreview(lines, [&c](const QString& Name) {
            if (Name == QLatin1String("FileAs"))
                return QStringLiteral("Ada");
            if (Name == QLatin1String("HomeStreet"))
                return QString::fromLatin1(c.Street);
            if (Name == QLatin1String("Birthday"))
                return QString::fromLatin1(c.Birthday);
            // HomeCity ends here and is empty in every case, so the street alone decides whether
            // the address section stays.
            return QString();
        });
        SCOPED_TRACE(page.toStdString());
        // The line break comes right after the first line whether or not a section follows. The
        // page also ends without one, because CR LF joins the lines and does not close the last.
        EXPECT_TRUE(page.startsWith(QStringLiteral("<p>Ada</p>\r\n")));
        EXPECT_TRUE(page.endsWith(QStringLiteral("<p>end</p>")));
        // The heading is fixed template text, not a field's value, so finding or missing it shows
        // whether the whole section was kept.
        EXPECT_EQ(page.contains(QStringLiteral("Home Address")), c.Address);
        EXPECT_EQ(page.contains(QStringLiteral("Birthday")), c.Born);
    }
}

TEST(ContactPreview, RowsEscapeTheirTextsAndLinkOnlyWebAddresses)
{
    // The colours are read from the palette the rows use, so the expected markup holds for
    // whatever colours it has.
    const QString window = ToQColor(ThemePalette.Window).name();
    EXPECT_EQ(ContactPreviewRowsHtml(QStringLiteral("Mobile\t555 & 1"), TContactPreviewRows::Telephones),
              QStringLiteral("<tr><td width=120 bgcolor=\"%1\"><DIV align=right>Mobile</DIV></td><td bgcolor=\"%2\">"
                             "<a href=\"dialer://555 &amp; 1\">555 &amp; 1</a></td></tr>")
                  .arg(ToQColor(ThemePalette.BtnHighlight).name(), window));
    const QString urls = ContactPreviewRowsHtml(
        QStringLiteral("Home\tjavascript:alert(1)\r\nWork\thttps://example.org/?a=1&b=\"2\"\r\nShop\twww.example.org"),
        TContactPreviewRows::URLs);
    // The ">" before and "</td>" after the value show that it stands directly in its cell, with no
    // link around it.
    EXPECT_TRUE(urls.contains(QStringLiteral(">javascript:alert(1)</td>"))) << urls.toStdString();
    EXPECT_FALSE(urls.contains(QStringLiteral("href=\"javascript")));
    // The quotes must be references inside href too; a plain one would end the attribute in the
    // middle of the address.
    EXPECT_TRUE(urls.contains(QStringLiteral("<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">")));
    EXPECT_TRUE(urls.contains(QStringLiteral("<a href=\"www.example.org\">")));
    // An address that gets no link still keeps its row.
    EXPECT_EQ(urls.count(QStringLiteral("<tr>")), 3);
    EXPECT_TRUE(ContactPreviewRowsHtml(QStringLiteral("Me\t<a@b.c>"), TContactPreviewRows::Mails)
                    .contains(QStringLiteral("<a href=\"mailto:&lt;a@b.c&gt;\">&lt;a@b.c&gt;</a>")));
    // Lines without both parts give no row; ExtraFields then gives one blank row.
    const QString blank = ContactPreviewRowsHtml(QStringLiteral("no tab\r\n\tvalue\r\nlabel\t"),
                                                 TContactPreviewRows::ExtraFields);
    // The three lines lack the tab, the label and the value in turn, so the one row counted is the
    // blank one.
    EXPECT_EQ(blank.count(QStringLiteral("<tr>")), 1);
    EXPECT_TRUE(blank.contains(QStringLiteral("<DIV align=right> </DIV>")));
    EXPECT_TRUE(ContactPreviewRowsHtml(QStringLiteral("no tab"), TContactPreviewRows::Telephones).isEmpty());
    for (const char* web : {"http://a", "HTTPS://a", "ftp://a", "WWW.a"})
        EXPECT_TRUE(IsContactWebAddress(QString::fromLatin1(web))) << web;
    for (const char* other : {"javascript:x", "ztsys://x", "file:///etc", "mailto:a@b", " www.a"})
        EXPECT_FALSE(IsContactWebAddress(QString::fromLatin1(other))) << other;
}

TEST(ContactPreview, MenuItemsKeepTheirLengthRules)
{
    // The tab counts towards the length: "a", tab, "bc" is 4 characters, enough for a mail item
    // but one short for a URL. Trimming "a" and a tab leaves 1 character and no value. The last
    // memo shows that both CR LF and a lone LF end a line.
    const struct {
        const char* Memo;
        int MinLength;
        size_t Items;
    } cases[] = {
        {"Mobile\t5", kDialItemMinLength, 1},
        {"a\t", kDialItemMinLength, 0},
        {"a\tb", kMailItemMinLength, 0},
        {"a\tbc", kMailItemMinLength, 1},
        {"a\tbc", kURLItemMinLength, 0},
        {"a\tbcd", kURLItemMinLength, 1},
        {"Home\t1\r\nWork\t2\nno tab", kDialItemMinLength, 2},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ContactLinkItems(QString::fromLatin1(each.Memo), each.MinLength).size(), each.Items) << each.Memo;
    const std::vector<TContactLinkItem> dial = ContactLinkItems(QStringLiteral("Mobile\t5"), kDialItemMinLength);
    // Stops the test here when the item is missing, since dial[0] on an empty vector would be
    // undefined.
    ASSERT_EQ(dial.size(), 1u);
    EXPECT_EQ(dial[0].Caption, QStringLiteral("Mobile"));
    EXPECT_EQ(dial[0].Hint, QStringLiteral("5"));
}

}  // namespace
