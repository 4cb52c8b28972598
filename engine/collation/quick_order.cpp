// The rank tables of the quick comparison and the comparison itself.
//
// Why per-character ranks give ICU's answer: ICU compares the primary weights
// of the two texts' collation elements in sequence (a text that runs out
// first is smaller), then, only when they are all equal, the secondary
// weights, then the tertiary ones. A text of quick characters has one element
// per character, so its primary sequence is its characters' primary weights.
// Where two such texts first differ in secondary weight, their primaries are
// equal at that position (they are equal all along, or the secondary level
// would not be reached), so only the secondary order among characters of one
// primary weight matters; likewise for tertiary weights. Dense ranks from
// ICU's own comparisons of single characters at primary, secondary and
// tertiary strength carry exactly that order.
//
// A contraction that starts with quick characters and goes on with another
// one ("L" + middle dot in the root order) would replace the elements of the
// quick characters it covers. Contractions made of quick characters alone are
// ruled out when the tables are built (their last character leaves the quick
// set); for the others, a position decides only when the next `lookahead`
// characters of both texts are quick too, so no such contraction can reach
// back over it.
#include "engine/collation/quick_order.h"

#include "engine/collation/root_collator.h"
#include "base/codepage/codepage.h"

#include <unicode/uchar.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace ruv {

namespace {

// A quick character's weights: primary rank in bits 20-29, secondary rank in
// bits 10-19, tertiary rank in bits 0-9, every rank from 1. Zero marks a
// character outside the quick set.
constexpr int kPrimaryShift = 20;
constexpr int kSecondaryShift = 10;
constexpr uint32_t kRankMask = 0x3FF;

struct QuickOrderTables {
    std::array<uint32_t, 256> wide{};  // by UTF-16 unit below 256; every other unit is not quick
    std::array<uint32_t, 256> ansi{};  // by Windows-1252 byte
    int32_t lookahead = 0;
    bool printableAsciiQuick = false;  // 0x20-0x7E all quick in both tables
};

struct UsetCloser {
    void operator()(USet* set) const { uset_close(set); }
};
using UsetPtr = std::unique_ptr<USet, UsetCloser>;

struct ElementsCloser {
    void operator()(UCollationElements* elements) const { ucol_closeElements(elements); }
};

// The settings the rank model relies on (ICU's root defaults, with
// punctuation not ignorable): no backward secondary level, no case level or
// case-first ordering, no numeric ordering, no normalization pass.
bool HasQuickOrderSettings(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    const bool plain = ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &status) == UCOL_OFF &&
                       ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) == UCOL_OFF &&
                       ucol_getAttribute(collator, UCOL_CASE_FIRST, &status) == UCOL_OFF &&
                       ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF &&
                       ucol_getAttribute(collator, UCOL_NORMALIZATION_MODE, &status) == UCOL_OFF &&
                       ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE;
    return plain && U_SUCCESS(status);
}

// One collation element with a primary weight, and nothing more.
bool HasOneStandaloneElement(const UCollator* collator, char16_t unit)
{
    UErrorCode status = U_ZERO_ERROR;
    const UChar text[1] = {unit};
    std::unique_ptr<UCollationElements, ElementsCloser> elements(ucol_openElements(collator, text, 1, &status));
    if (U_FAILURE(status))
        return false;
    const int32_t first = ucol_next(elements.get(), &status);
    const int32_t second = ucol_next(elements.get(), &status);
    return U_SUCCESS(status) && first != UCOL_NULLORDER && ucol_primaryOrder(first) != 0 &&
           second == UCOL_NULLORDER;
}

UCollationResult CompareUnits(const UCollator* collator, char16_t left, char16_t right)
{
    const UChar a[1] = {left};
    const UChar b[1] = {right};
    return ucol_strcoll(collator, a, 1, b, 1);
}

// The contraction list (with context rules) as UTF-16 texts; single code
// points the list may hold come as texts of their own.
std::vector<std::u16string> ContractionTexts(const USet* contractions)
{
    std::vector<std::u16string> texts;
    const int32_t items = uset_getItemCount(contractions);
    for (int32_t item = 0; item < items; ++item) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar buffer[64];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, item, &start, &end, buffer, 64, &status);
        if (U_FAILURE(status)) {
            texts.emplace_back(u"\uFFFF");  // unreadable: cannot be matched by quick characters
            continue;
        }
        if (length > 0) {
            texts.emplace_back(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
            continue;
        }
        for (UChar32 c = start; c <= end && c <= 0xFFFF; ++c)
            texts.emplace_back(1, static_cast<char16_t>(c));
    }
    return texts;
}

