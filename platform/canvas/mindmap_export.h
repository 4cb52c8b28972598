// The export of a whole mind map as a picture file or as a small web page
// showing it as a JPEG picture. The picture is drawn by RenderTo
// (mindmap_painting.h) from canvas coordinate (0, 0), as large as the content;
// every file is written atomically (a temporary file beside it, then a
// rename), so a failed export leaves no partial file. The canvas widget's
// ExportImage calls it.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

class QImage;
class TMindscapeModel;

// A refused picture, a codec failure or a file that cannot be written.
class EMindmapExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest picture the export draws: on a side, and in all.
constexpr int MaxExportSide = 16384;
constexpr long long MaxExportPixels = 64LL * 1024 * 1024;

// FileName with its extension (the text after the last "." of the name
// without folder, that "." included) replaced by Extension, or with
// Extension appended when the name has none.
QString ChangeFileExt(const QString& FileName, const QString& Extension);

// The web page of kind 7: one line ended by CR LF whose title is Title and
// whose picture is PictureName, on a white page. Characters that would end
// an attribute or a tag are written as HTML references.
QByteArray ExportPageBytes(const QString& Title, const QString& PictureName);

// Saves the map as Kind (0 JPEG, 1 32-bit bitmap, 2 8-bit bitmap, 3 4-bit
// bitmap, 4 PNG with alpha, 5 PNG, 6 PNG of an 8-bit palette picture, 7 web
// page and JPEG) under FileName with the kind's own extension. Updates the
// extent and sets both scroll positions to 0 first; writes nothing when the
// content is empty. Shows the hourglass cursor while writing.
// Throws EMindmapExportError for a kind outside 0..7, a picture larger than
// MaxExportSide on a side or MaxExportPixels in all (nothing is written), and
// for codec and file errors.
void ExportMindmapImage(TMindscapeModel& Canvas, int Kind, const QString& FileName);
