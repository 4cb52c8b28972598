// The editor window's tool panels on the offscreen platform: the Table page
// against the table at the caret (its edge cases as one table of cases), the
// Hyperlinks page with Locate and Copy, the colour bar's clicks, saving a
// cell's background picture (read back by Python's PIL), and the two
// screenshots of the panels.
#include "sections/notes/editor/editor_tool_panel.h"

#include "app/datamodule/theme_colors.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "platform/richtext/edit/document_editing.h"
#include "platform/richtext/probe/samples.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/editor_window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Renders the widget off its current state and writes it below the build folder; the image format
// follows from the extension in Name. A failed save is recorded as a failure but lets the calling
// test go on.
void saveShot(QWidget& Widget, const char* Name)
{
    // Saving an image does not create folders, so the path is made first; mkpath also succeeds
    // when it already exists.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(Widget.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/") + QString::fromLatin1(Name)));
}

// Runs each test against a real, shown editor window on top of the base fixture's settings folder
// and data module. The tests reach the tools through panel, which belongs to form and is valid
// only as long as form lives.
class EditorTools : public EditorWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first because it creates the data module and registers the document
        // classes, which must be there before an editor window is built.
        EditorWindowTest::SetUp();
        form = new TBaseRichEditForm(nullptr);
        form->resize(900, 560);
        form->show();
        // Lets the pending show and resize events run, so that the tests start with widgets laid
        // out at their final size.
        QApplication::processEvents();
        panel = form->ToolPanel;
    }
    void TearDown() override
    {
        // The window goes before the base's TearDown, which destroys the data module and stops the
        // database engine; the reverse order would leave a live window without the module.
        delete form;
        EditorWindowTest::TearDown();
    }
    RichEdit& edit() { return *form->rve; }
    // "Before", a 2 x 2 table, "After"; the caret in cell (Row, Col).
    void tableDocument(int Row = 0, int Col = 1)
    {
        RichDocument& document = edit().document();
        document.items.clear();
        document.items.addParagraph(QStringLiteral("Before"), 0);
        RichItem table = RichItem::makeTable(2, 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                // Emptied first, so that the label added next is the only content of the cell
                // whatever makeTable put there.
                table.table->cell(r, c).items.clear();
                table.table->cell(r, c).items.addParagraph(QStringLiteral("cell %1%2").arg(r).arg(c), 0);
            }
        // The three numbers differ from each other, so a control showing the wrong property's
        // value cannot pass by accident.
        table.table->bestWidth = 300;
        table.table->borderWidth = 2;
        table.table->cellPadding = 3;
        document.items.append(std::move(table));
        document.items.addParagraph(QStringLiteral("After"), 0);
        // The items were changed directly and not through editing commands, so the editor is told
        // to take up the new content before a caret is placed in it.
        edit().documentLoaded();
        // The step names item 1 of the document, the table, because "Before" is item 0 and "After"
        // is item 2; Row and Col then choose the cell.
        edit().setCaret(EditPlace{{CellStep{1, Row, Col}}, 2});
        // Called directly so that the page is filled at once and a test need not wait for the
        // caret's own update.
        form->UpdateTableTools();
    }
    // Needs tableDocument to have run, since it takes item 1 to be the table. It looks the item up
    // on every call, so a read after an undo sees what the document holds then.
    RichTable& table() { return *edit().document().items[1].table; }
    // The target of the item the selection begins with.
    QString jumpTargetOfSelection()
    {
        const auto range = edit().selectionRange();
        // No selection, or a start outside the items of its level, gives an empty target, which
        // then fails the comparison with a row that has one.
        if (!range || !range->level || range->fromItem >= range->level->count())
            return {};
        // For example, with "Links: " of length 7 before a link, a start reported as item 0,
        // offset 7 means the link, so the index moves on to 1. The last item of a level has no
        // right neighbour and is kept.
        int item = range->fromItem;
        // A start where two items meet is reported as the end of the left one.
        if (range->fromOffset >= itemLength((*range->level)[item]) && item + 1 < range->level->count())
            ++item;
        return LinkTargetOf((*range->level)[item]);
    }

    TBaseRichEditForm* form = nullptr;
    TEditorToolPanel* panel = nullptr;
};

