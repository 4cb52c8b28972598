// Numbers as text and back, shared by the dataset layer's values and fields
// and by the engine's typed value. Written with std::to_chars/from_chars, so no
// process-wide locale is ever consulted or switched; the caller names the
// decimal separator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// General float form with at most `precision` (1..17) significant digits and no trailing
// zeros ("0.1", "1234.5", "1E20", "1.5E-7"), the decimal point written as
// `separator`; "NAN", "INF" and "-INF" for the values that are no numbers.
std::string FloatToText(double value, char separator = '.', int precision = 15);

// The amount rounded to four decimals without trailing zeros ("12.5", "-3").
std::string CurrencyToText(double value, char separator = '.');

// A whole number: blanks around it, an optional sign, decimal digits or
// hexadecimal after "$" or "0x". Nothing when the text is no such number or
// does not fit 64 bits.
std::optional<int64_t> TryParseInteger(std::string_view text);

// A decimal number with an optional exponent, its decimal point being
// `separator`; blanks around it are allowed. Nothing for anything else
// (infinities and NaNs included).
std::optional<double> TryParseFloat(std::string_view text, char separator);

// As TryParseFloat, accepting "." or "," as the decimal point (the reading
// rule for numbers that this program writes and users type).
std::optional<double> TryParseFloatAnySeparator(std::string_view text);
