// The mind maps window with a sample map open: a folder and two maps in the
// tree, a dozen blocks joined by connectors of every shape. Written to
// build/screenshots/mindmaps-window.png; the test also checks what shows.
#include "sections/mindmaps/mindmaps_test_support.h"

#include "sections/mindmaps/mindmap_descriptions.h"

#include <QDir>

namespace {

using MindscapeScreenshotTest = MindMapsTest;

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
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/mindmaps-window.png")));
    // The first block's title bar colour shows on the canvas.
    const QImage map = window_->mm->grab().toImage();
    bool found = false;
    for (int y = 0; y < map.height() && !found; y += 2)
        for (int x = 0; x < map.width() && !found; x += 2)
            found = map.pixel(x, y) == QColor(0xFF, 0xE0, 0x8A).rgb();
    EXPECT_TRUE(found);
}

}  // namespace
