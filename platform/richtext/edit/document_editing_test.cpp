// Places, edits and the undo history of the document model, without a
// window: positions around breaks and objects, joins and splits keeping the
// paragraph rules, blocks kept apart, every edit undone and redone back to
// the same dump, groups, the undo limit and the typing merge.
#include "platform/richtext/edit/document_editing.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_layout.h"

#include <QGuiApplication>

#include <random>

#include <gtest/gtest.h>

namespace {

// The member order matters: doc is declared before editor, so it is built first and destroyed
// last, as the reference the editor holds to it requires. GoogleTest builds a new fixture for each
// test, so items and history start fresh.
struct EditingFixture : ::testing::Test {
    RichDocument doc;
    DocumentEditor editor{doc};
    int bold = 0, heading = 0;
    EditingFixture()
    {
        // Copying style 0 and changing one field gives a style that differs from the default in
        // that field alone. Items of the two styles then cannot merge when the list is normalized,
        // which the item counts below rely on.
        TextStyle b = doc.style.textStyles[0];
        b.bold = true;
        bold = doc.style.addTextStyle(b);
        ParaStyle h = doc.style.paraStyles[0];
        h.alignment = ParaAlignment::Center;
        heading = doc.style.addParaStyle(h);
    }
    QString text() const { return plainText(doc); }
    // The empty path means the top-level list; a place inside a cell has to be built by hand.
    static EditPlace at(int pos) { return EditPlace{{}, pos}; }
};

using DocumentEditingTest = EditingFixture;

TEST_F(DocumentEditingTest, PositionsCountBreaksAndObjectsAndPreferTheLeftItem)
{
    doc.items.addParagraph("ab", 0);
    doc.items.addText("cd", bold);
    doc.items.append(RichItem::makePicture(Picture{}, 5, 5), false);
    doc.items.addParagraph("", 0);
    // The terms are "ab", "cd", the picture, the break before the last paragraph and its empty
    // text, which gives 6. The empty item has no length of its own, yet position 6 still lands in
    // it because of the break.
    ASSERT_EQ(levelLength(doc.items), 2 + 2 + 1 + 1 + 0);
    EXPECT_EQ(itemAtPosition(doc.items, 2).item, 0);  // the end of "ab", not the start of "cd"
    EXPECT_EQ(itemAtPosition(doc.items, 2).offset, 2);
    // Position 3 is one unit past the shared edge at 2, so it is the first one to fall in "cd", at
    // offset 1.
    EXPECT_EQ(itemAtPosition(doc.items, 3).item, 1);
    EXPECT_EQ(itemAtPosition(doc.items, 5).item, 2);   // after the picture
    EXPECT_EQ(itemAtPosition(doc.items, 5).offset, 1);
    EXPECT_EQ(itemAtPosition(doc.items, 6).item, 3);   // after the break
    EXPECT_TRUE(isLineStart(doc.items, 6));
    EXPECT_FALSE(isLineStart(doc.items, 2));
    // The round trip holds in this direction only. Item 1 at offset 0 also has position 2, but
    // position 2 leads back to item 0 at offset 2, the left of the two.
    for (int pos = 0; pos <= levelLength(doc.items); ++pos) {
        const ItemOffset io = itemAtPosition(doc.items, pos);
        EXPECT_EQ(positionOf(doc.items, io.item, io.offset), pos) << pos;
    }
    // The line runs across "ab", "cd" and the picture and ends at 5, before the break; position 6
    // already belongs to the next paragraph.
    EXPECT_EQ(lineBounds(doc.items, 3), std::make_pair(0, 5));
}

TEST_F(DocumentEditingTest, TypedParagraphsUndoToEmptyAndRedoBack)
{
    doc.items.addParagraph("", 0);
    const QString empty = dumpDocument(doc);
    // The caret is fed from each edit into the next. Typing merges only when an insertion starts
    // where the last one ended, so a fixed position here would give more steps.
    EditPlace caret = at(0);
    for (QChar c : QStringLiteral("Hello"))
        caret = *editor.insertText(caret, QString(c), 0);
    caret = *editor.insertBreak(caret, false, 0);
    caret = *editor.insertText(caret, "World", 0);
    // The plain text writes a paragraph break as two characters, while positions count it as 1, so
    // offsets in this string are not document positions.
    EXPECT_EQ(text(), "Hello\r\nWorld");
    const QString full = dumpDocument(doc);
    // Typing merges: the five letters, the break, the second word.
    EXPECT_EQ(editor.undoCount(), 3);
    while (editor.canUndo())
        editor.undo();
    EXPECT_EQ(dumpDocument(doc), empty);
    while (editor.canRedo())
        editor.redo();
    EXPECT_EQ(dumpDocument(doc), full);
}

TEST_F(DocumentEditingTest, TextAfterABoldItemContinuesInTheCaretStyle)
{
    doc.items.addParagraph("plain ", 0);
    doc.items.addText("bold", bold);
    // Position 10 is the end of "plain " (6) plus "bold" (4). The new text has the style of the
    // item on its left, so it extends that item and the count stays 2.
    editor.insertText(at(10), "er", bold);
    ASSERT_EQ(doc.items.count(), 2);
    EXPECT_EQ(doc.items[1].text, "bolder");
    // Position 3 cuts "plain " into "pla" and "in ", with the bold "X" between them. Together with
    // "bolder" that makes four items, since neighbours of different styles stay apart.
    editor.insertText(at(3), "X", bold);  // inside plain text: a bold piece
    ASSERT_EQ(doc.items.count(), 4);
    EXPECT_EQ(doc.items[1].text, "X");
    EXPECT_EQ(doc.items[1].styleNo, bold);
    EXPECT_EQ(doc.items[2].text, "in ");
}

TEST_F(DocumentEditingTest, BackspaceAtAParagraphStartJoinsAsTheFirstParagraph)
{
    doc.items.addParagraph("one", 0, 0);
    doc.items.addParagraph("two", bold, heading);
    // The range from 3 to 4 holds nothing but the break. Two items remain afterwards because their
    // text styles differ, though they now share one line.
    editor.deleteRange(at(3), at(4), 0);
    ASSERT_EQ(doc.items.count(), 2);
    EXPECT_EQ(text(), "onetwo");
    EXPECT_EQ(doc.items[1].paraNo, 0);
    EXPECT_FALSE(doc.items[1].newParagraph);
    editor.undo();
    EXPECT_EQ(text(), "one\r\ntwo");
    // The heading style was overwritten by the join, so it can come back only because the step
    // kept the replaced items themselves, not just the deleted range.
    EXPECT_EQ(doc.items[1].paraNo, heading);
}

TEST_F(DocumentEditingTest, DeletionsOverBreaksAndWholeLines)
{
    // The positions refer to "abc" at 0 to 3 and "def" at 4 to 7, with the break between 3 and 4.
    // A range that ends at 3 therefore leaves the break in place, and one that ends at 4 takes it.
    struct Case {
        int from, to;
        const char* text;
    };
    const Case cases[] = {
        {1, 6, "af"},           // "a[bc, break, de]f" joins
        {4, 7, "abc\r\n"},      // the whole second paragraph's text: an empty paragraph stays
        {3, 4, "abcdef"},       // the break only
        {0, 7, ""},             // everything
        {0, 4, "def"},          // the first paragraph and the break
        {0, 3, "\r\ndef"},      // the whole first paragraph's text: an empty paragraph stays
    };
    for (const Case& c : cases) {
        // The list is rebuilt directly and not through the editor, so this records no step, and
        // the undo at the end of the pass takes back the deletion alone.
        doc.items.clear();
        doc.items.addParagraph("abc", 0);
        doc.items.addParagraph("def", 0, heading);
        editor.deleteRange(at(c.from), at(c.to), 0);
        EXPECT_EQ(text(), c.text) << c.from << "-" << c.to;
        // Even the range over everything leaves an item behind: a list needs at least one item to
        // give the caret a place and a paragraph style.
        EXPECT_FALSE(doc.items.isEmpty());
        editor.undo();
        EXPECT_EQ(text(), "abc\r\ndef");
    }
    // The first paragraph deleted with its break: the rest takes its start.
    doc.items.clear();
    doc.items.addParagraph("abc", 0);
    doc.items.addParagraph("def", 0, heading);
    editor.deleteRange(at(0), at(4), 0);
    EXPECT_EQ(doc.items[0].paraNo, 0);
}

TEST_F(DocumentEditingTest, EnterKeepsTheParagraphStyleAndShiftEnterBreaksTheLine)
{
    doc.items.addParagraph("abcd", 0, heading);
    EditPlace caret = *editor.insertBreak(at(2), false, 0);
    // The caret stands after the break: 2 units of "ab" plus 1 for the break, which is the start
    // of "cd".
    EXPECT_EQ(caret.pos, 3);
    ASSERT_EQ(doc.items.count(), 2);
    EXPECT_TRUE(doc.items[1].newParagraph);
    EXPECT_EQ(doc.items[1].paraNo, heading);
    editor.insertBreak(at(1), true, 0);
    // The plain text shows a line break and a paragraph break alike, so the two flags are checked
    // to tell them apart.
    EXPECT_TRUE(doc.items[1].newLine);
    EXPECT_FALSE(doc.items[1].newParagraph);
    EXPECT_EQ(text(), "a\r\nb\r\ncd");
    // At the end and at the start of a paragraph: an empty paragraph.
    editor.insertBreak(at(levelLength(doc.items)), false, 0);
    EXPECT_EQ(text(), "a\r\nb\r\ncd\r\n");
    editor.insertBreak(at(0), false, 0);
    EXPECT_EQ(text(), "\r\na\r\nb\r\ncd\r\n");
    // Item 0 is now the new empty paragraph and "a" has moved to index 1, still with the heading
    // style.
    EXPECT_EQ(doc.items[1].paraNo, heading);
}

TEST_F(DocumentEditingTest, BlocksStandApartAndNeverJoinALine)
{
    doc.items.addParagraph("abcd", 0);
    std::vector<RichItem> table;
    table.push_back(RichItem::makeTable(2, 2));
    EditPlace caret = *editor.insertBlock(at(2), std::move(table));
    // The split at 2 leaves "ab", the table and "cd". The second half has to start a paragraph of
    // its own, because text cannot follow a table on its line.
    ASSERT_EQ(doc.items.count(), 3);
    EXPECT_EQ(doc.items[1].kind, ItemKind::Table);
    EXPECT_TRUE(doc.items[1].newParagraph);
    EXPECT_TRUE(doc.items[2].newParagraph);
    EXPECT_EQ(caret.pos, 4);  // "ab", break, the table
    // The break after the table is not deleted on its own.
    EXPECT_FALSE(editor.deleteRange(at(4), at(5), 0));
    // Typing into cell (1,1).
    EditPlace cell{{{1, 1, 1}}, 0};
    // The place leads through item 1 of the top level, row 1, column 1, to position 0 of that
    // cell's list.
    ASSERT_TRUE(editor.insertText(cell, "x", 0));
    EXPECT_EQ(doc.items[1].table->cell(1, 1).items[0].text, "x");
    editor.undo();
    // The cell is looked up again from the document. Undoing an edit in a cell puts back the whole
    // table item, so a reference taken before the undo could point to a table that is gone.
    EXPECT_EQ(doc.items[1].table->cell(1, 1).items[0].text, "");
    // A picture at the start of a paragraph takes its start.
    editor.insertInline(at(5), RichItem::makePicture(Picture{}, 4, 4));
    EXPECT_EQ(doc.items[2].kind, ItemKind::Picture);
    EXPECT_TRUE(doc.items[2].newParagraph);
    EXPECT_FALSE(doc.items[3].newParagraph);
}

TEST_F(DocumentEditingTest, GroupsMakeOneStep)
{
    doc.items.addParagraph("abc", 0);
    editor.beginGroup();
    editor.insertText(at(3), "d", 0);
    // The control goes in at 4, the end of "abcd", which is valid only because the insertion
    // before it has already been carried out. A group delays the closing of the step, not the
    // edits.
    editor.insertInline(at(4), RichItem::makeControl("NoSuchClass", "c", 10, 10, {}));
    editor.setPageBreak(at(0), true);
    editor.endGroup();
    EXPECT_EQ(editor.undoCount(), 1);
    editor.undo();
    EXPECT_EQ(doc.items.count(), 1);
    EXPECT_EQ(doc.items[0].text, "abc");
    EXPECT_FALSE(doc.items[0].pageBreak);
}

TEST_F(DocumentEditingTest, AnUnrecordedEditDropsTheHistory)
{
    doc.items.addParagraph("abc", 0);
    editor.insertText(at(3), "d", 0);
    editor.insertBreak(at(4), false, 0);
    editor.insertText(at(5), "xyz", 0);
    // Without this check the empty history below could also mean that nothing had been recorded in
    // the first place.
    ASSERT_TRUE(editor.canUndo());
    // As the link scan does: no recording for one change, then unlimited.
    editor.setUndoLimit(0);
    editor.deleteRange(at(0), at(2), 0);
    editor.setUndoLimit(-1);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.undo());
    // The deletion itself stands: "ab" is gone from "abcd". Only the steps that could have taken
    // the text back are lost.
    EXPECT_EQ(text(), "cd\r\nxyz");
    // A positive limit keeps the last steps only.
    editor.setUndoLimit(2);
    editor.insertBreak(at(0), false, 0);
    editor.insertBreak(at(0), false, 0);
    editor.insertBreak(at(0), false, 0);
    // Breaks do not merge as typing does, so three steps were made and the oldest was dropped to
    // keep to the limit of 2.
    EXPECT_EQ(editor.undoCount(), 2);
}

