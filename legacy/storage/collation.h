// The collated comparison of 8-bit text through which the older engine
// orders index keys and container file names, and the tables it runs on.
//
// The weight table gives each byte value its place in the text order. It is
// built once from the program's collation service (engine/collation) over
// the 256 Windows-1252 characters, or, when the user's collation locale is
// Turkish, taken from the built-in Turkish table. Characters the service
// finds equal (the ignorable control characters) are ordered by their byte
// value, so that no character shares the empty text's weight 0 and the
// table is strict: then a comparison is a walk over the bytes with table
// look-ups. A table that is not strict (only one made for a test can be)
// sends every comparison to the collation service.
#pragma once

#include <array>
#include <cstdint>

namespace ruv::legacy {

class TCollationTables {
public:
    // weights[c]: the weight of byte c; upper[c]: the upper-case byte of c.
    TCollationTables(const std::array<uint8_t, 256>& weights, const std::array<uint8_t, 256>& upper);

    // From the collation service and the Windows-1252 upper-casing.
    static TCollationTables FromCollationService();
    // The built-in Turkish tables (code page 1254).
    static TCollationTables Turkish();
    // The tables of this process, built on first use from the user's
    // collation locale (the first set of LC_ALL, LC_COLLATE and LANG; one
    // beginning "tr" is Turkish) and never changed afterwards.
    static const TCollationTables& Current();

    bool Strict() const { return strict_; }
    uint8_t Weight(uint8_t c) const { return weights_[c]; }
    uint8_t ByteOfWeight(uint8_t weight) const { return inverse_[weight]; }
    // The weight of the upper-case form of the character of weight.
    uint8_t UpperWeight(uint8_t weight) const { return upperWeights_[weight]; }

    // Zero-terminated texts; null stands for a missing text. Negative, 0 or
    // positive as s1 sorts before, with or after s2. The L forms compare at
    // most maxLen characters (0 gives 0); the I forms ignore case.
    int32_t StrComp(const char* s1, const char* s2) const;
    int32_t StrLComp(const char* s1, const char* s2, uint32_t maxLen) const;
    int32_t StrIComp(const char* s1, const char* s2) const;
    int32_t StrLIComp(const char* s1, const char* s2, uint32_t maxLen) const;

private:
    int32_t Walk(const char* s1, const char* s2, uint32_t positions, bool caseInsensitive, bool endAtZero) const;

    std::array<uint8_t, 256> weights_{};
    std::array<uint8_t, 256> inverse_{};
    std::array<uint8_t, 256> upperWeights_{};
    bool strict_ = false;
};

// Whether the user's collation locale is Turkish: the first of LC_ALL,
// LC_COLLATE and LANG that is set begins with "tr".
bool IsTurkishCollationLocale();

// The four comparisons on TCollationTables::Current().
int32_t CollatedStrComp(const char* s1, const char* s2);
int32_t CollatedStrLComp(const char* s1, const char* s2, uint32_t maxLen);
int32_t CollatedStrIComp(const char* s1, const char* s2);
int32_t CollatedStrLIComp(const char* s1, const char* s2, uint32_t maxLen);

}  // namespace ruv::legacy
