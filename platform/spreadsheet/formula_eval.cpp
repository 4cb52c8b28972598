// The evaluator: a walk over the tree giving either one value or a list of
// rectangles (a reference), and the table of the functions it calculates.
#include "platform/spreadsheet/formula_eval.h"

#include "platform/spreadsheet/formula_builtins.h"
#include "platform/spreadsheet/formula_eval_detail.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <bit>
#include <cmath>
#include <numbers>

namespace zentavo::spreadsheet {
namespace eval_detail {

// Builds a one-area operand and reads no cell. A formula that names no page means the page it
// stands on, place_.page; a page name the book lacks gives #REF!.
Operand Evaluator::reference(const FormulaNode& node) const {
  Area area;
  area.firstPage = place_.page;
  if (!node.firstPage.isEmpty()) {
    area.firstPage = book_.pageIndex(node.firstPage);
    if (area.firstPage < 0)
      return fromValue(errorValue(SheetError::Ref));
  }
  area.lastPage = area.firstPage;
  if (!node.lastPage.isEmpty()) {
    area.lastPage = book_.pageIndex(node.lastPage);
    if (area.lastPage < 0)
      return fromValue(errorValue(SheetError::Ref));
    // The page names may come in either order. From here on firstPage <= lastPage holds, as left
    // <= right and top <= bottom do for the rectangle below: a reference from B5 to A1 covers
    // columns A to B and rows 1 to 5.
    if (area.lastPage < area.firstPage)
      std::swap(area.firstPage, area.lastPage);
  }
  area.rect = {std::min(node.first.column, node.last.column), std::min(node.first.row, node.last.row),
               std::max(node.first.column, node.last.column), std::max(node.first.row, node.last.row)};
  Operand operand;
  operand.areas.push_back(area);
  return operand;
}

// The first defined name that matches without regard to case and lies on an existing page wins. A
// match whose page number is out of range is passed over and the search goes on, so it ends as
// #NAME? when no other name fits.
Operand Evaluator::name(const FormulaNode& node) const {
  for (const SheetName& defined : book_.names()) {
    if (defined.name.compare(node.text, Qt::CaseInsensitive) == 0 && defined.page >= 0 &&
        defined.page < book_.pageCount()) {
      Operand operand;
      operand.areas.push_back({defined.page, defined.page, defined.range});
      return operand;
    }
  }
  return fromValue(errorValue(SheetError::Name));
}


// Works in three stages: operators on references, operators with one operand, then operators with
// two values. References must come first, because scalarOf() in the later stages reduces an
// operand to one value and its rectangles would be lost.
Operand Evaluator::operation(const FormulaNode& node) {
  const FormulaOp op = node.op;
  // Goes through eval() and not scalarOf(), so a reference in parentheses is still a reference and
  // can be an operand of a union or an argument that needs cells.
  if (op == FormulaOp::Parens)
    return eval(*node.args[0]);
  if (op == FormulaOp::Union || op == FormulaOp::Range || op == FormulaOp::Intersect) {
    Operand left = eval(*node.args[0]);
    Operand right = eval(*node.args[1]);
    // Both sides are already evaluated, but the left one is judged first. An operand that is an
    // error passes that error on; any other plain value gives #VALUE!.
    if (!left.isReference())
      return fromValue(left.value.kind == SheetValue::Kind::Error ? left.value : errorValue(SheetError::Value));
    if (!right.isReference())
      return fromValue(right.value.kind == SheetValue::Kind::Error ? right.value : errorValue(SheetError::Value));
    if (op == FormulaOp::Union) {
      // The areas are joined without removing overlaps, so a cell that lies in both operands is
      // held twice in the list.
      left.areas.insert(left.areas.end(), right.areas.begin(), right.areas.end());
      return left;
    }
    // Range and intersection are worked out on one rectangle a side, so a union as operand gives
    // #VALUE!, and so do operands on different pages.
    if (left.areas.size() != 1 || right.areas.size() != 1)
      return fromValue(errorValue(SheetError::Value));
    const Area& a = left.areas[0];
    const Area& b = right.areas[0];
    if (a.firstPage != b.firstPage || a.lastPage != b.lastPage)
      return fromValue(errorValue(SheetError::Value));
    Area result = a;
    if (op == FormulaOp::Range) {
      // The smallest rectangle around both operands: A1:B2 and D4 together give A1:D4.
      result.rect = {std::min(a.rect.left, b.rect.left), std::min(a.rect.top, b.rect.top),
                     std::max(a.rect.right, b.rect.right), std::max(a.rect.bottom, b.rect.bottom)};
    } else {
      // Rectangles with no common cell give #NULL!. The test must come before the corners are
      // computed, which would otherwise yield a rectangle with its sides crossed. A1:C3 and B2:D4
      // share B2:C3.
      if (!a.rect.intersects(b.rect))
        return fromValue(errorValue(SheetError::Null));
      result.rect = {std::max(a.rect.left, b.rect.left), std::max(a.rect.top, b.rect.top),
                     std::min(a.rect.right, b.rect.right), std::min(a.rect.bottom, b.rect.bottom)};
    }
    Operand operand;
    operand.areas.push_back(result);
    return operand;
  }

  SheetValue error;
  if (op == FormulaOp::Negate || op == FormulaOp::Plus || op == FormulaOp::Percent) {
    const SheetValue value = scalarOf(*node.args[0]);
    // A leading plus does no conversion: text stays text and an error stays that error. Negation
    // and percent do convert, so 50% becomes 0.5.
    if (op == FormulaOp::Plus)
      return fromValue(value);
    double number = 0;
    if (!toNumber(value, &number, &error))
      return fromValue(error);
    return fromValue(numberValue(op == FormulaOp::Negate ? -number : number / 100));
  }

  // Both operands are evaluated before either is checked. If both are errors, the left one is the
  // result.
  const SheetValue left = scalarOf(*node.args[0]);
  const SheetValue right = scalarOf(*node.args[1]);
  if (left.kind == SheetValue::Kind::Error)
    return fromValue(left);
  if (right.kind == SheetValue::Kind::Error)
    return fromValue(right);
  switch (op) {
    case FormulaOp::Equal: return fromValue(SheetValue::fromBoolean(compareValues(left, right) == 0));
    case FormulaOp::NotEqual: return fromValue(SheetValue::fromBoolean(compareValues(left, right) != 0));
    case FormulaOp::Less: return fromValue(SheetValue::fromBoolean(compareValues(left, right) < 0));
    case FormulaOp::LessEqual: return fromValue(SheetValue::fromBoolean(compareValues(left, right) <= 0));
    case FormulaOp::Greater: return fromValue(SheetValue::fromBoolean(compareValues(left, right) > 0));
    case FormulaOp::GreaterEqual: return fromValue(SheetValue::fromBoolean(compareValues(left, right) >= 0));
    // Neither operand is an error at this point. The combined length is tested before the texts
    // are joined, so a result that is too long is never built; it gives #VALUE!.
    case FormulaOp::Concat: {
      QString a;
      QString b;
      toText(left, &a, &error);
      toText(right, &b, &error);
      if (a.size() + b.size() > kFormulaMaxTextLength)
        return fromValue(errorValue(SheetError::Value));
      return fromValue(SheetValue::fromText(a + b));
    }
    default: break;
  }
  double a = 0;
  double b = 0;
  // The left operand is converted first and a failure stops there, so the error returned belongs
  // to the leftmost operand that is no number.
  if (!toNumber(left, &a, &error) || !toNumber(right, &b, &error))
    return fromValue(error);
  switch (op) {
    case FormulaOp::Add: return fromValue(numberValue(a + b));
    case FormulaOp::Subtract: return fromValue(numberValue(a - b));
    case FormulaOp::Multiply: return fromValue(numberValue(a * b));
    case FormulaOp::Divide:
      return fromValue(b == 0 ? errorValue(SheetError::DivZero) : numberValue(a / b));
    case FormulaOp::Power:
      // std::pow gives 1 for zero to the power zero and infinity for zero to a negative power, so
      // both cases need their own error before the call.
      if (a == 0 && b == 0)
        return fromValue(errorValue(SheetError::Num));
      if (a == 0 && b < 0)
        return fromValue(errorValue(SheetError::DivZero));
      return fromValue(numberValue(std::pow(a, b)));
    default: break;
  }
  // Reached only by an operator that none of the stages above handles.
  return fromValue(errorValue(SheetError::Value));
}


// Built once, on the first call, and then shared unchanged. Each entry holds the least and the
// most arguments, -1 for no upper limit of its own, and the code that calculates it. That code
// gets the argument nodes unevaluated and decides itself which to evaluate and whether as a value
// or a reference. Keys are upper case and looked up exactly as written.
const QHash<QString, FunctionEntry>& functionTable() {
  static const QHash<QString, FunctionEntry> table = [] {
    QHash<QString, FunctionEntry> t;
    using E = Evaluator;
    t.insert(QStringLiteral("SUM"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 double s = 0;
                 for (double x : n) s += x;
                 return numberValue(s);
               });
             }});
    t.insert(QStringLiteral("PRODUCT"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 // Starting from 1 would make a product of no numbers 1; the result for that case
                 // is 0.
                 double s = n.empty() ? 0 : 1;
                 for (double x : n) s *= x;
                 return numberValue(s);
               });
             }});
    t.insert(QStringLiteral("AVERAGE"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 // Without numbers there is nothing to divide by, so the result is #DIV/0! and not
                 // 0.
                 if (n.empty()) return errorValue(SheetError::DivZero);
                 double s = 0;
                 for (double x : n) s += x;
                 return numberValue(s / static_cast<double>(n.size()));
               });
             }});
    t.insert(QStringLiteral("MIN"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 // The test for an empty list is needed: min_element would return the end
                 // iterator, which must not be read. MIN and MAX of no numbers are 0.
                 return SheetValue::fromNumber(n.empty() ? 0 : *std::min_element(n.begin(), n.end()));
               });
             }});
    t.insert(QStringLiteral("MAX"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 return SheetValue::fromNumber(n.empty() ? 0 : *std::max_element(n.begin(), n.end()));
               });
             }});
    // Makes both COUNT (all false) and COUNTA (all true). A cell in a reference is judged by its
    // kind, so COUNT takes number cells only; a value given directly is judged by whether
    // toNumber() can convert it. Arguments left empty are skipped by both.
    auto counter = [](bool all) {
      return [all](E& e, const Args& args) {
        double count = 0;
        SheetValue error;
        for (const auto& arg : args) {
          if (arg->kind == FormulaNode::Kind::Missing)
            continue;
          const Operand operand = e.eval(*arg);
          if (operand.isReference()) {
            if (!e.forEachCell(
                    operand,
                    [&](const SheetValue& v) {
                      if (all ? !v.isEmpty() : v.kind == SheetValue::Kind::Number)
                        ++count;
                      return true;
                    },
                    &error))
              return error;
            continue;
          }
          double number = 0;
          // A direct value that can't be converted is just not counted; its error is dropped and
          // does not become the result of COUNT.
          SheetValue ignored;
          if (all ? !operand.value.isEmpty() : E::toNumber(operand.value, &number, &ignored))
            ++count;
        }
        return SheetValue::fromNumber(count);
      };
    };
    t.insert(QStringLiteral("COUNT"), {1, -1, counter(false)});
    t.insert(QStringLiteral("COUNTA"), {1, -1, counter(true)});
    t.insert(QStringLiteral("COUNTBLANK"), {1, 1, [](E& e, const Args& a) {
               const Operand operand = e.eval(*a[0]);
               if (!operand.isReference())
                 return errorValue(SheetError::Value);
               double count = 0;
               SheetValue error;
               if (!e.forEachCell(
                       operand,
                       [&](const SheetValue& v) {
                         // A cell holding empty text counts as blank here, although COUNTA counts
                         // it as filled.
                         if (v.isEmpty() || (v.kind == SheetValue::Kind::Text && v.text.isEmpty()))
                           ++count;
                         return true;
                       },
                       &error))
                 return error;
               return SheetValue::fromNumber(count);
             }});
    t.insert(QStringLiteral("ABS"), {1, 1, [](E& e, const Args& a) {
               return unary(e, a, [](double x) { return numberValue(std::abs(x)); });
             }});
    t.insert(QStringLiteral("INT"), {1, 1, [](E& e, const Args& a) {
               // Floor goes down for negative numbers as well: INT(-2.5) is -3, not -2.
               return unary(e, a, [](double x) { return numberValue(std::floor(x)); });
             }});
    t.insert(QStringLiteral("SIGN"), {1, 1, [](E& e, const Args& a) {
               return unary(e, a, [](double x) { return SheetValue::fromNumber(x > 0 ? 1 : x < 0 ? -1 : 0); });
             }});
    t.insert(QStringLiteral("SQRT"), {1, 1, [](E& e, const Args& a) {
               return unary(e, a, [](double x) { return x < 0 ? errorValue(SheetError::Num) : numberValue(std::sqrt(x)); });
             }});
    t.insert(QStringLiteral("EXP"), {1, 1, [](E& e, const Args& a) {
               return unary(e, a, [](double x) { return numberValue(std::exp(x)); });
             }});
    t.insert(QStringLiteral("LN"), {1, 1, [](E& e, const Args& a) {
               return unary(e, a, [](double x) { return x <= 0 ? errorValue(SheetError::Num) : numberValue(std::log(x)); });
             }});
    t.insert(QStringLiteral("LOG10"), {1, 1, [](E& e, const Args& a) {
               return unary(e, a, [](double x) { return x <= 0 ? errorValue(SheetError::Num) : numberValue(std::log10(x)); });
             }});
    t.insert(QStringLiteral("LOG"), {1, 2, [](E& e, const Args& a) {
               // The 10 is the base used when the second argument is left out. With both given,
               // LOG(8,2) is ln 8 / ln 2 = 3.
               return binary(e, a, 10, [](double x, double base) {
                 if (x <= 0 || base <= 0) return errorValue(SheetError::Num);
                 // The logarithm of base 1 is 0 and would be the divisor, hence #DIV/0!. The range
                 // test above comes first, so LOG(-1,1) gives #NUM!.
                 if (base == 1) return errorValue(SheetError::DivZero);
                 return numberValue(std::log(x) / std::log(base));
               });
             }});
    // Dates are days from 30 December 1899, the time of day a fraction.
    t.insert(QStringLiteral("TODAY"), {0, 0, [](E&, const Args&) {
               return SheetValue::fromNumber(static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
             }});
    t.insert(QStringLiteral("NOW"), {0, 0, [](E&, const Args&) {
               // The clock is read once and both parts come from that reading. Two readings around
               // midnight could join one day's date to another day's time.
               const QDateTime now = QDateTime::currentDateTime();
               const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date()));
               // The divisor is the number of milliseconds in a day, so noon adds 0.5 to the day
               // number.
               return SheetValue::fromNumber(days + now.time().msecsSinceStartOfDay() / 86'400'000.0);
             }});
    t.insert(QStringLiteral("RAND"), {0, 0, [](E&, const Args&) {
               // The number is at least 0 and below 1.
               return SheetValue::fromNumber(QRandomGenerator::global()->generateDouble());
             }});
    t.insert(QStringLiteral("PI"), {0, 0, [](E&, const Args&) { return SheetValue::fromNumber(std::numbers::pi); }});
    t.insert(QStringLiteral("MOD"), {2, 2, [](E& e, const Args& a) {
               return binary(e, a, 0, [](double x, double d) {
                 if (d == 0) return errorValue(SheetError::DivZero);
                 // Rounding the quotient down gives the result the sign of the divisor: MOD(-3,2)
                 // is -3 - 2 * -2 = 1, and MOD(3,-2) is 3 - (-2) * -2 = -1. std::fmod would follow
                 // the dividend instead.
                 return numberValue(x - d * std::floor(x / d));
               });
             }});
    t.insert(QStringLiteral("POWER"), {2, 2, [](E& e, const Args& a) {
               return binary(e, a, 0, [](double x, double y) {
                 // The same two tests as for the power operator in Evaluator::operation(). Change
                 // them together, or POWER(x,y) and the operator will disagree.
                 if (x == 0 && y == 0) return errorValue(SheetError::Num);
                 if (x == 0 && y < 0) return errorValue(SheetError::DivZero);
                 return numberValue(std::pow(x, y));
               });
             }});
    // One body for four functions, told apart by the mode handed to roundTo(). TRUNC shares the
    // mode of ROUNDDOWN but may leave out the digits, which are then 0.
    auto rounder = [](int mode) {
      return [mode](E& e, const Args& a) {
        return binary(e, a, 0, [mode](double x, double d) { return numberValue(roundTo(x, d, mode)); });
      };
    };
    t.insert(QStringLiteral("ROUND"), {2, 2, rounder(0)});
    t.insert(QStringLiteral("ROUNDDOWN"), {2, 2, rounder(-1)});
    t.insert(QStringLiteral("ROUNDUP"), {2, 2, rounder(1)});
    t.insert(QStringLiteral("TRUNC"), {1, 2, rounder(-1)});
    t.insert(QStringLiteral("TRUE"), {0, 0, [](E&, const Args&) { return SheetValue::fromBoolean(true); }});
    t.insert(QStringLiteral("FALSE"), {0, 0, [](E&, const Args&) { return SheetValue::fromBoolean(false); }});
    t.insert(QStringLiteral("NA"), {0, 0, [](E&, const Args&) { return errorValue(SheetError::NA); }});
    // Evaluates the condition and then only the branch it picks, so an error in the other branch
    // has no effect on the result.
    t.insert(QStringLiteral("IF"), {1, 3, [](E& e, const Args& a) {
               bool truth = false;
               SheetValue error;
               if (!E::toBoolean(e.scalarOf(*a[0]), &truth, &error))
                 return error;
               // Also the index of the branch among the arguments. IF(FALSE,5) has two arguments
               // and picks index 2, which is not there, so it gives FALSE.
               const std::size_t pick = truth ? 1 : 2;
               // With the branch left out, the file format gives the
               // condition's truth value; a branch written empty gives 0.
               if (pick >= a.size())
                 return SheetValue::fromBoolean(truth);
               if (a[pick]->kind == FormulaNode::Kind::Missing)
                 return SheetValue::fromNumber(0);
               // A branch that refers to an empty cell gives 0, like a branch written empty.
               SheetValue value = e.scalarOf(*a[pick]);
               return value.isEmpty() ? SheetValue::fromNumber(0) : value;
             }});
    // AND and OR share logical(); the flag tells it which of the two to work out.
    t.insert(QStringLiteral("AND"), {1, -1, [](E& e, const Args& a) { return logical(e, a, true); }});
    t.insert(QStringLiteral("OR"), {1, -1, [](E& e, const Args& a) { return logical(e, a, false); }});
    t.insert(QStringLiteral("NOT"), {1, 1, [](E& e, const Args& a) {
               bool truth = false;
               SheetValue error;
               if (!E::toBoolean(e.scalarOf(*a[0]), &truth, &error))
                 return error;
               return SheetValue::fromBoolean(!truth);
             }});
    t.insert(QStringLiteral("ISBLANK"), {1, 1, [](E& e, const Args& a) {
               return isKind(e, a, [](const SheetValue& v) { return v.isEmpty(); });
             }});
    t.insert(QStringLiteral("ISNUMBER"), {1, 1, [](E& e, const Args& a) {
               return isKind(e, a, [](const SheetValue& v) { return v.kind == SheetValue::Kind::Number; });
             }});
    t.insert(QStringLiteral("ISTEXT"), {1, 1, [](E& e, const Args& a) {
               return isKind(e, a, [](const SheetValue& v) { return v.kind == SheetValue::Kind::Text; });
             }});
    t.insert(QStringLiteral("ISERROR"), {1, 1, [](E& e, const Args& a) {
               return isKind(e, a, [](const SheetValue& v) { return v.kind == SheetValue::Kind::Error; });
             }});
    t.insert(QStringLiteral("ISNA"), {1, 1, [](E& e, const Args& a) {
               // Narrower than ISERROR, which is true for every error value, #N/A included.
               return isKind(e, a, [](const SheetValue& v) {
                 return v.kind == SheetValue::Kind::Error && v.error == SheetError::NA;
               });
             }});
    // textArgs() reports success by returning an empty value, so anything else is the error to
    // pass on. The least argument count, checked in call(), makes s[0] valid here and in the text
    // functions below. The length is in UTF-16 units: a character outside the basic plane counts
    // as two.
    t.insert(QStringLiteral("LEN"), {1, 1, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               return SheetValue::fromNumber(static_cast<double>(s[0].size()));
             }});
    t.insert(QStringLiteral("UPPER"), {1, 1, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               return SheetValue::fromText(s[0].toUpper());
             }});
    t.insert(QStringLiteral("LOWER"), {1, 1, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               return SheetValue::fromText(s[0].toLower());
             }});
    t.insert(QStringLiteral("TRIM"), {1, 1, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               // Only blanks go: runs inside become one blank.
               QString out;
               // SkipEmptyParts drops the empty pieces between neighbouring blanks, so no word is
               // empty and an empty result marks the first word, which gets no blank before it.
               // Tabs and other white space stay.
               for (const QString& word : s[0].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                 out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + word;
               return SheetValue::fromText(out);
             }});
    t.insert(QStringLiteral("EXACT"), {2, 2, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               // QString compares with regard to case, so EXACT("a","A") is FALSE.
               return SheetValue::fromBoolean(s[0] == s[1]);
             }});
    t.insert(QStringLiteral("CONCATENATE"), {1, -1, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               // The lengths are added up before any joining, so a result over the limit is
               // refused without being built.
               qsizetype length = 0;
               for (const QString& part : s) length += part.size();
               if (length > kFormulaMaxTextLength) return errorValue(SheetError::Value);
               QString out;
               for (const QString& part : s) out += part;
               return SheetValue::fromText(out);
             }});
    t.insert(QStringLiteral("REPT"), {2, 2, [](E& e, const Args& a) {
               QString text;
               SheetValue error;
               double times = 0;
               if (!E::toText(e.scalarOf(*a[0]), &text, &error) || !E::toNumber(e.scalarOf(*a[1]), &times, &error))
                 return error;
               // The fraction is cut off before the sign is tested, so a count of -0.5 becomes
               // zero and gives empty text, not an error.
               times = std::trunc(times);
               if (times < 0) return errorValue(SheetError::Value);
               if (text.isEmpty() || times == 0) return SheetValue::fromText(QString());
               // Compared as floating-point numbers before the cast below. A huge count is refused
               // here, where converting it to an integer first could overflow.
               if (times * static_cast<double>(text.size()) > kFormulaMaxTextLength) return errorValue(SheetError::Value);
               return SheetValue::fromText(text.repeated(static_cast<qsizetype>(times)));
             }});
    // One body for three functions. LEFT and RIGHT take one character when the count is left out;
    // MID always has its start and count, as its table entry asks for three arguments.
    auto slice = [](int which) {
      // 0: LEFT, 1: RIGHT, 2: MID
      return [which](E& e, const Args& a) {
        QString text;
        SheetValue error;
        if (!E::toText(e.scalarOf(*a[0]), &text, &error))
          return error;
        double first = 1;
        double count = 1;
        if (which == 2) {
          if (!E::toNumber(e.scalarOf(*a[1]), &first, &error) || !E::toNumber(e.scalarOf(*a[2]), &count, &error))
            return error;
          // The start is cut to a whole number before it is tested, so 0.9 becomes 0 and gives
          // #VALUE!, while 1.9 starts at the first character.
          first = std::trunc(first);
          count = std::trunc(count);
          if (first < 1 || count < 0) return errorValue(SheetError::Value);
        } else if (a.size() > 1) {
          if (!E::toNumber(e.scalarOf(*a[1]), &count, &error))
            return error;
          count = std::trunc(count);
          if (count < 0) return errorValue(SheetError::Value);
        }
        const double size = static_cast<double>(text.size());
        // The count is capped at the text's length while still a double, so the cast can't
        // overflow however large the count is.
        const qsizetype take = static_cast<qsizetype>(std::min(count, size));
        if (which == 0) return SheetValue::fromText(text.left(take));
        if (which == 1) return SheetValue::fromText(text.right(take));
        // A start past the end gives empty text and not an error; it also keeps the cast of first
        // below within the text's length.
        if (first > size) return SheetValue::fromText(QString());
        // MID counts from 1 and QString from 0: MID("abcdef",3,2) takes two characters from index
        // 2, "cd".
        return SheetValue::fromText(text.mid(static_cast<qsizetype>(first) - 1, take));
      };
    };
    t.insert(QStringLiteral("LEFT"), {1, 2, slice(0)});
    t.insert(QStringLiteral("RIGHT"), {1, 2, slice(1)});
    t.insert(QStringLiteral("MID"), {3, 3, slice(2)});
    // These calls add to the same table. QHash::insert replaces an entry of the same name, so a
    // name added here a second time would silently take the place of the one above.
    addLookupFunctions(t);
    addDateFunctions(t);
    addTextFunctions(t);
    addStatisticalFunctions(t);
    return t;
  }();
  return table;
}

