// The number-format grammar and its renderer. A format string has up to
// four sections separated by ";" (positive, negative, zero, text), each with
// an optional colour and condition in brackets. A section is read into
// tokens once per render; the renderer then walks the tokens, filling the
// digit placeholders from the value.
#include "platform/spreadsheet/number_format.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace zentavo::spreadsheet {
namespace {

// Built-in formats 0..49 as the workbook file format numbers them. The
// indexes 23..36 belong to East Asian versions: 23..26 show as General, and
// the dates 27..31 and 36 and the times 32..35 show as the locale's short
// date and as h:mm:ss, as other spreadsheets show them outside East Asia.
constexpr std::array<const char*, 50> kBuiltIn = {
    "General", "0", "0.00", "#,##0", "#,##0.00",
    "\"$\"#,##0_);(\"$\"#,##0)", "\"$\"#,##0_);[Red](\"$\"#,##0)",
    "\"$\"#,##0.00_);(\"$\"#,##0.00)", "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)",
    "0%", "0.00%", "0.00E+00", "# ?/?", "# ?\?/??", "m/d/yyyy", "d-mmm-yy", "d-mmm",
    "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss", "m/d/yyyy h:mm",
    "", "", "", "", "m/d/yyyy", "m/d/yyyy", "m/d/yyyy", "m/d/yyyy", "m/d/yyyy",
    "h:mm:ss", "h:mm:ss", "h:mm:ss", "h:mm:ss", "m/d/yyyy",
    "#,##0_);(#,##0)", "#,##0_);[Red](#,##0)", "#,##0.00_);(#,##0.00)",
    "#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",
    "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)",
    "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)",
    "mm:ss", "[h]:mm:ss", "mm:ss.0", "##0.0E+0", "@"};

// The character between the parts of the locale's short date.
QString dateSeparator(const QLocale& locale) {
  // A locale format of "dd.MM.yyyy" gives ".". Letters, quotes and spaces are passed over, the
  // first other character decides, and a format without one falls back to "/".
  for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
    if (!c.isLetter() && c != u'\'' && !c.isSpace()) return QString(c);
  }
  return QStringLiteral("/");
}

// The locale's short date as a format code, with a four-digit year, which
// is what format 14 shows.
QString localShortDate(const QLocale& locale) {
  // "M/d/yy" becomes "m/d/yyyy" and "dd.MM.yy" becomes "dd.mm.yyyy". Quotes and letters other than
  // y, M and d are dropped, while separators and spaces are kept.
  QString code;
  bool year = false;
  for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
    if (c == u'y') {
      // The first y writes the whole year code; the flag makes the further ones add nothing.
      if (!year) code += QStringLiteral("yyyy");
      year = true;
    } else if (c == u'M' || c == u'd') {
      code += c.toLower();
    } else if (!c.isLetter() && c != u'\'') {
      code += c;
    }
  }
  return code.isEmpty() ? QStringLiteral("m/d/yyyy") : code;
}

// Literal, Text, Fill and Skip read alike in every section and go through writeCommon().
// FractionSeconds comes from the second pass of readSection(), which makes it from a point and the
// placeholders after it.
enum class TokenKind {
  Literal, Digit, Decimal, Comma, Percent, Exponent, Text, Fill, Skip,
  Date, Elapsed, AmPm, FractionSeconds, Slash, General
};

// The kind decides which field holds something: a Date token has its run of letters, in lower
// case, in text, while a Digit token has its placeholder in symbol.
struct Token {
  TokenKind kind;
  QString text;   // literal text, date code ("yyyy", "mm"...), AM/PM spelling
  QChar symbol;   // digit placeholder, exponent sign, fill character
  bool minute = false;  // for an "m" date code: minutes, not months
};

// Tested against the signed value, before renderNumberValue() goes on with the magnitude.
struct Condition {
  QString op;
  double operand = 0;

  bool matches(double value) const {
    if (op == QLatin1String("<")) return value < operand;
    if (op == QLatin1String("<=")) return value <= operand;
    if (op == QLatin1String(">")) return value > operand;
    if (op == QLatin1String(">=")) return value >= operand;
    if (op == QLatin1String("<>")) return value != operand;
    // "=" ends here, as does an operator that none of the tests above knows.
    return value == operand;
  }
  // True when no value >= 0 passes, so the section is for negatives and
  // shows them without their sign.
  bool onlyNegative() const {
    // "<0" qualifies, since 0 itself fails it. "<5" lets 3 through and "<=0" lets 0 through, so
    // those sections keep the minus sign.
    return (op == QLatin1String("<") && operand <= 0) ||
           (op == QLatin1String("<=") && operand < 0) ||
           (op == QLatin1String("=") && operand < 0);
  }
};

// isDate picks renderDate() over renderNumber(). hasText without the other two flags makes a
// section the one for texts. A colour of -1 means that the section names none.
struct Section {
  QList<Token> tokens;
  int colour = -1;
  std::optional<Condition> condition;
  bool isDate = false;
  bool hasText = false;
  bool hasDigits = false;
};

bool isDateLetter(QChar c) {
  const QChar lower = c.toLower();
  return lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's';
}

// Neighbouring literals are joined into one token. A fixed denominator relies on this: the "1" and
// "6" of "# ?/16" arrive one at a time but are read back as 16.
void appendLiteral(QList<Token>* tokens, const QString& text) {
  if (!tokens->isEmpty() && tokens->last().kind == TokenKind::Literal) {
    tokens->last().text += text;
  } else {
    tokens->append({TokenKind::Literal, text, QChar(), false});
  }
}

// Reads a bracketed part: colour, condition, elapsed time or currency.
void readBracket(const QString& inside, Section* section) {
  // The forms are tried in turn: colour, condition, elapsed time, currency. A bracket that fits
  // none of them adds nothing to the section.
  const QString lower = inside.toLower();
  const int colour = formatColourIndex(inside);
  if (colour >= 0) {
    section->colour = colour;
    return;
  }
  if (!inside.isEmpty() && (inside[0] == u'<' || inside[0] == u'>' || inside[0] == u'=')) {
    int length = 1;
    // "<=", ">=" and "<>" take two characters, so "[<=100]" splits into "<=" and 100.
    if (inside.size() > 1 && (inside[1] == u'=' || inside[1] == u'>')) length = 2;
    bool ok = false;
    const double operand = inside.mid(length).trimmed().toDouble(&ok);
    // An operand that is not a number leaves the section without a condition.
    if (ok) section->condition = Condition{inside.left(length), operand};
    return;
  }
  // The part must be one letter repeated: "[hh]" counts two h in two characters and passes, "[hm]"
  // does not.
  if (!lower.isEmpty() && (lower[0] == u'h' || lower[0] == u'm' || lower[0] == u's') &&
      lower.count(lower[0]) == lower.size()) {
    section->tokens.append({TokenKind::Elapsed, lower, QChar(), false});
    section->isDate = true;
    return;
  }
  if (inside.startsWith(u'$')) {
    // [$€-407]: a currency symbol with the locale it came from.
    const qsizetype dash = inside.indexOf(u'-');
    // "$€-407" has its dash at 2, so one character from position 1 is taken, the "€". Without a
    // dash the length of -1 takes everything after the "$".
    appendLiteral(&section->tokens, inside.mid(1, dash < 0 ? -1 : dash - 1));
  }
}

// Works in two passes. The first cuts the code into tokens, testing quotes, escapes and brackets
// before the format characters so that their contents are not read as codes. The second runs for
// date sections only and gives points, digits and "m" the meaning they have there.
Section readSection(const QString& code) {
  Section section;
  QList<Token>& tokens = section.tokens;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    const QString rest = code.mid(i);
    if (c == u'"') {
      const qsizetype end = code.indexOf(u'"', i + 1);
      appendLiteral(&tokens, code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1));
      // A quote that is not closed runs to the end of the code, and this index then ends the loop.
      i = end < 0 ? code.size() : end;
    } else if (c == u'\\' && i + 1 < code.size()) {
      appendLiteral(&tokens, code.mid(++i, 1));
    } else if (c == u'[') {
      const qsizetype end = code.indexOf(u']', i + 1);
      readBracket(code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1), &section);
      i = end < 0 ? code.size() : end;
    } else if ((c == u'*' || c == u'_') && i + 1 < code.size()) {
      // The character after "*" or "_" belongs to it and is consumed here, so "_)" does not print
      // a bracket.
      tokens.append({c == u'*' ? TokenKind::Fill : TokenKind::Skip, QString(), code[++i], false});
    } else if (c == u'0' || c == u'#' || c == u'?') {
      tokens.append({TokenKind::Digit, QString(), c, false});
      section.hasDigits = true;
    } else if (c == u'.') {
      tokens.append({TokenKind::Decimal, QString(), c, false});
    } else if (c == u',') {
      tokens.append({TokenKind::Comma, QString(), c, false});
    } else if (c == u'%') {
      tokens.append({TokenKind::Percent, QString(), c, false});
    } else if ((c == u'E' || c == u'e') && i + 1 < code.size() &&
               (code[i + 1] == u'+' || code[i + 1] == u'-') && !section.isDate) {
      tokens.append({TokenKind::Exponent, QString(), code[++i], false});
    } else if (c == u'@') {
      tokens.append({TokenKind::Text, QString(), c, false});
      section.hasText = true;
    } else if (c == u'/') {
      tokens.append({TokenKind::Slash, QString(), c, false});
    } else if (rest.startsWith(QLatin1String("general"), Qt::CaseInsensitive)) {
      tokens.append({TokenKind::General, QString(), QChar(), false});
      // General shows a number, so a section with it counts as a number section even if it also
      // has "@".
      section.hasDigits = true;
      // Six here and one from the loop pass the seven letters of the word.
      i += 6;
    } else if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
      // The marker is matched as a whole, or its "m" letters would be taken for months or minutes.
      // The spelling is kept, since its length tells the long form from "a/p".
      tokens.append({TokenKind::AmPm, rest.left(5), QChar(), false});
      section.isDate = true;
      i += 4;
    } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
      tokens.append({TokenKind::AmPm, rest.left(3), QChar(), false});
      section.isDate = true;
      i += 2;
    } else if (isDateLetter(c)) {
      // A run of one letter, in either case, is one code: "yyyy" makes a single token, and "ddmm"
      // makes two.
      qsizetype end = i;
      while (end < code.size() && code[end].toLower() == c.toLower()) ++end;
      tokens.append({TokenKind::Date, code.mid(i, end - i).toLower(), QChar(), false});
      section.isDate = true;
      // Stops on the last letter of the run, as the loop steps past it.
      i = end - 1;
    } else {
      // Spaces, colons, dashes and the digits 1 to 9 are among the characters that stand for
      // themselves.
      appendLiteral(&tokens, QString(c));
    }
  }
  // Number sections keep their points, commas and digits as tokens for renderNumber().
  if (!section.isDate) return section;

  // In a time section, "." followed by zeros after seconds gives fractions
  // of a second; "m" next to hours or seconds means minutes.
  QList<Token> merged;
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Decimal && i + 1 < tokens.size() &&
        tokens[i + 1].kind == TokenKind::Digit) {
      QString zeros;
      // "ss.00" gives one FractionSeconds token with the text "00". Its length is the number of
      // digits to show, whichever placeholders were used.
      while (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Digit) {
        zeros += QLatin1Char('0');
        ++i;
      }
      merged.append({TokenKind::FractionSeconds, zeros, QChar(), false});
    } else if (tokens[i].kind == TokenKind::Decimal || tokens[i].kind == TokenKind::Comma ||
               tokens[i].kind == TokenKind::Digit) {
      // A slash stays itself: in a date it is the locale's date separator.
      appendLiteral(&merged, QString(tokens[i].symbol));
    } else {
      merged.append(tokens[i]);
    }
  }
  for (qsizetype i = 0; i < merged.size(); ++i) {
    Token& token = merged[i];
    // Three or more m letters name a month, so just "m" and "mm" can mean minutes.
    if (token.kind != TokenKind::Date || token.text[0] != u'm' || token.text.size() > 2) continue;
    for (qsizetype j = i - 1; j >= 0; --j) {
      const Token& before = merged[j];
      if (before.kind == TokenKind::Date || before.kind == TokenKind::Elapsed) {
        // The nearest code before decides, with literals skipped: the "mm" of "h:mm" follows an
        // hour and means minutes, while in "yyyy-mm-dd" it follows a year. "[h]:mm" works too,
        // since Elapsed tokens are looked at as well.
        token.minute = before.text[0] == u'h';
        break;
      }
    }
    // Looked at only when the code before was not an hour, as for the "mm" of "mm:ss", which the
    // seconds after it make minutes.
    for (qsizetype j = i + 1; j < merged.size() && !token.minute; ++j) {
      const Token& after = merged[j];
      if (after.kind == TokenKind::Date || after.kind == TokenKind::Elapsed) {
        token.minute = after.text[0] == u's';
        break;
      }
    }
  }
  section.tokens = merged;
  return section;
}

