// The data module's search window command and the list services the
// search window's grid calls (see dm.h, "The search window").
#include "app/datamodule/dm.h"

#include "app/datamodule/query_searcher.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

// Creates the search command, keeps its state in step with the user's rights and the connection,
// and opens a single search window that is reused while it exists. The window is made by class
// name through MakeToolWindow, so this code needs no constructor of it. The two list services at
// the end forward the export and print requests for a list view.
const QString kSearchWindowClass = QStringLiteral("TAllSearchForm");
constexpr int kPermissionAdvancedSql = 21;
constexpr int kPermissionSimpleSearch = 22;

} // namespace

void Tdm::makeSearchActions()
{
    actLaunchQuerySearcher = new QAction(QStringLiteral("Database Search"), this);
    actLaunchQuerySearcher->setObjectName(QStringLiteral("actLaunchQuerySearcher"));
    actLaunchQuerySearcher->setProperty("category", QStringLiteral("Tools"));
    actLaunchQuerySearcher->setProperty("imageIndex", 23);
    actLaunchQuerySearcher->setProperty("helpKeyword", QStringLiteral("Simple Search and Advanced Query"));
    actLaunchQuerySearcher->setShortcut(QKeySequence(Qt::Key_F9));
    actLaunchQuerySearcher->setToolTip(QStringLiteral("Database Search"));
    // Starts disabled and hidden; actLaunchQuerySearcherUpdate reveals it once a user with the
    // right is signed in.
    actLaunchQuerySearcher->setEnabled(false);
    actLaunchQuerySearcher->setVisible(false);
    if (ImageListSmall && 23 < ImageListSmall->Count())
        actLaunchQuerySearcher->setIcon(ImageListSmall->Icon(23));
    FSearchActions << actLaunchQuerySearcher;
    connect(actLaunchQuerySearcher, &QAction::triggered, this, [this] { actLaunchQuerySearcherExecute(); });
    // The Tools menu's stand-in for the command becomes the command.
    if (ToolsSubmenuItem)
        for (QAction* item : ToolsSubmenuItem->actions())
            if (item != actLaunchQuerySearcher && item->objectName() == QLatin1String("actLaunchQuerySearcher")) {
                ToolsSubmenuItem->insertAction(item, actLaunchQuerySearcher);
                ToolsSubmenuItem->removeAction(item);
                // removeAction only takes the item out of the menu and does not free it.
                delete item;
                break;
            }
    ActionUpdates.push_back([this] { actLaunchQuerySearcherUpdate(); });
}

void Tdm::actLaunchQuerySearcherUpdate()
{
    // Either of the two search permissions is enough. Receiving mail or a lost connection greys
    // the command out, while a missing right hides it.
    const bool granted = SignedIn() && (HasPermission(kPermissionAdvancedSql) || HasPermission(kPermissionSimpleSearch));
    actLaunchQuerySearcher->setEnabled(granted && !MailReceiving() && Zentv && Zentv->GetConnected());
    actLaunchQuerySearcher->setVisible(granted);
}

void Tdm::actLaunchQuerySearcherExecute()
{
    if (!QuerySearcher) {
        QuerySearcher = MakeToolWindow(kSearchWindowClass);
        if (!QuerySearcher) {
            DynaMessOK(mkInformation, QStringLiteral("Database Search is not available yet in this version."));
            return;
        }
        // Closing destroys the window, so the next call makes a new one.
        QuerySearcher->setAttribute(Qt::WA_DeleteOnClose);
    }
    QuerySearcher->show();
    if (QuerySearcher->isMinimized())
        QuerySearcher->showNormal();
    QuerySearcher->raise();
    QuerySearcher->activateWindow();
}

// Null when no search window is open or when it is of another class.
TQuerySearcher* Tdm::QuerySearcherWindow() const { return dynamic_cast<TQuerySearcher*>(QuerySearcher.data()); }

// With a hook set, the result is true whatever the hook did; without one it is the export's own
// result.
bool Tdm::CallExportTreeListToCSV(QAbstractItemView* List, int SeparatorKind)
{
    if (!ExportTreeListToCSVHook)
        return ExportTreeListToCSV(List, SeparatorKind);
    ExportTreeListToCSVHook(List, SeparatorKind);
    return true;
}

bool Tdm::CallPrintTreeList(QAbstractItemView* List, int Mode)
{
    return PrintTreeList(List, Mode);
}
