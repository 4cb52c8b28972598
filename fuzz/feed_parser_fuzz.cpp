// libFuzzer target: damaged feeds fed to the feed parser (seeds in
// fuzz/corpus/feed_parser). A refusal with FeedError is fine; a crash, another
// escaped exception, a leak or an allocation out of proportion to the input is
// a fault. Every item's fields are read; relative addresses resolve against
// the feed's xml:base and a document address.
#include "platform/feeds/feed_parser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Feed feed = ParseFeed(input, {}, QStringLiteral("http://fuzz.example/feeds/feed.xml?q=1"));
        for (const FeedItem& item : feed.items) {
            (void)item.title.size();
            (void)item.link.size();
            (void)item.enclosureUrl.size();
            (void)item.categories.size();
        }
    } catch (const FeedError&) {
    }
    return 0;
}
