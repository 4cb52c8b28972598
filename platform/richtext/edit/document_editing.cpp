// Places, edits and the undo history of formatted documents (see document_editing.h).
#include "platform/richtext/edit/document_editing.h"

#include <algorithm>
#include <iterator>

namespace {

bool isBlock(const RichItem& item)
{
    return item.kind == ItemKind::Table || item.kind == ItemKind::Line;
}

// Tables and horizontal lines stand in paragraphs of their own, and so does
// the item after them.
void keepBlocksApart(RichItems& items)
{
    for (int i = 0; i < items.count(); ++i) {
        RichItem& item = items[i];
        const bool afterBlock = i > 0 && isBlock(items[i - 1]);
        // Paragraph starts are only added here, so a second run changes nothing. A first item that
        // is not a block is left as it is, whatever its flags.
        if ((isBlock(item) || afterBlock) && !item.newParagraph) {
            item.newParagraph = true;
            item.newLine = false;
        }
    }
}

int paragraphStartIndex(const RichItems& items, int index)
{
    // The clamp turns an index past the end into the last item, and gives 0 for an empty list.
    // Item 0 counts as a paragraph start even without the flag.
    index = std::clamp(index, 0, std::max(0, items.count() - 1));
    while (index > 0 && !items[index].newParagraph)
        --index;
    return index;
}

// One past the last item of the paragraph holding index.
int paragraphEndIndex(const RichItems& items, int index)
{
    ++index;
    while (index < items.count() && !items[index].newParagraph)
        ++index;
    // In an empty list index 0 has become 1 by now and is cut back to 0.
    return std::min(index, items.count());
}

// Makes an item boundary at pos (a text item is cut in two there) and
// returns the index of the first item after it.
int splitAt(RichItems& items, int pos)
{
    // Cutting "abc" at position 2 leaves "ab" in place, puts "c" behind it and returns the index
    // of "c". At an item boundary nothing is cut. Indexes and references past the cut are stale
    // afterwards, so callers recompute them.
    const ItemOffset at = itemAtPosition(items, pos);
    if (at.item < 0)
        return 0;
    RichItem& item = items[at.item];
    if (at.offset <= 0)
        return at.item;
    if (at.offset >= itemLength(item))
        return at.item + 1;
    // Only text gets this far: any other item has length 1, so its offset is either 0 or at its
    // end.
    RichItem tail = item;
    tail.text = item.text.mid(at.offset);
    // The tail continues the line. A start flag copied along would add a break and shift the
    // positions behind it. The checkpoint stays with the head alone.
    tail.newParagraph = tail.newLine = tail.pageBreak = false;
    tail.checkpoint.reset();
    item.text.truncate(at.offset);
    items.replace(at.item + 1, 0, {std::move(tail)});
    return at.item + 1;
}

void clearStart(RichItem& item)
{
    item.newParagraph = item.newLine = item.pageBreak = false;
}

// The item takes over the line start of from, which loses it.
void takeStart(RichItem& item, RichItem& from)
{
    // The paragraph style is copied, not taken away: from keeps its paraNo and loses just the
    // three flags.
    item.newParagraph = from.newParagraph;
    item.newLine = from.newLine;
    item.pageBreak = from.pageBreak;
    item.paraNo = from.paraNo;
    clearStart(from);
}

void ensureParagraph(RichItems& items, int styleNo)
{
    if (items.isEmpty())
        items.addParagraph(QString(), styleNo, 0);
}

// Puts item into the line at pos; returns its index.
int placeInline(RichItems& items, int pos, RichItem item)
{
    // There are three cases. At a line start the new item takes over the start of the item it
    // pushes back. In an empty list it opens a paragraph. Elsewhere it joins the line and copies
    // the paragraph style of the item before it.
    const bool lineStart = isLineStart(items, pos);
    const int k = splitAt(items, pos);
    if (k < items.count() && lineStart) {
        takeStart(item, items[k]);
    } else if (k == 0) {
        item.newParagraph = true;
        item.newLine = false;
    } else {
        clearStart(item);
        item.paraNo = items[k - 1].paraNo;
    }
    items.replace(k, 0, {std::move(item)});
    return k;
}

}  // namespace

// Text counts in UTF-16 units, as QString does, and other items count as one position, so a caret
// can stand just before or after them.
int itemLength(const RichItem& item)
{
    return item.kind == ItemKind::Text ? static_cast<int>(item.text.size()) : 1;
}

bool startsLine(const RichItem& item)
{
    return item.newParagraph || item.newLine;
}

// Defines the positions the edits work with: item lengths plus one for each line start after the
// first item. "ab" followed by a paragraph "c" has length 2 + 1 + 1 = 4. The first item adds no
// break, even when flagged.
int levelLength(const RichItems& items)
{
    int total = 0;
    for (int i = 0; i < items.count(); ++i)
        total += (i > 0 && startsLine(items[i]) ? 1 : 0) + itemLength(items[i]);
    return total;
}

