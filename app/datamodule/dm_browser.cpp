// The data module's side of the program's own browser (see dm.h, "The
// program's own browser").
#include "app/datamodule/dm.h"
#include "app/datamodule/browser_slice.h"

#include <QAction>
#include <QMenu>

void Tdm::SetBrowserSlice(std::unique_ptr<TBrowserSlice> Slice)
{
    if (FBrowser)
        FBrowser->CloseBrowsers();
    FBrowser = std::move(Slice);
}

void Tdm::RegisterSliceAction(QAction* Action)
{
    if (!Action || FSliceActions.contains(Action))
        return;
    FSliceActions << Action;
    // The Tools menu's stand-in for the command becomes the command.
    if (!ToolsSubmenuItem)
        return;
    for (QAction* item : ToolsSubmenuItem->actions())
        if (item != Action && item->objectName() == Action->objectName()) {
            ToolsSubmenuItem->insertAction(item, Action);
            ToolsSubmenuItem->removeAction(item);
            delete item;
            return;
        }
}
