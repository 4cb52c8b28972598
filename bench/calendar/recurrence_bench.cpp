// The occurrences of 1,000 series over ten years beside libical's
// recurrence iterator, in the same run: the series cycle through ten rules
// (daily every 3 days, every weekday, every 2 weeks on three days, monthly
// on day 31, the last weekday, the second Tuesday of every 2 months, the
// last Sunday, every February 29, every February 14, the first Monday of
// September every 2 years), each from its own start day. Both sides count
// every occurrence that starts in the ten years; the counts must agree.
//
// The counter "ratio" is the calendar's time / libical's time.
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "base/datetime/datetime.h"
#include "platform/scheduler/recurrence_rules.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

struct TRule {
    TRecurrenceInfo Info;
    std::string RRule;
};

std::vector<TRule> rules()
{
    auto info = [](uint8_t Kind, int Period, int DayNumber, uint8_t DayType, uint8_t Days, int Years) {
        TRecurrenceInfo record;
        record.Kind = Kind;
        record.Periodicity = Period;
        record.DayNumber = DayNumber;
        record.DayType = DayType;
        record.OccurDays = Days;
        record.YearPeriodicity = Years;
        record.OccurrenceCount = 0;
        record.Finish = -1;
        return record;
    };
    return {
        {info(rkDaily, 3, 1, 0, 0, 1), "FREQ=DAILY;INTERVAL=3"},
        {info(rkDaily, 1, 1, 2, 0, 1), "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"},
        {info(rkWeekly, 2, 1, 0, 2 | 8 | 32, 1), "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;WKST=MO"},
        {info(rkMonthly, 1, 31, 0, 0, 1), "FREQ=MONTHLY;BYMONTHDAY=31"},
        {info(rkMonthly, 1, 5, 2, 0, 1), "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"},
        {info(rkMonthly, 2, 2, 6, 0, 1), "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU"},
        {info(rkMonthly, 1, 5, 4, 0, 1), "FREQ=MONTHLY;BYDAY=-1SU"},
        {info(rkYearly, 2, 29, 0, 0, 1), "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"},
        {info(rkYearly, 2, 14, 0, 0, 1), "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=14"},
        {info(rkYearly, 9, 1, 5, 0, 2), "FREQ=YEARLY;INTERVAL=2;BYMONTH=9;BYDAY=1MO"},
    };
}

struct TSeries {
    TRecurrenceInfo Info;
    TDateTime Start;
    TDateTime Finish;
    icalrecurrencetype Rule;
    icaltimetype DtStart;
};

icaltimetype icalTime(TDateTime Value)
{
    DateParts d;
    TimeParts t;
    DecodeDateTime(Value, d, t);
    icaltimetype time = icaltime_null_time();
    time.year = d.year;
    time.month = d.month;
    time.day = d.day;
    time.hour = t.hour;
    time.minute = t.minute;
    time.second = 0;
    time.is_date = 0;
    return time;
}

void BM_OccurrencesOfTenYears(benchmark::State& state)
{
    const int count = bench::Sized(1000, 20);
    const TDateTime from = EncodeDate(2025, 1, 1), to = EncodeDate(2035, 1, 1);
    const std::vector<TRule> table = rules();
    std::vector<TSeries> series;
    for (int i = 0; i < count; ++i) {
        const TRule& rule = table[static_cast<size_t>(i) % table.size()];
        TSeries s;
        s.Info = rule.Info;
        s.Info.Start = from + (i * 7) % 365;
        s.Info.DismissDate = static_cast<int>(s.Info.Start) - 1;
        const TDateTime time = (8 + i % 9) / 24.0;
        // Both sides start at the series' first occurrence: an iCalendar
        // DTSTART is always an instance itself.
        TRecurrenceCursor cursor(s.Info, s.Info.Start + time, s.Info.Start + time + 1.0 / 24);
        TOccurrence first;
        if (!cursor.Next(first, to))
            continue;
        s.Start = first.Start;
        s.Finish = first.Start + 1.0 / 24;
        s.Rule = icalrecurrencetype_from_string(rule.RRule.c_str());
        s.DtStart = icalTime(first.Start);
        series.push_back(s);
    }
    const icaltimetype end = icalTime(to);
    size_t ours = 0, theirs = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      ours = 0;
                                      for (const TSeries& s : series)
                                          ours += OccurrencesBetween(s.Info, s.Start, s.Finish, from, to).size();
                                      benchmark::DoNotOptimize(ours);
                                  },
                              .yardstick =
                                  [&] {
                                      theirs = 0;
                                      for (const TSeries& s : series) {
                                          icalrecur_iterator* it = icalrecur_iterator_new(s.Rule, s.DtStart);
                                          for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                                               t = icalrecur_iterator_next(it)) {
                                              if (icaltime_compare(t, end) >= 0)
                                                  break;
                                              ++theirs;
                                          }
                                          icalrecur_iterator_free(it);
                                      }
                                  }});
    if (ours != theirs)
        state.SkipWithError(("the calendar found " + std::to_string(ours) + " occurrences, libical "
                             + std::to_string(theirs)).c_str());
    state.counters["series"] = double(series.size());
    state.counters["occurrences"] = double(ours);
}
BENCHMARK(BM_OccurrencesOfTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Sized(10, 1));

}  // namespace
}  // namespace ruv
