// richdoc_probe: prints the built-in sample documents and, with the stored
// forms, reads, writes and converts document files. A test program: it lives
// in the build's tests folder, never in the program folder.
//
//   richdoc_probe sample NAME [--dump|--text|--words]
//   richdoc_probe sample NAME OUT --to FORM
//   richdoc_probe convert IN OUT --to FORM [--from FORM]
//   richdoc_probe dump IN [--from FORM]
//   richdoc_probe text IN [--from FORM]
//   richdoc_probe spell IN [--from FORM] [--dictionary NAME]
//   richdoc_probe render IN OUT.png [--width N] [--scroll Y] [--height H] [--from FORM]
//   richdoc_probe edit IN OUT SCRIPT [--from FORM]
//   richdoc_probe pdf IN OUT.pdf [PAGE OPTIONS] [--pages N-M] [--copies K] [--collate]
//   richdoc_probe pages IN [PAGE OPTIONS]
//
// Forms: xml (the stored XML form), native (the native binary form), text (8-bit Windows-1252 plain text),
// utext (UTF-16 plain text with a byte-order mark); reading also takes rtf and
// auto (the default): XML when the data begins with "<?xml", else the generic
// loader (native by its mark, RTF by "{\rtf", else text as its test finds).
// "text" prints the plain text as UTF-8.
// Writing also takes rtf (bullets and hotspots as small generated pictures),
// html (the plain HTML writer) and css (HTML with CSS),
// with --content-only, --inline-css, --title TEXT and --anchors; pictures go
// beside the output file as img1.png, img2.gif, ... (older files overwritten),
// with their sizes and without borders inside links.
// Reading also takes html (the HTML importer with the editors' fonts); a
// picture the page names is asked for and, with --images DIR, answered from
// the file of that name in DIR (nothing else is ever read); every source
// asked for is printed to standard error as "image-request SOURCE".
//
// "render" lays the document out for a client area N pixels wide (default
// 600) and draws it into a PNG: the whole document, or from document row Y
// down (H rows, default the rest of the document), as a view scrolled to Y
// shows it. Bullets and hotspots take their pictures from a generated image
// list: index i is a 12 x 12 square of colour ((i * 53) % 256,
// (i * 101 + 60) % 256, (i * 151 + 120) % 256).
//
// "edit" loads IN ("-": an empty document) into an offscreen editor 600 x 400
// pixels, runs SCRIPT one step a line and writes the document to OUT in the
// native form. Steps: type TEXT, key SEQUENCE (a Qt key sequence: Return,
// Shift+Right, Ctrl+End), click X Y [ctrl], double-click X Y (client
// pixels), select FROM TO (top-level character positions), select-all, undo,
// redo, undo-all, redo-all, read-only on|off, insert-picture FILE,
// insert-table ROWS COLS, insert-control CLASS, insert-line WIDTH,
// page-break, save FILE FORM, and the formatting steps format_steps.h lists
// (apply bold on, para align center, table merge, document margins ...),
// action NAME (a standard action by name, rich_actions.h; dialogs are not
// shown: an action that needs one prints "ACTION NAME needs a dialog", a
// disabled one "ACTION NAME disabled"; Find and FindNext print "FOUND FROM
// TO" or "NOT FOUND"), find TEXT [case] [word] [regex] [up] (prints "FOUND
// FROM TO" or "NOT FOUND"), replace-all TEXT BY [options] (prints "REPLACED
// N"), find-dialog and replace-all-dialog (the same through the Find and
// Replace dialogs' buttons: the search is the one FindNext repeats), copy, cut, paste, paste-as KIND
// (native, rtf, html, text8, text, bitmap, jpeg, png, metafile; prints
// "PASTED KIND" or "NOT PASTED message"), set-clipboard FORM FILE (native,
// rtf, html, text or image: the file's bytes as that one form; prints
// "OFFERED" and the kinds a paste is offered), drop FILE|URL|TEXT X Y
// (prints "DROPPED", "NOT DROPPED", "DROPPED FILE PATH" for a file handed
// to the host);
// blank lines and lines starting "#" are skipped.
// Every event the editor raises prints a line "EVENT name details": change;
// caret PLACE (cells as ITEM.ROW.COL/ before the position); text-style N;
// para-style N; selection FROM TO (none without one); jump TARGET;
// mouse-down KIND INDEX; mouse-up KIND INDEX [double]; hint KIND INDEX; key
// KEY-CODE [release] (the item under the pointer is "none -1" when there is
// none).
//
// "pdf" paginates the document and prints it into a PDF file; "pages" prints
// the page count alone. Page options: --page A4|Letter (A4 by default),
// --landscape, --margins L,R,T,B (millimetres, 20 each by default) and
// --page-numbers, which writes "n/N" centred 2 pixels below the print area of
// every page (12-pixel sans serif). --pages N-M prints pages N to M; --copies
// K makes K copies, one after the other with --collate, else each page K
// times in a row.
//
// "spell" prints the misspelled words of the document, one a line, in
// document order, as the spell checker with the user's settings (or the
// dictionary NAME) finds them.
//
// Exit status 0 on success; 1 with a message on standard error otherwise.
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/document/document_dump.h"
#include "foundation/filesaving/file_saving.h"
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/probe/format_steps.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/print/rich_print.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_painting.h"
#include "platform/richtext/xml/rich_xml.h"
#include "platform/spelling/document_spelling.h"
#include "platform/spelling/spell_checker.h"

