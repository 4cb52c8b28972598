// Typed readings of an edit's text (see edit_values.h).
#include "foundation/controls/edits/edit_values.h"

#include "base/datetime/datetime_format.h"
#include "foundation/utils/locale_dates.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Turns the text of an edit into a number or date and back, giving the caller's default whenever
// the text as a whole is not a valid value. Integers are read digit by digit in decimal or hex;
// floats are first rewritten with a point so that the locale-free from_chars can read them, and
// written by rearranging the digits of to_chars. The decimal separator and date settings are
// fetched from DefaultFormatSettings on each call, so a change takes effect at once.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Only blanks in front are skipped with this; one after the digits is no digit and makes the
// integer reading fail.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

} // namespace

int EditTextToInteger(const QString& Text, int Default)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && isBlank(Text[i]))
        ++i;
    bool negative = false;
    // The sign comes before the hex prefix, so "-$10" is -16 while "$-10" gives the default.
    if (i < n && (Text[i] == u'-' || Text[i] == u'+'))
        negative = Text[i++] == u'-';
    int base = 10;
    if (i < n && Text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text as well as a lone sign or prefix, such as "-" or "0x".
    if (i >= n)
        return Default;
    long long value = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(Text[i]);
        // hexDigit also knows a to f, so the base check is what turns them away in a decimal
        // number.
        if (digit < 0 || digit >= base)
            return Default;
        value = value * base + digit;
        // Stopping here keeps the 64-bit value from overflowing however long the text is; the
        // exact 32-bit limits are checked after the sign is applied.
        if (value > 0x100000000LL)
            return Default;
    }
    if (negative)
        value = -value;
    // Hex literals may name the whole 32-bit pattern, as "$FFFFFFFF" gives -1.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<unsigned>(value));
    // The range is checked on the signed 64-bit value, so "-2147483648" is accepted and
    // "2147483648" is not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return Default;
    return static_cast<int>(value);
}

double EditTextToFloat(const QString& Text, double Default)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty())
        return Default;
    const QChar separator = QChar(DefaultFormatSettings().decimalSeparator);
    std::string plain;
    plain.reserve(trimmed.size());
    qsizetype i = 0;
    if (trimmed[0] == u'+')
        i = 1;  // from_chars takes "-" but not "+"
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // This test comes before the one for the point, so a point is accepted when it is itself
        // the separator. With a comma set, "1,5" is 1.5 and "1.5" gives the default.
        if (c == separator)
            plain += '.';
        else if (c == u'.' || c.unicode() > 127)
            return Default;  // only the settings' separator counts
        else
            plain += static_cast<char>(c.unicode());
    }
    // from_chars would read "inf", "nan" and hex forms; an edit holds digits.
    for (char c : plain)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return Default;
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // The whole text must be used up: "1-2" passes the character check, but reading stops after
    // the 1. A number too large for a double, such as "1e999", ends here through the error code.
    if (error != std::errc() || end != plain.data() + plain.size())
        return Default;
    return value;
}

QString FloatToEditText(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal too, so it is written without a sign.
    if (Value == 0)
        return QStringLiteral("0");
    // 15 significant digits: d.dddddddddddddde±x.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific, 14);
    std::string text(buffer, result.ptr);
    const bool negative = text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const auto ePos = text.find('e');
    // The exponent is taken from the rounded text, so a carry such as 9.99... becoming 10 is
    // already in it.
    const int exponent = std::stoi(text.substr(ePos + 1));
    // Drops the point between the first digit and the rest: 1234.5 becomes "12345" with exponent
    // 3.
    std::string digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const char separator = DefaultFormatSettings().decimalSeparator;
    std::string out;
    // Exponents from -5 to 14 are written out in full; beyond them 1.5e20 becomes "1.5E20" with a
    // point as separator.
    if (exponent >= 15 || exponent < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += separator + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        out = "0";
        out += separator;
        // For 0.00012 the exponent is -4, so three zeros go before "12".
        out += std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // The number of digits before the separator: 1200 has digits "12" and exponent 3, so two
        // zeros fill it up to four; 1234.5 is split after its fourth digit.
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole);
            out += separator + digits.substr(whole);
        }
    }
    return QString::fromLatin1((negative ? "-" : "") + out);
}

TDateTime EditTextToDate(const QString& Text, TDateTime Default)
{
    const auto value = TryStrToDate(Text.toStdString(), DefaultFormatSettings());
    return value ? *value : Default;
}

QString DateToEditText(TDateTime Value)
{
    return FormatDateTimeText(QStringLiteral("ddddd"), Value);
}
