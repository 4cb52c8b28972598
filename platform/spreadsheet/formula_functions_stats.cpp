// Statistics and sums with conditions: AVERAGEA, MEDIAN, STDEV, VAR,
// COUNTIF, SUMIF, SUMPRODUCT, and the rounding to a multiple (CEILING,
// FLOOR) and the annuity payment (PMT).
#include "platform/spreadsheet/formula_eval_detail.h"


namespace zentavo::spreadsheet::eval_detail {
namespace {

// The sample variance, in two passes for accuracy; false for fewer than
// two values.
bool sampleVariance(const std::vector<double>& n, double* variance) {
  // With one value the divisor n - 1 below would be 0, so the callers turn this false into
  // #DIV/0!; *variance is then left as it was.
  if (n.size() < 2)
    return false;
  double mean = 0;
  for (double x : n)
    mean += x;
  mean /= static_cast<double>(n.size());
  // The second pass needs the finished mean. For 2, 4 and 6 the mean is 4, the squares add up to 8
  // and the variance is 8 / 2 = 4.
  double squares = 0;
  for (double x : n)
    squares += (x - mean) * (x - mean);
  *variance = squares / static_cast<double>(n.size() - 1);
  return true;
}

// The condition of COUNTIF and SUMIF: an optional comparison in front of
// a value; a text value compares texts without case and with the
// wildcards "?", "*" and "~", a number compares numbers (and texts that
// read as that number).
class Criterion {
 public:
  explicit Criterion(const SheetValue& given) {
    // A condition that is not a text has no operator, so matches() tests it for equality. An empty
    // one becomes 0 and therefore finds zeros, not blank cells.
    if (given.kind != SheetValue::Kind::Text) {
      value_ = given.isEmpty() ? SheetValue::fromNumber(0) : given;
      return;
    }
    QString text = given.text;
    // The two-character operators must stand before their first characters: with "<" tried first,
    // "<=5" would be split into "<" and the text "=5".
    static const char* const kOperators[] = {"<=", ">=", "<>", "<", ">", "="};
    for (const char* op : kOperators) {
      if (text.startsWith(QLatin1String(op))) {
        op_ = QString::fromLatin1(op);
        text = text.mid(op_.size());
        break;
      }
    }
    // What is left after the operator gets a kind of its own, tried in the order number, truth
    // value, error, text. ">=10" ends as the operator ">=" and the number 10.
    double number = 0;
    if (textToNumber(text, &number)) {
      value_ = SheetValue::fromNumber(number);
    } else if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
               text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
      // Only the two words get here, so a length of 4 means TRUE.
      value_ = SheetValue::fromBoolean(text.size() == 4);
    } else {
      // The starting value of `error` is used only as a target for the parser; when it refuses the
      // text, the condition stays a text.
      SheetError error = SheetError::Null;
      value_ = parseSheetError(text, &error) ? SheetValue::fromError(error) : SheetValue::fromText(text);
    }
    // Wildcards count only where equality is asked. With "<", "<=", ">" or ">=" a text goes
    // through compareValues instead.
    byPattern_ = value_.kind == SheetValue::Kind::Text &&
                 (op_.isEmpty() || op_ == QLatin1String("=") || op_ == QLatin1String("<>"));
    // `text` has lost its operator by now. The expression is built once here because matches()
    // runs for every tested cell.
    if (byPattern_)
      pattern_ = wildcardExpression(text, true);
  }

