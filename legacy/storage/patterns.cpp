// The 8-bit and the wide "%" pattern match.
#include "legacy/storage/patterns.h"

#include "engine/collation/collation.h"
#include "legacy/storage/collation.h"

#include <cstring>
#include <string>
#include <vector>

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

// Pattern places already known not to match from a text place: a match with
// many "%" would otherwise try the same pairs again and again (exponential
// time); with them it is text length x pattern length at most.
template <typename Text>
struct MatchRun {
    const typename Text::Char* text;
    const typename Text::Char* pattern;
    size_t patternLength;
    bool caseInsensitive;
    std::vector<bool> failed;

    bool Match(const typename Text::Char* at, const typename Text::Char* from)
    {
        for (;;) {
            if (Text::RestIsPercent(from))
                return true;
            if (*at == 0)
                return *from == 0;
            if (*from == 0)
                return false;
            if (*from == '%') {
                const size_t slot = size_t(at - text) * (patternLength + 1) + size_t(from - pattern);
                if (failed.empty())
                    failed.assign((Length<Text>(text) + 1) * (patternLength + 1), false);
                if (failed[slot])
                    return false;
                const size_t left = Length<Text>(at);
                for (size_t skip = 0; skip < left; ++skip)
                    if (Match(at + skip, from + 1))
                        return true;
                failed[slot] = true;
                return false;
            }
            if (*from != '_' && !Text::SameCharacter(at, from, caseInsensitive))
                return false;
            ++at;
            ++from;
        }
    }
};

template <typename Text>
bool Match(const typename Text::Char* text, const typename Text::Char* pattern, bool caseInsensitive)
{
    MatchRun<Text> run{text, pattern, Length<Text>(pattern), caseInsensitive, {}};
    return run.Match(text, pattern);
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
