// scheduler_probe: reads recurrence records as the calendar does.
//
//   scheduler_probe occurrences [--week-start monday|sunday] HEX START FINISH FROM TO [EXCEPTION ...]
//       HEX is the 40-byte record in hexadecimal, START and FINISH the
//       pattern event's times, FROM and TO the range, each YYYY-MM-DDTHH:MM;
//       an EXCEPTION is "INDEX deleted" or "INDEX START FINISH". Prints
//       "INDEX START FINISH" per occurrence in the range. Weeks start on
//       Monday; --week-start, the views' setting, changes nothing.
//   scheduler_probe describe HEX
//       prints the English text of the pattern.
//
// Exit code 2 for bad arguments.
#include "base/datetime/datetime.h"
#include "platform/scheduler/recurrence_info.h"
#include "platform/scheduler/recurrence_rules.h"
#include "platform/scheduler/recurrence_text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

int usage(const char* Problem)
{
    std::fprintf(stderr, "scheduler_probe: %s\n", Problem);
    std::fprintf(stderr,
                 "usage: scheduler_probe occurrences [--week-start monday|sunday] HEX START FINISH FROM TO "
                 "[INDEX deleted | INDEX START FINISH ...]\n"
                 "       scheduler_probe describe HEX\n");
    return 2;
}

std::optional<TDateTime> readMoment(const QString& Text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    TDateTime date = 0, time = 0;
    if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date)
        || !TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), 0, 0, time))
        return std::nullopt;
    return date + time;
}

QString momentText(TDateTime Value)
{
    DateParts d;
    TimeParts t;
    DecodeDateTime(Value, d, t);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d", d.year, d.month, d.day, t.hour, t.minute);
}

std::optional<TRecurrenceInfo> readRecord(const QString& Hex)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    if (Hex.size() != 2 * kRecurrenceInfoSize || !hex.match(Hex).hasMatch())
        return std::nullopt;
    return TRecurrenceInfo::Decode(QByteArray::fromHex(Hex.toLatin1()), 0);
}

void print(const QString& Line)
{
    const QByteArray bytes = Line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

int occurrences(QStringList Args)
{
    // The views' start of week is taken and changes nothing: a series' weeks
    // start on Monday whatever it is.
    if (!Args.isEmpty() && Args.front() == QLatin1String("--week-start")) {
        if (Args.size() < 2 || (Args[1] != QLatin1String("monday") && Args[1] != QLatin1String("sunday")))
            return usage("--week-start needs monday or sunday");
        Args = Args.mid(2);
    }
    if (Args.size() < 5)
        return usage("occurrences needs HEX START FINISH FROM TO");
    const auto record = readRecord(Args[0]);
    if (!record)
        return usage("the record must be 80 hexadecimal digits (40 bytes)");
    std::optional<TDateTime> moments[4];
    for (int i = 0; i < 4; ++i)
        if (!(moments[i] = readMoment(Args[i + 1])))
            return usage("a moment is YYYY-MM-DDTHH:MM");
    std::vector<TRecurrenceException> exceptions;
    for (int i = 5; i < Args.size();) {
        bool ok = false;
        const int index = Args[i].toInt(&ok);
        if (!ok || index < 0)
            return usage("an exception starts with an occurrence index");
        if (i + 1 < Args.size() && Args[i + 1] == QLatin1String("deleted")) {
            exceptions.push_back({index, true, 0, 0});
            i += 2;
            continue;
        }
        const auto start = i + 1 < Args.size() ? readMoment(Args[i + 1]) : std::nullopt;
        const auto finish = i + 2 < Args.size() ? readMoment(Args[i + 2]) : std::nullopt;
        if (!start || !finish)
            return usage("an exception is INDEX deleted or INDEX START FINISH");
        exceptions.push_back({index, false, *start, *finish});
        i += 3;
    }
    for (const TOccurrence& o :
         SeriesOccurrencesBetween(*record, *moments[0], *moments[1], *moments[2], *moments[3], exceptions))
        print(QStringLiteral("%1 %2 %3").arg(o.Index).arg(momentText(o.Start), momentText(o.Finish)));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage("no command");
    const QString command = args.takeFirst();
    if (command == QLatin1String("occurrences"))
        return occurrences(args);
    if (command == QLatin1String("describe")) {
        if (args.size() != 1)
            return usage("describe needs HEX");
        const auto record = readRecord(args[0]);
        if (!record)
            return usage("the record must be 80 hexadecimal digits (40 bytes)");
        print(RecurrencePatternText(*record));
        return 0;
    }
    return usage("unknown command");
}
