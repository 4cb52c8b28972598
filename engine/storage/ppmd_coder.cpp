// PPM with information inheritance (PPMII), variant G, over a carry-less
// range coder.
//
// The model lives in one block of memory of the size the parameter word
// names. Its low end holds the text area: every coded symbol is appended
// there, and a symbol whose following context has not been built yet points
// into the text instead of at a context ("raw successor"), so the context can
// be built later from the bytes that followed. The rest is carved into
// 12-byte units by a sub-allocator with 38 size classes: a context is one
// unit (symbol count, frequency total, the symbol table and the shorter
// context), a symbol entry is 6 bytes (symbol, frequency, successor), and a
// context with one symbol keeps it inside its own unit. References inside
// the block are 32-bit offsets from its start (0 is "none"). When the block
// is full the whole model starts again from its initial state.
//
// Coding a symbol starts in the longest context. A context with one symbol
// codes "it or not" with an adaptive probability taken from a table of 128
// rows (the symbol's count) by 16 columns (recent success, the size of the
// shorter context, the class of the previous symbol). A context with more
// symbols codes by frequency, with the escape taking what is left of the
// total. After an escape the symbols already ruled out are masked, and the
// escape frequency of the shorter contexts comes from secondary escape
// estimation: 43 rows (by the number of unmasked symbols) of 8 adaptive
// cells. The end of data is a symbol no context holds: the coder escapes out
// of every context, the order-0 one included.
//
// After each symbol the model updates the contexts from the longest one used
// down to the one where the symbol was found: the symbol is added to each
// with a frequency inherited from what the shorter context knew about it,
// and new longer contexts are built from the raw successors.
#include "engine/storage/ppmd_coder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace ruv::ppmd {

namespace {

constexpr uint32_t kUnitSize = 12;
constexpr int kSizeClasses = 38;
constexpr int kMaxFreq = 124;
constexpr int kIntervalBits = 7;
constexpr int kInterval = 1 << kIntervalBits;
constexpr int kBinScaleBits = 14;
constexpr int kBinScale = 1 << kBinScaleBits;
constexpr int kBinRows = 128;
constexpr int kBinColumns = 16;
constexpr int kSeeRows = 43;
constexpr int kSeeColumns = 8;
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBottom = 1u << 15;

// Initial escape estimates of one-symbol contexts, per column. The first four
// are the published ones; the columns that add the previous symbol's class
// start from the same four.
constexpr std::array<uint16_t, kBinColumns> kInitBinEsc = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x3CDD, 0x1F3F,
                                                           0x59BF, 0x48F3, 0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                                           0x3CDD, 0x1F3F, 0x59BF, 0x48F3};
constexpr std::array<uint8_t, 16> kExpEscape = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// A failure inside the coder that ends the call (output past its limit,
// a stream that does not fit the model).
struct CoderStop {};

// Static tables derived once: unit counts of the size classes and the
// index maps used by the model.
struct Tables {
    std::array<uint8_t, kSizeClasses> indexToUnits{};
    std::array<uint8_t, 128> unitsToIndex{};
    std::array<uint8_t, 256> seeRow{};       // unmasked symbols - 1 -> SEE row
    std::array<uint8_t, 256> binColumn{};    // symbols of the shorter context - 1 -> 0, 2, 4, 6
    std::array<uint8_t, 256> highClass{};    // previous symbol -> 0 or 8

    Tables()
    {
        int units = 0;
        for (int i = 0; i < kSizeClasses; ++i) {
            units += i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
            if (i == 4)
                units = 6;
            indexToUnits[i] = static_cast<uint8_t>(units);
        }
        for (int units = 1, index = 0; units <= 128; ++units) {
            if (indexToUnits[index] < units)
                ++index;
            unitsToIndex[units - 1] = static_cast<uint8_t>(index);
        }
        for (int i = 0, row = 0, count = 0, step = 1; i < 256; ++i) {
            seeRow[i] = static_cast<uint8_t>(std::min(row, kSeeRows - 1));
            if (++count == step) {
                ++row;
                count = 0;
                if (row >= 12 && row % 3 == 0)
                    ++step;
            }
        }
        for (int i = 0; i < 256; ++i) {
            binColumn[i] = static_cast<uint8_t>(i == 0 ? 0 : i == 1 ? 2 : i < 11 ? 4 : 6);
            highClass[i] = static_cast<uint8_t>(i < 0x40 ? 0 : 8);
        }
    }
};

const Tables& StaticTables()
{
    static const Tables tables;
    return tables;
}

// ---- Memory layout of the model block --------------------------------------