// The name is looked up before the arguments are counted, so an unknown function gives #NAME?
// whatever its arguments. Both count checks come before the calculation, and the table's functions
// rely on that when they index their arguments without a test.
Operand Evaluator::call(const FormulaNode& node) {
  const auto& table = functionTable();
  const auto found = table.constFind(node.text);
  if (found == table.constEnd())
    return fromValue(errorValue(SheetError::Name));
  const int count = static_cast<int>(node.args.size());
  if (count < found->minArgs || (found->maxArgs >= 0 && count > found->maxArgs))
    return fromValue(errorValue(SheetError::Value));
  // Nor more than the file format can hold, so that what is calculated
  // can be written back.
  if (const BuiltinFunction* builtin = builtinFunction(node.text); builtin != nullptr && count > builtin->maxArgs)
    return fromValue(errorValue(SheetError::Value));
  // The nodes go in unevaluated; the function calls back into this evaluator for those it needs,
  // and nested calls return here that way.
  return fromValue(found->calculate(*this, node.args));
}

// The centre of the recursion. References and names come back as areas, with no cell read yet,
// while the constants become values. An argument left empty becomes an empty value, so a function
// that treats it differently has to look at the node's kind.
Operand Evaluator::eval(const FormulaNode& node) {
  switch (node.kind) {
    case FormulaNode::Kind::Number: return fromValue(SheetValue::fromNumber(node.number));
    case FormulaNode::Kind::Text: return fromValue(SheetValue::fromText(node.text));
    case FormulaNode::Kind::Boolean: return fromValue(SheetValue::fromBoolean(node.truth));
    case FormulaNode::Kind::Error: return fromValue(errorValue(node.error));
    case FormulaNode::Kind::Missing: return fromValue(SheetValue());
    case FormulaNode::Kind::Reference: return reference(node);
    case FormulaNode::Kind::Name: return name(node);
    case FormulaNode::Kind::Operator: return operation(node);
    case FormulaNode::Kind::Function: return call(node);
  }
  return fromValue(errorValue(SheetError::Value));
}

}  // namespace eval_detail

