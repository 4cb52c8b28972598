// Recognising typed numbers, dates and times. Every reading is strict: a
// text that a locale's separators do not fit exactly (such as "12,5" under
// en_US, whose group separator needs three digits after it) stays text
// rather than becoming a surprising number.
#include "platform/spreadsheet/text_entry.h"

#include "platform/spreadsheet/number_format.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace zentavo::spreadsheet {
namespace {

// These ids end up in EnteredCell::numberFormat. The tests compare against the same bare numbers,
// so changing one here changes what a typed entry asks for.
constexpr int kIntegerGroupedFormat = 3;
constexpr int kDecimalGroupedFormat = 4;
constexpr int kDollarFormat = 5;
constexpr int kDollarDecimalFormat = 7;
constexpr int kPercentFormat = 9;
constexpr int kPercentDecimalFormat = 10;
constexpr int kScientificFormat = 11;
constexpr int kDateFormat = 14;
constexpr int kTimeAmPmFormat = 18;
constexpr int kTimeSecondsAmPmFormat = 19;
constexpr int kTimeFormat = 20;
constexpr int kTimeSecondsFormat = 21;
constexpr int kDateTimeFormat = 22;

// The flags record how the number was written, not what it is worth: "5.00" sets decimals although
// its value is whole. readNumberEntry chooses the cell format from them.
struct ReadNumber {
  double value = 0;
  bool grouped = false;
  bool decimals = false;
  bool exponent = false;
};

// Reads a plain number with the locale's decimal point and group separator.
std::optional<ReadNumber> readPlainNumber(const QString& text, const QLocale& locale) {
  const QString point = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  QString body = text;
  QString exponentPart;
  // The exponent is cut off at the first "e" or "E", so a second one, as in "1e2e3", lands in
  // exponentPart and is refused there. A bare "1e" fails too, because at least one digit is
  // required.
  const qsizetype e = body.indexOf(QRegularExpression(QStringLiteral("[eE]")));
  if (e >= 0) {
    exponentPart = body.mid(e + 1);
    body = body.left(e);
    static const QRegularExpression kExponent(QStringLiteral("^[+-]?\\d{1,3}$"));
    if (!kExponent.match(exponentPart).hasMatch()) return std::nullopt;
  }
  // Only the first decimal point splits the text. A second point, or a group separator after the
  // point, stays in fractionPart and fails the digit check.
  const qsizetype pointAt = body.indexOf(point);
  const QString integerPart = pointAt < 0 ? body : body.left(pointAt);
  const QString fractionPart = pointAt < 0 ? QString() : body.mid(pointAt + point.size());
  static const QRegularExpression kDigits(QStringLiteral("^\\d*$"));
  if (!kDigits.match(fractionPart).hasMatch()) return std::nullopt;
  // Without this check a lone sign or a lone decimal point would be read as 0, because missing
  // integer digits are filled in with "0" below.
  if (integerPart.isEmpty() && fractionPart.isEmpty()) return std::nullopt;

  ReadNumber read;
  QString digits = integerPart;
  // The first group needs one to three characters and each later one exactly three. Under en_US
  // "1,234" splits into "1" and "234" and gives 1234, while "12,5" fails on its one-character
  // second group.
  if (!group.isEmpty() && integerPart.contains(group)) {
    const QStringList groups = integerPart.split(group);
    if (groups.front().isEmpty() || groups.front().size() > 3) return std::nullopt;
    for (qsizetype i = 1; i < groups.size(); ++i) {
      if (groups[i].size() != 3) return std::nullopt;
    }
    digits = groups.join(QString());
    read.grouped = true;
  }
  // The group lengths say nothing about the characters, so letters and leftover signs are turned
  // away here, after joining.
  if (!kDigits.match(digits).hasMatch()) return std::nullopt;
  const QString plain = (digits.isEmpty() ? QStringLiteral("0") : digits) +
                        (fractionPart.isEmpty() ? QString() : QStringLiteral(".") + fractionPart) +
                        (exponentPart.isEmpty() ? QString() : QStringLiteral("e") + exponentPart);
  bool ok = false;
  read.value = plain.toDouble(&ok);
  // Three exponent digits allow values beyond the range of a double; "1e999" is refused here and
  // ends up as text.
  if (!ok || !std::isfinite(read.value)) return std::nullopt;
  read.decimals = !fractionPart.isEmpty();
  read.exponent = !exponentPart.isEmpty();
  return read;
}

// A time of day "h:mm", "h:mm:ss" with an optional AM/PM, as a day fraction.
struct ReadTime {
  double fraction = 0;
  bool seconds = false;
  bool twelveHours = false;
};

// The text must match as a whole: hours, minutes, optional seconds with a fraction, and an
// optional trailing word as marker. "2:05 PM" becomes 14 hours and 5 minutes, so (50400 + 300) /
// 86400, about 0.5868.
std::optional<ReadTime> readTime(const QString& text, const QLocale& locale) {
  static const QRegularExpression kTime(
      QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}(?:[.,]\\d+)?))?\\s*([^\\d\\s]+)?$"));
  const QRegularExpressionMatch match = kTime.match(text);
  if (!match.hasMatch()) return std::nullopt;
  int hours = match.captured(1).toInt();
  const int minutes = match.captured(2).toInt();
  QString secondsText = match.captured(3);
  secondsText.replace(u',', u'.');
  const double seconds = secondsText.isEmpty() ? 0 : secondsText.toDouble();
  const QString marker = match.captured(4);
  ReadTime read;
  if (!marker.isEmpty()) {
    const bool am = marker.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 ||
                    marker.compare(locale.amText(), Qt::CaseInsensitive) == 0;
    const bool pm = marker.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ||
                    marker.compare(locale.pmText(), Qt::CaseInsensitive) == 0;
    // A marker must be AM or PM, in English or in the locale's own wording, and limits the hours
    // to 1..12. "14:05 PM" is therefore no time.
    if ((!am && !pm) || hours < 1 || hours > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the half day is added, so 12 AM is hour 0 and 12 PM is
    // hour 12.
    hours = hours % 12 + (pm ? 12 : 0);
    read.twelveHours = true;
  }
  // 24:00 is refused as well, which keeps the fraction below 1 so that adding it to a date never
  // reaches the next day.
  if (hours > 23 || minutes > 59 || seconds >= 60) return std::nullopt;
  read.fraction = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
  read.seconds = !secondsText.isEmpty();
  return read;
}

