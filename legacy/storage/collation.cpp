// The older engine's collation tables and the four comparisons.
#include "legacy/storage/collation.h"

#include "engine/base/ansi_case.h"
#include "engine/collation/collation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string_view>

namespace ruv::legacy {

namespace {

// Both ends are included. The position of a range in the table below, not its byte values, decides
// the weights.
struct ByteRange {
    uint8_t first;
    uint8_t last;
};

// The Turkish order: byte values (code page 1254) by rising weight.
constexpr ByteRange kTurkishOrder[] = {
    {0x00, 0x00}, {0x20, 0x20}, {0x01, 0x1F}, {0x21, 0x40}, {0x61, 0x61}, {0xE5, 0xE5}, {0xE0, 0xE0},
    {0xE2, 0xE2}, {0xE1, 0xE1}, {0xE3, 0xE3}, {0xE6, 0xE6}, {0x41, 0x41}, {0xC5, 0xC5}, {0xC0, 0xC0},
    {0xC2, 0xC2}, {0xC1, 0xC1}, {0xC3, 0xC3}, {0xC6, 0xC6}, {0xE4, 0xE4}, {0xC4, 0xC4}, {0x62, 0x62},
    {0x42, 0x42}, {0x63, 0x63}, {0x43, 0x43}, {0xE7, 0xE7}, {0xC7, 0xC7}, {0x64, 0x64}, {0x44, 0x44},
    {0x65, 0x65}, {0xE9, 0xEB}, {0xE8, 0xE8}, {0x45, 0x45}, {0xC9, 0xCB}, {0xC8, 0xC8}, {0x66, 0x66},
    {0x46, 0x46}, {0x67, 0x67}, {0x47, 0x47}, {0xF0, 0xF0}, {0xD0, 0xD0}, {0x68, 0x68}, {0x48, 0x48},
    {0xFD, 0xFD}, {0xEF, 0xEF}, {0xEE, 0xEE}, {0xED, 0xED}, {0xEC, 0xEC}, {0x49, 0x49}, {0xCD, 0xCF},
    {0xCC, 0xCC}, {0x69, 0x69}, {0xDD, 0xDD}, {0x6A, 0x6A}, {0x4A, 0x4A}, {0x6B, 0x6B}, {0x4B, 0x4B},
    {0x6C, 0x6C}, {0x4C, 0x4C}, {0x6D, 0x6D}, {0x4D, 0x4D}, {0x6E, 0x6E}, {0xF1, 0xF1}, {0x4E, 0x4E},
    {0xD1, 0xD1}, {0x6F, 0x6F}, {0xF3, 0xF3}, {0xF2, 0xF2}, {0xF4, 0xF5}, {0x4F, 0x4F}, {0xD3, 0xD4},
    {0xD2, 0xD2}, {0xD5, 0xD5}, {0xF6, 0xF6}, {0xD6, 0xD6}, {0x70, 0x70}, {0x50, 0x50}, {0x71, 0x71},
    {0x51, 0x51}, {0x72, 0x72}, {0x52, 0x52}, {0x73, 0x73}, {0x53, 0x53}, {0xDF, 0xDF}, {0xFE, 0xFE},
    {0xDE, 0xDE}, {0x74, 0x74}, {0x54, 0x54}, {0x75, 0x75}, {0xFB, 0xFB}, {0xF9, 0xFA}, {0x55, 0x55},
    {0xDA, 0xDB}, {0xD9, 0xD9}, {0xFC, 0xFC}, {0xDC, 0xDC}, {0x76, 0x76}, {0x56, 0x56}, {0x77, 0x77},
    {0x57, 0x57}, {0x78, 0x78}, {0x58, 0x58}, {0x79, 0x79}, {0xFF, 0xFF}, {0x59, 0x59}, {0x7A, 0x7A},
    {0x5A, 0x60}, {0x7B, 0x7F}, {0x82, 0x8C}, {0x91, 0x9C}, {0x9F, 0xBF}, {0xD7, 0xD8}, {0xF7, 0xF8},
    {0x80, 0x81}, {0x8D, 0x90}, {0x9D, 0x9E},
};

// The upper-case byte in the Turkish code page. Bytes without a rule here, such as 0xF7, 0xF8 and
// 0xFF, come back unchanged.
uint8_t TurkishUpper(uint8_t c)
{
    // Must precede the a to z range, which would turn i into the dotless capital 0x49 instead of
    // the dotted 0xDD.
    if (c == 0x69)
        return 0xDD;
    if (c >= 0x61 && c <= 0x7A)
        return static_cast<uint8_t>(c - 0x20);
    if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF9 && c <= 0xFC))
        return static_cast<uint8_t>(c - 0x20);
    switch (c) {
    case 0xFD:
        return 0x49;
    case 0xFE:
        return 0xDE;
    // A space becomes the terminator's byte, so when case is ignored a space that meets the end of
    // the other text counts as equal to it.
    case 0x20:
        return 0x00;
    default:
        return c;
    }
}

}  // namespace