QuickOrderTables BuildQuickOrderTables()
{
    QuickOrderTables tables;  // all zero: nothing quick, every comparison goes to ICU
    CollatorPtr primary, secondary, tertiary;
    try {
        primary = OpenRootCollator(UCOL_PRIMARY);
        secondary = OpenRootCollator(UCOL_SECONDARY);
        tertiary = OpenRootCollator(UCOL_TERTIARY);
    } catch (...) {
        return tables;  // the service reports ICU's failure on its own path
    }
    if (!HasQuickOrderSettings(primary.get()) || !HasQuickOrderSettings(secondary.get()) ||
        !HasQuickOrderSettings(tertiary.get()))
        return tables;

    UErrorCode status = U_ZERO_ERROR;
    // (Expansions are not asked for: a character with more than one element
    // fails HasOneStandaloneElement, and listing them doubles the cost.)
    UsetPtr contractions(uset_openEmpty());
    ucol_getContractionsAndExpansions(tertiary.get(), contractions.get(), nullptr, true, &status);
    if (U_FAILURE(status))
        return tables;

    // Candidates: every unit below 256 and every character of a Windows-1252 byte.
    std::vector<bool> quick(0x10000, false);
    std::vector<char16_t> candidates;
    for (int unit = 0; unit < 256; ++unit)
        candidates.push_back(static_cast<char16_t>(unit));
    for (int byte = 0; byte < 256; ++byte)
        candidates.push_back(ansiCharToUnicode(static_cast<unsigned char>(byte)));
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    const UChar nothing[1] = {0};
    for (const char16_t unit : candidates) {
        quick[unit] = !U16_IS_SURROGATE(unit) && u_getCombiningClass(unit) == 0 &&
                      HasOneStandaloneElement(tertiary.get(), unit) &&
                      ucol_strcoll(primary.get(), reinterpret_cast<const UChar*>(&unit), 1, nothing, 0) ==
                          UCOL_GREATER;
    }

    // A contraction made of quick characters alone: its last one leaves the set.
    const std::vector<std::u16string> contractionTexts = ContractionTexts(contractions.get());
    for (bool changed = true; changed;) {
        changed = false;
        for (const std::u16string& text : contractionTexts) {
            if (std::all_of(text.begin(), text.end(), [&quick](char16_t unit) { return quick[unit]; })) {
                quick[text.back()] = false;
                changed = true;
            }
        }
    }
    for (const std::u16string& text : contractionTexts) {
        const auto run = std::find_if(text.begin(), text.end(), [&quick](char16_t unit) { return !quick[unit]; });
        tables.lookahead = std::max(tables.lookahead, static_cast<int32_t>(run - text.begin()));
    }

    // Dense ranks at each strength, from ICU's order of single characters.
    std::vector<char16_t> ordered;
    for (const char16_t unit : candidates)
        if (quick[unit])
            ordered.push_back(unit);
    std::stable_sort(ordered.begin(), ordered.end(), [&tertiary](char16_t a, char16_t b) {
        return CompareUnits(tertiary.get(), a, b) == UCOL_LESS;
    });
    std::vector<uint32_t> weights(0x10000, 0);
    uint32_t primaryRank = 0, secondaryRank = 0, tertiaryRank = 0;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const char16_t unit = ordered[i];
        const char16_t before = i > 0 ? ordered[i - 1] : 0;
        if (i == 0 || CompareUnits(primary.get(), before, unit) != UCOL_EQUAL)
            ++primaryRank;
        if (i == 0 || CompareUnits(secondary.get(), before, unit) != UCOL_EQUAL)
            ++secondaryRank;
        if (i == 0 || CompareUnits(tertiary.get(), before, unit) != UCOL_EQUAL)
            ++tertiaryRank;
        if (tertiaryRank > kRankMask)
            return QuickOrderTables{};
        weights[unit] = primaryRank << kPrimaryShift | secondaryRank << kSecondaryShift | tertiaryRank;
    }
    for (int unit = 0; unit < 256; ++unit)
        tables.wide[static_cast<size_t>(unit)] = weights[static_cast<size_t>(unit)];
    for (int byte = 0; byte < 256; ++byte)
        tables.ansi[static_cast<size_t>(byte)] = weights[ansiCharToUnicode(static_cast<unsigned char>(byte))];
    tables.printableAsciiQuick = true;
    for (size_t c = 0x20; c <= 0x7E; ++c)
        tables.printableAsciiQuick = tables.printableAsciiQuick && tables.wide[c] != 0 && tables.ansi[c] != 0;
    return tables;
}

