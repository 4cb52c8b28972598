// The journals window's range texts (see journal_range.h).
#include "sections/notes/window/journal_range.h"

#include "foundation/controls/edits/edit_values.h"
#include "base/datetime/datetime_format.h"

#include <QDate>
#include <QLocale>

#include <cmath>

QString JournalDateText(double Day)
{
    return QString::fromStdString(FormatDateTime(DefaultFormatSettings().shortDateFormat, std::floor(Day)));
}

namespace {

// The short date format in Qt's terms: months in capitals, the date
// separator for "/", quoted text kept.
QString qtDateFormat()
{
    const TFormatSettings settings = DefaultFormatSettings();
    QString format;
    bool quoted = false;
    for (char c : settings.shortDateFormat) {
        if (c == '"' || c == '\'') {
            quoted = !quoted;
            format += QLatin1Char('\'');
        } else if (quoted) {
            format += QLatin1Char(c);
        } else if (c == 'm' || c == 'M') {
            format += QLatin1Char('M');
        } else if (c == '/') {
            format += QLatin1Char(settings.dateSeparator);
        } else {
            format += QLatin1Char(c == 'D' ? 'd' : c == 'Y' ? 'y' : c);
        }
    }
    return format;
}

}  // namespace

double ReadJournalDateText(const QString& Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return 0;
    if (const TDateTime day = EditTextToDate(text, 0); day > 0)
        return std::floor(day);
    // The box shows the date in the short date format, which the date
    // reader cannot read back when it names the month ("14 Mar 2031").
    const QDate shown = QDate::fromString(text, qtDateFormat());
    QDate date = shown.isValid() ? shown : QLocale::system().toDate(text, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(text, Qt::ISODate);
    // Qt reads years below 1 ("14.03.-2031"), which no date is made for.
    TDateTime day = 0;
    if (!date.isValid() || !TryEncodeDate(date.year(), date.month(), date.day(), day))
        return 0;
    return day;
}

QString JournalRangeText(const TJournalDateNavigator& Navigator)
{
    if (Navigator.Mode == 2)
        return QStringLiteral("All");
    double from = 0, to = 0;
    if (!Navigator.Range(from, to))
        return {};
    if (Navigator.Mode == 1 && std::floor(from) == std::floor(to))
        return JournalDateText(from);
    return JournalDateText(from) + QStringLiteral(" to ") + JournalDateText(to);
}

QString JournalStatusText(const TJournalDateNavigator& Navigator)
{
    return QStringLiteral("Calendar: %1 to %2   Selected: %3")
        .arg(JournalDateText(Navigator.FirstShown), JournalDateText(Navigator.LastShown), JournalRangeText(Navigator));
}
