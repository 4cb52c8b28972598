// The workbook's pages, palette and names.
#include "platform/spreadsheet/sheet_book.h"

namespace zentavo::spreadsheet {

// Holds the ordered page list, the palette and the defined names. Inserting, moving or deleting a
// page copies the names first, changes the list through insertPageAt(), movePageTo() or
// removePageAt(), renumbers the names that refer to shifted pages, and hands both to
// recordPageList(). The three list helpers check nothing and leave the names alone, so that undo
// can use them too.
SheetBook::SheetBook() : palette_(defaultPalette()) {}

SheetBook::~SheetBook() = default;

// The page limit, the formula syntax and the event callbacks survive a load.
void SheetBook::beginLoad() {
  pages_.clear();
  names_.clear();
  styles_ = SheetStyleTable();
  formats_ = NumberFormatTable();
  palette_ = defaultPalette();
  protected_ = false;
  history_.clear();
  loading_ = true;
}

void SheetBook::endLoad() {
  loading_ = false;
  history_.clear();
  if (events.historyChanged) events.historyChanged();
}

SheetPage* SheetBook::addPage(const QString& name) { return insertPage(pageCount(), name); }

SheetPage* SheetBook::insertPage(int index, const QString& name) {
  if (index < 0 || index > pageCount()) return nullptr;
  if (pageLimit_ > 0 && pageCount() >= pageLimit_) return nullptr;
  const QList<SheetName> namesBefore = names_;
  const SheetPage page(name);
  insertPageAt(index, page);
  // Inserting at 1 sends a name on page 1 to page 2; one on page 0 stays.
  for (SheetName& defined : names_) {
    if (defined.page >= index) ++defined.page;
  }
  recordPageList(QStringLiteral("Insert Page"), {SheetPageListChange::Kind::Insert, index, 0, page},
                 namesBefore);
  // Pages are held by pointer, so this one stays valid while other pages come and go, until the
  // page itself is removed.
  return pages_[static_cast<std::size_t>(index)].get();
}

void SheetBook::insertPageAt(int index, const SheetPage& page) {
  pages_.insert(pages_.begin() + index, std::make_unique<SheetPage>(page));
}

void SheetBook::removePageAt(int index) { pages_.erase(pages_.begin() + index); }

// `to` counts after the removal: A B C D with 0 to 2 becomes B C A D, and swapping the arguments
// moves the page back.
void SheetBook::movePageTo(int from, int to) {
  auto moving = std::move(pages_[static_cast<std::size_t>(from)]);
  pages_.erase(pages_.begin() + from);
  pages_.insert(pages_.begin() + to, std::move(moving));
}

bool SheetBook::movePage(int from, int to) {
  if (from < 0 || from >= pageCount() || to < 0 || to >= pageCount()) return false;
  if (from == to) return false;
  const QList<SheetName> namesBefore = names_;
  movePageTo(from, to);
  // Moving page 1 to 3 sends names on 1 to 3, on 2 to 1 and on 3 to 2; the rest stay.
  for (SheetName& defined : names_) {
    if (defined.page == from) {
      defined.page = to;
    } else if (from < to && defined.page > from && defined.page <= to) {
      --defined.page;
    } else if (to < from && defined.page >= to && defined.page < from) {
      ++defined.page;
    }
  }
  recordPageList(QStringLiteral("Move Page"), {SheetPageListChange::Kind::Move, from, to, SheetPage()},
                 namesBefore);
  return true;
}

bool SheetBook::deletePage(int index) {
  if (index < 0 || index >= pageCount()) return false;
  const QList<SheetName> namesBefore = names_;
  // Copied before the removal destroys the page, as undo puts this copy back.
  const SheetPage removed = page(index);
  removePageAt(index);
  QList<SheetName> kept;
  for (SheetName defined : names_) {
    if (defined.page == index) continue;
    if (defined.page > index) --defined.page;
    kept.append(defined);
  }
  names_ = kept;
  recordPageList(QStringLiteral("Delete Page"), {SheetPageListChange::Kind::Remove, index, 0, removed},
                 namesBefore);
  return true;
}

int SheetBook::pageIndex(const QString& name) const {
  for (int i = 0; i < pageCount(); ++i) {
    if (page(i).name().compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QColor SheetBook::colour(int index) const {
  if (index >= 0 && index < kPaletteSize) return palette_[static_cast<std::size_t>(index)];
  // The system foreground and the automatic colour both draw as window text.
  return QColor(Qt::black);
}

std::array<QColor, SheetBook::kPaletteSize> SheetBook::defaultPalette() {
  static constexpr std::array<QRgb, kPaletteSize> kColours = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  std::array<QColor, kPaletteSize> palette;
  // fromRgb() ignores the alpha byte, so the colours are opaque although the table leaves it zero.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = QColor::fromRgb(kColours[i]);
  return palette;
}

// A redefinition keeps the old place in the list but takes the new spelling. It is no step of the
// history and calls no listener.
void SheetBook::defineName(const SheetName& name) {
  for (SheetName& defined : names_) {
    if (defined.name.compare(name.name, Qt::CaseInsensitive) == 0) {
      defined = name;
      return;
    }
  }
  names_.append(name);
}

}  // namespace zentavo::spreadsheet
