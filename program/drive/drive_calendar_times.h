// How the driver's calendar commands read and print dates and times:
// "YYYY-MM-DD", "HH:MM" and "YYYY-MM-DDTHH:MM" (":SS" added when the
// seconds are not zero).
#pragma once

#include "base/datetime/datetime.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

// Leaves out the time of day. Zero padding keeps the widths fixed, so 5 January 2026 gives
// "2026-01-05", which DriveReadDate can read back.
inline QString DriveDateText(TDateTime Value)
{
    const DateParts d = DecodeDate(Value);
    return QStringLiteral("%1-%2-%3").arg(d.year, 4, 10, QLatin1Char('0')).arg(d.month, 2, 10, QLatin1Char('0')).arg(d.day, 2, 10, QLatin1Char('0'));
}

inline QString DriveMomentText(TDateTime Value)
{
    const TimeParts t = DecodeTime(Value);
    QString text = DriveDateText(Value) + QStringLiteral("T%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
    // 09:45:00 ends in "T09:45" but 09:44:50 in "T09:44:50", so a caller comparing whole lines
    // must expect both lengths.
    if (t.second != 0)
        text += QStringLiteral(":%1").arg(t.second, 2, 10, QLatin1Char('0'));
    return text;
}

inline std::optional<TDateTime> DriveReadDate(const QString& Text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    TDateTime date = 0;
    // The pattern checks only the shape: "2026-2-5" stops there, while "2026-02-30" passes and is
    // left to TryEncodeDate. The match is tested first, so captures are read only when they exist.
    if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date))
        return std::nullopt;
    return date;
}

// Takes hours and minutes only: "9:45" and "09:44:50" both give nullopt, and the seconds are
// passed on as zero.
inline std::optional<TDateTime> DriveReadTime(const QString& Text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    TDateTime time = 0;
    if (!m.hasMatch() || !TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), 0, 0, time))
        return std::nullopt;
    return time;
}