  bool matches(const SheetValue& cell) const {
    const bool negated = op_ == QLatin1String("<>");
    if (byPattern_) {
      // An empty condition asks for cells that show nothing, "=" alone for
      // empty cells only, and "<>" alone for cells that are not empty.
      if (value_.text.isEmpty()) {
        // An empty text cell is blank for the condition "" but not for "=", so it also passes
        // "<>", which is the exact opposite of "=".
        const bool blank = cell.isEmpty() || (op_.isEmpty() && cell.kind == SheetValue::Kind::Text && cell.text.isEmpty());
        return negated != blank;
      }
      // A cell that is not a text can't equal a pattern: the number 5 fails "a*" and passes
      // "<>a*", and so does an empty cell.
      const bool equal = cell.kind == SheetValue::Kind::Text && pattern_.match(cell.text).hasMatch();
      return negated != equal;
    }
    SheetValue candidate = cell;
    double number = 0;
    // A text such as "5" is read as a number only for an equality test; for the other operators it
    // stays a text and falls under the kind check below.
    if (value_.kind == SheetValue::Kind::Number && cell.kind == SheetValue::Kind::Text &&
        (op_.isEmpty() || op_ == QLatin1String("=")) && textToNumber(cell.text, &number))
      candidate = SheetValue::fromNumber(number);
    // Values of different kinds are unequal and have no order, so only "<>" accepts them. A
    // condition of 0 thus passes over empty cells, and ">0" passes over texts.
    if (candidate.kind != value_.kind)
      return negated;
    const int order = compareValues(candidate, value_);
    if (op_.isEmpty() || op_ == QLatin1String("="))
      return order == 0;
    if (negated)
      return order != 0;
    if (op_ == QLatin1String("<"))
      return order < 0;
    if (op_ == QLatin1String("<="))
      return order <= 0;
    if (op_ == QLatin1String(">"))
      return order > 0;
    // The constructor sets no operator beyond the six in its list, so ">=" is the one left.
    return order >= 0;
  }

 private:
  // Empty when the condition had no operator, which matches() treats as "=".
  QString op_;
  SheetValue value_;
  bool byPattern_ = false;
  // Set only when byPattern_ is true; matches() must not consult it otherwise.
  QRegularExpression pattern_;
};

// The one rectangle of a reference argument, or false with #VALUE!.
bool rectangleArg(Evaluator& e, const FormulaNode& node, Area* area, SheetValue* error) {
  // Evaluated as an operand, not as a scalar, because the caller needs the position of the cells
  // and not just a value.
  const Operand operand = e.eval(node);
  if (!operand.isReference() || operand.areas.size() != 1 || operand.areas[0].firstPage != operand.areas[0].lastPage) {
    *error = operand.value.kind == SheetValue::Kind::Error ? operand.value : errorValue(SheetError::Value);
    return false;
  }
  *area = operand.areas[0];
  // One factor is widened before the multiplication, so that the product of a very large rectangle
  // is not cut to an int before it is compared with the limit.
  const long long cells = static_cast<long long>(area->rect.right - area->rect.left + 1) *
                          (area->rect.bottom - area->rect.top + 1);
  if (cells > kFormulaMaxRangeCells) {
    *error = errorValue(SheetError::Value);
    return false;
  }
  return true;
}

// COUNTIF (sum false) and SUMIF: the sum range, when given, is read in the
// shape of the tested one from its own first cell.
SheetValue conditional(Evaluator& e, const Args& a, bool sum) {
  SheetValue error;
  Area tested;
  if (!rectangleArg(e, *a[0], &tested, &error))
    return error;
  const SheetValue given = e.scalarOf(*a[1]);
  // An error as the condition is the result itself. To look for error cells, the condition has to
  // be a text that names the error.
  if (given.kind == SheetValue::Kind::Error)
    return given;
  const Criterion criterion(given);
  // Without a sum range, the cells that pass the test are themselves added up.
  Area summed = tested;
  if (sum && a.size() > 2 && a[2]->kind != FormulaNode::Kind::Missing) {
    Area other;
    if (!rectangleArg(e, *a[2], &other, &error))
      return error;
    summed.firstPage = summed.lastPage = other.firstPage;
    // Only the first cell of the given range matters. With A1:A3 tested and C5:D9 given, the cells
    // added are C5:C7.
    summed.rect = {other.rect.left, other.rect.top, other.rect.left + (tested.rect.right - tested.rect.left),
                   other.rect.top + (tested.rect.bottom - tested.rect.top)};
  }
  double total = 0;
  // Row and column are offsets from 0, so one pair addresses both the tested cell and its partner
  // in the sum range.
  for (int row = 0; row <= tested.rect.bottom - tested.rect.top; ++row) {
    for (int column = 0; column <= tested.rect.right - tested.rect.left; ++column) {
      if (!criterion.matches(e.cellValue(tested.firstPage, tested.rect.left + column, tested.rect.top + row)))
        continue;
      // COUNTIF is done with the cell here and doesn't read its value a second time.
      if (!sum) {
        ++total;
        continue;
      }
      const SheetValue value = e.cellValue(summed.firstPage, summed.rect.left + column, summed.rect.top + row);
      // Reached only for cells whose partner passed the condition, so an error beside a cell that
      // failed it doesn't spoil the sum.
      if (value.kind == SheetValue::Kind::Error)
        return value;
      if (value.kind == SheetValue::Kind::Number)
        total += value.number;
    }
  }
  return numberValue(total);
}

// CEILING (up) and FLOOR: to a whole number of steps of the significance.
SheetValue multiple(double number, double significance, bool up) {
  // Tested before the significance, so that 0 gives 0 whatever the step is, even a step of 0.
  if (number == 0)
    return SheetValue::fromNumber(0);
  // Has to come before the division by the significance below.
  if (significance == 0)
    return up ? SheetValue::fromNumber(0) : errorValue(SheetError::DivZero);
  // The reverse mix is allowed: -2.5 with a step of 2 is -1.25 steps, which CEILING takes to -1
  // and so -2, and FLOOR to -2 and so -4.
  if (number > 0 && significance < 0)
    return errorValue(SheetError::Num);
  // 15 significant digits first, so that 2.1/0.1 counts as 21.
  const double steps = QString::number(number / significance, 'g', 15).toDouble();
  // With both negative the count of steps is positive, so up goes away
  // from zero and down towards it.
  return numberValue((up ? std::ceil(steps) : std::floor(steps)) * significance);
}

}  // namespace

