// The editable rich-text control (see rich_edit.h).
#include "platform/richtext/edit/rich_edit.h"

#include "foundation/controls/palette.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Turns keys, mouse, clipboard, drags and searches into edits of the view's document, around a
// caret and an anchor that are each a path of table cells plus a position in one item list. An
// editing method hands the place returned by editor_ to edited(), which calls relaid(): that lays
// out the changed items, clamps both ends, scrolls, and lets notify() repaint and report what
// differs from the shown values. Layout has to follow an edit before geometry is asked for, since
// locate and caretRect read boxes. placeAtPoint goes the other way, from a point to a place. Edits
// of several steps are bracketed by beginGroup and endGroup, so that one undo takes them back.
constexpr int kHandleSize = 6;

// The flow can be that of a nested cell, so item is an index into flow->items() and not into the
// document's top level. It is -1 when that list has no items.
struct FlowHit {
    const FlowLayout* flow = nullptr;
    int item = -1;
    int offset = 0;
};

// The place nearest to point p (flow coordinates) in a flow: the line at its
// height (or the nearest), the box at its x (or the nearest), and inside a
// table the cell under it (or the nearest).
FlowHit placeInFlow(const FlowLayout& flow, QPoint p)
{
    const auto& lines = flow.lines();
    if (lines.empty())
        return {&flow, flow.items().isEmpty() ? -1 : 0, 0};
    // Starting from the last line makes a point below everything land there. The loop takes the
    // first line whose bottom is below the point: with lines at 0 to 20 and 30 to 50, y = 25 falls
    // in the gap and gives the second line.
    const LayoutLine* line = &lines.back();
    for (const LayoutLine& candidate : lines)
        if (p.y() < candidate.top + candidate.height) {
            line = &candidate;
            break;
        }
    // A line without boxes has nothing to measure x against, so the paragraph that owns the line
    // is looked up by line index and its first item answers at offset 0.
    if (line->boxCount == 0) {
        for (const LayoutParagraph& paragraph : flow.paragraphs())
            if (line - lines.data() >= paragraph.firstLine
                && line - lines.data() < paragraph.firstLine + paragraph.lineCount)
                return {&flow, paragraph.firstItem, 0};
        return {&flow, 0, 0};
    }
    // The same scheme as for lines: the last box is the answer for a point right of everything,
    // and a point left of the line gives its first box.
    const LayoutBox* best = &flow.boxes()[line->firstBox + line->boxCount - 1];
    for (int b = line->firstBox; b < line->firstBox + line->boxCount; ++b)
        if (p.x() <= flow.boxes()[b].rect.right()) {
            best = &flow.boxes()[b];
            break;
        }
    if (best->table >= 0) {
        const TableLayout& table = flow.tables()[best->table];
        const CellLayout* nearest = nullptr;
        int distance = 0;
        for (const CellLayout& cell : table.cells) {
            const QRect& r = cell.rect;
            // dx and dy are 0 while the point is within the cell's span and grow with the distance
            // outside it. For a cell spanning x from 10 to 50, x = 60 gives dx = 10. On a tie the
            // strict comparison below keeps the earlier cell.
            const int dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
            const int dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
            if (nearest == nullptr || dx + dy < distance) {
                nearest = &cell;
                distance = dx + dy;
            }
        }
        // A point on a border between cells still goes into the nearest cell. Subtracting
        // contentOrigin gives coordinates of the cell's own flow, so the recursion also handles
        // tables inside cells. Outside the table's rectangle the table counts as one object, with
        // the place before or after it chosen by its middle.
        if (nearest != nullptr && table.rect.contains(p))
            return placeInFlow(*nearest->flow, p - nearest->contentOrigin);
        return {&flow, best->item, p.x() < table.rect.center().x() ? 0 : 1};
    }
    return {&flow, best->item, boxOffsetAt(flow, *best, p.x())};
}

// The characters of a list at its positions: text, a break as a line feed,
// any other item as the object replacement character.
QString levelText(const RichItems& items)
{
    QString out;
    for (int i = 0; i < items.count(); ++i) {
        // The first item gets no break, which keeps the string index equal to the position in the
        // list; callers use indexes into this text directly as positions. Text "ab", a picture on
        // the same line and a new line "cd" give six characters, with c at index 4.
        if (i > 0 && startsLine(items[i]))
            out += QLatin1Char('\n');
        out += items[i].kind == ItemKind::Text ? items[i].text : QString(QChar(0xFFFC));
    }
    return out;
}

// The position a caret move from pos reaches in text (levelText): the next
// character (a surrogate pair is one), or with word the start of the next
// word / of this or the previous word.
int nextPosition(const QString& text, int pos, bool forward, bool word)
{
    const int length = static_cast<int>(text.size());
    if (word) {
        // Forward skips the rest of the current word and then what separates it from the next;
        // backward does the two in the reverse order. In "one, two" a move forward from 1 passes 3
        // and stops at 5, and a move back from 5 passes 3 and stops at 0.
        if (forward) {
            while (pos < length && isWordCharacter(text[pos]))
                ++pos;
            while (pos < length && !isWordCharacter(text[pos]))
                ++pos;
        } else {
            while (pos > 0 && !isWordCharacter(text[pos - 1]))
                --pos;
            while (pos > 0 && isWordCharacter(text[pos - 1]))
                --pos;
        }
        return pos;
    }
    pos += forward ? 1 : -1;
    // Landing between the two halves of a surrogate pair takes one more step the same way: with a
    // pair at 3 and 4, forward from 3 gives 5 and back from 5 gives 3. The range test keeps both
    // lookups inside the text; the clamp then catches a step past either end.
    if (pos > 0 && pos < length && text[pos].isLowSurrogate() && text[pos - 1].isHighSurrogate())
        pos += forward ? 1 : -1;
    return std::clamp(pos, 0, length);
}

}  // namespace