TEST_F(DocumentEditingTest, OwnerChangesAndPageBreaksUndo)
{
    doc.items.addParagraph("one", 0);
    doc.items.append(RichItem::makeTable(1, 1), true);
    doc.items.addParagraph("two", 0);
    // The change gets the whole list and uses indices of the whole list, so the table is items[1]
    // here although the range given is [1, 2).
    ASSERT_TRUE(editor.changeItems(1, 2, [](RichItems& items) { items[1].table->bestWidth = -50; }, at(0)));
    EXPECT_EQ(doc.items[1].table->bestWidth, -50);
    // Position 6 is the start of "two": 3 for "one", a break, the table and a break.
    ASSERT_TRUE(editor.setPageBreak(at(6), true));
    EXPECT_TRUE(doc.items[2].pageBreak);
    // Setting a flag that is already set reports no change and adds no step. The two undos below
    // count on that: the first takes back the page break, the second the table width.
    EXPECT_FALSE(editor.setPageBreak(at(6), true));
    editor.undo();
    editor.undo();
    EXPECT_EQ(doc.items[1].table->bestWidth, 0);
    EXPECT_FALSE(doc.items[2].pageBreak);
}

TEST_F(DocumentEditingTest, DocumentsGoInAtThePlaceWithTheirStylesMerged)
{
    doc.items.addParagraph("abcd", 0);
    RichDocument source;
    TextStyle red = source.style.textStyles[0];
    red.color = RGBColor(255, 0, 0);
    const int redNo = source.style.addTextStyle(red);
    source.items.addParagraph("X", redNo);
    source.items.addParagraph("Y", 0);
    editor.insertDocument(at(2), std::move(source));
    EXPECT_EQ(text(), "ab\r\nX\r\nY\r\ncd");
    // The number redNo belongs to the source's style sheet and may name another style in this one.
    // The colour is therefore looked up through the number the pasted item carries now, in the
    // sheet of the target.
    EXPECT_EQ(doc.style.textStyle(doc.items[1].styleNo).color, RGBColor(255, 0, 0));
    EXPECT_TRUE(doc.items[3].newParagraph);
}

