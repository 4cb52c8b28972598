// WidePosEx (see wide_pos.h).
#include "app/csv/wide_pos.h"

// Shifts the 1-based Offset to Qt's 0-based index and the find back again: "b" in "abcb" from 3 is
// sought from index 2, found at index 3 and returned as 4.
int WidePosEx(const QString& SubStr, const QString& S, int Offset)
{
    if (SubStr.isEmpty() || Offset < 1 || Offset > S.size())
        return 0;
    const qsizetype found = S.indexOf(SubStr, Offset - 1, Qt::CaseSensitive);
    return found < 0 ? 0 : int(found + 1);
}
