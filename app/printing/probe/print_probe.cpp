// print_probe: drives a real print preview offscreen and prints through its
// print commands to a PDF file, so tests read the pages back with poppler.
//
//   print_probe preview DOC [--header T] [--footer T] [--no-header]
//               [--margins L,R,T,B] [--range FROM-TO] [--copies N] [--collate]
//               [--current-page N] --pdf OUT
//     DOC is a document in the native or the XML form. --header sets and
//     enables the header template, --no-header disables the header (its
//     text kept), --footer sets the footer template; --margins the page
//     settings' margins in millimetres. The pages go out through "print"
//     (all pages, or --range, with --copies and --collate), or with
//     --current-page through "print page" on that page.
//   print_probe tree TSV --pdf OUT
//     TSV: the first line the column captions, then one line per row, its
//     leading tabs giving its level, its cells tab-separated; shown in an
//     item view (collapsed) and printed through AddTreeTable.
//   print_probe tiles W H --pdf OUT
//     A W x H picture (its red rising from left to right, its green from top
//     to bottom) printed through PreviewControl.
//
// Prints "pages N", the preview's page count, and exits 0 when the pages
// were printed. The paper is A4; ZENTAVO_HOME is a private folder unless the
// caller set one.
#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richwrappers/rv_print_preview.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/winutils/print_dialogs.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"
#include "app/printing/print_prev.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "print_probe: %s\n", message.toUtf8().constData());
    return 2;
}

struct Options {
    QString pdf;
    std::optional<QString> header, footer;
    bool noHeader = false;
    std::optional<QList<int>> margins;
    int from = 0, to = 0, copies = 1, currentPage = 0;
    bool collate = false;
};

