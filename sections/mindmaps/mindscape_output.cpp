// Printing and export rules of the mind maps window (see mindscape_output.h).
#include "sections/mindmaps/mindscape_output.h"

#include "foundation/utils/text_utils.h"
#include "platform/canvas/mindmap_export.h"

// Sorts a map's content size into a print kind and supplies the texts and file names used around
// printing and exporting. The kind worked out from the size is handed to MapPrintRefusal, which
// has a message for Empty and TooLarge and an empty string for the rest. The block export's
// proposed name and final target both end in ".ztn".
TMapPrintKind MapPrintKind(int ContentWidth, int ContentHeight)
{
    if (ContentWidth <= 0 || ContentHeight <= 0)
        return TMapPrintKind::Empty;
    // Strictly below on both sides: 3999 x 3999 is one picture, while 4000 x 10 goes on to the
    // tile test.
    if (ContentWidth < kOnePicturePrintSide && ContentHeight < kOnePicturePrintSide)
        return TMapPrintKind::OnePicture;
    // Widening one factor makes the product 64-bit, so the area cannot wrap in int before it is
    // compared.
    if (ContentWidth <= MaxExportSide && ContentHeight <= MaxExportSide &&
        static_cast<long long>(ContentWidth) * ContentHeight <= MaxExportPixels)
        return TMapPrintKind::Tiles;
    return TMapPrintKind::TooLarge;
}

QString MapPrintRefusal(TMapPrintKind Kind, int ContentWidth, int ContentHeight)
{
    switch (Kind) {
    case TMapPrintKind::Empty:
        return QStringLiteral("This Zurezuvid has nothing to print.");
    case TMapPrintKind::TooLarge:
        return QStringLiteral("This Zurezuvid is %1 x %2 pixels, too large to print. Zurezuvids of up to %3 pixels "
                              "on a side can be printed.")
            .arg(ContentWidth)
            .arg(ContentHeight)
            .arg(MaxExportSide);
    default:
        return QString();
    }
}

QString MapExportTitle()
{
    return QStringLiteral("Velm Zentavo  - Export Zurezuvid to a file");
}

QString MapExportFilter()
{
    // Several entries share an extension, so the file name alone cannot tell which colour depth
    // was picked.
    return QStringLiteral("Jpeg |*.jpg|BMP Full Color |*.bmp|BMP 8bit Color |*.bmp|BMP 4bit Color |*.bmp|PNG Full "
                          "Color with Alpha (*.png)|*.png|PNG Full Color |*.png|PNG 8bit Color |*.png|HTML "
                          "(*.html)|*.htm;*.html");
}

QString BlockExportTitle()
{
    return QStringLiteral("Save as File");
}

QString BlockExportFilter()
{
    return QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn");
}

QString BlockExportFileName(const QString& Title)
{
    return RemoveFileNameChars(Title) + QStringLiteral(".ztn");
}

QString BlockExportTarget(const QString& Chosen)
{
    return ChangeFileExt(Chosen, QStringLiteral(".ztn"));
}
