// Cell styles. A `SheetStyle` is the cell-style record the workbook files
// carry (number format, alignments, word break, flags, font, fill and four
// borders); `SheetStyleTable` keeps each distinct record once and hands out
// its index, which is what cells store.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace zentavo::spreadsheet {

// Colour indexes 0..55 name the book's palette; these two are the extra ones.
inline constexpr int kSystemForegroundColour = 56;
inline constexpr int kAutomaticColour = 57;

struct SheetFont {
  QString name = QStringLiteral("Arial");
  int size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charset = 1;
  int colour = kAutomaticColour;
  bool operator==(const SheetFont& other) const = default;
};

struct SheetBorder {
  int lineStyle = 0;  // 0 = none, up to 13
  int colour = kAutomaticColour;
  bool operator==(const SheetBorder& other) const = default;
};

enum class HorizontalAlignment : std::uint8_t {
  General, Left, Centre, Right, Fill, Justify, CentreAcross
};
enum class VerticalAlignment : std::uint8_t { Top, Centre, Bottom, Justify };

struct SheetStyle {
  // Style flags byte: 1 locked; 4 and 8 together ask to shrink to fit.
  static constexpr int kLocked = 1;
  static constexpr int kShrinkA = 4;
  static constexpr int kShrinkB = 8;

  int numberFormat = 0;
  HorizontalAlignment horizontal = HorizontalAlignment::General;
  VerticalAlignment vertical = VerticalAlignment::Bottom;
  bool wordBreak = false;
  int flags = kLocked;
  SheetFont font;
  int brushStyle = 0;  // 0 solid .. 17
  int brushForeground = kAutomaticColour;
  int brushBackground = kAutomaticColour;
  SheetBorder left, top, right, bottom;
  bool operator==(const SheetStyle& other) const = default;
};

size_t qHash(const SheetStyle& style, size_t seed = 0);

// Holds distinct style records. Index 0 is the default style; it can be
// replaced (the book's default style), every other record is immutable, so
// an index once handed out always means the same record.
class SheetStyleTable {
 public:
  SheetStyleTable();

  // Returns the index of `style`, adding the record when it is new.
  int intern(const SheetStyle& style);
  // REQUIRES: 0 <= index < size().
  const SheetStyle& at(int index) const { return styles_[index]; }
  int size() const { return static_cast<int>(styles_.size()); }

  void setDefaultStyle(const SheetStyle& style);
  const SheetStyle& defaultStyle() const { return styles_.front(); }

 private:
  QList<SheetStyle> styles_;
  QHash<SheetStyle, int> indexes_;
};

}  // namespace zentavo::spreadsheet
