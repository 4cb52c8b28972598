// Formatting, table, item and document operations on the "all" sample,
// without a window: each checked by the document it leaves, each one undo
// step that puts every item back exactly (styles an operation added may
// stay in the sheet), styles reused rather than added twice.
#include "platform/richtext/edit/document_formatting.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/probe/libreoffice_support.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "testing/support/python_reference.h"
#include "testing/support/outside_reference.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The dump without the style sheet's lines (styles may stay after undo).
QString itemsDump(const RichDocument& doc)
{
    // Styles an operation added outlive its undo, so full dumps from before and after would
    // differ. Dropping these lines by their prefix leaves just the items.
    QStringList kept;
    for (const QString& line : dumpDocument(doc).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("text-style")) && !line.startsWith(QLatin1String("para-style"))
            && !line.startsWith(QLatin1String("list-style")) && !line.startsWith(QLatin1String("  level")))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

// The editor works on doc itself, so doc must stay declared before it, and every edit shows at
// once in what the helpers below read.
struct FormattingFixture : ::testing::Test {
    RichDocument doc = *makeSample(QStringLiteral("all"));
    DocumentEditor editor{doc};
    int tableItem = -1;
    FormattingFixture()
    {
        // Finds an item index, not a position. It holds only while no item is added or removed
        // before the table, as bullets do; an undo makes it right again. The sample must contain a
        // table, since the helpers use the index unchecked.
        for (int i = 0; i < doc.items.count(); ++i)
            if (doc.items[i].kind == ItemKind::Table)
                tableItem = i;
    }
    // An empty path means the document's own item list. Static, so the case lambdas can call it
    // without a capture, while helpers needing tableItem go through f.
    static EditSelection range(int from, int to) { return EditSelection{EditPlace{{}, from}, EditPlace{{}, to}}; }
    EditSelection inCell(int row, int col, int pos = 0) const
    {
        const EditPlace place{{CellStep{tableItem, row, col}}, pos};
        return EditSelection{place, place};
    }
    EditSelection cells(int r1, int c1, int r2, int c2) const
    {
        // Anchor and caret sit in two corner cells and so have different paths, which selects the
        // block of cells between them; the positions inside the cells are 0.
        return EditSelection{EditPlace{{CellStep{tableItem, r1, c1}}, 0}, EditPlace{{CellStep{tableItem, r2, c2}}, 0}};
    }
    const RichTable& table() const { return *doc.items[tableItem].table; }
    // The style of the text item holding top-level position pos.
    const TextStyle& styleAt(int pos) const
    {
        // Position 31 both ends "Plain text, " and starts "fancy text", so the checks ask one
        // character inside a run, as with kFancy + 1, to be sure which item answers.
        return doc.style.textStyle(doc.items[itemAtPosition(doc.items, pos).item].styleNo);
    }
    const ParaStyle& paraAt(int pos) const
    {
        return doc.style.paraStyle(doc.items[itemAtPosition(doc.items, pos).item].paraNo);
    }
};

using DocumentFormatting = FormattingFixture;

// Top-level positions in the sample: "Every kind of item" 0..18, then
// "Plain text, " 19..31, "fancy text" 31..41, " a link" 41..48.
constexpr int kPlain = 19, kFancy = 31, kLink = 41;

TEST(FontSizes, GrowAndShrinkStepThroughTheList)
{
    // Each pair is a size and what it should become. Growth goes to the next entry of the list, so
    // 1 jumps to 8; from 72 on it goes to the next multiple of ten, 72 to 80 and 85 to 90.
    const std::pair<int, int> grow[] = {{1, 8}, {8, 9}, {12, 14}, {28, 36}, {48, 72}, {72, 80}, {85, 90}};
    for (const auto& [from, to] : grow)
        EXPECT_EQ(grownFontSize(from), to) << from;
    // Not the mirror of growing: from 8 down the size falls by one and stops at 1, and 80 falls to
    // 72 rather than 70, the list's last entry coming first.
    const std::pair<int, int> shrink[] = {{1, 1}, {8, 7}, {9, 8}, {14, 12}, {36, 28}, {80, 72}, {85, 80}, {73, 72}};
    for (const auto& [from, to] : shrink)
        EXPECT_EQ(shrunkFontSize(from), to) << from;
}

