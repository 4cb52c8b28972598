// The evaluator: a walk over the tree giving either one value or a list of
// rectangles (a reference), and the table of the functions it calculates.
#include "platform/spreadsheet/formula_eval.h"

#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_page.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace zentavo::spreadsheet {
namespace {

struct Area {
  int firstPage = 0;
  int lastPage = 0;
  SheetRect rect;
};

struct Operand {
  SheetValue value;
  std::vector<Area> areas;  // not empty for a reference
  bool isReference() const { return !areas.empty(); }
};

SheetValue errorValue(SheetError error) { return SheetValue::fromError(error); }

SheetValue numberValue(double number) {
  return std::isfinite(number) ? SheetValue::fromNumber(number) : errorValue(SheetError::Num);
}

// A text as a number: what the user could type into a cell as a plain
// number, in C notation.
bool textToNumber(const QString& text, double* number) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return false;
  bool ok = false;
  *number = trimmed.toDouble(&ok);
  return ok && std::isfinite(*number);
}

QString numberToText(double number) {
  if (number == 0)
    return QStringLiteral("0");
  return QString::number(number, 'g', 15);
}

class Evaluator {
 public:
  Evaluator(const SheetBook& book, const FormulaPlace& place) : book_(book), place_(place) {}

  Operand eval(const FormulaNode& node);

  // One value: a reference becomes the value of its cell, or of the cell of
  // a one-column or one-row range in the formula's row or column.
  SheetValue scalar(const Operand& operand) const {
    if (!operand.isReference())
      return operand.value;
    if (operand.areas.size() != 1)
      return errorValue(SheetError::Value);
    const Area& area = operand.areas[0];
    if (area.firstPage != area.lastPage)
      return errorValue(SheetError::Value);
    const SheetRect& r = area.rect;
    int column = r.left;
    int row = r.top;
    if (r.left != r.right) {
      if (r.top != r.bottom || place_.column < r.left || place_.column > r.right || area.firstPage != place_.page)
        return errorValue(SheetError::Value);
      column = place_.column;
    } else if (r.top != r.bottom) {
      if (place_.row < r.top || place_.row > r.bottom || area.firstPage != place_.page)
        return errorValue(SheetError::Value);
      row = place_.row;
    }
    return cellValue(area.firstPage, column, row);
  }
  SheetValue scalarOf(const FormulaNode& node) { return scalar(eval(node)); }

  SheetValue cellValue(int page, int column, int row) const {
    return book_.page(page).cell(column, row).value;
  }

  // Number conversion of one value; false with `error` set when it fails.
  static bool toNumber(const SheetValue& value, double* number, SheetValue* error) {
    switch (value.kind) {
      case SheetValue::Kind::Empty: *number = 0; return true;
      case SheetValue::Kind::Number: *number = value.number; return true;
      case SheetValue::Kind::Boolean: *number = value.truth ? 1 : 0; return true;
      case SheetValue::Kind::Text:
        if (textToNumber(value.text, number))
          return true;
        *error = errorValue(SheetError::Value);
        return false;
      case SheetValue::Kind::Error: *error = value; return false;
    }
    return false;
  }
  static bool toText(const SheetValue& value, QString* text, SheetValue* error) {
    switch (value.kind) {
      case SheetValue::Kind::Empty: text->clear(); return true;
      case SheetValue::Kind::Number: *text = numberToText(value.number); return true;
      case SheetValue::Kind::Boolean: *text = value.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); return true;
      case SheetValue::Kind::Text: *text = value.text; return true;
      case SheetValue::Kind::Error: *error = value; return false;
    }
    return false;
  }
  static bool toBoolean(const SheetValue& value, bool* truth, SheetValue* error) {
    switch (value.kind) {
      case SheetValue::Kind::Empty: *truth = false; return true;
      case SheetValue::Kind::Number: *truth = value.number != 0; return true;
      case SheetValue::Kind::Boolean: *truth = value.truth; return true;
      case SheetValue::Kind::Text:
        if (value.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
          *truth = true;
          return true;
        }
        if (value.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
          *truth = false;
          return true;
        }
        *error = errorValue(SheetError::Value);
        return false;
      case SheetValue::Kind::Error: *error = value; return false;
    }
    return false;
  }

  // Visits every cell of a reference, empty ones included; false (with
  // `error`) when the reference is too large to take.
  bool forEachCell(const Operand& operand, const std::function<bool(const SheetValue&)>& visit,
                   SheetValue* error) const {
    long long total = 0;
    for (const Area& area : operand.areas) {
      total += static_cast<long long>(area.lastPage - area.firstPage + 1) * (area.rect.right - area.rect.left + 1) *
               (area.rect.bottom - area.rect.top + 1);
    }
    if (total > kFormulaMaxRangeCells) {
      *error = errorValue(SheetError::Value);
      return false;
    }
    for (const Area& area : operand.areas) {
      for (int page = area.firstPage; page <= area.lastPage; ++page) {
        const SheetPage& sheet = book_.page(page);
        for (int row = area.rect.top; row <= area.rect.bottom; ++row) {
          for (int column = area.rect.left; column <= area.rect.right; ++column) {
            if (!visit(sheet.cell(column, row).value))
              return true;
          }
        }
      }
    }
    return true;
  }

  const FormulaPlace& place() const { return place_; }

 private:
  Operand reference(const FormulaNode& node) const;
  Operand name(const FormulaNode& node) const;
  Operand operation(const FormulaNode& node);
  Operand call(const FormulaNode& node);

  const SheetBook& book_;
  FormulaPlace place_;
};

