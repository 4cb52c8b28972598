// yearplanner_probe: the year planner's layout and hit testing on the command
// line, for checks that need no window.
//
//   yearplanner_probe [--week-start N] layout YEAR VIEW W H [ITEMS-FILE]
//       prints "CELL month day x y w h" for every day cell, then
//       "ITEM tag x y w h lane" for every bar of an item.
//   yearplanner_probe [--week-start N] hit YEAR VIEW W H X Y [ITEMS-FILE]
//       prints "HIT day next item part strip": the day under the point and
//       the day after it (YYYY-MM-DD, or -1 for both), the tag of the item
//       under it (-1 none) with its part (none, body, start, finish), and
//       the year strip's area (previous, next, none).
//
// VIEW is the planner's view number (0 .. 18, modulo 128). ITEMS-FILE holds
// one item a line, "TAG START END" with YYYY-MM-DD[THH:MM] dates, the end
// exclusive as the planner keeps it. N is 1 Sunday .. 7 Saturday (default 2,
// Monday). Exit code 2 for bad arguments.
#include "base/datetime/datetime.h"
#include "platform/yearplanner/yearplanner_layout.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

int usage(const char* Problem)
{
    std::fprintf(stderr, "yearplanner_probe: %s\n", Problem);
    std::fprintf(stderr,
                 "usage: yearplanner_probe [--week-start N] layout YEAR VIEW W H [ITEMS-FILE]\n"
                 "       yearplanner_probe [--week-start N] hit YEAR VIEW W H X Y [ITEMS-FILE]\n");
    return 2;
}

std::optional<TDateTime> readMoment(const QString& Text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(Text);
    TDateTime date = 0, time = 0;
    if (!match.hasMatch() ||
        !TryEncodeDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), date) ||
        !TryEncodeTime(match.captured(4).toInt(), match.captured(5).toInt(), 0, 0, time))
        return std::nullopt;
    return date + time;
}

QString dayText(TDateTime Day)
{
    if (Day < 0)
        return QStringLiteral("-1");
    const DateParts parts = DecodeDate(Day);
    return QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day);
}

bool readItems(const QString& Path, std::vector<TYearPlannerSpan>& Spans, std::vector<int>& Tags)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const int tag = parts.value(0).toInt(&ok);
        const auto start = readMoment(parts.value(1));
        const auto end = readMoment(parts.value(2));
        if (parts.size() != 3 || !ok || !start || !end)
            return false;
        Spans.push_back({*start, *end});
        Tags.push_back(tag);
    }
    return true;
}

void print(const QString& Line)
{
    std::fputs(Line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    TYearPlannerParams params;
    if (args.value(0) == QLatin1String("--week-start")) {
        bool ok = false;
        params.StartOfWeek = args.value(1).toInt(&ok);
        if (!ok || params.StartOfWeek < 1 || params.StartOfWeek > 7)
            return usage("--week-start needs 1 .. 7");
        args = args.mid(2);
    }
    const QString command = args.value(0);
    const bool hit = command == QLatin1String("hit");
    if (!hit && command != QLatin1String("layout"))
        return usage("unknown command");
    const int numbers = hit ? 6 : 4;
    if (args.size() != numbers + 1 && args.size() != numbers + 2)
        return usage("wrong number of arguments");
    int values[6] = {};
    for (int i = 0; i < numbers; ++i) {
        bool ok = false;
        values[i] = args[i + 1].toInt(&ok);
        if (!ok)
            return usage("arguments must be numbers");
    }
    params.Year = values[0];
    if (params.Year < 1900 || params.Year > 2100)
        return usage("Invalid year value");
    if (!PlannerViewMonths(values[1], params.FirstMonth, params.MonthCount))
        return usage("a view is 0 .. 18");
    params.Width = values[2];
    params.Height = values[3];
    std::vector<TYearPlannerSpan> spans;
    std::vector<int> tags;
    if (args.size() == numbers + 2 && !readItems(args.last(), spans, tags))
        return usage("the items file cannot be read");
    TYearPlannerLayout layout;
    layout.Calculate(params, spans);

    if (!hit) {
        for (int r = 0; r < layout.RowCount(); ++r)
            for (int c = 0; c < TYearPlannerLayout::kColumns; ++c) {
                const TDateTime day = layout.CellDay(r, c);
                if (day < 0)
                    continue;
                const QRect cell = layout.CellRect(r, c);
                print(QStringLiteral("CELL %1 %2 %3 %4 %5 %6")
                          .arg(layout.RowMonth(r))
                          .arg(DecodeDate(day).day)
                          .arg(cell.x())
                          .arg(cell.y())
                          .arg(cell.width())
                          .arg(cell.height()));
            }
        for (const TYearPlannerBar& bar : layout.Bars())
            print(QStringLiteral("ITEM %1 %2 %3 %4 %5 %6")
                      .arg(tags[size_t(bar.Item)])
                      .arg(bar.Rect.x())
                      .arg(bar.Rect.y())
                      .arg(bar.Rect.width())
                      .arg(bar.Rect.height())
                      .arg(bar.Lane));
        return 0;
    }
    const QPoint point(values[4], values[5]);
    TDateTime day = -1, next = -1;
    layout.DaysAt(point, day, next);
    TYearPlannerPart part = TYearPlannerPart::None;
    const TYearPlannerBar* bar = layout.BarAt(point, part);
    static const char* const partNames[] = {"none", "body", "start", "finish"};
    QString strip = QStringLiteral("none");
    if (TYearPlannerLayout::PreviousYearRect().contains(point))
        strip = QStringLiteral("previous");
    else if (TYearPlannerLayout::NextYearRect().contains(point))
        strip = QStringLiteral("next");
    print(QStringLiteral("HIT %1 %2 %3 %4 %5")
              .arg(dayText(day), dayText(next))
              .arg(bar ? tags[size_t(bar->Item)] : -1)
              .arg(QString::fromLatin1(partNames[int(part)]), strip));
    return 0;
}
