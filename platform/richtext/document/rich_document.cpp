// Items, tables and the document operations.
#include "platform/richtext/document/rich_document.h"

#include "base/codepage/codepage.h"

#include <algorithm>
#include <iterator>

// Builds and edits the items of a formatted document, its tables and its style numbering. Factory
// functions make items; append() and insertAfter() place them and set their paragraph flags;
// normalize() later repairs flags, joins text runs and descends into table cells. A table keeps
// its cells in one row-by-row vector, and a cell holds an item list of its own, so style marking,
// renumbering and checkpoint search recurse the same way. Items refer to styles by number, so an
// operation that changes a sheet builds an old-to-new map first and then renumbers the items with
// it.
const char* itemKindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Text: return "text";
    case ItemKind::Line: return "line";
    case ItemKind::Picture: return "picture";
    case ItemKind::HotPicture: return "hot-picture";
    case ItemKind::Bullet: return "bullet";
    case ItemKind::Hotspot: return "hotspot";
    case ItemKind::Control: return "control";
    case ItemKind::Table: return "table";
    case ItemKind::ListMarker: return "list-marker";
    }
    // Reached only when kind holds none of the enumerators. The switch has no default, so a
    // compiler can warn when a new kind is not given a name here.
    return "text";
}

// The live object is asked at each call, so for a live control the stored bytes may be older than
// what this returns.
ControlProperties ControlItem::properties() const
{
    return live ? live->writeProperties() : stored;
}

// ---- RichItem ----

RichItem::RichItem() = default;
// The moves and the destructor are defaulted here because RichTable is only declared where
// RichItem is defined, and unique_ptr needs the complete type to delete it. noexcept matters too:
// a growing vector then moves its items instead of copying them, which would clone tables and
// controls.
RichItem::RichItem(RichItem&&) noexcept = default;
RichItem& RichItem::operator=(RichItem&&) noexcept = default;
RichItem::~RichItem() = default;

// Written out by hand because the unique_ptr table has to be cloned. A field added to RichItem
// must be added to this list as well, or copies silently lose it. Cloning a table copies its cells
// and their items through this same constructor, so nested tables are cloned too.
RichItem::RichItem(const RichItem& other)
    : kind(other.kind), styleNo(other.styleNo), paraNo(other.paraNo), newParagraph(other.newParagraph),
      newLine(other.newLine), pageBreak(other.pageBreak), tag(other.tag), checkpoint(other.checkpoint),
      text(other.text), lineColor(other.lineColor), lineWidth(other.lineWidth), lineStyle(other.lineStyle),
      picture(other.picture), width(other.width), height(other.height), verticalAlign(other.verticalAlign),
      name(other.name), extraText(other.extraText), imageList(other.imageList), imageIndex(other.imageIndex),
      hotImageIndex(other.hotImageIndex), control(other.control),
      table(other.table ? std::make_unique<RichTable>(*other.table) : nullptr), listNo(other.listNo),
      level(other.level), startFrom(other.startFrom)
{
    // A copy gets a live object of its own, made from the original's state.
    if (control.live) {
        // The member list copied the shared pointer, so at this point both items point to one live
        // control. The original's current state is saved first, because the new object is created
        // from it.
        control.stored = other.control.properties();
        control.live = ControlRegistry::instance().create(control.className, control.stored);
    }
}

RichItem& RichItem::operator=(const RichItem& other)
{
    // The copy is finished before this item changes, so an exception while copying leaves it as it
    // was, and other may even lie in a cell of this item's own table.
    if (this != &other) {
        RichItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

QByteArray RichItem::text8Bit() const
{
    // The length is passed explicitly, so a null character inside the text does not end it early.
    return QByteArray::fromStdString(utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                     static_cast<size_t>(text.size()))));
}

RichItem RichItem::makeText(const QString& text, int styleNo)
{
    RichItem item;
    item.text = text;
    item.styleNo = styleNo;
    return item;
}

RichItem RichItem::makeLine(TColor color, int width, LineStyle style)
{
    RichItem item;
    item.kind = ItemKind::Line;
    item.lineColor = color;
    item.lineWidth = width;
    item.lineStyle = style;
    return item;
}

RichItem RichItem::makePicture(const Picture& picture, int width, int height, VerticalAlign align)
{
    RichItem item;
    item.kind = ItemKind::Picture;
    item.picture = picture;
    item.width = width;
    item.height = height;
    item.verticalAlign = align;
    return item;
}