const QuickOrderTables& Tables()
{
    static const QuickOrderTables tables = BuildQuickOrderTables();  // thread-safe static initialisation
    return tables;
}

int32_t Sign(uint32_t left, uint32_t right)
{
    return left < right ? -1 : 1;
}

// A text as the comparison reads it: Unit(i) is its i-th code unit, valid
// while EndsAt(i) is false; BlockLimit() bounds the units the 8-byte block
// skip may read. Counted texts end at their length (zero units included).
template <typename UnitType>
class CountedText {
public:
    using Unit = UnitType;
    CountedText(const Unit* units, int32_t length) : units_(units), length_(length) {}
    Unit At(int32_t i) const { return units_[i]; }
    bool EndsAt(int32_t i) const { return i >= length_; }
    int32_t BlockLimit() const { return length_; }
    uint64_t Block(int32_t start) const
    {
        uint64_t block = 0;
        std::memcpy(&block, units_ + start, sizeof block);
        return block;
    }

private:
    const Unit* units_;
    int32_t length_;
};

// UTF-16 held as little-endian bytes at any address (a record slot or an
// index key): it ends at its zero unit or after `limit` units (negative: no
// limit). The block skip reads only inside a limit: past a text's zero unit
// an unlimited text may have no more bytes.
class StoredWideText {
public:
    using Unit = char16_t;
    StoredWideText(const uint8_t* bytes, int32_t limit)
        : bytes_(bytes), limit_(limit < 0 ? INT32_MAX : limit), blockLimit_(limit < 0 ? 0 : limit)
    {
    }
    Unit At(int32_t i) const
    {
        const uint8_t* unit = bytes_ + 2 * static_cast<size_t>(i);
        return static_cast<char16_t>(unit[0] | unit[1] << 8);
    }
    bool EndsAt(int32_t i) const { return i >= limit_ || At(i) == 0; }
    int32_t BlockLimit() const { return blockLimit_; }
    // Four units as a counted text's block holds them: each unit's value in
    // its own 16-bit lane, the lanes in the host's memory order.
    uint64_t Block(int32_t start) const
    {
        uint64_t block = 0;
        std::memcpy(&block, bytes_ + 2 * static_cast<size_t>(start), sizeof block);
        if constexpr (std::endian::native == std::endian::big)
            block = (block >> 8 & 0x00FF00FF00FF00FFu) | (block & 0x00FF00FF00FF00FFu) << 8;
        return block;
    }

private:
    const uint8_t* bytes_;
    int32_t limit_;
    int32_t blockLimit_;
};

// The positions after `position` up to `lookahead` of them are quick ones
// (or the text ends first).
template <typename Text, typename Weigh>
[[gnu::always_inline]] inline bool ElementsSettled(const Text& text, int32_t position, int32_t lookahead, Weigh weigh)
{
    for (int32_t i = position + 1; i <= position + lookahead && !text.EndsAt(i); ++i)
        if (weigh(text.At(i)) == 0)
            return false;
    return true;
}

// True when every unit of the 8-byte block lies in 0x20-0x7E (one word
// operation per test: no unit has a bit above 0x7F, adding 0x60 carries each
// into bit 7, adding 1 carries none there).
template <typename Unit>
bool AllPrintableAscii(uint64_t block)
{
    constexpr uint64_t kOnes = sizeof(Unit) == 1 ? 0x0101010101010101u : 0x0001000100010001u;
    constexpr uint64_t kBit7 = kOnes * 0x80;
    constexpr uint64_t kAbove7F = sizeof(Unit) == 1 ? kBit7 : kOnes * 0xFF80;
    if ((block & kAbove7F) != 0)
        return false;
    return ((block + kOnes * 0x60) & kBit7) == kBit7 && ((block + kOnes) & kBit7) == 0;
}

// The number of leading units that the texts share and that are all
// printable ASCII, found 8 bytes at a time: they decide nothing and keep
// their own elements, so the comparison starts after them. Whole shared
// blocks count, and in the first block that differs, when both are printable,
// the units before the first difference. (A printable block holds no zero
// unit, so neither text ends inside it.)
template <typename Text>
int32_t SharedPrintableBlocks(const Text& left, const Text& right)
{
    using Unit = typename Text::Unit;
    constexpr int32_t kPerBlock = static_cast<int32_t>(sizeof(uint64_t) / sizeof(Unit));
    constexpr int kUnitBits = 8 * static_cast<int>(sizeof(Unit));
    const int32_t limit = std::min(left.BlockLimit(), right.BlockLimit());
    int32_t start = 0;
    for (; start + kPerBlock <= limit; start += kPerBlock) {
        const uint64_t a = left.Block(start);
        if (!AllPrintableAscii<Unit>(a))
            break;
        const uint64_t b = right.Block(start);
        if (a != b) {
            if (AllPrintableAscii<Unit>(b)) {
                // A block holds its first unit in the low lane on a
                // little-endian host, in the high lane on a big-endian one.
                const uint64_t differ = a ^ b;
                const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                             : std::countl_zero(differ);
                start += bits / kUnitBits;
            }
            break;
        }
    }
    return start;
}

