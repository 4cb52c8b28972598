// Case mapping of the engine's 8-bit (Windows-1252) text: table names in the
// table list and the lock manager are compared upper-cased this way, and the
// SQL functions UPPER and LOWER change 8-bit text with it.
#pragma once

#include <string>
#include <string_view>

namespace ruv {

// One Windows-1252 byte in upper case (letters with a one-byte capital).
unsigned char AnsiUpperChar(unsigned char c);
std::string AnsiUpperCase(std::string_view text);
// One Windows-1252 byte in lower case; the inverse of AnsiUpperChar for
// every letter that has a one-byte capital.
unsigned char AnsiLowerChar(unsigned char c);
std::string AnsiLowerCase(std::string_view text);
// Equal after AnsiUpperCase.
bool AnsiSameText(std::string_view a, std::string_view b);

}  // namespace ruv
