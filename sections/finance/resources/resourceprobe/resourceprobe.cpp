// resourceprobe: the resources section's plain rules from the command line,
// for tests that check them against files written by other programs.
//
//   resourceprobe taxrates FILE   one line "RATE name<TAB>thousandths" per
//                                 row the tax rates reader takes from FILE
//   resourceprobe thumbnail IN OUT  the picture of IN as the resource editor
//                                 stores it (shrunk to at most 128 by 128, a
//                                 progressive JPEG of quality 35) into OUT;
//                                 "THUMBNAIL <w>x<h>", or "IGNORED" (nothing
//                                 written) for a file the editor passes over
//
// Exit codes: 0 done, 1 the file cannot be read or written, 2 bad arguments.
#include "sections/finance/resources/resource_editor_rules.h"
#include "sections/finance/resources/tax_rates.h"

#include "app/settings/list_files.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

int taxRates(const char* File)
{
    QStringList lines;
    if (!ReadListFile(QString::fromLocal8Bit(File), lines)) {
        std::fprintf(stderr, "cannot read %s\n", File);
        return 1;
    }
    for (const TTaxRate& rate : ReadTaxRates(lines))
        std::printf("RATE %s\t%d\n", rate.Name.toUtf8().constData(), rate.Rate);
    return 0;
}

int thumbnail(const char* In, const char* Out)
{
    const QImage picture = ReadPictureFile(QString::fromLocal8Bit(In));
    if (picture.isNull()) {
        std::printf("IGNORED\n");
        return 0;
    }
    const QImage shrunk = ShrinkPictureToThumbnail(picture);
    const QByteArray jpeg = EncodeThumbnail(shrunk, 35);
    QSaveFile file(QString::fromLocal8Bit(Out));
    if (jpeg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", Out);
        return 1;
    }
    std::printf("THUMBNAIL %dx%d\n", shrunk.width(), shrunk.height());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "taxrates") == 0)
        return taxRates(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "thumbnail") == 0) {
        // The picture plugins need an application; no window is shown.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return thumbnail(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: resourceprobe taxrates FILE | thumbnail IN OUT\n");
    return 2;
}