using eval_detail::Evaluator;
using eval_detail::functionTable;

namespace {

// At most this many cached cells (16 bytes each).
constexpr long long kRangeCacheEntries = 4'000'000;

// One number for a page and column. It is unique as long as the column is below kSheetColumns, and
// it is widened before multiplying so that it can't overflow an int.
long long columnKeyOf(int page, int column) { return static_cast<long long>(page) * kSheetColumns + column; }

}  // namespace

// To be called when a cell's value changes. The cell goes back to its unread state and is fetched
// again when next needed; rows or columns not cached are ignored.
void FormulaRangeCache::forget(int page, int column, int row) {
  const long long key = columnKeyOf(page, column);
  const auto found = columns_.find(key);
  if (found != columns_.end() && row >= 0 && static_cast<std::size_t>(row) < found->second.size())
    found->second[static_cast<std::size_t>(row)] = Entry();
  const auto sums = sums_.find(key);
  if (sums != sums_.end() && row >= 0) {
    // The running sums end above the changed row. The scale and total keep
    // counting the rows dropped: a bound that only grows stays sound.
    ColumnSums& kept = sums->second;
    // prefix[i] is the sum of the rows before row i, so a change in row 4 leaves prefix[0] to
    // prefix[4] right: five entries are kept. Both lists are cut alike because columnSum() indexes
    // them with the same rows.
    const auto rows = static_cast<std::size_t>(row) + 1;
    if (rows < kept.prefix.size()) {
      kept.prefix.resize(rows);
      kept.others.resize(rows);
    }
  }
}

