// Reads the user's locale into TFormatSettings. Qt writes its formats in its
// own pattern letters (M month, m minute, H hour, AP); they are rewritten in
// the Delphi-style codes that FormatDateTime and every stored format use.

#include "foundation/utils/locale_dates.h"

#include <QLocale>

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The first character that separates two fields of a Qt pattern.
char separatorOf(const QString& pattern, char fallback) {
  bool inQuote = false;
  bool seenField = false;
  for (QChar c : pattern) {
    if (c == u'\'') {
      inQuote = !inQuote;
    } else if (!inQuote && isAsciiLetter(c)) {
      seenField = true;
    } else if (!inQuote && seenField && c != u' ' && c.unicode() < 0x80) {
      return static_cast<char>(c.unicode());
    }
  }
  return fallback;
}

class PatternConverter {
 public:
  // separator is written as code (the "/" or ":" that FormatDateTime
  // replaces by the settings' separator).
  PatternConverter(char separator, char code) : separator_(separator), code_(code) {}

  QString convert(const QString& pattern) {
    out_.clear();
    literal_.clear();
    for (qsizetype pos = 0; pos < pattern.size();) {
      const QChar c = pattern[pos];
      if (c == u'\'') {
        pos = quoted(pattern, pos + 1);
        continue;
      }
      if (!isAsciiLetter(c)) {
        literalChar(c);
        ++pos;
        continue;
      }
      qsizetype run = 1;
      while (pos + run < pattern.size() && pattern[pos + run] == c) ++run;
      code(c, run);
      pos += run;
    }
    flushLiteral();
    // A dropped time-zone code leaves its blank behind.
    return out_.trimmed();
  }

 private:
  // Copies Qt's quoted text ('' inside is one quote); returns the position
  // after the closing quote.
  qsizetype quoted(const QString& pattern, qsizetype pos) {
    if (pos < pattern.size() && pattern[pos] == u'\'') {
      literal_ += u'\'';
      return pos + 1;
    }
    while (pos < pattern.size()) {
      if (pattern[pos] == u'\'') {
        if (pos + 1 < pattern.size() && pattern[pos + 1] == u'\'') {
          literal_ += u'\'';
          pos += 2;
          continue;
        }
        return pos + 1;
      }
      literal_ += pattern[pos++];
    }
    return pos;
  }

  void literalChar(QChar c) {
    if (c == QChar(separator_) && separator_ != ' ') {
      flushLiteral();
      out_ += QChar(code_);
    } else {
      literal_ += c;
    }
  }

  void code(QChar letter, qsizetype run) {
    flushLiteral();
    const auto repeat = [](char c, qsizetype n) { return QString(n, QChar(c)); };
    switch (letter.unicode()) {
      case 'd': out_ += repeat('d', std::min<qsizetype>(run, 4)); break;
      case 'M': out_ += repeat('m', std::min<qsizetype>(run, 4)); break;
      case 'y': out_ += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
      case 'h':
      case 'H': out_ += repeat('h', std::min<qsizetype>(run, 2)); break;
      case 'm': out_ += repeat('n', std::min<qsizetype>(run, 2)); break;
      case 's': out_ += repeat('s', std::min<qsizetype>(run, 2)); break;
      case 'z': out_ += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
      case 'a':
      case 'A':
        out_ += QStringLiteral("ampm");
        // "AP" and "ap" are one code in Qt.
        break;
      case 'p':
      case 'P': break;
      case 't': break;  // time zone: FormatDateTime has none
      default: literal_ += QString(run, letter); break;
    }
  }

  // Emits pending literal text, quoted when FormatDateTime would otherwise
  // read some of it as codes.
  void flushLiteral() {
    if (literal_.isEmpty()) return;
    bool needsQuotes = false;
    for (QChar c : literal_)
      if (isAsciiLetter(c) || c == u'/' || c == u':' || c == u'"' || c == u'\'') needsQuotes = true;
    if (!needsQuotes) {
      out_ += literal_;
    } else if (!literal_.contains(u'"')) {
      out_ += u'"' + literal_ + u'"';
    } else {
      // A double quote can only be written inside single quotes.
      for (QChar c : literal_) out_ += c == u'\'' ? QStringLiteral("\"'\"") : u'\'' + QString(c) + u'\'';
    }
    literal_.clear();
  }

  char separator_;
  char code_;
  QString out_;
  QString literal_;
};

}  // namespace

TFormatSettings FormatSettingsFromLocale(const QLocale& locale) {
  TFormatSettings settings;
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
  settings.dateSeparator = separatorOf(shortDate, '/');
  settings.timeSeparator = separatorOf(shortTime, ':');
  const QString decimal = locale.decimalPoint();
  settings.decimalSeparator = decimal.size() == 1 && decimal[0].unicode() < 0x80 ? static_cast<char>(decimal[0].unicode()) : '.';
  PatternConverter dates(settings.dateSeparator, '/');
  PatternConverter times(settings.timeSeparator, ':');
  settings.shortDateFormat = utf8(dates.convert(shortDate));
  settings.longDateFormat = utf8(dates.convert(locale.dateFormat(QLocale::LongFormat)));
  settings.shortTimeFormat = utf8(times.convert(shortTime));
  settings.longTimeFormat = utf8(times.convert(locale.timeFormat(QLocale::LongFormat)));
  settings.timeAMString = utf8(locale.amText());
  settings.timePMString = utf8(locale.pmText());
  for (int month = 1; month <= 12; ++month) {
    settings.shortMonthNames[month - 1] = utf8(locale.monthName(month, QLocale::ShortFormat));
    settings.longMonthNames[month - 1] = utf8(locale.monthName(month, QLocale::LongFormat));
  }
  for (int day = 0; day < 7; ++day) {
    // Qt numbers the days from Monday = 1 to Sunday = 7.
    const int qtDay = day == 0 ? 7 : day;
    settings.shortDayNames[day] = utf8(locale.dayName(qtDay, QLocale::ShortFormat));
    settings.longDayNames[day] = utf8(locale.dayName(qtDay, QLocale::LongFormat));
  }
  return settings;
}

void InstallLocaleFormatSettings() { SetDefaultFormatSettings(FormatSettingsFromLocale(QLocale::system())); }

QString FormatDateTimeText(const QString& format, TDateTime value) {
  return QString::fromStdString(FormatDateTime(format.toStdString(), value));
}

bool DateFormatNamesDay(const QString& format) {
  QChar quote;
  for (qsizetype pos = 0; pos < format.size();) {
    const QChar c = format[pos];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      ++pos;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      ++pos;
      continue;
    }
    if (c.toLower() != u'd') {
      ++pos;
      continue;
    }
    qsizetype run = 1;
    while (pos + run < format.size() && format[pos + run].toLower() == u'd') ++run;
    if (run == 3 || run == 4) return true;
    pos += run;
  }
  return false;
}

QString DateWithDayFormat(bool LongDate) {
  const TFormatSettings settings = DefaultFormatSettings();
  const QString date = QString::fromStdString(LongDate ? settings.longDateFormat : settings.shortDateFormat);
  const QString code = LongDate ? QStringLiteral("dddddd") : QStringLiteral("ddddd");
  return DateFormatNamesDay(date) ? code : QStringLiteral("ddd ") + code;
}

QString ShortDateFieldFormat()
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}
