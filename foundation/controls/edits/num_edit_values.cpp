// The numeric edit's window-free rules (see num_edit_values.h).
#include "foundation/controls/edits/num_edit_values.h"

#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Round to the nearest whole number, halves to the even one.
long long roundValue(double v) { return std::llrint(v); }

// Four significant digits: fixed form with trailing zeros dropped, exponent
// form ("1.235E+0005") from five digits before the separator or below 0.00001.
QString formatGeneral(double value, QChar separator)
{
    // Zero, infinity and NaN leave here, because the digit picking below relies on a first digit
    // that is not zero and on an exponent in the buffer.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    char buffer[64];
    // The rounding happens here, before the exponent is read, so a carry moves the exponent too:
    // 9999.6 becomes 1.000e+04 and takes the exponent form. The sign is left off and put back at
    // the end.
    std::snprintf(buffer, sizeof buffer, "%.3e", std::fabs(value));
    // buffer: d.ddde[+-]x
    QString digits;
    digits += QChar::fromLatin1(buffer[0]);
    digits += QString::fromLatin1(buffer + 2, 3);
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // One digit must stay: 100 gives 1000 as digits and keeps only the 1; the branches below pad
    // the zeros that belong before the separator.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString text;
    // 123456 has the exponent 5 and the digits 1235, and becomes 1.235E+0005.
    if (exponent >= 4 || std::fabs(value) < 0.00001) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += separator + digits.mid(1);
        text += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        text += QString::number(std::abs(exponent)).rightJustified(4, u'0');
    } else if (exponent >= 0) {
        // 100 has the digit 1 and the exponent 2, so it is padded to three places; 12.5 has the
        // digits 125 and the exponent 1, which gives 12 and then 5 behind the separator.
        const QString whole = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
        text = whole;
        if (digits.size() > exponent + 1)
            text += separator + digits.mid(exponent + 1);
    } else {
        // 0.001234 has the exponent -3, so two zeros go between the separator and the digits.
        text = QStringLiteral("0") + separator + QString(-exponent - 1, u'0') + digits;
    }
    return value < 0 ? u'-' + text : text;
}

QString formatFixed(double value, int decimals, QChar separator)
{
    // The largest double has 309 digits before the point; with sign, point, six decimals and the
    // closing zero that is 318 characters.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // The sign test below counts zeros: -0.00 has three zeros and a point, all four characters
    // behind the sign, so the sign goes; -0.01 has only two zeros and keeps it.
    QString text = QString::fromLatin1(buffer);
    // A value that rounds to zero shows no sign.
    if (text.startsWith(u'-') && text.mid(1).count(u'0') + (decimals > 0 ? 1 : 0) == text.size() - 1)
        text.remove(0, 1);
    if (separator != u'.')
        text.replace(u'.', separator);
    return text;
}

// The platform's strict reading: an optional sign, digits with at most one
// separator, at least one digit; nothing else.
double strictToFloat(const QString& text, QChar separator)
{
    QString plain;
    bool digit = false, point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-' && i == 0) {
            plain += c;
        } else if (c.isDigit() && c.unicode() < 128) {
            // isDigit also accepts the digits of other scripts, which strtod does not read, so
            // only the ASCII ones pass.
            plain += c;
            digit = true;
        } else if (c == separator && !point) {
            plain += u'.';
            point = true;
        } else {
            // A second separator and a minus after the first character end here as well.
            throw EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
        }
    }
    // A sign or a separator without any digit gets through the loop and is stopped here.
    if (!digit)
        throw EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
    return std::strtod(plain.toLatin1().constData(), nullptr);
}

} // namespace

TNumEditValues::TNumEditValues() : DecimalSeparator(QChar::fromLatin1(DefaultFormatSettings().decimalSeparator)) {}

QString TNumEditValues::Format(double Value) const
{
    QString text = Precision < 0 ? formatGeneral(Value, DecimalSeparator) : formatFixed(Value, Precision, DecimalSeparator);
    // StripUnit relies on this blank to find the end of the number when the unit is only partly
    // there.
    if (!ValueUnit.isEmpty())
        text += u' ' + ValueUnit;
    return text;
}