TEST_F(EditorTools, OutsideATableEveryControlIsDisabledAndKeepsItsValue)
{
    tableDocument();
    // Shows that the page was live inside the table; without this the disabled state checked below
    // could simply be the starting state.
    ASSERT_TRUE(panel->speTableWidth->isEnabled());
    EXPECT_EQ(panel->speTableWidth->value(), 300);
    EXPECT_EQ(panel->speCellPadding->value(), 3);
    // An empty list of cell steps puts the caret on the document's top level, outside the table.
    edit().setCaret(EditPlace{{}, 2});
    form->UpdateTableTools();
    for (QWidget* control : std::initializer_list<QWidget*>{panel->speTableWidth, panel->speCellPadding,
                                                            panel->cpbCellColor, panel->speCellWidth})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(panel->speTableWidth->value(), 300);
    EXPECT_EQ(panel->speCellPadding->value(), 3);
    // A change arriving now changes nothing.
    panel->ApplyProperty(TTableProperty::TableBorderWidth, 9);
    // The width of 2 set by tableDocument must survive the 9, since with the caret outside there
    // is no table for the change to go to.
    EXPECT_EQ(table().borderWidth, 2);
}

// The table toolbar and the Table page stay shown and follow the caret on
// their own: in a cell they offer the table's commands and values, outside
// every table they are disabled.
TEST_F(EditorTools, TheTableToolbarAndPageFollowTheCaretsTable)
{
    tableDocument();
    ASSERT_TRUE(form->tbrveTable->isVisible());
    // Finds a toolbar action by its object name and gives null when there is none, which is why
    // both results are asserted before use.
    const auto toolbarAction = [this](const char* Name) -> QAction* {
        for (QAction* action : form->tbrveTable->actions())
            if (action->objectName() == QLatin1String(Name))
                return action;
        return nullptr;
    };
    QAction* insertRow = toolbarAction("TableInsertRowsAbove");
    QAction* insertTable = toolbarAction("InsertTable");
    ASSERT_NE(insertRow, nullptr);
    ASSERT_NE(insertTable, nullptr);
    edit().setFocus(Qt::OtherFocusReason);
    // Waits at least 8 times 50 ms, 400 ms in all, and handles events in between, so that an
    // update that runs some time after the caret's move has arrived before the checks.
    const auto settle = [] {
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(50);
            QApplication::processEvents();
        }
    };
    struct TCase {
        const char* where;
        EditPlace place;
        bool inTable;
    };
    // tableDocument leaves the caret in a cell, so the order out, in, out checks both the
    // switching off and the switching on again.
    const TCase cases[] = {{"after the table", EditPlace{{}, 2}, false},
                           {"in cell 1,0", EditPlace{{CellStep{1, 1, 0}}, 1}, true},
                           {"before the table", EditPlace{{}, 0}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.where);
        edit().setCaret(c.place);  // no call of UpdateTableTools: the caret's move runs it
        settle();
        EXPECT_EQ(panel->speTableWidth->isEnabled(), c.inTable);
        EXPECT_EQ(panel->speCellPadding->isEnabled(), c.inTable);
        EXPECT_EQ(insertRow->isEnabled(), c.inTable);
        EXPECT_TRUE(insertTable->isEnabled());
        EXPECT_TRUE(form->tbrveTable->isVisible());
        // The value is compared only inside the table: outside, the boxes keep their last number,
        // so it would say nothing about the caret.
        if (c.inTable) {
            EXPECT_EQ(panel->speTableWidth->value(), 300);
        }
    }
}

// The editor's ruler counts in the unit its window sets: pixels, the unit
// table widths, indents and tabs are kept in.
TEST_F(EditorTools, TheRulerCountsInPixels)
{
    ASSERT_NE(form->RVRuler1, nullptr);
    EXPECT_EQ(form->RVRuler1->units(), RulerUnits::Pixels);
}

