// The browsers' bookmark converters and the tab-indented list: the first
// line checks, the text outside tags with its references, the attribute
// values, the depth from DL lines, the schemes taken, the Opera rules, and
// lines that read back as they were written.
#include "sections/vault/bookmarks/imports/browser_bookmarks.h"
#include "sections/vault/bookmarks/imports/tabbed_list.h"

#include <gtest/gtest.h>

namespace {

QString listText(const std::optional<QByteArray>& List)
{
    return List ? QString::fromUtf8(*List).replace(QChar(2), QLatin1Char('|')) : QStringLiteral("<none>");
}

TEST(TabbedList, LinesReadBackAsTheyWereWritten)
{
    TTabbedListWriter list(QStringLiteral("Top"));
    // The tab, the CR and the LF each become one blank, so the expected name has one blank after
    // "Fold" and two before "name".
    list.Folder(1, QStringLiteral("Fold\ter\r\nname"));
    list.Bookmark(2, QStringLiteral("https://example.org/a"), QStringLiteral("Ünïcode — 日本語"));
    // An empty title still gets its separator, so the expected line ends in character 2.
    list.Bookmark(2, QStringLiteral("www.example.org"), QString());
    EXPECT_EQ(list.Bytes(), QByteArray("Top\r\n\tFold er  name\r\n\t\thttps://example.org/a\x02") +
                                QStringLiteral("Ünïcode — 日本語").toUtf8() +
                                QByteArray("\r\n\t\twww.example.org\x02\r\n"));
    // The CR LF after the last item ends that line and starts no fifth one, so four lines come
    // back.
    const std::vector<TTabbedLine> lines = ReadTabbedList(list.Bytes());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[0].IsBookmark);
    EXPECT_EQ(lines[0].Name, "Top");
    EXPECT_EQ(lines[1].Depth, 1);
    EXPECT_EQ(lines[1].Name, "Fold er  name");
    EXPECT_TRUE(lines[2].IsBookmark);
    EXPECT_EQ(lines[2].Depth, 2);
    EXPECT_EQ(lines[2].URL, "https://example.org/a");
    EXPECT_EQ(lines[2].Title, QStringLiteral("Ünïcode — 日本語"));
    EXPECT_EQ(lines[3].URL, "www.example.org");
    EXPECT_EQ(lines[3].Title, "");
}

TEST(TabbedList, ALineIsABookmarkByItsTextAndSplitsAtTheFirstSeparator)
{
    // A \x escape takes in every hexadecimal digit after it, so a new case whose text after \x02
    // starts with a digit or a letter from a to f needs its literal split. The cases cover a
    // separator in front, none at all, and a second one, which stays in the title.
    const struct {
        const char* Line;
        int Depth;
        bool Bookmark;
        const char* URL;
        const char* Title;
        const char* Name;
    } cases[] = {
        {"\t\thttp://a.org/\x02Title", 2, true, "http://a.org/", "Title", ""},
        {"\x02http://a.org/", 0, true, "http://a.org/", "", ""},
        {"ftp://files.org", 0, true, "ftp://files.org", "", ""},
        {"\twww.a.org\x02T\x02U", 1, true, "www.a.org", "T\x02U", ""},
        {"\t\t\tNews", 3, false, "", "", "News"},
        {"", 0, false, "", "", ""},
    };
    for (const auto& c : cases) {
        const TTabbedLine line = ParseTabbedLine(QString::fromLatin1(c.Line));
        EXPECT_EQ(line.Depth, c.Depth) << c.Line;
        EXPECT_EQ(line.IsBookmark, c.Bookmark) << c.Line;
        EXPECT_EQ(line.URL, QString::fromLatin1(c.URL)) << c.Line;
        EXPECT_EQ(line.Title, QString::fromLatin1(c.Title)) << c.Line;
        EXPECT_EQ(line.Name, QString::fromLatin1(c.Name)) << c.Line;
    }
}