RichItem RichItem::makeHotPicture(const Picture& picture, int width, int height, VerticalAlign align)
{
    RichItem item = makePicture(picture, width, height, align);
    item.kind = ItemKind::HotPicture;
    return item;
}

RichItem RichItem::makeBullet(const QString& imageList, int imageIndex)
{
    RichItem item;
    item.kind = ItemKind::Bullet;
    item.imageList = imageList;
    item.imageIndex = imageIndex;
    return item;
}

RichItem RichItem::makeHotspot(const QString& imageList, int imageIndex, int hotImageIndex)
{
    RichItem item = makeBullet(imageList, imageIndex);
    item.kind = ItemKind::Hotspot;
    item.hotImageIndex = hotImageIndex;
    return item;
}

// The properties are kept in stored even when a live object is made; properties() then prefers the
// live one.
RichItem RichItem::makeControl(const QString& className, const QString& name, int width, int height,
                               const ControlProperties& properties)
{
    RichItem item;
    item.kind = ItemKind::Control;
    item.control.className = className;
    item.control.name = name;
    item.control.width = width;
    item.control.height = height;
    item.control.stored = properties;
    item.control.live = ControlRegistry::instance().create(className, properties);
    return item;
}

RichItem RichItem::makeTable(int rows, int cols)
{
    RichItem item;
    item.kind = ItemKind::Table;
    item.table = std::make_unique<RichTable>(rows, cols);
    return item;
}

RichItem RichItem::makeListMarker(int listNo, int level, int startFrom)
{
    RichItem item;
    item.kind = ItemKind::ListMarker;
    item.listNo = listNo;
    item.level = level;
    item.startFrom = startFrom;
    return item;
}

// ---- RichItems ----

int RichItems::append(RichItem item, bool newParagraph, int paraNo)
{
    if (items_.empty())
        newParagraph = true;
    item.newParagraph = newParagraph;
    if (newParagraph) {
        item.newLine = false;
        item.paraNo = paraNo;
    } else {
        item.paraNo = items_.back().paraNo;
        item.pageBreak = false;
    }
    items_.push_back(std::move(item));
    return count() - 1;
}

int RichItems::addParagraph(const QString& text, int styleNo, int paraNo)
{
    return append(RichItem::makeText(text, styleNo), true, paraNo);
}

int RichItems::addText(const QString& text, int styleNo)
{
    return append(RichItem::makeText(text, styleNo), false);
}

int RichItems::insertAfter(int after, RichItem item, bool newParagraph)
{
    // On an empty list both bounds are -1, so the item goes to the front whatever after was.
    after = std::clamp(after, -1, count() - 1);
    if (after < 0)
        newParagraph = true;
    // Unlike append(), a new paragraph keeps the paraNo the item came with. The items that follow
    // are not touched: when a paragraph start goes into the middle of a paragraph, the rest of
    // that paragraph continues the new one, and normalize() brings its style numbers in line.
    item.newParagraph = newParagraph;
    if (newParagraph) {
        item.newLine = false;
    } else {
        item.paraNo = items_[after].paraNo;
        item.pageBreak = false;
    }
    items_.insert(items_.begin() + (after + 1), std::move(item));
    return after + 1;
}

namespace {

// The paragraph start or line break of an item that goes passes to the item
// after it.
void passBreaksOn(const RichItem& gone, RichItem& next)
{
    // A next item that already starts a paragraph keeps its own style and page break, and nothing
    // passes on. Otherwise a paragraph start outranks a line break: the next item becomes the
    // start and its newLine is cleared.
    if (gone.newParagraph && !next.newParagraph) {
        next.newParagraph = true;
        next.newLine = false;
        next.pageBreak = gone.pageBreak;
        next.paraNo = gone.paraNo;
    } else if (gone.newLine && !next.newParagraph && !next.newLine) {
        next.newLine = true;
    }
}

}  // namespace

void RichItems::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    // Must come before the erase, while both items are still in place.
    if (index + 1 < count())
        passBreaksOn(items_[index], items_[index + 1]);
    items_.erase(items_.begin() + index);
}