#include "base/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QBuffer>

#include <QColor>
#include <QPainter>
#include <QPrinter>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <QKeyEvent>
#include <QTest>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "richdoc_probe: %s\n", message.toUtf8().constData());
    return 1;
}

void print(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

int show(const RichDocument& document, const QString& mode)
{
    if (mode == QLatin1String("--dump")) {
        print(dumpDocument(document));
    } else if (mode == QLatin1String("--text")) {
        print(plainText(document));
        print(QStringLiteral("\n"));
    } else if (mode == QLatin1String("--words")) {
        QString out;
        enumerateWords(document.items, [&](const DocumentWord& word) { out += word.text + QLatin1Char('\n'); });
        print(out);
    } else {
        return fail(QStringLiteral("unknown option %1").arg(mode));
    }
    return 0;
}

int usage()
{
    return fail(QStringLiteral("usage: richdoc_probe sample NAME [--dump|--text|--words] | sample NAME OUT --to FORM | "
                               "convert IN OUT --to FORM [--from FORM] | dump IN [--from FORM] | text IN [--from FORM] | "
                               "render IN OUT.png [--width N] [--scroll Y] [--height H] [--from FORM] | edit IN OUT SCRIPT [--from FORM] | "
                               "pdf IN OUT.pdf [--page A4|Letter] [--landscape] [--margins L,R,T,B] [--page-numbers] "
                               "[--pages N-M] [--copies K] [--collate] | pages IN [page options] | spell IN [--from FORM] [--dictionary NAME]"));
}

QString fromUtf16(const QByteArray& bytes)
{
    QByteArray body = bytes;
    bool bigEndian = false;
    if (body.startsWith("\xFF\xFE")) {
        body = body.mid(2);
    } else if (body.startsWith("\xFE\xFF")) {
        body = body.mid(2);
        bigEndian = true;
    }
    QString text;
    text.reserve(body.size() / 2);
    for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
        auto low = static_cast<unsigned char>(body[bigEndian ? i + 1 : i]);
        auto high = static_cast<unsigned char>(body[bigEndian ? i : i + 1]);
        text += QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

QByteArray toUtf16(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (QChar ch : text) {
        out += static_cast<char>(ch.unicode() & 0xFF);
        out += static_cast<char>(ch.unicode() >> 8);
    }
    return out;
}

HtmlOptions htmlOptions;
// --images DIR: the folder html pictures are answered from; empty: none.
QString htmlImageFolder;

// The probe's answer to the HTML importer: the file of the source's own
// name in htmlImageFolder, only when it is a regular file there.
void answerHtmlImage(const QString& source, Picture& graphic, int&, int&)
{
    std::fprintf(stderr, "image-request %s\n", source.toUtf8().constData());
    if (htmlImageFolder.isEmpty())
        return;
    const QString name = cleanPictureFileName(QUrl(source).path().isEmpty() ? source : QUrl(source).path());
    if (name.isEmpty())
        return;
    const QFileInfo info(QDir(htmlImageFolder).filePath(name));
    if (!info.isFile() || info.size() > 64ll * 1024 * 1024)
        return;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    graphic.data = file.readAll();
    graphic.format = sniffPictureFormat(graphic.data);
}

bool isHtmlForm(const QString& form)
{
    return form == QLatin1String("html") || form == QLatin1String("css");
}

bool knownForm(const QString& form, bool reading)
{
    if (!reading && (isHtmlForm(form) || form == QLatin1String("rtf")))
        return true;
    return form == QLatin1String("xml") || form == QLatin1String("native") || form == QLatin1String("text") || form == QLatin1String("utext")
        || (reading && (form == QLatin1String("auto") || form == QLatin1String("rtf") || form == QLatin1String("html")));
}

// Reads bytes in form into document; false with *error on failure.
bool readForm(const QString& form, const QByteArray& bytes, RichDocument& document, QString* error)
{
    const QString& chosen = form;
    if (chosen == QLatin1String("auto")) {
        if (looksLikeXml(bytes))
            return loadRichXml(bytes, document, error);
        return loadRichGeneric(bytes, document, TextLoadMode::Detect, error);
    }
    if (chosen == QLatin1String("rtf"))
        return loadRichRtf(bytes, document, error);
    if (chosen == QLatin1String("html"))
        return importHtml(bytes, document, HtmlImportFonts(), answerHtmlImage, error);
    if (chosen == QLatin1String("xml"))
        return loadRichXml(bytes, document, error);
    if (chosen == QLatin1String("native"))
        return loadRichNative(bytes, document, error);
    document.reset();
    if (chosen == QLatin1String("text")) {
        std::u16string wide = ansiToUtf16(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        appendPlainText(document.items, QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
        return true;
    }
    appendPlainText(document.items, fromUtf16(bytes));
    return true;
}

QByteArray writeForm(const QString& form, const RichDocument& document)
{
    if (form == QLatin1String("xml"))
        return saveRichXml(document);
    if (form == QLatin1String("native"))
        return saveRichNative(document);
    if (form == QLatin1String("rtf")) {
        RtfWriteHooks hooks;
        hooks.imageList = [](const QString&, int index) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(QColor(index * 20 % 256, 0, 0));
            return image;
        };
        return saveRichRtf(document, hooks);
    }
    if (form == QLatin1String("text")) {
        const QString text = plainText(document);
        return QByteArray::fromStdString(
            utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()))));
    }
    return toUtf16(plainText(document));
}