TEST_F(DocumentFormatting, EveryOperationIsOneUndoStepThatRestoresEveryItem)
{
    struct Case {
        const char* name;
        std::function<std::optional<EditSelection>(FormattingFixture&)> run;
        std::function<void(FormattingFixture&)> check;
    };
    const Case cases[] = {
        {"bold", [](auto& f) { return applyTextChange(f.editor, range(kPlain, kPlain + 5), setFontFlag(FontFlag::Bold, true)); },
         [](auto& f) {
             EXPECT_TRUE(f.styleAt(kPlain + 1).bold);
             // Position 26 belongs to the rest of what was one item, so this shows the text was
             // cut at 24 and not made bold as a whole.
             EXPECT_FALSE(f.styleAt(kPlain + 7).bold);
         }},
        {"font name alone keeps size and bold",
         [](auto& f) { return applyTextChange(f.editor, range(0, 5), setFontName(QStringLiteral("Courier New"))); },
         [](auto& f) {
             EXPECT_EQ(f.styleAt(1).fontName, QStringLiteral("Courier New"));
             // Size 16 and bold come from the heading's own style: a font name change must alter
             // one property and carry the others over.
             EXPECT_EQ(f.styleAt(1).size, 16);
             EXPECT_TRUE(f.styleAt(1).bold);
             EXPECT_EQ(f.styleAt(7).fontName, QStringLiteral("Tahoma"));
         }},
        {"size alone", [](auto& f) { return applyTextChange(f.editor, range(kFancy, kLink), setFontSize(14)); },
         [](auto& f) {
             EXPECT_EQ(f.styleAt(kFancy + 1).size, 14);
             EXPECT_TRUE(f.styleAt(kFancy + 1).italic);
         }},
        {"background none", [](auto& f) { return applyTextChange(f.editor, range(0, 18), setTextBackColor(clNone)); },
         [](auto& f) { EXPECT_EQ(f.styleAt(1).backColor, clNone); }},
        {"grow from 16", [](auto& f) { return applyTextChange(f.editor, range(0, 18), growFont(false)); },
         [](auto& f) { EXPECT_EQ(f.styleAt(1).size, 18); }},
        {"shrink one point", [](auto& f) { return applyTextChange(f.editor, range(0, 18), shrinkFont(true)); },
         [](auto& f) { EXPECT_EQ(f.styleAt(1).size, 15); }},
        {"upper case", [](auto& f) { return changeCase(f.editor, range(0, 5), CaseChange::Upper); },
         [](auto& f) { EXPECT_TRUE(f.doc.items[0].text.startsWith(QLatin1String("EVERY kind"))); }},
        {"title case", [](auto& f) { return changeCase(f.editor, range(0, 18), CaseChange::Title); },
         [](auto& f) { EXPECT_EQ(f.doc.items[0].text, QStringLiteral("Every Kind Of Item")); }},
        {"case cycle from mixed goes lower", [](auto& f) { return changeCase(f.editor, range(0, 18), CaseChange::Cycle); },
         [](auto& f) { EXPECT_EQ(f.doc.items[0].text, QStringLiteral("every kind of item")); }},
        {"link", [](auto& f) { return makeHyperlink(f.editor, range(kPlain, kPlain + 5), QStringLiteral("note://1"), {}); },
         [](auto& f) {
             // A link is a style with the flag and a red hover colour, plus the target in the
             // item's tag, so links to different targets can share a style.
             EXPECT_TRUE(f.styleAt(kPlain + 1).hyperlink);
             EXPECT_EQ(f.styleAt(kPlain + 1).hoverColor, RGBColor(255, 0, 0));
             EXPECT_EQ(f.doc.items[itemAtPosition(f.doc.items, kPlain + 1).item].tag, QStringLiteral("note://1"));
         }},
        {"unlink at the caret",
         [](auto& f) { return removeHyperlink(f.editor, EditSelection{EditPlace{{}, kLink + 3}, EditPlace{{}, kLink + 3}}); },
         [](auto& f) {
             // The selection is a bare caret three characters into " a link", so the operation
             // itself has to find the link around it. The tag must go as well, or the target would
             // stay behind on plain text.
             EXPECT_FALSE(f.styleAt(kLink + 3).hyperlink);
             EXPECT_TRUE(f.doc.items[itemAtPosition(f.doc.items, kLink + 3).item].tag.isEmpty());
         }},
        {"centre", [](auto& f) { return applyParaChange(f.editor, range(kPlain + 2, kPlain + 2), setAlignment(ParaAlignment::Center)); },
         [](auto& f) {
             EXPECT_EQ(f.paraAt(kPlain).alignment, ParaAlignment::Center);
             EXPECT_EQ(f.paraAt(kPlain).lineSpacing, 150);  // the rest of the paragraph style kept
             EXPECT_EQ(f.paraAt(1).alignment, ParaAlignment::Center);  // the heading was centred already
         }},
        {"indent", [](auto& f) { return applyParaChange(f.editor, range(0, kPlain + 2), changeLeftIndent(kIndentStep)); },
         [](auto& f) {
             // The step is added to what each paragraph had: the heading goes from 0 to one step,
             // the next from 20 to 20 plus a step, so one selection ends in two different
             // paragraph styles.
             EXPECT_EQ(f.paraAt(1).leftIndent, kIndentStep);
             EXPECT_EQ(f.paraAt(kPlain).leftIndent, 20 + kIndentStep);
         }},
        {"line spacing", [](auto& f) { return applyParaChange(f.editor, range(0, 0), setLineSpacing(200)); },
         [](auto& f) { EXPECT_EQ(f.paraAt(1).lineSpacing, 200); }},
        {"bullets", [](auto& f) { return applyList(f.editor, range(0, kPlain + 2), defaultBulletList()); },
         [](auto& f) {
             // A marker is an item of its own before the paragraph's text: 0 is a marker, 1 the
             // heading, 2 the next marker. The marker now starts the paragraph, so the heading's
             // text must no longer do so.
             EXPECT_EQ(f.doc.items[0].kind, ItemKind::ListMarker);
             EXPECT_FALSE(f.doc.items[1].newParagraph);
             EXPECT_EQ(f.doc.items[2].kind, ItemKind::ListMarker);
         }},
        {"cell bold over a cell selection",
         [](auto& f) { return applyTextChange(f.editor, f.cells(1, 0, 1, 1), setFontFlag(FontFlag::Bold, true)); },
         [](auto& f) {
             EXPECT_TRUE(f.doc.style.textStyle(f.table().cell(1, 1).items[0].styleNo).bold);
             // Item 2 is checked here rather than item 0, so the change must reach past the first
             // item of a cell. Cell 2,0 lies below the selected block and stays as it was.
             EXPECT_TRUE(f.doc.style.textStyle(f.table().cell(1, 0).items[2].styleNo).bold);
             EXPECT_FALSE(f.doc.style.textStyle(f.table().cell(2, 0).items[0].styleNo).bold);
         }},
        {"insert rows below", [](auto& f) { return insertRows(f.editor, f.inCell(1, 1), true, 1); },
         [](auto& f) { EXPECT_EQ(f.table().rows(), 4); }},
        {"delete column", [](auto& f) { return deleteColumns(f.editor, f.inCell(1, 1)); },
         [](auto& f) { EXPECT_EQ(f.table().cols(), 2); }},
        {"merge", [](auto& f) { return mergeCells(f.editor, f.cells(2, 0, 2, 1)); },
         [](auto& f) { EXPECT_EQ(f.table().cell(2, 0).colSpan, 2); }},
        {"split", [](auto& f) { return splitCell(f.editor, f.inCell(0, 0), 2, 2); },
         [](auto& f) { EXPECT_EQ(f.table().rows(), 4); }},
        {"delete table", [](auto& f) { return deleteTable(f.editor, f.inCell(0, 2)); },
         [](auto& f) {
             // Passes only if the sample has a single table at the top level, as just one is
             // deleted.
             for (const RichItem& item : f.doc.items.items())
                 EXPECT_NE(item.kind, ItemKind::Table);
         }},
        {"cell vertical alignment", [](auto& f) { return setCellVerticalAlign(f.editor, f.inCell(0, 2), CellVerticalAlign::Bottom); },
         [](auto& f) { EXPECT_EQ(f.table().cell(0, 2).verticalAlign, CellVerticalAlign::Bottom); }},
        {"no borders", [](auto& f) { return setCellBorders(f.editor, f.cells(0, 2, 1, 2), AllSides, false); },
         [](auto& f) {
             EXPECT_FALSE(f.table().cell(0, 2).borderLeft);
             EXPECT_FALSE(f.table().cell(1, 2).borderBottom);
             EXPECT_TRUE(f.table().cell(1, 1).borderBottom);
         }},
        {"picture size", [](auto& f) {
             // "Pictures: " starts the paragraph after the three lines; its first picture follows.
             const int pictureText = itemAtPosition(f.doc.items, 0).item;
             (void)pictureText;
             // Walks to the first top-level picture without a bound, so the sample must contain
             // one. The index found is then turned into a position, because selections count
             // positions and not items.
             int index = 0;
             while (f.doc.items[index].kind != ItemKind::Picture)
                 ++index;
             const int pos = positionOf(f.doc.items, index, 0);
             // A picture takes up one position, so pos to pos + 1 selects exactly it. The callback
             // edits the item in place and returns true to keep the change.
             return changeCurrentItem(f.editor, range(pos, pos + 1), [](RichItem& item) {
                 item.width = 40;
                 item.height = 30;
                 item.verticalAlign = VerticalAlign::Top;
                 return true;
             });
         },
         [](auto& f) {
             int index = 0;
             while (f.doc.items[index].kind != ItemKind::Picture)
                 ++index;
             EXPECT_EQ(f.doc.items[index].width, 40);
             EXPECT_EQ(f.doc.items[index].verticalAlign, VerticalAlign::Top);
         }},
    };
    // Taken once and without styles, since those added by earlier cases pile up in the sheet while
    // the items must always come back.
    const QString original = itemsDump(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int steps = editor.undoCount();
        ASSERT_TRUE(c.run(*this).has_value());
        EXPECT_EQ(editor.undoCount(), steps + 1);
        c.check(*this);
        // The full dump is right here: undo leaves the added styles in the sheet, so redo has to
        // reproduce the document to the last line, styles included.
        const QString changed = dumpDocument(doc);
        ASSERT_TRUE(editor.undo().has_value());
        EXPECT_EQ(itemsDump(doc), original);
        ASSERT_TRUE(editor.redo().has_value());
        EXPECT_EQ(dumpDocument(doc), changed);
        ASSERT_TRUE(editor.undo().has_value());
    }
}

TEST_F(DocumentFormatting, RepeatedOperationsReuseTheirStyle)
{
    // The sheet's size tells whether a style was added. Positions 19 to 22 get a new bold style;
    // 25 to 28 start from the same plain style and must find that one, hence one more and not two.
    const size_t before = doc.style.textStyles.size();
    ASSERT_TRUE(applyTextChange(editor, range(kPlain, kPlain + 3), setFontFlag(FontFlag::Bold, true)));
    ASSERT_TRUE(applyTextChange(editor, range(kPlain + 6, kPlain + 9), setFontFlag(FontFlag::Bold, true)));
    EXPECT_EQ(doc.style.textStyles.size(), before + 1);
    // Applying it again where it holds already changes nothing.
    EXPECT_FALSE(applyTextChange(editor, range(kPlain, kPlain + 3), setFontFlag(FontFlag::Bold, true)));
    const size_t paras = doc.style.paraStyles.size();
    // Two separate paragraphs of style 0 centred: one new paragraph style.
    auto startOf = [&](const QString& text) {
        // Compares an item's whole text and gives the position of its first character, which
        // spares the test fixed positions further down the sample; -1 means not found.
        for (int i = 0; i < doc.items.count(); ++i)
            if (doc.items[i].text == text)
                return positionOf(doc.items, i, 0);
        return -1;
    };
    const int pictures = startOf(QStringLiteral("Pictures: ")), bullet = startOf(QStringLiteral("Bullet "));
    ASSERT_TRUE(applyParaChange(editor, range(pictures, pictures), setAlignment(ParaAlignment::Center)));
    ASSERT_TRUE(applyParaChange(editor, range(bullet + 2, bullet + 2), setAlignment(ParaAlignment::Center)));
    EXPECT_EQ(doc.style.paraStyles.size(), paras + 1);
    EXPECT_EQ(paraAt(pictures).alignment, ParaAlignment::Center);
}