void RichItems::replace(int first, int count, std::vector<RichItem> with)
{
    // The erase invalidates the iterator at, so the insert position is worked out again from
    // first. The items are moved because copying would clone tables and create new live controls.
    const auto at = items_.begin() + first;
    items_.erase(at, at + count);
    items_.insert(items_.begin() + first, std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
}

std::vector<RichItem> RichItems::takeAll()
{
    std::vector<RichItem> out;
    // Swapping with an empty vector guarantees that items_ is left empty.
    out.swap(items_);
    return out;
}

void RichItems::assign(std::vector<RichItem> items)
{
    items_ = std::move(items);
}

std::vector<RichItem> RichItems::take(int first, int count)
{
    // The moved-from items still occupy their places until the erase below removes them.
    std::vector<RichItem> out(std::make_move_iterator(items_.begin() + first),
                              std::make_move_iterator(items_.begin() + first + count));
    items_.erase(items_.begin() + first, items_.begin() + first + count);
    return out;
}

void RichItems::setPageBreak(int index, bool on)
{
    if (index < 0 || index >= count())
        return;
    // The flag counts only on a paragraph start, and normalize() clears it anywhere else, so the
    // search goes back to the item that starts the paragraph.
    while (index > 0 && !items_[index].newParagraph)
        --index;
    items_[index].pageBreak = on;
}

namespace {

// Only b's flags are checked, since b is the item that disappears: a break or checkpoint on it
// would be lost, while those of a stay with the joined text.
bool canMerge(const RichItem& a, const RichItem& b)
{
    return a.kind == ItemKind::Text && b.kind == ItemKind::Text && a.styleNo == b.styleNo && a.tag == b.tag
        && !b.newParagraph && !b.newLine && !b.pageBreak && !b.checkpoint;
}

// The paragraph of item index has other items than it.
bool sharesParagraph(const std::vector<RichItem>& items, size_t index)
{
    bool nextContinues = index + 1 < items.size() && !items[index + 1].newParagraph;
    return !items[index].newParagraph || nextContinues;
}

}  // namespace

// Works in three passes: drop empty texts, repair the flags, then join text runs. The order
// matters, because a dropped empty item can stand between two texts that then join, and joining
// relies on the repaired breaks.
void RichItems::normalize()
{
    // Empty text items that share their paragraph go; a paragraph start
    // passes to the next item.
    // One pass that moves each kept item down once (removing them one by
    // one would move the rest of the list each time).
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        RichItem& item = items_[i];
        // A paragraph made only of empty texts keeps its last one: each dropped start hands the
        // start on, until the last item starts the paragraph and nothing continues it. Blank
        // paragraphs therefore survive. An empty item with a checkpoint stays, so the name can
        // still be found.
        if (item.kind == ItemKind::Text && item.text.isEmpty() && !item.checkpoint && sharesParagraph(items_, i)) {
            if (i + 1 < items_.size())
                passBreaksOn(item, items_[i + 1]);
            continue;
        }
        // Moving an item onto itself could empty it, so items that need not shift are skipped.
        if (kept != i)
            items_[kept] = std::move(item);
        ++kept;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
    // Holds the style of the current paragraph's first item. With starts of style 2 and 5, the
    // items continuing the first get 2 and those continuing the second get 5.
    int paraNo = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        RichItem& item = items_[i];
        if (i == 0)
            item.newParagraph = true;
        if (item.newParagraph) {
            item.newLine = false;
            paraNo = item.paraNo;
        } else {
            item.paraNo = paraNo;
            item.pageBreak = false;
        }
        if (item.table) {
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c) {
                    RichCell& cell = item.table->cell(r, c);
                    // A covered cell must stay without items, so it gets no blank paragraph; any
                    // other cell gets at least one.
                    if (cell.covered)
                        continue;
                    if (cell.items.isEmpty())
                        cell.items.addParagraph(QString(), 0, 0);
                    cell.items.normalize();
                }
        }
    }
    // The first item of each run absorbs the rest of it, in one pass.
    kept = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Compares with the last kept item, not the previous one in the old order, so "a", "b",
        // "c" of one style, tag and line all collect in the first as "abc".
        if (kept > 0 && canMerge(items_[kept - 1], items_[i])) {
            items_[kept - 1].text += items_[i].text;
            continue;
        }
        if (kept != i)
            items_[kept] = std::move(items_[i]);
        ++kept;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
}

// When several items carry the same name, the first one wins.
int RichItems::findCheckpoint(const QString& name) const
{
    for (int i = 0; i < count(); ++i)
        if (items_[i].checkpoint && *items_[i].checkpoint == name)
            return i;
    return -1;
}