QString TNumEditValues::StripUnit(const QString& Text) const
{
    if (ValueUnit.isEmpty())
        return Text;
    const qsizetype p = Text.indexOf(ValueUnit) + 1;  // from 1, 0 when absent
    // In a shown text at least one digit and the blank stand before the unit, so it starts at the
    // third character or later. Otherwise the text is cut at its first blank: "3.00 k" gives 3.00.
    if (p < 3) {
        const qsizetype q = Text.indexOf(u' ') + 1;
        return q > 1 ? Text.left(q - 1) : Text;
    }
    return Text.left(p - 1).trimmed();
}

double TNumEditValues::Parse(const QString& Text) const
{
    QString s = StripUnit(Text);
    // An empty text or a lone minus is the start of typing a number, so it reads as 0 instead of
    // throwing.
    if (s.isEmpty() || s == QStringLiteral("-"))
        return 0;
    // Going backwards, a removed blank does not shift the characters still to be looked at. Each
    // stray character turns into a separator, so "12x5" reads as 12.5, while two of them leave two
    // separators and make the strict reading throw.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s[i];
        if (c == u' ')
            s.remove(i, 1);
        else if (!(c >= u'0' && c <= u'9') && c != u'-' && c != DecimalSeparator)
            s[i] = DecimalSeparator;
    }
    // Pads ".5" to 0.5 and, below, "5." to 5.0. A separator alone gets both zeros and reads as 0.
    if (s.startsWith(DecimalSeparator))
        s.prepend(u'0');
    if (s.endsWith(DecimalSeparator))
        s.append(u'0');
    return strictToFloat(s, DecimalSeparator);
}

double TNumEditValues::Clamp(double Value) const
{
    if (!HasLimits())
        return Value;
    if (Value <= MinValue)
        return MinValue;
    if (Value >= MaxValue)
        return MaxValue;
    return Value;
}

double TNumEditValues::CurrentValue(QString& Text, bool& Restored)
{
    Restored = false;
    double v;
    if (Text.isEmpty()) {
        // An empty text does not bring back the stored value: it means 0 moved into the limits, so
        // with 10 .. 20 it gives 10, and this replaces the stored value below.
        v = Clamp(0);
        Text = Format(v);
        Restored = true;
    } else {
        bool bad = false;
        try {
            v = Parse(Text);
            // A value outside the limits is refused, not cut to the limit: with a maximum of 10,
            // 11 brings back the last good value. A good text is left as typed, so "7.5" does not
            // become 7.50 here.
            bad = Clamp(v) != v;
        } catch (const EConvertError&) {
            bad = true;
        }
        if (bad) {
            // The limits may have changed since the value was stored, so it is clamped again: a
            // stored 4 under new limits 5 .. 10 becomes 5.
            v = Clamp(StoredValue);
            Text = Format(v);
            Restored = true;
        }
    }
    StoredValue = v;
    return v;
}

double TNumEditValues::StepDown(double Current) const
{
    // Without limits there is no floor to fall to: one step down.
    if (!HasLimits())
        return Current - Increment;
    if (Current <= MinValue + Increment)
        return MinValue;
    return Clamp(Current - Increment);
}

// Needs no case for missing limits, since Clamp then returns the sum unchanged.
double TNumEditValues::StepUp(double Current) const { return Clamp(Current + Increment); }

// One gauge limit other than 0 is enough to make both count: with 0 and 50 the gauge starts at 0
// even when MinValue is -100.
double TNumEditValues::GaugeLow() const { return GaugeMinValue == 0 && GaugeMaxValue == 0 ? MinValue : GaugeMinValue; }

double TNumEditValues::GaugeHigh() const { return GaugeMinValue == 0 && GaugeMaxValue == 0 ? MaxValue : GaugeMaxValue; }

double TNumEditValues::SnapGauge(double Value) const
{
    // The multiples count from 0, not from the low end of the range: 15 with a step of 4 gives
    // round(3.75) * 4 = 16.
    if (IncrementGauge > 0)
        return static_cast<double>(roundValue(Value / IncrementGauge)) * IncrementGauge;
    return Value;
}

