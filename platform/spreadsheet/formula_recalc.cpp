/*
 * Keeps the stored results of a book's formulas in step with its cells. Each formula is parsed
 * once and entered in indexes that lead from a cell or an area to the formulas reading it. A
 * change reads the formulas in the changed range again, collects whatever depends on it, orders
 * that so a formula comes after what it reads, and evaluates in that order. Formulas are known by
 * ids, their places in formulas_, which the indexes and the kept order share and must drop
 * together. Two flags keep the object's own writes and announcements from being taken for edits.
 */
#include "platform/spreadsheet/formula_recalc.h"

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_book.h"

#include <QLocale>

#include <algorithm>
#include <unordered_map>

namespace zentavo::spreadsheet {

namespace {

// The comparison is exact, case included. A formula using one of these is evaluated on each
// automatic recalculation, whichever cell changed.
bool isVolatileFunction(const QString& name) {
  return name == QLatin1String("TODAY") || name == QLatin1String("NOW") || name == QLatin1String("RAND");
}

// A rectangle holding more positions than this is matched against the
// readers instead of position by position.
constexpr long long kScanPositions = 4096;

// The edges are inclusive: left 0, right 2, top 0, bottom 3 give 3 * 4 = 12. The cast comes before
// the multiplication because columns times rows of a large range can exceed an int.
long long positionsIn(const SheetRect& rect) {
  return static_cast<long long>(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
}

}  // namespace

// Reads and calculates the whole book at once. Later edits are not noticed until followBook() is
// called, unless the caller reports them through cellsChanged().
FormulaRecalc::FormulaRecalc(SheetBook& book, const FormulaSyntax& syntax) : book_(book), syntax_(syntax) {
  rebuild();
}

// The installed handlers capture this object, so they must not outlive it. The saved ones are
// assigned outright, which also drops a handler put on top after followBook().
FormulaRecalc::~FormulaRecalc() {
  if (following_) {
    book_.events.cellChanged = previousCellChanged_;
    book_.events.referencesChanged = previousReferencesChanged_;
  }
}

void FormulaRecalc::followBook() {
  // A second call would save our own handler as the previous one, and it would then call itself
  // without end.
  if (following_)
    return;
  following_ = true;
  previousCellChanged_ = book_.events.cellChanged;
  previousReferencesChanged_ = book_.events.referencesChanged;
  // Recalculates before passing the event on, so the earlier handler finds the new results in the
  // book. While evaluate() announces its results the event is just passed on; taking it as an edit
  // would start another recalculation.
  book_.events.cellChanged = [this](int page, const SheetRect& range) {
    if (!announcing_)
      cellsChanged(page, range);
    if (previousCellChanged_)
      previousCellChanged_(page, range);
  };
  // The graph is keyed by page index and position, which no longer hold once references have
  // shifted, so it is built anew.
  book_.events.referencesChanged = [this] {
    rebuild();
    if (previousReferencesChanged_)
      previousReferencesChanged_();
  };
}

void FormulaRecalc::setAutomatic(bool on) {
  if (automatic_ == on)
    return;
  automatic_ = on;
  // While it was off, cellsChanged() kept the graph up to date but calculated nothing, so results
  // can be behind anywhere in the book.
  if (on)
    recalculateAll();
}

void FormulaRecalc::clearGraph() {
  // The kept order holds ids into formulas_, so it goes with them.
  allOrderKept_ = false;
  formulas_.clear();
  freeIds_.clear();
  formulaAt_.clear();
  cellReaders_.clear();
  areaReaders_.clear();
}

// With no freed ids left, the formulas are numbered in the order the pages are read, which
// recalculateAll() makes use of. It calculates even when automatic recalculation is off.
void FormulaRecalc::rebuild() {
  clearGraph();
  for (int page = 0; page < book_.pageCount(); ++page) {
    book_.page(page).forEachCell([&](int column, int row, const SheetCell& cell) {
      if (cell.isFormula())
        addFormula(page, column, row, cell.formula);
    });
  }
  recalculateAll();
}

void FormulaRecalc::addArea(int page, const FormulaNode& node, Formula* formula) const {
  Area area;
  // A reference without a page means the page of the formula itself.
  area.firstPage = page;
  if (!node.firstPage.isEmpty())
    area.firstPage = book_.pageIndex(node.firstPage);
  area.lastPage = area.firstPage;
  if (!node.lastPage.isEmpty())
    area.lastPage = book_.pageIndex(node.lastPage);
  // An unknown page gives #REF! whatever the cells hold.
  if (area.firstPage < 0 || area.lastPage < 0)
    return;
  if (area.lastPage < area.firstPage)
    std::swap(area.firstPage, area.lastPage);
  // The corners may be given in any order: C3:A1 becomes the same rectangle as A1:C3.
  area.rect = {std::min(node.first.column, node.last.column), std::min(node.first.row, node.last.row),
               std::max(node.first.column, node.last.column), std::max(node.first.row, node.last.row)};
  // A single position goes to the cell index, where a reader is found by one hash lookup, and not
  // to the areas, which are searched list by list.
  if (area.firstPage == area.lastPage && area.rect.left == area.rect.right && area.rect.top == area.rect.bottom) {
    formula->cells.push_back(keyOf(area.firstPage, area.rect.left, area.rect.top));
    return;
  }
  formula->areas.push_back(area);
}

void FormulaRecalc::collect(const FormulaNode& node, Formula* formula) {
  switch (node.kind) {
    case FormulaNode::Kind::Reference: addArea(formula->page, node, formula); break;
    case FormulaNode::Kind::Name:
      // The first defined name that matches, ignoring case, is the one used. The break leaves this
      // loop, not the switch.
      for (const SheetName& defined : book_.names()) {
        if (defined.name.compare(node.text, Qt::CaseInsensitive) == 0 && defined.page >= 0 &&
            defined.page < book_.pageCount()) {
          formula->areas.push_back({defined.page, defined.page, defined.range});
          break;
        }
      }
      break;
    case FormulaNode::Kind::Function:
      if (isVolatileFunction(node.text))
        formula->isVolatile = true;
      break;
    default: break;
  }
  // Done for each kind of node, so a reference deep inside nested arguments is found as well.
  for (const auto& arg : node.args)
    collect(*arg, formula);
}

void FormulaRecalc::addFormula(int page, int column, int row, const QString& text) {
  int id;
  // Ids of removed formulas are used again, so repeated edits do not make formulas_ grow.
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    id = static_cast<int>(formulas_.size());
    formulas_.emplace_back();
  }
  allOrderKept_ = false;
  // Taken after the vector may have grown, since emplace_back can move its elements and leave an
  // earlier reference dangling.
  Formula& formula = formulas_[static_cast<std::size_t>(id)];
  formula = Formula();
  formula.page = page;
  formula.column = column;
  formula.row = row;
  formula.inUse = true;
  ParsedFormula parsed = parseFormula(text, syntax_);
  // A text that does not parse leaves no tree, but the formula stays in the graph, and evaluate()
  // gives this error as its result.
  formula.parseError = static_cast<int>(parsed.error);
  formula.tree = std::move(parsed.root);
  if (formula.tree) {
    collect(*formula.tree, &formula);
    formula.columnSum = formulaColumnSum(*formula.tree);
  }
  // A formula such as =A1+A1 collects the same key twice; it should be listed once as a reader of
  // that cell.
  std::sort(formula.cells.begin(), formula.cells.end());
  formula.cells.erase(std::unique(formula.cells.begin(), formula.cells.end()), formula.cells.end());
  for (const quint64 key : formula.cells)
    cellReaders_[key].push_back(id);
  // An area is entered once for each column it covers, not for each cell: A1:C100 makes 3 entries
  // instead of 300.
  for (const Area& area : formula.areas) {
    for (int page = area.firstPage; page <= area.lastPage; ++page) {
      for (int column = area.rect.left; column <= area.rect.right; ++column)
        areaReaders_[columnKey(page, column)].emplace_back(area.rect, id);
    }
  }
  formulaAt_.insert(keyOf(page, column, row), id);
}

// Undoes addFormula() using the formula's own cells and areas, so the record is cleared last. The
// id may be given out again from then on.
void FormulaRecalc::removeFormula(int id) {
  allOrderKept_ = false;
  Formula& formula = formulas_[static_cast<std::size_t>(id)];
  for (const quint64 key : formula.cells) {
    auto found = cellReaders_.find(key);
    if (found == cellReaders_.end())
      continue;
    std::erase(found.value(), id);
    if (found.value().empty())
      cellReaders_.erase(found);
  }
  for (const Area& area : formula.areas) {
    for (int page = area.firstPage; page <= area.lastPage; ++page) {
      for (int column = area.rect.left; column <= area.rect.right; ++column) {
        auto found = areaReaders_.find(columnKey(page, column));
        // Two areas of one formula can share a column. The first pass removes all entries of the
        // id there and perhaps the column itself, so finding nothing is normal.
        if (found == areaReaders_.end())
          continue;
        std::erase_if(found.value(), [id](const std::pair<SheetRect, int>& reader) { return reader.second == id; });
        if (found.value().empty())
          areaReaders_.erase(found);
      }
    }
  }
  formulaAt_.remove(keyOf(formula.page, formula.column, formula.row));
  formula = Formula();
  freeIds_.push_back(id);
}

// Appends to out and may name a formula several times, for instance once for each changed column
// that its area covers. Callers have to cope with repeats.
void FormulaRecalc::dependentsOf(int page, const SheetRect& range, std::vector<int>* out) const {
  // Takes the cheaper way round. A range of 10000 positions with 500 cells being read is over the
  // limit of 4096, so the 500 keys are checked instead of the 10000 positions.
  if (positionsIn(range) <= std::max<long long>(kScanPositions, cellReaders_.size())) {
    for (int row = range.top; row <= range.bottom; ++row) {
      for (int column = range.left; column <= range.right; ++column) {
        const auto found = cellReaders_.constFind(keyOf(page, column, row));
        if (found != cellReaders_.constEnd())
          out->insert(out->end(), found->begin(), found->end());
      }
    }
  } else {
    for (auto it = cellReaders_.constBegin(); it != cellReaders_.constEnd(); ++it) {
      const quint64 key = it.key();
      // Takes the key apart and has to fit keyOf(): the page from bit 32 up, the row in the 24
      // bits below, the column in the lowest 8. Page 1, row 5, column 2 is (1 << 32) + (5 << 8) +
      // 2.
      if (static_cast<int>(key >> 32) == page &&
          range.contains(static_cast<int>(key & 0xFF), static_cast<int>((key >> 8) & 0xFFFFFF)))
        out->insert(out->end(), it->begin(), it->end());
    }
  }
  for (int column = range.left; column <= range.right; ++column) {
    const auto found = areaReaders_.constFind(columnKey(page, column));
    if (found == areaReaders_.constEnd())
      continue;
    for (const auto& [rect, id] : *found) {
      if (rect.intersects(range))
        out->push_back(id);
    }
  }
}

void FormulaRecalc::cellsChanged(int page, const SheetRect& range) {
  // While evaluate() stores results, writing_ is set, and an event caused by that is not an edit:
  // values change, formulas do not.
  if (writing_ || page < 0 || page >= book_.pageCount() || !range.isValid())
    return;
  // The formulas of the range may have changed: read them again.
  std::vector<int> stale;
  if (positionsIn(range) <= std::max<long long>(kScanPositions, formulaAt_.size())) {
    for (int row = range.top; row <= range.bottom; ++row) {
      for (int column = range.left; column <= range.right; ++column) {
        const auto found = formulaAt_.constFind(keyOf(page, column, row));
        if (found != formulaAt_.constEnd())
          stale.push_back(found.value());
      }
    }
  } else {
    for (const int id : formulaAt_) {
      const Formula& formula = formulas_[static_cast<std::size_t>(id)];
      if (formula.page == page && range.contains(formula.column, formula.row))
        stale.push_back(id);
    }
  }
  // The ids are gathered first and removed afterwards, because removeFormula() changes formulaAt_,
  // which the search above may be walking through.
  for (const int id : stale)
    removeFormula(id);
  std::vector<int> seeds;
  const SheetPage& sheet = book_.page(page);
  for (const auto& [column, row] : sheet.storedPositionsIn(range)) {
    const SheetCell cell = sheet.cell(column, row);
    if (cell.isFormula()) {
      addFormula(page, column, row, cell.formula);
      // A formula just entered needs a result of its own, even if nothing it reads has changed.
      seeds.push_back(formulaAt_.value(keyOf(page, column, row)));
    }
  }
  // The graph is current at this point; just the results wait until setAutomatic(true).
  if (!automatic_)
    return;
  // Readers are looked up for the whole range, so formulas reading a cell that was emptied or now
  // holds a plain value are included.
  dependentsOf(page, range, &seeds);
  for (std::size_t id = 0; id < formulas_.size(); ++id) {
    if (formulas_[id].inUse && formulas_[id].isVolatile)
      seeds.push_back(static_cast<int>(id));
  }
  recalculate(std::move(seeds));
}

void FormulaRecalc::recalculateAll() {
  // The order depends on the formulas and not on the values, so it is kept until a formula is
  // added or removed.
  if (!allOrderKept_) {
    std::vector<int> seeds;
    seeds.reserve(static_cast<std::size_t>(formulaAt_.size()));
    for (const int id : formulaAt_)
      seeds.push_back(id);
    // In the order the formulas were read, which is near their order in
    // memory and on the page.
    std::sort(seeds.begin(), seeds.end());
    allOrder_ = orderOf(std::move(seeds));
    allOrderKept_ = true;
  }
  evaluate(allOrder_);
}

// One stamp for each page in page order. Comparing two such lists shows a change of cells on some
// page as well as a different number of pages.
std::vector<quint64> FormulaRecalc::pageStamps() const {
  std::vector<quint64> stamps;
  stamps.reserve(static_cast<std::size_t>(book_.pageCount()));
  for (int page = 0; page < book_.pageCount(); ++page)
    stamps.push_back(book_.page(page).cellsStamp());
  return stamps;
}

// Writes a result just when it differs from the one held. With kept set, no page has changed since
// the last run, so the remembered value can stand in for a lookup in the page.
void FormulaRecalc::store(int id, const SheetValue& value, bool kept, QHash<int, SheetRect>* touched) {
  Formula& formula = formulas_[static_cast<std::size_t>(id)];
  SheetPage& page = book_.page(formula.page);
  const bool same = kept && formula.storedValue ? *formula.storedValue == value
                                                : page.valueAt(formula.column, formula.row) == value;
  if (!same || !formula.storedValue)
    formula.storedValue = value;
  if (same)
    return;
  // The whole cell is read and written back with the new value, so its formula and its other
  // contents stay.
  SheetCell cell = page.cell(formula.column, formula.row);
  cell.value = value;
  page.setCell(formula.column, formula.row, cell);
  const SheetRect here{formula.column, formula.row, formula.column, formula.row};
  auto found = touched->find(formula.page);
  if (found == touched->end()) {
    touched->insert(formula.page, here);
  } else {
    SheetRect& rect = found.value();
    // Grows one rectangle for each page: changes in A1 and C5 are announced as A1:C5, so the range
    // can include cells that did not change.
    rect = {std::min(rect.left, here.left), std::min(rect.top, here.top), std::max(rect.right, here.right),
            std::max(rect.bottom, here.bottom)};
  }
}

void FormulaRecalc::recalculate(std::vector<int> seeds) { evaluate(orderOf(std::move(seeds))); }

std::vector<FormulaRecalc::Step> FormulaRecalc::orderOf(std::vector<int> seeds) const {
  // The formulas to evaluate: the seeds and whatever reads them, with the
  // edges between them (reader after what it reads).
  std::unordered_map<int, int> localOf;
  std::vector<int> nodes;
  std::vector<std::vector<int>> readers;
  // Gives each formula a small number of its own for the arrays below and adds it the first time
  // it is met, which also removes repeated seeds.
  auto local = [&](int id) {
    const auto [it, added] = localOf.emplace(id, static_cast<int>(nodes.size()));
    if (added) {
      nodes.push_back(id);
      readers.emplace_back();
    }
    return it->second;
  };
  for (const int id : seeds)
    local(id);
  std::vector<int> found;
  // The list grows while it is walked, until no reader is new; hence the index, as an iterator
  // would not survive the growth.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Formula& formula = formulas_[static_cast<std::size_t>(nodes[i])];
    found.clear();
    dependentsOf(formula.page, {formula.column, formula.row, formula.column, formula.row}, &found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const int reader : found) {
      const int to = local(reader);
      // readers is indexed anew for each edge because local() may have enlarged it and moved its
      // contents.
      readers[i].push_back(to);
    }
  }