// Splits at semicolons outside quotes and brackets. Quotes and backslashes stay in the parts
// because readSection() interprets them again. There is at least one part, and "0;" gives a
// second, empty one, under which negative numbers show nothing.
QList<QString> splitSections(const QString& code) {
  QList<QString> sections;
  QString current;
  bool quoted = false;
  bool bracket = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    // The escaped character is copied along with its backslash, so "\;" does not split and an
    // escaped quote does not open a quoted run. Inside quotes a backslash is an ordinary
    // character.
    if (c == u'\\' && !quoted && i + 1 < code.size()) {
      current += c;
      current += code[++i];
      continue;
    }
    if (c == u'"') quoted = !quoted;
    if (!quoted && c == u'[') bracket = true;
    if (!quoted && c == u']') bracket = false;
    if (c == u';' && !quoted && !bracket) {
      sections.append(current);
      current.clear();
    } else {
      current += c;
    }
  }
  sections.append(current);
  return sections;
}

QString withGrouping(const QString& digits, const QLocale& locale) {
  QString grouped;
  const qsizetype length = digits.size();
  for (qsizetype i = 0; i < length; ++i) {
    // A separator goes where a multiple of three digits remains. For "1234567" that is before
    // index 1 with six left and index 4 with three left, giving "1,234,567". The test for i > 0
    // keeps one from leading "123".
    if (i > 0 && (length - i) % 3 == 0) grouped += locale.groupSeparator();
    grouped += digits[i];
  }
  return grouped;
}

// Fills integer placeholders from the right: each takes one digit, the
// leftmost takes what is left over. Returns one text per placeholder.
QList<QString> placeIntegerDigits(const QList<QChar>& placeholders, const QString& digits) {
  // "000" with "45" gives "0", "4", "5". A "#" without a digit stays empty, a "?" becomes a space.
  const qsizetype count = placeholders.size();
  QList<QString> placed(count);
  qsizetype next = digits.size() - 1;
  for (qsizetype i = count - 1; i >= 0; --i) {
    if (next >= 0) {
      placed[i] = digits[next--];
    } else if (placeholders[i] == u'0') {
      placed[i] = QStringLiteral("0");
    } else if (placeholders[i] == u'?') {
      placed[i] = QStringLiteral(" ");
    }
  }
  // "0" with "1234" first takes the 4, then the remaining "123" goes in front of it, so a short
  // format does not cut a number.
  if (count > 0 && next >= 0) placed[0] = digits.left(next + 1) + placed[0];
  return placed;
}

// Fills fraction placeholders from the left; trailing zeros vanish under
// "#" and become spaces under "?".
QList<QString> placeFractionDigits(const QList<QChar>& placeholders, const QString& digits) {
  QList<QString> placed(placeholders.size());
  // Walking from the right, zeros are dropped until a digit other than zero or a "0" placeholder
  // is met; from there leftwards every zero counts. "0.0##" with the digits "500" shows "5".
  bool trailing = true;
  for (qsizetype i = placeholders.size() - 1; i >= 0; --i) {
    // Missing digits count as zeros, which is what a whole number without a point needs.
    const QChar digit = i < digits.size() ? digits[i] : QChar(u'0');
    if (trailing && digit == u'0' && placeholders[i] != u'0') {
      placed[i] = placeholders[i] == u'?' ? QStringLiteral(" ") : QString();
      continue;
    }
    trailing = false;
    placed[i] = digit;
  }
  return placed;
}

// value / 10^power in two steps, so that a power past a double's range
// (the mantissa of a subnormal number) neither overflows nor underflows.
double dividedByPowerOfTen(double value, int power) {
  // For a power of -320 both divisors are 1e-160. An odd power is covered by giving the second
  // step the remainder: -5 splits into -2 and -3.
  const int half = power / 2;
  return value / std::pow(10.0, half) / std::pow(10.0, power - half);
}

// "General": the shortest text of up to eleven significant digits, with an
// exponent when the number is too large or too small for that.
QString generalText(double value, const QLocale& locale) {
  // Zero has no logarithm, so it is answered before the exponent is worked out.
  if (value == 0) return QStringLiteral("0");
  const double magnitude = std::fabs(value);
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  QString text;
  // 123456789012 has exponent 11 and shows as "1.23457E+11"; 1e-10 has exponent -10 and shows as
  // "1E-10".
  if (exponent >= 11 || exponent < -9) {
    text = QString::number(value, 'E', 5);
    // Trim the mantissa's trailing zeros and write the exponent as E+11.
    const qsizetype e = text.indexOf(u'E');
    QString mantissa = text.left(e);
    while (mantissa.endsWith(u'0')) mantissa.chop(1);
    if (mantissa.endsWith(u'.')) mantissa.chop(1);
    const int power = text.mid(e + 1).toInt();
    text = mantissa + (power < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
           QString::number(std::abs(power)).rightJustified(2, u'0');
  } else {
    // The decimals fill up eleven significant digits: 1234.5 has exponent 3, is written with seven
    // decimals, and is trimmed back to "1234.5".
    text = QString::number(value, 'f', std::max(0, 10 - exponent));
    // Without this test the zeros of a whole number such as 10000000000 would be trimmed away.
    if (text.contains(u'.')) {
      while (text.endsWith(u'0')) text.chop(1);
      if (text.endsWith(u'.')) text.chop(1);
    }
  }
  // The locale's point goes in last, because the trimming above looks for ".".
  text.replace(u'.', locale.decimalPoint());
  return text;
}

// The best fraction numerator/denominator for `value` (0 <= value < 1)
// with a denominator up to `largest`.
std::pair<long long, long long> nearestFraction(double value, long long largest) {
  // Past what a double holds exactly a fraction means nothing.
  if (!(value >= 0 && value < 9e15)) return {0, 1};
  if (largest > 9999) {
    // Long denominators: the continued fraction's convergents and the last
    // semiconvergent hold the nearest fraction, found in a few steps where
    // trying every denominator would take millions.
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    // p1/q1 is the latest convergent and p0/q0 the one before it, starting from 1/0 and 0/1. For
    // 0.75 the whole parts 0, 1 and 3 give 0/1, 1/1 and 3/4.
    double rest = value;
    for (int step = 0; step < 64; ++step) {
      const double whole = std::floor(rest);
      if (whole > 9e15) break;
      const long long a = static_cast<long long>(whole);
      // The next denominator would be a * q1 + q0, and dividing tells whether it passes the limit
      // without computing it. In the first step q1 is 0, hence the guard.
      if (q1 != 0 && a > (largest - q0) / q1) break;
      long long p2 = 0;
      long long q2 = 0;
      if (__builtin_mul_overflow(a, p1, &p2) || __builtin_add_overflow(p2, p0, &p2) ||
          __builtin_mul_overflow(a, q1, &q2) || __builtin_add_overflow(q2, q0, &q2)) {
        break;
      }
      p0 = p1, q0 = q1, p1 = p2, q1 = q2;
      // An exact end has to stop here, as the next line would divide by zero.
      if (rest == whole) break;
      rest = 1.0 / (rest - whole);
    }
    if (q1 == 0) return {0, 1};
    // k is the largest factor that keeps k * q1 + q0 within the limit, which gives the last
    // semiconvergent.
    const long long k = (largest - q0) / q1;
    long long pa = 0;
    long long qa = 0;
    const bool fits = !__builtin_mul_overflow(k, p1, &pa) && !__builtin_add_overflow(pa, p0, &pa) &&
                      !__builtin_mul_overflow(k, q1, &qa) && !__builtin_add_overflow(qa, q0, &qa);
    const double convergentError = std::fabs(value - double(p1) / double(q1));
    // The semiconvergent must be closer by more than rounding noise; otherwise the convergent
    // stays.
    if (fits && qa > 0 && std::fabs(value - double(pa) / double(qa)) < convergentError - 1e-15) return {pa, qa};
    return {p1, q1};
  }
  long long bestNumerator = 0;
  long long bestDenominator = 1;
  // The search starts from 0/1, whose error is the value itself.
  double bestError = value;
  for (long long denominator = 1; denominator <= largest; ++denominator) {
    const long long numerator = std::llround(value * static_cast<double>(denominator));
    const double error = std::fabs(value - static_cast<double>(numerator) / static_cast<double>(denominator));
    // A later denominator must be clearly better, so 0.5 stays 1/2 when 2/4 comes up with the same
    // error. The result is therefore in lowest terms.
    if (error < bestError - 1e-12) {
      bestError = error;
      bestNumerator = numerator;
      bestDenominator = denominator;
    }
  }
  return {bestNumerator, bestDenominator};
}

// Renders one value through one section. The calls append to result_, so a renderer serves for a
// single render. It keeps references to the section and the locale, and both must outlive it.
class SectionRenderer {
 public:
  SectionRenderer(const Section& section, const QLocale& locale)
      : section_(section), tokens_(section.tokens), locale_(locale) {}

  RenderedValue renderNumber(double value);
  RenderedValue renderDate(double serial);
  RenderedValue renderText(const QString& text);

 private:
  RenderedValue finish() {
    result_.colour = section_.colour;
    return result_;
  }
  void write(const QString& text) { result_.text += text; }
  void writeFill(QChar c) {
    // The first fill decides the position; a later one adds its character but does not move it.
    if (result_.fillPosition < 0) result_.fillPosition = static_cast<int>(result_.text.size());
    result_.text += c;
  }
  // Shared handling of tokens that read the same in every kind of section.
  bool writeCommon(const Token& token, const QString& text);

  const Section& section_;
  const QList<Token>& tokens_;
  const QLocale& locale_;
  RenderedValue result_;
};

// Returns false for a token it does not handle, and the caller then deals with it. Numbers and
// dates pass an empty text, so an "@" among their tokens writes nothing.
bool SectionRenderer::writeCommon(const Token& token, const QString& text) {
  switch (token.kind) {
    case TokenKind::Literal: write(token.text); return true;
    case TokenKind::Fill: writeFill(token.symbol); return true;
    case TokenKind::Skip: write(QStringLiteral(" ")); return true;
    case TokenKind::Text: write(text); return true;
    default: return false;
  }
}

RenderedValue SectionRenderer::renderText(const QString& text) {
  // Number parts of a section mean nothing for a text and are left out.
  for (const Token& token : tokens_) {
    // General takes the text just as "@" does.
    if (!writeCommon(token, text) && token.kind == TokenKind::General) write(text);
  }
  return finish();
}

RenderedValue SectionRenderer::renderNumber(double value) {
  // Find the parts: integer, fraction and exponent placeholders, the
  // fraction bar, commas that group or scale, and percent signs.
  const qsizetype count = tokens_.size();
  // An index of -1 means that the part is absent.
  qsizetype decimal = -1, exponent = -1, slash = -1;
  int percents = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const TokenKind kind = tokens_[i].kind;
    // A point after the exponent is not the number's point; it is written as a plain "." later on.
    if (kind == TokenKind::Decimal && decimal < 0 && exponent < 0) decimal = i;
    if (kind == TokenKind::Exponent && exponent < 0) exponent = i;
    if (kind == TokenKind::Percent) ++percents;
    if (kind == TokenKind::Slash && slash < 0) slash = i;
  }
  auto isDigitAt = [&](qsizetype i) { return tokens_[i].kind == TokenKind::Digit; };
  // A fraction needs placeholders right before the bar.
  if (slash > 0 && !isDigitAt(slash - 1)) slash = -1;
  const qsizetype numberEnd = exponent >= 0 ? exponent : count;
  // Without a decimal point the integer part runs up to the exponent, or to the end of the
  // section.
  const qsizetype integerEnd = decimal >= 0 ? decimal : numberEnd;

  QList<int> role(count, 0);  // 1 integer, 2 fraction, 3 exponent, 4 numerator, 5 denominator
  // The numerator is the unbroken run of placeholders before the bar. In "# ?/?" the space ends
  // that run, so "#" is left for the whole number.
  qsizetype numeratorStart = slash;
  if (slash > 0) {
    while (numeratorStart > 0 && isDigitAt(numeratorStart - 1)) --numeratorStart;
  }
  for (qsizetype i = 0; i < count; ++i) {
    if (!isDigitAt(i)) continue;
    if (slash > 0) {
      role[i] = i > slash ? 5 : (i >= numeratorStart ? 4 : 1);
    } else {
      // The first point and the exponent divide the placeholders: "0.00E+00" has one for the
      // integer, two for the fraction and two for the exponent.
      role[i] = i >= numberEnd ? 3 : (i > integerEnd ? 2 : 1);
    }
  }

  bool grouping = false;
  int scaling = 0;
  QList<bool> commaShown(count, false);
  for (qsizetype i = 0; i < count; ++i) {
    if (tokens_[i].kind != TokenKind::Comma) continue;
    bool digitBefore = false, digitAfter = false;
    for (qsizetype j = 0; j < i; ++j) digitBefore |= role[j] == 1 || role[j] == 2;
    for (qsizetype j = i + 1; j < integerEnd; ++j) digitAfter |= role[j] == 1;
    // A comma between integer placeholders groups, and one after the last of them divides by a
    // thousand. "#,##0," has both: 1234567 becomes 1234.567 and shows as "1,235".
    if (i < integerEnd && digitBefore && digitAfter) {
      grouping = true;
    } else if (digitBefore && i < numberEnd &&
               (i + 1 >= count || tokens_[i + 1].kind != TokenKind::Digit)) {
      ++scaling;
    } else {
      commaShown[i] = true;
    }
  }

  // Scaling comes before rounding, so the decimals apply to the number shown: 0.256 under "0%"
  // becomes 25.6 and then "26%". The value is not negative here, as renderNumberValue() passes
  // magnitudes to number sections.
  value *= std::pow(100.0, percents);
  value /= std::pow(1000.0, scaling);
  // So many percent signs that the value grows past a double: too wide for
  // any cell, it fills with "#".
  if (!std::isfinite(value)) return {QStringLiteral("#"), -1, 0};

  // Collects the placeholders of one role from left to right, the order in which their texts are
  // written out again.
  auto placeholdersOf = [&](int wanted) {
    QList<QChar> list;
    for (qsizetype i = 0; i < count; ++i) {
      if (role[i] == wanted) list.append(tokens_[i].symbol);
    }
    return list;
  };
  const QList<QChar> integerMarks = placeholdersOf(1);
  const QList<QChar> fractionMarks = placeholdersOf(2);
  QList<QString> integerTexts, fractionTexts, exponentTexts, numeratorTexts, denominatorTexts;
  QString exponentSign;
  bool hideFraction = false;

  if (slash > 0) {
    const QList<QChar> numeratorMarks = placeholdersOf(4);
    QList<QChar> denominatorMarks = placeholdersOf(5);
    // A fixed denominator is written as digits after the bar ("# ?/8").
    long long fixedDenominator = 0;
    if (slash + 1 < count && tokens_[slash + 1].kind == TokenKind::Literal) {
      const QString literal = tokens_[slash + 1].text;
      qsizetype digits = 0;
      while (digits < literal.size() && literal[digits].isDigit()) ++digits;
      // Only the leading digits count, so "8 in" still gives 8. Without digits the result is 0,
      // which means that the denominator is not fixed.
      fixedDenominator = literal.left(digits).toLongLong();
    }
    double whole = 0;
    double part = value;
    // With a place for the whole number 2.75 splits into 2 and 3/4; without one, as in "?/?", the
    // fraction carries it all as 11/4.
    if (!integerMarks.isEmpty()) {
      whole = std::floor(value);
      part = value - whole;
    }
    long long numerator = 0, denominator = 1;
    if (fixedDenominator > 0) {
      denominator = fixedDenominator;
      // A fixed denominator is not reduced: 2.3 under "# ?/8" gives a part of 0.3, which times 8
      // rounds to 2, so it shows 2/8.
      numerator = std::llround(part * static_cast<double>(denominator));
    } else {
      // Beyond 15 digits a double has no more fraction to show.
      const qsizetype digits = std::clamp<qsizetype>(denominatorMarks.size(), 1, 15);
      // Two placeholders after the bar allow denominators up to 99.
      const long long largest = static_cast<long long>(std::pow(10.0, digits)) - 1;
      std::tie(numerator, denominator) = nearestFraction(part, largest);
    }
    // The part may round up to a whole: 2.99 under "# ?/?" finds 1/1, which becomes 3 with no
    // fraction.
    if (!integerMarks.isEmpty() && numerator == denominator) {
      whole += 1;
      numerator = 0;
    }
    // A fraction of zero beside a whole number is written as spaces of the same width, which keeps
    // a column of fractions aligned.
    hideFraction = !integerMarks.isEmpty() && numerator == 0;
    // Below one, the whole part has no digits, so "#" shows nothing before 1/2. The value zero
    // still needs its "0", because its fraction is hidden.
    const QString wholeDigits = whole >= 1 || (hideFraction && integerMarks.isEmpty())
                                    ? QString::number(whole, 'f', 0)
                                    : (hideFraction ? QStringLiteral("0") : QString());
    integerTexts = placeIntegerDigits(integerMarks, wholeDigits);
    numeratorTexts = placeIntegerDigits(numeratorMarks,
                                        numerator == 0 ? QString() : QString::number(numerator));
    // The denominator is written from the left, padded on the right.
    const QString denominatorText = QString::number(denominator);
    for (qsizetype i = 0; i < denominatorMarks.size(); ++i) {
      if (i < denominatorText.size()) {
        denominatorTexts.append(i == denominatorMarks.size() - 1 ? denominatorText.mid(i)
                                                                 : QString(denominatorText[i]));
      } else {
        denominatorTexts.append(denominatorMarks[i] == u'0' ? QStringLiteral("0")
                                : denominatorMarks[i] == u'?' ? QStringLiteral(" ")
                                                              : QString());
      }
    }
  } else {
    const int decimals = static_cast<int>(fractionMarks.size());
    int power = 0;
    if (exponent >= 0) {
      const int integerCount = std::max<int>(1, static_cast<int>(integerMarks.size()));
      // Several integer placeholders with a "#" among them, as in "##0.0E+0", keep the exponent a
      // multiple of their number: 12345 shows as "12.3E+3".
      const bool engineering = integerMarks.size() > 1 && integerMarks.contains(u'#');
      // Zero has no logarithm, so its exponent stays 0.
      if (value != 0) {
        const int magnitude = static_cast<int>(std::floor(std::log10(value)));
        // The quotient must round down for small numbers as well. With three placeholders 0.00012
        // has magnitude -4, and floor(-4 / 3) * 3 is -6, so the mantissa is 120. Cutting towards
        // zero would give -3 and 0.12.
        power = engineering ? static_cast<int>(std::floor(magnitude / static_cast<double>(integerCount))) * integerCount
                            : magnitude - (integerCount - 1);
        double mantissa = dividedByPowerOfTen(value, power);
        // The mantissa is rounded as it will be shown, to catch a carry: 9.996 under "0.00E+00"
        // would read "10.00", so the power goes up by one and it shows "1.00E+01".
        const double rounded = std::stod(QString::number(mantissa, 'f', decimals).toStdString());
        if (rounded >= std::pow(10.0, engineering ? integerCount : integerCount)) {
          power += engineering ? integerCount : 1;
          mantissa = dividedByPowerOfTen(value, power);
        }
        // More integer placeholders than a double's exponent reaches: too
        // wide for any cell, it fills with "#".
        if (!std::isfinite(mantissa)) return {QStringLiteral("#"), -1, 0};
        value = mantissa;
      }
      // "E+" writes the sign of a positive exponent, "E-" just that of a negative one.
      exponentSign = power < 0 ? QStringLiteral("-")
                     : tokens_[exponent].symbol == u'+' ? QStringLiteral("+") : QString();
      exponentTexts = placeIntegerDigits(placeholdersOf(3), QString::number(std::abs(power)));
    }
    const QString fixed = QString::number(value, 'f', decimals);
    const qsizetype point = fixed.indexOf(u'.');
    QString integerDigits = point < 0 ? fixed : fixed.left(point);
    // A lone zero is left to the placeholders: 0.5 shows as ".50" under "#.00" and as "0.50" under
    // "0.00".
    if (integerDigits == QLatin1String("0")) integerDigits.clear();
    integerTexts = placeIntegerDigits(integerMarks, integerDigits);
    // A section of placeholders after the point only still shows the
    // integer digits; a section of literals alone shows no number.
    const bool numberShown = !fractionMarks.isEmpty() || decimal >= 0 || exponent >= 0;
    if (integerMarks.isEmpty() && numberShown && !integerDigits.isEmpty()) {
      // There is no placeholder to carry these digits, so the single entry is written by the loop
      // below through integerWrittenEarly.
      integerTexts.append(integerDigits);
    }
    fractionTexts = placeFractionDigits(fractionMarks, point < 0 ? QString() : fixed.mid(point + 1));
  }

  if (grouping) {
    // Grouping runs over all integer digits, so they are written at once
    // where the first integer placeholder stands.
    QString joined = integerTexts.join(QString());
    const QString leading = joined.left(joined.size() - joined.trimmed().size());
    // The other entries become empty, so the later placeholders write nothing and the digits do
    // not appear twice.
    integerTexts = QList<QString>(integerTexts.size());
    if (!integerTexts.isEmpty()) integerTexts[0] = leading + withGrouping(joined.trimmed(), locale_);
  }

  // One counter per role pairs each placeholder with its text in the order built above. value()
  // gives an empty string past the end of a list.
  qsizetype integerIndex = 0, fractionIndex = 0, exponentIndex = 0, numeratorIndex = 0,
            denominatorIndex = 0;
  bool integerWrittenEarly = integerMarks.isEmpty() && !integerTexts.isEmpty();
  for (qsizetype i = 0; i < count; ++i) {
    const Token& token = tokens_[i];
    // Without integer placeholders the integer digits still show, just
    // before the decimal point or the exponent.
    if (integerWrittenEarly && (i == decimal || i == numberEnd)) {
      write(integerTexts.value(0));
      integerWrittenEarly = false;
    }
    if (writeCommon(token, QString())) continue;
    switch (token.kind) {
      case TokenKind::Digit:
        switch (role[i]) {
          case 1: write(integerTexts.value(integerIndex++)); break;
          case 2: write(fractionTexts.value(fractionIndex++)); break;
          case 3: write(exponentTexts.value(exponentIndex++)); break;
          case 4: {
            const QString text = numeratorTexts.value(numeratorIndex++);
            write(hideFraction ? QString(text.size(), u' ') : text);
            break;
          }
          default: {
            const QString text = denominatorTexts.value(denominatorIndex++);
            write(hideFraction ? QString(text.size(), u' ') : text);
            break;
          }
        }
        break;
      // The number's own point follows the locale; a further one in the section stays a plain ".".
      case TokenKind::Decimal: write(i == decimal ? QString(locale_.decimalPoint()) : QStringLiteral(".")); break;
      case TokenKind::Comma:
        if (commaShown[i]) write(QStringLiteral(","));
        break;
      case TokenKind::Percent: write(QStringLiteral("%")); break;
      case TokenKind::Exponent: write(QStringLiteral("E") + exponentSign); break;
      case TokenKind::Slash: write(hideFraction ? QStringLiteral(" ") : QStringLiteral("/")); break;
      // The value has already been scaled by percent signs, and the caller adds a minus sign if
      // one is due.
      case TokenKind::General: write(generalText(value, locale_)); break;
      default: break;
    }
  }
  if (integerWrittenEarly) write(integerTexts.value(0));
  return finish();
}

