// Drawing pieces of the MiniBar.
#include "foundation/minibardef/minibar_drawing.h"

#include "foundation/controls/palette.h"
#include "foundation/minibardef/minibar_definition.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace minibar {
namespace {

// A one-pixel frame: left and top edges in first, right and bottom in second.
void Frame(QPainter& painter, int left, int top, int right, int bottom, TColor first, TColor second) {
  if (right - left < 1 || bottom - top < 1) return;
  painter.setPen(ToQColor(first));
  painter.drawLine(left, top, right - 1, top);
  painter.drawLine(left, top, left, bottom - 1);
  painter.setPen(ToQColor(second));
  painter.drawLine(left, bottom - 1, right - 1, bottom - 1);
  painter.drawLine(right - 1, top, right - 1, bottom - 1);
}

}  // namespace

uint32_t Lighten(uint32_t color, int n) {
  const TColor rgb = ResolveColor(color);
  const auto shift = [n](int channel) { return std::clamp(channel + n, 0, 255); };
  return RGBColor(shift(RedOf(rgb)), shift(GreenOf(rgb)), shift(BlueOf(rgb)));
}

void DrawBarFrames(QImage& image, int top, int height, uint32_t barColor, const QString& borderStyle) {
  if (borderStyle != u"Raised3D") return;
  QPainter painter(&image);
  const int width = image.width();
  if (barColor == kNoColor) {
    Frame(painter, 0, top, width, top + height, ThemePalette.Light3D, ThemePalette.DkShadow3D);
    Frame(painter, 1, top + 1, width - 1, top + height - 1, ThemePalette.BtnHighlight, ThemePalette.BtnShadow);
  } else {
    Frame(painter, 0, top, width, top + height, Lighten(barColor, 48), Lighten(barColor, -64));
    Frame(painter, 1, top + 1, width - 1, top + height - 1, Lighten(barColor, 32), Lighten(barColor, -48));
  }
}

void DrawButtonFaceRow(QImage& image, int left, int top, int width, int height, int row, uint32_t faceColor) {
  if (width < 3 || height < 3) return;
  const bool automatic = faceColor == kNoColor;
  const TColor pen = automatic ? (row == 1 ? ThemePalette.Highlight : ThemePalette.BtnShadow)
                               : Lighten(faceColor, row == 1 ? -100 : -48);
  const TColor flat = automatic ? ThemePalette.BtnFace : faceColor;
  TColor upper = automatic ? ThemePalette.BtnHighlight : Lighten(faceColor, 32);
  TColor lower = automatic ? ThemePalette.BtnFace : Lighten(faceColor, -32);
  if (row == 2) std::swap(upper, lower);
  QPainter painter(&image);
  painter.setPen(ToQColor(pen));
  painter.setBrush(ToQColor(flat));
  painter.drawRoundedRect(QRect(left, top, width - 1, height - 1), 3, 3, Qt::AbsoluteSize);
  const int innerTop = top + 1;
  const int innerHeight = height - 2;
  if (row == 3) {
    painter.fillRect(QRect(left + 1, innerTop, width - 2, innerHeight), ToQColor(flat));
    return;
  }
  const TColor a = ResolveColor(upper);
  const TColor b = ResolveColor(lower);
  for (int y = 0; y < innerHeight; ++y) {
    const auto mix = [&](int from, int to) {
      return innerHeight <= 1 ? from : from + (to - from) * y / (innerHeight - 1);
    };
    painter.setPen(QColor(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b))));
    painter.drawLine(left + 1, innerTop + y, left + width - 2, innerTop + y);
  }
}

}  // namespace minibar
