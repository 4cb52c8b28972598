// LIKE by the linear wildcard walk: on a mismatch after a "%" only the most
// recent "%" is retried one text character further on. That gives the same
// answers as trying every split recursively, but in time proportional to
// text length times pattern length, so no pattern can make a query run for
// ages.
#include "engine/storage/like_matcher.h"

#include "engine/collation/collation.h"

namespace ruv {

namespace {

bool SameAnsiChar(char textChar, char patternChar, bool noCase)
{
    return textChar == patternChar || CompareTextA(&textChar, 1, &patternChar, 1, noCase) == 0;
}

bool SameWideChar(char16_t textChar, char16_t patternChar, bool noCase)
{
    return textChar == patternChar || CompareTextW(&textChar, 1, &patternChar, 1, noCase) == 0;
}

template <typename Char, typename Same>
bool MatchLike(const Char* text, const Char* pattern, Same same)
{
    const Char* retryPattern = nullptr;  // pattern just after the latest "%"
    const Char* retryText = nullptr;     // text position that "%" has swallowed up to
    while (*text != 0) {
        if (*pattern == Char('%')) {
            while (*pattern == Char('%'))
                ++pattern;
            if (*pattern == 0)
                return true;
            retryPattern = pattern;
            retryText = text;
            continue;
        }
        if (*pattern != 0 && (*pattern == Char('_') || same(*text, *pattern))) {
            ++text;
            ++pattern;
            continue;
        }
        if (retryPattern == nullptr)
            return false;
        pattern = retryPattern;
        text = ++retryText;
    }
    while (*pattern == Char('%'))
        ++pattern;
    return *pattern == 0;
}

}  // namespace

bool MatchLikePattern(const char* text, const char* pattern, bool noCase)
{
    return MatchLike(text, pattern, [noCase](char t, char p) { return SameAnsiChar(t, p, noCase); });
}

bool MatchLikePatternW(const char16_t* text, const char16_t* pattern, bool noCase)
{
    return MatchLike(text, pattern, [noCase](char16_t t, char16_t p) { return SameWideChar(t, p, noCase); });
}

}  // namespace ruv