// A date in ISO form or in the locale's short form (with a two- or
// four-digit year), as a serial day number.
std::optional<double> readDate(const QString& text, const QLocale& locale) {
  static const QRegularExpression kIso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
  int year = 0, month = 0, day = 0;
  const QRegularExpressionMatch iso = kIso.match(text);
  // The ISO form is tried first and works under every locale; the locale's pattern matters only
  // when it does not match.
  if (iso.hasMatch()) {
    year = iso.captured(1).toInt();
    month = iso.captured(2).toInt();
    day = iso.captured(3).toInt();
  } else {
    // The order of day, month and year and the separator come from the
    // locale's short date pattern ("M/d/yy", "dd.MM.yy").
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator;
    // Runs of one letter collapse into one, so "dd.MM.yy" gives the order "dmy" with separator "."
    // and "M/d/yy" gives "mdy" with "/". The separator is the first non-blank character after a
    // field letter.
    for (const QChar c : pattern) {
      const QChar lower = c.toLower();
      if (lower == u'd' || lower == u'm' || lower == u'y') {
        if (!order.endsWith(lower)) order += lower;
      } else if (separator.isNull() && !c.isSpace() && !order.isEmpty()) {
        separator = c;
      }
    }
    if (order.size() != 3 || separator.isNull()) return std::nullopt;
    // The separator has to be escaped, since an unescaped "." would match any character and let
    // "3x2x2024" pass as a date.
    const QString sep = QRegularExpression::escape(QString(separator));
    const QRegularExpression shortForm(QStringLiteral("^(\\d{1,4})%1(\\d{1,2})%1(\\d{1,4})$").arg(sep));
    const QRegularExpressionMatch match = shortForm.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // The pattern's order assigns the parts: "03.02.24" with "dmy" is day 3, month 2, year 2024,
    // while "2/3/24" with "mdy" is the same day. Either outer part may have up to four digits
    // because the year can stand at either end.
    for (int i = 0; i < 3; ++i) {
      const QString part = match.captured(i + 1);
      const int number = part.toInt();
      if (order[i] == u'd') {
        day = number;
      } else if (order[i] == u'm') {
        month = number;
      } else {
        if (part.size() != 2 && part.size() != 4) return std::nullopt;
        // Two-digit years 00..29 are this century's, 30..99 the last one's.
        year = part.size() == 2 ? (number < 30 ? 2000 + number : 1900 + number) : number;
      }
    }
  }
  // The regular expressions check only digit counts, so impossible days such as "2/30/2024" are
  // stopped here, as are years before 1900.
  if (!QDate::isValid(year, month, day) || year < 1900) return std::nullopt;
  return serialFromDateTime(year, month, day, 0, 0, 0);
}

