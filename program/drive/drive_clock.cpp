// The driver's clock command (see drive.h):
//   clock YYYY-MM-DD HH:MM[:SS]   sets the program's test clock, which Now()
//                                 and Today() answer from then on; prints
//                                 "CLOCK YYYY-MM-DDTHH:MM" (":SS" when set)
//   clock real                    back to the local clock; prints "CLOCK real"
#include "program/drive/drive.h"

#include "base/datetime/datetime.h"

#include <QRegularExpression>

ZT_DRIVE_COMMAND(clock)
{
    const QString text = Argument.trimmed();
    if (text == QLatin1String("real")) {
        ClearTestClock();
        Context.Print(QStringLiteral("CLOCK real"));
        return;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    TDateTime date = 0;
    TDateTime time = 0;
    if (!match.hasMatch()
        || !TryEncodeDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), date)
        || !TryEncodeTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), 0, time))
        return Context.Fail(QStringLiteral("clock needs YYYY-MM-DD HH:MM[:SS] or \"real\", not \"%1\"").arg(text));
    SetTestClock(date + time);
    QString shown = QStringLiteral("%1-%2-%3T%4:%5").arg(match.captured(1), match.captured(2), match.captured(3),
                                                         match.captured(4), match.captured(5));
    if (match.captured(6).toInt() != 0)
        shown += QLatin1Char(':') + match.captured(6);
    Context.Print(QStringLiteral("CLOCK ") + shown);
}