TEST_F(DocumentFormatting, SizeEightGrowsToNine)
{
    ASSERT_TRUE(applyTextChange(editor, range(0, 18), setFontSize(8)));
    ASSERT_TRUE(applyTextChange(editor, range(0, 18), growFont(false)));
    EXPECT_EQ(styleAt(3).size, 9);
    EXPECT_EQ(convertTextStyle(doc.style, 0, setFontSize(10)), 0);  // no change: the same number
}

TEST_F(DocumentFormatting, TableWidthsAndBackgroundPictures)
{
    // The flag stores the number negated, so one field can hold two kinds of width. The fraction
    // is dropped, not rounded: 33.9 gives -33, where rounding would give -34.
    EXPECT_EQ(bestWidthFromBox(50, true), -50);
    EXPECT_EQ(bestWidthFromBox(300, false), 300);
    EXPECT_EQ(bestWidthFromBox(0, false), 0);
    EXPECT_EQ(bestWidthFromBox(33.9, true), -33);
    const int steps = editor.undoCount();
    // With a caret in 1,0 the callback gets the table and that one cell as a row and column pair.
    // It changes the width of both, and returning true keeps all of it as one undo step.
    ASSERT_TRUE(changeTable(editor, inCell(1, 0), [](RichTable& t, const std::vector<std::pair<int, int>>& cells) {
        t.bestWidth = bestWidthFromBox(50, true);
        t.cellPadding = 4;
        for (const auto& [r, c] : cells)
            t.cell(r, c).bestWidth = bestWidthFromBox(120, false);
        return true;
    }));
    EXPECT_EQ(editor.undoCount(), steps + 1);
    EXPECT_EQ(table().bestWidth, -50);
    EXPECT_EQ(table().cell(1, 0).bestWidth, 120);
    // Clearing the cell background keeps the picture, shown as colour only.
    const Picture picture = table().cell(1, 0).backPicture;
    ASSERT_FALSE(picture.data.isEmpty());
    ASSERT_TRUE(changeTable(editor, inCell(1, 0), [](RichTable& t, const std::vector<std::pair<int, int>>& cells) {
        return applyBackImageTag(t, cells, 100);
    }));
    EXPECT_EQ(table().cell(1, 0).backStyle, TableBackStyle::ColorOnly);
    EXPECT_EQ(table().cell(1, 0).backPicture.data, picture.data);
    // Loading onto colour-only gives tiled; the style entries; table tags.
    RichTable t(1, 2);
    // Both cells of a table outside the document, so no editor or undo is involved. Tags 0 and 3
    // act on these cells, while 1000, 40 and 101 act on the table itself.
    const std::vector<std::pair<int, int>> both{{0, 0}, {0, 1}};
    EXPECT_FALSE(applyBackImageTag(t, both, 0));  // no picture
    EXPECT_TRUE(applyBackImageTag(t, both, 0, samplePng(4, 4)));
    EXPECT_EQ(t.cell(0, 1).backStyle, TableBackStyle::Tiled);
    EXPECT_TRUE(applyBackImageTag(t, both, 3));
    EXPECT_EQ(t.cell(0, 0).backStyle, TableBackStyle::Stretched);
    EXPECT_TRUE(applyBackImageTag(t, both, 1000, samplePng(4, 4)));
    EXPECT_EQ(t.backStyle, TableBackStyle::Tiled);
    EXPECT_TRUE(applyBackImageTag(t, both, 40));
    EXPECT_EQ(t.backStyle, TableBackStyle::Centered);
    EXPECT_TRUE(applyBackImageTag(t, both, 101));
    EXPECT_EQ(t.backStyle, TableBackStyle::ColorOnly);
    EXPECT_FALSE(applyBackImageTag(t, both, 2000));
}