// Splits off a currency symbol at either end; returns the symbol or empty,
// and tells whether it stood before the number.
QString takeCurrency(QString* text, const QLocale& locale, bool* before) {
  const QString symbols[] = {QStringLiteral("$"), locale.currencySymbol()};
  for (const QString& symbol : symbols) {
    // Every text starts with the empty string, so an empty symbol would count as found.
    if (symbol.isEmpty()) continue;
    if (text->startsWith(symbol)) {
      *before = true;
      *text = text->mid(symbol.size()).trimmed();
      // One symbol is removed from one end only. "$5$" leaves "5$", which readPlainNumber then
      // refuses.
      return symbol;
    }
    if (text->endsWith(symbol)) {
      *before = false;
      text->chop(symbol.size());
      *text = text->trimmed();
      return symbol;
    }
  }
  return QString();
}

// Peels off the sign, the currency and the percent sign in that order, so that readPlainNumber
// sees the bare amount. "-$5.25" loses "-" and then "$", reads 5.25 and gives -5.25 with format 7.
std::optional<EnteredCell> readNumberEntry(const QString& typed, const QLocale& locale,
                                           NumberFormatTable* formats) {
  QString text = typed;
  bool negative = false;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text.startsWith(u'-');
    text = text.mid(1).trimmed();
  }
  bool before = false;
  const QString currency = takeCurrency(&text, locale, &before);
  // Accepts a minus behind the symbol, as in "$-5". With a minus already taken, as in "-$-5", the
  // second one stays and makes the number unreadable.
  if (!currency.isEmpty() && !negative && text.startsWith(u'-')) {
    negative = true;
    text = text.mid(1);
  }
  bool percent = false;
  // A percent sign is removed only when no currency was found, so "$5%" is no number.
  if (currency.isEmpty() && text.endsWith(u'%')) {
    percent = true;
    text.chop(1);
    text = text.trimmed();
  }
  const std::optional<ReadNumber> read = readPlainNumber(text, locale);
  if (!read) return std::nullopt;

  EnteredCell entered;
  double value = read->value;
  if (percent) value /= 100;
  entered.value = SheetValue::fromNumber(negative ? -value : value);
  // The order decides which format wins: percent, then currency, then exponent, then grouping.
  // "1.5E3" thus gets the scientific format despite its decimals, and a plain "12.5" matches no
  // branch and keeps -1.
  if (percent) {
    entered.numberFormat = read->decimals ? kPercentDecimalFormat : kPercentFormat;
  } else if (currency == QLatin1String("$")) {
    entered.numberFormat = read->decimals ? kDollarDecimalFormat : kDollarFormat;
  } else if (!currency.isEmpty()) {
    // The pattern itself uses "," and "." in every locale, and the symbol is quoted to stand as
    // literal text. "5,00 €" under de_DE adds #,##0.00" €". This is the only use of formats, which
    // must not be null here.
    const QString number = read->decimals ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
    const QString quoted = QStringLiteral("\"%1\"").arg(currency);
    entered.numberFormat = formats->add(before ? quoted + number
                                               : number + QStringLiteral("\" %1\"").arg(currency));
  } else if (read->exponent) {
    entered.numberFormat = kScientificFormat;
  } else if (read->grouped) {
    entered.numberFormat = read->decimals ? kDecimalGroupedFormat : kIntegerGroupedFormat;
  }
  return entered;
}