bool IsTurkishCollationLocale()
{
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        // An empty variable counts as not set and the next one is asked. The first one with a
        // value decides alone: LC_ALL=C gives false even if LANG is tr_TR.
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::string_view(value).substr(0, 2) == "tr";
    }
    return false;
}

namespace {

// Brings a service result down to -1, 0 or 1. Walk returns weight differences instead, so callers
// may rely on the sign alone.
int32_t Sign(int32_t value) { return (value > 0) - (value < 0); }

int32_t ServiceCompare(const char* s1, int32_t length1, const char* s2, int32_t length2, bool caseInsensitive)
{
    return Sign(CompareTextA(s1, length1, s2, length2, caseInsensitive));
}

// Stops at maxLen, so the text needs no terminator within that many characters.
int32_t BoundedLength(const char* s, uint32_t maxLen)
{
    return static_cast<int32_t>(strnlen(s, maxLen));
}

}  // namespace

// Derives the inverse and the upper-case weights from the two byte tables. With 256 bytes and 256
// weights, the table is strict exactly when no weight is left unused. If bytes share a weight,
// inverse_ keeps the highest of them.
TCollationTables::TCollationTables(const std::array<uint8_t, 256>& weights, const std::array<uint8_t, 256>& upper)
    : weights_(weights)
{
    std::array<bool, 256> seen{};
    for (int c = 0; c < 256; ++c) {
        inverse_[weights_[c]] = static_cast<uint8_t>(c);
        seen[weights_[c]] = true;
    }
    strict_ = std::all_of(seen.begin(), seen.end(), [](bool b) { return b; });
    // Indexed by weight, not by byte, so Walk can go from a weight to its upper-case weight in one
    // step. In the Turkish table a has weight 65 and A has 72, so upperWeights_[65] is 72. A table
    // that is not strict leaves these at zero and compares through the service.
    if (strict_)
        for (int c = 0; c < 256; ++c)
            upperWeights_[weights_[c]] = weights_[upper[c]];
}

TCollationTables TCollationTables::FromCollationService()
{
    // Byte 0 is left out of the sort and keeps weight 0, which Walk takes as the end of a text.
    std::array<uint8_t, 255> order;
    std::iota(order.begin(), order.end(), uint8_t{1});
    // The sort must be stable: bytes the service finds equal then stay in rising byte order and
    // still get different weights.
    std::stable_sort(order.begin(), order.end(), [](uint8_t a, uint8_t b) {
        const char left = static_cast<char>(a);
        const char right = static_cast<char>(b);
        return CompareTextA(&left, 1, &right, 1, false) < 0;
    });
    std::array<uint8_t, 256> weights{};
    // Ranks 0 to 254 become weights 1 to 255, leaving 0 to the terminator.
    for (size_t rank = 0; rank < order.size(); ++rank)
        weights[order[rank]] = static_cast<uint8_t>(rank + 1);
    std::array<uint8_t, 256> upper{};
    for (int c = 0; c < 256; ++c)
        upper[c] = AnsiUpperChar(static_cast<unsigned char>(c));
    return TCollationTables(weights, upper);
}

TCollationTables TCollationTables::Turkish()
{
    std::array<uint8_t, 256> weights{};
    int weight = 0;
    // Weights rise by one through the ranges: 0x00 gets 0, the space 1, 0x01 to 0x1F get 2 to 32,
    // 0x21 to 0x40 get 33 to 64, and a gets 65. The ranges must cover each byte exactly once, or
    // the table is not strict.
    for (const ByteRange& range : kTurkishOrder)
        for (int c = range.first; c <= range.last; ++c)
            weights[c] = static_cast<uint8_t>(weight++);
    std::array<uint8_t, 256> upper{};
    for (int c = 0; c < 256; ++c)
        upper[c] = TurkishUpper(static_cast<uint8_t>(c));
    return TCollationTables(weights, upper);
}

const TCollationTables& TCollationTables::Current()
{
    // Built once, even if several threads arrive together. The environment is read at that moment,
    // so setting a locale variable later has no effect.
    static const TCollationTables tables = IsTurkishCollationLocale() ? Turkish() : FromCollationService();
    return tables;
}