// The base class is built first, so the document exists when editor_ binds to it.
RichEdit::RichEdit(QWidget* parent) : RichView(parent), editor_(document())
{
    viewport()->setCursor(Qt::IBeamCursor);
    // The filter is how eventFilter hears of control widgets added to the viewport later.
    viewport()->installEventFilter(this);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

RichEdit::~RichEdit() = default;

void RichEdit::documentLoaded()
{
    // An empty document gets one empty paragraph, so that the caret has an item to stand in.
    if (document().items.isEmpty())
        document().items.addParagraph(QString(), 0, 0);
    // Undo steps recorded against the previous content would not fit the new one.
    editor_.clearHistory();
    format();
    caret_ = anchor_ = EditPlace{};
    const RichItem* item = currentItem();
    textStyle_ = item != nullptr && item->kind == ItemKind::Text ? item->styleNo : 0;
    // The shown values are set to the new state directly, without notify, so loading a document is
    // not reported as a caret, style or selection change.
    shownCaret_ = shownAnchor_ = caret_;
    shownTextStyle_ = textStyle_;
    shownParaStyle_ = currentParaStyle();
    scrollTo(0);
}

void RichEdit::setReadOnly(bool on)
{
    readOnly_ = on;
    viewport()->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
    // The caret and the resize handle are painted only while editing, so switching the mode needs
    // a repaint.
    viewport()->update();
}

// ---- places ----

EditPlace RichEdit::clamp(EditPlace place) const
{
    const RichItems* level = levelOf(document(), place.path);
    // A path can stop leading to a cell when an edit or an undo removes its table. The place then
    // falls back to the document's own list, with its position cut to that list's length.
    if (level == nullptr) {
        place.path.clear();
        level = &document().items;
    }
    place.pos = std::clamp(place.pos, 0, levelLength(*level));
    return place;
}

const RichItems& RichEdit::caretLevel() const
{
    // The result refers into the live document, so ask again after an edit instead of keeping the
    // reference.
    const RichItems* level = levelOf(document(), caret_.path);
    return level != nullptr ? *level : document().items;
}

int RichEdit::currentItemNo() const
{
    // An index into the caret's own list, which for a caret in a cell is the cell's list. It is
    // negative when there is no item.
    return itemAtPosition(caretLevel(), caret_.pos).item;
}

const RichItem* RichEdit::currentItem() const
{
    const int index = currentItemNo();
    return index < 0 ? nullptr : &caretLevel()[index];
}

int RichEdit::currentParaStyle() const
{
    const RichItem* item = currentItem();
    return item != nullptr ? item->paraNo : 0;
}

void RichEdit::setCurrentTextStyle(int styleNo)
{
    // This sets the style for text typed next and changes nothing in the document. A later caret
    // move onto a text item replaces it with that item's style.
    textStyle_ = std::max(0, styleNo);
    notify();
}

void RichEdit::setCaret(const EditPlace& wanted, bool extend)
{
    EditPlace place = clamp(wanted);
    // Without extend the anchor goes with the caret, which drops any selection.
    EditPlace anchor = extend ? clamp(anchor_) : place;
    if (extend && !anchor.sameLevel(place)) {
        // Bring both ends to the list they share; a deeper end takes its
        // whole table, unless both stand in cells of one table.
        size_t depth = 0;
        // Two path steps are equal when item, row and column all agree, so depth counts the cells
        // that hold both ends.
        while (depth < anchor.path.size() && depth < place.path.size() && anchor.path[depth] == place.path[depth])
            ++depth;
        // Both ends exactly one step below the shared list, in the same table item, means two
        // cells of one table. They are left at different levels on purpose: that is how a
        // selection of cells is represented.
        const bool sameTable = anchor.path.size() == depth + 1 && place.path.size() == depth + 1
            && anchor.path[depth].item == place.path[depth].item;
        if (!sameTable) {
            std::vector<CellStep> prefix(anchor.path.begin(), anchor.path.begin() + static_cast<long>(depth));
            const RichItems* level = levelOf(document(), prefix);
            // An end already in the shared list stays as it is; a deeper one moves to the place
            // before or after the table it is in.
            auto lift = [&](const EditPlace& p, bool towardEnd) {
                if (p.path.size() == depth)
                    return p;
                return EditPlace{prefix, positionOf(*level, p.path[depth].item, towardEnd ? 1 : 0)};
            };
            // The direction is decided with both ends put before their tables, then the anchor
            // takes the far side and the caret the near one. With the anchor in a table at 35 to
            // 36 and the caret at 10, forward is false, the anchor becomes 36 and the whole table
            // is selected.
            const bool forward = lift(place, false).pos >= lift(anchor, false).pos;
            anchor = lift(anchor, !forward);
            place = lift(place, forward);
        }
    }
    caret_ = place;
    anchor_ = anchor;
    const RichItem* item = currentItem();
    // At a picture or a table there is no text style to take over, so the last one stays for the
    // next typed text.
    if (item != nullptr && item->kind == ItemKind::Text)
        textStyle_ = item->styleNo;
    // Typing at the new place should not join the undo step of what was typed before the move.
    editor_.breakTyping();
    scrollToCaret();
    notify();
}

void RichEdit::select(const EditPlace& from, const EditPlace& to)
{
    if (!from.sameLevel(to))
        return;
    // The anchor has to be set first, because setCaret with extend keeps the anchor it finds.
    anchor_ = clamp(from);
    setCaret(to, true);
}

void RichEdit::selectItem(const RichItems& level, int index)
{
    // The list is found by its address in the document, so level must be one of the document's own
    // lists; a copy gives no path and nothing is selected.
    const std::optional<std::vector<CellStep>> path = pathOf(document(), &level);
    if (!path || index < 0 || index >= level.count())
        return;
    const int start = positionOf(level, index, 0);
    select(EditPlace{*path, start}, EditPlace{*path, start + itemLength(level[index])});
}

void RichEdit::selectLine()
{
    // The first move collapses the selection at the line's start, which becomes the anchor for the
    // second.
    moveToLineEdge(false, false);
    moveToLineEdge(true, true);
}

void RichEdit::selectParagraphs()
{
    const auto bounds = selectionBounds();
    // The bounds are in document order, so a selection over several paragraphs grows from the
    // first one's start to the last one's end, whichever way it was made. Without bounds both ends
    // are the caret, giving its own paragraph.
    const EditPlace first = bounds ? bounds->first : caret_, last = bounds ? bounds->second : caret_;
    const RichItems& level = caretLevel();
    anchor_ = EditPlace{first.path, paragraphBounds(level, first.pos).first};
    setCaret(EditPlace{last.path, paragraphBounds(level, last.pos).second}, true);
}

std::optional<std::pair<EditPlace, EditPlace>> RichEdit::selectionBounds() const
{
    // No bounds are given for an empty selection, nor for one of table cells, whose ends are in
    // different lists. Otherwise the pair comes lower position first.
    if (anchor_ == caret_ || !anchor_.sameLevel(caret_))
        return std::nullopt;
    if (anchor_.pos < caret_.pos)
        return std::make_pair(anchor_, caret_);
    return std::make_pair(caret_, anchor_);
}

bool RichEdit::hasSelection() const
{
    // Selected cells count here although they have no bounds. deleteSelection and copy need
    // bounds, so true here does not mean that they will do something.
    return selectionBounds().has_value() || !anchor_.sameLevel(caret_);
}

void RichEdit::deselect()
{
    anchor_ = caret_;
    notify();
}

void RichEdit::selectAll()
{
    if (!options().allowSelection)
        return;
    // Both ends are set directly rather than through setCaret, so the view does not scroll to the
    // document's end.
    anchor_ = EditPlace{};
    caret_ = EditPlace{{}, levelLength(document().items)};
    notify();
}

RichDocument RichEdit::selectedDocument() const
{
    RichDocument out;
    const auto bounds = selectionBounds();
    if (!bounds)
        return out;
    const RichItems* level = levelOf(document(), bounds->first.path);
    if (level == nullptr)
        return out;
    // The selection may lie in a cell, while copyRange works on a whole document. Its list is
    // therefore copied into a temporary document with the same styles and fields, so the style
    // numbers of the items keep their meaning.
    RichDocument holder;
    holder.style = document().style;
    holder.fields = document().fields;
    holder.items = *level;
    const ItemOffset a = itemAtPosition(*level, bounds->first.pos);
    const ItemOffset b = itemAtPosition(*level, bounds->second.pos);
    DocumentRange range{a.item, a.offset, b.item, b.offset};
    return holder.copyRange(range);
}

std::optional<RichView::Range> RichEdit::selectionRange() const
{
    const auto bounds = selectionBounds();
    const RichItems* level = bounds ? levelOf(document(), bounds->first.path) : nullptr;
    if (level == nullptr)
        return std::nullopt;
    const ItemOffset a = itemAtPosition(*level, bounds->first.pos);
    const ItemOffset b = itemAtPosition(*level, bounds->second.pos);
    return Range{level, a.item, a.offset, b.item, b.offset};
}

QString RichEdit::selectedText()
{
    if (!selectionBounds())
        return {};
    return plainText(selectedDocument());
}

// ---- the layout side ----

RichEdit::Located RichEdit::locate(const EditPlace& place)
{
    const RichItems* level = levelOf(document(), place.path);
    if (level == nullptr)
        return {};
    const ItemOffset at = itemAtPosition(*level, place.pos);
    if (at.item < 0)
        return {};
    const auto& boxes = layout().orderedBoxes();
    Located found;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const OrderedBox& ordered = boxes[i];
        // Comparing addresses picks the flow that lays out this very list, which tells the cells
        // of a table apart.
        if (&ordered.flow->items() != level)
            continue;
        const LayoutBox& box = ordered.flow->boxes()[ordered.box];
        if (box.item != at.item)
            continue;
        // The item's first box is kept as a fallback for an offset that none of its boxes holds.
        if (found.order < 0)
            found = Located{&ordered, i};
        // Wrapped text has one box for each line. Both ends of a box count as inside, so the place
        // at a wrap belongs to the upper line: with boxes 0 to 10 and 10 to 18, offset 10 gives
        // the first one.
        if ((*level)[at.item].kind != ItemKind::Text
            || (at.offset >= box.start && at.offset <= box.start + box.length))
            return Located{&ordered, i};
    }
    return found;
}

LayoutSelection RichEdit::selection() const
{
    LayoutSelection s;
    const auto bounds = selectionBounds();
    if (!bounds)
        return s;
    // locate asks for the layout, which is not available through a const object.
    auto* self = const_cast<RichEdit*>(this);
    const Located a = self->locate(bounds->first), b = self->locate(bounds->second);
    // Both ends need a box; otherwise the selection is handed on as empty instead of half filled.
    if (a.order < 0 || b.order < 0)
        return s;
    const RichItems& level = *levelOf(document(), bounds->first.path);
    s.startBox = a.order;
    s.startOffset = itemAtPosition(level, bounds->first.pos).offset;
    s.endBox = b.order;
    s.endOffset = itemAtPosition(level, bounds->second.pos).offset;
    return s;
}

