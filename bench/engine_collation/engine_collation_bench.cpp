// Text comparisons per second through the engine's text order, beside plain
// ICU comparisons of the same texts (what every comparison cost before the
// quick rank comparison): titles as the notes table keys them, texts equal
// but for case, identical texts, and accented texts that still go to ICU.
#include "engine/collation/collation.h"

#include "base/codepage/codepage.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Number of texts in a list, and so the point where the comparison loops and PartnerOf wrap. The
// lists are built before the timed loops start, which then only cycle through them.
constexpr size_t kTexts = 4096;

// Identical reuses the Titles texts and differs only in PartnerOf, which pairs a text with itself.
enum class Kind { Titles, CaseOnly, Identical, Accented };

// The fixed seed gives the same list on each call for a kind, so the engine and ICU benchmarks
// compare the same pairs and their rates can be set side by side.
std::vector<std::string> MakeAnsiTexts(Kind kind)
{
    std::mt19937 random(7919);
    std::vector<std::string> texts;
    // The longest text made here is "note about 00007", 16 characters. IcuAnsi relies on this
    // bound too: it widens into arrays of 64 without checking lengths.
    char buffer[64];
    for (size_t i = 0; i < kTexts; ++i) {
        // At most 99999, so "%08u" pads with at least three zeros: 12345 gives "Note 00012345".
        // Two titles therefore share "Note 000" and can differ only in the last five digits.
        const unsigned number = static_cast<unsigned>(random() % 100000);
        switch (kind) {
        case Kind::Titles:
        case Kind::Identical:
            std::snprintf(buffer, sizeof buffer, "Note %08u", number);
            break;
        case Kind::CaseOnly:
            // Neighbours alternate between upper and lower case, also across the wrap, since 4095
            // is odd and 0 is even. Only eight numbers occur, so about one pair in eight is equal
            // but for case; the others also differ in the last digit.
            std::snprintf(buffer, sizeof buffer, i % 2 ? "NOTE ABOUT %05u" : "note about %05u", number % 8);
            break;
        case Kind::Accented:
            // E9 is the accented e of Windows-1252. The characters after each escape, "s" and a
            // space, are not hex digits, so they end it; a digit or a letter from a to f there
            // would be read as part of the escape.
            std::snprintf(buffer, sizeof buffer, "R\xE9sum\xE9 %08u", number);
            break;
        }
        texts.emplace_back(buffer);
    }
    return texts;
}

// The pairs compared: neighbours in the list, or a text with itself.
size_t PartnerOf(Kind kind, size_t i)
{
    // The last text, 4095, is paired with text 0, so the index stays in range.
    return kind == Kind::Identical ? i : (i + 1) % kTexts;
}

std::vector<std::u16string> Widen(const std::vector<std::string>& texts)
{
    std::vector<std::u16string> wide;
    for (const std::string& text : texts)
        wide.push_back(ansiToUtf16(text));
    return wide;
}

void ServiceWide(benchmark::State& state, Kind kind, bool caseInsensitive)
{
    // Widening happens before the loop, so its cost is not in the measured time.
    const std::vector<std::u16string> texts = Widen(MakeAnsiTexts(kind));
    size_t i = 0;
    for (auto _ : state) {
        const std::u16string& a = texts[i];
        const std::u16string& b = texts[PartnerOf(kind, i)];
        // Using the result keeps the compiler from dropping a comparison whose value nobody reads.
        benchmark::DoNotOptimize(ruv::CompareTextW(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                   static_cast<int32_t>(b.size()), caseInsensitive));
        i = (i + 1) % kTexts;
    }
    // One iteration is one comparison, so items per second reads as comparisons per second.
    state.SetItemsProcessed(state.iterations());
}

void ServiceAnsi(benchmark::State& state, Kind kind, bool caseInsensitive)
{
    const std::vector<std::string> texts = MakeAnsiTexts(kind);
    size_t i = 0;
    for (auto _ : state) {
        const std::string& a = texts[i];
        const std::string& b = texts[PartnerOf(kind, i)];
        benchmark::DoNotOptimize(ruv::CompareTextA(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                   static_cast<int32_t>(b.size()), caseInsensitive));
        i = (i + 1) % kTexts;
    }
    state.SetItemsProcessed(state.iterations());
}

