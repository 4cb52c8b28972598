// ICU behind the engine's text order. Plain texts are compared first by the
// quick rank comparison (quick_order.h), which gives ICU's answer without
// asking it; whatever that cannot decide goes to ICU. Two master collators
// are opened once (root locale; tertiary and secondary strength, punctuation
// not ignorable); each thread clones them on first use because an ICU
// collator must not be used by two threads at once. ANSI text is widened
// character by character through the program's one Windows-1252 converter.
#include "engine/collation/collation.h"

#include "engine/collation/quick_order.h"
#include "engine/collation/root_collator.h"
#include "base/codepage/codepage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruv {

CollatorPtr OpenRootCollator(UColAttributeValue strength)
{
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open("", &status));
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot open the text collation: ") + u_errorName(status));
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, strength, &status);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot set up the text collation: ") + u_errorName(status));
    return collator;
}

namespace {

struct MasterCollators {
    CollatorPtr caseSensitive = OpenRootCollator(UCOL_TERTIARY);
    CollatorPtr caseInsensitive = OpenRootCollator(UCOL_SECONDARY);
};

const MasterCollators& Masters()
{
    static const MasterCollators masters;  // thread-safe static initialisation
    return masters;
}

CollatorPtr CloneCollator(const UCollator* master)
{
    static std::mutex cloneLock;  // cloning reads the master; keep it single-file
    std::lock_guard<std::mutex> guard(cloneLock);
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr clone(ucol_clone(master, &status));
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot clone the text collation: ") + u_errorName(status));
    return clone;
}

UCollator* ThreadCollator(bool caseInsensitive)
{
    thread_local CollatorPtr sensitive;
    thread_local CollatorPtr insensitive;
    CollatorPtr& slot = caseInsensitive ? insensitive : sensitive;
    if (!slot) {
        const MasterCollators& masters = Masters();
        slot = CloneCollator(caseInsensitive ? masters.caseInsensitive.get() : masters.caseSensitive.get());
    }
    return slot.get();
}

int32_t ToSign(UCollationResult result)
{
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// Widens ANSI text into `small` when it fits, else into `large`.
const char16_t* WidenAnsi(const char* text, int32_t length, char16_t* small, size_t smallSize,
                          std::vector<char16_t>& large)
{
    char16_t* target = small;
    if (static_cast<size_t>(length) > smallSize) {
        large.resize(static_cast<size_t>(length));
        target = large.data();
    }
    // Only the bytes 0x80-0x9F stand for other characters; every other byte
    // is its own code point.
    for (int32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        target[i] = byte >= 0x80 && byte <= 0x9F ? ansiCharToUnicode(byte) : static_cast<char16_t>(byte);
    }
    return target;
}

// Building the quick comparison's tables costs about what some ten
// thousand ICU comparisons do (mostly ICU listing its contractions), so a
// process starts using it only once it has compared that many texts; one that
// compares a few never pays for it.
bool QuickOrderInUse()
{
    constexpr int32_t kComparisonsFirst = 10000;
    static std::atomic<bool> inUse{false};
    static std::atomic<int32_t> comparisons{0};
    if (inUse.load(std::memory_order_relaxed))
        return true;
    if (comparisons.fetch_add(1, std::memory_order_relaxed) < kComparisonsFirst)
        return false;
    inUse.store(true, std::memory_order_relaxed);
    return true;
}

int32_t CompareWithIcu(const char16_t* left, int32_t leftLength, const char16_t* right, int32_t rightLength,
                       bool caseInsensitive)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const UCollationResult result =
        ucol_strcoll(ThreadCollator(caseInsensitive), reinterpret_cast<const UChar*>(left), leftLength,
                     reinterpret_cast<const UChar*>(right), rightLength);
    return ToSign(result);
}

// A stored wide text as whole, aligned code units: up to its zero unit and
// never past maxUnits (negative: no limit). A text at an even address is
// used in place; one at an odd address is copied out in the same pass that
// finds its length.
class AlignedWideText {
public:
    AlignedWideText(const uint8_t* bytes, int32_t maxUnits)
    {
        const int32_t limit = maxUnits < 0 ? INT32_MAX : maxUnits;
        int32_t units = 0;
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0) {
            const char16_t* text = reinterpret_cast<const char16_t*>(bytes);
            while (units < limit && text[units] != 0)
                ++units;
            text_ = text;
            units_ = units;
            return;
        }
        const auto unitAt = [bytes](int32_t i) {
            return static_cast<char16_t>(bytes[2 * static_cast<size_t>(i)] |
                                         bytes[2 * static_cast<size_t>(i) + 1] << 8);
        };
        char16_t* copy = inline_.data();
        const int32_t inlineLimit = std::min<int32_t>(limit, static_cast<int32_t>(inline_.size()) - 1);
        while (units < inlineLimit && unitAt(units) != 0) {
            copy[units] = unitAt(units);
            ++units;
        }
        if (units == inlineLimit && units < limit && unitAt(units) != 0) {
            // Longer than the inline room: count the rest, then copy it all.
            while (units < limit && unitAt(units) != 0)
                ++units;
            long_.resize(static_cast<size_t>(units) + 1);
            copy = long_.data();
            for (int32_t i = 0; i < units; ++i)
                copy[i] = unitAt(i);
        }
        copy[units] = 0;
        text_ = copy;
        units_ = units;
    }
    AlignedWideText(const AlignedWideText&) = delete;
    AlignedWideText& operator=(const AlignedWideText&) = delete;
    const char16_t* Get() const { return text_; }
    int32_t Units() const { return units_; }

private:
    const char16_t* text_ = nullptr;
    int32_t units_ = 0;
    std::array<char16_t, 256> inline_;  // texts of the usual widths, without a heap block
    std::vector<char16_t> long_;
};

}  // namespace