// The shared loop of the strict comparisons. It stops at the first difference, at the end of the
// texts or after positions characters. With positions 0 only the null checks can decide.
int32_t TCollationTables::Walk(const char* s1, const char* s2, uint32_t positions, bool caseInsensitive,
                               bool endAtZero) const
{
    // A missing text equals an empty one and sorts before any other.
    if (s1 == nullptr)
        return (s2 == nullptr || *s2 == '\0') ? 0 : -1;
    if (s2 == nullptr)
        return *s1 == '\0' ? 0 : 1;
    for (uint32_t i = 0; i < positions; ++i) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        int32_t w1 = weights_[static_cast<uint8_t>(s1[i])];
        int32_t w2 = weights_[static_cast<uint8_t>(s2[i])];
        // Only unequal weights are mapped. In the Turkish table two spaces keep weight 1 and the
        // walk goes on, while a space against a terminator maps to 0 on both sides and ends it as
        // equal.
        if (w1 != w2 && caseInsensitive) {
            w1 = upperWeights_[w1];
            w2 = upperWeights_[w2];
        }
        if (w1 != w2)
            return w1 - w2;
        // Equal weights: a zero weight is the end of both texts (or, ignoring
        // case, a character that counts as an end).
        if (w1 == 0 && (endAtZero || s1[i] == '\0' || s2[i] == '\0'))
            return 0;
    }
    return 0;
}

int32_t TCollationTables::StrComp(const char* s1, const char* s2) const
{
    if (!strict_)
        return ServiceCompare(s1 ? s1 : "", -1, s2 ? s2 : "", -1, false);
    // No limit is needed: both built tables give byte 0 the weight 0, which ends the walk.
    return Walk(s1, s2, UINT32_MAX, false, true);
}

int32_t TCollationTables::StrIComp(const char* s1, const char* s2) const
{
    if (!strict_)
        return ServiceCompare(s1 ? s1 : "", -1, s2 ? s2 : "", -1, true);
    return Walk(s1, s2, UINT32_MAX, true, true);
}

int32_t TCollationTables::StrLComp(const char* s1, const char* s2, uint32_t maxLen) const
{
    // Comes before the null checks, so a missing text also equals any other here.
    if (maxLen == 0)
        return 0;
    if (!strict_) {
        // Must happen before BoundedLength, because strnlen may not be given null.
        s1 = s1 ? s1 : "";
        s2 = s2 ? s2 : "";
        return ServiceCompare(s1, BoundedLength(s1, maxLen), s2, BoundedLength(s2, maxLen), false);
    }
    // Lets Walk settle the missing text before strnlen can touch it.
    if (s1 == nullptr || s2 == nullptr)
        return Walk(s1, s2, 0, false, false);
    // One position more than the shorter text brings in its terminator: "ab" and "abc" with maxLen
    // 3 compare 3 positions and give a negative result. With maxLen 2 they compare 2 and are
    // equal. The outer minimum keeps the walk from reading past maxLen.
    const uint32_t shorter = static_cast<uint32_t>(std::min(strnlen(s1, maxLen), strnlen(s2, maxLen)));
    return Walk(s1, s2, std::min(maxLen, shorter + 1), false, false);
}

int32_t TCollationTables::StrLIComp(const char* s1, const char* s2, uint32_t maxLen) const
{
    if (maxLen == 0)
        return 0;
    if (!strict_) {
        s1 = s1 ? s1 : "";
        s2 = s2 ? s2 : "";
        return ServiceCompare(s1, BoundedLength(s1, maxLen), s2, BoundedLength(s2, maxLen), true);
    }
    if (s1 == nullptr || s2 == nullptr)
        return Walk(s1, s2, 0, true, false);
    // The same limit as in StrLComp: for "ABx" and "aby" with maxLen 2 the walk ends before x and
    // y, giving 0.
    const uint32_t shorter = static_cast<uint32_t>(std::min(strnlen(s1, maxLen), strnlen(s2, maxLen)));
    return Walk(s1, s2, std::min(maxLen, shorter + 1), true, false);
}

// The first call through any of these four wrappers fixes the tables for the whole process.
int32_t CollatedStrComp(const char* s1, const char* s2) { return TCollationTables::Current().StrComp(s1, s2); }
int32_t CollatedStrLComp(const char* s1, const char* s2, uint32_t maxLen)
{
    return TCollationTables::Current().StrLComp(s1, s2, maxLen);
}
int32_t CollatedStrIComp(const char* s1, const char* s2) { return TCollationTables::Current().StrIComp(s1, s2); }
int32_t CollatedStrLIComp(const char* s1, const char* s2, uint32_t maxLen)
{
    return TCollationTables::Current().StrLIComp(s1, s2, maxLen);
}

}  // namespace ruv::legacy