RenderedValue SectionRenderer::renderDate(double serial) {
  // The tokens are read once ahead of writing, because an hour code stands before the AM/PM marker
  // that changes it, and rounding needs the number of fraction digits.
  int fractionDigits = 0;
  bool twelveHours = false;
  for (const Token& token : tokens_) {
    if (token.kind == TokenKind::FractionSeconds) {
      fractionDigits = std::max(fractionDigits, static_cast<int>(token.text.size()));
    }
    if (token.kind == TokenKind::AmPm) twelveHours = true;
  }
  // A date past the year 9999 (or as far before 1900) has no calendar
  // text; the cell fills with "#" as the grid shows a value too wide.
  constexpr double kLastSerial = 2958466.0;  // 10000-01-01
  // Written as a negated comparison so that a NaN, which fails every comparison, is caught too.
  if (!(std::fabs(serial) < kLastSerial)) return {QStringLiteral("#"), -1, 0};
  // A day count with its seconds already takes eleven of a double's
  // seventeen digits: past the sixth, fraction digits are zeros, and scaling
  // by all of them would overflow the whole-number units below.
  constexpr int kMaxFractionDigits = 6;
  const int fractionUsed = std::min(fractionDigits, kMaxFractionDigits);
  const double scale = std::pow(10.0, fractionUsed);
  // The whole serial is rounded once to the smallest unit shown, and the fields are cut from that,
  // so a carry reaches all of them. 0.999999 is 86399.9136 seconds; without fraction digits it
  // rounds to 86400 and shows as midnight of the next day, not as 60 seconds.
  const double totalUnits = std::round(serial * 86400.0 * scale);
  const double totalSeconds = std::floor(totalUnits / scale);
  const long long units = static_cast<long long>(totalUnits - totalSeconds * scale);
  // Rounding down keeps the time of day positive for negative serials: -0.25 is -21600 seconds,
  // which is day -1 at 64800 seconds, or 18:00.
  const long long days = static_cast<long long>(std::floor(totalSeconds / 86400.0));
  const long long secondsOfDay = static_cast<long long>(totalSeconds) - days * 86400;
  // Serial 0 is 30 December 1899, which makes 45292 the first of January 2024.
  // serialFromDateTime() counts from the same day.
  const QDate date = QDate(1899, 12, 30).addDays(days);
  const int hours = static_cast<int>(secondsOfDay / 3600);
  const int minutes = static_cast<int>(secondsOfDay / 60 % 60);
  const int seconds = static_cast<int>(secondsOfDay % 60);

  auto padded = [](long long number, qsizetype width) {
    return QString::number(number).rightJustified(width, u'0');
  };
  for (const Token& token : tokens_) {
    if (writeCommon(token, QString())) continue;
    const QString& code = token.text;
    switch (token.kind) {
      case TokenKind::Date: {
        const qsizetype length = code.size();
        switch (code[0].unicode()) {
          case u'y':
            // One or two letters show the last two digits of the year, longer codes four.
            write(length <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4));
            break;
          case u'm':
            if (token.minute) {
              write(padded(minutes, std::min<qsizetype>(length, 2)));
            } else if (length <= 2) {
              // The length is the width: "m" shows March as 3, "mm" as 03.
              write(padded(date.month(), length));
            } else if (length == 3) {
              write(locale_.standaloneMonthName(date.month(), QLocale::ShortFormat));
            } else if (length == 4) {
              write(locale_.monthName(date.month(), QLocale::LongFormat));
            } else {
              // Five letters or more show just the first letter of the month's name.
              write(locale_.standaloneMonthName(date.month(), QLocale::LongFormat).left(1));
            }
            break;
          case u'd':
            if (length <= 2) {
              write(padded(date.day(), length));
            } else if (length == 3) {
              write(locale_.standaloneDayName(date.dayOfWeek(), QLocale::ShortFormat));
            } else {
              write(locale_.dayName(date.dayOfWeek(), QLocale::LongFormat));
            }
            break;
          case u'h': {
            int shown = hours;
            // On a twelve-hour clock 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHours) shown = hours % 12 == 0 ? 12 : hours % 12;
            write(padded(shown, std::min<qsizetype>(length, 2)));
            break;
          }
          default: write(padded(seconds, std::min<qsizetype>(length, 2))); break;
        }
        break;
      }
      case TokenKind::Elapsed: {
        // Elapsed units count from serial 0 and do not wrap at a day: 1.5 under "[h]" shows 36.
        // Plain codes after it still show the time of day, so "[h]:mm" adds just the minutes past
        // the hour.
        const long long total = static_cast<long long>(totalSeconds);
        const long long amount = code[0] == u'h' ? total / 3600 : code[0] == u'm' ? total / 60 : total;
        write(padded(amount, code.size()));
        break;
      }
      case TokenKind::Slash: write(dateSeparator(locale_)); break;
      case TokenKind::AmPm: {
        const bool morning = hours < 12;
        if (code.size() == 3) {
          // "A/P" shows one of its own letters, so the case typed in the format is kept; the long
          // form takes the locale's words.
          const QChar letter = morning ? code[0] : code[2];
          write(QString(letter));
        } else {
          write(morning ? locale_.amText() : locale_.pmText());
        }
        break;
      }
      case TokenKind::FractionSeconds:
        // Units are padded on the left, so 5 hundredths read "05". Digits past the sixth are added
        // as zeros, and the text is cut to this token's own length in case another token asked for
        // more.
        write(QString(locale_.decimalPoint()) +
             (padded(units, fractionUsed) + QString(fractionDigits - fractionUsed, u'0'))
                 .left(code.size()));
        break;
      default: break;
    }
  }
  return finish();
}

