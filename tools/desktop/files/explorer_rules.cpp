// The Files Explorer's rules (see explorer_rules.h).
#include "tools/desktop/files/explorer_rules.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// Pure functions that turn names, sizes, scales and rectangles into decisions and texts; they keep
// no state, so they can be called in any order. Previewing and opening both reduce a name to its
// lower-case suffix, dot included, and compare it with fixed lists that end in a catch-all. The
// scale functions take the current scale and return the next one, and the status text is built
// from the rounded selection.
QString lowerSuffix(const QString& FileName)
{
    // The folder part is dropped first, so a dot in a folder name is not taken for the extension:
    // "/a.txt/README" gives an empty suffix.
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool oneOf(const QString& Suffix, std::initializer_list<const char*> Suffixes)
{
    return std::any_of(Suffixes.begin(), Suffixes.end(),
                       [&Suffix](const char* Candidate) { return Suffix == QLatin1String(Candidate); });
}

}  // namespace

TPreviewKind PreviewKindOf(const QString& FileName)
{
    const QString suffix = lowerSuffix(FileName);
    if (oneOf(suffix, {".ztn", ".pln", ".rvf"}))
        return TPreviewKind::RichNative;
    if (suffix == QLatin1String(".xml"))
        return TPreviewKind::RichXml;
    if (oneOf(suffix, {".txt", ".ini", ".msg", ".html", ".htm", ".php", ".eml", ".pas", ".cpp", ".bat", ".log", ".dpk",
                       ".dpr", ".mak"}))
        return TPreviewKind::PlainText;
    if (suffix == QLatin1String(".rtf"))
        return TPreviewKind::Rtf;
    if (suffix == QLatin1String(".ico"))
        return TPreviewKind::Icon;
    if (suffix == QLatin1String(".png"))
        return TPreviewKind::Png;
    return TPreviewKind::Picture;
}

TOpenAction OpenActionOf(const QString& FileName)
{
    const QString suffix = lowerSuffix(FileName);
    // ".rvf" has the native preview but is not in this list, so opening such a file goes to the
    // desktop.
    if (oneOf(suffix, {".ztn", ".pln"}))
        return TOpenAction::ZtNote;
    if (oneOf(suffix, {".zt2", ".zt3"}))
        return TOpenAction::Database;
    return TOpenAction::Desktop;
}

QString LaunchQuestion(const QString& Path)
{
    return Path + QStringLiteral("\n\nWould you like to open this file with it's associated application?");
}

bool ExplorerLists(const QString& Name, bool IsFolder, bool ShowFolders, bool KnownOnly)
{
    if (IsFolder)
        return ShowFolders && !KnownOnly;
    if (!KnownOnly)
        return true;
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < Name.size() - 1;
}

int NormalExplorerViewStyle(int Stored)
{
    switch (Stored) {
    case vsIcons:
    case vsSmallIcons:
    case vsDetails:
    case vsThumbnails:
        return Stored;
    default:
        return vsThumbnails;
    }
}

bool PictureExceedsView(QSize Picture, QSize View)
{
    return Picture.width() > View.width() || Picture.height() > View.height();
}

// The smaller ratio decides, and the other side is rounded to whole pixels before dividing back.
// For 300 x 1040 in 540 x 540 the room is 500 each way and the height ratio about 0.481; the width
// becomes round(144.2) = 144 and the scale 144 / 300 = 0.48.
double FitScale(QSize Picture, QSize View, double Current)
{
    const int w = Picture.width(), h = Picture.height();
    const int W = View.width(), H = View.height();
    // An empty picture would divide by zero below. A picture larger than the room but not the view
    // also keeps Current: 520 wide in a view of 540 is not shrunk.
    if (w <= 0 || h <= 0 || !PictureExceedsView(Picture, View))
        return Current;
    // A view narrower than its margins still shows something.
    const int roomW = std::max(1, W - 40), roomH = std::max(1, H - 40);
    const double rw = double(roomW) / w;
    const double rh = double(roomH) / h;
    if (rw >= rh)
        return std::min<double>(roomW, std::round(w * rh)) / w;
    return std::min<double>(roomH, std::round(h * rw)) / h;
}

double ZoomedIn(double Scale)
{
    return std::min(kMaxZoom, Scale * 1.1);
}

double ZoomedOut(double Scale)
{
    return std::max(kMinZoom, Scale / 1.1);
}

double WheelZoomed(double Scale, bool Up)
{
    return Up ? std::min(kMaxZoom, Scale * 1.01) : std::max(kMinZoom, Scale / 1.01);
}

double MiddleButtonZoomed(double Scale, int Pixels)
{
    const double next = Scale + Pixels / 100.0;
    // A result out of range is refused, not clamped: 99.5 moved by 100 pixels would be 100.5, so
    // it stays 99.5.
    return next < 0.01 || next > 100 ? Scale : next;
}

QRectF MovedSelection(const QRectF& Selection, TArrow Arrow, QSize Size)
{
    QRectF moved = Selection;
    switch (Arrow) {
    case TArrow::Up:
        if (Selection.top() > 0)
            moved.translate(0, -2);
        break;
    case TArrow::Left:
        if (Selection.left() > 0)
            moved.translate(-2, 0);
        break;
    case TArrow::Down:
        if (Selection.bottom() < Size.height())
            moved.translate(0, 2);
        break;
    case TArrow::Right:
        if (Selection.right() < Size.width())
            moved.translate(2, 0);
        break;
    }
    return moved;
}

QRect RoundedSelection(const QRectF& Selection)
{
    const int left = int(std::lround(Selection.left()));
    const int top = int(std::lround(Selection.top()));
    const int right = int(std::lround(Selection.right()));
    const int bottom = int(std::lround(Selection.bottom()));
    // Built from a size because QRect's constructor from two points counts both corners, which
    // would add a pixel each way.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QString SelectionStatusText(const QRectF& Selection)
{
    const QRect r = RoundedSelection(Selection);
    return QStringLiteral("Selected Area (pixels):  Top: %1 Left: %2 Width: %3 Height: %4")
        .arg(r.top())
        .arg(r.left())
        .arg(r.width())
        .arg(r.height());
}

QString DimensionsText(QSize Picture, double Scale)
{
    return QStringLiteral(" Width:%1 Height:%2  Zoom: %3%")
        .arg(Picture.width())
        .arg(Picture.height())
        .arg(std::lround(Scale * 100));
}

QString NoPreviewText(const QString& Path)
{
    return QStringLiteral("No Preview Available\n\n") + Path;
}

QByteArray AlphaChannelBytes(const QImage& Picture)
{
    // After this each pixel is one QRgb, so the scan lines can be read as such below; a source
    // without alpha yields 255 for each pixel.
    const QImage argb = Picture.convertToFormat(QImage::Format_ARGB32);
    const qint64 count = qint64(argb.width()) * argb.height();
    QByteArray bytes;
    bytes.reserve(int(4 + count));
    const auto count32 = uint32_t(int32_t(count));
    // Shifting out the low byte first gives the same order whatever the processor: 6 pixels give
    // 06 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((count32 >> shift) & 0xFF));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            bytes.append(char(qAlpha(line[x])));
    }
    return bytes;
}
