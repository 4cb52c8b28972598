// Drawing pieces of the MiniBar.
#include "foundation/minibardef/minibar_drawing.h"

#include "foundation/controls/palette.h"
#include "foundation/minibardef/minibar_definition.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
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

constexpr int kGripImage = 26;
constexpr int kShiftedImage = 12;

// The engraved stripes of the move grip in a button's rectangle: two-pixel
// frames every 3 pixels, starting 16 pixels in for the stripes whose top is
// within the first 16 pixels. In the bar picture the stripes stop at the
// button's bottom so that they never reach the next row; the designer draws
// every stripe whose top is not below the button (its bitmap clips them).
void DrawGripStripes(QImage& image, int left, int top, int width, int height, TColor barColor, bool insideOnly) {
  const bool automatic = barColor == kNoColor;
  const TColor first = automatic ? ThemePalette.BtnShadow : Lighten(barColor, -48);
  const TColor second = automatic ? ThemePalette.BtnHighlight : Lighten(barColor, 32);
  QPainter painter(&image);
  const int last = insideOnly ? top + height - 2 : top + height;
  for (int y = top; y <= last; y += 3)
    Frame(painter, y <= top + 16 ? left + 16 : left, y, left + width, y + 2, first, second);
}

// The two drawings of a button differ in a few steps.
struct ButtonStyle {
  bool designer = false;  // the designer's single-state button, else a row of the bar picture
};

