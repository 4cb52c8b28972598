// Parsing a 5 MB feed of 5,000 items, beside a bare pass of the XML reader
// over the same bytes in the same run.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QXmlStreamReader>

#include "platform/feeds/feed_parser.h"

namespace {

// Compares ParseFeed with a loop that only pulls tokens from QXmlStreamReader, so the gap between
// them is the cost of building items. Both benchmarks take their input from FeedBytes, which
// builds the feed on its first call and returns the same array afterwards. Both report bytes per
// second over that size, which makes their rates directly comparable.
const QByteArray& FeedBytes() {
  static const QByteArray bytes = [] {
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
                      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>Bench</title>"
                      "<link>http://bench.example.com/</link>\n";
    // The sentence has 57 bytes, so the filler has 399. Each item carries it twice, which makes
    // 3,990,000 bytes of text over 5,000 items.
    const QByteArray filler = QByteArray("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ").repeated(7);
    for (int i = 0; i < 5000; ++i) {
      const QByteArray n = QByteArray::number(i);
      feed += "<item><title>Item " + n + "</title><link>http://bench.example.com/" + n + "</link><guid>urn:item:" + n +
              "</guid><pubDate>Tue, 03 Jun 2003 09:39:21 GMT</pubDate><author>a" + n +
              "@example.com (Author)</author><category>One</category><category>Two</category>"
              "<description>" + filler + "</description><content:encoded><![CDATA[<p>" + filler +
              "</p>]]></content:encoded><enclosure url=\"http://bench.example.com/" + n +
              ".mp3\" length=\"1000\" type=\"audio/mpeg\"/></item>\n";
    }
    return feed + "</channel></rss>\n";
  }();
  return bytes;
}

void BM_ParseFeed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseFeed(FeedBytes()).items.size());
  state.SetBytesProcessed(state.iterations() * FeedBytes().size());
}
BENCHMARK(BM_ParseFeed)->Unit(benchmark::kMillisecond);

void BM_BareXmlReaderPass(benchmark::State& state) {
  for (auto _ : state) {
    QXmlStreamReader reader(FeedBytes());
    int tokens = 0;
    // atEnd is also true after a parse error, so malformed input cannot keep this loop running.
    while (!reader.atEnd()) {
      reader.readNext();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * FeedBytes().size());
}
BENCHMARK(BM_BareXmlReaderPass)->Unit(benchmark::kMillisecond);

}  // namespace