TEST_F(EditorTools, WidthBoxesStorePercentPixelsAndAuto)
{
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    };
    // One integer holds all three kinds of width: a percentage is stored negative, so "50%"
    // becomes -50 and is shown as "50 %"; a positive number is pixels; 0 means automatic and is
    // shown as "Auto".
    const Case cases[] = {{"50%", -50, "50 %"}, {"300", 300, "300"}, {"0", 0, "Auto"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tableDocument();
        QLineEdit* line = panel->speTableWidth->findChild<QLineEdit*>();
        // Typing replaces the selected text; without the selection the keys would be added to the
        // width already shown.
        line->selectAll();
        QTest::keyClicks(line, QString::fromLatin1(c.typed));
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(table().bestWidth, c.stored);
        EXPECT_EQ(panel->speTableWidth->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(EditorTools, EachControlChangeIsOneUndoStepOnTheTableOrTheCell)
{
    tableDocument(1, 0);
    // The undo history must start empty, because the loop proves "one step" by finding it empty
    // again after a single undo.
    ASSERT_FALSE(edit().canUndo());
    struct Case {
        TTableProperty property;
        int value;
        std::function<int(const RichTable&)> read;
    };
    const Case cases[] = {
        {TTableProperty::TableBorderWidth, 5, [](const RichTable& T) { return T.borderWidth; }},
        {TTableProperty::CellPadding, 7, [](const RichTable& T) { return T.cellPadding; }},
        {TTableProperty::CellSpacingH, 4, [](const RichTable& T) { return T.cellHSpacing; }},
        {TTableProperty::TableSpacingV, 6, [](const RichTable& T) { return T.borderVSpacing; }},
        {TTableProperty::CellWidth, 80, [](const RichTable& T) { return T.cell(1, 0).bestWidth; }},
        {TTableProperty::CellHeight, 30, [](const RichTable& T) { return T.cell(1, 0).bestHeight; }},
    };
    // Each round sets a value, undoes it and compares with the start: the border width goes from 2
    // to 5 and back to 2. If a control made two steps, canUndo would still be true after the one
    // undo.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.property));
        const int before = c.read(table());
        panel->ApplyProperty(c.property, c.value);
        EXPECT_EQ(c.read(table()), c.value);
        ASSERT_TRUE(edit().undo());
        EXPECT_EQ(c.read(table()), before);
        ASSERT_FALSE(edit().canUndo());
        // The panel works on the cell at the caret, so the caret is put back into cell 1,0 before
        // the next property is applied.
        edit().setCaret(EditPlace{{CellStep{1, 1, 0}}, 2});
    }
    EXPECT_EQ(table().cell(0, 0).bestWidth, 0);
    panel->ApplyColor(TTableProperty::CellColor, RGBColor(200, 0, 0));
    EXPECT_EQ(table().cell(1, 0).color, RGBColor(200, 0, 0));
    EXPECT_EQ(table().cell(0, 0).color, clNone);
    // The page's own values must have followed the change without a call of UpdateTableTools here.
    EXPECT_EQ(panel->Values().cellColor, RGBColor(200, 0, 0));
}

TEST_F(EditorTools, CellBackgroundPicturesLoadClearAndSave)
{
    tableDocument();
    const QString picture = dir.filePath(QStringLiteral("back.png"));
    {
        // The block closes the file at its end, so all bytes are on disk before the panel loads
        // the picture.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(samplePng(12, 8).data);
    }
    panel->AskPictureFile = [&](const QString&) { return picture; };
    using namespace BackImageTag;
    EXPECT_FALSE(panel->BackImageAction(SaveCell)->isEnabled());
    panel->RunBackImage(LoadCell);
    // The caret is in cell 0,1, the default of tableDocument. A first load also sets a style,
    // Tiled, so the picture shows without a further choice.
    EXPECT_EQ(table().cell(0, 1).backStyle, TableBackStyle::Tiled);
    EXPECT_TRUE(panel->BackImageAction(CellTiled)->isChecked());
    EXPECT_TRUE(panel->BackImageAction(SaveCell)->isEnabled());
    panel->RunBackImage(CellCentered);
    EXPECT_EQ(table().cell(0, 1).backStyle, TableBackStyle::Centered);
    panel->RunBackImage(ClearCell);
    EXPECT_EQ(table().cell(0, 1).backStyle, TableBackStyle::ColorOnly);
    // Clearing changes only the style to ColorOnly and keeps the picture's data, which is why
    // SaveCell can still write it below.
    EXPECT_FALSE(table().cell(0, 1).backPicture.isEmpty());
    EXPECT_FALSE(panel->BackImageAction(CellTiled)->isEnabled());

    const QString saved = dir.filePath(QStringLiteral("saved.png"));
    panel->AskSaveFile = [&](const QString& Title, const QString& Suffix) {
        EXPECT_EQ(Title, QStringLiteral("Save Cell Background Image"));
        EXPECT_EQ(Suffix, QStringLiteral("png"));
        return saved;
    };
    panel->RunBackImage(SaveCell);
    // An independent reader confirms the saved file: PNG format and the 12 by 8 pixels of the
    // sample written above.
    EXPECT_EQ(EditorPython(QStringLiteral("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nprint(im.format, *im.size)"),
                           {saved}),
              QStringLiteral("PNG 12 8"));

    // The table's own picture: loaded, saved under its own title.
    panel->RunBackImage(LoadTable);
    EXPECT_EQ(table().backStyle, TableBackStyle::Tiled);
    QString asked;
    panel->AskSaveFile = [&](const QString& Title, const QString&) {
        // The title is kept and compared after the call, so the test also fails if the question
        // was never asked: asked would then still be empty.
        asked = Title;
        return dir.filePath(QStringLiteral("table.png"));
    };
    panel->RunBackImage(SaveTable);
    EXPECT_EQ(asked, QStringLiteral("Save Table Background Image"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("table.png"))));
}

TEST_F(EditorTools, TheHyperlinksListLocateAndCopyAgreeOnOrder)
{
    RichDocument& document = edit().document();
    document.items.clear();
    TextStyle linkStyle = document.style.textStyles[0];
    linkStyle.hyperlink = true;
    linkStyle.color = RGBColor(0, 0, 255);
    const int link = document.style.addTextStyle(linkStyle);
    // Makes a link item; with the empty default tag, the link's target has to come from its
    // visible text.
    auto linkItem = [link](const char* Text, const char* Tag = "") {
        RichItem item = RichItem::makeText(QString::fromLatin1(Text), link);
        item.tag = QString::fromLatin1(Tag);
        return item;
    };
    document.items.addParagraph(QStringLiteral("Links: "), 0);
    document.items.append(linkItem("www.example.com"), false);
    RichItem outer = RichItem::makeTable(1, 2);
    outer.table->cell(0, 0).items.clear();
    outer.table->cell(0, 0).items.append(linkItem("Call", "dialer://555-0100"));
    RichItem inner = RichItem::makeTable(1, 1);
    inner.table->cell(0, 0).items.clear();
    inner.table->cell(0, 0).items.append(linkItem("bo@example.org", "mailto:bo@example.org"));
    outer.table->cell(0, 1).items.clear();
    // The inner table is moved into the outer one, and that into the document, so both must be
    // complete before their move and are not touched afterwards.
    outer.table->cell(0, 1).items.append(std::move(inner));
    document.items.append(std::move(outer));
    document.items.append(linkItem("Tasks", "task://3/7"));
    document.items.append(linkItem("https://secure.example.net/x"));
    document.items.append(linkItem("Wiki", "ftp://files.example.org/"));
    document.items.append(linkItem("telnet:example.org"));
    document.items.append(linkItem("Card", "contact://0/12"));
    edit().documentLoaded();
    form->ToolsTabSet->SetTabIndex(1);
    panel->ShowTab(1);
    form->RefreshHyperlinkList();
    // The rows follow reading order, going into cells and nested tables before the items after
    // them. A row's text depends on the link's kind: "Call" shows its number, "Wiki" its ftp
    // address, and the task and contact links just the word for their kind.
    EXPECT_EQ(panel->RowTexts(), (QStringList{"www.example.com", "555-0100", "bo@example.org", "task",
                                              "https://secure.example.net/x", "ftp://files.example.org/",
                                              "telnet:example.org", "contact"}));
    QTreeWidget* list = panel->vstHyperlinks;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        SCOPED_TRACE(row);
        // LocateFocused works on the current row, so each row is made current before the call.
        list->setCurrentItem(list->topLevelItem(row));
        ASSERT_TRUE(panel->LocateFocused());
        EXPECT_EQ(jumpTargetOfSelection(), panel->Rows()[size_t(row)].target);
    }
    // The loop left its last row selected; it is cleared so that exactly rows 1 and 2 are copied.
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    panel->UpdateHyperlinkActions();
    ASSERT_TRUE(panel->tnaHCopyHyperlink->isEnabled());
    panel->tnaHCopyHyperlink->trigger();
    // The copied rows are joined by CR LF in list order, with no line end after the last.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("555-0100\r\nbo@example.org"));
    form->resize(900, 420);
    QApplication::processEvents();
    saveShot(*form, "rich-editor-links.png");
    // The shot shows the page's rows.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->topLevelItemCount(), 8);
}