TEST_F(DocumentFormatting, DocumentFieldsAreOneUndoStepAndLayOutEverything)
{
    DocumentFields fields = doc.fields;
    const DocumentFields original = fields;
    fields.leftMargin = fields.rightMargin = fields.topMargin = fields.bottomMargin = 5;
    fields.backColor = RGBColor(1, 2, 3);
    ASSERT_TRUE(editor.setFields(fields, EditPlace{}));
    // Setting equal fields is refused. That the single undo below reaches the original shows no
    // step was added for it.
    EXPECT_FALSE(editor.setFields(fields, EditPlace{}));
    EXPECT_EQ(doc.fields, fields);
    // No changed range of items is reported: margins affect every line, so there is no part a view
    // could lay out alone.
    EXPECT_FALSE(editor.lastChange().has_value());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(doc.fields, original);
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(doc.fields, fields);
}

TEST_F(DocumentFormatting, ListsAppliedRemovedAndLevelled)
{
    const QString original = itemsDump(doc);
    const std::optional<EditSelection> listed = applyList(editor, range(2, kPlain + 2), defaultNumberedList());
    ASSERT_TRUE(listed);
    // The selection moves with the markers put before it.
    EXPECT_EQ(listed->anchor.pos, 3);
    // Each marker takes one position. The anchor has one marker before it and moves from 2 to 3,
    // the caret has two and moves from 21 to 23.
    EXPECT_EQ(listed->caret.pos, kPlain + 4);
    EXPECT_EQ(currentListNo(doc, *listed), doc.style.findListStyle(defaultNumberedList()));
    ASSERT_TRUE(changeListLevel(editor, *listed, 1));
    EXPECT_EQ(doc.items[0].level, 1);
    // Fails only when the call reports a change and the level is not 0, so stopping at 0 and
    // refusing the step of -5 from level 1 are both accepted.
    EXPECT_FALSE(changeListLevel(editor, *listed, -5) && doc.items[0].level != 0);
    const std::optional<EditSelection> removed = removeList(editor, *listed);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->anchor.pos, 2);
    // With the markers gone the text starts its paragraphs again. The list style that stayed in
    // the sheet is not part of this dump.
    EXPECT_EQ(itemsDump(doc), original);
}