// The first item that reaches pos wins, so a boundary within a line belongs to the earlier item's
// end. For "ab" and "cd" on one line, position 2 is item 0, offset 2. With a break between them,
// position 3 is item 1, offset 0. A position past the end gives the end of the last item.
ItemOffset itemAtPosition(const RichItems& items, int pos)
{
    if (items.isEmpty())
        return {};
    pos = std::max(pos, 0);
    int at = 0;
    for (int i = 0; i < items.count(); ++i) {
        if (i > 0 && startsLine(items[i]))
            ++at;
        const int length = itemLength(items[i]);
        if (pos <= at + length)
            return {i, std::max(0, pos - at)};
        at += length;
    }
    return {items.count() - 1, itemLength(items[items.count() - 1])};
}

// The reverse of itemAtPosition. The break before the item itself is counted too, so offset 0 lies
// behind it, at the start of the line.
int positionOf(const RichItems& items, int item, int offset)
{
    int at = 0;
    for (int i = 0; i < items.count() && i < item; ++i)
        at += (i > 0 && startsLine(items[i]) ? 1 : 0) + itemLength(items[i]);
    if (item > 0 && item < items.count() && startsLine(items[item]))
        ++at;
    return at + offset;
}

bool isLineStart(const RichItems& items, int pos)
{
    if (pos <= 0)
        return true;
    const ItemOffset at = itemAtPosition(items, pos);
    // A position at the end of the previous line resolves to the earlier item, so offset 0 with a
    // start flag means the caret is behind the break.
    return at.item >= 0 && at.offset == 0 && startsLine(items[at.item]);
}

// The bounds leave out the breaks around the line: in "ab", break, "c", position 3 gives 3 and 4.
// An empty level gives 0 and 0.
std::pair<int, int> lineBounds(const RichItems& items, int pos)
{
    const ItemOffset at = itemAtPosition(items, pos);
    if (at.item < 0)
        return {0, 0};
    int first = at.item, last = at.item;
    while (first > 0 && !startsLine(items[first]))
        --first;
    while (last + 1 < items.count() && !startsLine(items[last + 1]))
        ++last;
    return {positionOf(items, first, 0), positionOf(items, last, itemLength(items[last]))};
}

std::pair<int, int> paragraphBounds(const RichItems& items, int pos)
{
    const ItemOffset at = itemAtPosition(items, pos);
    if (at.item < 0)
        return {0, 0};
    // Unlike lineBounds, this passes over newLine items, so the result can span several lines and
    // the breaks between them.
    const int first = paragraphStartIndex(items, at.item);
    const int last = paragraphEndIndex(items, at.item) - 1;
    return {positionOf(items, first, 0), positionOf(items, last, itemLength(items[last]))};
}

// ---- the edits ----

std::optional<DocumentEditor::Edit> DocumentEditor::begin(const EditPlace& at, int fromPos, int toPos)
{
    // Copies the top-level items an edit may touch, before it touches them. Edits call this before
    // their first change to the items and hand the result to finish; giving up in between is fine
    // while the items are unaltered.
    Edit edit;
    edit.level = levelOf(document_, at.path);
    if (edit.level == nullptr)
        return std::nullopt;
    const RichItems& top = document_.items;
    if (!at.path.empty()) {
        // An edit inside a table is recorded as a change of the whole top-level item that holds
        // it, so undo never has to find its way into cells.
        edit.first = at.path.front().item;
        edit.last = edit.first + 1;
    } else if (!top.isEmpty()) {
        edit.first = paragraphStartIndex(top, itemAtPosition(top, std::min(fromPos, toPos)).item);
        // One paragraph more on each side: a join or a block reaches into it.
        if (edit.first > 0)
            edit.first = paragraphStartIndex(top, edit.first - 1);
        edit.last = paragraphEndIndex(top, itemAtPosition(top, std::max(fromPos, toPos)).item);
        if (edit.last < top.count())
            edit.last = paragraphEndIndex(top, edit.last);
    }
    edit.countBefore = top.count();
    edit.before.assign(top.items().begin() + edit.first, top.items().begin() + edit.last);
    return edit;
}

// Closes an edit started by begin: tidies the changed items, sets lastChange_ and records the undo
// step. Both carets are stored in that step.
void DocumentEditor::finish(Edit& edit, const EditPlace& caretBefore, const EditPlace& caretAfter, bool typing)
{
    RichItems& top = document_.items;
    // Growth of the list moves the end of the range: with a range of 2 to 5 and a count going from
    // 10 to 12, the new end is 7. In a cell edit the top count is unchanged, and so is the end.
    int last = edit.last + (top.count() - edit.countBefore);
    if (edit.level == &top) {
        // Normalized inside the range only, so items outside it stay as the
        // undo step expects them.
        RichItems range;
        range.replace(0, 0, top.take(edit.first, last - edit.first));
        range.normalize();
        keepBlocksApart(range);
        last = edit.first + range.count();
        top.replace(edit.first, 0, range.take(0, range.count()));
        // The range on its own could not show whether the item before it is a block, so the rule
        // is applied again to the full list.
        keepBlocksApart(top);
    } else {
        edit.level->normalize();
        keepBlocksApart(*edit.level);
    }
    // Emptying the document leaves one empty paragraph, so the caret has an item to stand in.
    if (top.isEmpty()) {
        top.addParagraph(QString(), 0, 0);
        last = edit.first + 1;
    }
    Change change;
    change.first = edit.first;
    change.before = std::move(edit.before);
    lastChange_ = TopChange{edit.first, edit.last, last};
    record(std::move(change), last, caretBefore, caretAfter, typing);
}