  // Strongly connected parts without recursion (a chain can be long); they
  // come out with the readers first, so they are evaluated backwards.
  const int count = static_cast<int>(nodes.size());
  // -1 means not visited yet. low holds the earliest index known to be reachable within the part
  // still being built.
  std::vector<int> index(static_cast<std::size_t>(count), -1);
  std::vector<int> low(static_cast<std::size_t>(count), 0);
  std::vector<char> onStack(static_cast<std::size_t>(count), 0);
  std::vector<int> stack;
  std::vector<std::vector<int>> parts;
  int next = 0;
  // Takes the place of the call stack: a formula together with the next of its readers to look at.
  std::vector<std::pair<int, std::size_t>> walk;
  for (int start = 0; start < count; ++start) {
    if (index[static_cast<std::size_t>(start)] >= 0)
      continue;
    walk.emplace_back(start, 0);
    while (!walk.empty()) {
      // Both names refer into walk, so they must not be used after an emplace_back on it, which
      // may move the pairs. That is why the loop starts over after each edge.
      auto& [v, edge] = walk.back();
      const auto vi = static_cast<std::size_t>(v);
      if (edge == 0 && index[vi] < 0) {
        index[vi] = low[vi] = next++;
        stack.push_back(v);
        onStack[vi] = 1;
      }
      if (edge < readers[vi].size()) {
        const int w = readers[vi][edge++];
        const auto wi = static_cast<std::size_t>(w);
        if (index[wi] < 0)
          walk.emplace_back(w, 0);
        else if (onStack[wi])
          low[vi] = std::min(low[vi], index[wi]);
        continue;
      }
      // Nothing earlier can be reached from here, so everything on the stack down to v forms one
      // part.
      if (low[vi] == index[vi]) {
        std::vector<int> part;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[static_cast<std::size_t>(w)] = 0;
          part.push_back(w);
        } while (w != v);
        parts.push_back(std::move(part));
      }
      // Copied because v refers into the entry about to be removed.
      const int done = v;
      walk.pop_back();
      if (!walk.empty()) {
        const auto parent = static_cast<std::size_t>(walk.back().first);
        low[parent] = std::min(low[parent], low[static_cast<std::size_t>(done)]);
      }
    }
  }

  std::vector<Step> steps;
  steps.reserve(nodes.size());
  // If B1 reads A1 and C1 reads B1, the parts come out as C1, B1, A1. Going backwards gives A1,
  // B1, C1, each after what it reads.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    const int first = part->front();
    // A part of several formulas is a circle, and so is a single formula that reads its own cell,
    // like =A1+1 in A1.
    const bool circle =
        part->size() > 1 || std::ranges::find(readers[static_cast<std::size_t>(first)], first) !=
                                readers[static_cast<std::size_t>(first)].end();
    for (const int v : *part)
      steps.push_back({nodes[static_cast<std::size_t>(v)], circle});
  }
  return steps;
}

