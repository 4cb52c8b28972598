// A workbook: its pages in order, the palette, the style table, the number
// formats, the defined names and the protection flag. Pages are owned by
// the book and handed out by index.
//
// The book's editing commands (below the heading "Editing") are what the
// grid asks for; each is one step of the history and tells the listeners of
// `events` what changed. A page changed directly through `page(i)` is not
// recorded: that is for readers filling a book between beginLoad() and
// endLoad(), and for looking.
#pragma once

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/number_format.h"
#include "platform/spreadsheet/sheet_history.h"
#include "platform/spreadsheet/sheet_page.h"
#include "platform/spreadsheet/sheet_style.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocale;
class QMimeData;

namespace zentavo::spreadsheet {

struct SheetClip;
class SheetStepBuilder;

// What the pane listens to. Each is called after the change, when set.
// `cellChanged` gives the smallest rectangle holding the cells a step
// changed on a page (the whole extent when lines moved).
struct SheetBookEvents {
  std::function<void()> historyChanged;
  std::function<void(int page)> pageCaptionChanged;
  std::function<void(int page, int column, int row)> editingBegun;
  std::function<void(int page, int column, int row)> editingEnded;
  std::function<void(int page, const SheetRect& range)> cellChanged;
  std::function<void(int page)> pageDeleted;
  std::function<void(int page, int column)> columnResized;
  std::function<void(int page, int row)> rowResized;
  // Lines moved, pages were renamed, added, removed or moved, or names
  // changed: what the formulas read is to be read again (the recalculation
  // is rebuilt). Called before cellChanged.
  std::function<void()> referencesChanged;
};

// What clearRange() takes away.
enum class SheetClear { Contents, Styles, All };

class SheetBook {
 public:
  static constexpr int kPaletteSize = 56;

  SheetBook();
  SheetBook(const SheetBook&) = delete;
  SheetBook& operator=(const SheetBook&) = delete;
  ~SheetBook();

  int pageCount() const { return static_cast<int>(pages_.size()); }
  // REQUIRES: 0 <= index < pageCount().
  SheetPage& page(int index) { return *pages_[static_cast<std::size_t>(index)]; }
  const SheetPage& page(int index) const { return *pages_[static_cast<std::size_t>(index)]; }

  // The most pages the book takes; 0 means no limit.
  int pageLimit() const { return pageLimit_; }
  void setPageLimit(int limit) { pageLimit_ = limit; }
  // Adds a page at the end; nullptr when the page limit is reached.
  SheetPage* addPage(const QString& name);
  // Inserts a page before `index`; nullptr at the limit or a bad index.
  SheetPage* insertPage(int index, const QString& name);
  // Moves page `from` to position `to`; false on a bad index.
  bool movePage(int from, int to);
  // Deletes a page; false on a bad index. Names on it go with it, names on
  // later pages follow their page.
  bool deletePage(int index);
  // These four are steps of the history too (outside a load).
  // The index of the page named `name` (case-insensitive), or -1.
  int pageIndex(const QString& name) const;

  bool isProtected() const { return protected_; }
  void setProtected(bool value) { protected_ = value; }

  // Colour `index` 0..55 of the palette; 56 (system foreground) and 57
  // (automatic) give the window text colour and black.
  QColor colour(int index) const;
  const std::array<QColor, kPaletteSize>& palette() const { return palette_; }
  void setPalette(const std::array<QColor, kPaletteSize>& palette) { palette_ = palette; }
  // The file format's default palette.
  static std::array<QColor, kPaletteSize> defaultPalette();

  SheetStyleTable& styles() { return styles_; }
  const SheetStyleTable& styles() const { return styles_; }
  NumberFormatTable& formats() { return formats_; }
  const NumberFormatTable& formats() const { return formats_; }

  const QList<SheetName>& names() const { return names_; }
  // Defines or redefines a name (case-insensitive).
  void defineName(const SheetName& name);

  // The separators the book's formulas are written in, so that inserting and
  // deleting lines, renaming pages and pasting can rewrite their references.
  const FormulaSyntax& formulaSyntax() const { return formulaSyntax_; }
  void setFormulaSyntax(const FormulaSyntax& syntax) { formulaSyntax_ = syntax; }

  // Loading: beginLoad() empties the book (pages, names, styles, formats,
  // palette, protection and history) and stops recording; endLoad() starts
  // recording again with an empty history.
  void beginLoad();
  void endLoad();

