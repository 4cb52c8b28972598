// The drop rules of the mind map's canvas (see mindscape_drop_rules.h).
#include "sections/mindmaps/mindscape_drop_rules.h"

#include "platform/canvas/mindmap_export.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

// Decides from plain values what a drop does, so the rules need no widgets. PlanMapDrop first
// settles whether a picture is carried, which wins over text, and then whether a block or the
// empty canvas was hit. The size functions let a caller refuse a large picture before decoding it.
constexpr int kLongestTitle = 80;

}  // namespace

bool IsSinglePictureFile(const QStringList& Files)
{
    if (Files.size() != 1)
        return false;
    // Only the part after the last dot counts, so "plan.v2.PNG" is a picture; the file itself is
    // not opened.
    const QString extension = QFileInfo(Files.front()).suffix().toLower();
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ||
           extension == QLatin1String("png") || extension == QLatin1String("bmp");
}

bool AcceptsMapDrop(const QStringList& Files, bool HasPicture)
{
    return IsSinglePictureFile(Files) || HasPicture;
}

TMapDropAction PlanMapDrop(const TMapDrop& Drop)
{
    const bool picture = IsSinglePictureFile(Drop.Files) || Drop.HasPicture;
    if (Drop.OnCell) {
        if (picture)
            return TMapDropAction::CellPicture;
        // The limit is exclusive: 79 characters become the title, 80 do nothing.
        if (!Drop.Text.isEmpty() && Drop.InTitleStrip && Drop.Text.size() < kLongestTitle)
            return TMapDropAction::CellTitle;
        return TMapDropAction::Nothing;
    }
    if (picture)
        return TMapDropAction::CanvasPicture;
    if (!Drop.Text.isEmpty())
        return TMapDropAction::NewBlock;
    return TMapDropAction::Nothing;
}

QSize PictureFileSize(const QString& File)
{
    QImageReader reader(File);
    return reader.size();
}

bool PictureSizeAllowed(const QSize& Size)
{
    return Size.width() <= MaxExportSide && Size.height() <= MaxExportSide;
}

QString RefusedPictureText(const QSize& Size)
{
    return QStringLiteral("This picture is %1 x %2 pixels. Pictures larger than %3 pixels on a side cannot be used "
                          "on a Zurezuvid.")
        .arg(Size.width())
        .arg(Size.height())
        .arg(MaxExportSide);
}
