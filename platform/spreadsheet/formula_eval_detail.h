// What the evaluator's parts share inside this library: the operand a
// walk gives (one value or a list of rectangles), the evaluator itself, the
// conversions and comparisons of the file format, and the helpers and the
// table entry the function groups are written with. Not for other
// libraries: formula_eval.h is the interface.
#pragma once

#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_page.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace zentavo::spreadsheet::eval_detail {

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

inline SheetValue errorValue(SheetError error) { return SheetValue::fromError(error); }

inline SheetValue numberValue(double number) {
  return std::isfinite(number) ? SheetValue::fromNumber(number) : errorValue(SheetError::Num);
}

// A text as a number: what the user could type into a cell as a plain
// number, in C notation.
inline bool textToNumber(const QString& text, double* number) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return false;
  bool ok = false;
  *number = trimmed.toDouble(&ok);
  return ok && std::isfinite(*number);
}

inline QString numberToText(double number) {
  if (number == 0)
    return QStringLiteral("0");
  return QString::number(number, 'g', 15);
}

class Evaluator {
 public:
  Evaluator(const SheetBook& book, const FormulaPlace& place, FormulaRangeCache* cache = nullptr)
      : book_(book), place_(place), cache_(cache) {}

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
  template <typename Visit>
  bool forEachCell(const Operand& operand, const Visit& visit, SheetValue* error) const {
    long long total = 0;
    for (const Area& area : operand.areas) {
      total += static_cast<long long>(area.lastPage - area.firstPage + 1) * (area.rect.right - area.rect.left + 1) *
               (area.rect.bottom - area.rect.top + 1);
    }
    if (total > kFormulaMaxRangeCells) {
      *error = errorValue(SheetError::Value);
      return false;
    }
    std::vector<std::vector<FormulaRangeCache::Entry>*> cached;
    SheetValue number = SheetValue::fromNumber(0);
    for (const Area& area : operand.areas) {
      for (int page = area.firstPage; page <= area.lastPage; ++page) {
        const SheetPage& sheet = book_.page(page);
        cached.clear();
        for (int column = area.rect.left; cache_ && column <= area.rect.right; ++column)
          cached.push_back(cache_->column(page, column, area.rect.bottom));
        if (cached.size() == 1 && cached[0]) {
          // One column: its entries in a row.
          FormulaRangeCache::Entry* entries = cached[0]->data();
          for (int row = area.rect.top; row <= area.rect.bottom; ++row) {
            if (!visitCached(sheet, area.rect.left, row, entries[row], number, visit))
              return true;
          }
          continue;
        }
        for (int row = area.rect.top; row <= area.rect.bottom; ++row) {
          for (int column = area.rect.left; column <= area.rect.right; ++column) {
            std::vector<FormulaRangeCache::Entry>* entries =
                cached.empty() ? nullptr : cached[static_cast<std::size_t>(column - area.rect.left)];
            if (!(entries ? visitCached(sheet, column, row, (*entries)[static_cast<std::size_t>(row)], number, visit)
                          : visit(sheet.valueAt(column, row))))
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

  // Visits the cell at (column, row) of `sheet` through its cache entry,
  // reading the page only for a cell not read yet or not kept; a number is
  // handed over in `number`, a number value.
  template <typename Visit>
  static bool visitCached(const SheetPage& sheet, int column, int row, FormulaRangeCache::Entry& entry,
                          SheetValue& number, const Visit& visit) {
    using State = FormulaRangeCache::State;
    if (entry.state == State::Unread) {
      const SheetValue& value = sheet.valueAt(column, row);
      entry.state = value.kind == SheetValue::Kind::Empty    ? State::Empty
                    : value.kind == SheetValue::Kind::Number ? State::Number
                                                             : State::Other;
      entry.number = value.number;
      if (entry.state == State::Other)
        return visit(value);
    }
    static const SheetValue kEmpty;
    switch (entry.state) {
      case State::Empty: return visit(kEmpty);
      case State::Number:
        number.number = entry.number;
        return visit(number);
      case State::Unread:
      case State::Other: break;
    }
    return visit(sheet.valueAt(column, row));
  }

  const SheetBook& book_;
  FormulaPlace place_;
  FormulaRangeCache* cache_ = nullptr;
};

inline Operand fromValue(SheetValue value) {
  Operand operand;
  operand.value = std::move(value);
  return operand;
}

// Comparison order of the file format: numbers, then texts (without case),
// then truth values; an empty cell counts as 0, "" or FALSE beside the
// other side.
inline int compareValues(SheetValue a, SheetValue b) {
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
inline bool collectNumbers(Evaluator& evaluator, const Args& args, std::vector<double>* numbers, SheetValue* error) {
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

inline SheetValue aggregate(Evaluator& evaluator, const Args& args,
                     const std::function<SheetValue(const std::vector<double>&)>& reduce) {
  std::vector<double> numbers;
  SheetValue error;
  if (!collectNumbers(evaluator, args, &numbers, &error))
    return error;
  return reduce(numbers);
}

// The arguments as single numbers; false with `error` set on the first one
// that does not convert.
inline bool numberArgs(Evaluator& evaluator, const Args& args, std::vector<double>* numbers, SheetValue* error) {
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

inline SheetValue unary(Evaluator& evaluator, const Args& args, const std::function<SheetValue(double)>& f) {
  std::vector<double> n;
  SheetValue error;
  if (!numberArgs(evaluator, args, &n, &error))
    return error;
  return f(n[0]);
}

inline SheetValue binary(Evaluator& evaluator, const Args& args, double fallback,
                  const std::function<SheetValue(double, double)>& f) {
  std::vector<double> n;
  SheetValue error;
  if (!numberArgs(evaluator, args, &n, &error))
    return error;
  return f(n[0], n.size() > 1 ? n[1] : fallback);
}

// Rounds to `digits` decimals, half away from zero, after taking the
// scaled value to 15 significant digits so that 2.675 rounds as it reads.
inline double roundTo(double value, double digits, int mode) {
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

inline SheetValue textArgs(Evaluator& evaluator, const Args& args, std::vector<QString>* texts) {
  SheetValue error;
  for (const auto& arg : args) {
    QString text;
    if (arg->kind != FormulaNode::Kind::Missing && !Evaluator::toText(evaluator.scalarOf(*arg), &text, &error))
      return error;
    texts->push_back(text);
  }
  return SheetValue();
}

inline SheetValue logical(Evaluator& evaluator, const Args& args, bool isAnd) {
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

inline SheetValue isKind(Evaluator& evaluator, const Args& args, const std::function<bool(const SheetValue&)>& test) {
  return SheetValue::fromBoolean(test(evaluator.scalarOf(*args[0])));
}

// A pattern with the file format's wildcards, "?" for one character, "*"
// for any run and "~" taking the next as it stands, without regard to case;
// whole: it must match the whole text, else it is searched for.
QRegularExpression wildcardExpression(const QString& pattern, bool whole);

using FunctionTable = QHash<QString, FunctionEntry>;

// The function groups beside the table's own, each in a file of its own.
void addLookupFunctions(FunctionTable& table);
void addDateFunctions(FunctionTable& table);
void addTextFunctions(FunctionTable& table);
void addStatisticalFunctions(FunctionTable& table);

}  // namespace zentavo::spreadsheet::eval_detail