  // ---- Editing. Each command is one step; false (and no step) when the
  // page or the rectangle is out of range or nothing would change.
  bool setCell(int page, int column, int row, const SheetCell& cell);
  // What the user typed, read by the text entry through `locale`; an empty
  // text clears the cell's contents and keeps its style. A number format
  // the entry asks for becomes part of the cell's style.
  bool enterText(int page, int column, int row, const QString& typed, const QLocale& locale);
  bool clearRange(int page, const SheetRect& range, SheetClear what);
  // Gives every cell of the range `style`, or changes each cell's own style.
  bool setStyle(int page, const SheetRect& range, const SheetStyle& style);
  bool changeStyle(int page, const SheetRect& range, const std::function<void(SheetStyle*)>& change);
  bool mergeCells(int page, const SheetRect& range);
  bool splitCells(int page, int column, int row);
  bool insertRows(int page, int row, int count) { return moveLines(page, true, row, count, true); }
  bool deleteRows(int page, int row, int count) { return moveLines(page, true, row, count, false); }
  bool insertColumns(int page, int column, int count) { return moveLines(page, false, column, count, true); }
  bool deleteColumns(int page, int column, int count) { return moveLines(page, false, column, count, false); }
  bool sortCells(int page, const SheetRect& range, bool ascending);
  // Replaces every occurrence in every cell of the page; the cells changed.
  int replaceText(int page, const QString& text, const QString& replacement);
  bool resizeColumn(int page, int column, const SheetLineSize& size) { return resizeLine(page, false, column, size); }
  bool resizeRow(int page, int row, const SheetLineSize& size) { return resizeLine(page, true, row, size); }
  bool renamePage(int page, const QString& name);
  bool setPageVisible(int page, bool visible);

  // Copying and pasting (sheet_clip.h has the clip's forms).
  // The text form shows each value as its format does under `locale`.
  SheetClip copyCells(int page, const SheetRect& range, const QLocale& locale) const;
  bool pasteCells(int page, int column, int row, const SheetClip& clip);
  // Tab-separated text, each field through the text entry.
  bool pasteText(int page, int column, int row, const QString& text, const QLocale& locale);
  // The layer's own form when the data has it, else its text.
  bool pasteMimeData(int page, int column, int row, const QMimeData& data, const QLocale& locale);

  // The cell editor: editing may begin unless the page is protected and the
  // cell locked. Ending it enters the text (one step) and tells so.
  bool beginEditing(int page, int column, int row);
  bool endEditing(int page, int column, int row, const QString& typed, const QLocale& locale);

  const SheetHistory& history() const { return history_; }
  bool undo();
  bool redo();

  SheetBookEvents events;

 private:
  friend class SheetStepBuilder;
  bool validPage(int page) const { return page >= 0 && page < pageCount(); }
  // Puts a step's changes in place, backwards (undo) or forwards (redo),
  // and tells the listeners.
  void apply(const SheetStep& step, bool forward);
  void announce(const SheetStep& step, bool forward);
  void record(SheetStep step);
  bool resizeLine(int page, bool rows, int line, const SheetLineSize& size);
  // Inserts (or deletes) `count` rows or columns at `at`, with the names.
  bool moveLines(int page, bool rows, int at, int count, bool inserting);

  // The page list without names or history, for the commands and undo.
  void insertPageAt(int index, const SheetPage& page);
  void removePageAt(int index);
  void movePageTo(int from, int to);
  // Records a page list change with the names before it, unless loading.
  void recordPageList(const QString& label, const SheetPageListChange& change,
                      const QList<SheetName>& namesBefore);
  // Gives every formula of the book the text `rewrite` returns for it (none:
  // left as it is). Formulas on `directPage` are changed in place, for a step
  // that records that whole page; the others become changes of `builder`.
  void rewriteFormulas(SheetStepBuilder* builder, int directPage,
                       const std::function<std::optional<QString>(int page, const QString& formula)>& rewrite);
  // The cell the text entry makes of `typed` over `current`.
  SheetCell enteredCell(const SheetCell& current, const QString& typed, const QLocale& locale);

  SheetHistory history_;
  bool loading_ = false;

  std::vector<std::unique_ptr<SheetPage>> pages_;
  int pageLimit_ = 0;
  bool protected_ = false;
  std::array<QColor, kPaletteSize> palette_;
  SheetStyleTable styles_;
  NumberFormatTable formats_;
  QList<SheetName> names_;
  FormulaSyntax formulaSyntax_;
};

}  // namespace zentavo::spreadsheet