// Files a finished change in one of three ways: into the open group's step, into the typing step
// before it, or as a new step. It reads the new items from the document, so the document must
// already be in its final state.
void DocumentEditor::record(Change change, int last, const EditPlace& caretBefore, const EditPlace& caretAfter,
                            bool typing)
{
    lastChanges_.clear();
    if (groupDepth_ > 0) {
        // A change without an item range, such as one of the fields, makes the whole group count
        // as a change of the entire document.
        if (!lastChange_)
            groupWhole_ = true;
        else
            groupChange_ = groupChange_ ? combine(*groupChange_, *lastChange_) : *lastChange_;
    }
    if (limit_ == 0) {
        // Unrecorded: the recorded steps may no longer fit the document.
        clearHistory();
        return;
    }
    const RichItems& top = document_.items;
    change.after.assign(top.items().begin() + change.first, top.items().begin() + last);
    // The undone steps were recorded against items that have just changed, so they can no longer
    // be redone.
    redo_.clear();
    if (groupDepth_ > 0 && groupOpen_ && !undo_.empty()) {
        // The group's step keeps the caret from before its first change and takes the caret after
        // its latest one.
        undo_.back().changes.push_back(std::move(change));
        undo_.back().caretAfter = caretAfter;
    } else if (groupDepth_ == 0 && typing && typingOpen_ && typingEnd_ == caretBefore && !undo_.empty()
               && undo_.back().changes.size() == 1 && undo_.back().changes.front().first == change.first
               && undo_.back().changes.front().after.size() == change.before.size()) {
        // Typing goes on where it stopped, over the same items. The step keeps its first before
        // and gets the newest after, so typing "a", "b", "c" at one place is undone in one go.
        undo_.back().changes.front().after = std::move(change.after);
        undo_.back().caretAfter = caretAfter;
    } else {
        Step step;
        step.changes.push_back(std::move(change));
        step.caretBefore = caretBefore;
        step.caretAfter = caretAfter;
        push(std::move(step));
        // Marks that the group now has a step of its own. Until then, changes in a group must not
        // be added to whatever step happens to be last.
        groupOpen_ = groupDepth_ > 0;
    }
    // An edit that is not typing ends the run, so typing after it starts a new step even at the
    // same caret.
    typingOpen_ = typing && groupDepth_ == 0;
    typingEnd_ = caretAfter;
}

void DocumentEditor::push(Step step)
{
    undo_.push_back(std::move(step));
    // The oldest steps go first. A negative limit fails this test and means no limit.
    if (limit_ > 0 && static_cast<int>(undo_.size()) > limit_)
        undo_.erase(undo_.begin(), undo_.begin() + (static_cast<int>(undo_.size()) - limit_));
}

// Reuses a text item next to the caret where it can and adds a new item only when the style
// differs or the neighbour is not text. The result is the caret behind the text, or nothing if the
// text is empty or the place does not exist.
std::optional<EditPlace> DocumentEditor::insertText(const EditPlace& at, const QString& text, int styleNo)
{
    if (text.isEmpty())
        return std::nullopt;
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return std::nullopt;
    RichItems& items = *edit->level;
    ensureParagraph(items, styleNo);
    // Clamped after ensureParagraph, so the position is measured in the list the text goes into.
    const int pos = std::clamp(at.pos, 0, levelLength(items));
    const ItemOffset place = itemAtPosition(items, pos);
    RichItem& item = items[place.item];
    RichItem* next = place.item + 1 < items.count() ? &items[place.item + 1] : nullptr;
    // An empty text item merely holds an empty line open. It takes on the new style, so no empty
    // item is left beside the text.
    if (item.kind == ItemKind::Text && item.text.isEmpty()) {
        item.styleNo = styleNo;
        item.text = text;
    } else if (item.kind == ItemKind::Text && item.styleNo == styleNo) {
        item.text.insert(place.offset, text);
    } else if (place.offset == itemLength(item) && next != nullptr && !startsLine(*next)
               && next->kind == ItemKind::Text && next->styleNo == styleNo) {
        // A boundary belongs to the earlier item, so the following one needs its own check. It
        // must continue the same line; otherwise the text would appear on the next line.
        next->text.prepend(text);
    } else {
        placeInline(items, pos, RichItem::makeText(text, styleNo));
    }
    EditPlace after{at.path, pos + static_cast<int>(text.size())};
    finish(*edit, at, after, true);
    return after;
}