// The value of "--name VALUE" in args (removed from them), or fallback.
QString option(QStringList& args, const char* name, const QString& fallback)
{
    qsizetype at = args.indexOf(QLatin1String(name));
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

int readFile(const QString& path, const QString& form, RichDocument& document)
{
    if (!knownForm(form, true))
        return fail(QStringLiteral("unknown form %1").arg(form));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QString error;
    if (!readForm(form, file.readAll(), document, &error))
        return fail(QStringLiteral("%1: %2").arg(path, error));
    return 0;
}

int writeFile(const QString& path, const QString& form, const RichDocument& document)
{
    if (!knownForm(form, false))
        return fail(QStringLiteral("unknown form %1").arg(form));
    QByteArray bytes;
    if (isHtmlForm(form)) {
        HtmlOptions options = htmlOptions;
        options.css = form == QLatin1String("css");
        options.folder = QFileInfo(path).absolutePath();
        HtmlResult result = writeHtml(document, options);
        if (!result.ok)
            return fail(result.error);
        bytes = result.html;
    } else {
        bytes = writeForm(form, document);
    }
    QString error;
    if (!saveFileAtomically(path, bytes, &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, error));
    return 0;
}

// The generated image list: a square of a colour that index picks.
QImage probeImage(const QString&, int index)
{
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(QColor((index * 53) % 256, (index * 101 + 60) % 256, (index * 151 + 120) % 256));
    return image;
}

int render(QStringList args, const QString& from)
{
    bool ok = true;
    const int width = option(args, "--width", QStringLiteral("600")).toInt(&ok);
    if (!ok || width <= 0)
        return fail(QStringLiteral("bad --width"));
    const int scroll = option(args, "--scroll", QStringLiteral("0")).toInt(&ok);
    if (!ok || scroll < 0)
        return fail(QStringLiteral("bad --scroll"));
    const int height = option(args, "--height", QStringLiteral("0")).toInt(&ok);
    if (!ok || height < 0)
        return fail(QStringLiteral("bad --height"));
    if (args.size() != 2)
        return usage();
    RichDocument document;
    if (int status = readFile(args[0], from, document))
        return status;
    RichViewResources resources;
    resources.images = probeImage;
    RichLayout layout(document, width, resources);
    const int rows = height > 0 ? height : std::max(1, layout.documentHeight() - scroll);
    const QImage image = RenderLayout(layout, QRect(0, scroll, width, rows));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return fail(QStringLiteral("cannot encode %1").arg(args[1]));
    QString error;
    if (!saveFileAtomically(args[1], bytes, &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(args[1], error));
    return 0;
}

// One event line of an edit script.
void printEvent(const QString& line)
{
    print(line + QLatin1Char('\n'));
}

QString placeText(const EditPlace& place)
{
    QString out;
    for (const CellStep& step : place.path)
        out += QStringLiteral("%1.%2.%3/").arg(step.item).arg(step.row).arg(step.col);
    return out + QString::number(place.pos);
}

// "FOUND FROM TO" of the editor's selection.
void printFound(RichEdit& edit)
{
    const auto bounds = edit.selectionBounds();
    printEvent(QStringLiteral("FOUND %1 %2").arg(placeText(bounds->first), placeText(bounds->second)));
}

// The standard actions of the script's editor, dialogs off.
RichEditActions& probeActions(RichEdit& edit)
{
    static RichEditActions* actions = nullptr;
    if (actions == nullptr) {
        actions = new RichEditActions(&edit);
        actions->setDialogsShown(false);
    }
    actions->setTarget(&edit);
    return *actions;
}

QString hitText(const ItemHit& hit)
{
    if (!hit)
        return QStringLiteral("none -1");
    return QStringLiteral("%1 %2").arg(QLatin1String(itemKindName(hit.item().kind))).arg(hit.index);
}

void connectEvents(RichEdit& edit)
{
    edit.onChange = [] { printEvent(QStringLiteral("EVENT change")); };
    edit.onCaretMoved = [&edit] { printEvent(QStringLiteral("EVENT caret ") + placeText(edit.caret())); };
    edit.onCurrentTextStyleChanged = [&edit] {
        printEvent(QStringLiteral("EVENT text-style %1").arg(edit.currentTextStyle()));
    };
    edit.onCurrentParaStyleChanged = [&edit] {
        printEvent(QStringLiteral("EVENT para-style %1").arg(edit.currentParaStyle()));
    };
    edit.onSelectionChanged = [&edit] {
        const auto bounds = edit.selectionBounds();
        printEvent(bounds ? QStringLiteral("EVENT selection %1 %2").arg(placeText(bounds->first), placeText(bounds->second))
                     : QStringLiteral("EVENT selection none"));
    };
    edit.onJump = [](const QString& target, const ItemHit&) { printEvent(QStringLiteral("EVENT jump ") + target); };
    edit.onMouseDown = [](const ItemHit& hit, QMouseEvent*) { printEvent(QStringLiteral("EVENT mouse-down ") + hitText(hit)); };
    edit.onMouseUp = [](const ItemHit& hit, QMouseEvent*, bool afterDoubleClick) {
        printEvent(QStringLiteral("EVENT mouse-up ") + hitText(hit) + (afterDoubleClick ? QStringLiteral(" double") : QString()));
    };
    edit.onItemHint = [](const ItemHit& hit) {
        printEvent(QStringLiteral("EVENT hint ") + hitText(hit));
        return QString();
    };
    edit.onKey = [](QKeyEvent* event) {
        printEvent(QStringLiteral("EVENT key %1").arg(event->key())
                   + (event->type() == QEvent::KeyRelease ? QStringLiteral(" release") : QString()));
        return false;
    };
}

// One step of an edit script; false with a message for a step it cannot run.
bool runStep(RichEdit& edit, const QString& line, QString* error)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto number = [&](int index) { return index < words.size() ? words[index].toInt() : 0; };
    QWidget* client = edit.viewport();
    if (command == QLatin1String("type")) {
        QTest::keyClicks(&edit, rest);
    } else if (command == QLatin1String("key")) {
        const QKeySequence sequence(rest);
        if (sequence.isEmpty()) {
            *error = QStringLiteral("bad key sequence: ") + rest;
            return false;
        }
        QTest::keySequence(&edit, sequence);
    } else if (command == QLatin1String("click")) {
        const bool ctrl = words.size() > 2 && words[2] == QLatin1String("ctrl");
        QTest::mouseClick(client, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, QPoint(number(0), number(1)));
    } else if (command == QLatin1String("double-click")) {
        const QPoint at(number(0), number(1));
        QTest::mousePress(client, Qt::LeftButton, {}, at);
        QTest::mouseRelease(client, Qt::LeftButton, {}, at);
        QTest::mousePress(client, Qt::LeftButton, {}, at);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, client->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(client, &doubleClick);
        QTest::mouseRelease(client, Qt::LeftButton, {}, at);
    } else if (command == QLatin1String("select")) {
        edit.select(EditPlace{{}, number(0)}, EditPlace{{}, number(1)});
    } else if (command == QLatin1String("select-all")) {
        edit.selectAll();
    } else if (command == QLatin1String("undo")) {
        edit.undo();
    } else if (command == QLatin1String("redo")) {
        edit.redo();
    } else if (command == QLatin1String("undo-all")) {
        while (edit.undo()) {
        }
    } else if (command == QLatin1String("redo-all")) {
        while (edit.redo()) {
        }
    } else if (command == QLatin1String("read-only")) {
        edit.setReadOnly(rest == QLatin1String("on"));
    } else if (command == QLatin1String("insert-picture")) {
        QFile file(rest);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + rest;
            return false;
        }
        const QByteArray data = file.readAll();
        edit.insertPicture(Picture{sniffPictureFormat(data), data}, 0, 0, VerticalAlign::Baseline, QFileInfo(rest).fileName());
    } else if (command == QLatin1String("insert-table")) {
        edit.insertTable(number(0), number(1));
    } else if (command == QLatin1String("insert-control")) {
        edit.insertControl(rest, rest, 100, 50, true);
    } else if (command == QLatin1String("insert-line")) {
        edit.insertLine(number(0));
    } else if (command == QLatin1String("page-break")) {
        edit.insertPageBreak();
    } else if (command == QLatin1String("find") || command == QLatin1String("replace-all")
               || command == QLatin1String("find-dialog") || command == QLatin1String("replace-all-dialog")) {
        // find TEXT [case] [word] [regex] [up]; replace-all TEXT BY [options];
        // the -dialog forms go through the Find and Replace dialogs' buttons
        // (the search is remembered for the FindNext action).
        const bool replacing = command.startsWith(QLatin1String("replace-all"));
        const bool dialog = command.endsWith(QLatin1String("-dialog"));
        const int first = replacing ? 2 : 1;
        if (words.size() < first) {
            *error = QStringLiteral("missing text: ") + line;
            return false;
        }
        SearchOptions options;
        for (int i = first; i < words.size(); ++i) {
            if (words[i] == QLatin1String("case"))
                options.matchCase = true;
            else if (words[i] == QLatin1String("word"))
                options.wholeWords = true;
            else if (words[i] == QLatin1String("regex"))
                options.regularExpression = true;
            else if (words[i] == QLatin1String("up"))
                options.up = true;
            else {
                *error = QStringLiteral("unknown search option: ") + words[i];
                return false;
            }
        }
        if (replacing) {
            const int count = dialog ? probeActions(edit).replaceAllFromDialog(words[0], words[1], options)
                                     : edit.replaceAll(words[0], words[1], options);
            printEvent(QStringLiteral("REPLACED %1").arg(count));
        } else if (dialog ? probeActions(edit).findFromDialog(words[0], options) : edit.find(words[0], options)) {
            printFound(edit);
        } else {
            printEvent(QStringLiteral("NOT FOUND"));
        }
    } else if (command == QLatin1String("copy")) {
        edit.copy();
    } else if (command == QLatin1String("cut")) {
        edit.cut();
    } else if (command == QLatin1String("paste")) {
        edit.paste();
    } else if (command == QLatin1String("paste-as")) {
        const auto kind = pasteKindByName(rest);
        if (!kind) {
            *error = QStringLiteral("unknown paste kind: ") + rest;
            return false;
        }
        QString message;
        printEvent(edit.pasteAs(*kind, &message) ? QStringLiteral("PASTED ") + rest
                                                 : QStringLiteral("NOT PASTED ") + message);
    } else if (command == QLatin1String("drop")) {
        // drop FILE|URL|TEXT X Y: an existing file as its file URL, a text
        // with "://" as a URL, else text, dropped at client pixels.
        const QString what = words.value(0);
        auto* data = new QMimeData;
        if (QFileInfo::exists(what))
            data->setUrls({QUrl::fromLocalFile(QFileInfo(what).absoluteFilePath())});
        else if (what.contains(QLatin1String("://")))
            data->setUrls({QUrl(what)});
        else
            data->setText(what);
        std::unique_ptr<QMimeData> owned(data);
        const EditPlace place = edit.dropPlace(QPoint(number(1), number(2)));
        edit.onDropFile = [](const QString& path) { printEvent(QStringLiteral("DROPPED FILE ") + path); };
        printEvent(edit.dropAt(*data, place) ? QStringLiteral("DROPPED") : QStringLiteral("NOT DROPPED"));
    } else if (command == QLatin1String("set-clipboard")) {
        // set-clipboard FORM FILE: the file's bytes as that one form; prints
        // the kinds a paste is offered.
        QFile file(words.value(1));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + words.value(1);
            return false;
        }
        const QByteArray bytes = file.readAll();
        const QString form = words.value(0);
        auto* data = new QMimeData;
        if (form == QLatin1String("native"))
            data->setData(QString::fromLatin1(kRichNativeMime), bytes);
        else if (form == QLatin1String("rtf"))
            data->setData(QString::fromLatin1(kRtfMime), bytes);
        else if (form == QLatin1String("html"))
            data->setHtml(QString::fromUtf8(bytes));
        else if (form == QLatin1String("text"))
            data->setText(QString::fromUtf8(bytes));
        else if (form == QLatin1String("image"))
            data->setImageData(QImage::fromData(bytes));
        else {
            delete data;
            *error = QStringLiteral("unknown clipboard form: ") + form;
            return false;
        }
        QApplication::clipboard()->setMimeData(data);
        QStringList offered;
        for (PasteKind kind : edit.pasteKinds())
            offered << pasteKindName(kind);
        printEvent(QStringLiteral("OFFERED ") + offered.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("save")) {
        return writeFile(words.value(0), words.value(1), edit.document()) == 0;
    } else if (command == QLatin1String("action")) {
        // The standard action of a name on this editor, without dialogs;
        // Find and FindNext print what they found.
        RichEditActions& actions = probeActions(edit);
        const bool finding = rest == QLatin1String("FindNext") || rest == QLatin1String("Find");
        const auto before = edit.selectionBounds();
        switch (actions.trigger(rest)) {
        case RichEditActions::Result::Done:
            if (finding) {
                if (edit.selectionBounds() != before && edit.selectionBounds())
                    printFound(edit);
                else
                    printEvent(QStringLiteral("NOT FOUND"));
            }
            break;
        case RichEditActions::Result::Disabled: printEvent(QStringLiteral("ACTION %1 disabled").arg(rest)); break;
        case RichEditActions::Result::NeedsDialog:
            printEvent(QStringLiteral("ACTION %1 needs a dialog").arg(rest));
            break;
        case RichEditActions::Result::Unknown: *error = QStringLiteral("unknown action: ") + rest; return false;
        }
    } else if (bool failed = false; runFormatStep(edit, command, words, error, &failed)) {
        return !failed;
    } else {
        *error = QStringLiteral("unknown step: ") + line;
        return false;
    }
    return true;
}

