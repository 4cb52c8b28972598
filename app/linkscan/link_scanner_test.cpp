// The scanner over documents built through the document model, compared
// through their XML form, so that every property the stored form keeps
// (styles, line starts, tags, table cells) has to come out as expected.
#include "app/linkscan/link_scanner.h"

#include "app/links/editor_link_rules.h"
#include "platform/richtext/xml/rich_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Styles: 0 plain UTF-16, 1 its link style, 2 plain 8-bit, 3 its link style.
enum { kPlain = 0, kLink = 1, kPlain8 = 2, kLink8 = 3 };

// The styles get their numbers from the order in which they are added after the first one, so this
// order has to match kPlain, kLink, kPlain8 and kLink8. The tests and styleFor use those numbers
// directly as style numbers.
RichDocument emptyDocument()
{
    RichDocument document;
    // Set before the copies are taken, so the link style inherits it. The scanner reads this flag
    // to choose between 8-bit and UTF-16 scanning.
    document.style.textStyles.at(0).unicode = true;
    TextStyle link = document.style.textStyles.at(0);
    link.hyperlink = true;
    link.underline = true;
    document.style.addTextStyle(link);
    // Copied from style 0 again and not from link, so the plain 8-bit style does not take over
    // hyperlink and underline.
    TextStyle plain8 = document.style.textStyles.at(0);
    plain8.unicode = false;
    document.style.addTextStyle(plain8);
    TextStyle link8 = plain8;
    link8.hyperlink = true;
    link8.underline = true;
    document.style.addTextStyle(link8);
    return document;
}

// A fixed mapping that never adds a style, so expected documents can be written down with the same
// four numbers. Turning 2 into a link gives 3, and turning 3 back gives 2. A style already of the
// wanted sort comes back unchanged, which the scanner reads as "leave the item".
int styleFor(QObject*, int styleNo, bool toHypertext)
{
    if (toHypertext)
        return styleNo == kPlain ? kLink : styleNo == kPlain8 ? kLink8 : styleNo;
    return styleNo == kLink ? kPlain : styleNo == kLink8 ? kPlain8 : styleNo;
}

// One item of a document as the case tables write it. The link flag becomes a style number only in
// documentOf, together with the 8-bit flag, so the same pieces can describe either encoding.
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
    // The same loop fills either the document's own list or the separate cell list, which is
    // copied into the table afterwards.
    RichItems& items = inTable ? cellItems : document.items;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int style = pieces[i].link ? (eightBit ? kLink8 : kLink) : (eightBit ? kPlain8 : kPlain);
        // Only the first piece starts the paragraph. This is the shape marking has to produce:
        // splitItem keeps the paragraph start on the first piece and clears it on the ones that
        // follow.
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
        // Goes by the two link numbers of emptyDocument, not by the hyperlink flag, so a link
        // style added to the sheet under another number prints without brackets.
        const bool link = item.styleNo == kLink || item.styleNo == kLink8;
        text += (link ? "[" : "") + item.text.toStdString() + (link ? "]" : "") + "|";
    }
    return text;
}

// Each case puts its text into a document as a single item, marks it, and compares the result with
// a document built from the expected pieces. The comparison therefore covers where the text is
// cut, the style of each piece and which piece starts the paragraph.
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
        // Without expected pieces the item must come out whole, so the document to compare with is
        // built from the input text itself.
        const RichDocument expected =
            c.expected.empty() ? documentOf({{c.text, false}}, c.eightBit, c.inTable)
                               : documentOf(c.expected, c.eightBit, c.inTable);
        EXPECT_EQ(saveRichXml(document), saveRichXml(expected)) << describe(document);
        // A changed cell has to be reported to its table through changed(), which the XML
        // comparison alone would not show.
        if (c.inTable && found) {
            EXPECT_GT(document.items[0].table->changeCount(), 0);
        }
    }
}

// The item has a link style and its text holds an address, so both passes would have reason to
// change it. Only the non-empty tag keeps them from doing so.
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
    // Marking calls the callback once for a met item and ignores the style it returns. The return
    // value is still true, since meeting such an item counts.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(saveRichXml(document), before);
    // Unmarking also returns true for the met link, but goes past it before it would call the
    // callback.
    EXPECT_TRUE(UnmarkLinksInDocument(document, styleFor));
    EXPECT_EQ(saveRichXml(document), before);
}

