// Checking every word of the "big" sample through the spell checker, beside
// the same words passed straight to the hunspell library with the same
// dictionary; the ratio is read from the two rows. The document walk with the
// checker is measured as well, and live spelling in an editor holding the
// sample: the first full check (worker thread included) and the check after
// one typed word.
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/probe/samples.h"
#include "platform/spelling/document_spelling.h"
#include "platform/spelling/live_spelling.h"
#include "platform/spelling/spell_checker.h"

#include <QDir>
#include <QApplication>
#include <QTemporaryDir>

#include <hunspell.hxx>

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir home;  // an empty settings folder: no user words, default dictionary
    RichDocument document;
    QStringList words;
    std::vector<std::string> utf8Words;

    Fixture()
    {
        static int argc = 1;
        static char name[] = "spelling_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
        qputenv("ZENTAVO_HOME", home.path().toUtf8());
        document = *makeSample(QStringLiteral("big"));
        enumerateWords(document.items, [&](const DocumentWord& word) {
            words.append(word.text);
            utf8Words.push_back(word.text.toStdString());
        });
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void CheckBigWordsThroughChecker(benchmark::State& state)
{
    Fixture& f = fixture();
    SpellChecker checker;
    for (auto _ : state) {
        int rejected = 0;
        for (const QString& word : f.words)
            rejected += checker.check(word) ? 0 : 1;
        benchmark::DoNotOptimize(rejected);
    }
    state.counters["words"] = static_cast<double>(f.words.size());
}
BENCHMARK(CheckBigWordsThroughChecker)->Unit(benchmark::kMillisecond);

void CheckBigWordsThroughHunspell(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString base = DictionaryFolders().first() + QLatin1Char('/') + DefaultDictionary();
    Hunspell hunspell((base + QStringLiteral(".aff")).toLocal8Bit().constData(), (base + QStringLiteral(".dic")).toLocal8Bit().constData());
    for (auto _ : state) {
        int rejected = 0;
        for (const std::string& word : f.utf8Words)
            rejected += hunspell.spell(word) ? 0 : 1;
        benchmark::DoNotOptimize(rejected);
    }
    state.counters["words"] = static_cast<double>(f.utf8Words.size());
}
BENCHMARK(CheckBigWordsThroughHunspell)->Unit(benchmark::kMillisecond);

void MisspelledWordsOfBig(benchmark::State& state)
{
    Fixture& f = fixture();
    SpellChecker checker;
    for (auto _ : state)
        benchmark::DoNotOptimize(misspelledWords(f.document.items, checker).size());
}
BENCHMARK(MisspelledWordsOfBig)->Unit(benchmark::kMillisecond);

void waitCurrent(const LiveSpelling& live)
{
    while (!live.isCurrent())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void LiveSpellBigFirstCheck(benchmark::State& state)
{
    Fixture& f = fixture();
    RichEdit edit;
    edit.resize(600, 400);
    edit.document() = f.document;
    edit.documentLoaded();
    for (auto _ : state) {
        LiveSpelling live(&edit);
        waitCurrent(live);
        benchmark::DoNotOptimize(live.rejectedCount());
    }
}
BENCHMARK(LiveSpellBigFirstCheck)->Unit(benchmark::kMillisecond);

void LiveSpellBigAfterTyping(benchmark::State& state)
{
    Fixture& f = fixture();
    RichEdit edit;
    edit.resize(600, 400);
    edit.document() = f.document;
    edit.documentLoaded();
    LiveSpelling live(&edit);
    waitCurrent(live);
    int n = 0;
    for (auto _ : state) {
        edit.insertText(QStringLiteral("typd%1 ").arg(n++));
        waitCurrent(live);
    }
}
BENCHMARK(LiveSpellBigAfterTyping)->Unit(benchmark::kMillisecond);

}  // namespace