template <typename Text, typename Weigh>
int32_t CompareQuickly(const Text& left, const Text& right, bool caseInsensitive, const QuickOrderTables& tables,
                       Weigh weigh)
{
    const int32_t lookahead = tables.lookahead;
    int32_t i = tables.printableAsciiQuick ? SharedPrintableBlocks(left, right) : 0;
    int32_t secondaryOutcome = 0;
    int32_t tertiaryOutcome = 0;
    for (;; ++i) {
        const bool leftEnds = left.EndsAt(i);
        const bool rightEnds = right.EndsAt(i);
        if (leftEnds || rightEnds) {
            if (leftEnds == rightEnds)
                break;
            // The longer text goes on with a primary weight the shorter lacks.
            const Text& longer = leftEnds ? right : left;
            if (weigh(longer.At(i)) == 0 || !ElementsSettled(longer, i, lookahead, weigh))
                return kQuickOrderUndecided;
            return leftEnds ? -1 : 1;
        }
        const auto leftUnit = left.At(i);
        const auto rightUnit = right.At(i);
        const uint32_t a = weigh(leftUnit);
        if (leftUnit == rightUnit) {
            if (a == 0)
                return kQuickOrderUndecided;
            continue;
        }
        const uint32_t b = weigh(rightUnit);
        if (a == 0 || b == 0)
            return kQuickOrderUndecided;
        if ((a >> kPrimaryShift) != (b >> kPrimaryShift)) {
            if (!ElementsSettled(left, i, lookahead, weigh) || !ElementsSettled(right, i, lookahead, weigh))
                return kQuickOrderUndecided;
            return Sign(a >> kPrimaryShift, b >> kPrimaryShift);
        }
        if (secondaryOutcome == 0 && ((a >> kSecondaryShift) & kRankMask) != ((b >> kSecondaryShift) & kRankMask))
            secondaryOutcome = Sign((a >> kSecondaryShift) & kRankMask, (b >> kSecondaryShift) & kRankMask);
        if (tertiaryOutcome == 0 && (a & kRankMask) != (b & kRankMask))
            tertiaryOutcome = Sign(a & kRankMask, b & kRankMask);
    }
    if (secondaryOutcome != 0 || caseInsensitive)
        return secondaryOutcome;
    return tertiaryOutcome;
}

}  // namespace

int32_t QuickCompareW(const char16_t* left, int32_t leftLength, const char16_t* right, int32_t rightLength,
                      bool caseInsensitive)
{
    const QuickOrderTables& tables = Tables();
    return CompareQuickly(CountedText<char16_t>(left, leftLength), CountedText<char16_t>(right, rightLength),
                          caseInsensitive, tables,
                          [&tables](char16_t unit) { return unit < 256 ? tables.wide[unit] : 0u; });
}

int32_t QuickCompareStoredW(const uint8_t* left, const uint8_t* right, int32_t maxUnits, bool caseInsensitive)
{
    const QuickOrderTables& tables = Tables();
    return CompareQuickly(StoredWideText(left, maxUnits), StoredWideText(right, maxUnits), caseInsensitive, tables,
                          [&tables](char16_t unit) { return unit < 256 ? tables.wide[unit] : 0u; });
}

int32_t QuickCompareA(const char* left, int32_t leftLength, const char* right, int32_t rightLength,
                      bool caseInsensitive)
{
    const QuickOrderTables& tables = Tables();
    return CompareQuickly(CountedText<char>(left, leftLength), CountedText<char>(right, rightLength),
                          caseInsensitive, tables,
                          [&tables](char byte) { return tables.ansi[static_cast<unsigned char>(byte)]; });
}

bool IsQuickCharacterW(char16_t unit)
{
    return unit < 256 && Tables().wide[unit] != 0;
}

bool IsQuickCharacterA(char byte)
{
    return Tables().ansi[static_cast<unsigned char>(byte)] != 0;
}

int32_t QuickOrderLookahead()
{
    return Tables().lookahead;
}

}  // namespace ruv
