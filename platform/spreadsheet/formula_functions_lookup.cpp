// Looking values up: CHOOSE, ROW, COLUMN, ROWS, COLUMNS, INDEX, MATCH,
// LOOKUP, VLOOKUP and HLOOKUP. Their ranges are single rectangles on one
// page; what they give is the value of the cell found (a function here
// gives values, not references).
#include "platform/spreadsheet/formula_eval_detail.h"

#include <QRegularExpression>

namespace zentavo::spreadsheet::eval_detail {
namespace {

// The one rectangle of a reference on one page; false for anything else.
bool singleArea(const Operand& operand, Area* area) {
  if (operand.areas.size() != 1 || operand.areas[0].firstPage != operand.areas[0].lastPage)
    return false;
  *area = operand.areas[0];
  return true;
}

int areaRows(const Area& area) { return area.rect.bottom - area.rect.top + 1; }
int areaColumns(const Area& area) { return area.rect.right - area.rect.left + 1; }

// The place a search looks at: a reference's rectangle, or one value.
struct LookupArea {
  const Evaluator* evaluator = nullptr;
  Area area;
  bool isValue = false;
  SheetValue value;

  int rows() const { return isValue ? 1 : areaRows(area); }
  int columns() const { return isValue ? 1 : areaColumns(area); }
  // Row and column from 0 inside the area.
  SheetValue at(int row, int column) const {
    if (isValue)
      return value;
    return evaluator->cellValue(area.firstPage, area.rect.left + column, area.rect.top + row);
  }
};

// The argument as a place to search; false with `error` set when it is
// neither one rectangle nor one value.
bool lookupArea(Evaluator& e, const FormulaNode& node, LookupArea* out, SheetValue* error) {
  const Operand operand = e.eval(node);
  out->evaluator = &e;
  if (!operand.isReference()) {
    if (operand.value.kind == SheetValue::Kind::Error) {
      *error = operand.value;
      return false;
    }
    out->isValue = true;
    out->value = operand.value;
    return true;
  }
  if (!singleArea(operand, &out->area)) {
    *error = errorValue(SheetError::Value);
    return false;
  }
  const long long cells = static_cast<long long>(out->rows()) * out->columns();
  if (cells > kFormulaMaxRangeCells) {
    *error = errorValue(SheetError::Value);
    return false;
  }
  return true;
}

// Whether a cell's value can be compared with the value looked for: the
// same kind (numbers with numbers, texts with texts, truth values with
// truth values); empty cells never match.
bool comparable(const SheetValue& wanted, const SheetValue& candidate) {
  return !candidate.isEmpty() && candidate.kind == wanted.kind && candidate.kind != SheetValue::Kind::Error;
}

// The position (from 0) in a row or column of `count` values that a search
// finds, or -1. exact: the first equal value (texts without case). Else,
// in a list sorted ascending (descending when `descending`), the last value
// not past the one looked for, found by halving as the file format's
// programs do, so that an unsorted list gives what they give.
int searchLine(const SheetValue& wanted, int count, const std::function<SheetValue(int)>& valueAt, bool exact,
               bool descending) {
  if (exact) {
    // A text looked for exactly may hold the wildcards "?", "*" and "~".
    const bool pattern = wanted.kind == SheetValue::Kind::Text;
    const QRegularExpression expression = pattern ? wildcardExpression(wanted.text, true) : QRegularExpression();
    for (int i = 0; i < count; ++i) {
      const SheetValue candidate = valueAt(i);
      if (!comparable(wanted, candidate))
        continue;
      if (pattern ? expression.match(candidate.text).hasMatch() : compareValues(wanted, candidate) == 0)
        return i;
    }
    return -1;
  }
  int low = 0;
  int high = count - 1;
  int found = -1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    // Cells of another kind are passed over towards the low end.
    int probe = middle;
    while (probe >= low && !comparable(wanted, valueAt(probe)))
      --probe;
    if (probe < low) {
      low = middle + 1;
      continue;
    }
    const int order = compareValues(valueAt(probe), wanted);
    const bool notPast = descending ? order >= 0 : order <= 0;
    if (notPast) {
      found = probe;
      low = middle + 1;
    } else {
      high = probe - 1;
    }
  }
  return found;
}

SheetValue lookupValue(Evaluator& e, const FormulaNode& node, SheetValue* error) {
  SheetValue value = e.scalarOf(node);
  if (value.kind == SheetValue::Kind::Error) {
    *error = value;
    return value;
  }
  // An empty cell is looked for as 0.
  if (value.isEmpty())
    value = SheetValue::fromNumber(0);
  return value;
}

bool wholeNumberArg(Evaluator& e, const FormulaNode& node, double* number, SheetValue* error) {
  if (!Evaluator::toNumber(e.scalarOf(node), number, error))
    return false;
  *number = std::trunc(*number);
  return true;
}

// VLOOKUP (vertical) and HLOOKUP.
SheetValue tableLookup(Evaluator& e, const Args& a, bool vertical) {
  SheetValue error;
  const SheetValue wanted = lookupValue(e, *a[0], &error);
  if (!error.isEmpty())
    return error;
  LookupArea table;
  if (!lookupArea(e, *a[1], &table, &error))
    return error;
  double index = 0;
  if (!wholeNumberArg(e, *a[2], &index, &error))
    return error;
  bool approximate = true;
  if (a.size() > 3 && a[3]->kind != FormulaNode::Kind::Missing &&
      !Evaluator::toBoolean(e.scalarOf(*a[3]), &approximate, &error))
    return error;
  if (index < 1)
    return errorValue(SheetError::Value);
  const int across = vertical ? table.columns() : table.rows();
  if (index > across)
    return errorValue(SheetError::Ref);
  const int along = vertical ? table.rows() : table.columns();
  const int found = searchLine(
      wanted, along, [&](int i) { return vertical ? table.at(i, 0) : table.at(0, i); }, !approximate, false);
  if (found < 0)
    return errorValue(SheetError::NA);
  const int other = static_cast<int>(index) - 1;
  return vertical ? table.at(found, other) : table.at(other, found);
}

}  // namespace