TEST_F(EditorTools, ColourBarClicksColourTheSelectionAndMissBetweenCells)
{
    RichDocument& document = edit().document();
    document.items.clear();
    document.items.addParagraph(QStringLiteral("colour me"), 0);
    edit().documentLoaded();
    edit().select(EditPlace{{}, 0}, EditPlace{{}, 6});
    TColorBar* bar = panel->pbColorsDraw;
    // The cases click entries up to 3, so the bar must be wide enough to draw them.
    ASSERT_GT(bar->DrawnCount(), 4);
    const std::vector<TNamedColor>& colours = bar->Colors();
    struct Case {
        int x;
        Qt::MouseButton button;
        int entry;  // -1: nothing happens
    };
    // With 14 pixels a cell, x 53 is 3 * 14 + 11 and still hits entry 3, while x 54 has remainder
    // 12 and falls into the gap; x 13 misses in the same way behind entry 0.
    const Case cases[] = {{1, Qt::LeftButton, 0}, {14 * 3 + 11, Qt::LeftButton, 3}, {14 * 3 + 12, Qt::LeftButton, -1},
                          {14 * 2 + 5, Qt::RightButton, 2}, {13, Qt::RightButton, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Read anew for each case, since earlier hits have changed both options and a miss must
        // leave them as they are at that moment.
        const int32_t textBefore = module->Options.LastItemsTextColor;
        const int32_t backBefore = module->Options.LastItemsTextBackColor;
        QTest::mouseClick(bar, c.button, {}, QPoint(c.x, 8));
        // The selection covers "colour" at the start of the text, so item 0 carries the new style.
        // Its number is read after the click because colouring may give the item another style.
        const int styleNo = edit().document().items[0].styleNo;
        const TextStyle& style = edit().document().style.textStyle(styleNo);
        if (c.entry < 0) {
            EXPECT_EQ(module->Options.LastItemsTextColor, textBefore);
            EXPECT_EQ(module->Options.LastItemsTextBackColor, backBefore);
        } else if (c.button == Qt::RightButton) {
            EXPECT_EQ(TColor(module->Options.LastItemsTextBackColor), colours[size_t(c.entry)].Color);
            EXPECT_EQ(style.backColor, colours[size_t(c.entry)].Color);
        } else {
            EXPECT_EQ(TColor(module->Options.LastItemsTextColor), colours[size_t(c.entry)].Color);
            EXPECT_EQ(style.color, colours[size_t(c.entry)].Color);
        }
    }
    // The scroll buttons move two entries, never below the first.
    EXPECT_FALSE(panel->pbColorsButtLeft->isEnabled());
    panel->pbColorsButtRight->click();
    EXPECT_EQ(bar->FirstVisible, 2);
    EXPECT_TRUE(panel->pbColorsButtLeft->isEnabled());
    panel->pbColorsButtLeft->click();
    // The second click to the left comes when the first entry is already 0 and must leave it
    // there.
    panel->pbColorsButtLeft->click();
    EXPECT_EQ(bar->FirstVisible, 0);
}

TEST_F(EditorTools, ScreenshotOfTheTablePageAndTheColourBar)
{
    tableDocument(1, 1);
    panel->ApplyColor(TTableProperty::CellColor, RGBColor(255, 240, 200));
    panel->ApplyProperty(TTableProperty::TableBorderWidth, 3);
    edit().setCaret(EditPlace{{CellStep{1, 1, 1}}, 2});
    form->UpdateTableTools();
    QApplication::processEvents();
    EXPECT_TRUE(panel->PanelTools_Table->isVisible());
    EXPECT_TRUE(panel->twNoteTextColors->isVisible());
    EXPECT_EQ(panel->speTableBorderWidth->value(), 3);
    saveShot(*form, "rich-editor-tools.png");
    // What the shot holds: the bar's first colour cell and the table page.
    const QImage shot = form->grab().toImage();
    // The picture is of the whole form, so the point is mapped from the bar to the form; x 6 lies
    // within the 12 pixel wide first cell.
    const QPoint barCell = panel->pbColorsDraw->mapTo(form, QPoint(6, 8));
    EXPECT_EQ(shot.pixelColor(barCell), ToQColor(panel->pbColorsDraw->Colors()[0].Color));
    const QPoint pageCorner = panel->PanelTools_Table->mapTo(form, QPoint(0, 0));
    // The page must start to the right of the middle of the editor's width, which shows it stands
    // beside the text.
    EXPECT_GT(pageCorner.x(), edit().width() / 2);
}

}  // namespace