TEST(TabbedList, OutsideLinesAreUtf8OrWindows1252EachAndEveryLineEndCounts)
{
    // In the second line \xE9 is followed by a blank, which is not valid UTF-8, so that line alone
    // is read as Windows-1252: 0xE9 is é and 0x80 is €. The line ends are CR LF, LF and a lone CR,
    // and the last line has none.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("Привет").toUtf8() +
                             QByteArray("\r\ncaf\xE9 \x80\nlast\rend");
    const std::vector<QString> lines = DecodeTextLines(bytes);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], QStringLiteral("Привет"));
    EXPECT_EQ(lines[1], QStringLiteral("café €"));
    EXPECT_EQ(lines[2], "last");
    EXPECT_EQ(lines[3], "end");
}

TEST(TabbedList, OnlyWebAndFileTransferAddressesAreTaken)
{
    for (const char* taken : {"http://a", "HTTP://A", "https://a", " HttpS://a ", "ftp://a", "FTP://a"})
        EXPECT_TRUE(IsImportedBookmarkAddress(QString::fromLatin1(taken))) << taken;
    for (const char* left : {"javascript:alert(1)", "place:sort=8", "data:text/html,x", "file:///etc/passwd",
                             "www.a.org", "", "mailto:a@b", "ftps://a"})
        EXPECT_FALSE(IsImportedBookmarkAddress(QString::fromLatin1(left))) << left;
}

TEST(NetscapeBookmarks, TheFirstLineDecidesAfterAByteOrderMarkAndTrailingBlanks)
{
    // The body starts with a line feed, which ends the first line put before it. In the byte-order
    // mark case the "\r" joins that line feed into one line end, leaving " \t" as the trailing
    // blanks.
    const QByteArray body("\n<DL><p>\n<DT><A HREF=\"http://a.org/\">A</A>\n</DL>\n");
    EXPECT_TRUE(ConvertNetscapeBookmarkText(QByteArray(kNetscapeFirstLine) + body));
    EXPECT_TRUE(ConvertNetscapeBookmarkText(QByteArray("\xEF\xBB\xBF") + kNetscapeFirstLine + " \t\r" + body));
    EXPECT_FALSE(ConvertNetscapeBookmarkText(QByteArray("<!DOCTYPE html>") + body));
    // A blank in front of the marker makes it another first line, and empty bytes give no lines at
    // all. Both are refused.
    EXPECT_FALSE(ConvertNetscapeBookmarkText(QByteArray(" ") + kNetscapeFirstLine + body));
    EXPECT_FALSE(ConvertNetscapeBookmarkText(QByteArray()));
}