#pragma pack(push, 1)
struct State {
    uint8_t symbol;
    uint8_t freq;
    uint16_t successorLow;
    uint16_t successorHigh;
};
#pragma pack(pop)
static_assert(sizeof(State) == 6);

struct Context {
    uint16_t numStats;
    uint16_t summFreq;  // with one symbol: its State starts here
    uint32_t stats;
    uint32_t suffix;
};
static_assert(sizeof(Context) == kUnitSize);

uint32_t SuccessorOf(const State* s) { return s->successorLow | (static_cast<uint32_t>(s->successorHigh) << 16); }
void SetSuccessor(State* s, uint32_t ref)
{
    s->successorLow = static_cast<uint16_t>(ref);
    s->successorHigh = static_cast<uint16_t>(ref >> 16);
}

// Secondary escape estimation cell.
struct SeeContext {
    uint16_t summ = 0;
    uint8_t shift = 0;
    uint8_t count = 0;

    uint32_t Mean()
    {
        const uint32_t mean = summ >> shift;
        summ = static_cast<uint16_t>(summ - mean);
        return mean + (mean == 0);
    }
    void Success()
    {
        if (shift < kIntervalBits && --count == 0) {
            summ = static_cast<uint16_t>(summ * 2);
            count = static_cast<uint8_t>(3 << shift++);
        }
    }
};

// ---- Range coder -------------------------------------------------------------

class RangeEncoder {
public:
    RangeEncoder(std::vector<uint8_t>& out, size_t limit) : out_(out), limit_(limit) {}

    void Encode(uint32_t start, uint32_t size, uint32_t total)
    {
        range_ /= total;
        if (range_ == 0)
            throw CoderStop{};
        low_ += start * range_;
        range_ *= size;
        Normalize();
    }
    void EncodeShift(uint32_t start, uint32_t size, int shift)
    {
        range_ >>= shift;
        low_ += start * range_;
        range_ *= size;
        Normalize();
    }
    void Flush()
    {
        for (int i = 0; i < 4; ++i) {
            Put(static_cast<uint8_t>(low_ >> 24));
            low_ <<= 8;
        }
    }

private:
    void Put(uint8_t byte)
    {
        if (out_.size() >= limit_)
            throw CoderStop{};
        out_.push_back(byte);
    }
    void Normalize()
    {
        while ((low_ ^ (low_ + range_)) < kTop || (range_ < kBottom && ((range_ = (0u - low_) & (kBottom - 1)), true))) {
            Put(static_cast<uint8_t>(low_ >> 24));
            low_ <<= 8;
            range_ <<= 8;
        }
    }

    std::vector<uint8_t>& out_;
    size_t limit_;
    uint32_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
};

class RangeDecoder {
public:
    RangeDecoder(const uint8_t* in, size_t size) : in_(in), size_(size)
    {
        for (int i = 0; i < 4; ++i)
            code_ = (code_ << 8) | Next();
    }

    // The count of the next symbol in [0, total); damage that points past
    // the total stops the call.
    uint32_t Count(uint32_t total)
    {
        range_ /= total;
        if (range_ == 0)
            throw CoderStop{};
        const uint32_t count = (code_ - low_) / range_;
        if (count >= total)
            throw CoderStop{};
        return count;
    }
    uint32_t CountShift(int shift)
    {
        range_ >>= shift;
        return (code_ - low_) / range_;
    }
    void Decode(uint32_t start, uint32_t size)
    {
        low_ += start * range_;
        range_ *= size;
        while ((low_ ^ (low_ + range_)) < kTop || (range_ < kBottom && ((range_ = (0u - low_) & (kBottom - 1)), true))) {
            code_ = (code_ << 8) | Next();
            low_ <<= 8;
            range_ <<= 8;
        }
    }

private:
    uint32_t Next() { return at_ < size_ ? in_[at_++] : 0xFFu; }

    const uint8_t* in_;
    size_t size_;
    size_t at_ = 0;
    uint32_t low_ = 0;
    uint32_t code_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
};

// ---- The model ----------------------------------------------------------------

class Model {
public:
    Model(int maxOrder, uint32_t memoryBytes) : tables_(StaticTables()), maxOrder_(maxOrder), size_(memoryBytes)
    {
        // One unit of slack at the start keeps offset 0 free for "none". The
        // block starts zeroed: a raw successor may point at the text end,
        // whose byte is read before any symbol is written there, and both
        // sides must read the same value (fresh pages from the system cost
        // nothing to clear).
        block_.reset(static_cast<uint8_t*>(std::calloc(size_ + 2 * kUnitSize, 1)));
    }

    bool HasMemory() const { return block_ != nullptr; }
    int64_t Restarts() const { return restarts_; }