// The sections of `code` that show numbers (not the text section).
struct ParsedFormat {
  QList<Section> numberSections;
  std::optional<Section> textSection;
};

// Sorts the sections by what they show; those past the fourth are ignored. The number sections
// keep their order, which is how renderNumberValue() tells positive, negative and zero apart.
ParsedFormat parseFormat(const QString& code) {
  ParsedFormat parsed;
  const QList<QString> parts = splitSections(code);
  for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
    Section section = readSection(parts[i]);
    // The fourth section is for texts by its place, even without an "@". An earlier one counts as
    // such if it has an "@" but no digits or date codes, as in "0;@". The first one found is kept.
    if (i == 3 || (section.hasText && !section.hasDigits && !section.isDate)) {
      if (!parsed.textSection) parsed.textSection = section;
      if (i == 3) break;
      if (parts.size() == 1) break;
      continue;
    }
    parsed.numberSections.append(section);
  }
  return parsed;
}

// A number section expects a magnitude, with the sign left to the caller; a date section can take
// a negative serial.
RenderedValue renderWith(const Section& section, double value, const QLocale& locale) {
  SectionRenderer renderer(section, locale);
  return section.isDate ? renderer.renderDate(value) : renderer.renderNumber(value);
}

RenderedValue renderNumberValue(double value, const QString& code, const QLocale& locale) {
  const ParsedFormat parsed = parseFormat(code);
  const QList<Section>& sections = parsed.numberSections;
  // A format such as "@" has no section for numbers, so the number shows as General.
  if (sections.isEmpty()) return {generalText(value, locale), -1, -1};

  const bool conditional = std::any_of(sections.begin(), sections.end(),
                                       [](const Section& s) { return s.condition.has_value(); });
  // One condition anywhere replaces the choice by sign: the sections are tried in order, and the
  // first without a condition takes whatever gets to it. Under "[>100]0;0" the value -7 fails the
  // first section and shows as "-7" through the second.
  if (conditional) {
    for (const Section& section : sections) {
      if (!section.condition) {
        RenderedValue shown = renderWith(section, std::fabs(value), locale);
        if (value < 0 && !section.isDate) shown.text.prepend(u'-');
        return shown;
      }
      if (section.condition->matches(value)) {
        // "[<0]" already says that the number is negative, so -2 shows as "2"; under "[<5]" it
        // shows as "-2".
        const bool dropSign = section.condition->onlyNegative();
        RenderedValue shown = renderWith(section, std::fabs(value), locale);
        if (value < 0 && !dropSign) shown.text.prepend(u'-');
        return shown;
      }
    }
    // Reached when each section has a condition and none matches.
    return {generalText(value, locale), -1, -1};
  }

  // The second section writes its own mark for a negative number: -5 under "0;(0)" shows as "(5)",
  // with no sign added.
  if (value < 0 && sections.size() >= 2) return renderWith(sections[1], -value, locale);
  if (value == 0 && sections.size() >= 3) return renderWith(sections[2], 0, locale);
  // A date section is left out here and gets the signed serial in the last line.
  if (value < 0 && !sections[0].isDate) {
    RenderedValue shown = renderWith(sections[0], -value, locale);
    // A negative number that rounds to nothing but zeros shows no sign.
    const bool allZero = std::all_of(shown.text.begin(), shown.text.end(), [](QChar c) {
      return !c.isDigit() || c == u'0';
    });
    if (!allZero) {
      // The sign goes before the first digit, after any leading literal.
      qsizetype at = 0;
      // Stopping at the decimal point too puts the sign before it in a text such as ".50". With a
      // "$" in front, -5 shows as "$-5.00".
      while (at < shown.text.size() && !shown.text[at].isDigit() &&
             shown.text[at] != QChar(locale.decimalPoint()[0])) {
        ++at;
      }
      shown.text.insert(at, u'-');
      // The inserted sign moves what follows it by one, and the fill position has to move along.
      if (shown.fillPosition >= at) ++shown.fillPosition;
    }
    return shown;
  }
  return renderWith(sections[0], value, locale);
}

}  // namespace