// Text, truth values and errors all become Other, which is enough to tell that a column can't be
// summed by the short way. The number is meaningful for State::Number alone.
FormulaRangeCache::Entry FormulaRangeCache::entryOf(const SheetValue& value) {
  return {value.kind == SheetValue::Kind::Empty    ? State::Empty
          : value.kind == SheetValue::Kind::Number ? State::Number
                                                   : State::Other,
          value.number};
}

// Tells whether the running sums stay exact with this number added. It keeps total, the sum of the
// absolute values in units of 2^scale. While that is below 2^53, every partial sum and every
// difference of two of them fits a double without rounding, so subtracting prefixes gives the same
// sum as adding the cells. After false the caller must add no more rows.
bool FormulaRangeCache::addExactly(ColumnSums* sums, double number) {
  if (!std::isfinite(number))
    return false;
  if (number == 0)
    return true;
  // |number| = odd * 2^exponent.
  int exponent = 0;
  // frexp gives a fraction from 0.5 to below 1, and 53 more bits make it a whole number. For 6
  // that is 0.75 and exponent 3; 0.75 * 2^53 is 3 * 2^51, so 51 zeros are shifted out, leaving odd
  // = 3 and exponent = 3 + 51 - 53 = 1: 3 * 2.
  const double fraction = std::frexp(std::fabs(number), &exponent);
  std::uint64_t odd = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int zeros = std::countr_zero(odd);
  odd >>= zeros;
  exponent += zeros - 53;
  constexpr std::uint64_t kLimit = std::uint64_t(1) << 53;
  if (!sums->anyNumber) {
    sums->anyNumber = true;
    sums->scale = exponent;
  } else if (exponent < sums->scale) {
    // A finer number than before: the total is restated in the smaller unit. After 6 (total 3,
    // scale 1), adding 0.5 shifts by 2, giving total 12 at scale -1, and then 13, which is 6.5.
    const int shift = sums->scale - exponent;
    // Refuses when the shifted total would need more than 53 bits. The first half of the test also
    // keeps the shift count in the second half from going negative.
    if (shift >= 53 || (sums->total >> (53 - shift)) != 0)
      return false;
    sums->total <<= shift;
    sums->scale = exponent;
  }
  const int up = exponent - sums->scale;
  if (up >= 53 || (odd >> (53 - up)) != 0)
    return false;
  // Both terms are below 2^53, so the 64-bit addition can't overflow before the limit is checked.
  sums->total += odd << up;
  return sums->total < kLimit;
}

