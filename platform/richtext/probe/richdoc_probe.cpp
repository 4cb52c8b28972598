// richdoc_probe: prints the built-in sample documents and, with the stored
// forms, reads, writes and converts document files. A test program: it lives
// in the build's tests folder, never in the program folder.
//
//   richdoc_probe sample NAME [--dump|--text|--words]
//
// Exit status 0 on success; 1 with a message on standard error otherwise.
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"

#include <QGuiApplication>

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
    return fail(QStringLiteral("usage: richdoc_probe sample NAME [--dump|--text|--words]"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Pictures and fonts need a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    if (args[0] == QLatin1String("sample")) {
        std::optional<RichDocument> document = makeSample(args[1]);
        if (!document)
            return fail(QStringLiteral("no sample named %1 (samples: %2)").arg(args[1], sampleNames().join(QLatin1String(", "))));
        return show(*document, args.size() > 2 ? args[2] : QStringLiteral("--dump"));
    }
    return usage();
}