void FormulaRecalc::evaluate(const std::vector<Step>& steps) {
  writing_ = true;
  QHash<int, SheetRect> touched;
  // Formulas read overlapping ranges; each cell is looked up once, and
  // again only after a page changed.
  const bool kept = keptRanges_ != nullptr && keptStamps_ == pageStamps();
  if (!kept)
    keptRanges_ = std::make_unique<FormulaRangeCache>();
  // Left empty during the run, since the writes below change the pages; the stamps are taken again
  // at the end.
  keptStamps_.clear();
  FormulaRangeCache& ranges = *keptRanges_;
  lastCount_ = 0;
  for (const Step& step : steps) {
    const Formula& formula = formulas_[static_cast<std::size_t>(step.id)];
    SheetValue value;
    // Each member of a circle gets #REF! without being evaluated. Formulas outside that read it
    // come later in the order and are evaluated as usual.
    if (step.circle)
      value = SheetValue::fromError(SheetError::Ref);
    else if (!formula.tree)
      value = SheetValue::fromError(static_cast<SheetError>(formula.parseError));
    else
      value = evaluateFormula(*formula.tree, book_, {formula.page, formula.column, formula.row}, &ranges,
                              &formula.columnSum);
    // Counts the formulas gone through, whether or not their result changed.
    ++lastCount_;
    store(step.id, value, kept, &touched);
    // Has to follow the store: a later formula whose range covers this cell must get the new value
    // and not the one looked up before.
    ranges.forget(formula.page, formula.column, formula.row);
  }
  // Taken after our own writes, so these do not make the range cache look outdated on the next
  // run.
  keptStamps_ = pageStamps();
  writing_ = false;
  // One event for each page with changed results, sent when all of them are stored, so a handler
  // does not see a half-calculated book.
  if (book_.events.cellChanged) {
    announcing_ = true;
    for (auto it = touched.constBegin(); it != touched.constEnd(); ++it)
      book_.events.cellChanged(it.key(), it.value());
    announcing_ = false;
  }
}

}  // namespace zentavo::spreadsheet
