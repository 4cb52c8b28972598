// The window-free rules of printing and the image viewer (see preview_rules.h).
#include "app/printing/preview_rules.h"

#include "foundation/utils/locale_dates.h"

#include <algorithm>
#include <cmath>

namespace {

// Computes the texts, positions, sizes and scales used in printing, previewing and viewing images,
// from arguments alone and without any kept state. Two template expanders differ on purpose in
// result: the printed text accepts placeholders in any case, the dialog's sample only in exact
// case. The page strip first obtains its geometry and then passes it back to find rows, and tile
// rectangles build on the tile grid in the same way. Sizes that cannot be used give an empty or
// default result, while zoom steps at their limits return the old value.
void replaceIgnoringCase(QString& text, const char* placeholder, const QString& by)
{
    text.replace(QLatin1String(placeholder), by, Qt::CaseInsensitive);
}

void replaceExactly(QString& text, const char* placeholder, const QString& by)
{
    text.replace(QLatin1String(placeholder), by, Qt::CaseSensitive);
}

// Scales are compared with room for the sums of tenths.
constexpr double kScaleSlack = 1e-9;

} // namespace

QString ExpandPageTemplate(const QString& Template, int PageNumber, int PageCount, const QString& ReportTitle,
                           TDateTime Now)
{
    // Replacements run one after another on a copy. The brackets are part of each search text, so
    // "[time]" does not match inside "[currenttime]". For page 3 of 12, "[PageNumber]/[PageCount]"
    // gives "3/12".
    QString text = Template;
    replaceIgnoringCase(text, "[pagenumber]", QString::number(PageNumber));
    replaceIgnoringCase(text, "[pagecount]", QString::number(PageCount));
    replaceIgnoringCase(text, "[cr]", QStringLiteral("\r"));
    replaceIgnoringCase(text, "[tab]", QStringLiteral("\t"));
    replaceIgnoringCase(text, "[reporttitle]", ReportTitle);
    const QString time = FormatDateTimeText(QStringLiteral("hh:nn"), Now);
    replaceIgnoringCase(text, "[currenttime]", time);
    replaceIgnoringCase(text, "[time]", time);
    const QString date = FormatDateTimeText(DateWithDayFormat(true), Now);
    replaceIgnoringCase(text, "[currentdate]", date);
    replaceIgnoringCase(text, "[date]", date);
    return text;
}

QPoint PageTextOrigin(bool Header, int Alignment, const QRect& PrintArea, QSize TextSize)
{
    const int left = PrintArea.left();
    // This is the edge just past the area; QRect::right() would be one less and shift
    // right-aligned text by a pixel.
    const int right = PrintArea.left() + PrintArea.width();
    // Header text ends 10 units above the print area, and footer text starts 2 below it.
    const int top = Header ? PrintArea.top() - TextSize.height() - 10 : PrintArea.top() + PrintArea.height() + 2;
    switch (Alignment) {
    // With an area from 100 to 700 and text 200 wide, the text starts at (100 + 700 - 200) / 2 =
    // 300.
    case 1: return {(left + right - TextSize.width()) / 2, top};
    case 2: return {right - TextSize.width(), top};
    default: return {left, top};
    }
}

TPageStripGeometry PageStripGeometry(QSize PageSize)
{
    TPageStripGeometry geometry;
    if (PageSize.width() <= 0 || PageSize.height() <= 0)
        return geometry;
    // The scale is a whole percentage, rounded down so that the width stays within 76. A page of
    // 800 x 1100 gets 9, a thumbnail 72 wide and a row of 99 + 2 = 101.
    geometry.Scale = 76 * 100 / PageSize.width();
    geometry.ThumbnailWidth = PageSize.width() * geometry.Scale / 100;
    geometry.RowHeight = PageSize.height() * geometry.Scale / 100 + 2;
    return geometry;
}

int PageStripRowAt(const TPageStripGeometry& Geometry, int PageCount, int Offset, int Y)
{
    if (Geometry.RowHeight <= 0)
        return 0;
    const int y = Y + Offset;
    // Negative positions are refused before dividing, since integer division rounds towards zero
    // and would report page 1 for them.
    if (y < 0)
        return 0;
    // With rows of 101, y = 250 gives 2 + 1, page 3. Beyond the last page the result is 0.
    const int page = y / Geometry.RowHeight + 1;
    return page <= PageCount ? page : 0;
}

int PreviewZoomIn(int Zoom)
{
    // The limit is tested before the step: 495 becomes 500, and 500 stays. PreviewZoomOut does the
    // same downwards, from 15 to 10.
    return Zoom < 500 ? Zoom + 5 : Zoom;
}

int PreviewZoomOut(int Zoom)
{
    return Zoom > 10 ? Zoom - 5 : Zoom;
}

