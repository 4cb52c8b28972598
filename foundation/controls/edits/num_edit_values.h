// The rules of the numeric edit that need no window: the shown text of a value
// (decimals or four significant digits, an optional unit), reading a typed text
// back, the limits, stepping, and the arithmetic of the gauge and the track
// bar. TMFCustomNumEdit holds one and keeps its text in step with it.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

#include <optional>

class TNumEditValues {
public:
    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 1;
    // Decimals shown, -1 .. 6; -1 shows four significant digits.
    int Precision = 2;
    QString ValueUnit;
    double GaugeMinValue = 0;
    double GaugeMaxValue = 0;
    double GaugeAroundCenter = 0;
    // Snapping step of gauge and track-bar input; 0 snaps nothing.
    double IncrementGauge = 0;
    // The last good value.
    double StoredValue = 0;
    // The user's decimal separator (the default format settings' at creation).
    QChar DecimalSeparator;

    TNumEditValues();

    // False while MaxValue is 0 or equals MinValue.
    bool HasLimits() const { return MaxValue != 0 && MaxValue != MinValue; }
    QString Format(double Value) const;
    // The number part of a shown text.
    QString StripUnit(const QString& Text) const;
    // The typed text as a number: blanks dropped, other stray characters read
    // as the decimal separator. Malformed text throws EConvertError.
    double Parse(const QString& Text) const;
    double Clamp(double Value) const;

    // Reads Text; an empty, malformed or out-of-range text is rewritten to
    // the last good value (Restored set). StoredValue takes the result.
    double CurrentValue(QString& Text, bool& Restored);

    // The value one step down or up from Current, within the limits.
    double StepDown(double Current) const;
    double StepUp(double Current) const;

    // The gauge's range: the gauge limits, or the value limits when both are 0.
    double GaugeLow() const;
    double GaugeHigh() const;
    double SnapGauge(double Value) const;
    // The value of a drag at client x on a gauge Width pixels wide; none when
    // the range or the usable width is empty.
    std::optional<double> GaugeDragValue(int X, int Width) const;

    // What the gauge paints for Value on a client area ClientWidth wide.
    struct TGaugeFill {
        int Left = 0, Right = 0;  // the filled columns, Left .. Right - 1
        bool Filled = false;
        int Intensity = 0;        // 0 .. 257, the share of the end colour in 256ths
        int CenterX = -1;         // the centre line's column, -1 when none
    };
    TGaugeFill GaugeFill(double Value, int ClientWidth) const;
    // Per channel Begin + Intensity * (End - Begin) / 256, truncated toward 0.
    static TColor GaugeColor(TColor Begin, TColor End, int Intensity);

    // The track bar's position (0 .. 1000) for Value; a value below MinValue
    // gives 0, one above the range 1000. None without MaxValue.
    std::optional<int> TrackBarPosition(double Value) const;
    // The value of a mouse offset A along a channel N long; none when N <= 0.
    std::optional<double> TrackBarValue(int A, int N) const;
};
