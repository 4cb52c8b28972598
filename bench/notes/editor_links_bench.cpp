// One automatic link scan of a note beside QRegularExpression, in the same run.
//
// The editor window holds the "big" sample (about 1 MB of styled text) with
// about 2,000 web and mail addresses typed into its paragraphs; each
// iteration turns the scanner's links back into text (not measured) and then
// runs the scan the link timer runs: marking, the link styles, the one undo
// step, the new layout and the restored caret. The anchor finds the same
// candidates in the document's plain text with one regular expression.
//
// The counter "ratio" is the scan's time / the anchor's time.
#include "bench/data_front/bench_application.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace ruv {
namespace {

// The sample with Count addresses spread over its plain text paragraphs.
RichDocument documentWithAddresses(int Count)
{
    RichDocument document = *makeSample(QStringLiteral("big"));
    const RichItems& items = document.items;
    std::vector<int> plain;
    for (int n = 0; n < items.count(); ++n)
        if (items[n].kind == ItemKind::Text && items[n].tag.isEmpty() && !items[n].text.isEmpty() &&
            !document.style.textStyle(items[n].styleNo).hyperlink)
            plain.push_back(n);
    for (int made = 0; made < Count && !plain.empty(); ++made) {
        RichItem& item = document.items[plain[size_t(made) % plain.size()]];
        item.text += made % 2 == 0 ? QStringLiteral(" see www.site%1.example.com,").arg(made)
                                   : QStringLiteral(" mail ann%1@example.org").arg(made);
    }
    return document;
}

void BM_AutomaticLinkScanOfABigNote(benchmark::State& state)
{
    const int addresses = bench::Sized(2000, 100);
    bench::BenchApplication();
    TBaseRichEditForm form;
    form.resize(1000, 700);
    form.show();
    form.rve->document() = documentWithAddresses(addresses);
    form.rve->documentLoaded();
    const QString text = plainText(form.rve->document());
    const QRegularExpression candidates(
        QStringLiteral(R"((?:https?://|ftp://|www\.|ftp\.|mailto:)[^\s"';<>\[\],]+|[^\s"';<>\[\],:]+@[^\s"';<>\[\],]+\.[^\s"';<>\[\],]+)"));
    int found = 0;
    bench::SideBySide(state,
                      {.measured =
                           [&] {
                               form.ScanURLandMails(false);
                               benchmark::DoNotOptimize(form.rve->documentHeight());
                           },
                       .yardstick =
                           [&] {
                               found = 0;
                               for (auto match = candidates.globalMatch(text); match.hasNext(); match.next())
                                   ++found;
                               benchmark::DoNotOptimize(found);
                           },
                       .beforeMeasured = [&] { form.ScanURLandMails(true); }});
    state.counters["links"] = double(CollectHyperlinks(form.rve->document()).size());
    state.counters["candidates"] = found;
}
BENCHMARK(BM_AutomaticLinkScanOfABigNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv
