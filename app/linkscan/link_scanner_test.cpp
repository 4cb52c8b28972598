// The scanner over documents built through the document model, compared
// through their XML form, so that every property the stored form keeps
// (styles, line starts, tags, table cells) has to come out as expected.
#include "app/linkscan/link_scanner.h"

#include "platform/richtext/xml/rich_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Styles: 0 plain UTF-16, 1 its link style, 2 plain 8-bit, 3 its link style.
enum { kPlain = 0, kLink = 1, kPlain8 = 2, kLink8 = 3 };

RichDocument emptyDocument()
{
    RichDocument document;
    document.style.textStyles.at(0).unicode = true;
    TextStyle link = document.style.textStyles.at(0);
    link.hyperlink = true;
    link.underline = true;
    document.style.addTextStyle(link);
    TextStyle plain8 = document.style.textStyles.at(0);
    plain8.unicode = false;
    document.style.addTextStyle(plain8);
    TextStyle link8 = plain8;
    link8.hyperlink = true;
    link8.underline = true;
    document.style.addTextStyle(link8);
    return document;
}

int styleFor(QObject*, int styleNo, bool toHypertext)
{
    if (toHypertext)
        return styleNo == kPlain ? kLink : styleNo == kPlain8 ? kLink8 : styleNo;
    return styleNo == kLink ? kPlain : styleNo == kLink8 ? kPlain8 : styleNo;
}

struct Piece {
    const char* text;
    bool link;
};

// One paragraph of pieces, the first starting it; in a one-cell table when
// inTable.
RichDocument documentOf(const std::vector<Piece>& pieces, bool eightBit, bool inTable)
{
    RichDocument document = emptyDocument();
    RichItems cellItems;
    RichItems& items = inTable ? cellItems : document.items;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int style = pieces[i].link ? (eightBit ? kLink8 : kLink) : (eightBit ? kPlain8 : kPlain);
        if (i == 0)
            items.addParagraph(QString::fromUtf8(pieces[i].text), style);
        else
            items.addText(QString::fromUtf8(pieces[i].text), style);
    }
    if (inTable) {
        RichItem table = RichItem::makeTable(1, 1);
        table.table->cell(0, 0).items = cellItems;
        document.items.append(std::move(table));
    }
    return document;
}

// The texts of the top level's items, links in brackets, for messages.
std::string describe(const RichDocument& document)
{
    std::string text;
    for (int n = 0; n < document.items.count(); ++n) {
        const RichItem& item = document.items[n];
        const bool link = item.styleNo == kLink || item.styleNo == kLink8;
        text += (link ? "[" : "") + item.text.toStdString() + (link ? "]" : "") + "|";
    }
    return text;
}