// Splits a line or paragraph at the caret. At a line start an empty line is put in front, within a
// line the rest moves down, and at a line end an empty item holds the new line.
std::optional<EditPlace> DocumentEditor::insertBreak(const EditPlace& at, bool newLine, int styleNo)
{
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return std::nullopt;
    RichItems& items = *edit->level;
    ensureParagraph(items, styleNo);
    const int pos = std::clamp(at.pos, 0, levelLength(items));
    const bool lineStart = isLineStart(items, pos);
    const int k = splitAt(items, pos);
    // A table or horizontal line stands in a paragraph of its own, so what follows it must start a
    // paragraph, even when a plain line break was asked for.
    if (k > 0 && isBlock(items[k - 1]))
        newLine = false;
    if (lineStart && k < items.count()) {
        RichItem& moved = items[k];
        RichItem empty = RichItem::makeText(QString(), moved.kind == ItemKind::Text ? moved.styleNo : styleNo);
        // The empty line inherits the old start, page break included, and the moved text gets the
        // new break. Return at the start of "abc" gives an empty line, then "abc", with the caret
        // in front of the "a".
        takeStart(empty, moved);
        moved.newParagraph = !newLine;
        moved.newLine = newLine;
        items.replace(k, 0, {std::move(empty)});
    } else if (k < items.count() && !startsLine(items[k])) {
        items[k].newParagraph = !newLine;
        items[k].newLine = newLine;
    } else {
        RichItem empty = RichItem::makeText(QString(), styleNo);
        empty.newParagraph = !newLine;
        empty.newLine = newLine;
        // The new line keeps the paragraph style of the item before the caret.
        empty.paraNo = k > 0 ? items[k - 1].paraNo : 0;
        items.replace(k, 0, {std::move(empty)});
    }
    EditPlace after{at.path, pos + 1};
    finish(*edit, at, after, false);
    return after;
}

// Deletes between two places of one level, in either order. It cuts at both ends, removes the
// items between and then repairs the line starts. An empty range or places on different levels
// give nothing.
std::optional<EditPlace> DocumentEditor::deleteRange(const EditPlace& from, const EditPlace& to, int styleNo)
{
    if (!from.sameLevel(to))
        return std::nullopt;
    RichItems* level = levelOf(document_, from.path);
    if (level == nullptr)
        return std::nullopt;
    const int length = levelLength(*level);
    const int a = std::clamp(std::min(from.pos, to.pos), 0, length);
    const int b = std::clamp(std::max(from.pos, to.pos), 0, length);
    if (a == b)
        return std::nullopt;
    RichItems& items = *level;
    // Both must be read before the cuts and the removal, which change the items they are worked
    // out from.
    const bool fromStart = isLineStart(items, a), toStart = isLineStart(items, b);
    // A break between a block and a line is never deleted on its own.
    if (!fromStart && toStart && b == a + 1) {
        const ItemOffset left = itemAtPosition(items, a), right = itemAtPosition(items, b);
        if (isBlock(items[left.item]) || isBlock(items[right.item]))
            return std::nullopt;
    }
    std::optional<Edit> edit = begin(from, a, b);
    if (!edit)
        return std::nullopt;
    // The later end is cut first, so the earlier cut shifts it by at most one item. Deleting 2 to
    // 4 in "abcdef" first gives "abcd", "ef" with kt = 1, then "ab", "cd", "ef" with kf = 1 and kt
    // = 2, and one item is removed.
    int kt = splitAt(items, b);
    const int countBefore = items.count();
    const int kf = splitAt(items, a);
    kt += items.count() - countBefore;
    // Copied out because the item carrying these flags is about to be removed.
    RichItem start;  // the line start at a
    if (kf < items.count()) {
        start.newParagraph = items[kf].newParagraph;
        start.newLine = items[kf].newLine;
        start.pageBreak = items[kf].pageBreak;
        start.paraNo = items[kf].paraNo;
    }
    // An emptied line keeps the style of the text removed from it, so typing there goes on in that
    // style.
    const int removedStyle = kf < items.count() && items[kf].kind == ItemKind::Text ? items[kf].styleNo : styleNo;
    const bool removedBlock = kf < items.count() && isBlock(items[kf]);
    items.take(kf, kt - kf);
    if (fromStart) {
        if (kf < items.count() && !toStart && startsLine(items[kf]) && !removedBlock) {
            // The whole content of a line went: the line stays, empty.
            RichItem empty = RichItem::makeText(QString(), removedStyle);
            takeStart(empty, start);
            items.replace(kf, 0, {std::move(empty)});
        } else if (kf < items.count()) {
            // What follows moves up to the start of the removed range and takes over its line
            // start, page break and paragraph style.
            takeStart(items[kf], start);
        } else if (kf == 0 || start.newParagraph || start.newLine) {
            // Nothing follows the removed items, but their line remains, held by an empty text
            // item.
            RichItem empty = RichItem::makeText(QString(), removedStyle);
            takeStart(empty, start);
            items.replace(kf, 0, {std::move(empty)});
        }
    } else if (toStart && kf < items.count() && kf > 0 && !isBlock(items[kf - 1]) && !isBlock(items[kf])) {
        // The range ended with a break, so the two lines join: deleting 2 to 3 in "ab", break,
        // "cd" leaves one line "abcd". The joined item takes the paragraph style of the line it
        // joins.
        clearStart(items[kf]);
        items[kf].paraNo = items[kf - 1].paraNo;
    }
    ensureParagraph(items, removedStyle);
    EditPlace after{from.path, a};
    EditPlace caretBefore = to.pos >= from.pos ? to : from;
    finish(*edit, caretBefore, after, false);
    return after;
}

