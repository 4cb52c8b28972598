// Style records kept once each.
#include "platform/spreadsheet/sheet_style.h"

#include <QHashFunctions>

namespace zentavo::spreadsheet {
namespace {

size_t hashBorder(const SheetBorder& border, size_t seed) {
  return qHashMulti(seed, border.lineStyle, border.colour);
}

}  // namespace

// Equal styles must have equal hashes, so only fields that the comparison looks at may go in. A
// field added to the style can be left out here at the cost of more collisions.
size_t qHash(const SheetStyle& style, size_t seed) {
  const SheetFont& font = style.font;
  seed = qHashMulti(seed, style.numberFormat, static_cast<int>(style.horizontal),
                    static_cast<int>(style.vertical), style.wordBreak, style.flags,
                    style.brushStyle, style.brushForeground, style.brushBackground);
  seed = qHashMulti(seed, font.name, font.size, font.bold, font.italic, font.underline,
                    font.strikeOut, font.charset, font.colour);
  for (const SheetBorder* border : {&style.left, &style.top, &style.right, &style.bottom}) {
    seed = hashBorder(*border, seed);
  }
  return seed;
}

// The default record has to exist from the start, because intern and defaultStyle read the front
// of the list.
SheetStyleTable::SheetStyleTable() { styles_.append(SheetStyle()); }

int SheetStyleTable::intern(const SheetStyle& style) {
  // The default is compared directly because it has no entry in `indexes_`, which lets
  // setDefaultStyle replace it without touching the hash.
  if (style == styles_.front()) return 0;
  const auto found = indexes_.constFind(style);
  if (found != indexes_.constEnd()) return found.value();
  const int index = size();
  styles_.append(style);
  indexes_.insert(style, index);
  return index;
}

void SheetStyleTable::setDefaultStyle(const SheetStyle& style) {
  // Cells at index 0 follow the new default.
  styles_.front() = style;
}

}  // namespace zentavo::spreadsheet