// Reads the options after the command's own arguments; false on a bad one.
bool readOptions(const QStringList& arguments, int first, Options& options, QString& error)
{
    for (int i = first; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        std::optional<QString> text;
        if (name == QLatin1String("--collate")) {
            options.collate = true;
            continue;
        }
        if (name == QLatin1String("--no-header")) {
            options.noHeader = true;
            continue;
        }
        if (!(text = value())) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        if (name == QLatin1String("--pdf")) {
            options.pdf = *text;
        } else if (name == QLatin1String("--header")) {
            options.header = *text;
        } else if (name == QLatin1String("--footer")) {
            options.footer = *text;
        } else if (name == QLatin1String("--margins")) {
            QList<int> values;
            for (const QString& part : text->split(QLatin1Char(','))) {
                bool ok = false;
                values << part.toInt(&ok);
                if (!ok)
                    break;
            }
            if (values.size() != 4) {
                error = QStringLiteral("--margins takes L,R,T,B");
                return false;
            }
            options.margins = values;
        } else if (name == QLatin1String("--range")) {
            const QStringList parts = text->split(QLatin1Char('-'));
            bool fromOk = false, toOk = false;
            if (parts.size() == 2) {
                options.from = parts[0].toInt(&fromOk);
                options.to = parts[1].toInt(&toOk);
            }
            if (!fromOk || !toOk) {
                error = QStringLiteral("--range takes FROM-TO");
                return false;
            }
        } else if (name == QLatin1String("--copies")) {
            options.copies = text->toInt();
        } else if (name == QLatin1String("--current-page")) {
            options.currentPage = text->toInt();
        } else {
            error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    if (options.pdf.isEmpty()) {
        error = QStringLiteral("--pdf OUT is needed");
        return false;
    }
    return true;
}

bool loadDocument(const QString& path, RichDocument& document, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray data = file.readAll();
    if (looksLikeXml(data))
        return loadRichXml(data, document, &error);
    if (looksLikeNative(data))
        return loadRichNative(data, document, &error);
    error = QStringLiteral("%1 is neither in the native nor in the XML form").arg(path);
    return false;
}

// The model of a tree file; false when it cannot be read.
bool loadTree(const QString& path, QStandardItemModel& model, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        error = QStringLiteral("%1 has no caption line").arg(path);
        return false;
    }
    model.setHorizontalHeaderLabels(lines.first().split(QLatin1Char('\t')));
    std::vector<QStandardItem*> parents{model.invisibleRootItem()};
    for (int l = 1; l < lines.size(); ++l) {
        QString line = lines[l];
        int level = 0;
        while (level < line.size() && line[level] == QLatin1Char('\t'))
            ++level;
        if (level >= static_cast<int>(parents.size())) {
            error = QStringLiteral("line %1 skips a level").arg(l + 1);
            return false;
        }
        QList<QStandardItem*> row;
        for (const QString& cell : line.mid(level).split(QLatin1Char('\t')))
            row << new QStandardItem(cell);
        parents[static_cast<size_t>(level)]->appendRow(row);
        parents.resize(static_cast<size_t>(level) + 1);
        parents.push_back(row.first());
    }
    return true;
}

QImage tilesPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3)
        return fail(QStringLiteral("usage: print_probe preview DOC ... | tree TSV ... | tiles W H ... --pdf OUT"));
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("ZENTAVO_HOME")) {
        home = std::make_unique<QTemporaryDir>();
        qputenv("ZENTAVO_HOME", home->path().toLocal8Bit());
    }
    UseProgramResources(ZentavoArtwork());
    // Messages go to standard error: nobody answers a dialog here.
    TScopedDynaMessPresenter messages([](TteDynaMess& dialog) {
        std::fprintf(stderr, "message: %s\n", dialog.MessageLabel->text().toUtf8().constData());
        return 1;
    });
    Tdm module;

    const QString command = arguments[1];
    const int first = command == QLatin1String("tiles") ? 4 : 3;
    if (command == QLatin1String("tiles") && arguments.size() < 4)
        return fail(QStringLiteral("tiles needs W and H"));
    Options options;
    QString error;
    if (!readOptions(arguments, first, options, error))
        return fail(error);

    TPrintPageSettings& settings = module.PrintPageSettings;
    if (options.header) {
        settings.Header.Enabled = true;
        settings.Header.Text = *options.header;
    }
    if (options.noHeader)
        settings.Header.Enabled = false;
    if (options.footer)
        settings.Footer.Text = *options.footer;
    if (options.margins) {
        settings.LeftMargin = (*options.margins)[0];
        settings.RightMargin = (*options.margins)[1];
        settings.TopMargin = (*options.margins)[2];
        settings.BottomMargin = (*options.margins)[3];
    }
    QPrinter& printer = module.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    TScopedPrintPresenters presenters([&](TPrintDialog& dialog, QPrinter& chosen) {
        chosen.setOutputFormat(QPrinter::PdfFormat);
        chosen.setOutputFileName(options.pdf);
        dialog.Copies = options.copies;
        dialog.Collate = options.collate;
        if (options.from > 0) {
            dialog.PrintRange = TPrintDialog::TPrintRange::PageNums;
            dialog.FromPage = options.from;
            dialog.ToPage = options.to;
        } else {
            dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        }
        return true;
    });

    TPrintPreviewOpenMark mark(module);
    TPrintPrev preview(nullptr, module);
    preview.prve->document().clear();
    QStandardItemModel model;
    QTreeView tree;
    QLabel picture;
    if (command == QLatin1String("preview")) {
        if (!loadDocument(arguments[2], preview.prve->document(), error))
            return fail(error);
    } else if (command == QLatin1String("tree")) {
        if (!loadTree(arguments[2], model, error))
            return fail(error);
        tree.setModel(&model);
        tree.collapseAll();
        preview.AddTreeTable(tree);
    } else if (command == QLatin1String("tiles")) {
        const int width = arguments[2].toInt(), height = arguments[3].toInt();
        if (width <= 0 || height <= 0)
            return fail(QStringLiteral("tiles needs a positive W and H"));
        picture.setPixmap(QPixmap::fromImage(tilesPicture(width, height)));
        picture.setContentsMargins(0, 0, 0, 0);
        picture.resize(width, height);
        preview.PreviewControl(&picture);
        if (preview.ControlPicture.isNull())
            return fail(QStringLiteral("the picture could not be painted"));
    } else {
        return fail(QStringLiteral("unknown command %1").arg(command));
    }
    preview.PreparePages();
    std::printf("pages %d\n", preview.RVPrint1.pageCount());
    std::fflush(stdout);
    bool printed = false;
    if (options.currentPage > 0) {
        preview.rvpp->goToPage(options.currentPage);
        printed = preview.TBItem12Click();
    } else {
        printed = preview.TBItem8Click();
    }
    return printed ? 0 : 1;
}