// Sums rows top to bottom of one column, by subtracting two running sums where they reach far
// enough and by adding the cells otherwise. False means no answer, with *sum untouched: the rows
// are invalid, the cache is full, or the range holds something other than numbers and empty cells.
// The caller then evaluates the formula in full.
bool FormulaRangeCache::columnSum(const SheetPage& sheet, int page, int column, int top, int bottom, double* sum) {
  if (top < 0 || top > bottom)
    return false;
  // Formulas summing the same column come one after another.
  const long long key = columnKeyOf(page, column);
  if (key != lastKey_ || lastEntries_->size() <= static_cast<std::size_t>(bottom)) {
    // Cleared before column() can fail and set again only once both pointers are good. Otherwise
    // the next call with this key would take the shortcut with a null lastEntries_. Since the
    // pointers are kept between calls, columns_ and sums_ must not move their elements when others
    // are added.
    lastKey_ = -1;
    lastEntries_ = this->column(page, column, bottom);
    if (lastEntries_ == nullptr)
      return false;
    lastSums_ = &sums_[key];
    lastKey_ = key;
  }
  std::vector<Entry>* entries = lastEntries_;
  // Reads a cell from the page the first time it is needed and remembers it. The reference it
  // returns is valid only until the vector is resized.
  auto entryAt = [&](int row) -> const Entry& {
    Entry& entry = (*entries)[static_cast<std::size_t>(row)];
    if (entry.state == State::Unread)
      entry = entryOf(sheet.valueAt(column, row));
    return entry;
  };
  // The code below relies on prefix and others each starting with a single 0, so that back()
  // exists and coveredEnd() is 0 for a column not yet summed.
  ColumnSums& sums = *lastSums_;
  // Rows [0, coveredEnd()) are summed.
  const auto coveredEnd = [&sums] { return static_cast<int>(sums.prefix.size()) - 1; };
  // Reading cells and summing them further down the column is done only as
  // far as the rows the ranges asked for so far pay for, so that a lone
  // range low down the column costs no more than its own rows; in all it
  // costs no more than adding every range one by one would.
  sums.budget += bottom - top + 1;
  // Once the ranges asked for many rows, the column is read in one pass
  // over the page's stored cells, which costs a fraction of looking each
  // up: every row down to its last stored cell.
  if (!sums.read && sums.budget * 8 >= sheet.cellCount()) {
    // Set even if the column turns out too long for the cache, so the pass is made once at most.
    // On a page of 8000 stored cells it is due when the budget reaches 1000 rows, and it then
    // costs 1000, so the budget can't fall below zero here.
    sums.read = true;
    sums.budget -= sheet.cellCount() / 8;
    std::vector<std::pair<int, Entry>> stored;
    // Starts at bottom so that the rows asked for are covered even when the column's last stored
    // cell lies above them.
    int last = bottom;
    sheet.forEachStoredCell([&](int cellColumn, int row, const SheetCell& cell) {
      if (cellColumn == column) {
        stored.emplace_back(row, entryOf(cell.value));
        last = std::max(last, row);
      }
    });
    if (this->column(page, column, last) != nullptr) {
      // The pass reports stored cells only, so every row is first marked empty and the stored ones
      // are then put in their places. No row is left unread, and gaps need no lookup later.
      for (Entry& entry : *entries)
        entry = {State::Empty, 0};
      for (const auto& [row, entry] : stored)
        (*entries)[static_cast<std::size_t>(row)] = entry;
    }
  }
  // Rows already read cost an addition each.
  const long long cost = sums.read ? (bottom - coveredEnd() + 8) / 8 : bottom - coveredEnd() + 1;
  // Extends the running sums if the budget covers it. With nothing summed yet and bottom at row
  // 999 the cost is 1000, or (999 + 8) / 8 = 125 once the column has been read. If the budget is
  // short, the range is added directly below and its rows still count towards a later call.
  if (sums.exact && coveredEnd() <= bottom && cost <= sums.budget) {
    sums.budget -= cost;
    while (coveredEnd() <= bottom) {
      // coveredEnd() is the first row not yet summed, and the two push_back calls at the end of
      // the loop move it down by one.
      const Entry& entry = entryAt(coveredEnd());
      double number = 0;
      int other = 0;
      if (entry.state == State::Number) {
        // Stops before this row is appended, so the sums above it remain exact and usable. exact
        // stays false afterwards, and ranges reaching further down are added cell by cell.
        if (!addExactly(&sums, entry.number)) {
          sums.exact = false;
          break;
        }
        number = entry.number;
      } else if (entry.state == State::Other) {
        other = 1;
      }
      sums.prefix.push_back(sums.prefix.back() + number);
      sums.others.push_back(sums.others.back() + other);
    }
  }
  // The sums reach past bottom, so prefix[bottom + 1] exists. For cells 5, 7, 9 the prefixes are
  // 0, 5, 12, 21, and rows 1 to 2 give 21 - 5 = 16. others works the same way: a difference means
  // the range holds a cell that is neither empty nor a number.
  if (bottom < coveredEnd()) {
    const auto from = static_cast<std::size_t>(top);
    const auto to = static_cast<std::size_t>(bottom) + 1;
    if (sums.others[to] != sums.others[from])
      return false;
    *sum = sums.prefix[to] - sums.prefix[from];
    return true;
  }
  // Nothing is stored in total's place on failure: the first cell that is neither empty nor a
  // number ends the loop before *sum is written.
  double total = 0;
  for (int row = top; row <= bottom; ++row) {
    const Entry& entry = entryAt(row);
    if (entry.state == State::Other)
      return false;
    if (entry.state == State::Number)
      total += entry.number;
  }
  *sum = total;
  return true;
}

