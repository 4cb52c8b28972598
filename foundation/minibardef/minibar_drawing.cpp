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

}  // namespace minibar