// The text would split into a link and a plain rest. splitItem asks for the link style first and
// gives up when it equals the item's own, so the item stays whole and the result is false.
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
    // When this item splits, its first piece keeps the checkpoint and the later ones have theirs
    // reset. Joining the pieces again must leave it where it was.
    original.items[1].checkpoint = QStringLiteral("second");
    RichItem table = RichItem::makeTable(1, 2);
    // ".zz" is no known domain, yet this address becomes a link although the test asks for the
    // domain check, because cells are scanned without it.
    table.table->cell(0, 1).items.addParagraph(QStringLiteral("cell ftp.example.zz end"), kPlain);
    original.items.append(std::move(table));
    original.items.addParagraph(QStringLiteral("no links here"), kPlain);

    RichDocument document = original;
    ASSERT_TRUE(MarkLinksInDocument(document, true, styleFor));
    EXPECT_GT(document.items.count(), original.items.count());
    EXPECT_NE(saveRichXml(document), saveRichXml(original));
    EXPECT_TRUE(UnmarkLinksInDocument(document, styleFor));
    EXPECT_EQ(saveRichXml(document), saveRichXml(original));
    // No link style is left and no item has a tag, so a second run finds nothing to do.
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
        // The cycles of 5, 3 and 7 share no factor, so texts, encodings and line starts meet in
        // changing combinations over the 600 items.
        const int style = n % 3 == 0 ? kPlain8 : kPlain;
        RichDocument alone = emptyDocument();
        // First true for n = 3, so there is already a paragraph for the line to belong to.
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
            // Marked alone, the text started a paragraph. In the big document it only starts a
            // line, and only its first piece may carry that start, since splitting clears both
            // flags on the pieces after it.
            if (i == 0 && n % 7 == 3) {
                item.newParagraph = false;
                item.newLine = true;
            }
            // Read before the call below, because the order in which arguments are evaluated is
            // not fixed and the item might already be moved from.
            const bool starts = item.newParagraph;
            const int paraNo = item.paraNo;
            expected.items.append(std::move(item), starts, paraNo);
        }
    }
    RichDocument document = original;
    ASSERT_TRUE(MarkLinksInDocument(document, false, styleFor));
    // Three of the five texts split into four pieces each, adding three items apiece. That makes 9
    // for every five texts and 1080 over the 120 rounds, well above the 600 asked for.
    EXPECT_GT(document.items.count(), original.items.count() + 600);
    EXPECT_EQ(saveRichXml(document), saveRichXml(expected));
    EXPECT_TRUE(UnmarkLinksInDocument(document, styleFor));
    EXPECT_EQ(saveRichXml(document), saveRichXml(original));
}

// Kinds, styles and texts the same, cells included: what the editors look
// at to decide that a scan changed nothing.
bool sameLook(const RichItems& a, const RichItems& b)
{
    if (a.count() != b.count())
        return false;
    for (int n = 0; n < a.count(); ++n) {
        // Breaks, paragraph styles, tags and checkpoints are left out, as they are in the
        // comparison by which RescanLinks decides whether to return edits at all.
        if (a[n].kind != b[n].kind || a[n].styleNo != b[n].styleNo || a[n].text != b[n].text)
            return false;
        // The cells of b are reached through the rows and columns of a, so both tables must have
        // the same size. The passes change only the items within cells, which keeps this true.
        if (a[n].table && b[n].table)
            for (int row = 0; row < a[n].table->rows(); ++row)
                for (int col = 0; col < a[n].table->cols(); ++col)
                    if (!sameLook(a[n].table->cell(row, col).items, b[n].table->cell(row, col).items))
                        return false;
    }
    return true;
}

// The breaks and paragraph styles of the top level's items, which the
// stored form keeps only where they count.
std::vector<std::tuple<bool, bool, bool, int>> breaksOf(const RichDocument& document)
{
    std::vector<std::tuple<bool, bool, bool, int>> breaks;
    for (const RichItem& item : document.items.items())
        breaks.emplace_back(item.newParagraph, item.newLine, item.pageBreak, item.paraNo);
    return breaks;
}

// A document of paragraphs, each a list of (text, style) pieces; a piece
// whose text starts with "\n" starts a line of its own.
using Paragraphs = std::vector<std::vector<std::pair<const char*, int>>>;
RichDocument documentOfParagraphs(const Paragraphs& paragraphs)
{
    RichDocument document = emptyDocument();
    for (const auto& paragraph : paragraphs)
        for (size_t i = 0; i < paragraph.size(); ++i) {
            QString text = QString::fromUtf8(paragraph[i].first);
            const bool line = text.startsWith(u'\n');
            // The mark is removed before the text is stored. On the first piece of a paragraph it
            // has no further effect, because that piece starts the paragraph anyway.
            if (line)
                text.remove(0, 1);
            if (i == 0) {
                document.items.addParagraph(text, paragraph[i].second);
            } else {
                document.items.addText(text, paragraph[i].second);
                // Written for every later piece, so it is also cleared where the text had no mark.
                // It has to follow addText, as it sets the flag on the item just added.
                document.items[document.items.count() - 1].newLine = line;
            }
        }
    return document;
}

