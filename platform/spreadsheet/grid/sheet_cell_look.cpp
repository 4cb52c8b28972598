// The look of a cell and the painting of fills, borders and texts.
#include "platform/spreadsheet/grid/sheet_cell_look.h"

#include "foundation/controls/palette.h"
#include "platform/spreadsheet/text_entry.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace zentavo::spreadsheet {
namespace {

// The workbook file's fill patterns (by their number, 2..18) as 4 rows of
// 8 dots that repeat; a set bit is a dot of the foreground colour.
using PatternRows = std::array<unsigned char, 4>;
// Each number is one row, read by sheetFillBrush from its highest bit at the left to its lowest at
// the right. The default sets every dot; kFillMap does not lead there for brush styles 1 to 17,
// which map to 2 to 18.
PatternRows patternOf(int fillPattern) {
  switch (fillPattern) {
    case 2: return {0xAA, 0x55, 0xAA, 0x55};   // 50% grey
    case 3: return {0xDD, 0x77, 0xDD, 0x77};   // 75% grey
    case 4: return {0x88, 0x22, 0x88, 0x22};   // 25% grey
    case 5: return {0xFF, 0xFF, 0x00, 0x00};   // horizontal stripes
    case 6: return {0xCC, 0xCC, 0xCC, 0xCC};   // vertical stripes
    case 7: return {0x33, 0x66, 0xCC, 0x99};   // reverse diagonal stripes
    case 8: return {0xCC, 0x66, 0x33, 0x99};   // diagonal stripes
    case 9: return {0xCC, 0xCC, 0x33, 0x33};   // diagonal crosshatch
    case 10: return {0xFF, 0x33, 0xFF, 0xCC};  // thick diagonal crosshatch
    case 11: return {0xFF, 0x00, 0x00, 0x00};  // thin horizontal stripes
    case 12: return {0x88, 0x88, 0x88, 0x88};  // thin vertical stripes
    case 13: return {0x11, 0x22, 0x44, 0x88};  // thin reverse diagonal
    case 14: return {0x88, 0x44, 0x22, 0x11};  // thin diagonal
    case 15: return {0xFF, 0x88, 0x88, 0x88};  // thin crosshatch
    case 16: return {0x11, 0xAA, 0x44, 0xAA};  // thin diagonal crosshatch
    case 17: return {0x88, 0x00, 0x22, 0x00};  // 12.5% grey
    case 18: return {0x80, 0x00, 0x08, 0x00};  // 6.25% grey
    default: return {0xFF, 0xFF, 0xFF, 0xFF};
  }
}

// Brush style i of the book stands for fill pattern kFillMap[i] of the file.
constexpr std::array<int, 18> kFillMap = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Width counts pixels from the cell's edge inwards. Dashes count pen widths, which are pixels here
// because paintSheetBorder builds every line from 1 pixel strokes.
struct LineShape {
  int width = 0;
  bool twoLines = false;
  QList<qreal> dashes;  // empty: solid
};

// Style 0 and any number outside 1 to 13 give width 0, which paintSheetBorder takes as nothing to
// draw.
LineShape lineShape(int lineStyle) {
  switch (lineStyle) {
    case 1: return {1, false, {}};                              // thin
    case 2: return {2, false, {}};                              // medium
    case 3: return {1, false, {3, 1}};                          // dashed
    case 4: return {1, false, {1, 1}};                          // dotted
    case 5: return {3, false, {}};                              // thick
    case 6: return {3, true, {}};                               // double
    case 7: return {1, false, {1, 2}};                          // hair
    case 8: return {2, false, {4, 2}};                          // medium dashed
    case 9: return {1, false, {4, 2, 1, 2}};                    // dash dot
    case 10: return {2, false, {4, 2, 1, 2}};                   // medium dash dot
    case 11: return {1, false, {4, 2, 1, 2, 1, 2}};             // dash dot dot
    case 12: return {2, false, {4, 2, 1, 2, 1, 2}};             // medium dash dot dot
    case 13: return {2, false, {5, 1, 2, 1}};                   // slanted dash dot
    default: return {0, false, {}};
  }
}

// Looks for a percent sign that acts as a format character, not as literal text: 0.0% counts,
// while 0"%" and 0\% do not. A backslash skips the next character only outside quotes, and an
// unclosed quote hides the rest of the code.
bool isFormatPercent(const QString& code) {
  bool quoted = false;
  for (int i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == u'"') quoted = !quoted;
    else if (!quoted && c == u'\\') ++i;
    else if (!quoted && c == u'%') return true;
  }
  return false;
}

// Fill falls to the left default, since filledText has already repeated the text across the width.
// Justify turns on wrapping even when the cell's own wrap is off.
int textFlags(const SheetCellLook& look) {
  int flags = 0;
  switch (look.horizontal) {
    case HorizontalAlignment::Centre:
    case HorizontalAlignment::CentreAcross: flags |= Qt::AlignHCenter; break;
    case HorizontalAlignment::Right: flags |= Qt::AlignRight; break;
    case HorizontalAlignment::Justify: flags |= Qt::AlignJustify; break;
    default: flags |= Qt::AlignLeft; break;
  }
  switch (look.vertical) {
    case VerticalAlignment::Top:
    case VerticalAlignment::Justify: flags |= Qt::AlignTop; break;
    case VerticalAlignment::Centre: flags |= Qt::AlignVCenter; break;
    case VerticalAlignment::Bottom: flags |= Qt::AlignBottom; break;
  }
  if (look.wrap || look.horizontal == HorizontalAlignment::Justify) flags |= Qt::TextWordWrap;
  return flags;
}

