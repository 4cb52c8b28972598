// Loaders of the PNG image lists (see png_loading.h).
#include "foundation/controls/pngimagelist/png_loading.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/program_resources.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <map>
#include <mutex>
#include <optional>

namespace {

const QString kPngIcon = QStringLiteral("PNGICON");
const QString kSmallIcon = QStringLiteral("SICON");

// The pictures small icon resources made, by the resource's bytes: the same
// bytes always make the same picture, and lists of them are loaded again
// whenever a database closes. An empty picture: bytes that are no picture.
std::mutex smallIconsLock;
// The map is created on first use. Both places that touch it hold smallIconsLock, and any new one
// must do the same.
std::map<QByteArray, QByteArray>& smallIconPictures()
{
    static std::map<QByteArray, QByteArray> pictures;
    return pictures;
}

// Appends the small icon resource Name to List; false when its bytes are no picture.
bool addSmallIcon(TVelmPngImageList* List, const QString& name)
{
    const QByteArray resource = FindProgramResource(kSmallIcon, name);
    // The bytes are copied out under the lock, so the list work below runs without holding it.
    std::optional<QByteArray> known;
    {
        const std::lock_guard hold(smallIconsLock);
        const auto found = smallIconPictures().find(resource);
        if (found != smallIconPictures().end())
            known = found->second;
    }
    // A remembered empty value means that these bytes failed before, so they aren't decoded again.
    if (known && known->isEmpty())
        return false;
    if (known) {
        List->AddPngStream(*known);
    } else {
        // Decoding runs unlocked. Two threads may both convert the same bytes, but they store
        // equal results.
        QImage icon;
        const bool picture = icon.loadFromData(resource);
        if (picture)
            List->AddIcon(&icon, true, true);
        const std::lock_guard hold(smallIconsLock);
        // AddIcon has just appended the picture, so the last entry holds the PNG to remember. On
        // failure nothing was appended, and an empty value is stored.
        smallIconPictures()[resource] = picture ? List->Entry(List->Count() - 1).Data : QByteArray();
        if (!picture)
            return false;
    }
    List->SetOrigin(List->Count() - 1, FindProgramResourceEntry(kSmallIcon, name));
    return true;
}

}  // namespace

// Appends without clearing the list. An exception for a missing picture leaves the earlier ones in
// place.
void LoadPngIconResources(TVelmPngImageList* List, const QString& Prefix, int LastIndex)
{
    if (List == nullptr)
        return;
    for (int n = 0; n <= LastIndex; ++n) {
        const QString name = NumberedResourceName(Prefix, n);
        List->AddPngStream(LoadProgramResource(kPngIcon, name)).Origin = FindProgramResourceEntry(kPngIcon, name);
    }
}

void PngToBitmap32(const QByteArray& Png, QImage* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    // Decoding into a local image keeps the caller's Bitmap unchanged when the bytes are refused.
    QImage picture;
    if (!picture.loadFromData(Png, "PNG"))
        throw EInvalidGraphic("The picture is not a valid PNG image");
    *Bitmap = picture.convertToFormat(QImage::Format_ARGB32);
}

void CopyPngImageListScaled(TVelmPngImageList* Source, TVelmPngImageList* Dest)
{
    if (Source == nullptr || Dest == nullptr)
        return;
    // This one value sets both sides, so a picture that isn't square is stretched to a square.
    const int side = Dest->Width;
    for (int i = 0; i < Source->Count(); ++i) {
        const QByteArray& png = Source->Entry(i).Data;
        // Skipped entries leave no gap, so later pictures get lower indexes in Dest than in
        // Source.
        if (png.size() <= 2)
            continue;
        QImage bitmap;
        PngToBitmap32(png, &bitmap);
        // Resampling works on premultiplied pixels so that transparent pixels
        // lend no colour to their neighbours.
        const QImage scaled = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                  .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The origin is set through the returned reference at once, before another append can move
        // the entry.
        Dest->AddPngStream(EncodePng(scaled.convertToFormat(QImage::Format_ARGB32))).Origin = Source->Entry(i).Origin;
    }
}

void LoadSmallIconList(TVelmPngImageList* List, const QString& Prefix, int LastIndex)
{
    if (List == nullptr)
        return;
    List->Clear();
    for (int n = 0; n <= LastIndex; ++n) {
        const QString name = NumberedResourceName(Prefix, n);
        if (!ProgramResourceExists(kSmallIcon, name))
            break;
        // The result is ignored on purpose: an undecodable icon is left out and the next moves up.
        // With U_0001 broken, U_0002 lands at index 1.
        addSmallIcon(List, name);
    }
}

// Leaves the list with one picture, or empty when the name is missing or its bytes can't be
// decoded.
void LoadSmallIcon(TVelmPngImageList* List, const QString& ResName)
{
    if (List == nullptr)
        return;
    List->Clear();
    if (ProgramResourceExists(kSmallIcon, ResName))
        addSmallIcon(List, ResName);
}

void LoadPngResourceToBitmap(QImage* Bitmap, const QString& ResName)
{
    if (Bitmap == nullptr)
        return;
    PngToBitmap32(LoadProgramResource(QStringLiteral("PNGGRAPHIC"), ResName), Bitmap);
}

void LoadPngFileToBitmap(QImage* Bitmap, const QString& FileName)
{
    if (Bitmap == nullptr)
        return;
    // An unreadable file raises the same exception type as a bad PNG, so callers handle both in
    // one place.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("Cannot read %1").arg(FileName).toStdString());
    PngToBitmap32(file.readAll(), Bitmap);
}
