// The mind maps window with a sample map open: a folder and two maps in the
// tree, a dozen blocks joined by connectors of every shape. Written to
// build/screenshots/mindmaps-window.png; the test also checks what shows.
#include "sections/mindmaps/mindmaps_test_support.h"

#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindscape_pages.h"
#include "foundation/controls/edits/num_edit.h"
#include "foundation/controls/tabset/tabset.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

#include <QDir>
#include <QFile>

namespace {

using MindscapeScreenshotTest = MindMapsTest;

// Starts at the first top-level row and steps with indexBelow, which follows the rows as they are
// laid out on screen. Children of a collapsed branch are left out, so the tree has to be expanded
// before the call; an empty tree gives an empty list.
QStringList treeRows(TMindscapeForm& Window)
{
    QStringList rows;
    TNavigatorTree& tree = *Window.vstMindscapeTree;
    for (QModelIndex index = tree.model()->index(0, 0); index.isValid(); index = tree.indexBelow(index))
        rows << index.data(Qt::DisplayRole).toString();
    return rows;
}

TEST_F(MindscapeScreenshotTest, TheWindowWithASampleMap)
{
    const int top = topFolder();
    const int work = folder(top, QStringLiteral("Work"), 401, 1);
    const int launch = folder(work, QStringLiteral("Product launch"), 402, 1);
    folder(work, QStringLiteral("Team offsite"), 402, 2);
    open();
    select(launch);
    ASSERT_EQ(window_->OpenMapId(), launch);
    const char* titles[] = {"Launch", "Research", "Design", "Build",  "Test",    "Marketing",
                            "Pricing", "Press",   "Website", "Support", "Training", "Review"};
    const TColor32 heads[] = {0xFFFFE08Au, 0xFFB8E0FFu, 0xFFC8F0C0u, 0xFFFFC8C8u};
    TMindscape& canvas = *window_->mm;
    for (int n = 0; n < 12; ++n) {
        // Block 0 sits alone at the top and the other eleven fill rows of four below it. For n = 6
        // the column is 5 % 4 = 1 and the row 5 / 4 = 1, which gives x = 260 and y = 300.
        const int x = n == 0 ? 380 : 40 + ((n - 1) % 4) * 220;
        const int y = n == 0 ? 20 : 150 + ((n - 1) / 4) * 150;
        TmmObjectBase* cell = block(x, y, QString::fromLatin1(titles[n]));
        cell->Width = 150;
        cell->Height = 90;
        cell->TitleBackground = heads[n % 4];
        cell->ShadowVisible = n % 3 == 0;
        LoadPlainDescription(*cell, QStringLiteral("Step %1: %2 tasks").arg(n).arg(QString::fromLatin1(titles[n]).toLower()));
    }
    const int shapes[] = {0, 2, 3, 4, 5};
    // Blocks 1 to 4 hang from block 0 and each later one from the block four before it, so block 9
    // hangs from block 5. Every block but the first gets one incoming line, which makes the 11
    // connectors counted below; n % 5 takes the lines through all five shapes.
    for (int n = 1; n < 12; ++n) {
        TmmObjectBase* from = n <= 4 ? canvas.Cells[0].get() : canvas.Cells[size_t(n - 4)].get();
        TmmConnector* line = from->AddConnector(canvas.Cells[size_t(n)]->InternalId);
        line->ConnectorType = shapes[n % 5];
        line->ToArrowHeadType = 1 + n % 3;
    }
    canvas.ConnectorPointsValid = false;
    ASSERT_TRUE(window_->SaveMindMap());
    window_->ShowNavigatorNode(window_->vstMindscapeTree->FocusedNode()->Data());
    window_->vstMindscapeTree->expandAll();
    QApplication::processEvents();

    EXPECT_EQ(treeRows(*window_), (QStringList{"Zurezuvid", "Work", "Product launch", "Team offsite"}));
    ASSERT_EQ(canvas.Cells.size(), 12u);
    int connectors = 0;
    for (const auto& cell : canvas.Cells)
        connectors += int(cell->Connectors.size());
    EXPECT_EQ(connectors, 11);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelMindscape);
    const QImage shot = window_->grab().toImage();
    // Saving an image does not create missing directories, while mkpath makes the whole path and
    // also succeeds when it is already there.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/mindmaps-window.png")));
    // The first block's title bar colour shows on the canvas.
    const QImage map = window_->mm->grab().toImage();
    // Blocks 0, 4 and 8 share heads[0], so the bar of one of them is enough. Testing every second
    // pixel in both directions still hits an area of at least two by two pixels, and the flag ends
    // both loops at the first match.
    bool found = false;
    for (int y = 0; y < map.height() && !found; y += 2)
        for (int x = 0; x < map.width() && !found; x += 2)
            found = map.pixel(x, y) == QColor(0xFF, 0xE0, 0x8A).rgb();
    EXPECT_TRUE(found);
}

