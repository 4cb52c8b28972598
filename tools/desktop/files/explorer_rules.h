// The Files Explorer's rules that need no screen: how a file is previewed
// and opened by its extension, which entries the file list shows, the
// picture preview's scale (fitting, zoom steps, the wheel and the middle
// button), the selection rectangle's moves and the status and dimension
// texts. The window (files_explorer.h) and its picture view
// (explorer_picture_view.h) call these; nothing here touches a widget.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// How the preview shows a file, by its lower-case extension.
enum class TPreviewKind {
    RichNative,  // ".ztn", ".pln", ".rvf": our own rich form
    RichXml,     // ".xml": the rich-text XML form, else plain text
    PlainText,   // ".txt", ".ini", ".log", ...
    Rtf,         // ".rtf"
    Icon,        // ".ico": the icon at its own size
    Png,         // ".png": with its alpha channel
    Picture,     // anything else: whatever picture format can be read
};
TPreviewKind PreviewKindOf(const QString& FileName);

// What opening a file of the list does, by its lower-case extension.
enum class TOpenAction {
    ZtNote,    // ".ztn", ".pln": a single-note window
    Database,  // ".zt2", ".zt3": opened as the current database
    Desktop,   // anything else: the desktop's program, after the question
};
TOpenAction OpenActionOf(const QString& FileName);

// The question asked before the desktop opens a file.
QString LaunchQuestion(const QString& Path);

// Whether the list shows an entry. Folders show only with ShowFolders and
// never while KnownOnly is on; with KnownOnly a file shows only when its
// name has an extension (a dot with something after it, past the first
// character, so ".profile" has none).
bool ExplorerLists(const QString& Name, bool IsFolder, bool ShowFolders, bool KnownOnly);

// The list's view styles as the settings number them.
enum TExplorerViewStyle : int { vsIcons = 0, vsSmallIcons = 1, vsDetails = 3, vsThumbnails = 4 };
// A stored number that is none of the four becomes the thumbnails view.
int NormalExplorerViewStyle(int Stored);
// The three thumbnail heights of the menu; a cell is 18 pixels narrower.
inline constexpr int kSmallThumbnails = 82;
inline constexpr int kMediumThumbnails = 146;
inline constexpr int kLargeThumbnails = 274;
inline constexpr int kThumbnailWidthLess = 18;

// ---- The picture preview's scale.
inline constexpr double kMaxZoom = 20;
inline constexpr double kMinZoom = 0.2;
// The scale at which a Picture fits View (a margin of 20 pixels each side),
// or Current when it fits already.
double FitScale(QSize Picture, QSize View, double Current);
// Whether a picture of that size is larger than the view in either way.
bool PictureExceedsView(QSize Picture, QSize View);
// "Zoom In" (x1.1, not above 20) and "Zoom Out" (/1.1, not below 0.2).
double ZoomedIn(double Scale);
double ZoomedOut(double Scale);
// One notch of the wheel: x1.01 up to 20, /1.01 down to 0.2.
double WheelZoomed(double Scale, bool Up);
// The middle button moved up by Pixels (down: negative) adds Pixels / 100;
// a result outside 0.01 to 100 keeps Scale.
double MiddleButtonZoomed(double Scale, int Pixels);

// ---- The selection rectangle (in picture pixels).
// The arrow key moves Selection by 2 pixels inside a picture of Size: up
// while its top is above 0, left while its left edge is, down while its
// bottom is inside, right while its right edge is; otherwise it stays.
enum class TArrow { Up, Down, Left, Right };
QRectF MovedSelection(const QRectF& Selection, TArrow Arrow, QSize Size);
// The selection's edges rounded to whole pixels.
QRect RoundedSelection(const QRectF& Selection);
// "Selected Area (pixels):  Top: t Left: l Width: w Height: h".
QString SelectionStatusText(const QRectF& Selection);
// " Width:w Height:h  Zoom: z%".
QString DimensionsText(QSize Picture, double Scale);

// The text shown when a file cannot be previewed.
QString NoPreviewText(const QString& Path);

// The clipboard format of a copied picture area's alpha channel: a signed
// 32-bit little-endian pixel count, then one alpha byte per pixel, row by
// row from the top.
inline constexpr char kAlphaClipboardFormat[] = "G32 Bitmap32 Alpha Channel";
class QImage;
QByteArray AlphaChannelBytes(const QImage& Picture);
