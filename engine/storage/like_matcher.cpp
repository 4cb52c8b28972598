// LIKE by the linear wildcard walk: on a mismatch after a "%" only the most
// recent "%" is retried one text character further on. That gives the same
// answers as trying every split recursively, but in time proportional to
// text length times pattern length, so no pattern can make a query run for
// ages.
//
// The collation's answer for a pair of characters never changes, so the
// answers for characters below 256 are remembered (per form and case rule):
// a scan asks the collation once per pair instead of once per comparison.
#include "engine/storage/like_matcher.h"

#include "engine/collation/collation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <type_traits>

namespace ruv {

namespace {

// 0: not asked yet, 1: equal, 2: different. Threads that race on a slot
// store the same answer.
using LikeCharAnswers = std::atomic<uint8_t>[2][2][256][256];
LikeCharAnswers likeCharAnswers;

template <typename Char, typename Compare>
bool SameCharRemembered(Char textChar, Char patternChar, bool noCase, int form, Compare compare)
{
    if (textChar == patternChar)
        return true;
    const auto t = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(textChar));
    const auto p = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(patternChar));
    if (t > 255 || p > 255)
        return compare(textChar, patternChar);
    std::atomic<uint8_t>& slot = likeCharAnswers[form][noCase ? 1 : 0][t][p];
    uint8_t answer = slot.load(std::memory_order_relaxed);
    if (answer == 0) {
        answer = compare(textChar, patternChar) ? 1 : 2;
        slot.store(answer, std::memory_order_relaxed);
    }
    return answer == 1;
}

bool SameAnsiChar(char textChar, char patternChar, bool noCase)
{
    return SameCharRemembered(textChar, patternChar, noCase, 0, [noCase](char t, char p) {
        return CompareTextA(&t, 1, &p, 1, noCase) == 0;
    });
}

bool SameWideChar(char16_t textChar, char16_t patternChar, bool noCase)
{
    return SameCharRemembered(textChar, patternChar, noCase, 1, [noCase](char16_t t, char16_t p) {
        return CompareTextW(&t, 1, &p, 1, noCase) == 0;
    });
}

// The first text character from text on that answers to the literal
// pattern character at patternPlace (or the terminator), asking same.
template <typename Char, typename Same>
const Char* FirstSameChar(const Char* text, const Char* patternPlace, Same& same)
{
    while (*text != 0 && !same(*text, patternPlace))
        ++text;
    return text;
}

// same(textChar, patternPlace) answers for one literal pattern character;
// skip(text, patternPlace) is FirstSameChar or a quicker way to its answer.
template <typename Char, typename Same, typename Skip>
bool MatchLike(const Char* text, const Char* pattern, Same same, Skip skip)
{
    const Char* retryPattern = nullptr;  // pattern just after the latest "%"
    const Char* retryText = nullptr;     // text position that "%" has swallowed up to
    // From a "%" the rest can only start at a text character that answers
    // to the pattern character after it: the ones before are passed over
    // at once (each would only fail and be retried one further on).
    const auto skipToCandidate = [&] {
        if (*retryPattern != Char('_'))
            retryText = skip(retryText, retryPattern);
        text = retryText;
    };
    while (*text != 0) {
        if (*pattern == Char('%')) {
            while (*pattern == Char('%'))
                ++pattern;
            if (*pattern == 0)
                return true;
            retryPattern = pattern;
            retryText = text;
            skipToCandidate();
            continue;
        }
        if (*pattern != 0 && (*pattern == Char('_') || same(*text, pattern))) {
            ++text;
            ++pattern;
            continue;
        }
        if (retryPattern == nullptr)
            return false;
        pattern = retryPattern;
        ++retryText;
        skipToCandidate();
    }
    while (*pattern == Char('%'))
        ++pattern;
    return *pattern == 0;
}

template <typename Char, typename Same>
bool MatchLike(const Char* text, const Char* pattern, Same same)
{
    return MatchLike(text, pattern, same,
                     [&same](const Char* from, const Char* patternPlace) { return FirstSameChar(from, patternPlace, same); });
}

}  // namespace

bool MatchLikePattern(const char* text, const char* pattern, bool noCase)
{
    return MatchLike(text, pattern, [noCase](char t, const char* p) { return SameAnsiChar(t, *p, noCase); });
}

bool MatchLikePatternW(const char16_t* text, const char16_t* pattern, bool noCase)
{
    return MatchLike(text, pattern,
                     [noCase](char16_t t, const char16_t* p) { return SameWideChar(t, *p, noCase); });
}

