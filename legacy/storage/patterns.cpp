// The 8-bit and the wide "%" pattern match.
#include "legacy/storage/patterns.h"

#include "engine/collation/collation.h"
#include "legacy/storage/collation.h"

#include <cstring>
#include <string>

namespace ruv::legacy {

namespace {

// The two texts differ only in their character type and in how a pattern's
// rest is compared with "%" and one character with another.
struct NarrowText {
    using Char = char;
    static bool RestIsPercent(const char* pattern) { return std::strcmp(pattern, "%") == 0; }
    static bool SameCharacter(const char* a, const char* b, bool caseInsensitive)
    {
        const char left[2] = {*a, '\0'};
        const char right[2] = {*b, '\0'};
        return (caseInsensitive ? CollatedStrLIComp(left, right, 1) : CollatedStrLComp(left, right, 1)) == 0;
    }
};

struct WideText {
    using Char = char16_t;
    static bool RestIsPercent(const char16_t* pattern)
    {
        return CompareTextW(pattern, -1, u"%", 1, true) == 0;
    }
    static bool SameCharacter(const char16_t* a, const char16_t* b, bool caseInsensitive)
    {
        return CompareTextW(a, 1, b, 1, caseInsensitive) == 0;
    }
};

template <typename Text>
size_t Length(const typename Text::Char* text)
{
    return std::char_traits<typename Text::Char>::length(text);
}

template <typename Text>
bool Match(const typename Text::Char* text, const typename Text::Char* pattern, bool caseInsensitive)
{
    for (;;) {
        if (Text::RestIsPercent(pattern))
            return true;
        if (*text == 0)
            return *pattern == 0;
        if (*pattern == 0)
            return false;
        if (*pattern == '%') {
            const size_t left = Length<Text>(text);
            for (size_t skip = 0; skip < left; ++skip)
                if (Match<Text>(text + skip, pattern + 1, caseInsensitive))
                    return true;
            return false;
        }
        if (*pattern != '_' && !Text::SameCharacter(text, pattern, caseInsensitive))
            return false;
        ++text;
        ++pattern;
    }
}

}  // namespace

bool LikeMatch(const char* text, const char* pattern, bool caseInsensitive)
{
    return Match<NarrowText>(text, pattern, caseInsensitive);
}

bool WideLikeMatch(const char16_t* text, const char16_t* pattern, bool caseInsensitive)
{
    return Match<WideText>(text, pattern, caseInsensitive);
}

}  // namespace ruv::legacy