void addLookupFunctions(FunctionTable& t) {
  using E = Evaluator;
  t.insert(QStringLiteral("CHOOSE"), {2, 30, [](E& e, const Args& a) {
             double index = 0;
             SheetValue error;
             if (!wholeNumberArg(e, *a[0], &index, &error))
               return error;
             if (index < 1 || index >= static_cast<double>(a.size()))
               return errorValue(SheetError::Value);
             const FormulaNode& chosen = *a[static_cast<std::size_t>(index)];
             if (chosen.kind == FormulaNode::Kind::Missing)
               return SheetValue::fromNumber(0);
             return e.scalarOf(chosen);
           }});
  auto position = [](bool row) {
    return [row](E& e, const Args& a) {
      if (a.empty())
        return SheetValue::fromNumber(1.0 + (row ? e.place().row : e.place().column));
      const Operand operand = e.eval(*a[0]);
      if (!operand.isReference())
        return operand.value.kind == SheetValue::Kind::Error ? operand.value : errorValue(SheetError::Value);
      if (operand.areas.size() != 1)
        return errorValue(SheetError::Ref);
      const SheetRect& r = operand.areas[0].rect;
      return SheetValue::fromNumber(1.0 + (row ? r.top : r.left));
    };
  };
  t.insert(QStringLiteral("ROW"), {0, 1, position(true)});
  t.insert(QStringLiteral("COLUMN"), {0, 1, position(false)});
  auto extent = [](bool rows) {
    return [rows](E& e, const Args& a) {
      const Operand operand = e.eval(*a[0]);
      if (!operand.isReference())
        return operand.value.kind == SheetValue::Kind::Error ? operand.value : SheetValue::fromNumber(1);
      if (operand.areas.size() != 1)
        return errorValue(SheetError::Ref);
      const Area& area = operand.areas[0];
      return SheetValue::fromNumber(rows ? areaRows(area) : areaColumns(area));
    };
  };
  t.insert(QStringLiteral("ROWS"), {1, 1, extent(true)});
  t.insert(QStringLiteral("COLUMNS"), {1, 1, extent(false)});
  t.insert(QStringLiteral("INDEX"), {2, 4, [](E& e, const Args& a) {
             SheetValue error;
             LookupArea area;
             if (!lookupArea(e, *a[0], &area, &error))
               return error;
             double row = 0;
             double column = 0;
             if (a[1]->kind != FormulaNode::Kind::Missing && !wholeNumberArg(e, *a[1], &row, &error))
               return error;
             if (a.size() > 2 && a[2]->kind != FormulaNode::Kind::Missing && !wholeNumberArg(e, *a[2], &column, &error))
               return error;
             if (a.size() > 3 && a[3]->kind != FormulaNode::Kind::Missing) {
               double which = 0;
               if (!wholeNumberArg(e, *a[3], &which, &error))
                 return error;
               if (which != 1)
                 return errorValue(SheetError::Ref);
             }
             if (row < 0 || column < 0)
               return errorValue(SheetError::Value);
             // One number into a single row picks a column.
             if (a.size() == 2 && area.rows() == 1) {
               column = row;
               row = 1;
             }
             // 0 stands for the whole row or column: one value only when
             // that is one cell.
             if (row == 0) {
               if (area.rows() != 1)
                 return errorValue(SheetError::Value);
               row = 1;
             }
             if (column == 0) {
               if (area.columns() != 1)
                 return errorValue(SheetError::Value);
               column = 1;
             }
             if (row > area.rows() || column > area.columns())
               return errorValue(SheetError::Ref);
             return area.at(static_cast<int>(row) - 1, static_cast<int>(column) - 1);
           }});
  t.insert(QStringLiteral("MATCH"), {2, 3, [](E& e, const Args& a) {
             SheetValue error;
             const SheetValue wanted = lookupValue(e, *a[0], &error);
             if (!error.isEmpty())
               return error;
             LookupArea line;
             if (!lookupArea(e, *a[1], &line, &error))
               return error;
             double type = 1;
             if (a.size() > 2 && a[2]->kind != FormulaNode::Kind::Missing &&
                 !Evaluator::toNumber(e.scalarOf(*a[2]), &type, &error))
               return error;
             if (line.rows() != 1 && line.columns() != 1)
               return errorValue(SheetError::NA);
             const bool across = line.rows() == 1;
             const int count = across ? line.columns() : line.rows();
             const auto valueAt = [&](int i) { return across ? line.at(0, i) : line.at(i, 0); };
             const int found = searchLine(wanted, count, valueAt, type == 0, type < 0);
             return found < 0 ? errorValue(SheetError::NA) : SheetValue::fromNumber(found + 1.0);
           }});
  t.insert(QStringLiteral("LOOKUP"), {2, 3, [](E& e, const Args& a) {
             SheetValue error;
             const SheetValue wanted = lookupValue(e, *a[0], &error);
             if (!error.isEmpty())
               return error;
             LookupArea searched;
             if (!lookupArea(e, *a[1], &searched, &error))
               return error;
             // Without a result vector the search runs along the longer
             // side's first line and the result comes from its last.
             const bool across = a.size() > 2 ? searched.rows() == 1 : searched.columns() > searched.rows();
             const int count = across ? searched.columns() : searched.rows();
             const auto valueAt = [&](int i) { return across ? searched.at(0, i) : searched.at(i, 0); };
             const int found = searchLine(wanted, count, valueAt, false, false);
             if (found < 0)
               return errorValue(SheetError::NA);
             if (a.size() < 3)
               return across ? searched.at(searched.rows() - 1, found) : searched.at(found, searched.columns() - 1);
             LookupArea result;
             if (!lookupArea(e, *a[2], &result, &error))
               return error;
             const bool resultAcross = result.rows() == 1;
             if (found >= (resultAcross ? result.columns() : result.rows()))
               return errorValue(SheetError::NA);
             return resultAcross ? result.at(0, found) : result.at(found, 0);
           }});
  t.insert(QStringLiteral("VLOOKUP"), {3, 4, [](E& e, const Args& a) { return tableLookup(e, a, true); }});
  t.insert(QStringLiteral("HLOOKUP"), {3, 4, [](E& e, const Args& a) { return tableLookup(e, a, false); }});
}

}  // namespace zentavo::spreadsheet::eval_detail