TEST_F(DocumentFormatting, GroupsReportTheWholeRangeTheyChanged)
{
    editor.beginGroup();
    ASSERT_TRUE(editor.insertText(EditPlace{{}, 0}, QStringLiteral("A"), 0));
    // Measured after the "A" went in, which moved the end by one; taken earlier it would fall one
    // short of the end.
    const int last = levelLength(doc.items);
    ASSERT_TRUE(editor.insertText(EditPlace{{}, last}, QStringLiteral("Z"), 0));
    editor.endGroup();
    const auto change = editor.lastChange();
    ASSERT_TRUE(change);
    // The range counts items, from first up to but not including newEnd, so it also takes in the
    // untouched items between the two inserts.
    EXPECT_EQ(change->first, 0);
    EXPECT_EQ(change->newEnd, doc.items.count());
}

TEST_F(DocumentFormatting, TablePartsSelected)
{
    const auto whole = selectTablePart(doc, inCell(1, 1), TablePart::Table);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->anchor.path.empty());
    // The selection lies one level up, in the list holding the table, where a whole table takes
    // one position whatever its size.
    EXPECT_EQ(whole->caret.pos - whole->anchor.pos, 1);
    const auto rows = selectTablePart(doc, inCell(1, 1), TablePart::Rows);
    ASSERT_TRUE(rows);
    const TableTarget target = tableTarget(doc, *rows);
    EXPECT_EQ(target.selectedCells.size(), 3u);  // 1,0 1,1 1,2 (the row span reaches into row 2)
    const auto columns = selectTablePart(doc, inCell(0, 2), TablePart::Columns);
    ASSERT_TRUE(columns);
    EXPECT_EQ(tableTarget(doc, *columns).selectedCells.size(), 2u);  // 0,2 and 1,2
    const auto cell = selectTablePart(doc, inCell(2, 0), TablePart::Cell);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->caret.pos, 8);  // "Cell 2,0"
}