// The text with its fill character repeated (or the whole text, for Fill
// alignment) so that it takes the width.
QString filledText(const SheetCellLook& look, const QFontMetrics& metrics, int width) {
  if (look.horizontal == HorizontalAlignment::Fill && !look.text.isEmpty()) {
    // Only whole copies are used: a text 12 pixels wide in a width of 60 appears 5 times. One
    // wider than the cell appears once and is clipped by paintSheetCell. The lower bound of 1
    // avoids dividing by a zero advance.
    const int one = std::max(1, metrics.horizontalAdvance(look.text));
    return look.text.repeated(std::max(1, width / one));
  }
  if (look.fillPosition < 0 || look.fillPosition >= look.text.size()) return look.text;
  const QChar fill = look.text[look.fillPosition];
  QString rest = look.text;
  // The fill character itself is taken out first, so the count covers all its copies. With a width
  // of 100, a remaining text of 40 and a fill character of 6, the free 60 pixels take 10 copies;
  // without room it disappears.
  rest.remove(look.fillPosition, 1);
  const int free = width - metrics.horizontalAdvance(rest);
  const int count = std::max(0, free / std::max(1, metrics.horizontalAdvance(fill)));
  return rest.insert(look.fillPosition, QString(count, fill));
}

}  // namespace

QFont sheetFont(const SheetFont& font) {
  QFont shown(MapFontFamily(font.name));
  // Qt accepts only point sizes above zero, so a size of 0 or less becomes 1.
  shown.setPointSize(std::max(1, font.size));
  shown.setBold(font.bold);
  shown.setItalic(font.italic);
  shown.setUnderline(font.underline);
  shown.setStrikeOut(font.strikeOut);
  return shown;
}

// An alignment set in the style wins, even while formulas are shown. Only General looks further,
// first at a shown formula and then at the kind of the value, with empty cells going left.
HorizontalAlignment shownHorizontalAlignment(const SheetStyle& style, const SheetCell& cell, bool showFormulas) {
  if (style.horizontal != HorizontalAlignment::General) return style.horizontal;
  if (showFormulas && cell.isFormula()) return HorizontalAlignment::Left;
  switch (cell.value.kind) {
    case SheetValue::Kind::Number: return HorizontalAlignment::Right;
    case SheetValue::Kind::Boolean:
    case SheetValue::Kind::Error: return HorizontalAlignment::Centre;
    default: return HorizontalAlignment::Left;
  }
}

SheetCellLook sheetCellLook(const SheetBook& book, const SheetCell& cell, const QLocale& locale, bool showFormulas) {
  // A style index past the end of the table falls back to style 0 instead of reading outside it.
  const SheetStyle& style = book.styles().at(cell.style < book.styles().size() ? cell.style : 0);
  SheetCellLook look;
  look.font = sheetFont(style.font);
  look.textColour = book.colour(style.font.colour);
  // A shown formula bypasses the number format, so it keeps the font's colour and a fill position
  // of -1.
  if (showFormulas && cell.isFormula()) {
    look.text = cell.formula;
  } else if (!cell.value.isEmpty()) {
    const RenderedValue shown = book.formats().render(cell.value, style.numberFormat, locale);
    look.text = shown.text;
    look.fillPosition = shown.fillPosition;
    // A colour named by the number format overrides the font's colour; a negative one means the
    // format names none.
    if (shown.colour >= 0) look.textColour = book.colour(shown.colour);
  }
  look.horizontal = shownHorizontalAlignment(style, cell, showFormulas);
  look.vertical = style.vertical;
  look.wrap = style.wordBreak;
  look.brushStyle = style.brushStyle;
  // A solid style with a background outside the palette counts as no fill, so paintSheetCell
  // leaves what is beneath. A pattern is painted even when its background is automatic.
  look.filled = style.brushStyle != 0 || style.brushBackground < SheetBook::kPaletteSize;
  look.fillForeground = book.colour(style.brushForeground);
  // An automatic background under a pattern is the paper's white.
  look.fillBackground = style.brushBackground < SheetBook::kPaletteSize ? book.colour(style.brushBackground)
                                                                        : QColor(Qt::white);
  // This order is shared with the side numbers of paintSheetBorder; paintSheetCell passes the
  // array index as the side.
  const SheetBorder* sides[4] = {&style.left, &style.top, &style.right, &style.bottom};
  for (int i = 0; i < 4; ++i) look.borders[i] = {sides[i]->lineStyle, book.colour(sides[i]->colour)};
  return look;
}

