// Password generation and the length rules (see password_generator.h).
#include "tools/desktop/passgen/password_generator.h"

#include "crypto/engine/os_random.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// Whether a 0..99 draw lands at or above Threshold (the window's odds).
bool drawAtLeast(const TRandomDraw& Draw, int Threshold)
{
    return Draw(100) >= Threshold;
}

constexpr int kSpaceOdds = 85;  // a space is added in 15 of 100 passes
constexpr int kStopOdds = 85;   // past the minimum, 15 of 100 passes end it

}  // namespace

// Each pass appends one character of every ticked kind, so the length grows in steps; letter case
// and the exact maximum are settled after the loop.
std::string GeneratePassword(const TPassGenOptions& Options, const TRandomDraw& Draw)
{
    const int minLength = ClampPasswordLength(Options.MinLength);
    const int maxLength = ClampPasswordLength(Options.MaxLength);
    std::string password;
    if (Options.IncludeAlpha || Options.IncludeNum || Options.IncludeSymbols || Options.IncludeSpaces) {
        const auto length = [&password] { return static_cast<int>(password.size()); };
        while (length() < maxLength) {
            const int before = length();
            // All five characters are drawn even for kinds that are not ticked. Skipping one would
            // shift every later draw of a scripted source.
            const char upper = static_cast<char>('A' + Draw(26));
            const char lower = static_cast<char>('a' + Draw(26));
            const char digit = static_cast<char>('0' + Draw(10));
            const char firstRun = static_cast<char>('!' + Draw(15));   // "!" .. "/"
            const char secondRun = static_cast<char>(':' + Draw(7));   // ":" .. "@"
            if (Options.IncludeAlpha)
                password += Draw(100) < 50 ? lower : upper;
            if (Options.IncludeNum)
                password += digit;
            if (Options.IncludeSymbols)
                password += Draw(100) < 50 ? secondRun : firstRun;
            // The draw stands before the option so that it is made in every pass; swapping the two
            // operands would skip it when spaces are off.
            if (drawAtLeast(Draw, kSpaceOdds) && Options.IncludeSpaces)
                password += ' ';
            // The comparison is strict and comes first, so no stop draw is made until the minimum
            // has been passed.
            if (length() > minLength && drawAtLeast(Draw, kStopOdds))
                break;
            if (length() > maxLength)
                break;
            if (length() == before)
                break;
        }
    }
    // Digits, symbols and spaces pass through unchanged, and Mix keeps the letters as drawn.
    if (Options.Case == TPassGenCase::Upper)
        std::transform(password.begin(), password.end(), password.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    else if (Options.Case == TPassGenCase::Lower)
        std::transform(password.begin(), password.end(), password.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A pass can overshoot: with a maximum of 31, letters and digits go from 30 to 32, and the
    // last character is cut.
    if (static_cast<int>(password.size()) > maxLength)
        password.resize(static_cast<size_t>(maxLength));
    return password;
}

int SystemRandomDraw(int Range)
{
    if (Range <= 1)
        return 0;
    // Values at or above the largest multiple of Range are drawn again, so
    // every remainder is equally likely.
    const uint32_t range = static_cast<uint32_t>(Range);
    // For Range 10 the limit is 4294967290, so only the six values from there to 4294967295 are
    // drawn again.
    const uint32_t limit = std::numeric_limits<uint32_t>::max() - std::numeric_limits<uint32_t>::max() % range;
    uint32_t value = 0;
    do
        ruv::OsRandomBytes(&value, sizeof value);
    while (value >= limit);
    return static_cast<int>(value % range);
}

int ClampPasswordLength(int Length)
{
    return std::clamp(Length, kPasswordMinLength, kPasswordMaxLength);
}

int PasswordLengthFromText(const std::string& Text)
{
    const char* first = Text.data();
    const char* last = Text.data() + Text.size();
    // std::from_chars does not skip leading blanks, and trailing ones would fail the check that
    // the whole text was read.
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1])))
        --last;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // On overflow the value stays 0, so the sign is taken from the text: a huge negative number
    // gives 1, a huge positive one 1024.
    if (error == std::errc::result_out_of_range)
        return value < 0 || (first < last && *first == '-') ? kPasswordMinLength : kPasswordMaxLength;
    // "12a" stops before the end of the text and therefore counts as 0, not 12.
    if (error != std::errc() || end != last)
        value = 0;
    // Clamping before narrowing matters: 4294967297 becomes 1024, where a plain cast to a 32-bit
    // int would give 1.
    return static_cast<int>(std::clamp<long long>(value, kPasswordMinLength, kPasswordMaxLength));
}

void TPassGenLengths::Set(int Min, int Max)
{
    // The minimum is settled first because the maximum is measured against it: Set(20, 12) gives
    // 20 and 20.
    min_ = ClampPasswordLength(Min);
    max_ = std::max(min_, ClampPasswordLength(Max));
}

bool TPassGenLengths::ChangeMin(int Min)
{
    min_ = ClampPasswordLength(Min);
    // Equal lengths are in order, so nothing moves; from 6 and 12, a minimum of 20 gives 20 and 20
    // and answers true.
    if (min_ <= max_)
        return false;
    max_ = min_;
    return true;
}

bool TPassGenLengths::ChangeMax(int Max)
{
    max_ = ClampPasswordLength(Max);
    if (max_ >= min_)
        return false;
    // The maximum is already clamped, so the minimum that takes its value is in range too.
    min_ = max_;
    return true;
}