// Bold, centre, an indent, line spacing 150 % and a merged cell written as
// RTF and opened by LibreOffice (soffice, converting to HTML), the HTML read
// with Python's html.parser: each of them shows.
TEST(DocumentFormattingOutside, LibreOfficeShowsTheFormattingInOurRtf)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    RichDocument doc;
    doc.items.addParagraph(QStringLiteral("Plain and bold words"), 0);
    doc.items.addParagraph(QStringLiteral("A centred paragraph"), 0);
    doc.items.addParagraph(QStringLiteral("An indented paragraph"), 0);
    doc.items.addParagraph(QStringLiteral("A paragraph with wide lines, long enough to wrap at least once here."), 0);
    RichItem tableItem = RichItem::makeTable(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            tableItem.table->cell(r, c).items[0].text = QStringLiteral("cell %1%2").arg(r).arg(c);
    doc.items.append(std::move(tableItem), true, 0);
    doc.items.addParagraph(QStringLiteral("End"), 0);
    DocumentEditor editor(doc);
    auto at = [](int from, int to) { return EditSelection{EditPlace{{}, from}, EditPlace{{}, to}}; };
    // Paragraph starts: 20 characters and a break put the second at 21, 19 and a break put the
    // third at 41, 21 and a break put the fourth at 63.
    const int second = 21, third = second + 20, fourth = third + 22;
    ASSERT_TRUE(applyTextChange(editor, at(10, 14), setFontFlag(FontFlag::Bold, true)));
    ASSERT_TRUE(applyParaChange(editor, at(second + 1, second + 1), setAlignment(ParaAlignment::Center)));
    ASSERT_TRUE(applyParaChange(editor, at(third + 1, third + 1), changeLeftIndent(48)));
    ASSERT_TRUE(applyParaChange(editor, at(fourth + 1, fourth + 1), setLineSpacing(150)));
    // Looked up after the edits, because bold cut the first paragraph into three items and so
    // moved the table from index 4 to 6.
    int table = 0;
    while (doc.items[table].kind != ItemKind::Table)
        ++table;
    const EditSelection cells{EditPlace{{CellStep{table, 0, 0}}, 0}, EditPlace{{CellStep{table, 0, 1}}, 0}};
    ASSERT_TRUE(mergeCells(editor, cells));

    QTemporaryDir dir;
    QFile rtf(dir.filePath("formatted.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(saveRichRtf(doc));
    rtf.close();
    // A profile of its own keeps the conversion away from the user's LibreOffice settings and from
    // an instance already running, which would hold the usual profile.
    QTemporaryDir profile;
    const ProgramResult converted = RunProgram(
        {"soffice", ("-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()).toStdString(),
         "--headless", "--convert-to", "html", "--outdir", dir.path().toStdString(), rtf.fileName().toStdString()});
    ASSERT_EQ(converted.exitCode, 0) << "soffice (Debian libreoffice-writer-nogui) failed";
    // Collects each kind of formatting in a set and prints it sorted on one line. Styles are
    // compared in lower case without spaces, and attribute and CSS forms both count, as HTML can
    // say the same either way. The size of the left margin is not compared, only that it is above
    // 0.
    const char* script = R"(
import re
import sys
from html.parser import HTMLParser
found = set()
class Reader(HTMLParser):
    def __init__(self):
        super().__init__()
        self.bold = 0
    def handle_starttag(self, tag, attrs):
        a = {k: (v or '') for k, v in attrs}
        style = a.get('style', '').replace(' ', '').lower()
        if tag in ('b', 'strong') or 'font-weight:bold' in style:
            self.bold += 1
        if a.get('align', '').lower() == 'center' or 'text-align:center' in style:
            found.add('center')
        for part in style.split(';'):
            if part.startswith('margin-left:'):
                amount = re.match(r'[0-9.]*', part[len('margin-left:'):]).group(0)
                if amount and float(amount) > 0:
                    found.add('indent')
            if part in ('line-height:150%', 'line-height:1.5'):
                found.add('spacing150')
        if tag == 'td' and a.get('colspan') == '2':
            found.add('colspan2')
    def handle_endtag(self, tag):
        if tag in ('b', 'strong') and self.bold:
            self.bold -= 1
    def handle_data(self, data):
        if self.bold and 'bold' in data:
            found.add('bold')
Reader().feed(open(sys.argv[1], encoding='utf-8', errors='replace').read())
print(' '.join(sorted(found)))
)";
    const ProgramResult read = RunProgram({"python3", "-c", script, dir.filePath("formatted.html").toStdString()});
    ASSERT_EQ(read.exitCode, 0);
    // Sorting fixes the order of the words, so this one comparison fails if any of the five is
    // missing.
    EXPECT_EQ(read.output, "bold center colspan2 indent spacing150\n");

}

// A refused operation leaves the items as they were, the very objects (a
// view's layout still points at a table's cells), text items cut at the
// selection joined again.
TEST_F(DocumentFormatting, ARefusedOperationKeepsTheItemsObjects)
{
    const QString before = dumpDocument(doc);
    const int count = doc.items.count();
    // The address and not the content: a table replaced by an equal copy would pass the dump
    // comparison, yet leave a layout pointing at the old cells.
    const RichTable* tableObject = doc.items[tableItem].table.get();
    // Positions 21 to 24 lie inside "Plain text, ", so the item is cut at both ends before the
    // callback refuses. The count below shows whether the pieces were joined again.
    EXPECT_FALSE(editor.changeRange(EditPlace{{}, kPlain + 2}, EditPlace{{}, kPlain + 5},
                                    [](RichItems&, int, int) { return false; }));
    EXPECT_FALSE(changeTable(editor, inCell(1, 1), [](RichTable&, const std::vector<std::pair<int, int>>&) { return false; }));
    EXPECT_EQ(dumpDocument(doc), before);
    EXPECT_EQ(doc.items.count(), count);
    EXPECT_EQ(doc.items[tableItem].table.get(), tableObject);
    EXPECT_FALSE(editor.canUndo());
}

}  // namespace
