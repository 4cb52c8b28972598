// A workbook: its pages in order, the palette, the style table, the number
// formats, the defined names and the protection flag. Pages are owned by
// the book and handed out by index.
#pragma once

#include "platform/spreadsheet/number_format.h"
#include "platform/spreadsheet/sheet_page.h"
#include "platform/spreadsheet/sheet_style.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace zentavo::spreadsheet {

struct SheetName {
  QString name;
  int page = 0;
  SheetRect range;
  bool operator==(const SheetName& other) const = default;
};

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

 private:
  std::vector<std::unique_ptr<SheetPage>> pages_;
  int pageLimit_ = 0;
  bool protected_ = false;
  std::array<QColor, kPaletteSize> palette_;
  SheetStyleTable styles_;
  NumberFormatTable formats_;
  QList<SheetName> names_;
};

}  // namespace zentavo::spreadsheet