TEST_F(DocumentEditingTest, AOneLineDocumentGoesIntoTheLine)
{
    doc.items.addParagraph("abcd", 0, heading);
    RichDocument phrase;
    phrase.items.addParagraph("X", 0);
    phrase.items.append(RichItem::makePicture(Picture{}, 2, 2), false);
    EditPlace after = *editor.insertDocument(at(2), std::move(phrase), true);
    // The picture appears as a space in the plain text. It counts as one position, so the caret
    // ends at 2 + 1 + 1 = 4.
    EXPECT_EQ(text(), "abX cd");
    EXPECT_EQ(after.pos, 4);
    for (const RichItem& item : doc.items.items())
        EXPECT_EQ(item.paraNo, heading);
    RichDocument start;
    start.items.addParagraph("S", 0);
    editor.insertDocument(at(0), std::move(start), true);
    // At position 0 the pasted text takes over the paragraph start, and what follows it must no
    // longer start one, or the phrase would stand in a paragraph by itself.
    EXPECT_TRUE(doc.items[0].newParagraph);
    EXPECT_FALSE(doc.items[1].newParagraph);
    EXPECT_EQ(text(), "SabX cd");
}

TEST_F(DocumentEditingTest, PathsLeadIntoCellsAndBack)
{
    doc.items.addParagraph("a", 0);
    doc.items.append(RichItem::makeTable(2, 3), true);
    const RichItems& cell = doc.items[1].table->cell(1, 2).items;
    const auto path = pathOf(doc, &cell);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->size(), 1u);
    EXPECT_EQ(path->front(), (CellStep{1, 1, 2}));
    // The addresses are compared, not the contents: the path must lead back to the very list it
    // was made from.
    EXPECT_EQ(levelOf(doc, *path), &cell);
    // Item 0 is text and has no cells to step into; in the next line the row 5 is outside a table
    // of 2 rows. Both give null instead of a list.
    EXPECT_EQ(levelOf(doc, {{0, 0, 0}}), nullptr);
    EXPECT_EQ(levelOf(doc, {{1, 5, 0}}), nullptr);
}