std::optional<EnteredCell> readDateTimeEntry(const QString& text, const QLocale& locale) {
  EnteredCell entered;
  if (const std::optional<double> date = readDate(text, locale)) {
    entered.value = SheetValue::fromNumber(*date);
    entered.numberFormat = kDateFormat;
    return entered;
  }
  // The whole text is tried as a time before it is split, because "2:05 PM" also fits the split
  // below, where "2:05" would fail as a date.
  if (const std::optional<ReadTime> time = readTime(text, locale)) {
    entered.value = SheetValue::fromNumber(time->fraction);
    entered.numberFormat = time->twelveHours
                               ? (time->seconds ? kTimeSecondsAmPmFormat : kTimeAmPmFormat)
                               : (time->seconds ? kTimeSecondsFormat : kTimeFormat);
    return entered;
  }
  // A date and a time, separated by a space (or a "T" in ISO form).
  static const QRegularExpression kSplit(QStringLiteral("^(\\S+)[ T](.+)$"));
  // The first part cannot contain a blank, so "2024-02-03 2:05 PM" splits after the date and the
  // time keeps its marker. The day number and the day fraction then simply add up.
  const QRegularExpressionMatch both = kSplit.match(text);
  if (!both.hasMatch()) return std::nullopt;
  const std::optional<double> date = readDate(both.captured(1), locale);
  const std::optional<ReadTime> time = readTime(both.captured(2).trimmed(), locale);
  if (!date || !time) return std::nullopt;
  entered.value = SheetValue::fromNumber(*date + time->fraction);
  entered.numberFormat = kDateTimeFormat;
  return entered;
}

}  // namespace

EnteredCell readEntry(const QString& typed, int cellFormat, const QLocale& locale,
                      NumberFormatTable* formats) {
  EnteredCell entered;
  if (typed.isEmpty()) return entered;
  // The apostrophe is checked before the cell's format, so it is dropped even in a text cell. The
  // rest is kept untrimmed.
  if (typed.startsWith(u'\'')) {
    entered.value = SheetValue::fromText(typed.mid(1));
    return entered;
  }
  // This has to come before the formula check: in a text cell "=A1+1" stays text, and "007" keeps
  // its zeros.
  if (cellFormat == kTextFormat) {
    entered.value = SheetValue::fromText(typed);
    return entered;
  }
  // A lone "=" is no formula and falls through to the text at the end.
  if (typed.startsWith(u'=') && typed.size() > 1) {
    entered.formula = typed;
    return entered;
  }
  const QString text = typed.trimmed();
  if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
      text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
    // The comparison has left only two words, so a length of 4 means TRUE.
    entered.value = SheetValue::fromBoolean(text.size() == 4);
    return entered;
  }
  SheetError error;
  if (parseSheetError(text, &error)) {
    entered.value = SheetValue::fromError(error);
    return entered;
  }
  // A plain number keeps the format the cell has (numberFormat -1).
  if (std::optional<EnteredCell> number = readNumberEntry(text, locale, formats)) return *number;
  // Dates come after numbers, which relies on the strict grouping: "3.2.2024" under de_DE has a
  // group of one digit, so it is refused as a number and reaches this line.
  if (std::optional<EnteredCell> dateTime = readDateTimeEntry(text, locale)) return *dateTime;
  // Stores what was typed, not the trimmed copy, so blanks at either end survive in a text.
  entered.value = SheetValue::fromText(typed);
  return entered;
}

}  // namespace zentavo::spreadsheet
