// The 43 columns of the contacts list without a screen: each column's
// caption, width, alignment, visibility at first and hint; the text an entry
// shows in it (dates in the short form, the age, the due texts of the
// anniversary and the birthday); the dates moved into this year with their
// day counts; and the comparison the header's sort uses (text through the
// program's collation service, dates, due and age numerically).
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <functional>

struct TContactNodeData;

inline constexpr int kContactColumnCount = 43;
// The columns named by the code.
enum TContactColumn {
    ccFlag = 0,
    ccFileAs = 1,
    ccCompanyName = 2,
    ccTelephone = 3,
    ccWebPage = 4,
    ccMailAddress = 5,
    ccAnniversaryThisYear = 21,
    ccAnniversaryDate = 22,
    ccAnniversaryDue = 23,
    ccBirthdayThisYear = 24,
    ccAgeToday = 25,
    ccBirthDate = 26,
    ccBirthdayDue = 27,
};

struct TContactColumnInfo {
    const char* Caption;
    int Width;
    bool Visible;  // before any setting
    bool RightAligned;
    const char* Hint;  // empty for none
};

// Column 0 .. 42 (clamped).
const TContactColumnInfo& ContactColumnInfo(int Column);
// The picture of column 0's header in ImageListSmall.
inline constexpr int kContactFlagHeaderImage = 446;

// "Due today.", "Due tomorrow.", "Due in N days.", "Due yesterday.",
// "Over by N days.".
QString ContactDueText(int Days);

// The this-year dates and the day counts of Entry from its Anniversary and
// Birthday, with Today a whole day; left at 0 for a date of 1 or less.
void ComputeContactDates(TContactNodeData& Entry, TDateTime Today);

// The flag marker name of a flag id (the data module's GetFlagName).
using TContactFlagNameLookup = std::function<QString(int FlagId)>;

// The text Entry shows in Column. Column 0 looks the flag name up once and
// keeps it in Entry.FlagName.
QString ContactCellText(TContactNodeData& Entry, int Column, const TContactFlagNameLookup& FlagName);

// The program's text order for list sorting: the collation service, case
// ignored. -1, 0 or 1.
int CompareContactText(const QString& A, const QString& B);
// The header sort's comparison of two entries by Column: -1, 0 or 1.
int CompareContactColumn(TContactNodeData& A, TContactNodeData& B, int Column, const TContactFlagNameLookup& FlagName);
