// WidePosEx: finding a marker in a wide text from a given position on, for
// the windows that walk a text by calling it again past the last find.
#pragma once

#include <QString>

// The 1-based position of the first occurrence of SubStr in S at or after
// the 1-based Offset, characters compared exactly; the occurrence lies wholly
// inside S. 0 when there is none, when SubStr is empty, when Offset is below
// 1 or when Offset is beyond the length of S.
int WidePosEx(const QString& SubStr, const QString& S, int Offset);
