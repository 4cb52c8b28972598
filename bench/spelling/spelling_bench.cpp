// Checking every word of the "big" sample through the spell checker, beside
// the same words passed straight to the hunspell library with the same
// dictionary; the ratio is read from the two rows. The document walk with the
// checker is measured as well.
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"
#include "platform/spelling/document_spelling.h"
#include "platform/spelling/spell_checker.h"

#include <QDir>
#include <QGuiApplication>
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
        static QGuiApplication app(argc, argv);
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

}  // namespace
