// The section windows' toolbar layout and expanded folders (see
// section_layout.h).
#include "sections/finance/frame/section_layout.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"

#include <exception>

// Writes two settings one after the other through the global data module. The toolbar layout has
// its own try block, so a std::exception there is logged and the expanded nodes are still written.
void SaveToolbarsAndExpandedNodes(TBaseSubForm* Window, TNavigatorTree* Tree, const QString& ExpandedNodesKey,
                                  const QString& WindowName)
{
    if (!dm)
        return;
    try {
        dm->SaveToolbarLayout(Window, QStringLiteral("ToolbarOptions"));
    } catch (const std::exception& e) {
        qWarning("The %s window's toolbar layout was not saved: %s", qPrintable(WindowName), e.what());
    }
    dm->SaveTreeExpandedNodes(ExpandedNodesKey, Tree);
}