int formatColourIndex(const QString& name) {
  static const QHash<QString, int> kNames = {
      {QStringLiteral("black"), 0}, {QStringLiteral("white"), 1}, {QStringLiteral("red"), 2},
      {QStringLiteral("green"), 3}, {QStringLiteral("blue"), 4},  {QStringLiteral("yellow"), 5},
      {QStringLiteral("magenta"), 6}, {QStringLiteral("cyan"), 7}};
  // Names are matched without regard to case.
  const QString lower = name.toLower();
  const auto found = kNames.constFind(lower);
  if (found != kNames.constEnd()) return found.value();
  for (const QLatin1String prefix : {QLatin1String("color"), QLatin1String("colour")}) {
    if (!lower.startsWith(prefix)) continue;
    bool ok = false;
    const int number = lower.mid(prefix.size()).toInt(&ok);
    // The numbered form counts from 1 and the result from 0, so "Color3" gives 2, the same as
    // "Red".
    if (ok && number >= 1 && number <= 56) return number - 1;
  }
  return -1;
}

// Only numbers and texts go through the format; booleans and errors have a fixed text whatever the
// code says.
RenderedValue renderValue(const SheetValue& value, const QString& code, const QLocale& locale) {
  switch (value.kind) {
    case SheetValue::Kind::Empty: return {};
    case SheetValue::Kind::Boolean:
      return {value.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), -1, -1};
    case SheetValue::Kind::Error: return {sheetErrorText(value.error), -1, -1};
    case SheetValue::Kind::Number:
      // A file may carry the bits of an infinity or a NaN; no format shows those.
      if (!std::isfinite(value.number)) return {sheetErrorText(SheetError::Num), -1, -1};
      // General and an empty code skip the parsing; generalText() writes the minus sign itself.
      if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || code.isEmpty()) {
        return {generalText(value.number, locale), -1, -1};
      }
      return renderNumberValue(value.number, code, locale);
    case SheetValue::Kind::Text: {
      const ParsedFormat parsed = parseFormat(code);
      // A format without a section for texts leaves the text as it is.
      if (!parsed.textSection) return {value.text, -1, -1};
      return SectionRenderer(*parsed.textSection, locale).renderText(value.text);
    }
  }
  return {};
}

