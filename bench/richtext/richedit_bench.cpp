// One character typed in the middle of the "big" sample in the editor
// (platform/richtext/edit) and the view repainted, beside a plain QTextEdit
// holding QTextDocument's import of the same document's HTML doing the same,
// in the same run. The ratio is TypeBig / QtTypeBig. Both lay out only the
// changed paragraph again (the editor through RichLayout::relayoutItems).
// Formatting a range and replacing all over the same document beside them.
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/html/rich_html.h"
#include "bench/richtext/bench_support.h"
#include "platform/richtext/probe/samples.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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

// The editor holding "big", shown 800 x 600 (the application made first).
std::unique_ptr<RichEdit> shownBigEditor()
{
    application<QApplication>();
    auto edit = std::make_unique<RichEdit>();
    edit->resize(800, 600);
    edit->document() = bigDocument();
    edit->documentLoaded();
    edit->show();
    return edit;
}

// QTextEdit holding the HTML of "big", shown 800 x 600.
std::unique_ptr<QTextEdit> shownQtBigEditor()
{
    application<QApplication>();
    auto edit = std::make_unique<QTextEdit>();
    edit->resize(800, 600);
    edit->setHtml(bigHtml());
    edit->show();
    return edit;
}

void TypeBig(benchmark::State& state)
{
    const std::unique_ptr<RichEdit> shown = shownBigEditor();
    RichEdit& edit = *shown;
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
    const std::unique_ptr<QTextEdit> shown = shownQtBigEditor();
    QTextEdit& edit = *shown;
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

// A 200-character range in the middle of "big" made bold and back, as one
// undo step each, laid out again; beside QTextEdit merging the same format.
void BoldRangeBig(benchmark::State& state)
{
    const std::unique_ptr<RichEdit> shown = shownBigEditor();
    RichEdit& edit = *shown;
    const int middle = levelLength(edit.document().items) / 2;
    bool on = true;
    for (auto _ : state) {
        edit.select(EditPlace{{}, middle}, EditPlace{{}, middle + 200});
        edit.applyTextChange(setFontFlag(FontFlag::Bold, on));
        edit.viewport()->repaint();
        on = !on;
    }
}
BENCHMARK(BoldRangeBig)->Unit(benchmark::kMillisecond);

void QtBoldRangeBig(benchmark::State& state)
{
    const std::unique_ptr<QTextEdit> shown = shownQtBigEditor();
    QTextEdit& edit = *shown;
    const int middle = edit.document()->characterCount() / 2;
    bool on = true;
    for (auto _ : state) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(middle);
        cursor.setPosition(middle + 200, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        cursor.mergeCharFormat(format);
        edit.viewport()->repaint();
        on = !on;
    }
}
BENCHMARK(QtBoldRangeBig)->Unit(benchmark::kMillisecond);

// Replace all of a phrase that occurs in three places of "big" and undo: one
// undo step each, laid out again over the range the step changed (before,
// the whole document).
void ReplaceAllBig(benchmark::State& state)
{
    const std::unique_ptr<RichEdit> shown = shownBigEditor();
    RichEdit& edit = *shown;
    int replaced = 0;
    for (auto _ : state) {
        replaced = edit.replaceAll(QStringLiteral("library simple meeting"), QStringLiteral("LIBRARY SIMPLE MEETING"), SearchOptions{});
        edit.undo();
        edit.viewport()->repaint();
    }
    state.counters["replaced"] = replaced;
}
BENCHMARK(ReplaceAllBig)->Unit(benchmark::kMillisecond);

}  // namespace
