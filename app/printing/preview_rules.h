// The rules of the print preview, the page setup and the image viewer that
// need no window: the header and footer templates and their place on the
// page, the page strip's geometry, the zoom steps, the picture tiling
// arithmetic, the page setup's margin clamping and samples, and the image
// viewer's scales. The windows (print_prev.h, page_setup_form.h,
// image_view_form.h) call these and tests check them headless.
#pragma once

#include "base/datetime/datetime.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// ---- Header and footer on the printed page.

// The template with, ignoring case, in this order: "[pagenumber]",
// "[pagecount]", "[cr]" (a carriage return), "[tab]" (a tab),
// "[reporttitle]", "[currenttime]" then "[time]" (Now as "hh:nn"),
// "[currentdate]" then "[date]" (Now as "ddd dddddd"). Any other bracketed
// word stays as written.
QString ExpandPageTemplate(const QString& Template, int PageNumber, int PageCount, const QString& ReportTitle,
                           TDateTime Now);

// The top-left corner of a header (above the print area: its top less the
// text height less 10) or a footer (2 below the print area) of TextSize,
// aligned 0 left, 1 centred, 2 right (any other value: left) within the
// print area's width.
QPoint PageTextOrigin(bool Header, int Alignment, const QRect& PrintArea, QSize TextSize);

// ---- The page strip beside the pages.

struct TPageStripGeometry {
    int Scale = 0;           // percent: 76 * 100 / page width
    int ThumbnailWidth = 0;  // page width * Scale / 100
    int RowHeight = 0;       // page height * Scale / 100 + 2
};
// The geometry for pages of PageSize (all zero for an empty page).
TPageStripGeometry PageStripGeometry(QSize PageSize);
// The page (1-based) whose row holds strip y at scroll Offset, or 0 when
// none does (beyond the last page or above the first).
int PageStripRowAt(const TPageStripGeometry& Geometry, int PageCount, int Offset, int Y);

// ---- Zoom of the page view.

// "zoom in": + 5 while below 500; "zoom out": - 5 while above 10.
int PreviewZoomIn(int Zoom);
int PreviewZoomOut(int Zoom);

// ---- Picture tiling.

// The printer's printable area less the margins, in screen pixels. Printable
// is the printable area and PrintableOffset its top-left corner on the
// paper, both in printer dots; Paper the paper in printer dots. Margins are
// millimetres counted from the paper's edges, each made dots as
// mm * dpi * 5 / 127; the unprintable border on each side is taken off the
// margin there, so it is not subtracted twice. The result is scaled by
// ScreenDpi / PrinterDpi; an empty size when either side comes out 0 or
// less, or a resolution is 0.
struct TPrintableArea {
    QSize Paper;
    QRect Printable;
    int PrinterDpi = 0;
};
QSize PrintableSizeInScreenPixels(const TPrintableArea& Printer, int LeftMm, int RightMm, int TopMm, int BottomMm,
                                  int ScreenDpi);

// Columns and rows of tiles of Tile size that a picture of Picture size
// needs (ceilings); zero when any size is empty.
struct TTileGrid {
    int Columns = 0, Rows = 0;
};
TTileGrid TileGrid(QSize Picture, QSize Tile);
// The part of the picture tile (Column, Row) shows: Tile size from the
// tile's corner, the last column and row taking what is left.
QRect TileSourceRect(QSize Picture, QSize Tile, int Column, int Row);

// ---- The page setup dialog.

// A margin text that reads as a whole number below 0 becomes "0", above 600
// "600"; anything else (decimal texts, words) is left as it is.
QString ClampMarginText(const QString& Text);
// The sample of a template, exact case, every occurrence, in this order:
// "[PageNumber]" and "[PageCount]" by "0", "[NoteTitle]" by "Sample Title
// Of Item", "[CurrentDate]" by Now as "dddddd", "[CurrentTime]" by Now as
// "t", "[CurrentDateTime]" by Now as "dddddd t".
QString PageSetupSample(const QString& Template, TDateTime Now);

// ---- The image viewer.

// The scale that fits a Picture whole into a View less 20 pixels each way;
// 1 for an empty picture.
double BestFitScale(QSize View, QSize Picture);
// "Zoom In": + 0.1 unless the scale is 2000 or more; "Zoom Out": - 0.1
// unless it is 0.1 or less.
double ImageZoomIn(double Scale);
double ImageZoomOut(double Scale);
// A right-button move of DeltaUp pixels upwards (last y - y): the scale
// grows by DeltaUp / 100, applied only when the result lies within 0.01 to
// 100; otherwise the scale stays.
double ImageDragScale(double Scale, int DeltaUp);