QSize PrintableSizeInScreenPixels(const TPrintableArea& Printer, int LeftMm, int RightMm, int TopMm, int BottomMm,
                                  int ScreenDpi)
{
    const int dpi = Printer.PrinterDpi;
    if (dpi <= 0 || ScreenDpi <= 0)
        return {};
    // Times 5 / 127 is division by 25.4 in whole numbers, and 64 bits keep the product from
    // overflowing. 20 mm at 600 dpi is 60000 / 127 = 472 dots.
    auto dots = [dpi](int millimetres) { return static_cast<int>(static_cast<qint64>(millimetres) * dpi * 5 / 127); };
    const QRect& printable = Printer.Printable;
    const int borderLeft = printable.left();
    const int borderTop = printable.top();
    const int borderRight = std::max(0, Printer.Paper.width() - (printable.left() + printable.width()));
    const int borderBottom = std::max(0, Printer.Paper.height() - (printable.top() + printable.height()));
    // Margins count from the paper's edge, and the printable area already leaves out the printer's
    // border, so only the excess is taken off. A 472-dot margin over a 100-dot border costs 372; a
    // margin inside the border costs nothing.
    const int width = printable.width() - std::max(0, dots(LeftMm) - borderLeft) - std::max(0, dots(RightMm) - borderRight);
    const int height =
        printable.height() - std::max(0, dots(TopMm) - borderTop) - std::max(0, dots(BottomMm) - borderBottom);
    if (width <= 0 || height <= 0)
        return {};
    // Printer dots become screen pixels: 4000 dots at 600 dpi are 640 pixels at 96 dpi.
    const auto screen = [&](int value) { return static_cast<int>(static_cast<qint64>(value) * ScreenDpi / dpi); };
    const QSize size(screen(width), screen(height));
    // Rounding down can turn a small positive size into 0, so the result is tested again.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

TTileGrid TileGrid(QSize Picture, QSize Tile)
{
    if (Picture.isEmpty() || Tile.isEmpty())
        return {};
    // Adding the tile size less one rounds up, so a partly filled tile counts: 1000 pixels in
    // tiles of 300 need 4 columns.
    return {(Picture.width() + Tile.width() - 1) / Tile.width(), (Picture.height() + Tile.height() - 1) / Tile.height()};
}

QRect TileSourceRect(QSize Picture, QSize Tile, int Column, int Row)
{
    const int left = Column * Tile.width();
    const int top = Row * Tile.height();
    // Tiles at the right and bottom edges are cut to what is left: column 3 of that picture starts
    // at 900 and is 100 wide. Column and Row must lie inside TileGrid's result.
    return QRect(left, top, std::min(Tile.width(), Picture.width() - left), std::min(Tile.height(), Picture.height() - top));
}

QString ClampMarginText(const QString& Text)
{
    bool whole = false;
    const qlonglong value = Text.trimmed().toLongLong(&whole);
    // Empty text, a lone minus sign or a decimal such as 12.5 is returned as it is, so typing is
    // not disturbed halfway.
    if (!whole)
        return Text;
    if (value < 0)
        return QStringLiteral("0");
    if (value > 600)
        return QStringLiteral("600");
    return Text;
}

QString PageSetupSample(const QString& Template, TDateTime Now)
{
    QString text = Template;
    replaceExactly(text, "[PageNumber]", QStringLiteral("0"));
    replaceExactly(text, "[PageCount]", QStringLiteral("0"));
    replaceExactly(text, "[NoteTitle]", QStringLiteral("Sample Title Of Item"));
    replaceExactly(text, "[CurrentDate]", FormatDateTimeText(QStringLiteral("dddddd"), Now));
    replaceExactly(text, "[CurrentTime]", FormatDateTimeText(QStringLiteral("t"), Now));
    replaceExactly(text, "[CurrentDateTime]", FormatDateTimeText(QStringLiteral("dddddd t"), Now));
    return text;
}

double BestFitScale(QSize View, QSize Picture)
{
    // An empty picture would lead to a division by zero below.
    if (Picture.isEmpty())
        return 1;
    const double w = Picture.width(), h = Picture.height();
    const double sx = (View.width() - 20) / w;
    const double sy = (View.height() - 20) / h;
    // The smaller ratio decides, after 20 pixels are kept free in each direction. The other side
    // is rounded to whole pixels and the scale derived from it: for a 333 x 1000 picture in a 420
    // x 320 view, sy is 0.3, the width 99.9 becomes 100, and the scale is 100 / 333.
    if (sx >= sy)
        return std::min<double>(View.width() - 20, std::round(w * sy)) / w;
    return std::min<double>(View.height() - 20, std::round(sx * h)) / h;
}

double ImageZoomIn(double Scale)
{
    return Scale >= 2000 - kScaleSlack ? Scale : Scale + 0.1;
}

double ImageZoomOut(double Scale)
{
    // Repeated steps of 0.1 are not exact in binary and can end just above 0.1. Without the slack,
    // one more step would bring the scale to almost zero.
    return Scale <= 0.1 + kScaleSlack ? Scale : Scale - 0.1;
}

double ImageDragScale(double Scale, int DeltaUp)
{
    const double scale = Scale + DeltaUp / 100.0;
    // A result outside 0.01..100 is refused, not clamped: from 0.2, a delta of -30 would give
    // -0.1, so the scale stays 0.2.
    return scale >= 0.01 && scale <= 100 ? scale : Scale;
}