// The open map saved and read again, so every block has its row (the
// pages show only stored blocks).
void saveAndReopen(TMindscapeForm& Window)
{
    ASSERT_TRUE(Window.SaveMindMap());
    // The tests fetch their blocks from Cells again after this call rather than keep pointers from
    // before the reload.
    Window.ShowNavigatorNode(Window.vstMindscapeTree->FocusedNode()->Data());
    QApplication::processEvents();
}

// Room for a whole page: the record tabs' panel tall, the left side wide.
void roomForThePages(const QTemporaryDir& Home)
{
    // Has to run before open(), since the window takes its sizes from this file when it is
    // created. The local QFile is flushed and closed on return, so the whole text is written by
    // then.
    QFile settings(Home.filePath(QStringLiteral("ZentavoSettings.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Zurezuvid]\nPanelCellsNav.height=590\nPanelMindscapeNav.width=270\n");
}

void writeShot(QWidget& Window, const char* Name)
{
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(Window.grab().toImage().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/%1.png").arg(QLatin1String(Name))));
}

TEST_F(MindscapeScreenshotTest, TheBlockPageOfThreeSelectedBlocks)
{
    const int map = folder(topFolder(), QStringLiteral("Holiday"), 402, 1);
    roomForThePages(dir_);
    open();
    window_->resize(1100, 860);
    select(map);
    const char* titles[] = {"Flights", "Hotel", "Packing", "Budget", "Maps"};
    for (int n = 0; n < 5; ++n) {
        TmmObjectBase* cell = block(40 + (n % 3) * 220, 40 + (n / 3) * 190, QString::fromLatin1(titles[n]));
        cell->Width = 160;
        cell->Height = 110;
        LoadPlainDescription(*cell, QStringLiteral("Notes on %1").arg(QString::fromLatin1(titles[n]).toLower()));
    }
    TMindscape& canvas = *window_->mm;
    canvas.Cells[2]->AddConnector(canvas.Cells[0]->InternalId);
    saveAndReopen(*window_);
    ASSERT_EQ(canvas.Cells.size(), 5u);
    for (int n : {0, 1, 2})
        canvas.SetCellSelected(canvas.Cells[size_t(n)].get(), true);
    // Taken after the reload and changed without another save: the page is expected to show the
    // values of the live block, while the stored row is needed for the block to appear at all.
    TmmObjectBase* focused = canvas.Cells[2].get();
    // The three packed parts come apart on the page: the low byte 0x03 as the width 3, the next,
    // 0x09, as Round Rect and the third, 0x04, as the offset 4.
    focused->BorderWidth = 0x00040903u;  // 3 lines, round rectangle, offset 4
    focused->BorderVisible = true;
    focused->ShadowVisible = true;
    focused->ShadowBlur = 6;
    focused->TitleBackground = 0xFFC8F0C0u;
    canvas.FocusedCell = focused;
    window_->RefreshViews();
    QApplication::processEvents();

    TMindscapePages& pages = *window_->Pages;
    EXPECT_EQ(canvas.SelectedCount, 3);
    EXPECT_EQ(pages.velmEdit1->text(), QStringLiteral("Packing"));
    EXPECT_EQ(pages.smBorderStyle->text(), QStringLiteral("Round Rect"));
    EXPECT_EQ(pages.seCellBorderWidth->text(), QStringLiteral("3"));
    EXPECT_EQ(pages.smCellBorderOffset->text(), QStringLiteral("4"));
    // The control shows a ShadowBlur of 6 as 26, not as the number set on the block.
    EXPECT_EQ(pages.gbSharpness->text(), QStringLiteral("26"));
    EXPECT_TRUE(pages.cbShadowVisible->isChecked());
    EXPECT_EQ(pages.seCellWidth->text(), QStringLiteral("160"));
    EXPECT_EQ(pages.seCellLeft->text(), QString::number(focused->Left));
    // isVisibleTo asks whether something between the edit and the window hides it, so a page left
    // behind another tab fails here even though the widget exists.
    EXPECT_TRUE(pages.velmEdit1->isVisibleTo(window_));
    EXPECT_TRUE(pages.velmEdit1->isEnabled());
    writeShot(*window_, "mindmaps-block-panel");
}

TEST_F(MindscapeScreenshotTest, TheLinePageOfAFocusedCurve)
{
    const int map = folder(topFolder(), QStringLiteral("Reading list"), 402, 1);
    roomForThePages(dir_);
    open();
    window_->resize(1100, 860);
    select(map);
    for (int n = 0; n < 3; ++n)
        block(60 + n * 260, 60 + (n % 2) * 200, QStringLiteral("Book %1").arg(n + 1));
    TMindscape& canvas = *window_->mm;
    TmmConnector* curve = canvas.Cells[0]->AddConnector(canvas.Cells[1]->InternalId);
    curve->ConnectorType = 2;
    curve->LineColor = 0xFFC03020u;
    // A fixed end side, 2, must come back as Left, while the start side is left unset and must
    // read Automatic. These values are set before the save, so the checks also cover their trip
    // through the database.
    curve->StaticToPos = true;
    curve->iToPos = 2;
    curve->FromArrowHeadType = 3;
    canvas.Cells[1]->AddConnector(canvas.Cells[2]->InternalId);
    saveAndReopen(*window_);
    ASSERT_EQ(canvas.Cells.size(), 3u);
    canvas.FocusedConnector = canvas.Cells[0]->Connectors[0].get();
    canvas.FocusedConnectorOwner = canvas.Cells[0].get();
    // Index 1 is the Line tab. Events run once so the page is in front before RefreshViews, and
    // once more so the new contents are in place before the checks and the picture.
    window_->RecordTabs->SetTabIndex(1);
    QApplication::processEvents();
    window_->RefreshViews();
    QApplication::processEvents();

    TMindscapePages& pages = *window_->Pages;
    EXPECT_TRUE(pages.rbShapes[1]->isChecked());
    EXPECT_EQ(pages.rbShapes[1]->text(), QStringLiteral("Curve"));
    EXPECT_EQ(pages.smiEndAnchorPos->text(), QStringLiteral("Left"));
    EXPECT_EQ(pages.smiStartAnchorPos->text(), QStringLiteral("Automatic"));
    EXPECT_EQ(pages.smiStartArrowType->text(), QStringLiteral("Square"));
    EXPECT_EQ(pages.seEndArrowheadSize->text(), QStringLiteral("10"));
    EXPECT_TRUE(pages.rbShapes[1]->isVisibleTo(window_));
    EXPECT_TRUE(pages.rbShapes[1]->isEnabled());
    writeShot(*window_, "mindmaps-line-panel");
}

TEST_F(MindscapeScreenshotTest, TheListTabWithChildNodesASelectedBlockAndASearchTerm)
{
    const int map = folder(topFolder(), QStringLiteral("Budget plan"), 402, 1);
    roomForThePages(dir_);
    open();
    window_->resize(1100, 860);
    select(map);
    const char* titles[] = {"Income", "Rent", "Food", "Savings", "Travel"};
    for (int n = 0; n < 5; ++n) {
        TmmObjectBase* cell = block(40 + (n % 3) * 220, 40 + (n / 3) * 190, QString::fromLatin1(titles[n]));
        LoadPlainDescription(*cell, QStringLiteral("Monthly %1").arg(QString::fromLatin1(titles[n]).toLower()));
    }
    TMindscape& canvas = *window_->mm;
    for (int target : {1, 2, 3})
        canvas.Cells[0]->AddConnector(canvas.Cells[size_t(target)]->InternalId);
    canvas.Cells[3]->AddConnector(canvas.Cells[4]->InternalId);
    saveAndReopen(*window_);
    ASSERT_EQ(canvas.Cells.size(), 5u);
    window_->RecordTabs->SetTabIndex(3);
    QApplication::processEvents();
    // The term occurs in block 3 alone: in the title "Savings" and, in this very spelling, in the
    // description "Monthly savings".
    window_->edQuickSearchTerm->setText(QStringLiteral("savings"));
    window_->tbiFindQuickSearchClick(0);
    QApplication::processEvents();

    // The search found block 3, which the list shows selected.
    ASSERT_EQ(canvas.FocusedCell, canvas.Cells[3].get());
    QTreeWidget& list = *window_->vstCells;
    QStringList rows;
    for (int n = 0; n < list.topLevelItemCount(); ++n)
        rows << list.topLevelItem(n)->text(0);
    // Rows come sorted by title, not by the number in front: Food, with number 2, is first. A
    // block has its top-level row even when it is also a child elsewhere, and under Income Food
    // leads again although Rent was connected first.
    EXPECT_EQ(rows, (QStringList{"2: Food", "0: Income", "1: Rent", "3: Savings", "4: Travel"}));
    EXPECT_EQ(list.topLevelItem(1)->childCount(), 3);
    EXPECT_EQ(list.topLevelItem(1)->child(0)->text(0), QStringLiteral("2: Food"));
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_EQ(list.currentItem()->text(0), QStringLiteral("3: Savings"));
    EXPECT_TRUE(list.currentItem()->isSelected());
    EXPECT_TRUE(list.isVisibleTo(window_));
    EXPECT_TRUE(window_->edQuickSearchTerm->isVisibleTo(window_));
    EXPECT_EQ(window_->tbStatusBar()->currentMessage(), QStringLiteral("Selected: 1   Total Cells: 5"));
    writeShot(*window_, "mindmaps-list");
    // The selected row is painted in the highlight colour.
    const QImage shown = list.viewport()->grab().toImage();
    // visualItemRect answers in viewport coordinates, which is why the viewport was grabbed and
    // not the whole list with its frame and header.
    const QRect row = list.visualItemRect(list.currentItem());
    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    int marked = 0;
    // Counts highlight pixels along one line through the middle of the row. Text and other drawing
    // may cover part of it, so more than a quarter suffices: a row 200 wide needs at least 51.
    for (int x = row.left(); x < row.right(); ++x)
        marked += QColor(shown.pixel(x, row.center().y())) == highlight;
    EXPECT_GT(marked, row.width() / 4);
}

}  // namespace
