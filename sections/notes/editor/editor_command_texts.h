// The plain rules behind the rich-text editor's own insert commands, kept
// apart from the window so they are checked without a screen: the date and
// time stamps (the data module's format lists and the chosen format of each,
// shared by every editor for the run), the contact field markers, the quick
// bullet and smiley palettes' cells, the horizontal lines' widths and the
// template messages. rich_edit_commands.h turns them into actions.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <optional>

// The chosen date and time format indices; 0 at every program start.
struct TStampChoice {
    int DateIndex = 0;
    int TimeIndex = 0;
};
TStampChoice& StampChoice();

// Formats[Index] applied to When; nothing when Index is outside the list.
std::optional<QString> StampText(const QStringList& Formats, int Index, TDateTime When);
// "Date And Time": the date text, a space and the time text; nothing when
// either index is outside its list.
std::optional<QString> DateAndTimeText(const QStringList& DateFormats, const QStringList& TimeFormats,
                                       const TStampChoice& Choice, TDateTime When);

// The contact field names of the field marker menu, in their order, and the
// marker a name inserts ("{" + name + "}").
const QStringList& FieldMarkerNames();
QString FieldMarkerText(const QString& Name);

// The quick bullet palette: 7 columns by 7 rows; the bullet of a cell.
inline constexpr int kQuickBulletColumns = 7;
inline constexpr int kQuickBulletRows = 7;
inline constexpr int QuickBulletIndex(int Column, int Row) { return Column + Row * kQuickBulletColumns; }
// The smiley palette: 10 columns by 6 rows of 32 x 32 cells.
inline constexpr int kSmileyColumns = 10;
inline constexpr int kSmileyRows = 6;
inline constexpr int SmileyIndex(int Column, int Row) { return Column + Row * kSmileyColumns; }
// "System/Smilies/Image_NNN.png" of the program folder for palette cell k
// (NNN = k + 1 as three digits).
QString SmileyFile(int Index);

// The widths of the five horizontal line commands, 1 to 5.
inline constexpr int kLineWidths[5] = {1, 2, 3, 5, 9};

// The template messages.
QString TemplateUnreadableMessage();
QString TemplateGoneMessage(const QString& FileName);