// Every item list of a document: the top level and each cell, recursively.
void collectPaths(const RichItems& items, std::vector<CellStep>& path, std::vector<std::vector<CellStep>>& out)
{
    // The path is one shared buffer that the recursion extends and shortens, so out takes a copy.
    // The first entry is the path the call came in with, so the result is never empty and the
    // callers can take a remainder by its size.
    out.push_back(path);
    for (int i = 0; i < items.count(); ++i) {
        const RichTable* table = items[i].table.get();
        if (table == nullptr)
            continue;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->cols(); ++c)
                if (!table->cell(r, c).covered) {
                    // Covered cells get no path, so the random edits do not land in them;
                    // expectWellFormed passes over them in the same way.
                    path.push_back({i, r, c});
                    collectPaths(table->cell(r, c).items, path, out);
                    path.pop_back();
                }
    }
}

// The rules every edit keeps: a list is never empty and starts a paragraph,
// tables and lines stand in paragraphs of their own.
void expectWellFormed(const RichItems& items)
{
    // A fatal failure leaves just this call, which is enough to keep items[0] below from being
    // read in an empty list.
    ASSERT_FALSE(items.isEmpty());
    EXPECT_TRUE(items[0].newParagraph);
    for (int i = 0; i < items.count(); ++i) {
        const bool block = items[i].kind == ItemKind::Table || items[i].kind == ItemKind::Line;
        if (block || (i > 0 && (items[i - 1].kind == ItemKind::Table || items[i - 1].kind == ItemKind::Line))) {
            EXPECT_TRUE(items[i].newParagraph) << i;
        }
        if (items[i].table)
            for (int r = 0; r < items[i].table->rows(); ++r)
                for (int c = 0; c < items[i].table->cols(); ++c)
                    if (!items[i].table->cell(r, c).covered)
                        expectWellFormed(items[i].table->cell(r, c).items);
    }
}