    void Restart()
    {
        // Sub-allocator: the text grows up from the start, units are taken
        // from the top seven eighths.
        freeList_.fill(0);
        heapStart_ = kUnitSize;
        text_ = heapStart_;
        const uint32_t unitBytes = size_ / 8 / kUnitSize * 7 * kUnitSize;
        hiUnit_ = heapStart_ + size_;
        loUnit_ = unitsStart_ = hiUnit_ - unitBytes;

        std::memset(charMask_.data(), 0, charMask_.size());
        escCount_ = 1;
        orderFall_ = maxOrder_;
        prevSuccess_ = 0;
        highBits_ = 0;
        initEsc_ = 0;
        numMasked_ = 0;

        const uint32_t root = AllocContext();
        minContext_ = maxContext_ = root;
        Context* c = Ctx(root);
        c->suffix = 0;
        c->numStats = 256;
        c->summFreq = 257;
        c->stats = AllocUnits(128);
        State* s = St(c->stats);
        for (int i = 0; i < 256; ++i) {
            s[i].symbol = static_cast<uint8_t>(i);
            s[i].freq = 1;
            SetSuccessor(&s[i], 0);
        }
        foundState_ = nullptr;

        for (int row = 0; row < kBinRows; ++row) {
            for (int column = 0; column < kBinColumns; ++column)
                binSumm_[row][column] = static_cast<uint16_t>(kBinScale - kInitBinEsc[column] / (row + 2));
        }
        for (int row = 0; row < kSeeRows; ++row) {
            for (SeeContext& see : see_[row]) {
                see.shift = kIntervalBits - 4;
                see.summ = static_cast<uint16_t>((5 * row + 10) << see.shift);
                see.count = 4;
            }
        }
        dummySee_.shift = kIntervalBits;
        dummySee_.summ = 0;
        dummySee_.count = 64;
    }

    // Codes one byte, or the end symbol when symbol is -1. False when the
    // byte could not be coded (it escaped out of the order-0 context).
    bool EncodeSymbol(RangeEncoder& rc, int symbol)
    {
        Context* c = Ctx(minContext_);
        if (c->numStats != 1)
            EncodeFirst(rc, c, symbol);
        else
            EncodeBinary(rc, c, symbol);
        while (foundState_ == nullptr) {
            if (!MoveToShorter())
                return symbol < 0;
            EncodeMasked(rc, Ctx(minContext_), symbol);
        }
        if (symbol < 0)
            return false;
        AfterSymbol();
        return true;
    }

