// The reports tests' view of a run's status line.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A run's status lines with the measured time ("in 0.19 second(s).") written
// as "in T second(s).", so that runs compare equal line for line.
inline QStringList MeasuredTimeAsT(QStringList Lines)
{
    static const QRegularExpression measured(QStringLiteral(R"( in \d+\.\d\d second\(s\)\.$)"));
    for (QString& line : Lines)
        line.replace(measured, QStringLiteral(" in T second(s)."));
    return Lines;
}