QRect RichEdit::caretRect()
{
    const Located at = locate(caret_);
    if (at.ordered == nullptr)
        return {};
    const FlowLayout& flow = *at.ordered->flow;
    const LayoutBox& box = flow.boxes()[at.ordered->box];
    const ItemOffset place = itemAtPosition(caretLevel(), caret_.pos);
    // The box's own height is a starting value. The line's top and height replace it, so the caret
    // spans the whole line even beside small text.
    int top = box.rect.top(), height = box.rect.height();
    for (const LayoutLine& line : flow.lines())
        if (at.ordered->box >= line.firstBox && at.ordered->box < line.firstBox + line.boxCount) {
            top = line.top;
            height = line.height;
            break;
        }
    const int x = box.table >= 0 ? (place.offset == 0 ? box.rect.left() : box.rect.right() + 1)
                                 : boxOffsetX(flow, box, place.offset);
    // Boxes are measured within their flow; adding the flow's origin and taking off the scroll
    // position gives viewport coordinates, for cells as well.
    return QRect(x, top, 1, std::max(1, height)).translated(at.ordered->origin - QPoint(scrollX(), scrollY()));
}

void RichEdit::scrollToCaret()
{
    const QRect r = caretRect();
    if (r.isNull())
        return;
    // The rectangle is relative to the viewport, so a negative top is exactly the distance to
    // scroll. At the lower edge, a caret bottom of 310 in a viewport 300 high scrolls by 11 and
    // ends on the last visible row, 299.
    if (r.top() < 0)
        scrollTo(scrollY() + r.top());
    else if (r.bottom() >= viewport()->height())
        scrollTo(scrollY() + r.bottom() - viewport()->height() + 1);
    if (r.left() < 0)
        horizontalScrollTo(scrollX() + r.left());
    else if (r.right() >= viewport()->width())
        horizontalScrollTo(scrollX() + r.right() - viewport()->width() + 1);
}

EditPlace RichEdit::placeAtPoint(const QPoint& clientPoint)
{
    const RichLayout& laid = layout();
    // The steps of caretRect in reverse: viewport to document by the scroll position, then to the
    // root flow by its origin.
    const QPoint point = clientPoint + QPoint(scrollX(), scrollY()) - laid.rootOrigin();
    const FlowHit hit = placeInFlow(laid.root(), point);
    const RichItems& level = hit.flow->items();
    std::optional<std::vector<CellStep>> path = pathOf(document(), &level);
    // With nothing to hit, the result is the default place, the document's start.
    if (!path || hit.item < 0)
        return {};
    return EditPlace{*path, positionOf(level, hit.item, hit.offset)};
}

void RichEdit::notify()
{
    viewport()->update();
    // Moving a bare caret is not a selection change: there must have been a selection before or be
    // one now, and an end must differ. Caret and anchor going together from 3 to 5 report nothing
    // here, while the caret alone going from 3 to 5 does.
    const bool selectionMoved = (shownAnchor_ != shownCaret_ || anchor_ != caret_)
        && (shownAnchor_ != anchor_ || shownCaret_ != caret_);
    const bool caretMoved = shownCaret_ != caret_;
    // The shown values are stored before any callback runs. A callback that moves the caret enters
    // notify again and is then compared with the current state, not the old one.
    shownCaret_ = caret_;
    shownAnchor_ = anchor_;
    const bool textStyleChanged = shownTextStyle_ != textStyle_;
    shownTextStyle_ = textStyle_;
    const int para = currentParaStyle();
    const bool paraStyleChanged = shownParaStyle_ != para;
    shownParaStyle_ = para;
    if (caretMoved && onCaretMoved)
        onCaretMoved();
    if (textStyleChanged && onCurrentTextStyleChanged)
        onCurrentTextStyleChanged();
    if (paraStyleChanged && onCurrentParaStyleChanged)
        onCurrentParaStyleChanged();
    if (selectionMoved && onSelectionChanged)
        onSelectionChanged();
}

bool RichEdit::edited(const std::optional<EditPlace>& after)
{
    // An empty result from the editor means that nothing changed, so there is nothing to lay out
    // or report. Otherwise caret and anchor both go to the returned place, which ends any
    // selection.
    if (!after)
        return false;
    relaid(*after, *after);
    return true;
}

void RichEdit::relaid(const EditPlace& anchor, const EditPlace& caret)
{
    // Three cases from narrow to wide: several separate ranges, one range, or no known range,
    // which lays out the whole document. This comes first because scrollToCaret below reads the
    // new boxes.
    if (const std::vector<DocumentEditor::TopChange>& changes = editor_.lastChanges(); !changes.empty()) {
        std::vector<ReplacedItems> replaced;
        replaced.reserve(changes.size());
        for (const DocumentEditor::TopChange& change : changes)
            replaced.push_back({change.first, change.oldEnd, change.newEnd});
        formatItems(replaced);
    } else if (const auto change = editor_.lastChange()) {
        formatItems(change->first, change->oldEnd, change->newEnd);
    } else {
        format();
    }
    // The edit may have shortened the list or removed the cell an end was in.
    caret_ = clamp(caret);
    anchor_ = clamp(anchor);
    const RichItem* item = currentItem();
    if (item != nullptr && item->kind == ItemKind::Text)
        textStyle_ = item->styleNo;
    // After an edit, moving up or down starts from the caret's new column.
    preferredX_ = -1;
    scrollToCaret();
    notify();
    if (onChange)
        onChange();
}

// ---- editing ----

bool RichEdit::insertText(const QString& typed)
{
    if (readOnly_ || typed.isEmpty())
        return false;
    QString text = typed;
    // CR LF has to be turned first; replacing single CRs before it would make two breaks of each
    // pair.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const bool grouped = lines.size() > 1 || hasSelection();
    if (grouped)
        editor_.beginGroup();
    // The deletion moves caret_ to the gap, and each insertion below moves it on, so the loop
    // reads caret_ anew every time.
    bool changed = hasSelection() && deleteSelection();
    // A break goes before every line but the first, and empty lines insert no text. "a\n\nb"
    // becomes a, break, break, b.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            changed = edited(editor_.insertBreak(caret_, false, textStyle_)) || changed;
        // edited stands before || because it must run even when changed is already true.
        if (!lines[i].isEmpty())
            changed = edited(editor_.insertText(caret_, lines[i], textStyle_)) || changed;
    }
    if (grouped)
        editor_.endGroup();
    return changed;
}

bool RichEdit::insertBreak(bool newLine)
{
    if (readOnly_)
        return false;
    editor_.beginGroup();
    if (hasSelection())
        deleteSelection();
    const bool changed = edited(editor_.insertBreak(caret_, newLine, textStyle_));
    editor_.endGroup();
    return changed;
}

bool RichEdit::deleteSelection()
{
    const auto bounds = selectionBounds();
    if (readOnly_ || !bounds)
        return false;
    return edited(editor_.deleteRange(bounds->first, bounds->second, textStyle_));
}

namespace {

// Runs an insertion after the selection is deleted, both one step.
template <class Insert>
bool replaceSelection(RichEdit& edit, DocumentEditor& editor, Insert insert)
{
    // The insertion comes as a callable because it has to read caret_ after the deletion has moved
    // it; a place taken earlier could lie past the new end.
    editor.beginGroup();
    if (edit.hasSelection())
        edit.deleteSelection();
    const bool changed = insert();
    editor.endGroup();
    return changed;
}

}  // namespace

bool RichEdit::insertPicture(const Picture& picture, int width, int height, VerticalAlign align, const QString& name)
{
    if (readOnly_)
        return false;
    // The item is moved into the editor inside the callable, which is good for one call, and
    // replaceSelection makes just one.
    RichItem item = RichItem::makePicture(picture, width, height, align);
    item.name = name;
    return replaceSelection(*this, editor_, [&] { return edited(editor_.insertInline(caret_, std::move(item))); });
}

bool RichEdit::insertBullet(const QString& imageList, int imageIndex)
{
    if (readOnly_)
        return false;
    return replaceSelection(*this, editor_, [&] {
        return edited(editor_.insertInline(caret_, RichItem::makeBullet(imageList, imageIndex)));
    });
}

bool RichEdit::insertHotspot(const QString& imageList, int imageIndex, int hotImageIndex)
{
    if (readOnly_)
        return false;
    return replaceSelection(*this, editor_, [&] {
        return edited(editor_.insertInline(caret_, RichItem::makeHotspot(imageList, imageIndex, hotImageIndex)));
    });
}