// ---- RichTable ----

RichTable::RichTable(int rows, int cols)
{
    // With no rows yet, addColumns() only sets the column count; addRows() then creates the cells.
    // Negative sizes count as zero.
    addColumns(std::max(cols, 0));
    addRows(std::max(rows, 0));
}

void RichTable::addRows(int count)
{
    // Cells are stored row by row, so new rows simply go at the end and existing cells keep their
    // index.
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < cols_; ++c) {
            RichCell cell;
            cell.items.addParagraph(QString(), 0, 0);
            cells_.push_back(std::move(cell));
        }
        ++rows_;
    }
}

void RichTable::addColumns(int count)
{
    if (count <= 0)
        return;
    // More columns shift every row after the first, so the vector is rebuilt. In a 2 x 2 table
    // that gains one column, the cell at (1, 0) moves from index 2 to index 3.
    std::vector<RichCell> grown;
    grown.reserve(static_cast<size_t>(rows_) * (cols_ + count));
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c)
            grown.push_back(std::move(cells_[static_cast<size_t>(r) * cols_ + c]));
        for (int c = 0; c < count; ++c) {
            RichCell cell;
            cell.items.addParagraph(QString(), 0, 0);
            grown.push_back(std::move(cell));
        }
    }
    cells_ = std::move(grown);
    cols_ += count;
}

bool RichTable::mergeCells(int row, int col, int rowSpan, int colSpan)
{
    // The sums are taken in 64 bits, so a huge span read from a file cannot overflow and pass as
    // small.
    if (row < 0 || col < 0 || rowSpan < 1 || colSpan < 1 || qint64(row) + rowSpan > rows_
        || qint64(col) + colSpan > cols_)
        return false;
    // The whole rectangle is checked before anything is written, which is why a refusal leaves the
    // table unchanged. After a 2 x 2 merge at (0, 0), a merge starting at (1, 1) fails because
    // that cell is already covered.
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c) {
            const RichCell& target = cell(r, c);
            if (target.covered || ((r != row || c != col) && (target.rowSpan > 1 || target.colSpan > 1)))
                return false;
        }
    RichCell& owner = cell(row, col);
    owner.rowSpan = rowSpan;
    owner.colSpan = colSpan;
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c)
            if (r != row || c != col) {
                RichCell& covered = cell(r, c);
                covered.items.clear();
                covered.covered = true;
            }
    return true;
}

bool RichTable::fillCells(int rows, int cols, std::vector<PlacedCell> cells)
{
    addColumns(cols);
    addRows(rows);
    // All spans are merged before any content goes in, because merging clears the covered cells.
    // It also makes the check below independent of the order in which the cells were listed. A
    // span below 1 is refused by mergeCells().
    for (const PlacedCell& p : cells) {
        if (p.row < 0 || p.row >= rows_ || p.col < 0 || p.col >= cols_)
            return false;
        if ((p.cell.rowSpan != 1 || p.cell.colSpan != 1) && !mergeCells(p.row, p.col, p.cell.rowSpan, p.cell.colSpan))
            return false;
    }
    for (PlacedCell& p : cells) {
        RichCell& target = cell(p.row, p.col);
        if (target.covered)
            return false;
        // The merged span is put back after the cell is overwritten. If two entries name the same
        // place, the later one's content stays, with the span already merged there.
        int rowSpan = target.rowSpan, colSpan = target.colSpan;
        target = std::move(p.cell);
        target.rowSpan = rowSpan;
        target.colSpan = colSpan;
    }
    return true;
}

bool RichTable::refill(int rows, int cols, std::vector<PlacedCell> cells)
{
    // Filling a separate table keeps this one intact on failure. Only the grid is taken over, so
    // borders, colours and spacing stay, and changeCount() is not bumped.
    RichTable fresh(0, 0);
    if (rows < 1 || cols < 1 || !fresh.fillCells(rows, cols, std::move(cells)))
        return false;
    rows_ = fresh.rows_;
    cols_ = fresh.cols_;
    cells_ = std::move(fresh.cells_);
    return true;
}

// ---- RichDocument ----

void RichDocument::reset()
{
    items.clear();
    fields = DocumentFields();
    style.reset();
}