// The face of a bordered button: rounded frame in the pen colour, then one
// pixel inside a vertical gradient (rows 0 and 1), the same reversed (row 2)
// or a flat fill (row 3). autoLower is the gradient's bottom colour without a
// face colour.
void DrawFace(QImage& image, int left, int top, int width, int height, int row, TColor faceColor,
              TColor autoLower) {
  if (width < 3 || height < 3) return;
  const bool automatic = faceColor == kNoColor;
  const TColor pen = automatic ? (row == 1 ? ThemePalette.Highlight : ThemePalette.BtnShadow)
                               : Lighten(faceColor, row == 1 ? -100 : -48);
  const TColor flat = automatic ? ThemePalette.BtnFace : faceColor;
  TColor upper = automatic ? ThemePalette.BtnHighlight : Lighten(faceColor, 32);
  TColor lower = automatic ? autoLower : Lighten(faceColor, -32);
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

QFont CaptionFont() {
  QFont font(MapFontFamily(QStringLiteral("Tahoma")));
  font.setPointSize(8);
  return font;
}

// The image and caption of a button placed at (left, top) of image, in state
// row row (always 0 for the designer).
void DrawButtonContent(QImage& image, const TvFormObj& button, int left, int top, int row, TColor barColor,
                       const std::vector<QImage>& images, const QFont& font, ButtonStyle style) {
  QPainter painter(&image);
  painter.setFont(font);
  const bool withCaption = button.DisplayMode == 0 || button.DisplayMode == 2;
  const bool withImage = button.DisplayMode == 1 || button.DisplayMode == 2;
  const QFontMetrics metrics = painter.fontMetrics();
  const int g = withCaption ? metrics.horizontalAdvance(button.Caption) : 0;
  const int h = withCaption ? metrics.height() : 0;
  int t = 0;
  if (withImage && button.ImageNormal >= 0) {
    const int states[] = {button.ImageNormal, button.ImageHot, button.ImageDown, button.ImageDisabled};
    const int i = states[row];
    if (i >= 0 && i < static_cast<int>(images.size())) {
      const QImage& picture = images[static_cast<size_t>(i)];
      // The designer stops at a picture without data; the bar picture skips it.
      if (picture.isNull() && style.designer) return;
      if (!picture.isNull()) {
        const int iw = picture.width();
        const int ih = picture.height();
        int m = 0;
        int o = 0;
        if (i == kGripImage || button.Alignment == 1) {
          m = 3;
          o = i == kGripImage ? 0 : (button.Height - ih) / 2;
          t = iw + 6;
        } else {
          m = (button.Width - iw - g) / 2;
          o = (button.Height - ih) / 2;
          t = iw - 4;
        }
        if (i == kShiftedImage) {
          m += 4;
          o += 4;
        }
        if (i == kGripImage && !style.designer) {
          painter.end();
          DrawGripStripes(image, left, top, button.Width, button.Height, barColor, true);
          painter.begin(&image);
          painter.setFont(font);
        }
        painter.setOpacity(row == 3 && button.NeedsDatabase ? 48 / 255.0 : 1.0);
        painter.drawImage(left + m, top + o, picture);
        painter.setOpacity(1.0);
        if (i == kGripImage && style.designer) {
          painter.end();
          DrawGripStripes(image, left, top, button.Width, button.Height, barColor, false);
          painter.begin(&image);
          painter.setFont(font);
        }
      }
    }
  }
  if (withCaption && !button.Caption.isEmpty() && g < button.Width) {
    const int y = top + (button.Height - h) / 2;
    const int x = button.Alignment == 1 ? left + t : left + t + (button.Width - g) / 2;
    painter.setPen(ToQColor(row == 3 ? ThemePalette.GrayText : ThemePalette.BtnText));
    painter.drawText(QRect(x, y, g + 1, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, button.Caption);
  }
}

// One button in state row row (0..3) of the picture whose rows are rowHeight high.
void DrawButtonInRow(QImage& image, const TvFormObj& button, int row, int rowHeight, TColor barColor,
                     const std::vector<QImage>& images, const QFont& font) {
  const int top = button.Top + row * rowHeight;
  if (button.Bordered == 1)
    DrawButtonFaceRow(image, button.Left, top, button.Width, button.Height, row,
                      button.ButtonColor != kNoColor ? button.ButtonColor : barColor);
  DrawButtonContent(image, button, button.Left, top, row, barColor, images, font, ButtonStyle{});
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
  DrawFace(image, left, top, width, height, row, faceColor, ThemePalette.BtnFace);
}

uint32_t Shade(uint32_t color, int n) {
  return Lighten(color, n);
}

void DrawButtonFace(QImage& image, uint32_t faceColor, const QRect& rect) {
  DrawFace(image, rect.left(), rect.top(), rect.width(), rect.height(), 0, faceColor,
           Lighten(ThemePalette.BtnFace, -16));
}

void RenderBackground(QImage& bitmap, const TMiniBarSettings& bar) {
  if (bitmap.width() != bar.Width || bitmap.height() != bar.Height || bitmap.format() != QImage::Format_ARGB32)
    bitmap = QImage(bar.Width, bar.Height, QImage::Format_ARGB32);
  bitmap.fill(ToQColor(bar.Color == kNoColor ? ThemePalette.BtnFace : bar.Color).rgb());
  DrawBarFrames(bitmap, 0, bar.Height, bar.Color, bar.BorderStyle);
}

void RenderButton(QImage& bitmap, const TvFormObj& button, uint32_t barColor, const std::vector<QImage>& images) {
  const int width = std::max(button.Width, 1);
  const int height = std::max(button.Height, 1);
  if (bitmap.width() != width || bitmap.height() != height || bitmap.format() != QImage::Format_ARGB32)
    bitmap = QImage(width, height, QImage::Format_ARGB32);
  bitmap.fill(ToQColor(barColor == kNoColor ? ThemePalette.BtnFace : barColor).rgb());
  if (button.DisplayMode == -1) return;
  if (button.Bordered == 1) {
    const TColor face = button.ButtonColor != kNoColor ? button.ButtonColor : barColor;
    bitmap.fill(ToQColor(face == kNoColor ? ThemePalette.BtnFace : face).rgb());
    DrawButtonFace(bitmap, face, QRect(0, 0, button.Width, button.Height));
  }
  DrawButtonContent(bitmap, button, 0, 0, 0, barColor, images, CaptionFont(), ButtonStyle{true});
}

QImage RenderBarPicture(const TMiniBarDefinition& definition, const std::vector<QImage>& images) {
  const int width = definition.Bar.Width;
  const int rowHeight = definition.Bar.Height;
  const TColor barColor = definition.Bar.Color;
  QImage picture(width, 4 * rowHeight, QImage::Format_ARGB32);
  picture.fill(ToQColor(barColor == kNoColor ? ThemePalette.BtnFace : barColor).rgb());
  for (int row = 0; row < 4; ++row)
    DrawBarFrames(picture, row * rowHeight, rowHeight, barColor, definition.Bar.BorderStyle);
  const QFont font = CaptionFont();
  for (const TvFormObj& button : definition.Buttons) {
    if (button.DisplayMode == -1) continue;
    for (int row = 0; row < 4; ++row) DrawButtonInRow(picture, button, row, rowHeight, barColor, images, font);
  }
  return picture;
}

int LoadBarPictureFile(const QString& fileName, QImage& picture) {
  if (!QFile::exists(fileName)) return 1;
  QImageReader reader(fileName, "png");
  QImage loaded = reader.read();
  if (loaded.isNull()) return 2;
  // Without an alpha channel the conversion makes every pixel opaque.
  picture = loaded.convertToFormat(QImage::Format_ARGB32);
  return 0;
}

}  // namespace minibar