// The rescan of a document's paragraphs is what the editors got by
// unmarking and marking a copy of the whole document: the same items, flags
// and style sheet once its edits are put in, nothing when the passes change
// no kind, style or text, and the same callback calls in the same order.
TEST(LinkScanner, ARescanOfTheParagraphsItChangesGivesWhatTheWholeDocumentPassesGive)
{
    enum { P = kPlain, L = kLink, P8 = kPlain8, L8 = kLink8 };
    const struct {
        const char* name;
        Paragraphs paragraphs;
    } cases[] = {
        {"nothing to mark", {{{"plain words only.", P}}, {{"more. words.", P8}}}},
        {"a candidate at the start and at the end",
         {{{"www.a.com is first", P}}, {{"last is b@c.org", P}}, {{"www.d.net", P8}}}},
        {"punctuation around candidates",
         {{{"(see www.a.com), \"ftp.b.org\"; <c@d.org>. [www.e.net]", P}}, {{"end www.f.de.", P8}}}},
        {"a candidate inside another and overlapping marks",
         {{{"www.a.comhttp://b.org xwww.c.comftp.d.org mailto:e@www.f.org", P}}}},
        {"case variants",
         {{{"WWW.A.COM HTTP://B.ORG Www.c.net", P8}}, {{"WWW.A.COM HTTP://B.ORG www.c.net", P}}}},
        {"links marked before, right and wrong",
         {{{"see ", P}, {"www.a.com", L}, {" and ", P}, {"not a link", L}}, {{"quiet paragraph", P}}}},
        {"a scanner link split in two", {{{"www.exa", L}, {"mple.com", L}, {" x", P}}}},
        {"runs the tidying joins", {{{"one ", P}, {"two ", P}, {"three", P}}, {{"www.a.com", L}}}},
        {"runs to join but nothing unmarked", {{{"one ", P}, {"two", P}}, {{"www.a.com", P}}}},
        {"empty pieces", {{{"", P}, {"www.a.com", P}}, {{"", P}}, {{"x", P}, {"", P}, {"y", P8}}}},
        {"line starts inside paragraphs",
         {{{"first www.a.com", P}, {"\nsecond line b@c.org", P}, {"\nthird", P8}}, {{"www.d.com", L}}}},
        {"8-bit mail labels", {{{"Mail:ann@b.org and Mail:x", P8}}, {{"Mail:ann@b.org", P}}}},
        {"domains", {{{"www.a.zz and www.b.com and http://c.xx/y", P}}}},
        // Below: the second item gets a page break and the third a line
        // start, which the tidying takes away.
        {"breaks to mend", {{{"a ", P}, {"b", P8}}, {{"c", P}}, {{"quiet", P}}, {{"www.a.com", L}}}},
        {"breaks to mend and nothing unmarked",
         {{{"a ", P}, {"b", P8}}, {{"c", P}}, {{"quiet", P}}, {{"www.a.com", P}}}},
    };
    // Every case runs in all eight combinations of the three flags, each time on a newly built
    // document.
    for (const auto& c : cases)
        for (const bool clearOnly : {false, true})
            for (const bool checkDomains : {false, true})
                for (const bool withTable : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + (clearOnly ? " clear only" : "") +
                                 (checkDomains ? " checking domains" : "") + (withTable ? " with a table" : ""));
                    RichDocument original = documentOfParagraphs(c.paragraphs);
                    // The prefix matches both cases of that name. The flags go on before the table
                    // is inserted, while item 1 is still "b", inside the first paragraph, and item
                    // 2 is still "c", a paragraph start.
                    if (std::string(c.name).starts_with("breaks to mend")) {
                        original.items[1].pageBreak = true;
                        original.items[2].newLine = true;
                    }
                    // The table brings in a cell address with an unknown domain, which is marked
                    // whatever checkDomains says, and a link-styled text without an address, which
                    // unmarking has to clear. It goes in behind the first item, so where the first
                    // paragraph has several pieces it stands between them.
                    if (withTable) {
                        RichItem table = RichItem::makeTable(1, 2);
                        table.table->cell(0, 0).items.addParagraph(QStringLiteral("cell www.a.zz"), kPlain);
                        table.table->cell(0, 1).items.addParagraph(QStringLiteral("old link"), kLink);
                        original.items.insertAfter(0, std::move(table), true);
                        original.items.addParagraph(QStringLiteral("tagged www.b.com"), kLink);
                        // The tag stops quietParagraph from passing over this paragraph. Otherwise
                        // the callback call that marking makes for such an item would be missing
                        // from the rescan.
                        original.items[original.items.count() - 1].tag = QStringLiteral("note://3");
                        original.items[original.items.count() - 1].checkpoint = QStringLiteral("mark");
                    }
                    // Both sides add the styles they ask for to their own sheet.
                    std::vector<std::tuple<int, bool>> wholeCalls, rescanCalls;
                    RichDocument whole = original;
                    auto wholeStyle = [&](QObject*, int styleNo, bool toHypertext) {
                        // Each call is recorded before it is answered. The callback can add styles
                        // to the sheet, so a different order of calls could give the same look
                        // another style number.
                        wholeCalls.emplace_back(styleNo, toHypertext);
                        return LinkScanStyle(whole.style, styleNo, toHypertext, TLinkLook{});
                    };
                    UnmarkLinksInDocument(whole, wholeStyle);
                    if (!clearOnly)
                        MarkLinksInDocument(whole, checkDomains, wholeStyle);

                    // Only the style sheet is handed over. The item list stays empty, as
                    // RescanLinks takes the items from its first argument.
                    RichDocument work;
                    work.style = original.style;
                    auto rescanStyle = [&](QObject*, int styleNo, bool toHypertext) {
                        rescanCalls.emplace_back(styleNo, toHypertext);
                        return LinkScanStyle(work.style, styleNo, toHypertext, TLinkLook{});
                    };
                    std::vector<TLinkScanEdit> edits =
                        RescanLinks(original.items, work, clearOnly, checkDomains, rescanStyle);
                    // Compared before the early way out below, so the calls must also agree where
                    // no edits come back, for example when a link is cleared and then found again.
                    EXPECT_EQ(rescanCalls, wholeCalls);
                    // This holds even when the tidying changed breaks: as long as no kind, style
                    // or text differs, RescanLinks returns nothing and the changed breaks are
                    // given up.
                    if (sameLook(whole.items, original.items)) {
                        EXPECT_TRUE(edits.empty());
                        continue;
                    }
                    ASSERT_FALSE(edits.empty());
                    RichDocument rescanned = original;
                    // The items in the edits carry style numbers of the sheet in work, so that
                    // sheet has to come along before they are put in.
                    rescanned.style = work.style;
                    int last = rescanned.items.count();
                    // The ranges count in the original items. Going from the last edit to the
                    // first keeps the earlier ranges valid, although a replacement may have
                    // another number of items than it replaces.
                    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
                        ASSERT_LE(edit->first, edit->last);
                        // The variable last holds the start of the edit handled before, or the
                        // item count at first, so this catches ranges that overlap or are out of
                        // order.
                        ASSERT_LE(edit->last, last);
                        // An edit covers whole paragraphs: it begins at the first item or at a
                        // paragraph start, and the item behind it, if there is one, starts a
                        // paragraph too.
                        EXPECT_TRUE(edit->first == 0 || original.items[edit->first].newParagraph);
                        EXPECT_TRUE(edit->last == original.items.count() || original.items[edit->last].newParagraph);
                        last = edit->first;
                        // The second argument is a count, not an end: an edit of [2, 5) replaces
                        // three items.
                        rescanned.items.replace(edit->first, edit->last - edit->first, std::move(edit->items));
                    }
                    EXPECT_EQ(saveRichXml(rescanned), saveRichXml(whole)) << describe(rescanned) << "\n"
                                                                           << describe(whole);
                    EXPECT_EQ(breaksOf(rescanned), breaksOf(whole));
                }
}

// Tests the two checks directly, without a document, so a failure here points at the address rules
// and not at the cutting of text.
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
    // The text and the flag are printed with a failure, since the same text occurs with the check
    // on and off.
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeWebAddress(QString::fromUtf8(c.text), c.check), c.web) << c.text << " " << c.check;
    EXPECT_TRUE(LooksLikeMailAddress(QStringLiteral("a@b.c")));
    EXPECT_FALSE(LooksLikeMailAddress(QStringLiteral("@b.c")));
}

}  // namespace