// Works only on a paragraph made of one empty text item, in a level of at least two items, so the
// level is not left empty. In other cases it returns nothing and records no step.
std::optional<EditPlace> DocumentEditor::removeEmptyParagraph(const EditPlace& at)
{
    RichItems* level = levelOf(document_, at.path);
    if (level == nullptr || level->count() < 2)
        return std::nullopt;
    const ItemOffset place = itemAtPosition(*level, at.pos);
    const RichItem& item = (*level)[place.item];
    // A next item that merely starts a line still belongs to this paragraph, so the paragraph is
    // then not empty as a whole.
    const bool alone = place.item + 1 >= level->count() || (*level)[place.item + 1].newParagraph;
    if (item.kind != ItemKind::Text || !item.text.isEmpty() || !item.newParagraph || !alone)
        return std::nullopt;
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return std::nullopt;
    const int pos = positionOf(*level, place.item, 0);
    level->take(place.item, 1);
    // The position before the removed start is the end of the previous paragraph. For the first
    // item there is none, and the caret stays at 0.
    EditPlace after{at.path, std::max(0, pos - 1)};
    if (place.item == 0)
        after.pos = 0;
    finish(*edit, at, after, false);
    return after;
}

std::optional<EditPlace> DocumentEditor::insertInline(const EditPlace& at, RichItem item)
{
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return std::nullopt;
    RichItems& items = *edit->level;
    const int pos = std::clamp(at.pos, 0, levelLength(items));
    const int index = placeInline(items, pos, std::move(item));
    // Offset 1 is just behind the item, whose length is one position unless it is text.
    EditPlace after{at.path, positionOf(items, index, 1)};
    finish(*edit, at, after, false);
    return after;
}

// Inserts items as paragraphs of their own. Text behind the caret is cut off and starts a new
// paragraph after them.
std::optional<EditPlace> DocumentEditor::insertBlock(const EditPlace& at, std::vector<RichItem> blockItems)
{
    if (blockItems.empty())
        return std::nullopt;
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return std::nullopt;
    RichItems& items = *edit->level;
    const int pos = std::clamp(at.pos, 0, levelLength(items));
    const int k = splitAt(items, pos);
    if (k < items.count() && !items[k].newParagraph) {
        // Without its own paragraph start, the rest of the line would run on directly behind the
        // last inserted item.
        items[k].newParagraph = true;
        items[k].newLine = false;
    }
    blockItems.front().newParagraph = true;
    blockItems.front().newLine = false;
    // Taken before the vector is moved into the list; the caret below depends on it.
    const int count = static_cast<int>(blockItems.size());
    items.replace(k, 0, std::move(blockItems));
    const RichItem& last = items[k + count - 1];
    EditPlace after{at.path, positionOf(items, k + count - 1, itemLength(last))};
    finish(*edit, at, after, false);
    return after;
}

// Uses up the source document, which is passed by value. Content that fits on one line can go into
// the caret's line; all else is passed to insertBlock, which also turns down an empty source.
std::optional<EditPlace> DocumentEditor::insertDocument(const EditPlace& at, RichDocument source, bool intoLine)
{
    source.mergeStylesInto(document_.style);
    std::vector<RichItem> items = source.items.take(0, source.items.count());
    // intoLine survives only if no item is a block and no item after the first starts a line. The
    // first item's own start does not count, as it is dropped below.
    for (size_t i = 0; i < items.size() && intoLine; ++i)
        intoLine = !isBlock(items[i]) && (i == 0 || !startsLine(items[i]));
    if (!intoLine || items.empty())
        return insertBlock(at, std::move(items));
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return std::nullopt;
    RichItems& level = *edit->level;
    const int pos = std::clamp(at.pos, 0, levelLength(level));
    const bool lineStart = isLineStart(level, pos);
    const int k = splitAt(level, pos);
    for (RichItem& item : items)
        clearStart(item);
    if (k < level.count() && lineStart)
        takeStart(items.front(), level[k]);
    else if (k == 0)
        items.front().newParagraph = true;
    // Within a line the items take the paragraph style of the item before the caret. At a line
    // start the front item has just taken over the old style and passes it on. In an empty level
    // it passes on its own.
    for (RichItem& item : items)
        item.paraNo = k > 0 && !(lineStart && k < level.count()) ? level[k - 1].paraNo : items.front().paraNo;
    const int count = static_cast<int>(items.size());
    level.replace(k, 0, std::move(items));
    EditPlace after{at.path, positionOf(level, k + count - 1, itemLength(level[k + count - 1]))};
    finish(*edit, at, after, false);
    return after;
}