int editScript(const QStringList& args, const QString& from)
{
    if (args.size() != 3)
        return usage();
    QFile scriptFile(args[2]);
    if (!scriptFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(args[2], scriptFile.errorString()));
    const QStringList script = QString::fromUtf8(scriptFile.readAll()).split(QLatin1Char('\n'));
    RegisterEmbeddedNoteClass();
    RichEdit edit;
    edit.controlFactory = CreateEmbeddedNoteWidget;
    RichViewResources resources;
    resources.images = probeImage;
    edit.setResources(resources);
    edit.resize(600, 400);
    if (args[0] != QLatin1String("-")) {
        RichDocument document;
        if (int status = readFile(args[0], from, document))
            return status;
        edit.document() = std::move(document);
    }
    edit.documentLoaded();
    edit.show();
    edit.setFocus();
    connectEvents(edit);
    for (QString line : script) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString error;
        if (!runStep(edit, line, &error))
            return error.isEmpty() ? 1 : fail(error);
    }
    return writeFile(args[1], QStringLiteral("native"), edit.document());
}

// Reads the page options out of args into print; 0, or the status of a
// message written.
int pageOptions(QStringList& args, RichPrint& print)
{
    const QString page = option(args, "--page", QStringLiteral("A4"));
    QPageSize size;
    if (page.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        size = QPageSize(QPageSize::A4);
    else if (page.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        size = QPageSize(QPageSize::Letter);
    else
        return fail(QStringLiteral("bad --page %1").arg(page));
    const bool landscape = args.removeAll(QStringLiteral("--landscape")) > 0;
    print.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    const QStringList margins = option(args, "--margins", QStringLiteral("20,20,20,20")).split(QLatin1Char(','));
    if (margins.size() != 4)
        return fail(QStringLiteral("bad --margins"));
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = margins[i].toDouble(&ok);
        if (!ok || values[i] < 0)
            return fail(QStringLiteral("bad --margins"));
    }
    print.setMargins({values[0], values[1], values[2], values[3]});
    if (args.removeAll(QStringLiteral("--page-numbers")) > 0) {
        print.onPagePrepaint = [](QPainter& painter, int page, int count, const QRect& area) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(12);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QString text = QStringLiteral("%1/%2").arg(page).arg(count);
            const QFontMetrics metrics(font);
            const int width = metrics.horizontalAdvance(text);
            painter.drawText(QPoint((area.left() + area.right() - width) / 2, area.bottom() + 1 + 2 + metrics.ascent()), text);
        };
    }
    return 0;
}