std::optional<double> TNumEditValues::GaugeDragValue(int X, int Width) const
{
    const double g0 = GaugeLow();
    const double span = GaugeHigh() - g0;
    if (span <= 0)
        return std::nullopt;
    // The first column and everything left of it give the exact low end, without snapping and
    // before the width is looked at.
    if (X + 1 <= 1)
        return g0;
    const int usable = Width - 2;
    if (usable <= 0)
        return std::nullopt;
    // Nothing holds the result below the high end: on 0 .. 100 and 98 pixels, x = 120 gives about
    // 126, so the caller has to limit it.
    return SnapGauge(g0 + span * (X + 1) / usable);
}

TNumEditValues::TGaugeFill TNumEditValues::GaugeFill(double Value, int ClientWidth) const
{
    TGaugeFill fill;
    const double g0 = GaugeLow();
    const double g1 = GaugeHigh();
    double span = g1 - g0;
    // An empty or reversed range must not reach the divisions below.
    if (span <= 0)
        span = 100;
    const int w = ClientWidth - 1;
    // The 1 added makes the low end itself show one filled column. The upper bound is the last
    // column's index, so the high end of 0 .. 100 on 98 pixels gives 97, not 98. A value far below
    // the range gives a negative x, which counts as not filled.
    const int x = std::min<long long>(roundValue((Value - g0) * w / span + 1), w);
    const double centre = GaugeAroundCenter;
    // The centre must lie strictly inside, which also keeps both divisors below above zero. Each
    // side has its own scale, so either end reaches the full intensity.
    if (g0 < centre && centre < g1) {
        const int xc = std::min<long long>(roundValue((centre - g0) * w / span + 1), w);
        fill.Left = std::min(xc, x);
        fill.Right = std::max(xc, x);
        fill.Filled = Value != centre;
        fill.Intensity = static_cast<int>(Value > centre ? roundValue((Value - centre) * 256 / (g1 - centre) + 1)
                                                         : roundValue((centre - Value) * 256 / (centre - g0) + 1));
        fill.CenterX = xc;
    } else {
        fill.Left = 0;
        fill.Right = x;
        fill.Filled = x > 0;
        fill.Intensity = static_cast<int>(roundValue((Value - g0) * 256 / span + 1));
    }
    return fill;
}

TColor TNumEditValues::GaugeColor(TColor Begin, TColor End, int Intensity)
{
    const TColor b = ResolveColor(Begin);
    const TColor e = ResolveColor(End);
    // Truncation works toward the start colour in both directions: at 128, 0 to 255 gives 127 and
    // 100 to 0 gives 50. Values outside the gauge's range give intensities below 0 or above 257,
    // which the clamps on each channel catch.
    auto channel = [Intensity](int from, int to) { return from + (Intensity * (to - from)) / 256; };
    return RGBColor(std::clamp(channel(RedOf(b), RedOf(e)), 0, 255), std::clamp(channel(GreenOf(b), GreenOf(e)), 0, 255),
                    std::clamp(channel(BlueOf(b), BlueOf(e)), 0, 255));
}

std::optional<int> TNumEditValues::TrackBarPosition(double Value) const
{
    if (MaxValue == 0)
        return std::nullopt;
    double span = MaxValue - MinValue;
    if (span <= 0)
        span = 100;
    const long long pos = roundValue((Value - MinValue) * 1000 / span);
    if (pos < 0)
        return 0;  // below the range: the thumb at the start
    if (pos > 999)
        return 1000;
    return static_cast<int>(pos);
}

std::optional<double> TNumEditValues::TrackBarValue(int A, int N) const
{
    if (N <= 0)
        return std::nullopt;
    // A drag past either end counts as the end itself, so the result before snapping stays between
    // MinValue and MaxValue.
    const int a = std::clamp(A, 0, N);
    return SnapGauge(MinValue + (MaxValue - MinValue) * a / N);
}
