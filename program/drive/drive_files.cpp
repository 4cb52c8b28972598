// The driver's "files" command: the Files Explorer (F10) worked as a user
// works it. "files open" presses F10 on the MiniBar; the others act on the
// shown window, which becomes the active one (so "screenshot" takes it).
//
//   files open                 F10 pressed; prints the state
//   files folder PATH          PATH browsed to (as chosen in the tree)
//   files list                 "FILES <count> folder=<path>", then one
//                              "ENTRY <name>|folder|file|<size text>" per row
//   files select NAME[|NAME..] the entries selected (the first current)
//   files command NAME         the window's action NAME (actCut, actPaste,
//                              actViewDetails, ...) triggered when enabled;
//                              "FILESCOMMAND NAME disabled" when it is not
//   files rename TEXT          the selected entry renamed in place to TEXT
//   files openitem             the current entry opened (a double click)
//   files sort COLUMN asc|desc the details' column header clicked into order
//   files splitter LEFT TREE   the two splitters dragged to those sizes
//   files tab preview|links    the preview's tab chosen
//   files links                "FILELINKS <count> linkid=<id>", then
//                              "FILELINK <title>" per linked item
//   files close                the window closed as its title bar does
// Every command but list and links ends with
// "FILESTATE folder=<path> view=<n> thumbs=<n> known=0|1 folders=0|1
// sort=<column> desc=0|1 preview=<none|text|picture|nopreview>
// scale=<percent> status=<text>".
#include "program/drive/drive.h"

#include "app/links/related_links_list.h"
#include "tools/desktop/files/explorer_listing.h"
#include "tools/desktop/files/explorer_picture_view.h"
#include "tools/desktop/files/files_explorer.h"
#include "tools/minibar/small_main.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <cmath>

namespace {

TFilesExplorer* shownFilesExplorer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* explorer = dynamic_cast<TFilesExplorer*>(window); explorer && explorer->isVisible())
            return explorer;
    return nullptr;
}

void printFilesState(TDriveContext& Context, TFilesExplorer& Explorer)
{
    const TExplorerSettings s = Explorer.CurrentSettings();
    Context.Print(QStringLiteral("FILESTATE folder=%1 view=%2 thumbs=%3 known=%4 folders=%5 sort=%6 desc=%7 "
                                 "preview=%8 scale=%9 status=%10")
                      .arg(Explorer.CurrentFolder())
                      .arg(s.ViewStyle)
                      .arg(s.ThumbSize)
                      .arg(s.ShowOnlyKnownFiles ? 1 : 0)
                      .arg(s.ShowFoldersInListing ? 1 : 0)
                      .arg(s.SortColumn)
                      .arg(s.SortDescending ? 1 : 0)
                      .arg(Explorer.PreviewState())
                      .arg(std::lround(Explorer.ivDoodle->Scale() * 100))
                      .arg(Explorer.StatusText()));
}

void printFilesList(TDriveContext& Context, TFilesExplorer& Explorer)
{
    const auto& entries = Explorer.ListModel->Entries();
    Context.Print(QStringLiteral("FILES %1 folder=%2").arg(entries.size()).arg(Explorer.CurrentFolder()));
    for (const TExplorerEntry& entry : entries)
        Context.Print(QStringLiteral("ENTRY %1|%2|%3")
                          .arg(entry.Name, entry.IsFolder ? QStringLiteral("folder") : QStringLiteral("file"),
                               ExplorerSizeText(entry)));
}

void printFileLinks(TDriveContext& Context, TFilesExplorer& Explorer)
{
    TRelatedLinksList& list = *Explorer.vstFileLinks;
    QStringList titles;
    for (int header = 0; header < list.HeaderCount(); ++header)
        for (int row = 0; row < list.RowCount(header); ++row)
            titles << list.Row(header, row)->Title;
    Context.Print(QStringLiteral("FILELINKS %1 linkid=%2").arg(titles.size()).arg(Explorer.LinkId));
    for (const QString& title : titles)
        Context.Print(QStringLiteral("FILELINK ") + title);
}

}  // namespace