// Makes sure the column's list reaches lastRow, adding entries in the unread state. The list
// starts at row 0 whatever range is asked for, and it never shrinks.
std::vector<FormulaRangeCache::Entry>* FormulaRangeCache::column(int page, int column, int lastRow) {
  std::vector<Entry>& entries = columns_[columnKeyOf(page, column)];
  const auto needed = static_cast<std::size_t>(lastRow) + 1;
  if (entries.size() < needed) {
    const auto added = static_cast<long long>(needed - entries.size());
    // The limit counts the entries of all columns together. When it would be passed, nothing is
    // dropped to make room; the caller gets null and does without the cache.
    if (entries_ + added > kRangeCacheEntries)
      return nullptr;
    entries_ += added;
    entries.resize(needed);
  }
  return &entries;
}

// Recognises a formula that is nothing but SUM over one reference in a single column, without a
// page name, which is what columnSum() can answer. SUM(A10:A1) counts as well, with its rows put
// in order; SUM(A1:B9), or a range inside further parentheses, does not and takes the ordinary
// way.
std::optional<FormulaColumnSum> formulaColumnSum(const FormulaNode& root) {
  if (root.kind != FormulaNode::Kind::Function || root.args.size() != 1 || root.text != QLatin1String("SUM"))
    return std::nullopt;
  const FormulaNode& range = *root.args.front();
  if (range.kind != FormulaNode::Kind::Reference || !range.firstPage.isEmpty() || !range.lastPage.isEmpty() ||
      range.first.column != range.last.column)
    return std::nullopt;
  return FormulaColumnSum{range.first.column, std::min(range.first.row, range.last.row),
                          std::max(range.first.row, range.last.row)};
}

