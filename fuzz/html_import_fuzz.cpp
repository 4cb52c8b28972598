// libFuzzer target: HTML fed to the importer (seeds in fuzz/corpus/html_import).
// A refused page is fine; a crash, an escaped exception, a leak, a hang or
// an allocation out of proportion to the input is a fault. Every source
// the page names is answered with one small picture, so pictures, cells
// and backgrounds are all exercised; what is imported must be written in
// the stored XML form and read back.
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

// Fonts and Qt's reader need a GUI application; one for the whole run.
void ensureApplication()
{
    if (QGuiApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "html_import_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    // Qt's reader warns about every odd attribute; the fuzzer needs none of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

Picture smallPicture()
{
    static const Picture picture = [] {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return Picture{QStringLiteral("png"), bytes};
    }();
    return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RichDocument document;
    QString error;
    const auto answer = [](const QString&, Picture& graphic, int&, int&) { graphic = smallPicture(); };
    if (!importHtml(input, document, HtmlImportFonts(), answer, &error))
        return 0;
    plainText(document);
    RichDocument again;
    if (!loadRichXml(saveRichXml(document), again, &error))
        __builtin_trap();
    return 0;
}
