// Search and replace over the document model: a table of finds (case, whole
// words, a regular expression, upwards, into and out of table cells, not
// found), the check Replace makes, and replace all as one undo step.
#include "platform/richtext/edit/document_search.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"

#include <gtest/gtest.h>

namespace {

// Checks search and replace on a small document of three paragraphs and a one-row table, whose
// hits sit at known positions at the top level and in cells. The fixture builds that document and
// an editor over it anew for each test, so undo counts start from nothing. Finds are compared as
// pairs of places built by top and cell; edits are compared through the plain text, a dump and the
// undo count. The two tests at the end build their own paragraphs, to see that a hit covering a
// whole paragraph does not remove it.
struct SearchFixture : ::testing::Test {
    RichDocument doc;
    DocumentEditor editor{doc};
    SearchFixture()
    {
        // Top level: "The Colour of colors" [0,20], "Berlin is big" [21,34],
        // the table at 35, "color after" [37,48].
        doc.items.addParagraph("The Colour of colors", 0);
        doc.items.addParagraph("Berlin is big", 0);
        doc.items.append(RichItem::makeTable(1, 2), true);
        doc.items[2].table->cell(0, 0).items[0].text = "red colour";
        doc.items[2].table->cell(0, 1).items[0].text = "word";
        doc.items.addParagraph("color after", 0);
    }
    // The empty path stands for the document's own item list, where each character and each break
    // between lines takes one position.
    static SearchHit top(int from, int to) { return {{{}, from}, {{}, to}}; }
    // The path step names item 2, the table, then row 0 and the column; positions start again from
    // 0 inside the cell.
    static SearchHit cell(int col, int from, int to)
    {
        return {{{{2, 0, col}}, from}, {{{2, 0, col}}, to}};
    }
};

using DocumentSearchTest = SearchFixture;

// An empty selection starts the search at the document's start or end, and an empty expected means
// no hit. The name is printed when the row fails.
struct FindCase {
    const char* name;
    QString text;
    SearchOptions options;
    std::optional<SearchHit> selection;
    std::optional<SearchHit> expected;
};

TEST_F(DocumentSearchTest, FindsInReadingOrderWithEachOption)
{
    SearchOptions plain, exactCase, words, regex, regexUp, up;
    exactCase.matchCase = true;
    words.wholeWords = true;
    regex.regularExpression = true;
    regexUp.regularExpression = true;
    regexUp.up = true;
    up.up = true;
    // In the first paragraph the C stands at 4 and the c of colors at 14, so colou?r hits [4,10]
    // and [14,19]. The s at 19 is why the whole-word row passes over colors and lands at 37.
    const FindCase cases[] = {
        {"ignoring case", "colour", plain, {}, top(4, 10)},
        {"match case skips Colour", "colour", exactCase, {}, cell(0, 4, 10)},
        {"whole words skip colors", "color", words, {}, top(37, 42)},
        {"regex first", "colou?r", regex, {}, top(4, 10)},
        {"regex after the selection", "colou?r", regex, top(4, 10), top(14, 19)},
        {"into a cell", "colou?r", regex, top(14, 19), cell(0, 4, 10)},
        {"out of the table", "colou?r", regex, cell(0, 4, 10), top(37, 42)},
        {"past the last", "colou?r", regex, top(37, 42), std::nullopt},
        {"next cell of the row", "word", plain, cell(0, 4, 10), cell(1, 0, 4)},
        {"up from the end", "colou?r", regexUp, {}, top(37, 42)},
        {"up into a cell", "colou?r", regexUp, top(37, 42), cell(0, 4, 10)},
        {"up out of the table", "colou?r", regexUp, cell(0, 4, 10), top(14, 19)},
        {"up to the first", "colou?r", regexUp, top(14, 19), top(4, 10)},
        {"up before the first", "colou?r", regexUp, top(4, 10), std::nullopt},
        {"up ends before the selection", "is", up, top(28, 30), std::nullopt},
        {"body search inside a word", "ber", plain, {}, top(21, 24)},
        {"regex ignores case too", "BERLIN", regex, {}, top(21, 27)},
        {"not found", "xyz", plain, {}, std::nullopt},
        {"invalid regex", "(", regex, {}, std::nullopt},
        {"only empty matches", "x*", regex, {}, std::nullopt},
        {"empty text", "", plain, {}, std::nullopt},
        {"a hit never spans a break", "big color", plain, {}, std::nullopt},
    };
    for (const FindCase& c : cases) {
        const auto hit = findText(doc, c.text, c.options, c.selection);
        EXPECT_EQ(hit, c.expected) << c.name;
    }
}

TEST_F(DocumentSearchTest, AHitIsTheTextBetweenItsPlaces)
{
    SearchOptions regex;
    regex.regularExpression = true;
    std::optional<SearchHit> at;
    QStringList found;
    // Each hit is handed back as the next selection, so the loop walks forward and ends at the
    // first search that finds nothing.
    while ((at = findText(doc, "colou?rs?", regex, at))) {
        const RichItems* level = levelOf(doc, at->from.path);
        ASSERT_NE(level, nullptr);
        // Asking one place past the hit's start finds the item holding its first character, and
        // offset - 1 is that character's index. For the cell's hit at 4, place 5 gives offset 5
        // and mid(4, 6) gives "colour".
        const ItemOffset a = itemAtPosition(*level, at->from.pos + 1);
        found << (*level)[a.item].text.mid(a.offset - 1, at->to.pos - at->from.pos);
    }
    EXPECT_EQ(found, QStringList({"Colour", "colors", "colour", "color"}));
}

TEST_F(DocumentSearchTest, ObjectsInALineMatchNoText)
{
    RichDocument d;
    d.items.addParagraph("ab", 0);
    d.items.append(RichItem::makePicture(Picture{}, 5, 5), false);
    d.items.addText("cd", 0);
    EXPECT_FALSE(findText(d, "abcd", {}));
    // The picture takes position 2, between ab at 0 to 2 and cd at 3 to 5.
    EXPECT_EQ(findText(d, "cd", {}), (SearchHit{{{}, 3}, {{}, 5}}));
    SearchOptions words;
    words.wholeWords = true;
    EXPECT_EQ(findText(d, "ab", words), (SearchHit{{{}, 0}, {{}, 2}}));  // the picture ends a word
}

TEST_F(DocumentSearchTest, SelectionMatchesOnlyAWholeHit)
{
    SearchOptions regex;
    regex.regularExpression = true;
    EXPECT_TRUE(selectionMatches(doc, "colou?r", regex, top(4, 10)));
    // Places given end first, as a selection made backwards would be, still count as the hit.
    EXPECT_TRUE(selectionMatches(doc, "colou?r", regex, top(10, 4)));
    EXPECT_FALSE(selectionMatches(doc, "colou?r", regex, top(4, 9)));
    EXPECT_FALSE(selectionMatches(doc, "colou?r", regex, top(3, 10)));
    EXPECT_TRUE(selectionMatches(doc, "COLOUR", {}, cell(0, 4, 10)));
    SearchOptions exactCase;
    exactCase.matchCase = true;
    EXPECT_FALSE(selectionMatches(doc, "colour", exactCase, top(4, 10)));
}

TEST_F(DocumentSearchTest, ReplaceKeepsTheStyleAndIsOneStep)
{
    TextStyle b = doc.style.textStyles[0];
    b.bold = true;
    const int bold = doc.style.addTextStyle(b);
    doc.items[0].styleNo = bold;
    const auto caret = replaceSelection(doc, editor, top(4, 10), "Hue");
    ASSERT_TRUE(caret);
    // The new text starts at 4 and has three letters, so the caret comes back at 7.
    EXPECT_EQ(caret->pos, 7);
    EXPECT_TRUE(plainText(doc).startsWith("The Hue of colors"));
    EXPECT_EQ(doc.items[0].styleNo, bold);
    EXPECT_EQ(editor.undoCount(), 1);
    editor.undo();
    EXPECT_TRUE(plainText(doc).startsWith("The Colour of colors"));
}

TEST_F(DocumentSearchTest, ReplaceAllAcrossATableIsOneUndoStep)
{
    const QString before = dumpDocument(doc);
    SearchOptions regex;
    regex.regularExpression = true;
    // The replacement itself holds two matches of the pattern; a count of 4 shows that new text is
    // not searched again.
    EXPECT_EQ(replaceAll(doc, editor, "colou?r", "colour colour", regex), 4);
    EXPECT_EQ(plainText(doc), "The colour colour of colour colours\r\nBerlin is big\r\nred colour colour\r\nword\r\n"
                              "colour colour after");
    EXPECT_EQ(editor.undoCount(), 1);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(dumpDocument(doc), before);
    // The undo above brought the count to 0, and a search without hits must not add an empty step.
    EXPECT_EQ(replaceAll(doc, editor, "nothing", "x", {}), 0);
    EXPECT_EQ(editor.undoCount(), 0);
}

}  // namespace

namespace {

TEST(DocumentSearchWhole, ReplacingAWholeParagraphKeepsTheParagraphs)
{
    RichDocument doc;
    DocumentEditor editor{doc};
    for (int i = 0; i < 12; ++i)
        doc.items.addParagraph(QString::fromLatin1("line %1").arg(i), 0);
    SearchOptions regex;
    regex.regularExpression = true;
    EXPECT_EQ(replaceAll(doc, editor, "line \\d\\b", "row", regex), 10);
    EXPECT_EQ(doc.items.count(), 12);
    EXPECT_TRUE(plainText(doc).startsWith("row\r\nrow\r\n")) << plainText(doc).toStdString();
}

}  // namespace

namespace {

TEST(DocumentSearchWhole, ReplacingAWholeParagraphByNothingLeavesItEmpty)
{
    RichDocument doc;
    DocumentEditor editor{doc};
    for (const char* text : {"a", "x", "b"})
        doc.items.addParagraph(text, 0);
    // Only the text goes: the emptied paragraph shows as two line ends in a row.
    EXPECT_EQ(replaceAll(doc, editor, "x", "", {}), 1);
    EXPECT_EQ(plainText(doc), "a\r\n\r\nb");
}

}  // namespace