SheetValue evaluateFormula(const FormulaNode& root, const SheetBook& book, const FormulaPlace& place,
                           FormulaRangeCache* cache, const std::optional<FormulaColumnSum>* sum) {
  // Must come first, as book.page() below is called with this number.
  if (place.page < 0 || place.page >= book.pageCount())
    return SheetValue::fromError(SheetError::Ref);
  if (cache != nullptr) {
    // A null sum means the caller has not looked at the formula's shape, so it is worked out here.
    // A pointer to an empty optional means it has, and the formula is no column sum; the search is
    // not repeated.
    const std::optional<FormulaColumnSum> found = sum ? std::optional<FormulaColumnSum>() : formulaColumnSum(root);
    const std::optional<FormulaColumnSum>& shape = sum ? *sum : found;
    double total = 0;
    // A range holding more than empty cells and numbers is left to the
    // evaluator.
    if (shape && cache->columnSum(book.page(place.page), place.page, shape->column, shape->top, shape->bottom, &total))
      return eval_detail::numberValue(total);
  }
  Evaluator evaluator(book, place, cache);
  // The root may be a reference, and scalarOf() reduces it to the one value a cell can show.
  const SheetValue value = evaluator.scalarOf(root);
  // A formula that gives an empty cell shows 0.
  return value.isEmpty() ? SheetValue::fromNumber(0) : value;
}

// Matches the name exactly, so it has to be upper case like the table's keys. The number of
// arguments plays no part; call() checks that when the formula is evaluated.
bool formulaFunctionIsCalculated(const QString& name) { return functionTable().contains(name); }

}  // namespace zentavo::spreadsheet