bool RichEdit::insertControl(const QString& className, const QString& name, int width, int height, bool resizable,
                             VerticalAlign align, const ControlProperties& properties)
{
    if (readOnly_)
        return false;
    RichItem item = RichItem::makeControl(className, name, width, height, properties);
    item.control.resizable = resizable;
    item.control.verticalAlign = align;
    return replaceSelection(*this, editor_, [&] { return edited(editor_.insertInline(caret_, std::move(item))); });
}

bool RichEdit::insertTable(int rows, int cols)
{
    // Sizes below one are refused before a table is built with them.
    if (rows < 1 || cols < 1)
        return false;
    return insertTable(std::make_unique<RichTable>(rows, cols));
}

bool RichEdit::insertTable(std::unique_ptr<RichTable> table)
{
    if (readOnly_ || !table)
        return false;
    RichItem item;
    item.kind = ItemKind::Table;
    item.table = std::move(table);
    std::vector<RichItem> items;
    items.push_back(std::move(item));
    // Tables and lines go in through insertBlock, unlike pictures, bullets and controls, which
    // insertInline puts into the text.
    return replaceSelection(*this, editor_, [&] { return edited(editor_.insertBlock(caret_, std::move(items))); });
}

bool RichEdit::insertLine(int width, TColor color, LineStyle style)
{
    if (readOnly_)
        return false;
    std::vector<RichItem> items;
    items.push_back(RichItem::makeLine(color, std::max(1, width), style));
    return replaceSelection(*this, editor_, [&] { return edited(editor_.insertBlock(caret_, std::move(items))); });
}

namespace {

// The top-level place of the paragraph holding a place (a cell's table).
EditPlace topLevelPlace(const RichDocument& document, const EditPlace& place)
{
    // The first path step is the outermost table, so a caret deep in nested tables sets the page
    // break at that table in the document's own list.
    if (place.path.empty())
        return place;
    return EditPlace{{}, positionOf(document.items, place.path.front().item, 0)};
}

}  // namespace

bool RichEdit::insertPageBreak()
{
    if (readOnly_ || !editor_.setPageBreak(topLevelPlace(document(), caret_), true))
        return false;
    // setPageBreak tells only whether it changed something, so the caret's own place is passed on
    // to have the change laid out and reported.
    return edited(caret_);
}

bool RichEdit::removePageBreak()
{
    if (readOnly_ || !editor_.setPageBreak(topLevelPlace(document(), caret_), false))
        return false;
    return edited(caret_);
}

bool RichEdit::insertDocument(RichDocument source, bool atEnd)
{
    if (readOnly_ || source.items.isEmpty())
        return false;
    // Appending at the end leaves the selected text in the document; the other path replaces it.
    if (atEnd)
        return edited(editor_.insertDocument(EditPlace{{}, levelLength(document().items)}, std::move(source)));
    return replaceSelection(*this, editor_,
                            [&] { return edited(editor_.insertDocument(caret_, std::move(source))); });
}

bool RichEdit::insertStored(const QByteArray& data, StoredForm form, bool atEnd, QString* error)
{
    if (readOnly_)
        return false;
    RichDocument source;
    // The styles are copied first because textStyle_ and the paragraph style used for plain text
    // are numbers in this document's style list.
    source.style = document().style;
    bool read = true;
    switch (form) {
    case StoredForm::Native: read = loadRichNative(data, source, error); break;
    case StoredForm::Xml: read = loadRichXml(data, source, error); break;
    case StoredForm::Rtf: read = loadRichRtf(data, source, error); break;
    case StoredForm::Text:
        appendPlainText(source.items, decodeLoadedText(data, TextLoadMode::Detect), textStyle_, currentParaStyle());
        break;
    }
    // A failed read stops here, before the selection or the document is touched.
    return read && insertDocument(std::move(source), atEnd);
}

bool RichEdit::changeItems(int first, int last, const std::function<void(RichItems&)>& change)
{
    // The range runs over top-level items, with last not included. Success ends the selection,
    // because edited puts both ends at the caret.
    if (readOnly_ || !editor_.changeItems(first, last, change, caret_))
        return false;
    return edited(caret_);
}

bool RichEdit::replaceItems(std::vector<DocumentEditor::Replacement> replacements)
{
    if (readOnly_ || !editor_.replaceItems(std::move(replacements), caret_))
        return false;
    return edited(caret_);
}

bool RichEdit::changeTableAtCaret(const std::function<void(RichTable& table)>& change)
{
    const TableAtCaret at = tableAtCaret();
    if (at.table == nullptr)
        return false;
    std::vector<CellStep> path = caret_.path;
    // changeItems takes top-level items, so for a nested table the range names the outermost
    // table, while the change itself goes to the table the caret is in.
    const int top = path.empty() ? at.item : path.front().item;
    return changeItems(top, top + 1, [&](RichItems&) {
        RichTable* table = const_cast<RichItems*>(at.level)->operator[](at.item).table.get();
        change(*table);
        table->changed();
    });
}

bool RichEdit::undo()
{
    return !readOnly_ && edited(editor_.undo());
}

bool RichEdit::redo()
{
    return !readOnly_ && edited(editor_.redo());
}

QMimeData* RichEdit::selectionMimeData() const
{
    if (!selectionBounds())
        return nullptr;
    return makeRichMimeData(selectedDocument(), const_cast<RichEdit*>(this)->selectedText(), clipboardHooks);
}

void RichEdit::copy()
{
    if (QMimeData* data = selectionMimeData())
        QApplication::clipboard()->setMimeData(data);
}

void RichEdit::cut()
{
    // Without bounds copy would do nothing, and a read-only editor must not delete, so both are
    // checked before the clipboard is touched.
    if (readOnly_ || !selectionBounds())
        return;
    copy();
    deleteSelection();
}

std::vector<PasteKind> RichEdit::pasteKinds() const
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data == nullptr ? std::vector<PasteKind>{} : offeredPasteKinds(*data, clipboardHooks);
}

void RichEdit::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (readOnly_ || data == nullptr)
        return;
    if (auto kind = bestPasteKind(*data, clipboardHooks)) {
        // The callback is asked when a bitmap is the best kind on offer, and its answer switches
        // the paste to JPEG.
        if (*kind == PasteKind::Bitmap && pasteBitmapsAsJpeg && pasteBitmapsAsJpeg())
            kind = PasteKind::Jpeg;
        insertMimeData(*data, *kind);
    }
}

bool RichEdit::pasteAs(PasteKind kind, QString* error)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr) {
        if (error != nullptr)
            *error = QStringLiteral("The clipboard is empty.");
        return false;
    }
    return insertMimeData(*data, kind, error);
}

bool RichEdit::insertMimeData(const QMimeData& data, PasteKind kind, QString* error)
{
    if (readOnly_)
        return false;
    RichDocument source;
    source.style = document().style;
    PasteOptions options;
    options.textStyle = textStyle_;
    options.paraStyle = currentParaStyle();
    options.jpegQuality = pasteJpegQuality;
    options.jpegProgressive = pasteJpegProgressive;
    options.hooks = clipboardHooks;
    // Reading comes before replaceSelection, so data that cannot be read leaves the selected text
    // in place.
    if (!readPaste(data, kind, source, options, error))
        return false;
    return replaceSelection(*this, editor_,
                            [&] { return edited(editor_.insertDocument(caret_, std::move(source), true)); });
}

bool RichEdit::dropAt(const QMimeData& data, const EditPlace& place, QString* error)
{
    if (readOnly_)
        return false;
    RichDocument source;
    source.style = document().style;
    DropOptions options;
    options.paste.textStyle = textStyle_;
    options.paste.paraStyle = currentParaStyle();
    options.paste.jpegQuality = pasteJpegQuality;
    options.paste.jpegProgressive = pasteJpegProgressive;
    options.paste.hooks = clipboardHooks;
    options.otherFile = onDropFile;
    if (!readDrop(data, source, options, error))
        return false;
    // A drop inserts at the pointed place and leaves the selected text in the document, unlike a
    // paste. Ending the typing run first keeps it out of the undo step of earlier typing.
    editor_.breakTyping();
    return edited(editor_.insertDocument(clamp(place), std::move(source), true));
}

