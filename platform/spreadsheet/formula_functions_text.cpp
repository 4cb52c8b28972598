// Texts: FIND, SEARCH, REPLACE, SUBSTITUTE, PROPER, FIXED, TEXT and VALUE.
// Texts these build stay within the evaluator's text bound.
#include "platform/spreadsheet/formula_eval_detail.h"

#include "platform/spreadsheet/number_format.h"
#include "platform/spreadsheet/text_entry.h"


namespace zentavo::spreadsheet::eval_detail {
namespace {

// Texts and numbers of a call in one go: `kinds` says per argument 't' for
// a text and 'n' for a whole number; missing trailing arguments keep their
// defaults in the out lists.
bool readArgs(Evaluator& e, const Args& a, const char* kinds, std::vector<QString>* texts, std::vector<double>* numbers,
              SheetValue* error) {
  // One index serves for `kinds`, the arguments and both lists, so each list must be as long as
  // the highest position of its kind needs: for "ttn" the number is in numbers[2], not numbers[0].
  for (std::size_t i = 0; kinds[i] != 0 && i < a.size(); ++i) {
    // Skipping keeps the caller's default for an argument left out in the middle too, not just at
    // the end.
    if (a[i]->kind == FormulaNode::Kind::Missing)
      continue;
    const SheetValue value = e.scalarOf(*a[i]);
    if (kinds[i] == 't') {
      if (!Evaluator::toText(value, &(*texts)[i], error))
        return false;
    } else {
      if (!Evaluator::toNumber(value, &(*numbers)[i], error))
        return false;
      (*numbers)[i] = std::trunc((*numbers)[i]);
    }
  }
  return true;
}

// A text of exactly the maximum length still passes.
SheetValue boundedText(const QString& text) {
  return text.size() > kFormulaMaxTextLength ? errorValue(SheetError::Value) : SheetValue::fromText(text);
}

// FIND (exact, case counts) and SEARCH (case ignored, wildcards).
SheetValue findText(Evaluator& e, const Args& a, bool wildcards) {
  std::vector<QString> texts(3);
  // Only the third place is used: the search starts at character 1 unless told otherwise.
  std::vector<double> numbers{0, 0, 1};
  SheetValue error;
  if (!readArgs(e, a, "ttn", &texts, &numbers, &error))
    return error;
  const QString& wanted = texts[0];
  const QString& within = texts[1];
  const double start = numbers[2];
  // An empty text may also be looked for just past the end: in "abc" a start of 4 is allowed for
  // "" but is #VALUE! for "a".
  if (start < 1 || start > static_cast<double>(within.size()) + (wanted.isEmpty() ? 1 : 0))
    return errorValue(SheetError::Value);
  // Converted only after the range check, so the number is known to fit. Positions count from 1 in
  // formulas and from 0 in QString.
  const qsizetype from = static_cast<qsizetype>(start) - 1;
  if (wanted.isEmpty())
    return SheetValue::fromNumber(start);
  // Both searches give -1 when nothing is found, so a single test below covers them.
  qsizetype at = -1;
  if (wildcards)
    at = wildcardExpression(wanted, false).match(within, from).capturedStart();
  else
    at = within.indexOf(wanted, from, Qt::CaseSensitive);
  return at < 0 ? errorValue(SheetError::Value) : SheetValue::fromNumber(static_cast<double>(at) + 1);
}

// A number with `decimals` places and, unless `plain`, commas between the
// thousands, as the file format's programs write it in English.
QString fixedText(double number, int decimals, bool plain) {
  // Negative decimals are left to roundTo; the text itself can't have fewer than 0 places, hence
  // the separate `places`.
  const double rounded = roundTo(number, decimals, 0);
  const int places = std::max(decimals, 0);
  QString digits = QString::number(std::abs(rounded), 'f', places);
  if (!plain) {
    // Without decimals there is no point, and the groups are counted from the end of the digits.
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
      point = digits.size();
    // Going from right to left keeps the positions still to come valid. In "1234567.89" the point
    // is at 7, so commas go in at 4 and 1; in "123" the first position is 0 and the loop ends
    // without a leading comma.
    for (qsizetype at = point - 3; at > 0; at -= 3)
      digits.insert(at, QLatin1Char(','));
  }
  // The sign comes from the rounded number, so a small negative that rounds to zero is written
  // without a minus.
  return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

// A fixed locale makes TEXT and VALUE give the same result whatever the language of the user's
// system.
QLocale englishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

}  // namespace

// Translates the pattern character by character and escapes all that is no wildcard, so that a "."
// or "(" stands for itself. With `whole` the entire text must match, as lookups and conditions
// need; without it the match may lie anywhere, as SEARCH needs.
QRegularExpression wildcardExpression(const QString& pattern, bool whole) {
  QString expression;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    // "~*" becomes a literal star. A "~" at the very end has nothing to escape and falls through
    // to the last branch as an ordinary character.
    if (c == QLatin1Char('~') && i + 1 < pattern.size())
      expression += QRegularExpression::escape(QString(pattern[++i]));
    else if (c == QLatin1Char('?'))
      expression += QLatin1Char('.');
    else if (c == QLatin1Char('*'))
      expression += whole ? QStringLiteral(".*") : QStringLiteral(".*?");
    else
      expression += QRegularExpression::escape(QString(c));
  }
  // The dot option lets "?" and "*" match line breaks inside a cell's text as well.
  return QRegularExpression(whole ? QRegularExpression::anchoredPattern(expression) : expression,
                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

void addTextFunctions(FunctionTable& t) {
  using E = Evaluator;
  t.insert(QStringLiteral("FIND"), {2, 3, [](E& e, const Args& a) { return findText(e, a, false); }});
  t.insert(QStringLiteral("SEARCH"), {2, 3, [](E& e, const Args& a) { return findText(e, a, true); }});
  t.insert(QStringLiteral("REPLACE"), {4, 4, [](E& e, const Args& a) {
             std::vector<QString> texts(4);
             std::vector<double> numbers(4, 0);
             SheetValue error;
             if (!readArgs(e, a, "tnnt", &texts, &numbers, &error))
               return error;
             const double start = numbers[1];
             const double count = numbers[2];
             // A start left out keeps its default of 0 and is therefore #VALUE!.
             if (start < 1 || count < 0)
               return errorValue(SheetError::Value);
             QString text = texts[0];
             // The limits are applied while the numbers are still doubles, so a huge argument
             // can't overflow the conversion. A start past the end appends: "abc" from 10 with "x"
             // gives "abcx".
             const qsizetype from = static_cast<qsizetype>(std::min(start - 1, static_cast<double>(text.size())));
             // Depends on `from`: a count that reaches past the end stops at the last character.
             const qsizetype length = static_cast<qsizetype>(std::min(count, static_cast<double>(text.size() - from)));
             return boundedText(text.replace(from, length, texts[3]));
           }});
  t.insert(QStringLiteral("SUBSTITUTE"), {3, 4, [](E& e, const Args& a) {
             std::vector<QString> texts(4);
             std::vector<double> numbers(4, 0);
             SheetValue error;
             if (!readArgs(e, a, "tttn", &texts, &numbers, &error))
               return error;
             // Decided by whether the argument is there and not by its number, because a given 0
             // must be an error while a missing one means all occurrences.
             const bool every = a.size() < 4 || a[3]->kind == FormulaNode::Kind::Missing;
             if (!every && numbers[3] < 1)
               return errorValue(SheetError::Value);
             const QString& old = texts[1];
             QString text = texts[0];
             // An empty text is found at every position and has no length to step over, so the
             // loop below would never move on.
             if (old.isEmpty())
               return SheetValue::fromText(text);
             QString out;
             qsizetype from = 0;
             double seen = 0;
             // The search runs over the original text and resumes behind each find, so
             // replacements are not searched again and finds don't overlap: "aaa" holds "aa" once.
             for (qsizetype at = text.indexOf(old); at >= 0; at = text.indexOf(old, at + old.size())) {
               ++seen;
               // A find that is passed over leaves `from` alone, so its text is copied with the
               // next piece. For the second "-" of "a-b-c" replaced by "+", the piece copied is
               // "a-b" and the result "a-b+c".
               if (!every && seen != numbers[3])
                 continue;
               out += QStringView(text).mid(from, at - from);
               out += texts[2];
               from = at + old.size();
               // Checked inside the loop too, so that many replacements by a long text stop early
               // instead of building all of it first.
               if (out.size() > kFormulaMaxTextLength)
                 return errorValue(SheetError::Value);
               if (!every)
                 break;
             }
             // The rest after the last replacement, or the whole text when there was none.
             out += QStringView(text).mid(from);
             return boundedText(out);
           }});
  t.insert(QStringLiteral("PROPER"), {1, 1, [](E& e, const Args& a) {
             std::vector<QString> s;
             if (SheetValue error = textArgs(e, a, &s); !error.isEmpty())
               return error;
             // A letter after anything but a letter begins a word.
             QString out = s[0];
             // Starts as false so that the first letter is a capital. Digits and apostrophes end a
             // word as well: "it's 2nd" becomes "It'S 2Nd".
             bool afterLetter = false;
             for (QChar& c : out) {
               c = afterLetter ? c.toLower() : c.toUpper();
               afterLetter = c.isLetter();
             }
             return SheetValue::fromText(out);
           }});
  t.insert(QStringLiteral("FIXED"), {1, 3, [](E& e, const Args& a) {
             double number = 0;
             double decimals = 2;
             bool plain = false;
             SheetValue error;
             if (!Evaluator::toNumber(e.scalarOf(*a[0]), &number, &error))
               return error;
             if (a.size() > 1 && a[1]->kind != FormulaNode::Kind::Missing &&
                 !Evaluator::toNumber(e.scalarOf(*a[1]), &decimals, &error))
               return error;
             if (a.size() > 2 && a[2]->kind != FormulaNode::Kind::Missing &&
                 !Evaluator::toBoolean(e.scalarOf(*a[2]), &plain, &error))
               return error;
             // Cut to a whole number before the limit is tested, so 127.9 passes as 127.
             decimals = std::trunc(decimals);
             if (decimals > 127)
               return errorValue(SheetError::Value);
             // The lower bound keeps the conversion to int in range for very large negative
             // arguments.
             return boundedText(fixedText(number, static_cast<int>(std::max(decimals, -308.0)), plain));
           }});
  t.insert(QStringLiteral("TEXT"), {2, 2, [](E& e, const Args& a) {
             const SheetValue value = e.scalarOf(*a[0]);
             if (value.kind == SheetValue::Kind::Error)
               return value;
             QString code;
             SheetValue error;
             if (!Evaluator::toText(e.scalarOf(*a[1]), &code, &error))
               return error;
             // An empty format shows nothing, so the value isn't rendered at all.
             if (code.isEmpty())
               return SheetValue::fromText(QString());
             // A number typed as text is formatted as the number.
             SheetValue shown = value;
             double number = 0;
             // A text that doesn't read as a number goes to renderValue unchanged, as a text.
             if (value.kind == SheetValue::Kind::Text && textToNumber(value.text, &number))
               shown = SheetValue::fromNumber(number);
             if (value.isEmpty())
               shown = SheetValue::fromNumber(0);
             return boundedText(renderValue(shown, code, englishLocale()).text);
           }});
  t.insert(QStringLiteral("VALUE"), {1, 1, [](E& e, const Args& a) {
             const SheetValue value = e.scalarOf(*a[0]);
             // Only a text goes on to be parsed; the other kinds are settled here, and a truth
             // value does not count as 1 or 0.
             switch (value.kind) {
               case SheetValue::Kind::Error: return value;
               case SheetValue::Kind::Number: return value;
               case SheetValue::Kind::Empty: return SheetValue::fromNumber(0);
               case SheetValue::Kind::Boolean: return errorValue(SheetError::Value);
               case SheetValue::Kind::Text: break;
             }
             // What the text would be when typed into a cell: numbers,
             // percentages, amounts, dates and times.
             NumberFormatTable formats;
             // readEntry needs a format table to work with; this one lives only for the call,
             // since just the value is wanted and not the format that the entry implies.
             const EnteredCell entered = readEntry(value.text.trimmed(), kGeneralFormat, englishLocale(), &formats);
             // An entry that turns out to be a formula, a truth value or plain text is refused.
             if (entered.formula.isEmpty() && entered.value.kind == SheetValue::Kind::Number)
               return entered.value;
             return errorValue(SheetError::Value);
           }});
}

}  // namespace zentavo::spreadsheet::eval_detail