Operand fromValue(SheetValue value) {
  Operand operand;
  operand.value = std::move(value);
  return operand;
}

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
    if (area.lastPage < area.firstPage)
      std::swap(area.firstPage, area.lastPage);
  }
  area.rect = {std::min(node.first.column, node.last.column), std::min(node.first.row, node.last.row),
               std::max(node.first.column, node.last.column), std::max(node.first.row, node.last.row)};
  Operand operand;
  operand.areas.push_back(area);
  return operand;
}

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

// Comparison order of the file format: numbers, then texts (without case),
// then truth values; an empty cell counts as 0, "" or FALSE beside the
// other side.
int compareValues(SheetValue a, SheetValue b) {
  auto emptyLike = [](const SheetValue& other) {
    switch (other.kind) {
      case SheetValue::Kind::Text: return SheetValue::fromText(QString());
      case SheetValue::Kind::Boolean: return SheetValue::fromBoolean(false);
      default: return SheetValue::fromNumber(0);
    }
  };
  if (a.isEmpty())
    a = emptyLike(b);
  if (b.isEmpty())
    b = emptyLike(a);
  auto rank = [](const SheetValue& v) {
    return v.kind == SheetValue::Kind::Number ? 0 : v.kind == SheetValue::Kind::Text ? 1 : 2;
  };
  if (rank(a) != rank(b))
    return rank(a) < rank(b) ? -1 : 1;
  if (a.kind == SheetValue::Kind::Number)
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  if (a.kind == SheetValue::Kind::Text)
    return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0   ? -1
           : QString::compare(a.text, b.text, Qt::CaseInsensitive) > 0 ? 1
                                                                       : 0;
  return a.truth == b.truth ? 0 : a.truth ? 1 : -1;
}

