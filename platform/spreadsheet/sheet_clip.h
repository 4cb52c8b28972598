// What a copy of cells carries: the cells of a rectangle with their values,
// formulas and style records, the merged ranges inside it, and the same
// cells as tab-separated text of what they show. The layer's own form is a
// byte stream under its own clipboard type; the text form is what other
// programs read and is written as the tab dialect of comma-separated files
// (fields holding a tab, a line break or a quote are quoted, quotes doubled).
#pragma once

#include "platform/spreadsheet/sheet_page.h"
#include "platform/spreadsheet/sheet_style.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace zentavo::spreadsheet {

inline constexpr char kSheetClipMimeType[] = "application/x-zentavo-sheet-cells";

// A style record with the code of its number format, so that a clip can be
// pasted into another book whose format table differs.
struct SheetClipStyle {
  SheetStyle style;
  QString formatCode;
  bool operator==(const SheetClipStyle& other) const = default;
};

// A cell of the clip at (column, row) from the rectangle's top left corner;
// its style is an index into the clip's styles.
struct SheetClipCell {
  int column = 0;
  int row = 0;
  SheetCell cell;
  bool operator==(const SheetClipCell& other) const = default;
};

struct SheetClip {
  // Where the rectangle was copied from (-1: not known, as for text), so that
  // a pasted formula's relative references move by the distance.
  int originColumn = -1;
  int originRow = -1;
  int columns = 0;
  int rows = 0;
  QList<SheetClipCell> cells;
  QList<SheetClipStyle> styles;
  QList<SheetRect> merged;  // from the top left corner, wholly inside
  QString text;             // the tab-separated form
  bool isEmpty() const { return columns <= 0 || rows <= 0; }
  bool operator==(const SheetClip& other) const = default;
};

// The layer's own form. Decoding refuses (nothing) any stream that is
// damaged or describes more than the page's extent.
QByteArray encodeSheetClip(const SheetClip& clip);
std::optional<SheetClip> decodeSheetClip(const QByteArray& bytes);

// Both forms for the clipboard; the caller owns the result.
QMimeData* sheetClipMimeData(const SheetClip& clip);

QString writeTabSeparated(const QList<QStringList>& rows);
QList<QStringList> readTabSeparated(const QString& text);

}  // namespace zentavo::spreadsheet