QString sheetEditText(const SheetBook& book, const SheetCell& cell, const QLocale& locale) {
  if (cell.isFormula()) return cell.formula;
  const SheetValue& value = cell.value;
  switch (value.kind) {
    case SheetValue::Kind::Empty: return QString();
    case SheetValue::Kind::Boolean: return value.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SheetValue::Kind::Error: return sheetErrorText(value.error);
    case SheetValue::Kind::Text: {
      // A text the entry would read as something else keeps its apostrophe.
      NumberFormatTable scratch;
      // A trial read shows whether the text survives as it is. The text 12 would come back as a
      // number, so the editor gets '12 instead. The scratch table stands in for the book's
      // formats, which must not change here.
      const EnteredCell again = readEntry(value.text, kGeneralFormat, locale, &scratch);
      const bool plain = again.formula.isEmpty() && again.value.kind == SheetValue::Kind::Text &&
                         again.value.text == value.text;
      return plain ? value.text : QStringLiteral("'") + value.text;
    }
    case SheetValue::Kind::Number: break;
  }
  const int format = book.styles().at(cell.style < book.styles().size() ? cell.style : 0).numberFormat;
  // The shown code in this locale decides the form: dates are rendered in their own format, while
  // other numbers are written out in full, so that editing does not round them to the decimals on
  // display.
  const QString code = book.formats().shownCode(format, locale);
  if (isDateFormat(code)) return renderValue(value, code, locale).text;
  QLocale plain = locale;
  plain.setNumberOptions(QLocale::OmitGroupSeparator);
  // 0.25 becomes 25%. Fifteen significant digits hide the noise of binary multiplication: 0.07 *
  // 100 is slightly above 7 but is written as 7.
  if (isFormatPercent(code)) return plain.toString(value.number * 100, 'g', 15) + QLatin1Char('%');
  return plain.toString(value.number, 'g', 15);
}

// Style 0 and numbers outside the map give a plain brush in the background colour; the foreground
// plays no part there.
QBrush sheetFillBrush(int brushStyle, const QColor& foreground, const QColor& background) {
  if (brushStyle <= 0 || brushStyle >= static_cast<int>(kFillMap.size())) return QBrush(background);
  const PatternRows rows = patternOf(kFillMap[static_cast<std::size_t>(brushStyle)]);
  QImage tile(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The four rows repeat twice down the tile, so y 5 uses row 1. Bit 7 belongs to x 0, hence
      // the shift by 7 - x.
      const bool dot = (rows[static_cast<std::size_t>(y % 4)] >> (7 - x)) & 1;
      tile.setPixel(x, y, (dot ? foreground : background).rgb());
    }
  }
  return QBrush(tile);
}

int sheetBorderWidth(int lineStyle) { return lineShape(lineStyle).width; }

// Builds the border from 1 pixel strokes, each one step further into the cell. A double line has
// width 3 with the middle stroke left out, which leaves strokes at offsets 0 and 2.
void paintSheetBorder(QPainter* painter, const QRect& cell, int side, const SheetBorderLook& border) {
  const LineShape shape = lineShape(border.lineStyle);
  if (shape.width == 0 || cell.isEmpty()) return;
  QPen pen(border.colour, 1);
  // Qt's default square caps would lengthen each dash by half a pen width at both ends and close
  // gaps of one pixel.
  pen.setCapStyle(Qt::FlatCap);
  if (!shape.dashes.isEmpty()) pen.setDashPattern(shape.dashes);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(pen);
  for (int i = 0; i < shape.width; ++i) {
    if (shape.twoLines && i == 1) continue;
    switch (side) {
      case 0: painter->drawLine(cell.left() + i, cell.top(), cell.left() + i, cell.bottom()); break;
      case 1: painter->drawLine(cell.left(), cell.top() + i, cell.right(), cell.top() + i); break;
      // QRect's right and bottom are the last pixels inside, so a cell 20 high at top 0 has its
      // medium bottom border on rows 19 and 18.
      case 2: painter->drawLine(cell.right() - i, cell.top(), cell.right() - i, cell.bottom()); break;
      default: painter->drawLine(cell.left(), cell.bottom() - i, cell.right(), cell.bottom() - i); break;
    }
  }
  painter->restore();
}

// Borders come last so that neither the fill nor the text covers them. The clip is undone before
// they are drawn.
void paintSheetCell(QPainter* painter, const QRect& rect, const SheetCellLook& look) {
  if (look.filled) painter->fillRect(rect, sheetFillBrush(look.brushStyle, look.fillForeground, look.fillBackground));
  if (!look.text.isEmpty()) {
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(look.font);
    painter->setPen(look.textColour);
    const QRect textRect = rect.adjusted(2, 1, -2, -1);
    // Measured for the painter's own device, because filledText compares these advances with a
    // width in that device's units.
    const QFontMetrics metrics(look.font, painter->device());
    painter->drawText(textRect, textFlags(look), filledText(look, metrics, textRect.width()));
    painter->restore();
  }
  for (int side = 0; side < 4; ++side) paintSheetBorder(painter, rect, side, look.borders[static_cast<std::size_t>(side)]);
}

}  // namespace zentavo::spreadsheet