// The first number section decides for the whole format. "[h]:mm" counts as a date format, while
// "@" has no number section and does not.
bool isDateFormat(const QString& code) {
  const ParsedFormat parsed = parseFormat(code);
  return !parsed.numberSections.isEmpty() && parsed.numberSections.front().isDate;
}

// Noon on the first of January 2024 gives 45292.5. For an invalid date daysTo() returns 0, which
// leaves just the time part.
double serialFromDateTime(int year, int month, int day, int hours, int minutes, double seconds) {
  const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
  return days + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

NumberFormatTable::NumberFormatTable() {
  // Filling the list from 0 up makes a format's number its position in codes_, which the other
  // methods rely on.
  for (int i = 0; i < static_cast<int>(kBuiltIn.size()); ++i) codes_.append(builtInCode(i));
}

QString NumberFormatTable::builtInCode(int index) {
  if (index < 0 || index >= static_cast<int>(kBuiltIn.size())) return QString();
  const QString code = QString::fromUtf8(kBuiltIn[static_cast<std::size_t>(index)]);
  // Blank entries of the table read as General; an index outside the table gives a null string.
  return code.isEmpty() ? QStringLiteral("General") : code;
}

QString NumberFormatTable::shownCode(int index, const QLocale& locale) const {
  const QString stored = code(index);
  // The locale's date replaces the code only while the slot still holds the built-in one. A code
  // stored there by set() is shown as it stands.
  if (index < kFirstCustomFormat && stored == builtInCode(index)) {
    if (stored == QLatin1String("m/d/yyyy")) return localShortDate(locale);
    if (index == 22) return localShortDate(locale) + QStringLiteral(" h:mm");
  }
  return stored;
}

QString NumberFormatTable::code(int index) const {
  // Unknown numbers and the gaps left by set() both read as General, so a caller gets a usable
  // code; contains() tells whether the slot is really filled.
  if (index < 0 || index >= codes_.size() || codes_[index].isEmpty()) return QStringLiteral("General");
  return codes_[index];
}

bool NumberFormatTable::contains(int index) const {
  return index >= 0 && index < codes_.size() && !codes_[index].isEmpty();
}

int NumberFormatTable::add(const QString& code) {
  // A code already in the table, built-in ones included, gives back its number: "0.00" returns 2.
  const qsizetype found = codes_.indexOf(code);
  if (found >= 0) return static_cast<int>(found);
  // New codes start at kFirstCustomFormat even if the list is shorter, and set() then fills the
  // gap with empty entries.
  const int index = std::max(kFirstCustomFormat, static_cast<int>(codes_.size()));
  set(index, code);
  return index;
}

void NumberFormatTable::set(int index, const QString& code) {
  // Negative numbers are ignored. A number past the end grows the list, and the entries in between
  // stay empty.
  if (index < 0) return;
  while (codes_.size() <= index) codes_.append(QString());
  codes_[index] = code;
}

}  // namespace zentavo::spreadsheet