void addStatisticalFunctions(FunctionTable& t) {
  using E = Evaluator;
  t.insert(QStringLiteral("AVERAGEA"), {1, 30, [](E& e, const Args& a) {
             double total = 0;
             double count = 0;
             SheetValue error;
             for (const auto& arg : a) {
               // A missing argument neither adds to the total nor counts as a value.
               if (arg->kind == FormulaNode::Kind::Missing)
                 continue;
               const Operand operand = e.eval(*arg);
               if (operand.isReference()) {
                 bool failed = false;
                 // The walk can fail in two ways: forEachCell reports a failure of its own, or the
                 // callback meets an error cell and sets `failed`. Both leave the value to return
                 // in `error`.
                 if (!e.forEachCell(
                         operand,
                         [&](const SheetValue& v) {
                           // An empty cell returns early and is not counted, while a text breaks
                           // out and is counted as 0. The cells 4, TRUE, "x" and an empty one give
                           // 5 / 3.
                           switch (v.kind) {
                             case SheetValue::Kind::Empty: return true;
                             case SheetValue::Kind::Number: total += v.number; break;
                             case SheetValue::Kind::Boolean: total += v.truth ? 1 : 0; break;
                             case SheetValue::Kind::Text: break;
                             case SheetValue::Kind::Error:
                               error = v;
                               failed = true;
                               return false;
                           }
                           ++count;
                           return true;
                         },
                         &error) ||
                     failed)
                   return error;
                 continue;
               }
               double number = 0;
               // A value given directly must convert to a number; a text that does not is an error
               // here, while a text in a cell counts as 0.
               if (!Evaluator::toNumber(operand.value, &number, &error))
                 return error;
               total += number;
               ++count;
             }
             return count == 0 ? errorValue(SheetError::DivZero) : numberValue(total / count);
           }});
  t.insert(QStringLiteral("MEDIAN"), {1, 30, [](E& e, const Args& a) {
             // The list is taken by value because sorting reorders it.
             return aggregate(e, a, [](std::vector<double> n) {
               if (n.empty())
                 return errorValue(SheetError::Num);
               std::sort(n.begin(), n.end());
               // In a sorted list of even length the two middle values are half - 1 and half: 1,
               // 3, 5, 9 gives (3 + 5) / 2 = 4. For 1, 3, 9 half is 1 and the median is 3.
               const std::size_t half = n.size() / 2;
               return numberValue(n.size() % 2 ? n[half] : (n[half - 1] + n[half]) / 2);
             });
           }});
  t.insert(QStringLiteral("VAR"), {1, 30, [](E& e, const Args& a) {
             return aggregate(e, a, [](const std::vector<double>& n) {
               double variance = 0;
               return sampleVariance(n, &variance) ? numberValue(variance) : errorValue(SheetError::DivZero);
             });
           }});
  t.insert(QStringLiteral("STDEV"), {1, 30, [](E& e, const Args& a) {
             return aggregate(e, a, [](const std::vector<double>& n) {
               double variance = 0;
               return sampleVariance(n, &variance) ? numberValue(std::sqrt(variance)) : errorValue(SheetError::DivZero);
             });
           }});
  t.insert(QStringLiteral("COUNTIF"), {2, 2, [](E& e, const Args& a) { return conditional(e, a, false); }});
  t.insert(QStringLiteral("SUMIF"), {2, 3, [](E& e, const Args& a) { return conditional(e, a, true); }});
  t.insert(QStringLiteral("SUMPRODUCT"), {1, 30, [](E& e, const Args& a) {
             // Every argument a rectangle of one shape (or one value);
             // anything but a number counts as 0.
             std::vector<std::vector<SheetValue>> arrays;
             // -1 means that no shape is known yet, so the first argument sets it and each later
             // one must agree.
             int rows = -1;
             int columns = -1;
             for (const auto& arg : a) {
               const Operand operand = e.eval(*arg);
               std::vector<SheetValue> values;
               // A single value has the shape 1 by 1, so it goes together only with other single
               // values or one-cell ranges; it is not spread over a larger range.
               int r = 1;
               int c = 1;
               if (operand.isReference()) {
                 if (operand.areas.size() != 1 || operand.areas[0].firstPage != operand.areas[0].lastPage)
                   return errorValue(SheetError::Value);
                 const Area& area = operand.areas[0];
                 r = area.rect.bottom - area.rect.top + 1;
                 c = area.rect.right - area.rect.left + 1;
                 SheetValue error;
                 // Cells are paired by index later on, which relies on forEachCell handing over
                 // every cell, empty ones too, in the same order for rectangles of one shape.
                 if (!e.forEachCell(operand, [&](const SheetValue& v) { values.push_back(v); return true; }, &error))
                   return error;
               } else {
                 values.push_back(operand.value);
               }
               if (rows >= 0 && (r != rows || c != columns))
                 return errorValue(SheetError::Value);
               rows = r;
               columns = c;
               arrays.push_back(std::move(values));
             }
             double total = 0;
             // The shape check has made all lists equally long, so the first one's size serves for
             // all. The ranges 1, 2 and 3, 4 give 1 * 3 + 2 * 4 = 11.
             for (std::size_t i = 0; i < arrays[0].size(); ++i) {
               double product = 1;
               for (const auto& values : arrays) {
                 const SheetValue& v = values[i];
                 // An error wins even when another factor at the same position is 0.
                 if (v.kind == SheetValue::Kind::Error)
                   return v;
                 product *= v.kind == SheetValue::Kind::Number ? v.number : 0;
               }
               total += product;
             }
             return numberValue(total);
           }});
  t.insert(QStringLiteral("CEILING"), {2, 2, [](E& e, const Args& a) {
             return binary(e, a, 1, [](double x, double s) { return multiple(x, s, true); });
           }});
  t.insert(QStringLiteral("FLOOR"), {2, 2, [](E& e, const Args& a) {
             return binary(e, a, 1, [](double x, double s) { return multiple(x, s, false); });
           }});
  t.insert(QStringLiteral("PMT"), {3, 5, [](E& e, const Args& a) {
             std::vector<double> n;
             SheetValue error;
             if (!numberArgs(e, a, &n, &error))
               return error;
             // Pads the list with zeros so that the future value and the due flag can be read when
             // they were not given.
             n.resize(5, 0);
             const double rate = n[0];
             const double periods = n[1];
             const double present = n[2];
             const double future = n[3];
             // Any number but 0 means payment at the start of a period.
             const double due = n[4] != 0 ? 1 : 0;
             // Both formulas below would divide by zero without periods: the first directly, the
             // second because growth would be 1.
             if (periods == 0)
               return errorValue(SheetError::Num);
             // At a rate of 0 growth is 1 and the general formula would divide by zero, so the
             // amounts are simply spread over the periods.
             if (rate == 0)
               return numberValue(-(present + future) / periods);
             // A rate of 0.1 over 2 periods on 1000 has a growth of 1.21 and gives -(0.1 * 1210) /
             // 0.21, about -576.19. With payment at the start this is divided by 1.1, about
             // -523.81.
             const double growth = std::pow(1 + rate, periods);
             return numberValue(-(rate * (future + present * growth)) / ((1 + rate * due) * (growth - 1)));
           }});
}

}  // namespace zentavo::spreadsheet::eval_detail
