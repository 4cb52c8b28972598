// One character typed in the middle of the "big" sample in the editor
// (platform/richtext/edit) and the view repainted, beside a plain QTextEdit
// holding QTextDocument's import of the same document's HTML doing the same,
// in the same run. The ratio is TypeBig / QtTypeBig. Both lay out only the
// changed paragraph again (the editor through RichLayout::relayoutItems).
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/probe/samples.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "richedit_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

const RichDocument& bigDocument()
{
    static const RichDocument document = *makeSample(QStringLiteral("big"));
    return document;
}

QString bigHtml()
{
    HtmlOptions options;
    options.css = true;
    options.imageSizes = true;
    HtmlHooks hooks;
    int pictures = 0;
    hooks.picture = [&](const HtmlPicture&) { return QStringLiteral("cid:%1").arg(++pictures); };
    return QString::fromUtf8(writeHtml(bigDocument(), options, hooks).html);
}

void TypeBig(benchmark::State& state)
{
    application();
    RichEdit edit;
    edit.resize(800, 600);
    edit.document() = bigDocument();
    edit.documentLoaded();
    edit.show();
    edit.setCaret(EditPlace{{}, levelLength(edit.document().items) / 2});
    for (auto _ : state) {
        edit.insertText(QStringLiteral("x"));
        edit.viewport()->repaint();
    }
    state.counters["items"] = edit.document().items.count();
}
BENCHMARK(TypeBig)->Unit(benchmark::kMillisecond);

void QtTypeBig(benchmark::State& state)
{
    application();
    QTextEdit edit;
    edit.resize(800, 600);
    edit.setHtml(bigHtml());
    edit.show();
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    for (auto _ : state) {
        edit.insertPlainText(QStringLiteral("x"));
        edit.viewport()->repaint();
    }
    state.counters["blocks"] = edit.document()->blockCount();
}
BENCHMARK(QtTypeBig)->Unit(benchmark::kMillisecond);

}  // namespace
