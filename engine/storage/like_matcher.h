// The SQL LIKE test of the engine: "%" matches any run of characters (also
// none, and a run of several "%" as well as one), "_" exactly one character,
// every other pattern character must equal its text character in the
// engine's collation (case ignored when asked). There is no escape
// character. Both texts are zero-terminated; the ANSI form reads
// Windows-1252 bytes, the wide form UTF-16 code units.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ruv {

bool MatchLikePattern(const char* text, const char* pattern, bool noCase);
bool MatchLikePatternW(const char16_t* text, const char16_t* pattern, bool noCase);

// One ANSI pattern tested against many texts (a LIKE with a constant
// pattern over the records of a scan): the same answers as
// MatchLikePattern, with each pattern character's answer for each text
// character kept here once asked. Not for use by two threads at once.
class TRUVAnsiLikePattern {
public:
    TRUVAnsiLikePattern(const char* pattern, bool noCase);
    // True when this is the pattern text and case rule given.
    bool Is(const char* pattern, bool noCase) const;
    bool Matches(const char* text)
    {
        if (!sought_.empty())
            return std::strstr(text, sought_.c_str()) != nullptr;
        return seeksLiterals_ ? MatchesLiterals(text) : MatchesByWalk(text);
    }
    // True when the pattern has no "_" and only its own byte answers to each
    // of its other characters: its literals are then looked for as byte
    // strings (a prefix, substrings in order, a suffix).
    bool SeeksLiterals() const { return seeksLiterals_; }

private:
    void PrepareLiterals();
    bool MatchesLiterals(const char* text) const;
    bool MatchesByWalk(const char* text);

    std::string pattern_;
    bool noCase_;
    // Per pattern character, per text character: 0 not asked, 1 same, 2 not.
    std::vector<std::array<uint8_t, 256>> answers_;
    // Per pattern character: the byte itself when it follows a "%" and no
    // other byte answers to it (0 otherwise).
    std::vector<char> soleChars_;
    bool seeksLiterals_ = false;
    bool anchoredStart_ = false;  // the first literal starts the text
    bool anchoredEnd_ = false;    // the last literal ends it
    std::vector<std::string> literals_;  // the runs between the "%"s, in order
    // "%literal%" of such a pattern: the literal looked for anywhere.
    std::string sought_;
};

}  // namespace ruv
