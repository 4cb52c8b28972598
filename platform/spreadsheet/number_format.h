// Number formats: the file format's built-in formats under their indexes,
// custom format strings under new indexes, and the renderer that turns a
// cell value into the text the grid shows, through a locale's separators
// and names.
#pragma once

#include "platform/spreadsheet/sheet_cell.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace zentavo::spreadsheet {

inline constexpr int kGeneralFormat = 0;
inline constexpr int kTextFormat = 49;
inline constexpr int kFirstCustomFormat = 164;

// What a format makes of a value.
struct RenderedValue {
  QString text;
  // A colour the format names: a palette index 0..55, or -1 for none.
  int colour = -1;
  // Where the fill character repeats to the cell's width, or -1; the
  // character itself is at that position in `text` once.
  int fillPosition = -1;
};

// The colour names a format may give in brackets, as palette indexes.
int formatColourIndex(const QString& name);

// Renders `value` through the format string `code` ("General" for General).
RenderedValue renderValue(const SheetValue& value, const QString& code, const QLocale& locale);

// Whether a format string shows dates or times.
bool isDateFormat(const QString& code);

// The serial day number of a date and time (days since 1899-12-30).
double serialFromDateTime(int year, int month, int day, int hours, int minutes, double seconds);

class NumberFormatTable {
 public:
  NumberFormatTable();

  // The format string under `index`, or "General" for an unknown index.
  QString code(int index) const;
  bool contains(int index) const;
  // Returns the index of `code`, adding it under a new index from 164 on
  // when it is not known yet.
  int add(const QString& code);
  // Adds `code` under a given index, as a workbook file names it.
  void set(int index, const QString& code);

  // The code format `index` renders with under `locale`: the built-in
  // short dates (14, 22 and the East Asian ones) follow the locale's short
  // date, every other code is the stored one.
  QString shownCode(int index, const QLocale& locale) const;
  RenderedValue render(const SheetValue& value, int index, const QLocale& locale) const {
    return renderValue(value, shownCode(index, locale), locale);
  }

  // The format string of a built-in format, or an empty text when `index`
  // is not one of them (0..49).
  static QString builtInCode(int index);

 private:
  QList<QString> codes_;  // index i holds the code of format i, or empty
};

}  // namespace zentavo::spreadsheet