TEST(NetscapeBookmarks, TheTextOutsideTagsKeepsWhatItsReferencesName)
{
    // The second case fails if decoded text is ever scanned again, since "&amp;lt;" would then
    // become "<". The fourth holds what must stay as written: an unknown name, a numeric reference
    // without digits and a lone ampersand.
    const struct {
        const char* Line;
        const char* Text;
    } cases[] = {
        {"<DT><A HREF=\"http://a\">a &lt; b &amp;&amp; c &gt; d</A>", "a < b && c > d"},
        {"<DT><A HREF=\"http://a\">&AMP;lt; stays &amp;lt;</A>", "&lt; stays &lt;"},
        {"<DT><H3>Tom&#39;s &quot;mix&quot;&nbsp;&#x263A; &#26085;</H3>", "Tom's \"mix\" \u263A \u65E5"},
        {"<DT><H3>  &bogus; &#xZZ; & alone  </H3>", "&bogus; &#xZZ; & alone"},
        {"<DT><H3 ADD_DATE=\"1\">Folder</H3>", "Folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlLineText(QString::fromUtf8(c.Line)), QString::fromUtf8(c.Text)) << c.Line;
}

TEST(NetscapeBookmarks, TheAddressIsTheWholeAttributeInAnyCaseQuotedOrBare)
{
    // The cases include one kind of quote inside the other, blanks around the equals sign, a
    // longer attribute name that ends in HREF, a line without the attribute (empty result) and a
    // value whose quote never closes. That last value ends with the tag, before "T".
    const struct {
        const char* Line;
        const char* URL;
    } cases[] = {
        {"<DT><A HREF=\"https://a.org/x?y='1'\" ADD_DATE=\"2\">T</A>", "https://a.org/x?y='1'"},
        {"<DT><A href='ftp://b.org/\"q\"'>T</A>", "ftp://b.org/\"q\""},
        {"<DT><A HREF = http://c.org/a_b-c.d\\e>T</A>", "http://c.org/a_b-c.d\\e"},
        {"<DT><A HREF=\"http://d.org/?a=1&amp;b=2\">T</A>", "http://d.org/?a=1&b=2"},
        {"<DT><A DATA-HREF=\"http://no\" HrEf=\" http://e.org/ \">T</A>", "http://e.org/"},
        {"<DT><A ICON=\"data:x\">T</A>", ""},
        {"<DT><A HREF=\"http://f.org/unterminated>T</A>", "http://f.org/unterminated"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlLineAttribute(QString::fromUtf8(c.Line), QStringLiteral("HREF")), QString::fromUtf8(c.URL))
            << c.Line;
}

TEST(NetscapeBookmarks, FoldersNestByTheirListsAndOnlyWebAddressesAreTaken)
{
    // The depth runs 1 at the first "<DL>", 2 inside Outer, 3 and back to 2 on the line of the
    // empty folder, then 1 again for B. The TITLE and H1 lines match no item and write nothing.
    const QByteArray file = QByteArray(kNetscapeFirstLine) +
                            "\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
                            "    <DT><H3 ADD_DATE=\"1\">Outer</H3>\n    <DL><p>\n"
                            "        <DT><A HREF=\"HTTPS://A.ORG/\">A</A>\n"
                            "        <DT><A HREF=\"javascript:void(0)\">Script</A>\n"
                            "        <DT><H3>Empty</H3>\n        <DL><p></DL><p>\n"
                            "        <DT><A HREF=\"place:sort=8\">Recent</A>\n"
                            "    </DL><p>\n"
                            "    <DT><A HREF=\"ftp://b.org/\">B</A>\n</DL><p>\n";
    // The "javascript:" and "place:" entries leave no line behind, and the address keeps its
    // capital letters, since the scheme check does not rewrite it.
    EXPECT_EQ(listText(ConvertNetscapeBookmarkText(file)),
              "Netscape/Mozilla Bookmarks\r\n\tOuter\r\n\t\tHTTPS://A.ORG/|A\r\n\t\tEmpty\r\n\tftp://b.org/|B\r\n");
}

TEST(OperaHotlist, FoldersEntriesAndTheirEndsGiveTheLevels)
{
    // Travel raises the level to 2 and Deeper to 3, so Inner is written at 3. The two "-" lines
    // bring the level back to 1 for Last. The ID, Options and DISPLAY URL lines must change
    // nothing.
    const QByteArray file = QByteArray(kOperaFirstLine) +
                            "\r\nOptions: encoding = utf8, version=3\r\n\r\n"
                            "#URL\r\n\tID=1\r\n\tNAME=Top site\r\n\tURL=http://top.org/\r\n\tDISPLAY URL=shown\r\n\r\n"
                            "#FOLDER\r\n\tID=2\r\n\tNAME=Travel\r\n\r\n"
                            "#URL\r\n\tID=3\r\n\tNAME=Заметки\r\n\tURL=https://notes.ru/\r\n\tSHORT NAME=n\r\n\r\n"
                            "#FOLDER\r\n\tID=4\r\n\tNAME=Deeper\r\n\r\n"
                            "#URL\r\n\tNAME=Inner\r\n\tURL=ftp://inner.org/\r\n\r\n-\r\n\r\n-\r\n\r\n"
                            "#URL\r\n\tNAME=Last\r\n\tURL=http://last.org/\r\n";
    EXPECT_EQ(listText(ConvertOperaHotlistText(file)),
              QStringLiteral("Opera Bookmarks\r\n\thttp://top.org/|Top site\r\n\tTravel\r\n\t\thttps://notes.ru/|Заметки\r\n"
                             "\t\tDeeper\r\n\t\t\tftp://inner.org/|Inner\r\n\thttp://last.org/|Last\r\n"));
    EXPECT_FALSE(ConvertOperaHotlistText("Opera Hotlist version 3.0\r\n"));
    // A file holding only the right first line is still valid and gives a list with just its top
    // line.
    EXPECT_TRUE(ConvertOperaHotlistText(QByteArray(kOperaFirstLine) + "  \r\n"));
}

}  // namespace