TEST(LinkScanner, MarksTheLinksOfEachText)
{
    const struct {
        const char* text;
        bool eightBit, checkDomains, inTable;
        std::vector<Piece> expected;  // empty: nothing linked
    } cases[] = {
        {"http://", false, false, false, {}},
        {"http://x", false, false, false, {}},
        {"http://x", false, true, false, {}},
        {"www.example.com", false, true, false, {{"www.example.com", true}}},
        {"www.example.zz", false, true, false, {}},
        {"www.example.zz", false, false, false, {{"www.example.zz", true}}},
        {"www.example.com", false, true, true, {{"www.example.com", true}}},
        {"www.example.zz", false, true, true, {{"www.example.zz", true}}},
        {"See www.example.com, then", false, true, false,
         {{"See ", false}, {"www.example.com", true}, {", then", false}}},
        {"(http://example.com)", false, true, false, {}},
        {"(http://example.com)", false, false, false, {{"(", false}, {"http://example.com)", true}}},
        {"abchttp://example.com", false, false, false, {{"abc", false}, {"http://example.com", true}}},
        {"Mail:someone@example.com", true, false, false, {{"Mail:", false}, {"someone@example.com", true}}},
        {"Mail:someone@example.com", false, false, false, {{"Mail:someone@example.com", true}}},
        {"ABCHTTP://example.com", true, false, false, {{"ABC", false}, {"HTTP://example.com", true}}},
        {"ABCHTTP://example.com", false, false, false, {}},
        {"Write to a@b.org or see note://12.5 now.", false, false, false,
         {{"Write to ", false}, {"a@b.org", true}, {" or see ", false}, {"note://12.5", true}, {" now.", false}}},
        {"mailto:me@host.de", false, true, false, {{"mailto:me@host.de", true}}},
        {"http://user:pw@host.net:8080/x", false, true, false, {{"http://user:pw@host.net:8080/x", true}}},
        {"two words before www.example.com", false, false, false,
         {{"two words before ", false}, {"www.example.com", true}}},
        {"sewww.example.com", false, false, false, {{"se", false}, {"www.example.com", true}}},
        {"xyWwW.example.com", true, false, false, {{"xy", false}, {"WwW.example.com", true}}},
        {"xyWwW.example.com", false, false, false, {}},
        {"htt ftp.example.org", false, false, false, {{"htt ", false}, {"ftp.example.org", true}}},
        {"wais:x.org+https://y.org", false, false, false, {{"wais:x.org+https://y.org", true}}},
        {"\xc3\xa9www.example.com", true, false, false, {{"\xc3\xa9", false}, {"www.example.com", true}}},
        // Words with and without a "." before, between and after addresses,
        // scheme marks in words without one, addresses one after another.
        {"e.g. see www.a.com. Then x.y and b@c.org.", false, false, false,
         {{"e.g. see ", false}, {"www.a.com", true}, {". Then x.y and ", false}, {"b@c.org", true}, {".", false}}},
        {"http:// www.a.com", false, false, false, {{"http:// ", false}, {"www.a.com", true}}},
        {"awww bhttp:x cwww.d.com", false, false, false, {{"awww bhttp:x c", false}, {"www.d.com", true}}},
        {"www.a.com www.b.com;www.c.com", false, false, false,
         {{"www.a.com", true}, {" ", false}, {"www.b.com", true}, {";", false}, {"www.c.com", true}}},
        {"www.a.comhttp://b.org", false, false, false, {{"www.a.comhttp://b.org", true}}},
        {"xwww.a.comhttp://b.org", false, false, false, {{"x", false}, {"www.a.comhttp://b.org", true}}},
        {"x.www.a.com", false, false, false, {{"x.", false}, {"www.a.com", true}}},
        {"Mail:x Mail:ann@b.org", true, false, false, {{"Mail:x Mail:", false}, {"ann@b.org", true}}},
        {"ann@b nobody@c.org", false, false, false, {{"ann@b ", false}, {"nobody@c.org", true}}},
        {"@b.org .www.a.com", false, false, false, {{"@b.org .", false}, {"www.a.com", true}}},
        {"no address in this text at all", false, false, false, {}},
        {"dots. only. here.", false, false, false, {}},
        {"'www.a.com' \"ftp.b.org\" <c@d.org> [www.e.net]", false, true, false,
         {{"'", false}, {"www.a.com", true}, {"' \"", false}, {"ftp.b.org", true}, {"\" <", false},
          {"c@d.org", true}, {"> [", false}, {"www.e.net", true}, {"]", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RichDocument document = documentOf({{c.text, false}}, c.eightBit, c.inTable);
        const bool found = MarkLinksInDocument(document, c.checkDomains, styleFor);
        EXPECT_EQ(found, !c.expected.empty());
        const RichDocument expected =
            c.expected.empty() ? documentOf({{c.text, false}}, c.eightBit, c.inTable)
                               : documentOf(c.expected, c.eightBit, c.inTable);
        EXPECT_EQ(saveRichXml(document), saveRichXml(expected)) << describe(document);
        if (c.inTable && found) {
            EXPECT_GT(document.items[0].table->changeCount(), 0);
        }
    }
}

TEST(LinkScanner, LeavesAnItemWithATargetWhole)
{
    RichDocument document = emptyDocument();
    document.items.addParagraph(QStringLiteral("see www.example.com"), kLink);
    document.items[0].tag = QStringLiteral("note://7");
    const QByteArray before = saveRichXml(document);
    int calls = 0;
    EXPECT_TRUE(MarkLinksInDocument(document, false, [&](QObject* editor, int styleNo, bool toHypertext) {
        ++calls;
        return styleFor(editor, styleNo, toHypertext);
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(saveRichXml(document), before);
    EXPECT_TRUE(UnmarkLinksInDocument(document, styleFor));
    EXPECT_EQ(saveRichXml(document), before);
}

TEST(LinkScanner, ACallbackThatKeepsTheStyleChangesNothing)
{
    RichDocument document = documentOf({{"www.example.com and more", false}}, false, false);
    const QByteArray before = saveRichXml(document);
    EXPECT_FALSE(MarkLinksInDocument(document, false, [](QObject*, int styleNo, bool) { return styleNo; }));
    EXPECT_EQ(saveRichXml(document), before);
}

TEST(LinkScanner, UnmarkGivesBackTheOriginalItems)
{
    RichDocument original = emptyDocument();
    original.items.addParagraph(QStringLiteral("See www.example.com, then mail a@b.org."), kPlain);
    original.items.addParagraph(QStringLiteral("Mail:x@y.com (http://z.de) fine"), kPlain8);
    original.items[1].checkpoint = QStringLiteral("second");
    RichItem table = RichItem::makeTable(1, 2);
    table.table->cell(0, 1).items.addParagraph(QStringLiteral("cell ftp.example.zz end"), kPlain);
    original.items.append(std::move(table));
    original.items.addParagraph(QStringLiteral("no links here"), kPlain);

    RichDocument document = original;
    ASSERT_TRUE(MarkLinksInDocument(document, true, styleFor));
    EXPECT_GT(document.items.count(), original.items.count());
    EXPECT_NE(saveRichXml(document), saveRichXml(original));
    EXPECT_TRUE(UnmarkLinksInDocument(document, styleFor));
    EXPECT_EQ(saveRichXml(document), saveRichXml(original));
    EXPECT_FALSE(UnmarkLinksInDocument(document, styleFor));
}

// A long document marked at once is the document whose paragraphs were
// each marked alone, and unmarking it gives the original back.
TEST(LinkScanner, ABigDocumentIsMarkedAsEachParagraphAlone)
{
    const char* const texts[] = {"See www.example.com, then mail a@b.org.", "no links here",
                                 "Mail:x@y.com (http://z.de) fine", "abchttp://example.com and ftp.example.org", ""};
    RichDocument original = emptyDocument();
    RichDocument expected = emptyDocument();
    for (int n = 0; n < 600; ++n) {
        const QString text = QString::fromUtf8(texts[n % 5]) + QString::number(n);
        const int style = n % 3 == 0 ? kPlain8 : kPlain;
        RichDocument alone = emptyDocument();
        if (n % 7 == 3) {
            // A line of its own inside the paragraph before it.
            original.items.addText(text, style);
            original.items[original.items.count() - 1].newLine = true;
            alone.items.addParagraph(text, style);
        } else {
            original.items.addParagraph(text, style);
            alone.items.addParagraph(text, style);
        }
        MarkLinksInDocument(alone, false, styleFor);
        for (int i = 0; i < alone.items.count(); ++i) {
            RichItem item = alone.items[i];
            if (i == 0 && n % 7 == 3) {
                item.newParagraph = false;
                item.newLine = true;
            }
            const bool starts = item.newParagraph;
            const int paraNo = item.paraNo;
            expected.items.append(std::move(item), starts, paraNo);
        }
    }
    RichDocument document = original;
    ASSERT_TRUE(MarkLinksInDocument(document, false, styleFor));
    EXPECT_GT(document.items.count(), original.items.count() + 600);
    EXPECT_EQ(saveRichXml(document), saveRichXml(expected));
    EXPECT_TRUE(UnmarkLinksInDocument(document, styleFor));
    EXPECT_EQ(saveRichXml(document), saveRichXml(original));
}

TEST(LinkScanner, WebAddressTests)
{
    const struct {
        const char* text;
        bool check, web;
    } cases[] = {
        {"http://", false, false},       {"http://x", false, true},         {"http://x", true, false},
        {"HTTP://Example.COM", true, true}, {"www.example.zz", true, false}, {"note://12", true, true},
        {"mailto:a@b.gm", true, true},   {"mailto:a@b.xx", true, false},   {"ftp.host.tn/path", true, true},
        {"news:comp.lang", true, true},  {"example.com", false, false},    {"https://h:443", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeWebAddress(QString::fromUtf8(c.text), c.check), c.web) << c.text << " " << c.check;
    EXPECT_TRUE(LooksLikeMailAddress(QStringLiteral("a@b.c")));
    EXPECT_FALSE(LooksLikeMailAddress(QStringLiteral("@b.c")));
}

}  // namespace