namespace {

// True when place lies inside the selection [from, to] or in a cell of a
// table the selection holds.
bool insideSelection(const RichDocument& document, const EditPlace& from, const EditPlace& to, const EditPlace& place)
{
    // Both edges count as inside, so moving a selection to its own start or end does nothing.
    if (place.sameLevel(from))
        return place.pos >= from.pos && place.pos <= to.pos;
    // A place in a cell of the selection's list, however deep, has a longer path that begins with
    // the selection's path.
    if (place.path.size() <= from.path.size()
        || !std::equal(from.path.begin(), from.path.end(), place.path.begin()))
        return false;
    const RichItems* level = levelOf(document, from.path);
    if (level == nullptr)
        return false;
    // The step just below the shared path names the table in the selection's list. A table at 35
    // is held by a selection of 30 to 36, but not by one of 30 to 35.
    const int table = place.path[from.path.size()].item;
    const int at = positionOf(*level, table, 0);
    return at >= from.pos && at < to.pos;
}

}  // namespace

bool RichEdit::moveSelectionTo(const EditPlace& place)
{
    const auto bounds = selectionBounds();
    if (readOnly_ || !bounds)
        return false;
    const auto [from, to] = *bounds;
    const EditPlace target = clamp(place);
    if (insideSelection(document(), from, to, target))
        return false;
    // The content is copied before anything is deleted, since the selection is gone afterwards.
    RichDocument moved = selectedDocument();
    if (moved.items.isEmpty())
        return false;
    editor_.beginGroup();
    bool changed = false;
    if (target.sameLevel(from) || target.path.empty()) {
        // Deleting first keeps the target valid: a target after the
        // selection in its list moves back by its length; one at the top
        // level does not move for a deletion inside a cell.
        EditPlace at = target;
        // For a selection of 5 to 8 and a target of 12, three positions go away and the insertion
        // happens at 9.
        if (target.sameLevel(from) && target.pos > to.pos)
            at.pos -= to.pos - from.pos;
        changed = edited(editor_.deleteRange(from, to, textStyle_))
                  && edited(editor_.insertDocument(at, std::move(moved), true));
    } else {
        // Into a cell: inserting there moves no place of the selection.
        std::optional<EditPlace> after = editor_.insertDocument(target, std::move(moved), true);
        changed = after && edited(editor_.deleteRange(from, to, textStyle_));
    }
    editor_.endGroup();
    // The insertion into a cell was not laid out by itself. After the group is closed, this lays
    // out everything the group changed.
    if (changed)
        relaid(caret_, caret_);
    return changed;
}

// A move is chosen for the editor's own selection, which moveSelectionTo can delete. Data from
// elsewhere is copied wherever the source allows it, even if it proposes a move, and the proposal
// counts when neither applies.
Qt::DropAction editorDropAction(bool ownSelection, bool readOnly, bool readable, Qt::DropActions possible,
                                Qt::DropAction proposed)
{
    if (readOnly || !readable)
        return Qt::IgnoreAction;
    if (ownSelection && (possible & Qt::MoveAction))
        return Qt::MoveAction;
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    return proposed;
}

bool RichEdit::ownDrag(const QDropEvent& event) const
{
    // outgoing_ is set only while startSelectionDrag runs, so a drag from elsewhere is not taken
    // for an own one.
    return outgoing_ != nullptr && (event.source() == this || event.mimeData() == outgoing_);
}

void RichEdit::acceptDrag(QDropEvent& event)
{
    const Qt::DropAction action =
        editorDropAction(ownDrag(event), readOnly_, canDrop(*event.mimeData(), clipboardHooks),
                         event.possibleActions(), event.proposedAction());
    if (action == Qt::IgnoreAction) {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}

void RichEdit::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrag(*event);
}

void RichEdit::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrag(*event);
}

void RichEdit::dropEvent(QDropEvent* event)
{
    // The action is worked out again for the drop itself, because the choice between moving and
    // inserting below reads it from the event.
    acceptDrag(*event);
    if (!event->isAccepted())
        return;
    const EditPlace place = placeAtPoint(event->position().toPoint());
    const bool moved = event->dropAction() == Qt::MoveAction && ownDrag(*event);
    // A refused move or unreadable data is reported back to the source as not taken.
    if (!(moved ? moveSelectionTo(place) : dropAt(*event->mimeData(), place)))
        event->ignore();
}

bool RichEdit::pointInSelection(const QPoint& clientPoint)
{
    const auto bounds = selectionBounds();
    const ItemHit hit = itemAt(clientPoint);
    if (!bounds || !hit)
        return false;
    const auto& [from, to] = *bounds;
    if (hit.item().kind != ItemKind::Text) {
        // An object is inside when its own place is.
        if (const auto path = pathOf(document(), &hit.flow->items())) {
            const EditPlace at{*path, positionOf(hit.flow->items(), hit.index, 0)};
            // An object takes one position, so the end is left out: one at 7 is inside 5 to 8 but
            // not inside 5 to 7.
            if (at.sameLevel(from))
                return at.pos >= from.pos && at.pos < to.pos;
        }
    }
    const EditPlace place = placeAtPoint(clientPoint);
    // For text both edges are outside, so a press right at the selection's edge places the caret
    // instead of preparing a drag.
    if (place.sameLevel(from))
        return place.pos > from.pos && place.pos < to.pos;
    return insideSelection(document(), from, to, place);
}

Qt::DropAction RichEdit::startSelectionDrag()
{
    QMimeData* data = selectionMimeData();
    if (data == nullptr)
        return Qt::IgnoreAction;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Drag events over this widget arrive while the drag runs, so the marker has to be set before
    // and cleared after it.
    outgoing_ = data;
    const Qt::DropActions actions = readOnly_ ? Qt::CopyAction : (Qt::CopyAction | Qt::MoveAction);
    Qt::DropAction done = Qt::IgnoreAction;
    if (runDrag) {
        done = runDrag(*drag, actions);
        // A replaced drag runner does not delete the drag as exec does, so it is released here.
        drag->deleteLater();
    } else {
        done = drag->exec(actions, Qt::CopyAction);  // Qt deletes the drag
    }
    outgoing_ = nullptr;
    return done;
}

// ---- search ----

namespace {

std::optional<SearchHit> selectionHit(const std::optional<std::pair<EditPlace, EditPlace>>& bounds)
{
    if (!bounds)
        return std::nullopt;
    return SearchHit{bounds->first, bounds->second};
}

}  // namespace

bool RichEdit::find(const QString& text, const SearchOptions& options)
{
    // The current hit is the selection, so repeated calls step from hit to hit. A bare caret gives
    // no bounds, and the search then starts at the document's start, or its end when going up, not
    // at the caret.
    const auto hit = findText(document(), text, options, selectionHit(selectionBounds()));
    if (!hit)
        return false;
    editor_.breakTyping();
    select(hit->from, hit->to);
    return true;
}

bool findInView(RichView& view, const QString& text, const SearchOptions& options)
{
    // An editor keeps its own caret and anchor, so it selects the hit itself. Any other view
    // speaks in items and offsets, which are turned into places for the search and back for
    // selectRange.
    if (auto* edit = dynamic_cast<RichEdit*>(&view))
        return edit->find(text, options);
    std::optional<SearchHit> selected;
    if (const auto range = view.selectionRange())
        if (auto path = pathOf(view.document(), range->level))
            selected = SearchHit{EditPlace{*path, positionOf(*range->level, range->fromItem, range->fromOffset)},
                                 EditPlace{*path, positionOf(*range->level, range->toItem, range->toOffset)}};
    const auto hit = findText(view.document(), text, options, selected);
    const RichItems* level = hit ? levelOf(view.document(), hit->from.path) : nullptr;
    if (level == nullptr)
        return false;
    const ItemOffset from = itemAtPosition(*level, hit->from.pos), to = itemAtPosition(*level, hit->to.pos);
    return view.selectRange(*level, from.item, from.offset, to.item, to.offset);
}

bool RichEdit::replace(const QString& text, const QString& replacement, const SearchOptions& options)
{
    const auto selected = selectionHit(selectionBounds());
    // The selection must be exactly one hit, so a find normally comes first; some other selected
    // text is left unchanged.
    if (readOnly_ || !selected || !selectionMatches(document(), text, options, *selected))
        return false;
    // This is the function of document_search.h with four arguments, not the template above, which
    // takes three.
    return edited(replaceSelection(document(), editor_, *selected, replacement));
}

int RichEdit::replaceAll(const QString& text, const QString& replacement, const SearchOptions& options)
{
    if (readOnly_)
        return 0;
    // The :: is needed because the member of the same name hides the free function.
    const int replaced = ::replaceAll(document(), editor_, text, replacement, options);
    if (replaced > 0)
        relaid(caret_, caret_);  // the group's whole range laid out again
    return replaced;
}