Operand Evaluator::operation(const FormulaNode& node) {
  const FormulaOp op = node.op;
  if (op == FormulaOp::Parens)
    return eval(*node.args[0]);
  if (op == FormulaOp::Union || op == FormulaOp::Range || op == FormulaOp::Intersect) {
    Operand left = eval(*node.args[0]);
    Operand right = eval(*node.args[1]);
    if (!left.isReference())
      return fromValue(left.value.kind == SheetValue::Kind::Error ? left.value : errorValue(SheetError::Value));
    if (!right.isReference())
      return fromValue(right.value.kind == SheetValue::Kind::Error ? right.value : errorValue(SheetError::Value));
    if (op == FormulaOp::Union) {
      left.areas.insert(left.areas.end(), right.areas.begin(), right.areas.end());
      return left;
    }
    if (left.areas.size() != 1 || right.areas.size() != 1)
      return fromValue(errorValue(SheetError::Value));
    const Area& a = left.areas[0];
    const Area& b = right.areas[0];
    if (a.firstPage != b.firstPage || a.lastPage != b.lastPage)
      return fromValue(errorValue(SheetError::Value));
    Area result = a;
    if (op == FormulaOp::Range) {
      result.rect = {std::min(a.rect.left, b.rect.left), std::min(a.rect.top, b.rect.top),
                     std::max(a.rect.right, b.rect.right), std::max(a.rect.bottom, b.rect.bottom)};
    } else {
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
    if (op == FormulaOp::Plus)
      return fromValue(value);
    double number = 0;
    if (!toNumber(value, &number, &error))
      return fromValue(error);
    return fromValue(numberValue(op == FormulaOp::Negate ? -number : number / 100));
  }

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
  if (!toNumber(left, &a, &error) || !toNumber(right, &b, &error))
    return fromValue(error);
  switch (op) {
    case FormulaOp::Add: return fromValue(numberValue(a + b));
    case FormulaOp::Subtract: return fromValue(numberValue(a - b));
    case FormulaOp::Multiply: return fromValue(numberValue(a * b));
    case FormulaOp::Divide:
      return fromValue(b == 0 ? errorValue(SheetError::DivZero) : numberValue(a / b));
    case FormulaOp::Power:
      if (a == 0 && b == 0)
        return fromValue(errorValue(SheetError::Num));
      if (a == 0 && b < 0)
        return fromValue(errorValue(SheetError::DivZero));
      return fromValue(numberValue(std::pow(a, b)));
    default: break;
  }
  return fromValue(errorValue(SheetError::Value));
}

// ---- the functions ------------------------------------------------------

using Args = std::vector<std::unique_ptr<FormulaNode>>;

struct FunctionEntry {
  int minArgs;
  int maxArgs;  // -1: any number
  std::function<SheetValue(Evaluator&, const Args&)> calculate;
};

// Numbers of the arguments the way SUM, AVERAGE, MIN and MAX take them: a
// typed argument counts when it converts (a text that does not gives
// #VALUE!), a reference gives only its numbers.
bool collectNumbers(Evaluator& evaluator, const Args& args, std::vector<double>* numbers, SheetValue* error) {
  for (const auto& arg : args) {
    if (arg->kind == FormulaNode::Kind::Missing)
      continue;
    const Operand operand = evaluator.eval(*arg);
    if (operand.isReference()) {
      bool failed = false;
      if (!evaluator.forEachCell(
              operand,
              [&](const SheetValue& value) {
                if (value.kind == SheetValue::Kind::Number)
                  numbers->push_back(value.number);
                else if (value.kind == SheetValue::Kind::Error) {
                  *error = value;
                  failed = true;
                  return false;
                }
                return true;
              },
              error))
        return false;
      if (failed)
        return false;
      continue;
    }
    double number = 0;
    if (!Evaluator::toNumber(operand.value, &number, error))
      return false;
    numbers->push_back(number);
  }
  return true;
}

SheetValue aggregate(Evaluator& evaluator, const Args& args,
                     const std::function<SheetValue(const std::vector<double>&)>& reduce) {
  std::vector<double> numbers;
  SheetValue error;
  if (!collectNumbers(evaluator, args, &numbers, &error))
    return error;
  return reduce(numbers);
}

// The arguments as single numbers; false with `error` set on the first one
// that does not convert.
bool numberArgs(Evaluator& evaluator, const Args& args, std::vector<double>* numbers, SheetValue* error) {
  for (const auto& arg : args) {
    double number = 0;
    if (arg->kind == FormulaNode::Kind::Missing) {
      numbers->push_back(0);
      continue;
    }
    if (!Evaluator::toNumber(evaluator.scalarOf(*arg), &number, error))
      return false;
    numbers->push_back(number);
  }
  return true;
}

SheetValue unary(Evaluator& evaluator, const Args& args, const std::function<SheetValue(double)>& f) {
  std::vector<double> n;
  SheetValue error;
  if (!numberArgs(evaluator, args, &n, &error))
    return error;
  return f(n[0]);
}

SheetValue binary(Evaluator& evaluator, const Args& args, double fallback,
                  const std::function<SheetValue(double, double)>& f) {
  std::vector<double> n;
  SheetValue error;
  if (!numberArgs(evaluator, args, &n, &error))
    return error;
  return f(n[0], n.size() > 1 ? n[1] : fallback);
}

// Rounds to `digits` decimals, half away from zero, after taking the
// scaled value to 15 significant digits so that 2.675 rounds as it reads.
double roundTo(double value, double digits, int mode) {
  const int places = static_cast<int>(std::trunc(std::clamp(digits, -400.0, 400.0)));
  const double scale = std::pow(10.0, std::abs(places));
  double scaled = places >= 0 ? value * scale : value / scale;
  if (!std::isfinite(scaled))
    return value;
  scaled = QString::number(scaled, 'g', 15).toDouble();
  double whole = 0;
  switch (mode) {
    case 0: whole = std::round(scaled); break;
    case -1: whole = std::trunc(scaled); break;
    default: whole = scaled < 0 ? -std::ceil(-scaled) : std::ceil(scaled); break;
  }
  return places >= 0 ? whole / scale : whole * scale;
}

SheetValue textArgs(Evaluator& evaluator, const Args& args, std::vector<QString>* texts) {
  SheetValue error;
  for (const auto& arg : args) {
    QString text;
    if (arg->kind != FormulaNode::Kind::Missing && !Evaluator::toText(evaluator.scalarOf(*arg), &text, &error))
      return error;
    texts->push_back(text);
  }
  return SheetValue();
}

SheetValue logical(Evaluator& evaluator, const Args& args, bool isAnd) {
  bool result = isAnd;
  bool any = false;
  SheetValue error;
  for (const auto& arg : args) {
    const Operand operand = evaluator.eval(*arg);
    auto take = [&](const SheetValue& value, bool fromReference) {
      if (value.kind == SheetValue::Kind::Error) {
        error = value;
        return false;
      }
      if (fromReference && (value.kind == SheetValue::Kind::Text || value.isEmpty()))
        return true;
      bool truth = false;
      if (!Evaluator::toBoolean(value, &truth, &error))
        return false;
      any = true;
      result = isAnd ? (result && truth) : (result || truth);
      return true;
    };
    if (operand.isReference()) {
      bool failed = false;
      if (!evaluator.forEachCell(
              operand, [&](const SheetValue& value) { return (failed = !take(value, true)) == false; }, &error))
        return error;
      if (failed)
        return error;
    } else if (!take(operand.value, false)) {
      return error;
    }
  }
  return any ? SheetValue::fromBoolean(result) : errorValue(SheetError::Value);
}

SheetValue isKind(Evaluator& evaluator, const Args& args, const std::function<bool(const SheetValue&)>& test) {
  return SheetValue::fromBoolean(test(evaluator.scalarOf(*args[0])));
}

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
                 double s = n.empty() ? 0 : 1;
                 for (double x : n) s *= x;
                 return numberValue(s);
               });
             }});
    t.insert(QStringLiteral("AVERAGE"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 if (n.empty()) return errorValue(SheetError::DivZero);
                 double s = 0;
                 for (double x : n) s += x;
                 return numberValue(s / static_cast<double>(n.size()));
               });
             }});
    t.insert(QStringLiteral("MIN"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 return SheetValue::fromNumber(n.empty() ? 0 : *std::min_element(n.begin(), n.end()));
               });
             }});
    t.insert(QStringLiteral("MAX"), {1, -1, [](E& e, const Args& a) {
               return aggregate(e, a, [](const std::vector<double>& n) {
                 return SheetValue::fromNumber(n.empty() ? 0 : *std::max_element(n.begin(), n.end()));
               });
             }});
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
               return binary(e, a, 10, [](double x, double base) {
                 if (x <= 0 || base <= 0) return errorValue(SheetError::Num);
                 if (base == 1) return errorValue(SheetError::DivZero);
                 return numberValue(std::log(x) / std::log(base));
               });
             }});
    // Dates are days from 30 December 1899, the time of day a fraction.
    t.insert(QStringLiteral("TODAY"), {0, 0, [](E&, const Args&) {
               return SheetValue::fromNumber(static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
             }});
    t.insert(QStringLiteral("NOW"), {0, 0, [](E&, const Args&) {
               const QDateTime now = QDateTime::currentDateTime();
               const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date()));
               return SheetValue::fromNumber(days + now.time().msecsSinceStartOfDay() / 86'400'000.0);
             }});
    t.insert(QStringLiteral("RAND"), {0, 0, [](E&, const Args&) {
               return SheetValue::fromNumber(QRandomGenerator::global()->generateDouble());
             }});
    t.insert(QStringLiteral("PI"), {0, 0, [](E&, const Args&) { return SheetValue::fromNumber(std::numbers::pi); }});
    t.insert(QStringLiteral("MOD"), {2, 2, [](E& e, const Args& a) {
               return binary(e, a, 0, [](double x, double d) {
                 if (d == 0) return errorValue(SheetError::DivZero);
                 return numberValue(x - d * std::floor(x / d));
               });
             }});
    t.insert(QStringLiteral("POWER"), {2, 2, [](E& e, const Args& a) {
               return binary(e, a, 0, [](double x, double y) {
                 if (x == 0 && y == 0) return errorValue(SheetError::Num);
                 if (x == 0 && y < 0) return errorValue(SheetError::DivZero);
                 return numberValue(std::pow(x, y));
               });
             }});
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
    t.insert(QStringLiteral("IF"), {1, 3, [](E& e, const Args& a) {
               bool truth = false;
               SheetValue error;
               if (!E::toBoolean(e.scalarOf(*a[0]), &truth, &error))
                 return error;
               const std::size_t pick = truth ? 1 : 2;
               // With the branch left out, the file format gives the
               // condition's truth value; a branch written empty gives 0.
               if (pick >= a.size())
                 return SheetValue::fromBoolean(truth);
               if (a[pick]->kind == FormulaNode::Kind::Missing)
                 return SheetValue::fromNumber(0);
               SheetValue value = e.scalarOf(*a[pick]);
               return value.isEmpty() ? SheetValue::fromNumber(0) : value;
             }});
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
               return isKind(e, a, [](const SheetValue& v) {
                 return v.kind == SheetValue::Kind::Error && v.error == SheetError::NA;
               });
             }});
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
               for (const QString& word : s[0].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                 out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + word;
               return SheetValue::fromText(out);
             }});
    t.insert(QStringLiteral("EXACT"), {2, 2, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
               return SheetValue::fromBoolean(s[0] == s[1]);
             }});
    t.insert(QStringLiteral("CONCATENATE"), {1, -1, [](E& e, const Args& a) {
               std::vector<QString> s;
               if (SheetValue error = textArgs(e, a, &s); !error.isEmpty()) return error;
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
               times = std::trunc(times);
               if (times < 0) return errorValue(SheetError::Value);
               if (text.isEmpty() || times == 0) return SheetValue::fromText(QString());
               if (times * static_cast<double>(text.size()) > kFormulaMaxTextLength) return errorValue(SheetError::Value);
               return SheetValue::fromText(text.repeated(static_cast<qsizetype>(times)));
             }});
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
        const qsizetype take = static_cast<qsizetype>(std::min(count, size));
        if (which == 0) return SheetValue::fromText(text.left(take));
        if (which == 1) return SheetValue::fromText(text.right(take));
        if (first > size) return SheetValue::fromText(QString());
        return SheetValue::fromText(text.mid(static_cast<qsizetype>(first) - 1, take));
      };
    };
    t.insert(QStringLiteral("LEFT"), {1, 2, slice(0)});
    t.insert(QStringLiteral("RIGHT"), {1, 2, slice(1)});
    t.insert(QStringLiteral("MID"), {3, 3, slice(2)});
    return t;
  }();
  return table;
}

Operand Evaluator::call(const FormulaNode& node) {
  const auto& table = functionTable();
  const auto found = table.constFind(node.text);
  if (found == table.constEnd())
    return fromValue(errorValue(SheetError::Name));
  const int count = static_cast<int>(node.args.size());
  if (count < found->minArgs || (found->maxArgs >= 0 && count > found->maxArgs))
    return fromValue(errorValue(SheetError::Value));
  return fromValue(found->calculate(*this, node.args));
}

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

}  // namespace

SheetValue evaluateFormula(const FormulaNode& root, const SheetBook& book, const FormulaPlace& place) {
  if (place.page < 0 || place.page >= book.pageCount())
    return errorValue(SheetError::Ref);
  Evaluator evaluator(book, place);
  const SheetValue value = evaluator.scalarOf(root);
  // A formula that gives an empty cell shows 0.
  return value.isEmpty() ? SheetValue::fromNumber(0) : value;
}

bool formulaFunctionIsCalculated(const QString& name) { return functionTable().contains(name); }

}  // namespace zentavo::spreadsheet
