// Windows-1252 upper-casing: ASCII letters, the Latin-1 letters a-grave to
// thorn (not the division sign), and the four letters whose capitals sit in
// the 0x80-0x9F block. Sharp s and micro sign have no one-byte capital.
#include "engine/base/ansi_case.h"

#include <array>

namespace ruv {

unsigned char AnsiUpperChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
    }
}

unsigned char AnsiLowerChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
    return lower;
}

std::string AnsiUpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    return upper;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // By a table: the lock manager finds a table's entry this way at every
    // lock and unlock.
    static const std::array<unsigned char, 256> upperOf = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = AnsiUpperChar(static_cast<unsigned char>(c));
        return table;
    }();
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperOf[static_cast<unsigned char>(a[i])] != upperOf[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

}  // namespace ruv