TRUVAnsiLikePattern::TRUVAnsiLikePattern(const char* pattern, bool noCase)
    : pattern_(pattern), noCase_(noCase), answers_(pattern_.size()), soleChars_(pattern_.size(), 0)
{
    for (size_t i = 0; i < pattern_.size(); ++i) {
        answers_[i][static_cast<unsigned char>(pattern_[i])] = 1;
        // A literal after "%" that only its own byte answers to is looked
        // for with strchrnul; every byte's answer is asked once for that.
        if (i == 0 || pattern_[i - 1] != '%' || pattern_[i] == '%' || pattern_[i] == '_')
            continue;
        int same = 0;
        for (int t = 1; t < 256; ++t) {
            uint8_t& answer = answers_[i][size_t(t)];
            if (answer == 0)
                answer = SameAnsiChar(char(t), pattern_[i], noCase_) ? 1 : 2;
            same += answer == 1 ? 1 : 0;
        }
        if (same == 1)
            soleChars_[i] = pattern_[i];
    }
    PrepareLiterals();
}

void TRUVAnsiLikePattern::PrepareLiterals()
{
    // Every byte's answer is asked once per literal byte, so only short
    // patterns are looked at.
    constexpr size_t MaxLiteralPattern = 64;
    if (pattern_.size() > MaxLiteralPattern || pattern_.find('_') != std::string::npos)
        return;
    std::array<uint8_t, 256> sole{};  // 0 not asked, 1 sole, 2 not
    for (const char c : pattern_) {
        if (c == '%')
            continue;
        uint8_t& answer = sole[static_cast<unsigned char>(c)];
        if (answer == 0) {
            int same = 0;
            for (int t = 1; t < 256 && same < 2; ++t)
                same += char(t) == c || SameAnsiChar(char(t), c, noCase_) ? 1 : 0;
            answer = same == 1 ? 1 : 2;
        }
        if (answer != 1)
            return;
    }
    if (pattern_.find('%') == std::string::npos) {
        // No "%": the text equals the pattern.
        anchoredStart_ = anchoredEnd_ = true;
        literals_.push_back(pattern_);
        seeksLiterals_ = true;
        return;
    }
    anchoredStart_ = pattern_.front() != '%';
    anchoredEnd_ = pattern_.back() != '%';
    size_t at = 0;
    while (at < pattern_.size()) {
        const size_t end = std::min(pattern_.find('%', at), pattern_.size());
        if (end > at)
            literals_.push_back(pattern_.substr(at, end - at));
        at = end + 1;
    }
    seeksLiterals_ = true;
    if (literals_.size() == 1 && !anchoredStart_ && !anchoredEnd_)
        sought_ = literals_.front();
}

bool TRUVAnsiLikePattern::MatchesLiterals(const char* text) const
{
    if (literals_.size() == 1 && anchoredStart_ == anchoredEnd_) {
        const char* literal = literals_.front().c_str();
        return anchoredStart_ ? std::strcmp(text, literal) == 0 : std::strstr(text, literal) != nullptr;
    }
    // Text and literals hold no zero byte, and a literal's bytes answer to
    // themselves alone: a literal matches where its bytes stand. Between
    // "%"s the earliest place of each literal leaves the most text for the
    // ones after it.
    const char* at = text;
    size_t from = 0;
    size_t to = literals_.size();
    if (anchoredStart_) {
        const std::string& first = literals_.front();
        if (std::strncmp(at, first.c_str(), first.size()) != 0)
            return false;
        at += first.size();
        from = 1;
    }
    if (anchoredEnd_)
        --to;
    for (size_t i = from; i < to; ++i) {
        at = std::strstr(at, literals_[i].c_str());
        if (at == nullptr)
            return false;
        at += literals_[i].size();
    }
    if (!anchoredEnd_)
        return true;
    const std::string& last = literals_.back();
    const size_t rest = std::strlen(at);
    return rest >= last.size() && std::memcmp(at + rest - last.size(), last.data(), last.size()) == 0;
}

bool TRUVAnsiLikePattern::Is(const char* pattern, bool noCase) const
{
    // The pattern holds no zero byte, so the texts are equal when strcmp
    // finds them so.
    return noCase == noCase_ && std::strcmp(pattern_.c_str(), pattern) == 0;
}

bool TRUVAnsiLikePattern::MatchesByWalk(const char* text)
{
    const char* base = pattern_.c_str();
    const auto same = [this, base](char t, const char* p) {
        const size_t at = size_t(p - base);
        uint8_t& answer = answers_[at][static_cast<unsigned char>(t)];
        if (answer == 0)
            answer = SameAnsiChar(t, *p, noCase_) ? 1 : 2;
        return answer == 1;
    };
    return MatchLike(text, base, same, [this, base, &same](const char* from, const char* p) {
        const char sole = soleChars_[size_t(p - base)];
        if (sole == 0)
            return FirstSameChar(from, p, same);
        return static_cast<const char*>(strchrnul(from, sole));
    });
}

}  // namespace ruv
