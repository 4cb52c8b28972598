// Theme icons, composed icons and the program's drawings (see artwork_drawing.h).
#include "foundation/artwork/artwork_drawing.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <map>

namespace {

// Produces ARGB32 images for artwork entries and encodes images as PNG. DrawArtworkEntry picks the
// route from the entry's source: a transparent blank, an SVG drawing, a theme icon, or a theme
// icon with an emblem painted over it. Theme lookups index a folder's files by size, choose one
// and pass it to the SVG or bitmap path, both of which keep proportions and centre the picture in
// the requested box. Lookup and read failures end in this helper, whose noreturn mark lets
// LoadThemeIcon finish without a return value.
[[noreturn]] void fail(const QString& why)
{
    throw EArtworkTableError(why.toStdString());
}

// Every file of IconName in one theme folder, by its nominal size. Sizes that
// are scaled variants ("16@2x") are left out: they draw the same picture.
std::map<int, QString> themeFiles(const QString& themeFolder, const QString& iconName)
{
    // The back reference demands equal sides: "16x16" matches, while "16x32" and "16x16@2x" do
    // not.
    static const QRegularExpression square(QStringLiteral("^(\\d+)x\\1$"));
    static const QRegularExpression plain(QStringLiteral("^\\d+$"));
    std::map<int, QString> files;
    auto consider = [&](const QDir& folder, int size) {
        for (const char* suffix : {".png", ".svg"}) {
            const QString path = folder.filePath(iconName + QLatin1String(suffix));
            // The first file found for a size wins. PNG is tried before SVG within a folder, and
            // folders are visited in name order, so the choice does not depend on the order the
            // file system lists them.
            if (!files.count(size) && QFileInfo::exists(path))
                files[size] = path;
        }
    };
    const QDir theme(themeFolder);
    for (const QString& top : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir topFolder(theme.filePath(top));
        const QStringList inner = topFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        const QRegularExpressionMatch sized = square.match(top);
        for (const QString& name : inner) {
            // Both theme layouts are accepted: "22x22/actions" and "actions/22" each give size 22.
            // Folders without a numeric size, such as "scalable", are passed over.
            if (sized.hasMatch())  // <size>x<size>/<context>/
                consider(QDir(topFolder.filePath(name)), sized.captured(1).toInt());
            else if (plain.match(name).hasMatch())  // <context>/<size>/
                consider(QDir(topFolder.filePath(name)), name.toInt());
        }
    }
    return files;
}

QImage centred(const QImage& source, int width, int height)
{
    // A picture that already fits is used as it is, which spares it the blur of resampling.
    // Otherwise a 32x16 source in a 24x24 box becomes 24x12 and is drawn 6 pixels down.
    const QImage scaled = source.size() == QSize(width, height)
                              ? source
                              : source.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage((width - scaled.width()) / 2, (height - scaled.height()) / 2, scaled);
    // Painting must be finished before the image is converted and returned.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage renderSvg(QSvgRenderer& renderer, int width, int height)
{
    QSizeF natural = renderer.viewBoxF().size();
    // An empty view box has no proportions to keep, so the drawing takes the shape of the whole
    // box.
    if (natural.isEmpty())
        natural = QSizeF(width, height);
    // A 100x50 view box in a 32x32 box is fitted to 32x16 and placed 8 pixels from the top.
    const QSizeF fitted = natural.scaled(QSizeF(width, height), Qt::KeepAspectRatio);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&painter, QRectF((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted.width(),
                                     fitted.height()));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage readPicture(const QString& path, int width, int height)
{
    if (path.endsWith(QLatin1String(".svg")))
        return RenderSvgFile(path, width, height);
    QImageReader reader(path);
    const QImage source = reader.read();
    if (source.isNull())
        fail(QStringLiteral("cannot read %1").arg(path));
    return centred(source.convertToFormat(QImage::Format_ARGB32_Premultiplied), width, height);
}

}  // namespace

QImage LoadThemeIcon(const QStringList& ThemeFolders, const QString& IconName, int Width, int Height)
{
    const int wanted = std::max(Width, Height);
    for (const QString& folder : ThemeFolders) {
        const std::map<int, QString> files = themeFiles(folder, IconName);
        // Folder order is priority: the first theme that has the icon in any size is used, even if
        // a later one has a closer size.
        if (files.empty())
            continue;
        // The smallest size that is large enough, else the largest there is:
        // icons are drawn for their size, so scaling down keeps them crisp.
        const auto large = files.lower_bound(wanted);
        // With sizes 16, 22 and 48 on disk, a request for 24 takes 48, and so does a request for
        // 64. The map is not empty here, so rbegin is valid.
        const QString& path = large != files.end() ? large->second : files.rbegin()->second;
        return readPicture(path, Width, Height);
    }
    fail(QStringLiteral("no icon theme of %1 has a picture \"%2\"").arg(ThemeFolders.join(QLatin1Char(',')), IconName));
}

QImage RenderSvgFile(const QString& FileName, int Width, int Height)
{
    QSvgRenderer renderer(FileName);
    if (!renderer.isValid())
        fail(QStringLiteral("cannot read the drawing %1").arg(FileName));
    return renderSvg(renderer, Width, Height);
}

QImage DrawArtworkEntry(const TArtworkEntry& Entry, const TArtworkSources& Sources)
{
    // This runs before the source is looked at, so an entry without an icon name fails whatever
    // its source would be.
    if (Entry.IconName.isEmpty())
        fail(QStringLiteral("%1 has no picture").arg(Entry.Name));
    switch (ArtworkSourceOf(Entry)) {
    case TArtworkSource::Unused: {
        QImage empty(Entry.Width, Entry.Height, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }
    case TArtworkSource::Drawn:
        // The first four characters of the icon name are a prefix; the rest is the file name
        // inside DrawingFolder.
        return RenderSvgFile(Sources.DrawingFolder + QLatin1Char('/') + Entry.IconName.mid(4), Entry.Width,
                             Entry.Height);
    case TArtworkSource::Composed: {
        // The part before the plus sign is the base icon and the part after it the emblem; further
        // parts are ignored.
        const QStringList parts = Entry.IconName.split(QLatin1Char('+'));
        QImage image = LoadThemeIcon(Sources.ThemeFolders, parts[0], Entry.Width, Entry.Height)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The emblem covers the lower right quarter and a little more, as
        // desktop file managers draw theirs.
        const int side = std::max(8, std::min(Entry.Width, Entry.Height) * 5 / 8);
        // A 16x16 entry gets a 10 pixel emblem drawn at (6, 6). For 12x12 the fraction gives 7, so
        // the minimum of 8 applies.
        const QImage emblem = LoadThemeIcon(Sources.ThemeFolders, parts[1], side, side);
        QPainter painter(&image);
        painter.drawImage(Entry.Width - side, Entry.Height - side, emblem);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // Plain theme icons leave the switch for the shared lookup below it.
    case TArtworkSource::Theme: break;
    }
    return LoadThemeIcon(Sources.ThemeFolders, Entry.IconName, Entry.Width, Entry.Height);
}

QByteArray EncodeArtworkPng(const QImage& Image)
{
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to be declared before it and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);  // Qt's PNG writer: quality 0 is compression level 9
    writer.write(Image.convertToFormat(QImage::Format_ARGB32));
    return bytes;
}