// Works on top-level paragraphs only, so a caret in a table cell gives false. An unchanged setting
// gives false too and adds no undo step.
bool DocumentEditor::setPageBreak(const EditPlace& at, bool on)
{
    if (!at.path.empty() || document_.items.isEmpty())
        return false;
    RichItems& items = document_.items;
    // The flag is kept on the first item of the paragraph, wherever in the paragraph the caret is.
    const int index = paragraphStartIndex(items, itemAtPosition(items, at.pos).item);
    if (items[index].pageBreak == on)
        return false;
    std::optional<Edit> edit = begin(at, at.pos, at.pos);
    if (!edit)
        return false;
    items.setPageBreak(index, on);
    finish(*edit, at, at, false);
    return true;
}

// Runs the owner's function on the whole top-level list and records the items from first up to
// last. The function may add or remove items there but must leave those outside alone, because
// undo puts back nothing else.
bool DocumentEditor::changeItems(int first, int last, const std::function<void(RichItems&)>& change,
                                 const EditPlace& caret)
{
    RichItems& top = document_.items;
    first = std::clamp(first, 0, top.count());
    // first is clamped before last, so a reversed range becomes an empty one at first.
    last = std::clamp(last, first, top.count());
    Edit edit;
    edit.level = &top;
    edit.first = first;
    edit.last = last;
    edit.countBefore = top.count();
    edit.before.assign(top.items().begin() + first, top.items().begin() + last);
    change(top);
    // An owner's change is kept as made: no normalizing of its range.
    const int after = last + (top.count() - edit.countBefore);
    if (after < first || after > top.count())
        return false;
    Change recorded;
    recorded.first = first;
    recorded.before = std::move(edit.before);
    lastChange_ = TopChange{first, last, after};
    record(std::move(recorded), after, caret, caret, false);
    return true;
}

// Replaces several stretches in one undo step. They must be in ascending order and must not
// overlap, though they may touch; this is checked before anything moves, so a refusal leaves the
// document as it was.
bool DocumentEditor::replaceItems(std::vector<Replacement> replacements, const EditPlace& caret)
{
    RichItems& top = document_.items;
    const int count = top.count();
    int at = 0;
    for (const Replacement& r : replacements) {
        if (r.first < at || r.last < r.first || r.last > count)
            return false;
        at = r.last;
    }
    if (replacements.empty())
        return false;
    // The list is put together in place, in one pass over it: the old items
    // of each stretch move into its undo change, the items between the
    // stretches move once to where they go (those moving towards the start
    // first to last, the others last to first, so none lands on one still to
    // move), and the new items take the places left. A replace for each
    // stretch would move the rest of the list every time; a list made anew
    // would take fresh memory for the whole document each time.
    std::vector<RichItem> items = top.takeAll();
    Step step;
    step.caretBefore = step.caretAfter = caret;
    // Undone from the first stretch to the last, so each change's place is
    // where the stretches before it are as they were; redone the other way.
    step.changes.resize(replacements.size());
    lastChanges_.clear();
    // Stretch n's new items go at its first plus shifts[n]; the items
    // between stretch n - 1 and n (n == count: after the last) move by it.
    std::vector<std::ptrdiff_t> shifts(replacements.size() + 1, 0);
    for (size_t n = 0; n < replacements.size(); ++n) {
        Replacement& r = replacements[n];
        // Filled from the back, since undo walks the changes in reverse and so meets the first
        // stretch first.
        Change& change = step.changes[replacements.size() - 1 - n];
        change.first = r.first;
        change.before.assign(std::make_move_iterator(items.begin() + r.first),
                             std::make_move_iterator(items.begin() + r.last));
        // Only the number of new items is noted, which avoids a second copy of them. They live in
        // the document until apply takes them out on the first undo.
        change.afterInDocument = static_cast<int>(r.items.size());
        // The indexes are those of the old list, without the shift from earlier stretches:
        // replacing 6 to 7 by nothing is stored as 6, 7, 6.
        lastChanges_.push_back(TopChange{r.first, r.last, r.first + static_cast<int>(r.items.size())});
        // Running total of growth. If 2 to 4 is replaced by three items and 6 to 7 by none, the
        // shifts are 0, 1 and 0.
        shifts[n + 1] = shifts[n] + std::ptrdiff_t(r.items.size()) - (r.last - r.first);
    }
    const auto keptFrom = [&](size_t n) { return n == 0 ? std::ptrdiff_t(0) : std::ptrdiff_t(replacements[n - 1].last); };
    const auto keptTo = [&](size_t n) {
        // When the list grew, items already has its new size here, so the growth is subtracted to
        // get the old end.
        return n == replacements.size() ? std::ptrdiff_t(items.size()) - std::max<std::ptrdiff_t>(shifts.back(), 0)
                                         : std::ptrdiff_t(replacements[n].first);
    };
    const size_t size = size_t(std::ptrdiff_t(items.size()) + shifts.back());
    if (size > items.size()) {
        // Reserving the exact size leaves no spare room, which resize alone might add.
        if (size > items.capacity())
            items.reserve(size);
        items.resize(size);
    }
    for (size_t n = 0; n <= replacements.size(); ++n)
        if (shifts[n] < 0)
            std::move(items.begin() + keptFrom(n), items.begin() + keptTo(n), items.begin() + keptFrom(n) + shifts[n]);
    // Counts down to 0 with an unsigned index: the test comes before the decrement, so n never
    // wraps inside the loop.
    for (size_t n = replacements.size() + 1; n-- > 0;)
        if (shifts[n] > 0)
            std::move_backward(items.begin() + keptFrom(n), items.begin() + keptTo(n),
                               items.begin() + keptTo(n) + shifts[n]);
    for (size_t n = 0; n < replacements.size(); ++n)
        std::move(replacements[n].items.begin(), replacements[n].items.end(),
                  items.begin() + replacements[n].first + shifts[n]);
    // A shrinking list is cut only now, because its last items had to be moved forward first.
    items.resize(size);
    top.assign(std::move(items));
    // One range around all stretches. The items behind the last stretch are unchanged, so with 10
    // items before, 12 now and an old end of 7, the new end is 12 - 3 = 9.
    const TopChange all{lastChanges_.front().first, lastChanges_.back().oldEnd,
                        top.count() - (count - lastChanges_.back().oldEnd)};
    lastChange_ = all;
    if (groupDepth_ > 0)
        groupChange_ = groupChange_ ? combine(*groupChange_, all) : all;
    if (limit_ == 0) {
        clearHistory();
    } else {
        redo_.clear();
        if (groupDepth_ > 0 && groupOpen_ && !undo_.empty()) {
            // Added in their stored order, so undoing the group from its end still restores the
            // first stretch first.
            for (Change& change : step.changes)
                undo_.back().changes.push_back(std::move(change));
            undo_.back().caretAfter = caret;
        } else {
            push(std::move(step));
            groupOpen_ = groupDepth_ > 0;
        }
    }
    typingOpen_ = false;
    typingEnd_ = caret;
    return true;
}