ZT_DRIVE_COMMAND(files)
{
    const QString verb = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("open")) {
        TSmallMain* bar = Context.MainForm();
        if (!bar)
            return Context.Fail(QStringLiteral("files open: the MiniBar is gone"));
        QApplication::setActiveWindow(bar);
        QTest::keyClick(bar, Qt::Key_F10);
        QApplication::processEvents();
    }
    TFilesExplorer* explorer = shownFilesExplorer();
    if (!explorer)
        return Context.Fail(QStringLiteral("files: the Files Explorer is not shown"));
    QApplication::setActiveWindow(explorer);
    if (verb == QLatin1String("open")) {
    } else if (verb == QLatin1String("folder")) {
        explorer->BrowseTo(rest);
    } else if (verb == QLatin1String("list")) {
        return printFilesList(Context, *explorer);
    } else if (verb == QLatin1String("select")) {
        explorer->SelectNames(rest.split(QLatin1Char('|')));
        explorer->ctlListView->setFocus();
    } else if (verb == QLatin1String("command")) {
        auto* action = explorer->findChild<QAction*>(rest);
        if (!action)
            return Context.Fail(QStringLiteral("files command: no action \"%1\"").arg(rest));
        if (!action->isEnabled()) {
            Context.Print(QStringLiteral("FILESCOMMAND %1 disabled").arg(rest));
        } else {
            action->trigger();
            QApplication::processEvents();
        }
    } else if (verb == QLatin1String("rename")) {
        QAbstractItemView* view = explorer->ListStack->currentWidget() == explorer->ctlListDetails
                                      ? static_cast<QAbstractItemView*>(explorer->ctlListDetails)
                                      : static_cast<QAbstractItemView*>(explorer->ctlListView);
        const QModelIndex current = view->currentIndex().siblingAtColumn(ecName);
        if (!current.isValid())
            return Context.Fail(QStringLiteral("files rename: nothing is selected"));
        // What the in-place editor hands over when the user presses Enter.
        explorer->ListModel->setData(current, rest, Qt::EditRole);
        QApplication::processEvents();
        explorer->SelectNames({rest});
    } else if (verb == QLatin1String("openitem")) {
        explorer->OpenSelected();
        QApplication::processEvents();
    } else if (verb == QLatin1String("sort")) {
        bool ok = false;
        const int column = rest.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (!ok || column < 0 || column >= ecColumnCount)
            return Context.Fail(QStringLiteral("files sort needs a column 0 to 3"));
        const bool descending = rest.section(QLatin1Char(' '), 1, 1) == QLatin1String("desc");
        explorer->ctlListDetails->header()->setSortIndicator(column,
                                                             descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else if (verb == QLatin1String("splitter")) {
        bool okLeft = false, okTree = false;
        const int left = rest.section(QLatin1Char(' '), 0, 0).toInt(&okLeft);
        const int tree = rest.section(QLatin1Char(' '), 1, 1).toInt(&okTree);
        if (!okLeft || !okTree)
            return Context.Fail(QStringLiteral("files splitter needs two sizes"));
        const QList<int> outer = explorer->ExSplitter1->sizes();
        explorer->ExSplitter1->setSizes({left, outer[0] + outer[1] - left});
        const QList<int> inner = explorer->ExSplitter2->sizes();
        explorer->ExSplitter2->setSizes({tree, inner[0] + inner[1] - tree});
        Context.Print(QStringLiteral("FILESPLITTERS %1 %2")
                          .arg(explorer->ExSplitter1->sizes().value(0))
                          .arg(explorer->ExSplitter2->sizes().value(0)));
    } else if (verb == QLatin1String("tab")) {
        explorer->PreviewTabs->setCurrentIndex(rest == QLatin1String("links") ? 1 : 0);
    } else if (verb == QLatin1String("links")) {
        return printFileLinks(Context, *explorer);
    } else if (verb == QLatin1String("close")) {
        explorer->close();
        QApplication::processEvents();
        return Context.Print(QStringLiteral("FILES closed"));
    } else {
        return Context.Fail(QStringLiteral("files: unknown command \"%1\"").arg(verb));
    }
    printFilesState(Context, *explorer);
}