// Random edits anywhere in the samples, then every step undone back to the
// original dump and redone forward, each intermediate document compared.
TEST(DocumentEditingRandom, UndoAndRedoRetraceEveryStepOfRandomEdits)
{
    // The raw generator output is used with a remainder, not with a standard distribution. The
    // sequence of mt19937 is fixed by the C++ standard and that of the distributions is not, so a
    // seed gives the same draws with every library.
    for (unsigned seed : {67u, 1122u}) {
        const char* name = "all";
        std::optional<RichDocument> sample = makeSample(QLatin1String(name));
        ASSERT_TRUE(sample) << name;
        RichDocument doc = std::move(*sample);
        DocumentEditor editor(doc);
        std::mt19937 random(seed);
        // The bound is included, as the position at the end of a list is a valid caret place:
        // pick(5) gives 0 to 5. For an empty list it returns 0 without drawing a number.
        auto pick = [&](int bound) { return bound <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(bound + 1)); };
        // The first dump is the untouched document, so dumps[i] is the state after i steps and the
        // size is one more than the number of steps.
        std::vector<QString> dumps{dumpDocument(doc)};
        for (int step = 0; step < 150; ++step) {
            std::vector<std::vector<CellStep>> paths;
            std::vector<CellStep> path;
            collectPaths(doc.items, path, paths);
            const std::vector<CellStep>& chosen = paths[random() % paths.size()];
            const int length = levelLength(*levelOf(doc, chosen));
            const EditPlace at{chosen, pick(length)};
            // Two insertions may happen to meet at the same place. Merged as typing they would
            // make one step but two dumps, and the count check below would fail.
            editor.breakTyping();
            bool changed = false;
            switch (random() % 7) {
            case 0: changed = editor.insertText(at, QStringLiteral("t%1").arg(step), static_cast<int>(random() % 2)).has_value(); break;
            case 1: changed = editor.insertBreak(at, random() % 2, 0).has_value(); break;
            case 2:
            // The second position is drawn on its own, so the range may be reversed or empty; an
            // empty one must report no change.
            case 3: changed = editor.deleteRange(at, EditPlace{chosen, pick(length)}, 0).has_value(); break;
            case 4: changed = editor.insertInline(at, RichItem::makePicture(samplePng(3, 3))).has_value(); break;
            case 5: {
                std::vector<RichItem> block;
                block.push_back(random() % 2 ? RichItem::makeTable(1, 2) : RichItem::makeLine(clNone, 2, LineStyle::Plain));
                changed = editor.insertBlock(at, std::move(block)).has_value();
                break;
            }
            // Page breaks belong to the top level, so the path is left empty even when a cell was
            // chosen.
            default: changed = editor.setPageBreak(EditPlace{{}, at.pos}, random() % 2); break;
            }
            expectWellFormed(doc.items);
            if (changed)
                dumps.push_back(dumpDocument(doc));
            // This holds for refused edits as well: one that returns nothing must not leave a step
            // behind.
            ASSERT_EQ(editor.undoCount(), static_cast<int>(dumps.size()) - 1) << name << " step " << step;
        }
        EXPECT_GT(dumps.size(), 100u) << name;
        // The index is lowered before the body runs, so with 101 dumps the body sees 99 down to 0.
        // The last dump is the current state and needs no undo to reach.
        for (size_t i = dumps.size() - 1; i-- > 0;) {
            ASSERT_TRUE(editor.undo());
            ASSERT_EQ(dumpDocument(doc), dumps[i]) << name << " undo to " << i;
        }
        EXPECT_FALSE(editor.canUndo());
        for (size_t i = 1; i < dumps.size(); ++i) {
            ASSERT_TRUE(editor.redo());
            ASSERT_EQ(dumpDocument(doc), dumps[i]) << name << " redo to " << i;
        }
    }
}

