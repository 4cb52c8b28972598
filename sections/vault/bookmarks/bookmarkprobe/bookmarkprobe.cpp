// bookmarkprobe: the bookmarks' imports from the command line, for tests.
//   bookmarkprobe import KIND FILE DB   imports FILE into the database file DB
//                                       as the bookmarks window does (making
//                                       the bookmarks' top folder first when
//                                       DB has none). KIND is html, opera,
//                                       url-folder (FILE a folder) or tidelo
//                                       (its password, when it has one, on
//                                       standard input). Prints one line per
//                                       folder and bookmark made:
//                                       "FOLDER depth name" and
//                                       "BOOKMARK depth url<TAB>title" (depth
//                                       0 directly under the top folder; a
//                                       bookmark one deeper than its folder)
// Exit status 0 when the file was read to its end; 1 with the message on
// standard error when it was refused or ended early; 64 on wrong use.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "engine/components/session.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/vault/bookmarks/bookmark_imports.h"
#include "sections/vault/bookmarks/bookmarks_form.h"
#include "sections/vault/bookmarks/imports/browser_bookmarks.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {

void write(const QString& Text)
{
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The tab-indented list of a browser file, as the window's converter makes it.
std::optional<QByteArray> convert(const QString& Kind, const QString& File, QString& Refusal)
{
    if (Kind == QLatin1String("url-folder")) {
        Refusal = QStringLiteral("The folder of Internet shortcuts cannot be read.");
        return ReadUrlFavoritesFolder(File);
    }
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly)) {
        Refusal = QStringLiteral("The file cannot be read.");
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (Kind == QLatin1String("html")) {
        Refusal = QString::fromLatin1(kNetscapeNotValid);
        return ConvertNetscapeBookmarkText(bytes);
    }
    Refusal = QString::fromLatin1(kOperaNotValid);
    return ConvertOperaHotlistText(bytes);
}

int import(const QString& Kind, const QString& File, const QString& Database)
{
    Tdm module;
    module.LoadSettings();
    TVelmDB& db = *module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(QFileInfo(Database).absoluteFilePath().toStdString());
    db.SetConnected(true);
    if (!module.OpenTables()) {
        std::cerr << "bookmarkprobe: the database does not open\n";
        return 1;
    }
    module.StartAdministratorSession();
    int status = 1;
    TBookmarkImportReport report;
    QString refusal;
    if (MakeBookmarkFolders(module) <= 0) {
        refusal = QStringLiteral("bookmarkprobe: the bookmarks' folders cannot be made");
    } else if (Kind == QLatin1String("tidelo")) {
        report = ImportTideloBookmarks(module, File, TideloPasswordKeyOf(module.Options),
                                       [](ruv::TSecureBuffer& Typed, const QString&) {
                                           std::string typed((std::istreambuf_iterator<char>(std::cin)),
                                                             std::istreambuf_iterator<char>());
                                           while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r'))
                                               typed.pop_back();
                                           Typed = ruv::TSecureBuffer(typed.data(), typed.size());
                                           ruv::SecureZero(typed.data(), typed.size());
                                           return !Typed.empty();
                                       });
        refusal = report.Result == TBookmarkImportResult::Cancelled ? QStringLiteral("The import was cancelled.")
                                                                     : QStringLiteral("The file is not a Tidelo bookmark file.");
    } else {
        TIntermediateList intermediate;
        const std::optional<QByteArray> list = convert(Kind, File, refusal);
        const QString path = list ? intermediate.Write(*list, Kind + QStringLiteral("_bookmarks.txt")) : QString();
        if (const std::optional<QByteArray> read = path.isEmpty() ? std::nullopt : intermediate.Take(path))
            report = ImportTabbedListText(module, *read);
    }
    for (const TBookmarkImportReport::TMade& made : report.Made)
        write(made.Folder ? QStringLiteral("FOLDER %1 %2\n").arg(made.Depth).arg(made.Name)
                          : QStringLiteral("BOOKMARK %1 %2\t%3\n").arg(made.Depth).arg(made.URL, made.Title));
    if (report.Result == TBookmarkImportResult::Imported && report.Message.isEmpty())
        status = 0;
    else
        std::cerr << (report.Message.isEmpty() ? refusal : report.Message).toStdString() << "\n";
    module.CloseDatabase();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // The data module's windows need a platform; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString kind = argc == 5 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc != 5 || std::string(argv[1]) != "import" ||
        !QStringList{"html", "opera", "url-folder", "tidelo"}.contains(kind)) {
        std::cerr << "usage: bookmarkprobe import html|opera|url-folder|tidelo FILE DB\n";
        return 64;
    }
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    int status = 1;
    try {
        status = import(kind, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    } catch (const std::exception& error) {
        std::cerr << "bookmarkprobe: " << error.what() << "\n";
    }
    ruv::StopDatabaseEngine();
    return status;
}