// Wraps a caller's function in begin and finish. It must return false only if the items are as it
// found them, since the copy made by begin is then simply dropped.
std::optional<EditPlace> DocumentEditor::changeLevel(const EditPlace& at, int fromPos, int toPos,
                                                     const std::function<bool(RichItems&)>& change,
                                                     const EditPlace& caretAfter)
{
    std::optional<Edit> edit = begin(at, fromPos, toPos);
    if (!edit)
        return std::nullopt;
    // A refused change has changed nothing: the items stay the very objects
    // they were (a view's layout still points at them).
    if (!change(*edit->level))
        return std::nullopt;
    // The function may have removed all items, and a table cell needs one for the caret just as
    // the document does.
    ensureParagraph(*edit->level, 0);
    finish(*edit, at, caretAfter, false);
    return caretAfter;
}

// Cuts the items at both ends, so the function gets whole items from first up to last and need not
// handle part of a text. Equal places give an empty range.
std::optional<EditPlace> DocumentEditor::changeRange(const EditPlace& from, const EditPlace& to,
                                                     const std::function<bool(RichItems&, int, int)>& change)
{
    if (!from.sameLevel(to))
        return std::nullopt;
    const RichItems* level = levelOf(document_, from.path);
    if (level == nullptr)
        return std::nullopt;
    const int length = levelLength(*level);
    const int a = std::clamp(std::min(from.pos, to.pos), 0, length);
    const int b = std::clamp(std::max(from.pos, to.pos), 0, length);
    return changeLevel(
        from, a, b,
        [&](RichItems& items) {
            // splitAt adds an item only when it cuts, so comparing counts tells which ends were
            // cut and must be joined again after a refusal.
            const int count0 = items.count();
            int last = splitAt(items, b);
            const bool splitB = items.count() != count0;
            const int count1 = items.count();
            const int first = splitAt(items, a);
            const bool splitA = items.count() != count1;
            // A cut at a adds an item before the later end, which moves up by one.
            last += items.count() - count1;
            if (change(items, first, last))
                return true;
            // Refused: the cut text items joined again, in place.
            if (splitB) {
                // The later cut is joined first, so that first still fits. "ab", "cd", "ef"
                // becomes "ab", "cdef" and then "abcdef".
                items[last - 1].text += items[last].text;
                items.take(last, 1);
            }
            if (splitA) {
                items[first - 1].text += items[first].text;
                items.take(first, 1);
            }
            return false;
        },
        to);
}

bool DocumentEditor::setFields(const DocumentFields& fields, const EditPlace& caret)
{
    if (document_.fields == fields)
        return false;
    Change change;
    change.fieldsBefore = document_.fields;
    change.fieldsAfter = fields;
    document_.fields = fields;
    // A field has no item range; an empty lastChange_ stands for the whole document.
    lastChange_.reset();
    record(std::move(change), 0, caret, caret, false);
    return true;
}

// ---- the history ----

