// The report texts (see report_texts.h).
#include "tools/reports/report_texts.h"

#include "foundation/utils/locale_dates.h"
#include "platform/scheduler/recurrence_text.h"

#include <cmath>

// Builds the texts from the arguments alone, with the present passed in as Now or Today, so a
// caller should hand the same moment to all calls of one run.
QString ExpandReportText(const QString& Text, int Count, const QString& Title, TDateTime Now)
{
    const QString time = FormatDateTimeText(QStringLiteral("hh:nn:ss"), Now);
    const QString date = FormatDateTimeText(QStringLiteral("dddddd"), DateOf(Now));
    const std::pair<const char*, QString> replacements[] = {
        {"[cr]", QStringLiteral("\r")},        {"[tab]", QStringLiteral("\t")},  {"[count]", QString::number(Count)},
        {"[reporttitle]", Title},              {"[currenttime]", time},          {"[time]", time},
        {"[currentdate]", date},               {"[date]", date},
    };
    QString result = Text;
    // Each replacement works on the result of those before it: a "[date]" inside Title is still
    // expanded, a "[cr]" inside it is not.
    for (const auto& [placeholder, value] : replacements)
        result.replace(QLatin1String(placeholder), value, Qt::CaseInsensitive);
    return result;
}

QString RecurrenceDescription(const TRecurrenceInfo& Pattern) { return RecurrencePatternText(Pattern); }

QString DueDurationText(TDateTime Due, bool Done, TDateTime Today)
{
    // A date of 1 or less counts as no due date.
    if (!(Due > 1) || Done)
        return QString();
    // Both sides are cut to whole days first, so 18:00 today against 09:36 today gives 0.
    const int days = int(std::floor(Due) - std::floor(Today));
    if (days == 0)
        return QStringLiteral("Due today.");
    if (days == 1)
        return QStringLiteral("Due tomorrow.");
    if (days > 1)
        return QStringLiteral("Due in %1 days.").arg(days);
    if (days == -1)
        return QStringLiteral("Due yesterday.");
    return QStringLiteral("Overdue by %1 days.").arg(-days);
}