    // Decodes one symbol: a byte, or -1 at the end symbol.
    int DecodeSymbol(RangeDecoder& rc)
    {
        Context* c = Ctx(minContext_);
        if (c->numStats != 1)
            DecodeFirst(rc, c);
        else
            DecodeBinary(rc, c);
        while (foundState_ == nullptr) {
            if (!MoveToShorter())
                return -1;
            DecodeMasked(rc, Ctx(minContext_));
        }
        const int symbol = foundState_->symbol;
        AfterSymbol();
        return symbol;
    }

private:
    Context* Ctx(uint32_t ref) const { return reinterpret_cast<Context*>(block_.get() + ref); }
    State* St(uint32_t ref) const { return reinterpret_cast<State*>(block_.get() + ref); }
    uint32_t RefOf(const void* p) const
    {
        return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - block_.get());
    }
    State* OneState(Context* c) const { return reinterpret_cast<State*>(&c->summFreq); }
    bool IsContextRef(uint32_t ref) const { return ref >= unitsStart_; }

    // ---- Sub-allocator ----

    uint32_t UnitBytes(int index) const { return tables_.indexToUnits[index] * kUnitSize; }
    int IndexOf(uint32_t units) const { return tables_.unitsToIndex[units - 1]; }

    void InsertNode(uint32_t ref, int index)
    {
        std::memcpy(block_.get() + ref, &freeList_[index], 4);
        freeList_[index] = ref;
    }
    uint32_t RemoveNode(int index)
    {
        const uint32_t ref = freeList_[index];
        std::memcpy(&freeList_[index], block_.get() + ref, 4);
        return ref;
    }
    void SplitBlock(uint32_t ref, int oldIndex, int newIndex)
    {
        uint32_t units = tables_.indexToUnits[oldIndex] - tables_.indexToUnits[newIndex];
        uint32_t at = ref + UnitBytes(newIndex);
        int index = IndexOf(units);
        if (tables_.indexToUnits[index] != units) {
            --index;
            const uint32_t taken = tables_.indexToUnits[index];
            InsertNode(at, index);
            at += taken * kUnitSize;
            units -= taken;
            index = IndexOf(units);
        }
        InsertNode(at, index);
    }
    uint32_t AllocUnitsRare(int index)
    {
        for (int larger = index + 1; larger < kSizeClasses; ++larger) {
            if (freeList_[larger] != 0) {
                const uint32_t ref = RemoveNode(larger);
                SplitBlock(ref, larger, index);
                return ref;
            }
        }
        const uint32_t bytes = UnitBytes(index);
        if (unitsStart_ - text_ > bytes) {
            unitsStart_ -= bytes;
            return unitsStart_;
        }
        return 0;
    }
    uint32_t AllocUnits(uint32_t units)
    {
        const int index = IndexOf(units);
        if (freeList_[index] != 0)
            return RemoveNode(index);
        const uint32_t bytes = UnitBytes(index);
        if (hiUnit_ - loUnit_ >= bytes) {
            const uint32_t ref = loUnit_;
            loUnit_ += bytes;
            return ref;
        }
        return AllocUnitsRare(index);
    }
    uint32_t AllocContext()
    {
        if (hiUnit_ - loUnit_ >= kUnitSize) {
            hiUnit_ -= kUnitSize;
            return hiUnit_;
        }
        if (freeList_[0] != 0)
            return RemoveNode(0);
        return AllocUnitsRare(0);
    }
    uint32_t ExpandUnits(uint32_t ref, uint32_t oldUnits)
    {
        const int oldIndex = IndexOf(oldUnits);
        if (oldIndex == IndexOf(oldUnits + 1))
            return ref;
        const uint32_t grown = AllocUnits(oldUnits + 1);
        if (grown != 0) {
            std::memcpy(block_.get() + grown, block_.get() + ref, oldUnits * kUnitSize);
            InsertNode(ref, oldIndex);
        }
        return grown;
    }
    uint32_t ShrinkUnits(uint32_t ref, uint32_t oldUnits, uint32_t newUnits)
    {
        const int oldIndex = IndexOf(oldUnits);
        const int newIndex = IndexOf(newUnits);
        if (oldIndex == newIndex)
            return ref;
        if (freeList_[newIndex] != 0) {
            const uint32_t moved = RemoveNode(newIndex);
            std::memcpy(block_.get() + moved, block_.get() + ref, newUnits * kUnitSize);
            InsertNode(ref, oldIndex);
            return moved;
        }
        SplitBlock(ref, oldIndex, newIndex);
        return ref;
    }
    void FreeUnits(uint32_t ref, uint32_t units) { InsertNode(ref, IndexOf(units)); }

    // ---- Coding steps ----

    bool Masked(uint8_t symbol) const { return charMask_[symbol] == escCount_; }

    uint16_t& BinProbability(Context* c)
    {
        const State* s = OneState(c);
        const int row = std::min<int>(s->freq, kBinRows) - 1;
        const int shorter = c->suffix != 0 ? std::clamp<int>(Ctx(c->suffix)->numStats, 1, 256) : 1;
        const int column = prevSuccess_ + tables_.binColumn[shorter - 1] + highBits_;
        return binSumm_[row][column];
    }
    static uint16_t BinMean(uint16_t p) { return static_cast<uint16_t>((p + (1 << (kIntervalBits - 2))) >> kIntervalBits); }

    void BinaryHit(Context* c, uint16_t& p)
    {
        State* s = OneState(c);
        p = static_cast<uint16_t>(p + kInterval - BinMean(p));
        s->freq = static_cast<uint8_t>(s->freq + (s->freq < 128));
        foundState_ = s;
        prevSuccess_ = 1;
    }
    void BinaryMiss(Context* c, uint16_t& p)
    {
        p = static_cast<uint16_t>(p - BinMean(p));
        initEsc_ = kExpEscape[p >> 10];
        charMask_[OneState(c)->symbol] = escCount_;
        numMasked_ = 1;
        prevSuccess_ = 0;
        foundState_ = nullptr;
    }

    void EncodeBinary(RangeEncoder& rc, Context* c, int symbol)
    {
        uint16_t& p = BinProbability(c);
        if (OneState(c)->symbol == symbol) {
            rc.EncodeShift(0, p, kBinScaleBits);
            BinaryHit(c, p);
        } else {
            rc.EncodeShift(p, kBinScale - p, kBinScaleBits);
            BinaryMiss(c, p);
        }
    }
    void DecodeBinary(RangeDecoder& rc, Context* c)
    {
        uint16_t& p = BinProbability(c);
        if (rc.CountShift(kBinScaleBits) < p) {
            rc.Decode(0, p);
            BinaryHit(c, p);
        } else {
            rc.Decode(p, kBinScale - p);
            BinaryMiss(c, p);
        }
    }

    // A hit on the first (most frequent) symbol of an unmasked context.
    void FirstHit(Context* c, State* s)
    {
        prevSuccess_ = 2 * s->freq > c->summFreq;
        s->freq = static_cast<uint8_t>(s->freq + 4);
        c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
        foundState_ = s;
        if (s->freq > kMaxFreq)
            Rescale(c);
    }
    // A hit on a later symbol of an unmasked context: it moves up one place
    // when it has overtaken the one before it.
    void LaterHit(Context* c, State* s)
    {
        prevSuccess_ = 0;
        s->freq = static_cast<uint8_t>(s->freq + 4);
        c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
        if (s[0].freq > s[-1].freq) {
            std::swap(s[0], s[-1]);
            --s;
        }
        foundState_ = s;
        if (s->freq > kMaxFreq)
            Rescale(c);
    }
    void Hit(Context* c, State* stats, int index)
    {
        if (index == 0)
            FirstHit(c, stats);
        else
            LaterHit(c, stats + index);
    }
    void MaskAll(Context* c)
    {
        const State* s = St(c->stats);
        for (int i = 0; i < c->numStats; ++i)
            charMask_[s[i].symbol] = escCount_;
        numMasked_ = c->numStats;
        foundState_ = nullptr;
    }

    void EncodeFirst(RangeEncoder& rc, Context* c, int symbol)
    {
        State* s = St(c->stats);
        uint32_t low = 0;
        for (int i = 0; i < c->numStats; ++i) {
            if (s[i].symbol == symbol) {
                rc.Encode(low, s[i].freq, c->summFreq);
                Hit(c, s, i);
                return;
            }
            low += s[i].freq;
        }
        prevSuccess_ = 0;
        rc.Encode(low, c->summFreq - low, c->summFreq);
        MaskAll(c);
    }
    void DecodeFirst(RangeDecoder& rc, Context* c)
    {
        State* s = St(c->stats);
        const uint32_t count = rc.Count(c->summFreq);
        uint32_t low = 0;
        for (int i = 0; i < c->numStats; ++i) {
            if (count < low + s[i].freq) {
                rc.Decode(low, s[i].freq);
                Hit(c, s, i);
                return;
            }
            low += s[i].freq;
        }
        if (low >= c->summFreq)
            throw CoderStop{};
        prevSuccess_ = 0;
        rc.Decode(low, c->summFreq - low);
        MaskAll(c);
    }

    // Escapes to the next shorter context that still has unmasked symbols;
    // false when there is none (escape out of the order-0 context).
    bool MoveToShorter()
    {
        do {
            ++orderFall_;
            minContext_ = Ctx(minContext_)->suffix;
            if (minContext_ == 0)
                return false;
        } while (Ctx(minContext_)->numStats <= numMasked_);
        return true;
    }

    SeeContext* EscapeEstimate(Context* c, uint32_t& escFreq)
    {
        if (c->numStats == 256) {
            escFreq = 1;
            return &dummySee_;
        }
        const int unmasked = std::clamp<int>(c->numStats - numMasked_, 1, 256);
        const int shorter = c->suffix != 0 ? Ctx(c->suffix)->numStats : 256;
        const int column = (unmasked < shorter - c->numStats) +
                           2 * (c->summFreq < 11 * c->numStats) + 4 * (numMasked_ > unmasked);
        SeeContext* see = &see_[tables_.seeRow[unmasked - 1]][column];
        escFreq = see->Mean();
        return see;
    }
    void MaskedHit(Context* c, State* s, SeeContext* see)
    {
        see->Success();
        s->freq = static_cast<uint8_t>(s->freq + 4);
        c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
        foundState_ = s;
        if (s->freq > kMaxFreq)
            Rescale(c);
        if (++escCount_ == 0)
            ClearMask();
    }
    void MaskedMiss(Context* c, SeeContext* see, uint32_t total)
    {
        see->summ = static_cast<uint16_t>(see->summ + total);
        MaskAll(c);
    }

    void EncodeMasked(RangeEncoder& rc, Context* c, int symbol)
    {
        uint32_t escFreq = 0;
        SeeContext* see = EscapeEstimate(c, escFreq);
        State* s = St(c->stats);
        uint32_t low = 0;
        uint32_t sum = 0;
        State* hit = nullptr;
        for (int i = 0; i < c->numStats; ++i) {
            if (Masked(s[i].symbol))
                continue;
            if (s[i].symbol == symbol) {
                hit = s + i;
                low = sum;
            }
            sum += s[i].freq;
        }
        const uint32_t total = sum + escFreq;
        if (hit != nullptr) {
            rc.Encode(low, hit->freq, total);
            MaskedHit(c, hit, see);
        } else {
            rc.Encode(sum, escFreq, total);
            MaskedMiss(c, see, total);
        }
    }
    void DecodeMasked(RangeDecoder& rc, Context* c)
    {
        uint32_t escFreq = 0;
        SeeContext* see = EscapeEstimate(c, escFreq);
        State* s = St(c->stats);
        uint32_t sum = 0;
        for (int i = 0; i < c->numStats; ++i) {
            if (!Masked(s[i].symbol))
                sum += s[i].freq;
        }
        const uint32_t total = sum + escFreq;
        const uint32_t count = rc.Count(total);
        if (count < sum) {
            uint32_t low = 0;
            for (int i = 0;; ++i) {
                if (Masked(s[i].symbol))
                    continue;
                if (count < low + s[i].freq) {
                    rc.Decode(low, s[i].freq);
                    MaskedHit(c, s + i, see);
                    return;
                }
                low += s[i].freq;
            }
        }
        rc.Decode(sum, escFreq);
        MaskedMiss(c, see, total);
    }

    void ClearMask()
    {
        std::memset(charMask_.data(), 0, charMask_.size());
        escCount_ = 1;
    }

    // Halves the frequencies of a context whose found symbol passed the
    // limit, drops symbols that fall to 0 (only in contexts of the highest
    // order) and keeps the table sorted by frequency.
    void Rescale(Context* c)
    {
        State* stats = St(c->stats);
        for (State* s = foundState_; s != stats; --s)
            std::swap(s[0], s[-1]);
        const int oldCount = c->numStats;
        stats[0].freq = static_cast<uint8_t>(stats[0].freq + 4);
        c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
        int escFreq = c->summFreq - stats[0].freq;
        const int adder = orderFall_ != 0;
        stats[0].freq = static_cast<uint8_t>((stats[0].freq + adder) >> 1);
        int summ = stats[0].freq;
        for (int i = 1; i < oldCount; ++i) {
            escFreq -= stats[i].freq;
            stats[i].freq = static_cast<uint8_t>((stats[i].freq + adder) >> 1);
            summ += stats[i].freq;
            for (int j = i; j > 0 && stats[j].freq > stats[j - 1].freq; --j)
                std::swap(stats[j], stats[j - 1]);
        }
        escFreq = std::max(escFreq, 1);
        int count = oldCount;
        if (stats[count - 1].freq == 0) {
            int zeros = 0;
            while (count > 1 && stats[count - 1].freq == 0) {
                --count;
                ++zeros;
            }
            escFreq += zeros;
            const uint32_t oldUnits = (oldCount + 1) >> 1;
            if (count == 1) {
                State only = stats[0];
                do {
                    only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
                    escFreq >>= 1;
                } while (escFreq > 1);
                FreeUnits(c->stats, oldUnits);
                c->numStats = 1;
                *OneState(c) = only;
                foundState_ = OneState(c);
                return;
            }
            c->stats = ShrinkUnits(c->stats, oldUnits, (count + 1) >> 1);
            c->numStats = static_cast<uint16_t>(count);
        }
        c->summFreq = static_cast<uint16_t>(summ + escFreq - (escFreq >> 1));
        foundState_ = St(c->stats);
    }

    // The state of symbol in context c; null when c does not hold it.
    State* FindSymbol(Context* c, uint8_t symbol)
    {
        if (c->numStats == 1)
            return OneState(c)->symbol == symbol ? OneState(c) : nullptr;
        State* s = St(c->stats);
        for (int i = 0; i < c->numStats; ++i) {
            if (s[i].symbol == symbol)
                return s + i;
        }
        return nullptr;
    }

    // Builds the contexts that follow the found symbol from its raw
    // successor: one new one-symbol context for every shorter context whose
    // state of the symbol still points at the same place in the text (and
    // for the found state itself unless skip). Returns the longest context
    // that follows, or 0 when memory runs out.
    uint32_t CreateSuccessors(bool skip, State* suffixState)
    {
        const uint32_t upBranch = SuccessorOf(foundState_);
        // The byte after the raw successor is read from the text area even
        // when the text end has since stepped back over it: nothing has
        // been written there since, so both coder sides read the same byte.
        if (upBranch == 0 || upBranch >= unitsStart_)
            return 0;
        const uint8_t symbol = foundState_->symbol;
        std::array<State*, kMaxOrder + 2> chain{};
        int depth = 0;
        if (!skip)
            chain[depth++] = foundState_;
        uint32_t c = minContext_;
        State* s = suffixState;
        bool reachedContext = false;
        while (Ctx(c)->suffix != 0) {
            c = Ctx(c)->suffix;
            if (s == nullptr)
                s = FindSymbol(Ctx(c), symbol);
            if (s == nullptr)
                return 0;
            if (SuccessorOf(s) != upBranch) {
                c = SuccessorOf(s);
                reachedContext = true;
                break;
            }
            if (depth == static_cast<int>(chain.size()))
                return 0;
            chain[depth++] = s;
            s = nullptr;
        }
        if (reachedContext && !IsContextRef(c))
            return 0;
        if (depth == 0)
            return c;

        State up{};
        up.symbol = block_.get()[upBranch];
        SetSuccessor(&up, upBranch + 1);
        Context* base = Ctx(c);
        if (base->numStats != 1) {
            const State* next = FindSymbol(base, up.symbol);
            if (next == nullptr)
                return 0;
            const uint32_t cf = next->freq - 1u;
            const uint32_t s0 = base->summFreq - base->numStats - cf;
            up.freq = static_cast<uint8_t>(
                1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / std::max<uint32_t>(2 * s0, 1))));
        } else {
            up.freq = OneState(base)->freq;
        }
        do {
            const uint32_t created = AllocContext();
            if (created == 0)
                return 0;
            Context* cc = Ctx(created);
            cc->numStats = 1;
            *OneState(cc) = up;
            cc->suffix = c;
            SetSuccessor(chain[--depth], created);
            c = created;
        } while (depth != 0);
        return c;
    }

    void AfterSymbol()
    {
        highBits_ = tables_.highClass[foundState_->symbol];
        const uint32_t successor = SuccessorOf(foundState_);
        if (orderFall_ == 0 && IsContextRef(successor)) {
            minContext_ = maxContext_ = successor;
            return;
        }
        if (!UpdateModel()) {
            ++restarts_;
            Restart();
        }
    }

    // Adds the found symbol to every context from the longest used one down
    // to the one that held it, with frequencies inherited from the shorter
    // context; false when the model memory has run out.
    bool UpdateModel()
    {
        const State found = *foundState_;
        State* suffixState = nullptr;
        Context* minContext = Ctx(minContext_);
        if (found.freq < kMaxFreq / 4 && minContext->suffix != 0) {
            Context* pc = Ctx(minContext->suffix);
            if (pc->numStats != 1) {
                State* s = St(pc->stats);
                State* p = FindSymbol(pc, found.symbol);
                if (p != nullptr) {
                    if (p != s && p[0].freq >= p[-1].freq) {
                        std::swap(p[0], p[-1]);
                        --p;
                    }
                    if (p->freq < kMaxFreq - 9) {
                        p->freq = static_cast<uint8_t>(p->freq + 2);
                        pc->summFreq = static_cast<uint16_t>(pc->summFreq + 2);
                    }
                }
                suffixState = p;
            } else {
                suffixState = OneState(pc);
                suffixState->freq = static_cast<uint8_t>(suffixState->freq + (suffixState->freq < 32));
            }
        }

        if (orderFall_ == 0) {
            const uint32_t next = CreateSuccessors(true, suffixState);
            if (next == 0)
                return false;
            SetSuccessor(foundState_, next);
            minContext_ = maxContext_ = next;
            return true;
        }

        block_.get()[text_++] = found.symbol;
        uint32_t successor = text_;
        if (text_ >= unitsStart_)
            return false;

        uint32_t foundSuccessor = SuccessorOf(&found);
        if (foundSuccessor != 0) {
            if (!IsContextRef(foundSuccessor)) {
                foundSuccessor = CreateSuccessors(false, suffixState);
                if (foundSuccessor == 0)
                    return false;
            }
            if (--orderFall_ == 0) {
                successor = foundSuccessor;
                text_ -= (maxContext_ != minContext_);
            }
        } else {
            SetSuccessor(foundState_, successor);
            foundSuccessor = minContext_;
        }

        const uint32_t ns = minContext->numStats;
        const uint32_t s0 = minContext->summFreq - ns - (found.freq - 1u);
        for (uint32_t pcRef = maxContext_; pcRef != minContext_; pcRef = Ctx(pcRef)->suffix) {
            Context* pc = Ctx(pcRef);
            const uint32_t ns1 = pc->numStats;
            if (ns1 != 1) {
                if ((ns1 & 1) == 0) {
                    const uint32_t grown = ExpandUnits(pc->stats, ns1 >> 1);
                    if (grown == 0)
                        return false;
                    pc->stats = grown;
                }
                pc->summFreq = static_cast<uint16_t>(pc->summFreq + (2 * ns1 < ns) +
                                                     2 * ((4 * ns1 <= ns) & (pc->summFreq <= 8 * ns1)));
            } else {
                const uint32_t stats = AllocUnits(1);
                if (stats == 0)
                    return false;
                State* first = St(stats);
                *first = *OneState(pc);
                pc->stats = stats;
                if (first->freq < kMaxFreq / 4 - 1)
                    first->freq = static_cast<uint8_t>(first->freq * 2);
                else
                    first->freq = kMaxFreq - 4;
                pc->summFreq = static_cast<uint16_t>(first->freq + initEsc_ + (ns > 3));
            }
            uint32_t cf = 2u * found.freq * (pc->summFreq + 6u);
            const uint32_t sf = s0 + pc->summFreq;
            if (cf < 6 * sf) {
                cf = 1 + (cf > sf) + (cf >= 4 * sf);
                pc->summFreq = static_cast<uint16_t>(pc->summFreq + 3);
            } else {
                cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
                pc->summFreq = static_cast<uint16_t>(pc->summFreq + cf);
            }
            State* added = St(pc->stats) + ns1;
            added->symbol = found.symbol;
            added->freq = static_cast<uint8_t>(cf);
            SetSuccessor(added, successor);
            pc->numStats = static_cast<uint16_t>(ns1 + 1);
        }
        maxContext_ = minContext_ = foundSuccessor;
        return true;
    }

    const Tables& tables_;
    int maxOrder_;
    uint32_t size_;
    struct FreeBlock {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<uint8_t, FreeBlock> block_;

    std::array<uint32_t, kSizeClasses> freeList_{};
    uint32_t heapStart_ = 0;
    uint32_t text_ = 0;
    uint32_t unitsStart_ = 0;
    uint32_t loUnit_ = 0;
    uint32_t hiUnit_ = 0;

    uint32_t minContext_ = 0;
    uint32_t maxContext_ = 0;
    State* foundState_ = nullptr;
    int orderFall_ = 0;
    int prevSuccess_ = 0;
    int highBits_ = 0;
    int initEsc_ = 0;
    int numMasked_ = 0;
    uint8_t escCount_ = 1;
    std::array<uint8_t, 256> charMask_{};
    uint16_t binSumm_[kBinRows][kBinColumns]{};
    SeeContext see_[kSeeRows][kSeeColumns]{};
    SeeContext dummySee_;
    int64_t restarts_ = 0;
};

