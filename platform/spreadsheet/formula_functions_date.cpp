// Dates and times: DATE, TIME, DAY, MONTH, YEAR, WEEKDAY, HOUR, MINUTE and
// SECOND over the program's one day count (day 0 is 30 December 1899, the
// time of day a fraction), so that a serial means the same date in every
// part of the program.
#include "platform/spreadsheet/formula_eval_detail.h"

#include <QDate>

namespace zentavo::spreadsheet::eval_detail {
namespace {

const QDate kDayZero(1899, 12, 30);

// The date of a serial; false for a day before day 0 or past year 9999.
bool dateOf(double serial, QDate* date) {
  const double day = std::floor(serial);
  if (day < 0 || day > 2958465)  // 31 December 9999
    return false;
  *date = kDayZero.addDays(static_cast<qint64>(day));
  return true;
}

// The serial's time of day in whole seconds: taken to the millisecond
// first, so that 0.999999 is 23:59:59 and a time a rounding error short of
// 12:30 is 12:30.
bool secondsOf(double serial, long long* seconds) {
  if (serial < 0 || serial > 2958466)
    return false;
  const double fraction = serial - std::floor(serial);
  *seconds = std::llround(fraction * 86'400'000.0) / 1000 % 86400;
  return true;
}

SheetValue datePart(Evaluator& e, const Args& a, int part) {
  double serial = 0;
  SheetValue error;
  if (!Evaluator::toNumber(e.scalarOf(*a[0]), &serial, &error))
    return error;
  QDate date;
  if (!dateOf(serial, &date))
    return errorValue(SheetError::Num);
  return SheetValue::fromNumber(part == 0 ? date.year() : part == 1 ? date.month() : date.day());
}

SheetValue timePart(Evaluator& e, const Args& a, int part) {
  double serial = 0;
  SheetValue error;
  if (!Evaluator::toNumber(e.scalarOf(*a[0]), &serial, &error))
    return error;
  long long seconds = 0;
  if (!secondsOf(serial, &seconds))
    return errorValue(SheetError::Num);
  const long long value = part == 0 ? seconds / 3600 : part == 1 ? seconds / 60 % 60 : seconds % 60;
  return SheetValue::fromNumber(static_cast<double>(value));
}

}  // namespace

void addDateFunctions(FunctionTable& t) {
  using E = Evaluator;
  t.insert(QStringLiteral("DATE"), {3, 3, [](E& e, const Args& a) {
             std::vector<double> n;
             SheetValue error;
             if (!numberArgs(e, a, &n, &error))
               return error;
             double year = std::trunc(n[0]);
             const double month = std::trunc(n[1]);
             const double day = std::trunc(n[2]);
             // Years 0 to 1899 count from 1900.
             if (year >= 0 && year < 1900)
               year += 1900;
             if (year < 1900 || year > 9999 || std::abs(month) > 120000 || std::abs(day) > 3e6)
               return errorValue(SheetError::Num);
             // Months and days past their ends carry into the next.
             const double months = (year - 1900) * 12 + (month - 1);
             const int y = 1900 + static_cast<int>(std::floor(months / 12));
             const int m = static_cast<int>(months - std::floor(months / 12) * 12) + 1;
             if (y > 9999 || y < 1)
               return errorValue(SheetError::Num);
             const QDate first(y, m, 1);
             const double serial = static_cast<double>(kDayZero.daysTo(first)) + day - 1;
             if (serial < 0 || serial > 2958465)
               return errorValue(SheetError::Num);
             return SheetValue::fromNumber(serial);
           }});
  t.insert(QStringLiteral("TIME"), {3, 3, [](E& e, const Args& a) {
             std::vector<double> n;
             SheetValue error;
             if (!numberArgs(e, a, &n, &error))
               return error;
             const double seconds = std::trunc(n[0]) * 3600 + std::trunc(n[1]) * 60 + std::trunc(n[2]);
             if (seconds < 0 || !std::isfinite(seconds))
               return errorValue(SheetError::Num);
             // A time of day: whole days past it fall away.
             return SheetValue::fromNumber(std::fmod(seconds, 86400.0) / 86400.0);
           }});
  t.insert(QStringLiteral("YEAR"), {1, 1, [](E& e, const Args& a) { return datePart(e, a, 0); }});
  t.insert(QStringLiteral("MONTH"), {1, 1, [](E& e, const Args& a) { return datePart(e, a, 1); }});
  t.insert(QStringLiteral("DAY"), {1, 1, [](E& e, const Args& a) { return datePart(e, a, 2); }});
  t.insert(QStringLiteral("HOUR"), {1, 1, [](E& e, const Args& a) { return timePart(e, a, 0); }});
  t.insert(QStringLiteral("MINUTE"), {1, 1, [](E& e, const Args& a) { return timePart(e, a, 1); }});
  t.insert(QStringLiteral("SECOND"), {1, 1, [](E& e, const Args& a) { return timePart(e, a, 2); }});
  t.insert(QStringLiteral("WEEKDAY"), {1, 2, [](E& e, const Args& a) {
             return binary(e, a, 1, [](double serial, double type) {
               QDate date;
               if (!dateOf(serial, &date))
                 return errorValue(SheetError::Num);
               const int monday = date.dayOfWeek();  // 1 = Monday .. 7 = Sunday
               switch (static_cast<int>(std::trunc(type))) {
                 case 1: return SheetValue::fromNumber(monday % 7 + 1);
                 case 2: return SheetValue::fromNumber(monday);
                 case 3: return SheetValue::fromNumber(monday - 1);
                 default: return errorValue(SheetError::Num);
               }
             });
           }});
}

}  // namespace zentavo::spreadsheet::eval_detail
