// Opening, creating, converting and closing the main database (see dm.h).
#include "app/datamodule/dm.h"

#include <QWidget>

bool Tdm::CloseSectionWindows(bool IncludeHome)
{
    static constexpr int order[] = {0, 9, 3, 2, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12};
    for (int code : order) {
        if (code == 0 && !IncludeHome)
            continue;
        QPointer<QWidget>& window = SectionWindows[code];
        if (!window)
            continue;
        if (!window->close())
            return false;
        saveToolbarLayoutOf(window);
        delete window.data();
    }
    return true;
}