// Two layouts of one list agree box for box.
void expectSameFlow(const FlowLayout& a, const FlowLayout& b, const std::string& where)
{
    // The counts are checked fatally because the loops below index both layouts by the size of the
    // first.
    ASSERT_EQ(a.height(), b.height()) << where;
    EXPECT_EQ(a.contentWidth(), b.contentWidth()) << where;
    ASSERT_EQ(a.paragraphs().size(), b.paragraphs().size()) << where;
    for (size_t i = 0; i < a.paragraphs().size(); ++i) {
        const LayoutParagraph &p = a.paragraphs()[i], &q = b.paragraphs()[i];
        ASSERT_EQ(std::tie(p.firstItem, p.itemCount, p.top, p.firstLine, p.lineCount),
                  std::tie(q.firstItem, q.itemCount, q.top, q.firstLine, q.lineCount))
            << where << " paragraph " << i;
        ASSERT_EQ(p.textRect, q.textRect) << where;
    }
    ASSERT_EQ(a.lines().size(), b.lines().size()) << where;
    for (size_t i = 0; i < a.lines().size(); ++i)
        ASSERT_EQ(std::tie(a.lines()[i].top, a.lines()[i].height, a.lines()[i].firstBox, a.lines()[i].boxCount),
                  std::tie(b.lines()[i].top, b.lines()[i].height, b.lines()[i].firstBox, b.lines()[i].boxCount))
            << where << " line " << i;
    ASSERT_EQ(a.boxes().size(), b.boxes().size()) << where;
    for (size_t i = 0; i < a.boxes().size(); ++i) {
        const LayoutBox &x = a.boxes()[i], &y = b.boxes()[i];
        // The item numbers are compared along with the geometry. A partial layout must therefore
        // also renumber the boxes after the edit when items were added or removed, even where
        // nothing moved on the page.
        ASSERT_EQ(std::tie(x.item, x.start, x.length, x.baseline, x.table), std::tie(y.item, y.start, y.length, y.baseline, y.table))
            << where << " box " << i;
        ASSERT_EQ(x.rect, y.rect) << where << " box " << i;
    }
    ASSERT_EQ(a.tables().size(), b.tables().size()) << where;
    for (size_t t = 0; t < a.tables().size(); ++t) {
        const TableLayout &x = a.tables()[t], &y = b.tables()[t];
        ASSERT_EQ(x.item, y.item) << where;
        ASSERT_EQ(x.rect, y.rect) << where;
        ASSERT_EQ(x.cells.size(), y.cells.size()) << where;
        for (size_t c = 0; c < x.cells.size(); ++c) {
            ASSERT_EQ(x.cells[c].rect, y.cells[c].rect) << where;
            ASSERT_EQ(x.cells[c].contentOrigin, y.cells[c].contentOrigin) << where;
            expectSameFlow(*x.cells[c].flow, *y.cells[c].flow, where + " cell");
        }
    }
}