// ---- formatting ----

bool RichEdit::applyOperation(
    const std::function<std::optional<EditSelection>(DocumentEditor& editor, const EditSelection& selection)>& operation)
{
    if (readOnly_)
        return false;
    const std::optional<EditSelection> after = operation(editor_, editSelection());
    if (!after)
        return false;
    editor_.breakTyping();
    // Unlike edited, this keeps a selection: formatting returns both ends, so the same text stays
    // selected for the next change.
    relaid(after->anchor, after->caret);
    return true;
}

int RichEdit::selectionTextStyle() const
{
    const auto bounds = selectionBounds();
    if (!bounds)
        return textStyle_;
    const RichItems& level = caretLevel();
    // Asking one place past the start finds the item of the first selected character, even where
    // the start lies between two items. The loop then passes over objects and empty texts.
    const ItemOffset first = itemAtPosition(level, bounds->first.pos + 1);
    for (int i = std::max(0, first.item); i < level.count(); ++i)
        if (level[i].kind == ItemKind::Text && !level[i].text.isEmpty())
            return level[i].styleNo;
    return textStyle_;
}

bool RichEdit::applyTextChange(const TextChange& change)
{
    if (readOnly_)
        return false;
    // The two ends are compared directly because selected cells have no bounds and must still
    // reach the formatting below. With a bare caret the text stays as it is, and the change goes
    // into the style for what is typed next.
    if (anchor_ == caret_) {
        const int converted = convertTextStyle(document().style, textStyle_, change);
        if (converted == textStyle_)
            return false;
        textStyle_ = converted;
        notify();
        return true;
    }
    return applyOperation([&](DocumentEditor& editor, const EditSelection& selection) {
        return ::applyTextChange(editor, selection, change);
    });
}

bool RichEdit::toggleFontFlag(FontFlag flag)
{
    // The first selected text decides for all of it: if it is bold, bold goes off everywhere,
    // otherwise it goes on everywhere, so mixed text becomes uniform.
    const bool on = !fontFlag(document().style.textStyle(selectionTextStyle()), flag);
    return applyTextChange(setFontFlag(flag, on));
}

bool RichEdit::applyParaChange(const ParaChange& change)
{
    return applyOperation([&](DocumentEditor& editor, const EditSelection& selection) {
        return ::applyParaChange(editor, selection, change);
    });
}

bool RichEdit::setDocumentFields(const DocumentFields& fields)
{
    if (readOnly_ || !editor_.setFields(fields, caret_))
        return false;
    relaid(anchor_, caret_);
    return true;
}

bool RichEdit::insertSymbol(char32_t code, const QString& fontName)
{
    // Zero and values above 0x10FFFF are not characters. A code above 0xFFFF is fine and becomes
    // two QChars.
    if (readOnly_ || code == 0 || code > 0x10FFFF)
        return false;
    const int saved = textStyle_;
    if (!fontName.isEmpty())
        textStyle_ = convertTextStyle(document().style, textStyle_, setFontName(fontName));
    const bool done = insertText(QString::fromUcs4(&code, 1));
    // The font change is taken back only when nothing was inserted. After a success the caret
    // stands after the symbol, and text typed next continues in its style.
    if (!done)
        textStyle_ = saved;
    return done;
}

bool RichEdit::selectTablePart(TablePart part)
{
    const std::optional<EditSelection> selection = ::selectTablePart(document(), editSelection(), part);
    if (!selection)
        return false;
    anchor_ = clamp(selection->anchor);
    setCaret(selection->caret, true);
    return true;
}

RichEdit::TableAtCaret RichEdit::tableAtCaret()
{
    TableAtCaret out;
    // What is returned points into the document and holds until the next edit; without a table at
    // the caret, table stays null.
    const TableTarget target = tableTarget(document(), editSelection());
    if (!target)
        return out;
    out.level = levelOf(document(), target.levelPath);
    out.item = target.item;
    out.table = const_cast<RichTable*>(target.table);
    out.editedCell = target.editedCell;
    out.selectedCells = target.selectedCells;
    return out;
}

// ---- keys ----

void RichEdit::moveHorizontally(bool forward, bool word, bool extend)
{
    preferredX_ = -1;
    // Without Shift an arrow key first collapses a selection to the edge on its side and moves no
    // further.
    if (!extend) {
        if (const auto bounds = selectionBounds()) {
            setCaret(forward ? bounds->second : bounds->first);
            return;
        }
    }
    const RichItems& level = caretLevel();
    const int length = levelLength(level);
    const ItemOffset at = itemAtPosition(level, caret_.pos);
    const RichItem* item = at.item >= 0 ? &level[at.item] : nullptr;
    // The caret enters a table from the side it stands on: before it when moving forward, after it
    // when moving back.
    if (!extend && item != nullptr && item->kind == ItemKind::Table && item->table
        && at.offset == (forward ? 0 : 1)) {
        // Into the table: its first cell's start or its last cell's end.
        const RichTable& table = *item->table;
        const int cells = table.rows() * table.cols();
        for (int k = 0; k < cells; ++k) {
            // Cells are numbered row by row, so in a table of 2 rows and 3 columns index 4 is row
            // 1, column 1. Covered cells hold no content and are passed over.
            const int index = forward ? k : cells - 1 - k;
            const RichCell& cell = table.cell(index / table.cols(), index % table.cols());
            if (cell.covered)
                continue;
            EditPlace inside{caret_.path, 0};
            inside.path.push_back({at.item, index / table.cols(), index % table.cols()});
            inside.pos = forward ? 0 : levelLength(cell.items);
            setCaret(inside);
            return;
        }
    }
    if (!extend && !caret_.path.empty() && caret_.pos == (forward ? length : 0)) {
        // Out of the cell: the next or previous cell, else past the table.
        const CellStep step = caret_.path.back();
        std::vector<CellStep> parentPath(caret_.path.begin(), caret_.path.end() - 1);
        const RichItems* parent = levelOf(document(), parentPath);
        // setCaret and relaid store clamped places, so the caret's path leads through existing
        // tables and its parent list can be read without a check.
        const RichTable& table = *(*parent)[step.item].table;
        const int cells = table.rows() * table.cols();
        // From row 0, column 2 of three columns, forward goes to index 3, which is row 1, column
        // 0. Running out of cells leads to the place after or before the table.
        for (int index = step.row * table.cols() + step.col + (forward ? 1 : -1); index >= 0 && index < cells;
             index += forward ? 1 : -1) {
            const RichCell& cell = table.cell(index / table.cols(), index % table.cols());
            if (cell.covered)
                continue;
            EditPlace next{parentPath, forward ? 0 : levelLength(cell.items)};
            next.path.push_back({step.item, index / table.cols(), index % table.cols()});
            setCaret(next);
            return;
        }
        setCaret(EditPlace{parentPath, positionOf(*parent, step.item, forward ? 1 : 0)});
        return;
    }
    // With Shift the caret stays in its list. A table is one character of levelText and is stepped
    // over whole, and at a cell's edge the clamp holds the caret.
    const int pos = nextPosition(levelText(level), caret_.pos, forward, word);
    setCaret(EditPlace{caret_.path, std::clamp(pos, 0, length)}, extend);
}

void RichEdit::moveVertically(int dy, bool extend)
{
    const QRect r = caretRect();
    if (r.isNull())
        return;
    // The column is remembered at the first step, so passing through a short line does not lose
    // it. Horizontal moves and edits reset it to -1.
    if (preferredX_ < 0)
        preferredX_ = r.left();
    const int x = preferredX_;
    // The arrow keys pass 2 pixels, just enough to leave the line: a caret from 40 to 59 aims at
    // 61 going down or 38 going up, and placeAtPoint finds the line there.
    const QPoint target(x, dy < 0 ? r.top() + dy : r.bottom() + dy);
    const EditPlace place = placeAtPoint(target);
    const int keep = preferredX_;
    setCaret(place, extend);
    preferredX_ = keep;
}

void RichEdit::moveToLineEdge(bool end, bool extend)
{
    preferredX_ = -1;
    const Located at = locate(caret_);
    if (at.ordered == nullptr)
        return;
    const FlowLayout& flow = *at.ordered->flow;
    for (const LayoutLine& line : flow.lines()) {
        if (at.ordered->box < line.firstBox || at.ordered->box >= line.firstBox + line.boxCount)
            continue;
        // The edge comes from the line's first or last box and not from its item, because wrapped
        // text runs on over several lines. Other items have just the places 0 and 1.
        const LayoutBox& box = flow.boxes()[end ? line.firstBox + line.boxCount - 1 : line.firstBox];
        const RichItem& item = flow.items()[box.item];
        const int offset = item.kind == ItemKind::Text ? (end ? box.start + box.length : box.start) : (end ? 1 : 0);
        setCaret(EditPlace{caret_.path, positionOf(flow.items(), box.item, offset)}, extend);
        return;
    }
}