// Owns one ICU collator for the length of a benchmark. Copying is deleted because two owners would
// close the same collator twice.
struct RootCollator {
    explicit RootCollator(bool caseInsensitive)
    {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        // Secondary strength still tells accents apart but ignores case; tertiary strength counts
        // case as well.
        ucol_setAttribute(collator, UCOL_STRENGTH, caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY, &status);
        // Spaces and punctuation are compared as characters in their own right instead of being
        // skipped at these strengths.
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    ~RootCollator() { ucol_close(collator); }
    RootCollator(const RootCollator&) = delete;
    RootCollator& operator=(const RootCollator&) = delete;
    UCollator* collator = nullptr;
};

// Plain ucol_strcoll on UTF-16 texts.
void IcuWide(benchmark::State& state, Kind kind, bool caseInsensitive)
{
    const std::vector<std::u16string> texts = Widen(MakeAnsiTexts(kind));
    const RootCollator root(caseInsensitive);
    size_t i = 0;
    for (auto _ : state) {
        const std::u16string& a = texts[i];
        const std::u16string& b = texts[PartnerOf(kind, i)];
        benchmark::DoNotOptimize(ucol_strcoll(root.collator, reinterpret_cast<const UChar*>(a.data()),
                                              static_cast<int32_t>(a.size()),
                                              reinterpret_cast<const UChar*>(b.data()),
                                              static_cast<int32_t>(b.size())));
        i = (i + 1) % kTexts;
    }
    state.SetItemsProcessed(state.iterations());
}

// Windows-1252 texts widened for each comparison, then ucol_strcoll.
void IcuAnsi(benchmark::State& state, Kind kind, bool caseInsensitive)
{
    const std::vector<std::string> texts = MakeAnsiTexts(kind);
    const RootCollator root(caseInsensitive);
    size_t i = 0;
    // The arrays sit outside the loop and are overwritten by each comparison. No terminator is
    // written, since ucol_strcoll gets explicit lengths.
    char16_t left[64];
    char16_t right[64];
    for (auto _ : state) {
        const std::string& a = texts[i];
        const std::string& b = texts[PartnerOf(kind, i)];
        // Each byte becomes exactly one UTF-16 unit, so the byte length also serves as the length
        // of the widened text below.
        for (size_t k = 0; k < a.size(); ++k)
            left[k] = ansiCharToUnicode(static_cast<unsigned char>(a[k]));
        for (size_t k = 0; k < b.size(); ++k)
            right[k] = ansiCharToUnicode(static_cast<unsigned char>(b[k]));
        benchmark::DoNotOptimize(ucol_strcoll(root.collator, reinterpret_cast<const UChar*>(left),
                                              static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(right),
                                              static_cast<int32_t>(b.size())));
        i = (i + 1) % kTexts;
    }
    state.SetItemsProcessed(state.iterations());
}

// Registers eight benchmarks for a kind, each engine row directly followed by its ICU counterpart.
// The name is pasted into the row label, so titles gives titles_nocase and titles_case. The last
// line has no semicolon because the use supplies it.
#define ZT_COLLATION_ROWS(name, kind)                                  \
    BENCHMARK_CAPTURE(ServiceWide, name##_nocase, kind, true);         \
    BENCHMARK_CAPTURE(IcuWide, name##_nocase, kind, true);             \
    BENCHMARK_CAPTURE(ServiceWide, name##_case, kind, false);          \
    BENCHMARK_CAPTURE(IcuWide, name##_case, kind, false);              \
    BENCHMARK_CAPTURE(ServiceAnsi, name##_nocase, kind, true);         \
    BENCHMARK_CAPTURE(IcuAnsi, name##_nocase, kind, true);             \
    BENCHMARK_CAPTURE(ServiceAnsi, name##_case, kind, false);          \
    BENCHMARK_CAPTURE(IcuAnsi, name##_case, kind, false)

ZT_COLLATION_ROWS(titles, Kind::Titles);
ZT_COLLATION_ROWS(case_only, Kind::CaseOnly);
ZT_COLLATION_ROWS(identical, Kind::Identical);
ZT_COLLATION_ROWS(accented, Kind::Accented);

}  // namespace