// After each random edit only the changed paragraphs are laid out again; the
// result equals a layout made from scratch.
TEST(DocumentEditingRandom, PartialLayoutAfterEachEditEqualsAFreshOne)
{
    std::optional<RichDocument> sample = makeSample(QStringLiteral("all"));
    ASSERT_TRUE(sample);
    RichDocument doc = std::move(*sample);
    // List markers number through the whole list: such a layout is made anew.
    {
        const bool hasMarkers = std::any_of(doc.items.items().begin(), doc.items.items().end(),
                                            [](const RichItem& item) { return item.kind == ItemKind::ListMarker; });
        ASSERT_TRUE(hasMarkers);
        // After the loop, end is one past the last item of the first paragraph, since a relayout
        // works on whole paragraphs.
        int end = 1;
        while (end < doc.items.count() && !doc.items[end].newParagraph)
            ++end;
        RichLayout withMarkers(doc, 500);
        EXPECT_FALSE(withMarkers.relayoutItems(0, end, end));
        RichDocument plain;
        plain.items.addParagraph("one", 0);
        plain.items.addParagraph("two", 0);
        RichLayout withoutMarkers(plain, 500);
        EXPECT_TRUE(withoutMarkers.relayoutItems(0, 1, 1));
        EXPECT_FALSE(withoutMarkers.relayoutItems(0, 1, 3));  // past the list
    }
    // Going backwards keeps the indices still to be visited valid while items are removed.
    for (int i = doc.items.count(); i-- > 0;)
        if (doc.items[i].kind == ItemKind::ListMarker)
            doc.items.remove(i);
    doc.items.normalize();
    DocumentEditor editor(doc);
    // This layout lives across the steps and is patched after each edit; it is replaced by a new
    // one when a partial layout is refused.
    auto layout = std::make_unique<RichLayout>(doc, 500);
    std::mt19937 random(8102);
    int partial = 0, severalAtOnce = 0;
    for (int step = 0; step < 140; ++step) {
        std::vector<std::vector<CellStep>> paths;
        std::vector<CellStep> path;
        collectPaths(doc.items, path, paths);
        const std::vector<CellStep>& chosen = paths[random() % paths.size()];
        const int length = levelLength(*levelOf(doc, chosen));
        const EditPlace at{chosen, static_cast<int>(random() % static_cast<unsigned>(length + 1))};
        std::optional<EditPlace> done;
        switch (random() % 8) {
        case 0: done = editor.insertText(at, QStringLiteral("word %1 ").arg(step).repeated(1 + random() % 9), 0); break;
        case 7: {
            // Stretches of whole paragraphs replaced at once, some next to
            // each other: words added, paragraphs added and left out.
            std::vector<int> starts;
            for (int i = 0; i < doc.items.count(); ++i)
                if (i == 0 || doc.items[i].newParagraph)
                    starts.push_back(i);
            // The item count closes the list, so paragraph p covers [starts[p], starts[p + 1]) for
            // the last one too. With 5 items and starts 0, 2 and 3 the list is 0, 2, 3, 5.
            starts.push_back(doc.items.count());
            std::vector<DocumentEditor::Replacement> replacements;
            for (size_t p = 0; p + 1 < starts.size();) {
                // A stretch is one or two paragraphs, cut off at the closing entry. The loop goes
                // on from its end, which keeps the stretches in order and without overlap, as
                // replaceItems requires.
                const size_t to = std::min(starts.size() - 1, p + 1 + random() % 2);
                if (random() % 3 == 0) {
                    const int first = starts[p], last = starts[to];
                    // The items are copied, so the document stays as it is until the replacement
                    // and the indices of later stretches remain those of the old list.
                    std::vector<RichItem> items(doc.items.items().begin() + first, doc.items.items().begin() + last);
                    switch (random() % 4) {
                    case 0:
                        if (items.front().kind == ItemKind::Text)
                            items.front().text += QStringLiteral(" and some more words %1").arg(step);
                        break;
                    case 1: items.push_back(RichItem::makeText(QStringLiteral("a new paragraph"), 0)); break;
                    case 2: {
                        RichItem more = RichItem::makeText(QStringLiteral(" more on the line"), 0);
                        more.newParagraph = false;
                        more.paraNo = items.back().paraNo;
                        items.push_back(std::move(more));
                        break;
                    }
                    default:
                        // Only a stretch of two paragraphs loses one, the second: with starts 4
                        // and 6 the first 2 items are kept.
                        if (to - p > 1 && doc.items.count() > last - first)
                            items.resize(size_t(starts[p + 1] - first));
                        break;
                    }
                    replacements.push_back({first, last, std::move(items)});
                }
                p = to;
            }
            // Here done serves just as a sign that something changed; its place is not used
            // afterwards.
            if (!replacements.empty() && editor.replaceItems(std::move(replacements), at))
                done = at;
            break;
        }
        case 6: {
            // A step of several changes, apart from each other.
            editor.beginGroup();
            done = editor.insertText(at, QStringLiteral("grouped %1").arg(step), 0);
            // The second edit falls anywhere in the top level, measured after the first, so the
            // two changes of the group may lie far apart.
            if (done)
                editor.insertBreak(EditPlace{{}, static_cast<int>(random() % static_cast<unsigned>(levelLength(doc.items) + 1))}, false, 0);
            editor.endGroup();
            if (done) {
                // The layout follows the two edits one by one; the union is
                // for undo and redo.
                layout = std::make_unique<RichLayout>(doc, 500);
                continue;
            }
            break;
        }
        case 1: done = editor.insertBreak(at, random() % 2, 0); break;
        case 2: done = editor.deleteRange(at, EditPlace{chosen, static_cast<int>(random() % static_cast<unsigned>(length + 1))}, 0); break;
        case 3: done = editor.insertInline(at, RichItem::makePicture(samplePng(20, 30))); break;
        case 4: {
            std::vector<RichItem> block;
            block.push_back(RichItem::makeTable(2, 2));
            done = editor.insertBlock(at, std::move(block));
            break;
        }
        // Undo and redo return nothing when their history is empty, and the step is then skipped
        // like a refused edit.
        default: done = random() % 2 ? editor.undo() : editor.redo(); break;
        }
        if (!done)
            continue;
        const auto change = editor.lastChange();
        std::vector<ReplacedItems> stretches;
        for (const DocumentEditor::TopChange& each : editor.lastChanges())
            stretches.push_back({each.first, each.oldEnd, each.newEnd});
        // When stretches exist but the layout refuses them, the single range is not tried; a new
        // layout is built instead.
        if (!stretches.empty() && layout->relayoutItems(stretches))
            ++partial, ++severalAtOnce;
        else if (stretches.empty() && change && layout->relayoutItems(change->first, change->oldEnd, change->newEnd))
            ++partial;
        else
            layout = std::make_unique<RichLayout>(doc, 500);
        const RichLayout fresh(doc, 500);
        expectSameFlow(layout->root(), fresh.root(), "step " + std::to_string(step));
        ASSERT_EQ(layout->orderedBoxes().size(), fresh.orderedBoxes().size());
        // The fatal checks inside expectSameFlow end that helper alone, so the test has to stop
        // itself here, or later steps would go on from a layout already known to differ.
        if (HasFatalFailure())
            return;
    }
    // A rebuilt layout equals a fresh one in any case, so the comparison proves something only for
    // partial ones. These counts make sure there were enough of them.
    EXPECT_GT(partial, 60);
    EXPECT_GT(severalAtOnce, 8);
    // Every step undone, groups included, each followed by a partial layout.
    int undone = 0;
    while (editor.undo()) {
        const auto change = editor.lastChange();
        ASSERT_TRUE(change);
        // There is no rebuilding to fall back on here: the edits above leave the document fields
        // alone, so each undo must give a range, and the layout must accept it.
        ASSERT_TRUE(layout->relayoutItems(change->first, change->oldEnd, change->newEnd)) << undone;
        const RichLayout fresh(doc, 500);
        expectSameFlow(layout->root(), fresh.root(), "undo " + std::to_string(undone++));
        if (HasFatalFailure())
            return;
    }
    // Some of the random steps were undos themselves, so fewer steps remain than the loop made.
    EXPECT_GT(undone, 30);
}

}  // namespace