namespace {

// One flag per style of the sheet, indexed by style number.
struct StyleUse {
    std::vector<bool> text, para, list;
};

void markUsed(const RichItems& level, StyleUse& use)
{
    for (const RichItem& item : level.items()) {
        // Numbers outside the sheet are ignored here; renumber() later turns them into 0.
        auto mark = [](std::vector<bool>& used, int number) {
            if (number >= 0 && number < static_cast<int>(used.size()))
                used[number] = true;
        };
        mark(use.para, item.paraNo);
        // styleNo and listNo count only for the kinds that use them, while every item uses its
        // paragraph style. renumber() makes the same distinctions and has to stay in step.
        if (item.kind == ItemKind::Text)
            mark(use.text, item.styleNo);
        if (item.kind == ItemKind::ListMarker)
            mark(use.list, item.listNo);
        if (item.table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    markUsed(item.table->cell(r, c).items, use);
    }
}

// Old number -> new number; unused numbers map to 0.
template <typename Style>
std::vector<int> compact(std::vector<Style>& table, const std::vector<bool>& used)
{
    std::vector<int> map(table.size(), 0);
    std::vector<Style> kept;
    for (size_t i = 0; i < table.size(); ++i) {
        if (used[i]) {
            map[i] = static_cast<int>(kept.size());
            kept.push_back(std::move(table[i]));
        }
    }
    table = std::move(kept);
    return map;
}

int remapped(const std::vector<int>& map, int number)
{
    return number >= 0 && number < static_cast<int>(map.size()) ? map[number] : 0;
}

void renumber(RichItems& level, const std::vector<int>& textMap, const std::vector<int>& paraMap,
              const std::vector<int>& listMap)
{
    for (int i = 0; i < level.count(); ++i) {
        RichItem& item = level[i];
        item.paraNo = remapped(paraMap, item.paraNo);
        if (item.kind == ItemKind::Text)
            item.styleNo = remapped(textMap, item.styleNo);
        if (item.kind == ItemKind::ListMarker)
            item.listNo = remapped(listMap, item.listNo);
        if (item.table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    renumber(item.table->cell(r, c).items, textMap, paraMap, listMap);
    }
}

// Style numbers beyond the sheet become 0; negative image indices 0.
void resetNumbers(RichItems& items, const StyleSheet& sheet)
{
    const int texts = static_cast<int>(sheet.textStyles.size());
    const int paras = static_cast<int>(sheet.paraStyles.size());
    const int lists = static_cast<int>(sheet.listStyles.size());
    for (int i = 0; i < items.count(); ++i) {
        RichItem& item = items[i];
        if (item.styleNo < 0 || item.styleNo >= texts) item.styleNo = 0;
        if (item.paraNo < 0 || item.paraNo >= paras) item.paraNo = 0;
        if (item.listNo < 0 || item.listNo >= lists) item.listNo = 0;
        if (item.imageIndex < 0) item.imageIndex = 0;
        if (item.hotImageIndex < 0) item.hotImageIndex = 0;
        if (item.table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    resetNumbers(item.table->cell(r, c).items, sheet);
    }
}

// Looks through the whole level before entering any table, then goes depth first, so a table
// nested in an early cell is searched before the next cell. The result points into the document
// and holds only until its items change.
ItemLocation findIn(const RichItems& level, const QString& name)
{
    int index = level.findCheckpoint(name);
    if (index >= 0)
        return {&level, index};
    for (const RichItem& item : level.items()) {
        if (!item.table)
            continue;
        for (int r = 0; r < item.table->rows(); ++r)
            for (int c = 0; c < item.table->cols(); ++c)
                if (ItemLocation found = findIn(item.table->cell(r, c).items, name))
                    return found;
    }
    return {};
}

}  // namespace

void RichDocument::removeUnusedStyles()
{
    StyleUse use{std::vector<bool>(style.textStyles.size()), std::vector<bool>(style.paraStyles.size()),
                 std::vector<bool>(style.listStyles.size())};
    // Marking has to finish before compact() moves the styles, and renumbering comes last, when
    // all three maps are known.
    markUsed(items, use);
    // Keeping style 0 means it stays number 0, so numbers that map to 0 still name the same style.
    // The list table has no such rule, and its style 0 goes when no marker uses it.
    if (!use.text.empty())
        use.text[0] = true;
    if (!use.para.empty())
        use.para[0] = true;
    std::vector<int> textMap = compact(style.textStyles, use.text);
    std::vector<int> paraMap = compact(style.paraStyles, use.para);
    std::vector<int> listMap = compact(style.listStyles, use.list);
    renumber(items, textMap, paraMap, listMap);
}

void RichDocument::mergeStylesInto(StyleSheet& target)
{
    // Each map is indexed by the old number and holds the number in target: if this sheet's text
    // style 1 equals target's style 4, textMap[1] is 4. The items must be renumbered with the maps
    // before they can be read against the new sheet.
    std::vector<int> textMap, paraMap, listMap;
    for (const TextStyle& s : style.textStyles)
        textMap.push_back(target.findOrAddTextStyle(s));
    for (const ParaStyle& s : style.paraStyles)
        paraMap.push_back(target.findOrAddParaStyle(s));
    for (const ListStyle& s : style.listStyles)
        listMap.push_back(target.findOrAddListStyle(s));
    renumber(items, textMap, paraMap, listMap);
    style = target;
}

void RichDocument::resetUnknownNumbers()
{
    resetNumbers(items, style);
}

void RichDocument::insertDocument(RichDocument source, int after)
{
    // source is the function's own copy, so renumbering it and moving its items out does not
    // affect the caller's document.
    source.mergeStylesInto(style);
    after = std::clamp(after, -1, items.count() - 1);
    for (int i = 0; i < source.items.count(); ++i) {
        RichItem& item = source.items[i];
        // The flags and the style number are read before the item is moved. insertAfter() gives a
        // continuing item its predecessor's style number, so the item's own is put back
        // afterwards.
        bool newParagraph = i == 0 || item.newParagraph;
        int paraNo = item.paraNo;
        bool newLine = item.newLine;
        int index = items.insertAfter(after, std::move(item), newParagraph);
        items[index].paraNo = paraNo;
        items[index].newLine = !newParagraph && newLine;
        // Each item goes behind the one just inserted, which keeps the order: with after = 4,
        // three items land at 5, 6 and 7.
        after = index;
    }
}

ItemLocation RichDocument::findCheckpoint(const QString& name) const
{
    return findIn(items, name);
}

// An empty document gives the default range, for which copyRange() copies nothing, since its last
// index is then -1.
DocumentRange RichDocument::wholeRange() const
{
    DocumentRange range;
    if (items.isEmpty())
        return range;
    range.endItem = items.count() - 1;
    const RichItem& last = items[range.endItem];
    // For a last item "abc" the end offset is 3; any other kind ends at 1, just after it.
    range.endOffset = last.kind == ItemKind::Text ? static_cast<int>(last.text.size()) : 1;
    return range;
}

RichDocument RichDocument::copyRange(const DocumentRange& range) const
{
    RichDocument copy;
    copy.style = style;
    copy.fields = fields;
    // Item indices outside the document are cut to it, so an oversized range copies what exists.
    int first = std::max(range.startItem, 0);
    int last = std::min(range.endItem, items.count() - 1);
    for (int i = first; i <= last; ++i) {
        // A real copy, so tables are cloned and live controls get objects of their own,
        // independent of this document.
        RichItem item = items[i];
        if (item.kind == ItemKind::Text) {
            // Only the first and last items of the range are cut. In a single item "Hello world",
            // offsets 6 to 11 give from = 6 and a length of 5, which is "world". The end is never
            // taken below from, so a reversed pair gives an empty text.
            int from = i == range.startItem ? std::clamp(range.startOffset, 0, static_cast<int>(item.text.size())) : 0;
            int to = i == range.endItem ? std::clamp(range.endOffset, from, static_cast<int>(item.text.size()))
                                        : static_cast<int>(item.text.size());
            item.text = item.text.mid(from, to - from);
        } else if ((i == range.startItem && range.startOffset > 0 && i != range.endItem)
                   || (i == range.endItem && range.endOffset == 0 && i != range.startItem)) {
            continue;  // the range only touches it
        }
        // The first item copied starts a paragraph even if it continued one here, and keeps its
        // own paragraph style. The test is on the copy being empty, not on i, because the item at
        // the start of the range may have been skipped.
        bool newParagraph = copy.items.isEmpty() || item.newParagraph;
        int paraNo = item.paraNo;
        bool newLine = item.newLine;
        int index = copy.items.append(std::move(item), newParagraph, paraNo);
        copy.items[index].newLine = !newParagraph && newLine;
    }
    return copy;
}