int32_t CompareStoredTextW(const uint8_t* left, const uint8_t* right, int32_t maxUnits, bool caseInsensitive)
{
    if (QuickOrderInUse()) {
        const int32_t quick = QuickCompareStoredW(left, right, maxUnits, caseInsensitive);
        if (quick != kQuickOrderUndecided)
            return quick;
    }
    const AlignedWideText a(left, maxUnits);
    const AlignedWideText b(right, maxUnits);
    return CompareWithIcu(a.Get(), a.Units(), b.Get(), b.Units(), caseInsensitive);
}

void AppendTextSortKeyW(const char16_t* text, int32_t length, bool caseInsensitive, std::vector<uint8_t>& key)
{
    if (length < 0)
        length = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
    const UCollator* collator = ThreadCollator(caseInsensitive);
    const auto* units = reinterpret_cast<const UChar*>(text);
    const size_t at = key.size();
    // Most keys fit the first guess; ICU says how long a longer one is.
    key.resize(at + 4 * size_t(length) + 16);
    int32_t size = ucol_getSortKey(collator, units, length, key.data() + at, int32_t(key.size() - at));
    if (size_t(size) > key.size() - at) {
        key.resize(at + size_t(size));
        size = ucol_getSortKey(collator, units, length, key.data() + at, size);
    }
    key.resize(at + size_t(size));
}

void AppendStoredTextSortKeyW(const uint8_t* text, int32_t maxUnits, bool caseInsensitive, std::vector<uint8_t>& key)
{
    const AlignedWideText aligned(text, maxUnits);
    AppendTextSortKeyW(aligned.Get(), aligned.Units(), caseInsensitive, key);
}

int32_t CompareTextW(const char16_t* left, int32_t leftLength, const char16_t* right, int32_t rightLength,
                     bool caseInsensitive)
{
    if (leftLength < 0)
        leftLength = static_cast<int32_t>(std::char_traits<char16_t>::length(left));
    if (rightLength < 0)
        rightLength = static_cast<int32_t>(std::char_traits<char16_t>::length(right));
    if (QuickOrderInUse()) {
        const int32_t quick = QuickCompareW(left, leftLength, right, rightLength, caseInsensitive);
        if (quick != kQuickOrderUndecided)
            return quick;
    }
    return CompareWithIcu(left, leftLength, right, rightLength, caseInsensitive);
}

int32_t CompareTextA(const char* left, int32_t leftLength, const char* right, int32_t rightLength,
                     bool caseInsensitive)
{
    if (leftLength < 0)
        leftLength = static_cast<int32_t>(std::strlen(left));
    if (rightLength < 0)
        rightLength = static_cast<int32_t>(std::strlen(right));
    if (QuickOrderInUse()) {
        const int32_t quick = QuickCompareA(left, leftLength, right, rightLength, caseInsensitive);
        if (quick != kQuickOrderUndecided)
            return quick;
    }
    constexpr size_t kSmall = 256;
    char16_t leftSmall[kSmall];
    char16_t rightSmall[kSmall];
    std::vector<char16_t> leftLarge;
    std::vector<char16_t> rightLarge;
    const char16_t* wideLeft = WidenAnsi(left, leftLength, leftSmall, kSmall, leftLarge);
    const char16_t* wideRight = WidenAnsi(right, rightLength, rightSmall, kSmall, rightLarge);
    return CompareWithIcu(wideLeft, leftLength, wideRight, rightLength, caseInsensitive);
}

}  // namespace ruv