void RichEdit::keyPressEvent(QKeyEvent* event)
{
    if (onKey && onKey(event))
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // The standard sequences are tested before the single keys, because some of them share a key:
    // Shift+Delete is Cut on some platforms and would otherwise reach the Delete case.
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: moveHorizontally(false, ctrl, shift); return;
    case Qt::Key_Right: moveHorizontally(true, ctrl, shift); return;
    case Qt::Key_Up: moveVertically(-2, shift); return;
    case Qt::Key_Down: moveVertically(2, shift); return;
    case Qt::Key_PageUp: moveVertically(-viewport()->height(), shift); return;
    case Qt::Key_PageDown: moveVertically(viewport()->height(), shift); return;
    case Qt::Key_Home:
        if (ctrl)
            setCaret(EditPlace{}, shift);
        else
            moveToLineEdge(false, shift);
        return;
    case Qt::Key_End:
        if (ctrl)
            setCaret(EditPlace{{}, levelLength(document().items)}, shift);
        else
            moveToLineEdge(true, shift);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: insertBreak(shift); return;
    case Qt::Key_Tab:
        // Ctrl+Tab inserts nothing here and goes on to the base class.
        if (!ctrl) {
            insertText(QStringLiteral("\t"));
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        if (readOnly_)
            return;
        if (hasSelection()) {
            deleteSelection();
            return;
        }
        const bool back = event->key() == Qt::Key_Backspace;
        const int length = levelLength(caretLevel());
        // At the edge of the list there is nothing to join with, so Backspace at a cell's start
        // does not reach into the text before the table.
        if (back ? caret_.pos == 0 : caret_.pos >= length)
            return;
        // Ctrl deletes to the word's edge.
        const int other = nextPosition(levelText(caretLevel()), caret_.pos, !back, ctrl);
        // The place is kept because a successful edit moves caret_.
        const EditPlace here = caret_;
        // other lies before the caret for Backspace and after it for Delete, so the two ends come
        // in either order.
        if (edited(editor_.deleteRange(EditPlace{caret_.path, other}, caret_, textStyle_)))
            return;
        // A break next to a table or a line: an empty paragraph goes,
        // otherwise the caret steps over the break.
        if (edited(editor_.removeEmptyParagraph(here))) {
            // After Delete the caret belongs where the key was pressed, not where removing the
            // paragraph left it.
            if (!back)
                setCaret(EditPlace{here.path, here.pos});
            return;
        }
        setCaret(EditPlace{here.path, other});
        return;
    }
    default: break;
    }
    const QString text = event->text();
    // Ctrl with a letter is a command and not text, but Ctrl together with Alt is how AltGr
    // characters arrive on Windows. isPrint keeps out control characters.
    if (!text.isEmpty() && !(ctrl && !(event->modifiers() & Qt::AltModifier)) && text.at(0).isPrint()) {
        insertText(text);
        return;
    }
    RichView::keyPressEvent(event);
}

void RichEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (onKey && onKey(event))
        return;
    RichView::keyReleaseEvent(event);
}

bool RichEdit::focusNextPrevChild(bool next)
{
    // Returning false stops Qt from using Tab to change the focus, so that it reaches
    // keyPressEvent as a character.
    return readOnly_ ? RichView::focusNextPrevChild(next) : false;
}

QVariant RichEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled: return !readOnly_;
    case Qt::ImCursorRectangle: return const_cast<RichEdit*>(this)->caretRect();
    default: return RichView::inputMethodQuery(query);
    }
}

void RichEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text enters the document; text still being composed is not shown.
    if (!event->commitString().isEmpty())
        insertText(event->commitString());
    event->accept();
}

// ---- mouse ----

std::optional<std::pair<const FlowLayout*, QRect>> RichEdit::selectedResizable()
{
    // Exactly one position must be selected, and the item ending there must be a resizable
    // control. A longer selection that also holds a control gets no handle.
    const auto bounds = selectionBounds();
    if (!bounds || bounds->second.pos != bounds->first.pos + 1)
        return std::nullopt;
    const RichItems* found = levelOf(document(), bounds->first.path);
    if (found == nullptr)
        return std::nullopt;
    const RichItems& level = *found;
    const ItemOffset at = itemAtPosition(level, bounds->second.pos);
    if (at.item < 0 || level[at.item].kind != ItemKind::Control || !level[at.item].control.resizable)
        return std::nullopt;
    const Located where = locate(bounds->second);
    if (where.ordered == nullptr)
        return std::nullopt;
    const QRect rect = where.ordered->flow->boxes()[where.ordered->box].rect.translated(
        where.ordered->origin - QPoint(scrollX(), scrollY()));
    return std::make_pair(where.ordered->flow, rect);
}

void RichEdit::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const ItemHit hit = itemAt(point);
    // The press point is kept for mouseMoveEvent, which tells a click from a drag by the distance
    // from it.
    pressPoint_ = point;
    pressMoved_ = false;
    setFocus(Qt::MouseFocusReason);
    if (onMouseDown)
        onMouseDown(hit, event);
    // The right button does not move the caret, so a selection stays for what follows unless the
    // option clears it.
    if (event->button() == Qt::RightButton) {
        if (options().rightClickDeselects && hasSelection())
            deselect();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (!readOnly_) {
        if (const auto resizable = selectedResizable()) {
            // The sensitive square is 12 pixels wide around the corner, twice the drawn mark: for
            // a corner at (100, 50) it starts at (94, 44).
            const QRect handle(resizable->second.bottomRight() - QPoint(kHandleSize, kHandleSize),
                               QSize(kHandleSize * 2, kHandleSize * 2));
            if (handle.contains(point)) {
                // During the drag only this rectangle changes. The control gets its size once, on
                // release, which makes it one change.
                resizing_ = std::make_pair(caret_, resizable->second);
                return;
            }
        }
    }
    dragPending_ = false;
    // A press inside the selection may begin a drag or be a plain click. The decision waits for
    // the move or the release; moving the caret now would lose the selection.
    if (!(event->modifiers() & Qt::ShiftModifier) && pointInSelection(point)) {
        dragPending_ = true;
        return;
    }
    // A click on a picture, control or similar object selects it whole, while tables and lines get
    // the caret like text.
    if (hit && hit.item().kind != ItemKind::Text && hit.item().kind != ItemKind::Table
        && hit.item().kind != ItemKind::Line && !(event->modifiers() & Qt::ShiftModifier)) {
        selectItem(hit.flow->items(), hit.index);
        dragging_ = true;
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && options().allowSelection;
    setCaret(placeAtPoint(point), extend);
    dragging_ = options().allowSelection;
}

void RichEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Once the distance is reached the flag stays until the next press, so moving back to the
    // start does not turn a drag into a click.
    if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
        pressMoved_ = true;
    if (resizing_ && (event->buttons() & Qt::LeftButton)) {
        resizing_->second.setBottomRight(point);
        viewport()->update();
        return;
    }
    if (dragPending_ && (event->buttons() & Qt::LeftButton) && pressMoved_) {
        // The flag is cleared before the drag starts, because the call returns only when the drag
        // has ended.
        dragPending_ = false;
        startSelectionDrag();
        return;
    }
    if (dragging_ && (event->buttons() & Qt::LeftButton) && pressMoved_)
        setCaret(placeAtPoint(point), true);
    updateHover(point);
}

void RichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The value is saved before it is reset, so that this release is still reported as the end of
    // a double click and opens no link.
    const bool afterDoubleClick = afterDoubleClick_;
    if (event->button() == Qt::LeftButton)
        afterDoubleClick_ = false;
    dragging_ = false;
    if (dragPending_ && event->button() == Qt::LeftButton) {
        // A click inside the selection: the caret goes there (an object
        // clicked stays selected).
        dragPending_ = false;
        const ItemHit pressed = itemAt(point);
        if (pressed && pressed.item().kind != ItemKind::Text && pressed.item().kind != ItemKind::Table
            && pressed.item().kind != ItemKind::Line)
            selectItem(pressed.flow->items(), pressed.index);
        else
            setCaret(placeAtPoint(point));
    }
    if (resizing_ && event->button() == Qt::LeftButton) {
        const EditPlace place = resizing_->first;
        // Dragging past the opposite corner turns the rectangle over, so it is normalized first;
        // the size is then kept to at least 8 by 8.
        const QSize size = resizing_->second.normalized().size().expandedTo(QSize(8, 8));
        resizing_.reset();
        const RichItems* held = levelOf(document(), place.path);
        if (held == nullptr)
            return;
        const ItemOffset at = itemAtPosition(*held, place.pos);
        // As in changeTableAtCaret, the changed range names the outermost item, while the size
        // goes to the control in its own list.
        const int top = place.path.empty() ? at.item : place.path.front().item;
        changeItems(top, top + 1, [&](RichItems&) {
            RichItems* level = levelOf(document(), place.path);
            if (level != nullptr && at.item >= 0 && at.item < level->count()) {
                (*level)[at.item].control.width = size.width();
                (*level)[at.item].control.height = size.height();
            }
        });
        // changeItems ends the selection; selecting the control again keeps its frame and handle
        // visible for another resize.
        const RichItems* level = levelOf(document(), place.path);
        if (level != nullptr && at.item >= 0 && at.item < level->count())
            selectItem(*level, at.item);
        return;
    }
    const ItemHit hit = itemAt(point);
    if (onMouseUp)
        onMouseUp(hit, event, afterDoubleClick);
    // While editing Ctrl and a click open a link; a read-only editor opens
    // it on a plain click, as the view does.
    const bool opens = readOnly_ || (event->modifiers() & Qt::ControlModifier);
    if (event->button() == Qt::LeftButton && !pressMoved_ && !afterDoubleClick && opens) {
        const QString target = jumpTarget(hit);
        if (!target.isEmpty() && onJump)
            onJump(target, hit);
    }
}

void RichEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        RichView::mouseDoubleClickEvent(event);
        return;
    }
    // Another release follows the double click, and mouseReleaseEvent reads this flag there.
    afterDoubleClick_ = true;
    if (options().allowSelection && options().doubleClickSelectsWord)
        selectWordAt(event->position().toPoint());
}

void RichEdit::selectWordAt(const QPoint& clientPoint)
{
    const EditPlace place = placeAtPoint(clientPoint);
    const RichItems* level = levelOf(document(), place.path);
    if (level == nullptr)
        return;
    // Positions equal indexes in this text, so the word's bounds can be used as places without
    // conversion.
    const QString text = levelText(*level);
    const auto [from, to] = wordAround(text, place.pos);
    select(EditPlace{place.path, from}, EditPlace{place.path, to});
}

void RichEdit::selectControlWidget(QWidget* widget)
{
    // The widget must be a direct child of the viewport: its geometry is relative to its parent
    // and is used here as a viewport point.
    const ItemHit hit = itemAt(widget->geometry().center());
    if (hit && hit.item().kind == ItemKind::Control)
        selectItem(hit.flow->items(), hit.index);
}

bool RichEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        // Control widgets and their inner widgets (made after the control is
        // parented, so again when it is polished) report their clicks here.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                child->installEventFilter(this);
                for (QWidget* inner : static_cast<QWidget*>(child)->findChildren<QWidget*>())
                    inner->installEventFilter(this);
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // A click on a live control selects it in the document.
        auto* widget = static_cast<QWidget*>(watched);
        // A click may hit an inner part of a control, so the search climbs to the child that lies
        // directly in the viewport.
        while (widget != nullptr && widget->parentWidget() != viewport())
            widget = widget->parentWidget();
        if (widget != nullptr)
            selectControlWidget(widget);
    }
    // The press is not consumed, so a button or field still reacts to the click that selects it.
    return RichView::eventFilter(watched, event);
}

void RichEdit::paintSelectedCells(QPainter& painter)
{
    // Ends in one list are an ordinary selection, which selection() describes by boxes. Only ends
    // in different cells are painted here.
    if (anchor_.sameLevel(caret_))
        return;
    const TableAtCaret at = tableAtCaret();
    if (at.selectedCells.empty())
        return;
    const RichLayout& laid = layout();
    QColor color = ToQColor(document().style.selectionColor);
    if (document().style.selectionColor == clNone)
        return;
    // The colour goes over text already painted, so it has to let that text show through.
    color.setAlpha(128);
    for (const OrderedBox& ordered : laid.orderedBoxes()) {
        if (&ordered.flow->items() != at.level)
            continue;
        for (const TableLayout& table : ordered.flow->tables()) {
            if (table.item != at.item)
                continue;
            for (const CellLayout& cell : table.cells)
                if (std::find(at.selectedCells.begin(), at.selectedCells.end(), std::make_pair(cell.row, cell.col))
                    != at.selectedCells.end())
                    painter.fillRect(cell.rect.translated(ordered.origin - QPoint(scrollX(), scrollY())), color);
            // A flow appears once for each of its boxes in this list. Going on would paint the
            // half-transparent colour again and darken the cells.
            return;
        }
    }
}

void RichEdit::setShowSpecialCharacters(bool on)
{
    specialCharacters_ = on;
    viewport()->update();
}

void RichEdit::paintSpecialCharacters(QPainter& painter, const QRect& area)
{
    painter.setPen(ToQColor(clBtnShadow));
    const QPoint scroll(horizontalPosition(), scrollY());
    for (const OrderedBox& ordered : layout().orderedBoxes()) {
        const FlowLayout& flow = *ordered.flow;
        const LayoutBox& box = flow.boxes()[static_cast<size_t>(ordered.box)];
        const QRect rect = box.rect.translated(ordered.origin - scroll);
        // The area is widened by 20 pixels because the paragraph mark is drawn up to that far
        // right of its box.
        if (!rect.adjusted(-20, 0, 20, 0).intersects(area) || box.item < 0)
            continue;
        const RichItem& item = flow.items()[box.item];
        if (item.kind == ItemKind::Text) {
            painter.setFont(flow.font(item.styleNo));
            for (int k = box.start; k < box.start + box.length && k < item.text.size(); ++k) {
                const QChar c = item.text[k];
                if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                    continue;
                const int x1 = boxOffsetX(flow, box, k - box.start) + ordered.origin.x() - scroll.x();
                const int x2 = boxOffsetX(flow, box, k - box.start + 1) + ordered.origin.x() - scroll.x();
                // In right-to-left text the next character lies to the left, hence the smaller x
                // and the absolute width.
                painter.drawText(QRect(std::min(x1, x2), rect.top(), std::max(1, std::abs(x2 - x1)), rect.height()),
                                 Qt::AlignCenter, c == QLatin1Char(' ') ? QStringLiteral("\u00B7") : QStringLiteral("\u2192"));
            }
        }
        // The paragraph's end after its last box.
        const bool lastOfItem = item.kind != ItemKind::Text || box.start + box.length >= item.text.size();
        // newParagraph is tested here, so a line that only continues its paragraph gets no mark.
        // Earlier boxes of wrapped text fail the test above.
        const bool lastOfParagraph = box.item + 1 >= flow.items().count() || flow.items()[box.item + 1].newParagraph;
        if (lastOfItem && lastOfParagraph && item.kind != ItemKind::Table) {
            painter.setFont(item.kind == ItemKind::Text ? flow.font(item.styleNo) : font());
            painter.drawText(QRect(rect.right() + 2, rect.top(), 20, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("\u00B6"));
        }
    }
}

void RichEdit::paintEvent(QPaintEvent* event)
{
    // The view paints the document first; marks, cell highlight, frame and caret then go on top of
    // it.
    RichView::paintEvent(event);
    QPainter painter(viewport());
    if (specialCharacters_)
        paintSpecialCharacters(painter, event->rect());
    paintSelectedCells(painter);
    if (const auto resizable = selectedResizable(); resizable && !readOnly_) {
        // While resizing, the frame follows the mouse; otherwise it follows the laid-out control.
        const QRect rect = resizing_ ? resizing_->second.normalized() : resizable->second;
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.fillRect(QRect(rect.bottomRight() - QPoint(kHandleSize / 2, kHandleSize / 2), QSize(kHandleSize, kHandleSize)),
                         Qt::black);
    }
    // The caret is hidden while something is selected. Its rectangle is one pixel wide and is
    // painted two wide.
    if (!readOnly_ && hasFocus() && !hasSelection()) {
        const QRect r = caretRect();
        if (!r.isNull())
            painter.fillRect(r.adjusted(0, 0, 1, 0), Qt::black);
    }
}