void DocumentEditor::setUndoLimit(int limit)
{
    limit_ = limit;
    // Lowering the limit drops the oldest steps at once: with seven steps and a limit of five, the
    // first two go.
    if (limit_ > 0 && static_cast<int>(undo_.size()) > limit_)
        undo_.erase(undo_.begin(), undo_.begin() + (static_cast<int>(undo_.size()) - limit_));
    typingOpen_ = false;
}

DocumentEditor::TopChange DocumentEditor::combine(const TopChange& all, const TopChange& made)
{
    // Each change is made in the items the one before left: before it in
    // the original items, after it now.
    TopChange out;
    // If the later change ends beyond the earlier one, its end is converted back to original
    // indexes. Combining 2, 4, 6 with 5, 8, 9 gives an old end of 8 - 2 = 6 and a new end of 8 + 1
    // = 9, so the result is 2, 6, 9.
    out.oldEnd = made.oldEnd > all.newEnd ? made.oldEnd - (all.newEnd - all.oldEnd) : all.oldEnd;
    out.newEnd = std::max(all.newEnd, made.oldEnd) + (made.newEnd - made.oldEnd);
    out.first = std::min(all.first, made.first);
    return out;
}

// Carries out one change in either direction and widens lastChange_ by it. True means that fields
// changed and no item range applies.
bool DocumentEditor::apply(Change& change, bool undoing)
{
    if (change.fieldsBefore && change.fieldsAfter) {
        document_.fields = undoing ? *change.fieldsBefore : *change.fieldsAfter;
        return true;
    }
    RichItems& top = document_.items;
    if (undoing && change.afterInDocument >= 0) {
        // The items the change made are kept now, as they are.
        change.after = top.take(change.first, change.afterInDocument);
        change.afterInDocument = -1;
        top.replace(change.first, 0, change.before);
        const TopChange made{change.first, change.first + static_cast<int>(change.after.size()),
                             change.first + static_cast<int>(change.before.size())};
        lastChange_ = lastChange_ ? combine(*lastChange_, made) : made;
        return false;
    }
    const std::vector<RichItem>& now = undoing ? change.after : change.before;
    const std::vector<RichItem>& then = undoing ? change.before : change.after;
    // Of the current items only the number is used. They are replaced unseen, so the document must
    // be in the state this change left it in.
    top.replace(change.first, static_cast<int>(now.size()), then);
    const TopChange made{change.first, change.first + static_cast<int>(now.size()),
                         change.first + static_cast<int>(then.size())};
    lastChange_ = lastChange_ ? combine(*lastChange_, made) : made;
    return false;
}

// Takes back the latest step and moves it to the redo list. The result is the caret from before
// the step, or nothing without a step.
std::optional<EditPlace> DocumentEditor::undo()
{
    if (undo_.empty())
        return std::nullopt;
    lastChanges_.clear();
    Step step = std::move(undo_.back());
    undo_.pop_back();
    lastChange_.reset();
    bool whole = false;
    // Last change first, because the indexes of a change count in the list that the changes before
    // it left. apply stands left of the ||, so it runs even when whole is already true.
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change)
        whole = apply(*change, true) || whole;
    if (whole)
        lastChange_.reset();
    // Copied before the step is moved away on the next line.
    EditPlace caret = step.caretBefore;
    redo_.push_back(std::move(step));
    typingOpen_ = false;
    return caret;
}

std::optional<EditPlace> DocumentEditor::redo()
{
    if (redo_.empty())
        return std::nullopt;
    lastChanges_.clear();
    Step step = std::move(redo_.back());
    redo_.pop_back();
    lastChange_.reset();
    bool whole = false;
    // Forward order this time, as the changes were first made, for the same reason undo goes
    // backward.
    for (Change& change : step.changes)
        whole = apply(change, false) || whole;
    if (whole)
        lastChange_.reset();
    EditPlace caret = step.caretAfter;
    undo_.push_back(std::move(step));
    typingOpen_ = false;
    return caret;
}

void DocumentEditor::clearHistory()
{
    undo_.clear();
    redo_.clear();
    typingOpen_ = false;
    // The group's step is gone, so its next change must start a new one.
    groupOpen_ = false;
}

// Groups can be nested; only the outermost call resets the group's state, so inner groups end up
// in the same undo step.
void DocumentEditor::beginGroup()
{
    if (groupDepth_++ == 0) {
        groupOpen_ = false;
        groupChange_.reset();
        groupWhole_ = false;
    }
    typingOpen_ = false;
}

void DocumentEditor::endGroup()
{
    lastChanges_.clear();
    // A call without a matching beginGroup is ignored, and an inner end leaves the group open.
    if (groupDepth_ > 0 && --groupDepth_ == 0) {
        groupOpen_ = false;
        // After the outermost end, lastChange_ covers the whole group: empty if a change had no
        // range, otherwise the combined range. A group without changes leaves it as it was.
        if (groupWhole_)
            lastChange_.reset();
        else if (groupChange_)
            lastChange_ = groupChange_;
    }
}