bool ParametersAllowed(int order, int memoryMB)
{
    return order >= kMinOrder && order <= kMaxOrder && memoryMB >= 1 && memoryMB <= kMaxMemoryMB;
}

}  // namespace

uint32_t ParameterWord(int order, int memoryMB)
{
    return (static_cast<uint32_t>(order - 1) & 0xF) | ((static_cast<uint32_t>(memoryMB - 1) & 0xFF) << 4) |
           (kVariantG << 12);
}

bool Encode(const uint8_t* in, size_t size, int order, int memoryMB, size_t outLimit, std::vector<uint8_t>& out,
            int64_t* restarts)
{
    out.clear();
    if (!ParametersAllowed(order, memoryMB) || outLimit < 4 || (in == nullptr && size > 0))
        return false;
    Model model(order, static_cast<uint32_t>(memoryMB) << 20);
    if (!model.HasMemory())
        return false;
    const uint32_t word = ParameterWord(order, memoryMB);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    try {
        model.Restart();
        RangeEncoder rc(out, outLimit);
        for (size_t i = 0; i < size; ++i) {
            if (!model.EncodeSymbol(rc, in[i]))
                throw CoderStop{};
        }
        model.EncodeSymbol(rc, -1);
        rc.Flush();
        if (restarts != nullptr)
            *restarts = model.Restarts();
    } catch (const CoderStop&) {
        out.clear();
        return false;
    }
    return true;
}

bool Decode(const uint8_t* in, size_t size, size_t outLimit, std::vector<uint8_t>& out)
{
    out.clear();
    if (in == nullptr || size < 4)
        return false;
    const uint32_t word = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
    if (((word >> 12) & 0xF) != kVariantG)
        return false;
    const int order = static_cast<int>(word & 0xF) + 1;
    const int memoryMB = static_cast<int>((word >> 4) & 0xFF) + 1;
    if (!ParametersAllowed(order, memoryMB))
        return false;
    Model model(order, static_cast<uint32_t>(memoryMB) << 20);
    if (!model.HasMemory())
        return false;
    try {
        model.Restart();
        RangeDecoder rc(in + 4, size - 4);
        for (;;) {
            const int symbol = model.DecodeSymbol(rc);
            if (symbol < 0)
                break;
            if (out.size() >= outLimit)
                throw CoderStop{};
            out.push_back(static_cast<uint8_t>(symbol));
        }
    } catch (const CoderStop&) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace ruv::ppmd