int paginate(QStringList args, const QString& from, bool toPdf)
{
    RichPrint print;
    print.setResources(RichViewResources{probeImage});
    if (int status = pageOptions(args, print))
        return status;
    int first = 1, last = 0, copies = 1;
    bool ok = true;
    const QString pages = option(args, "--pages", QString());
    if (!pages.isEmpty()) {
        const QStringList ends = pages.split(QLatin1Char('-'));
        bool ok2 = ends.size() == 2;
        if (ok2) {
            first = ends[0].toInt(&ok);
            last = ends[1].toInt(&ok2);
        }
        if (!ok || !ok2 || first < 1 || last < first)
            return fail(QStringLiteral("bad --pages"));
    }
    copies = option(args, "--copies", QStringLiteral("1")).toInt(&ok);
    if (!ok || copies < 1)
        return fail(QStringLiteral("bad --copies"));
    const bool collate = args.removeAll(QStringLiteral("--collate")) > 0;
    if (args.size() != (toPdf ? 2 : 1))
        return usage();
    RichDocument document;
    if (int status = readFile(args[0], from, document))
        return status;
    print.format(document);
    if (!toPdf) {
        std::printf("%d\n", print.pageCount());
        return 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(args[1]);
    if (!print.print(printer, QStringLiteral("richdoc_probe"), first, last, copies, collate))
        return fail(QStringLiteral("nothing printed to %1").arg(args[1]));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Pictures and fonts need a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Controls draw through widgets, so a widget application.
    QApplication app(argc, argv);
    registerSampleControls();
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString command = args.takeFirst();
    const QString from = option(args, "--from", QStringLiteral("auto"));
    const QString to = option(args, "--to", QString());
    htmlOptions.title = option(args, "--title", QString());
    htmlImageFolder = option(args, "--images", QString());
    htmlOptions.contentOnly = args.removeAll(QStringLiteral("--content-only")) > 0;
    htmlOptions.inlineCss = args.removeAll(QStringLiteral("--inline-css")) > 0;
    htmlOptions.checkpointAnchors = args.removeAll(QStringLiteral("--anchors")) > 0;
    htmlOptions.overwriteImages = true;
    htmlOptions.imageSizes = true;
    htmlOptions.noLinkedImageBorders = true;
    if (command == QLatin1String("render"))
        return render(args, from);
    if (command == QLatin1String("edit"))
        return editScript(args, from);
    if (command == QLatin1String("pdf") || command == QLatin1String("pages"))
        return paginate(args, from, command == QLatin1String("pdf"));
    if (command == QLatin1String("sample")) {
        std::optional<RichDocument> document = makeSample(args[0]);
        if (!document)
            return fail(QStringLiteral("no sample named %1 (samples: %2)").arg(args[0], sampleNames().join(QLatin1String(", "))));
        if (args.size() > 1 && !args[1].startsWith(QLatin1String("--")))
            return to.isEmpty() ? usage() : writeFile(args[1], to, *document);
        return show(*document, args.size() > 1 ? args[1] : QStringLiteral("--dump"));
    }
    RichDocument document;
    if (command == QLatin1String("convert")) {
        if (args.size() != 2 || to.isEmpty())
            return usage();
        if (int status = readFile(args[0], from, document))
            return status;
        return writeFile(args[1], to, document);
    }
    if (command == QLatin1String("spell")) {
        const QString dictionary = option(args, "--dictionary", QString());
        if (args.size() != 1)
            return usage();
        if (int status = readFile(args[0], from, document))
            return status;
        std::unique_ptr<SpellChecker> checker = dictionary.isEmpty() ? std::make_unique<SpellChecker>() : std::make_unique<SpellChecker>(dictionary);
        if (!checker->isOpen())
            return fail(QStringLiteral("no dictionary could be opened"));
        QString out;
        for (const DocumentWord& word : misspelledWords(document.items, *checker))
            out += word.text + QLatin1Char('\n');
        print(out);
        return 0;
    }
    if (command == QLatin1String("dump") || command == QLatin1String("text")) {
        if (args.size() != 1)
            return usage();
        if (int status = readFile(args[0], from, document))
            return status;
        return show(document, command == QLatin1String("dump") ? QStringLiteral("--dump") : QStringLiteral("--text"));
    }
    return usage();
}
