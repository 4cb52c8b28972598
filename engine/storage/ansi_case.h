// Upper-casing of the engine's 8-bit (Windows-1252) names: table names in
// the table list and the lock manager are compared this way, as the system's
// ANSI case mapping does it.
#pragma once

#include <string>
#include <string_view>

namespace ruv {

// One Windows-1252 byte in upper case (letters with a one-byte capital).
unsigned char AnsiUpperChar(unsigned char c);
std::string AnsiUpperCase(std::string_view text);
// Equal after AnsiUpperCase.
bool AnsiSameText(std::string_view a, std::string_view b);

}  // namespace ruv
