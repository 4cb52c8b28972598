// GetScrollBarInfoSafe on Qt scroll areas (see scroll_bar_info.h).
#include "foundation/controls/scrolling/scroll_bar_info.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

bool GetScrollBarInfoSafe(QWidget* Window, int ObjectId, TScrollBarInfo& Info)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(Window);
    if (area == nullptr || (ObjectId != OBJID_HSCROLL && ObjectId != OBJID_VSCROLL)) {
        Info.rgstate[0] = STATE_SYSTEM_INVISIBLE;
        return false;
    }
    QScrollBar* bar = ObjectId == OBJID_HSCROLL ? area->horizontalScrollBar() : area->verticalScrollBar();
    // The area shows or hides the bar's container; the bar counts as shown
    // when it and every window up to the area are not hidden.
    const bool shown = bar != nullptr && bar->isVisibleTo(area) && !area->isHidden();
    Info.rcScrollBar = bar != nullptr ? QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()) : QRect();
    Info.rgstate[0] = shown ? 0u : STATE_SYSTEM_INVISIBLE;
    return true;
}
