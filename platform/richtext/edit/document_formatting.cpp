// Formatting, table, item and document operations (see document_formatting.h).
#include "platform/richtext/edit/document_formatting.h"
#include "platform/richtext/view/rich_layout.h"

#include <algorithm>
#include <array>

namespace {

// Turns the editor's result into the selection to restore. The place in done is used just as a
// success flag, so this suits changes that leave positions as they were; a refused or empty change
// comes back as nullopt.
std::optional<EditSelection> same(const std::optional<EditPlace>& done, const EditSelection& selection)
{
    if (!done)
        return std::nullopt;
    return selection;
}

// Puts the ends in document order. Only pos is compared, not the path, so the result has a meaning
// only when both ends lie in the same item list. Equal positions give the anchor first.
std::pair<EditPlace, EditPlace> ordered(const EditSelection& selection)
{
    if (selection.anchor.pos <= selection.caret.pos)
        return {selection.anchor, selection.caret};
    return {selection.caret, selection.anchor};
}

// A selection between two cells of one table.
bool isCellSelection(const EditSelection& selection)
{
    // The test just compares levels. Which cells are meant is worked out by tableTarget, which
    // also checks, for a caret inside a cell, that both ends share one table.
    return !selection.anchor.sameLevel(selection.caret);
}

// Runs change on every item list of a table, recursively.
template <class F>
bool forEachCellList(RichTable& table, const F& change)
{
    bool changed = false;
    // Cells covered by a neighbour's span are passed over. The call stands left of the || so that
    // it still runs once changed is true; swapped round, the first changed cell would stop the
    // rest from being converted.
    for (int r = 0; r < table.rows(); ++r)
        for (int c = 0; c < table.cols(); ++c)
            if (!table.cell(r, c).covered)
                changed = change(table.cell(r, c).items) || changed;
    return changed;
}

// Text items [first, last) (and whole tables among them) converted.
bool convertItems(StyleSheet& sheet, RichItems& items, int first, int last, const TextChange& change)
{
    bool changed = false;
    // Items that are neither text nor tables keep their style. A table recurses through its cells
    // with the full range of each list, so nested tables are reached too.
    for (int i = first; i < last; ++i) {
        RichItem& item = items[i];
        if (item.kind == ItemKind::Text) {
            const int converted = convertTextStyle(sheet, item.styleNo, change);
            // The comparison has to come before the assignment below, as it needs the old style
            // number.
            changed = changed || converted != item.styleNo;
            item.styleNo = converted;
        } else if (item.kind == ItemKind::Table && item.table) {
            changed = forEachCellList(*item.table, [&](RichItems& cell) {
                return convertItems(sheet, cell, 0, cell.count(), change);
            }) || changed;
        }
    }
    return changed;
}

// The selection's item range changed by change(items, first, last), or each
// selected cell's whole list for a cell selection.
std::optional<EditSelection> changeSelected(DocumentEditor& editor, const EditSelection& selection,
                                            const std::function<bool(RichItems&, int, int)>& change)
{
    // A cell selection is handled as one edit of the table item that holds the cells, with change
    // run on the list of each selected cell from 0 to its count.
    if (isCellSelection(selection)) {
        const TableTarget target = tableTarget(editor.document(), selection);
        if (!target || target.selectedCells.empty())
            return std::nullopt;
        const RichItems* level = levelOf(editor.document(), target.levelPath);
        // A table takes one position in its list, so the edit covers pos to pos + 1 however much
        // text the cells hold.
        const int pos = positionOf(*level, target.item, 0);
        const std::vector<std::pair<int, int>> cells = target.selectedCells;
        const int item = target.item;
        return same(editor.changeLevel(
                        EditPlace{target.levelPath, pos}, pos, pos + 1,
                        [&](RichItems& items) {
                            bool changed = false;
                            // The table is looked up in the items the editor hands over, not
                            // through target.table, which was taken before the edit began.
                            RichTable& table = *items[item].table;
                            for (const auto& [r, c] : cells) {
                                RichItems& cellItems = table.cell(r, c).items;
                                // The call comes first so that the remaining cells are processed
                                // after one has reported a change.
                                changed = change(cellItems, 0, cellItems.count()) || changed;
                            }
                            // The table is told of the change once, after the last cell, and not
                            // at all when the cells stayed as they were.
                            if (changed)
                                table.changed();
                            return changed;
                        },
                        selection.caret),
                    selection);
    }
    // A bare caret has no range to change and gives nullopt. Callers that should work at a caret
    // widen the selection first, as linkRange does, or go through changeParagraphs.
    if (selection.isEmpty())
        return std::nullopt;
    const auto [from, to] = ordered(selection);
    return same(editor.changeRange(from, to, change), selection);
}

// The item indices of the paragraphs between positions a and b: [first, last).
std::pair<int, int> paragraphItems(const RichItems& items, int a, int b)
{
    // A selection that ends right at the start of a line does not count that line. Without this
    // step, selecting one paragraph up to the start of the next would change both. A bare caret (b
    // equal to a) is left where it is.
    if (b > a && isLineStart(items, b))
        --b;
    int first = itemAtPosition(items, a).item, last = itemAtPosition(items, b).item;
    // Widens the range to whole paragraphs. With newParagraph set on items 0, 3 and 5, a in item 1
    // and b in item 3: first walks back to 0, last goes from 3 to 4 and stops at 5, giving [0, 5).
    while (first > 0 && !items[first].newParagraph)
        --first;
    ++last;
    while (last < items.count() && !items[last].newParagraph)
        ++last;
    // Keeps the range inside the list even when the position lookup gave a negative item index.
    return {std::max(first, 0), std::min(last, items.count())};
}

// The paragraphs the selection touches changed by change(items, first,
// last) (item indices of whole paragraphs), or those of selected cells.
std::optional<EditSelection> changeParagraphs(DocumentEditor& editor, const EditSelection& selection,
                                              const std::function<bool(RichItems&, int, int)>& change)
{
    // For cells the whole lists are passed on, which are whole paragraphs already.
    if (isCellSelection(selection))
        return changeSelected(editor, selection, change);
    // There is no check for an empty selection here, unlike in changeSelected: a bare caret stands
    // for its own paragraph.
    const auto [from, to] = ordered(selection);
    // from and to are structured bindings, which a C++17 lambda cannot capture, hence the separate
    // variables.
    const int fromPos = from.pos, toPos = to.pos;  // the lambda takes plain copies
    return same(editor.changeLevel(
                    from, from.pos, to.pos,
                    [&](RichItems& items) {
                        // paragraphItems reads items by index, so an empty list has to be turned
                        // away before it is called.
                        if (items.isEmpty())
                            return false;
                        const auto [first, last] = paragraphItems(items, fromPos, toPos);
                        return change(items, first, last);
                    },
                    selection.caret),
                selection);
}

// Being a link is a property of the text style, while the link's target is kept in the item's tag.
// Code that makes or removes a link has to update both.
bool isLinkItem(const StyleSheet& sheet, const RichItem& item)
{
    return item.kind == ItemKind::Text && sheet.textStyle(item.styleNo).hyperlink;
}

// The selection, or the link item at the caret selected.
std::optional<EditSelection> linkRange(const RichDocument& document, const EditSelection& selection)
{
    // A real selection passes through unchecked, whether it holds links or not. A nullopt result
    // therefore means a bare caret that is not on a link.
    if (!selection.isEmpty())
        return selection;
    const RichItems* level = levelOf(document, selection.caret.path);
    if (level == nullptr || level->isEmpty())
        return std::nullopt;
    const ItemOffset at = itemAtPosition(*level, selection.caret.pos);
    if (!isLinkItem(document.style, (*level)[at.item]))
        return std::nullopt;
    // Covers the full length of the one item at the caret. Neighbouring items are not joined in,
    // even if they carry the same target.
    const int start = positionOf(*level, at.item, 0);
    return EditSelection{EditPlace{selection.caret.path, start},
                         EditPlace{selection.caret.path, start + itemLength((*level)[at.item])}};
}

// Recases one item's text. wordStart is both input and output: the caller keeps it between items,
// so a word split over two items by formatting is treated as one word. With Title, "hello wORLD"
// becomes "Hello World".
QString recased(const QString& text, CaseChange kind, bool& wordStart)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // Halves of a surrogate pair cannot be mapped one unit at a time, so they are copied as
        // they are. They count as part of a word: a letter right after them is not capitalised.
        if (c.isSurrogate()) {
            wordStart = false;
            continue;
        }
        QChar to = c;
        // Title gives upper case at a word start and lower case elsewhere. A character such as
        // "ß", whose upper case is the two letters "SS", fails the size test below and stays as it
        // is.
        const bool upper = kind == CaseChange::Upper || (kind == CaseChange::Title && wordStart);
        to = upper ? c.toUpper() : c.toLower();
        // Only one-unit mappings, so positions stay.
        if (QString(c).toUpper().size() == 1 && QString(c).toLower().size() == 1)
            out[i] = to;
        // Judged by the original character, so the word boundaries do not depend on the case being
        // applied.
        wordStart = !isWordCharacter(c);
    }
    return out;
}

// The next case of the cycle for the text as it is now.
CaseChange nextCase(const QString& text)
{
    // The order of the tests makes the cycle: "hello" goes to upper case, "HELLO" to title case,
    // and "Hello", which matches neither test, to lower case. Text without letters equals its own
    // lower case and so gives Upper.
    if (text == text.toLower())
        return CaseChange::Upper;
    if (text == text.toUpper())
        return CaseChange::Title;
    return CaseChange::Lower;
}

}  // namespace

// ---- character formatting ----

bool fontFlag(const TextStyle& style, FontFlag flag)
{
    switch (flag) {
    case FontFlag::Bold: return style.bold;
    case FontFlag::Italic: return style.italic;
    case FontFlag::Underline: return style.underline;
    case FontFlag::StrikeOut: return style.strikeOut;
    case FontFlag::Overline: return style.overline;
    case FontFlag::AllCaps: return style.allCaps;
    }
    // Reached only with a value outside the listed flags. The switch has no default, which lets
    // compilers warn when a new flag is not handled.
    return false;
}

TextChange setFontFlag(FontFlag flag, bool on)
{
    // The values are captured by copy, here and in the setters below, so the returned change can
    // be kept and run after this call has ended. It edits a style passed to it; convertTextStyle
    // is what ties it to the style sheet.
    return [flag, on](TextStyle& style) {
        switch (flag) {
        case FontFlag::Bold: style.bold = on; break;
        case FontFlag::Italic: style.italic = on; break;
        case FontFlag::Underline: style.underline = on; break;
        case FontFlag::StrikeOut: style.strikeOut = on; break;
        case FontFlag::Overline: style.overline = on; break;
        case FontFlag::AllCaps: style.allCaps = on; break;
        }
    };
}

TextChange setFontName(const QString& name)
{
    return [name](TextStyle& style) { style.fontName = name; };
}

TextChange setFontSize(int points)
{
    // Sizes below 1 are raised to 1, the same lower limit that shrinkFont keeps.
    return [points](TextStyle& style) { style.size = std::max(1, points); };
}

TextChange setTextColor(TColor color)
{
    return [color](TextStyle& style) { style.color = color; };
}

TextChange setTextBackColor(TColor color)
{
    return [color](TextStyle& style) { style.backColor = color; };
}

namespace {
// Must stay in ascending order: grownFontSize takes the first larger entry from the front,
// shrunkFontSize the first smaller one from the back.
constexpr std::array<int, 16> kFontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
}

// Steps to the next size in the table: 11 gives 12, and 13, which is not in it, gives 14. From 72
// up it goes to the next multiple of ten: 72 gives 80 and 80 gives 90.
int grownFontSize(int points)
{
    for (int size : kFontSizes)
        if (size > points)
            return size;
    return (points / 10 + 1) * 10;
}

int shrunkFontSize(int points)
{
    // Above the table the step is down to the next lower multiple of ten, but not past 72: 95
    // gives 90, 90 gives 80, and 80, which would come out as 70, gives 72.
    if (points > kFontSizes.back())
        return std::max(kFontSizes.back(), (points - 1) / 10 * 10);
    for (auto size = kFontSizes.rbegin(); size != kFontSizes.rend(); ++size)
        if (*size < points)
            return *size;
    // Below the smallest entry the size falls by one point and stops at 1, so 8 gives 7 and 1
    // stays 1.
    return std::max(1, points - 1);
}

TextChange growFont(bool onePoint)
{
    // The new size is worked out for each style from its own size, so a selection with mixed sizes
    // keeps its differences as far as the steps allow.
    return [onePoint](TextStyle& style) { style.size = onePoint ? style.size + 1 : grownFontSize(style.size); };
}

TextChange shrinkFont(bool onePoint)
{
    return [onePoint](TextStyle& style) {
        style.size = onePoint ? std::max(1, style.size - 1) : shrunkFontSize(style.size);
    };
}

// Items refer to styles by number and may share one, so a style is not edited in place. The change
// runs on a copy, and the number of a matching or newly added style is returned for the caller to
// store.
int convertTextStyle(StyleSheet& sheet, int styleNo, const TextChange& change)
{
    const TextStyle& original = sheet.textStyle(styleNo);
    TextStyle changed = original;
    change(changed);
    // Compared before standard is cleared below. Otherwise a standard style would differ from its
    // copy even when the change did nothing, and the item would lose its link to it.
    if (changed == original)
        return styleNo;
    // The altered copy must not pass for one of the standard styles. original refers into the
    // sheet, so it is not read again after the call below, which can add to the sheet.
    changed.standard = false;
    return sheet.findOrAddTextStyle(changed);
}

std::optional<EditSelection> applyTextChange(DocumentEditor& editor, const EditSelection& selection,
                                             const TextChange& change)
{
    StyleSheet& sheet = editor.document().style;
    // changeSelected picks the items, so the same code serves a text range and a block of cells. A
    // bare caret changes nothing and gives nullopt.
    return changeSelected(editor, selection, [&](RichItems& items, int first, int last) {
        return convertItems(sheet, items, first, last, change);
    });
}

std::optional<EditSelection> changeCase(DocumentEditor& editor, const EditSelection& selection, CaseChange kind)
{
    // The cycle is settled once from the whole selected text, before the edit, so that the items
    // all get the same case. Deciding item by item could turn one to upper and the next to lower
    // case.
    if (kind == CaseChange::Cycle) {
        if (selection.isEmpty() || isCellSelection(selection))
            return std::nullopt;
        const RichItems* level = levelOf(editor.document(), selection.caret.path);
        if (level == nullptr)
            return std::nullopt;
        const auto [from, to] = ordered(selection);
        QString text;
        const ItemOffset a = itemAtPosition(*level, from.pos), b = itemAtPosition(*level, to.pos);
        // Collects the selected text. A negative start index ends the loop at once.
        for (int i = a.item; i <= b.item && i >= 0; ++i)
            if ((*level)[i].kind == ItemKind::Text) {
                const QString& whole = (*level)[i].text;
                // Only the end items are cut. From item 2, offset 3 to item 4, offset 1, this
                // takes item 2 from its fourth character, all of item 3 and one character of item
                // 4. When both ends are in one item, both cuts apply to it.
                const int start = i == a.item ? a.offset : 0, end = i == b.item ? b.offset : whole.size();
                text += whole.mid(start, end - start);
            }
        kind = nextCase(text);
    }
    return changeSelected(editor, selection, [&](RichItems& items, int first, int last) {
        bool changed = false, wordStart = true;
        // The range may begin inside a word whose start is in the item before. With "he" before
        // and "LLO" first in the range, Title must give "llo", not "Llo". A new paragraph or line,
        // or an empty item before, leaves wordStart true.
        if (first > 0 && items[first - 1].kind == ItemKind::Text && !items[first].newParagraph
            && !items[first].newLine && !items[first - 1].text.isEmpty())
            wordStart = !isWordCharacter(items[first - 1].text.back());
        for (int i = first; i < last; ++i) {
            RichItem& item = items[i];
            if (item.newParagraph || item.newLine)
                wordStart = true;
            // A non-text item separates words. Tables within a text range are skipped here too, so
            // their cells are recased only when the cells themselves are selected.
            if (item.kind != ItemKind::Text) {
                wordStart = true;
                continue;
            }
            const QString text = recased(item.text, kind, wordStart);
            // recased keeps the length of the text, which is why the caller's selection can be
            // returned with its positions unchanged.
            changed = changed || text != item.text;
            item.text = text;
        }
        return changed;
    });
}

// ---- hyperlinks ----

std::optional<EditSelection> makeHyperlink(DocumentEditor& editor, const EditSelection& selection, const QString& target,
                                           const LinkColors& colors)
{
    // One change for both paths below, inserting a new link and turning existing text into one, so
    // that links look alike however they were made.
    const TextChange link = [colors](TextStyle& style) {
        style.hyperlink = true;
        style.underline = true;
        style.color = colors.text;
        style.backColor = colors.back;
        style.hoverColor = colors.hoverText;
        style.hoverBackColor = colors.hoverBack;
    };
    StyleSheet& sheet = editor.document().style;
    const std::optional<EditSelection> range = linkRange(editor.document(), selection);
    // A bare caret that is not on a link: the link is inserted as new text. The target serves as
    // the visible text, so an empty one leaves nothing to insert.
    if (!range) {
        if (target.isEmpty())
            return std::nullopt;
        const RichItems* level = levelOf(editor.document(), selection.caret.path);
        // The new link takes over the style of the text at the caret. Style 0 is used when the
        // list is empty or the item there is not text.
        int styleNo = 0;
        if (level != nullptr && !level->isEmpty()) {
            const RichItem& at = (*level)[itemAtPosition(*level, selection.caret.pos).item];
            styleNo = at.kind == ItemKind::Text ? at.styleNo : 0;
        }
        const int linkStyle = convertTextStyle(sheet, styleNo, link);
        // The lambda is called on the spot to build the item. Text and tag both get the target,
        // but they are separate afterwards: editing the one does not alter the other.
        const std::optional<EditPlace> after = editor.insertInline(selection.caret, [&] {
            RichItem item = RichItem::makeText(target, linkStyle);
            item.tag = target;
            return item;
        }());
        if (!after)
            return std::nullopt;
        // The inserted link is returned selected, from the old caret to the place after it.
        return EditSelection{selection.caret, *after};
    }
    // Existing text keeps its wording; just its style and tag change. Items that are not text,
    // tables included, are left alone.
    return changeSelected(editor, *range, [&](RichItems& items, int first, int last) {
        bool changed = false;
        for (int i = first; i < last; ++i) {
            RichItem& item = items[i];
            if (item.kind != ItemKind::Text)
                continue;
            const int converted = convertTextStyle(sheet, item.styleNo, link);
            // A new target counts as a change even if the style already was the same link style.
            // The old style number and tag are compared before they are overwritten.
            changed = changed || converted != item.styleNo || item.tag != target;
            item.styleNo = converted;
            item.tag = target;
        }
        return changed;
    });
}

std::optional<EditSelection> removeHyperlink(DocumentEditor& editor, const EditSelection& selection)
{
    const std::optional<EditSelection> range = linkRange(editor.document(), selection);
    if (!range)
        return std::nullopt;
    StyleSheet& sheet = editor.document().style;
    // The colour from before the text became a link is not stored, so the colour of style 0 is
    // used. It is copied here, before new styles are added to the sheet.
    const TColor plainColor = sheet.textStyle(0).color;
    const TextChange plain = [plainColor](TextStyle& style) {
        style.hyperlink = false;
        style.underline = false;
        style.color = plainColor;
        style.hoverColor = clNone;
        style.hoverBackColor = clNone;
    };
    return changeSelected(editor, *range, [&](RichItems& items, int first, int last) {
        bool changed = false;
        for (int i = first; i < last; ++i) {
            RichItem& item = items[i];
            // Plain text within the selection is passed over, so underlining or colours it has of
            // its own are kept.
            if (!isLinkItem(sheet, item))
                continue;
            item.styleNo = convertTextStyle(sheet, item.styleNo, plain);
            item.tag.clear();
            // No comparison is needed: the item was a link, and clearing hyperlink makes its style
            // differ.
            changed = true;
        }
        return changed;
    });
}

std::optional<std::pair<QString, LinkColors>> currentHyperlink(const RichDocument& document,
                                                               const EditSelection& selection)
{
    // A selection is judged by its left end alone, whichever way it was dragged.
    const EditPlace at = selection.isEmpty() ? selection.caret : ordered(selection).first;
    const RichItems* level = levelOf(document, at.path);
    if (level == nullptr || level->isEmpty())
        return std::nullopt;
    int index = itemAtPosition(*level, at.pos).item;
    // A position between two items touches both. With plain text at 0 to 2 and a link at 2 to 5, a
    // selection from 2 must report the link, and position 3 lies clearly inside it.
    if (!selection.isEmpty())
        index = itemAtPosition(*level, at.pos + 1).item;
    const RichItem& item = (*level)[index];
    if (!isLinkItem(document.style, item))
        return std::nullopt;
    const TextStyle& style = document.style.textStyle(item.styleNo);
    return std::make_pair(item.tag, LinkColors{style.color, style.backColor, style.hoverColor, style.hoverBackColor});
}

// ---- paragraphs ----

ParaChange setAlignment(ParaAlignment alignment)
{
    return [alignment](ParaStyle& style) { style.alignment = alignment; };
}

ParaChange changeLeftIndent(int delta)
{
    // Moves the indent by delta, relative to what the paragraph has, and stops at 0: an indent of
    // 10 with a delta of -24 gives 0.
    return [delta](ParaStyle& style) { style.leftIndent = std::max(0, style.leftIndent + delta); };
}

ParaChange setIndents(int left, int right, int first)
{
    // Values are stored as given, without limits, so a negative first-line indent is kept.
    return [=](ParaStyle& style) {
        style.leftIndent = left;
        style.rightIndent = right;
        style.firstIndent = first;
    };
}

ParaChange setSpacing(int before, int after)
{
    return [=](ParaStyle& style) {
        // Negative spacing is stored as 0.
        style.spaceBefore = std::max(0, before);
        style.spaceAfter = std::max(0, after);
    };
}

ParaChange setLineSpacing(int percent)
{
    // The percentage is kept at 1 or more, so a line height worked out from it does not become
    // zero or negative.
    return [percent](ParaStyle& style) { style.lineSpacing = std::max(1, percent); };
}

ParaChange setParaColor(TColor color)
{
    return [color](ParaStyle& style) { style.backColor = color; };
}

ParaChange setNoWrap(bool on)
{
    return [on](ParaStyle& style) { style.noWrap = on; };
}

ParaChange setRightToLeft(bool on)
{
    return [on](ParaStyle& style) { style.rightToLeft = on; };
}

// The paragraph counterpart of convertTextStyle, with the same order: copy, change, compare, and
// only then clear standard and look the style up. An unchanged style keeps its number and its
// standard flag.
int convertParaStyle(StyleSheet& sheet, int paraNo, const ParaChange& change)
{
    const ParaStyle& original = sheet.paraStyle(paraNo);
    ParaStyle changed = original;
    change(changed);
    if (changed == original)
        return paraNo;
    changed.standard = false;
    return sheet.findOrAddParaStyle(changed);
}

namespace {

bool convertParagraphs(StyleSheet& sheet, RichItems& items, int first, int last, const ParaChange& change)
{
    bool changed = false;
    // paraNo is set on each item of the range, not just on the one that starts the paragraph, so
    // the items of a paragraph agree. This needs a range of whole paragraphs, as paragraphItems
    // gives.
    for (int i = first; i < last; ++i) {
        RichItem& item = items[i];
        const int converted = convertParaStyle(sheet, item.paraNo, change);
        changed = changed || converted != item.paraNo;
        item.paraNo = converted;
        // A table has a paragraph style of its own, set above, and then passes the change on to
        // its cells.
        if (item.kind == ItemKind::Table && item.table)
            changed = forEachCellList(*item.table, [&](RichItems& cell) {
                return convertParagraphs(sheet, cell, 0, cell.count(), change);
            }) || changed;
    }
    return changed;
}

}  // namespace

std::optional<EditSelection> applyParaChange(DocumentEditor& editor, const EditSelection& selection,
                                             const ParaChange& change)
{
    StyleSheet& sheet = editor.document().style;
    // Works with a bare caret as well, which stands for the paragraph it is in.
    return changeParagraphs(editor, selection, [&](RichItems& items, int first, int last) {
        return convertParagraphs(sheet, items, first, last, change);
    });
}

// ---- bullets and numbering ----

namespace {

// Builds nine levels. Numbered levels repeat decimal, letter and roman in turn, so levels 0, 3 and
// 6 are decimal; bullets alternate between a filled and a hollow dot.
ListStyle defaultList(bool numbered)
{
    static const ListKind kinds[] = {ListKind::Decimal, ListKind::LowerAlpha, ListKind::LowerRoman};
    ListStyle list;
    list.name = numbered ? QStringLiteral("Numbering") : QStringLiteral("Bullets");
    for (int i = 0; i < 9; ++i) {
        ListLevel level;
        level.kind = numbered ? kinds[i % 3] : ListKind::Bullet;
        // arg replaces just the "%1", and the percent sign before it stays, so level 2 gets the
        // text "%2:s.".
        level.text = numbered ? QStringLiteral("%%1:s.").arg(i) : QString(QChar(i % 2 == 0 ? 0x2022 : 0x25E6));
        // The text stands one step to the right of its marker, level with the marker of the next
        // level: level 2 has its marker at two steps and its text at three.
        level.markerIndent = kIndentStep * i;
        level.leftIndent = kIndentStep * (i + 1);
        level.startFrom = 1;
        list.levels.push_back(level);
    }
    return list;
}

// Maps positions of a list whose paragraph starts at the given positions got
// (+1) or lost (-1) a marker.
struct Shift {
    // Positions are those from before the edit, and map compares them with the original pos, so
    // the order of the entries does not matter.
    std::vector<std::pair<int, int>> marks;  // position, +1 / -1
    int map(int pos) const
    {
        int out = pos;
        // An added marker pushes a position at its own place, a removed one does not pull it. With
        // +1 at 0 and 10, position 10 maps to 12 and 5 to 6. With -1 at 0 and 10, position 10 maps
        // to 9 and 0 stays 0.
        for (const auto& [at, delta] : marks)
            if (delta > 0 ? at <= pos : at < pos)
                out += delta;
        return out;
    }
};

// Runs paragraph(items, index) on the first item of each paragraph touched. The callback may add
// or remove one item at index; this function then moves the ends of the selection to match.
std::optional<EditSelection> changeMarkers(DocumentEditor& editor, const EditSelection& selection,
                                           const std::function<bool(RichItems&, int index)>& paragraph)
{
    if (isCellSelection(selection)) {
        return changeSelected(editor, selection, [&](RichItems& items, int, int) {
            bool changed = false;
            // Goes from back to front because the callback may insert or remove an item at i,
            // which shifts just the indices already dealt with.
            for (int i = items.count() - 1; i >= 0; --i)
                if (items[i].newParagraph)
                    changed = paragraph(items, i) || changed;
            return changed;
        });
    }
    const auto [from, to] = ordered(selection);
    const int fromPos = from.pos, toPos = to.pos;  // the lambda takes plain copies
    Shift shift;
    const std::optional<EditPlace> done = editor.changeLevel(
        from, from.pos, to.pos,
        [&](RichItems& items) {
            if (items.isEmpty())
                return false;
            const auto [first, last] = paragraphItems(items, fromPos, toPos);
            bool changed = false;
            // From back to front again, for the indices and also for the positions: one taken here
            // is not affected by the markers changed so far, which lie behind it. Shift relies on
            // that.
            for (int i = last - 1; i >= first; --i) {
                if (!items[i].newParagraph)
                    continue;
                // Both values must be taken before the callback runs, since it can change the
                // list.
                const int pos = positionOf(items, i, 0);
                const int before = items.count();
                changed = paragraph(items, i) || changed;
                // The difference in the number of items is +1 for an added and -1 for a removed
                // marker. A change within a marker leaves the count alone and needs no shift.
                if (items.count() != before)
                    shift.marks.emplace_back(pos, items.count() - before);
            }
            return changed;
        },
        selection.caret);
    if (!done)
        return std::nullopt;
    // Markers are added and removed within this one list, so the paths stay valid and only the
    // positions are mapped.
    return EditSelection{EditPlace{selection.anchor.path, shift.map(selection.anchor.pos)},
                         EditPlace{selection.caret.path, shift.map(selection.caret.pos)}};
}

// Tables and lines take up a paragraph as blocks; applyList puts no marker in front of them.
bool isBlockItem(const RichItem& item)
{
    return item.kind == ItemKind::Table || item.kind == ItemKind::Line;
}

}  // namespace

ListStyle defaultBulletList()
{
    return defaultList(false);
}

ListStyle defaultNumberedList()
{
    return defaultList(true);
}

std::optional<EditSelection> applyList(DocumentEditor& editor, const EditSelection& selection, const ListStyle& list,
                                       int level)
{
    if (list.levels.empty())
        return std::nullopt;
    const int listNo = editor.document().style.findOrAddListStyle(list);
    // The check for an empty list above keeps the upper limit at 0 or more. With nine levels, 12
    // becomes 8 and -1 becomes 0.
    level = std::clamp(level, 0, static_cast<int>(list.levels.size()) - 1);
    const int startFrom = list.levels[static_cast<size_t>(level)].startFrom;
    return changeMarkers(editor, selection, [&](RichItems& items, int index) {
        RichItem& first = items[index];
        if (isBlockItem(first))
            return false;
        // The paragraph already has a marker. One of the same list is left alone, its level
        // included; one of another list is switched over in place, so no second marker appears.
        if (first.kind == ItemKind::ListMarker) {
            if (first.listNo == listNo)
                return false;
            first.listNo = listNo;
            first.level = level;
            first.startFrom = startFrom;
            return true;
        }
        RichItem marker = RichItem::makeListMarker(listNo, level, startFrom);
        // The marker becomes the first item, so it takes over the paragraph start and page break,
        // and the old first item gives them up. If both kept the flag, the marker would stand in a
        // paragraph by itself.
        marker.newParagraph = true;
        marker.pageBreak = first.pageBreak;
        marker.paraNo = first.paraNo;
        // first refers into the list, so its flags have to be cleared before replace inserts the
        // marker and may move the items.
        first.newParagraph = first.newLine = first.pageBreak = false;
        items.replace(index, 0, {std::move(marker)});
        return true;
    });
}

std::optional<EditSelection> removeList(DocumentEditor& editor, const EditSelection& selection)
{
    return changeMarkers(editor, selection, [](RichItems& items, int index) {
        if (items[index].kind != ItemKind::ListMarker)
            return false;
        // True when the marker is the last item or the next one opens a new paragraph, that is,
        // when the paragraph holds nothing else. Removing it outright would take the paragraph
        // away as well.
        const bool alone = index + 1 >= items.count() || items[index + 1].newParagraph;
        if (alone) {
            // An empty text item holds the paragraph's place and keeps its style and page break.
            RichItem empty = RichItem::makeText(QString(), 0);
            empty.paraNo = items[index].paraNo;
            empty.pageBreak = items[index].pageBreak;
            items.replace(index, 1, {std::move(empty)});
            return true;
        }
        items.remove(index);
        return true;
    });
}

std::optional<EditSelection> changeListLevel(DocumentEditor& editor, const EditSelection& selection, int delta)
{
    const StyleSheet& sheet = editor.document().style;
    return changeMarkers(editor, selection, [&](RichItems& items, int index) {
        RichItem& marker = items[index];
        // The list number is checked against the sheet before it is used as an index. Paragraphs
        // without a marker are left alone.
        if (marker.kind != ItemKind::ListMarker || marker.listNo < 0
            || marker.listNo >= static_cast<int>(sheet.listStyles.size()))
            return false;
        const int levels = static_cast<int>(sheet.listStyles[static_cast<size_t>(marker.listNo)].levels.size());
        // The inner max keeps the upper limit from falling below 0 for a list without levels,
        // which std::clamp does not allow. In a list of nine levels, a marker at 8 moved by +1
        // stays at 8 and reports no change.
        const int level = std::clamp(marker.level + delta, 0, std::max(0, levels - 1));
        if (level == marker.level)
            return false;
        marker.level = level;
        return true;
    });
}

int currentListNo(const RichDocument& document, const EditSelection& selection)
{
    const RichItems* level = levelOf(document, selection.caret.path);
    if (level == nullptr || level->isEmpty())
        return -1;
    // With both positions at the caret this gives the caret's own paragraph. Only its first item
    // is looked at, which is where applyList puts the marker.
    const auto [first, last] = paragraphItems(*level, selection.caret.pos, selection.caret.pos);
    (void)last;
    const RichItem& item = (*level)[first];
    return item.kind == ItemKind::ListMarker ? item.listNo : -1;
}

// ---- the table at the caret ----

std::vector<std::pair<int, int>> TableTarget::cells() const
{
    // A caret within one cell counts as that cell. Otherwise the result is the selected cells, and
    // an empty list means the table is targeted without a choice of cells.
    if (editedCell)
        return {*editedCell};
    return selectedCells;
}

// Finds the table to act on in one of two ways: the innermost table around the caret when its path
// leads into a cell, else a table item that is selected or at the caret. When there is none, the
// result tests false.
TableTarget tableTarget(const RichDocument& document, const EditSelection& selection)
{
    TableTarget out;
    const EditPlace& caret = selection.caret;
    const EditPlace& anchor = selection.anchor;
    if (!caret.path.empty()) {
        // The last step of the path names the table item and the cell; the steps before it lead to
        // the list that holds the table.
        const CellStep step = caret.path.back();
        std::vector<CellStep> parent(caret.path.begin(), caret.path.end() - 1);
        const RichItems* level = levelOf(document, parent);
        if (level == nullptr || step.item >= level->count() || !(*level)[step.item].table)
            return out;
        out.levelPath = parent;
        out.item = step.item;
        out.table = (*level)[step.item].table.get();
        // Both ends in one cell means its contents are being edited, even if some text is
        // selected, so it is the edited cell and not a cell selection.
        if (anchor.path == caret.path) {
            out.editedCell = std::make_pair(step.row, step.col);
        } else if (anchor.path.size() == caret.path.size()
                   && std::equal(parent.begin(), parent.end(), anchor.path.begin())
                   && anchor.path.back().item == step.item) {
            // Takes the rectangle between the two cells, whichever way it was dragged: from (2, 0)
            // to (0, 1) gives rows 0 to 2 and columns 0 to 1. Covered cells are left out, as the
            // cell spanning them stands for them.
            const CellStep other = anchor.path.back();
            for (int r = std::min(step.row, other.row); r <= std::max(step.row, other.row); ++r)
                for (int c = std::min(step.col, other.col); c <= std::max(step.col, other.col); ++c)
                    if (!out.table->cell(r, c).covered)
                        out.selectedCells.emplace_back(r, c);
        }
        return out;
    }
    const RichItems* level = levelOf(document, caret.path);
    if (level == nullptr || level->isEmpty())
        return out;
    int index = -1;
    if (!selection.isEmpty() && anchor.sameLevel(caret)) {
        // Looks one position past the left end, so that a table selected from pos to pos + 1 is
        // found instead of an item that ends at pos.
        const ItemOffset a = itemAtPosition(*level, std::min(anchor.pos, caret.pos) + 1);
        if (a.item >= 0 && (*level)[a.item].kind == ItemKind::Table)
            index = a.item;
    }
    if (index < 0) {
        const int current = itemAtPosition(*level, caret.pos).item;
        if (current >= 0 && (*level)[current].kind == ItemKind::Table)
            index = current;
    }
    if (index < 0 || !(*level)[index].table)
        return out;
    out.levelPath = caret.path;
    out.item = index;
    out.table = (*level)[index].table.get();
    // A table selected from outside counts as having its uncovered cells all selected. With a bare
    // caret beside it the list stays empty.
    if (!selection.isEmpty())
        for (int r = 0; r < out.table->rows(); ++r)
            for (int c = 0; c < out.table->cols(); ++c)
                if (!out.table->cell(r, c).covered)
                    out.selectedCells.emplace_back(r, c);
    return out;
}

namespace {

// The bounding rectangle of the target's cells (spans included); the whole
// table when it has none.
CellRect targetRect(const TableTarget& target)
{
    const std::vector<std::pair<int, int>> cells = target.cells();
    if (cells.empty())
        return CellRect{0, 0, target.table->rows(), target.table->cols()};
    // The starting values are turned inside out, so the first cell sets all four. r2 and c2 are
    // ends just past the last row and column. Cell (1, 0) spanning two rows together with a plain
    // cell (1, 1) gives rows 1 to 3 and columns 0 to 2, passed on as {1, 0, 2, 2}.
    int r1 = target.table->rows(), c1 = target.table->cols(), r2 = 0, c2 = 0;
    for (const auto& [r, c] : cells) {
        const RichCell& cell = target.table->cell(r, c);
        r1 = std::min(r1, r);
        c1 = std::min(c1, c);
        r2 = std::max(r2, r + cell.rowSpan);
        c2 = std::max(c2, c + cell.colSpan);
    }
    return enclosingRect(*target.table, CellRect{r1, c1, r2 - r1, c2 - c1});
}

// The start of the cell at row and col. Both are first brought into the table, so callers may name
// a row or column that has just been deleted. A covered cell is replaced by the one that owns it.
// The table needs at least one row and one column.
EditPlace cellPlace(const TableTarget& target, const RichTable& table, int row, int col)
{
    row = std::clamp(row, 0, table.rows() - 1);
    col = std::clamp(col, 0, table.cols() - 1);
    const auto [r, c] = cellOwning(table, row, col);
    std::vector<CellStep> path = target.levelPath;
    path.push_back(CellStep{target.item, r, c});
    return EditPlace{path, 0};
}

// A structure change of the target table; where returns the caret's cell
// after it.
std::optional<EditSelection> restructure(DocumentEditor& editor, const EditSelection& selection,
                                         const std::function<bool(RichTable&, const TableTarget&)>& change,
                                         const std::function<std::pair<int, int>(const RichTable&)>& where)
{
    const TableTarget target = tableTarget(editor.document(), selection);
    if (!target)
        return std::nullopt;
    const RichItems* level = levelOf(editor.document(), target.levelPath);
    const int pos = positionOf(*level, target.item, 0);
    std::pair<int, int> cell{0, 0};
    const std::optional<EditPlace> done = editor.changeLevel(
        EditPlace{target.levelPath, pos}, pos, pos + 1,
        [&](RichItems& items) {
            RichTable& table = *items[target.item].table;
            // The order matters: change alters the table and may record values in the caller's
            // variables, and where reads them afterwards. A false result ends the edit before the
            // table is marked as changed.
            if (!change(table, target))
                return false;
            table.changed();
            cell = where(table);
            return true;
        },
        selection.caret);
    if (!done)
        return std::nullopt;
    // The list is looked up afresh, because the pointer from before the edit need not hold after
    // it. Path and item index still fit, as the change took place inside the table. The result is
    // a bare caret in the chosen cell.
    const RichItems* after = levelOf(editor.document(), target.levelPath);
    const EditPlace place = cellPlace(target, *(*after)[target.item].table, cell.first, cell.second);
    return EditSelection{place, place};
}

}  // namespace

std::optional<EditSelection> insertRows(DocumentEditor& editor, const EditSelection& selection, bool below, int count)
{
    // Shared by the two lambdas: the first fills it from the target, the second reads it to place
    // the caret in the new rows.
    CellRect rect;
    return restructure(
        editor, selection,
        [&](RichTable& table, const TableTarget& target) {
            rect = targetRect(target);
            // For rows 1 and 2 selected, below inserts at 3 and passes row 2 as the last argument,
            // above inserts at 1 and passes row 1. Without selected cells the rectangle is the
            // whole table, so rows go in at its top or bottom edge.
            const int at = below ? rect.row + rect.rows : rect.row;
            return insertTableRows(table, at, count, below ? rect.row + rect.rows - 1 : rect.row);
        },
        [&](const RichTable&) { return std::make_pair(below ? rect.row + rect.rows : rect.row, rect.col); });
}

std::optional<EditSelection> insertColumns(DocumentEditor& editor, const EditSelection& selection, bool right, int count)
{
    CellRect rect;
    return restructure(
        editor, selection,
        [&](RichTable& table, const TableTarget& target) {
            rect = targetRect(target);
            // As for rows: with columns 0 and 1 selected, right inserts at 2 and passes column 1,
            // left inserts at 0 and passes column 0.
            const int at = right ? rect.col + rect.cols : rect.col;
            return insertTableColumns(table, at, count, right ? rect.col + rect.cols - 1 : rect.col);
        },
        [&](const RichTable&) { return std::make_pair(rect.row, right ? rect.col + rect.cols : rect.col); });
}

std::optional<EditSelection> deleteRows(DocumentEditor& editor, const EditSelection& selection)
{
    const TableTarget target = tableTarget(editor.document(), selection);
    if (!target)
        return std::nullopt;
    const CellRect rect = targetRect(target);
    // Deleting every row would leave a table without a cell for the caret, so the table itself
    // goes.
    if (rect.rows >= target.table->rows())
        return deleteTable(editor, selection);
    // The caret goes to the row that moved up into the gap. When the last rows were deleted,
    // cellPlace brings it back in: rows 2 and 3 of four removed leaves 2, which becomes 1.
    return restructure(
        editor, selection, [&](RichTable& table, const TableTarget&) { return deleteTableRows(table, rect.row, rect.rows); },
        [&](const RichTable&) { return std::make_pair(rect.row, rect.col); });
}

std::optional<EditSelection> deleteColumns(DocumentEditor& editor, const EditSelection& selection)
{
    const TableTarget target = tableTarget(editor.document(), selection);
    if (!target)
        return std::nullopt;
    const CellRect rect = targetRect(target);
    // The same rule as for rows: when no column would be left, the table is removed.
    if (rect.cols >= target.table->cols())
        return deleteTable(editor, selection);
    return restructure(
        editor, selection,
        [&](RichTable& table, const TableTarget&) { return deleteTableColumns(table, rect.col, rect.cols); },
        [&](const RichTable&) { return std::make_pair(rect.row, rect.col); });
}

std::optional<EditSelection> deleteTable(DocumentEditor& editor, const EditSelection& selection)
{
    const TableTarget target = tableTarget(editor.document(), selection);
    if (!target)
        return std::nullopt;
    const RichItems* level = levelOf(editor.document(), target.levelPath);
    const int pos = positionOf(*level, target.item, 0);
    // Both the place of the edit and the caret afterwards. It is the table's own start, so it
    // stays valid once the table is gone.
    const EditPlace after{target.levelPath, pos};
    const std::optional<EditPlace> done = editor.changeLevel(
        after, pos, pos + 1,
        [&](RichItems& items) {
            // As in removeList, checks whether something follows in the same paragraph. If not, an
            // empty text item has to take the table's place.
            const bool alone = target.item + 1 >= items.count() || items[target.item + 1].newParagraph;
            if (alone) {
                // The table's paragraph stays, empty.
                RichItem empty = RichItem::makeText(QString(), 0);
                empty.paraNo = items[target.item].paraNo;
                empty.pageBreak = items[target.item].pageBreak;
                items.replace(target.item, 1, {std::move(empty)});
            } else {
                items.remove(target.item);
            }
            return true;
        },
        after);
    if (!done)
        return std::nullopt;
    return EditSelection{after, after};
}

std::optional<EditSelection> mergeCells(DocumentEditor& editor, const EditSelection& selection)
{
    CellRect rect;
    return restructure(
        editor, selection,
        [&](RichTable& table, const TableTarget& target) {
            // A caret in a single cell leaves nothing to merge. A table targeted without cells
            // does pass, and the rectangle is then the whole table.
            if (target.editedCell)
                return false;
            rect = targetRect(target);
            return mergeTableCells(table, rect);
        },
        [&](const RichTable&) { return std::make_pair(rect.row, rect.col); });
}

std::optional<EditSelection> splitCell(DocumentEditor& editor, const EditSelection& selection, int rows, int cols)
{
    std::pair<int, int> cell;
    return restructure(
        editor, selection,
        [&](RichTable& table, const TableTarget& target) {
            const std::vector<std::pair<int, int>> cells = target.cells();
            // Splitting needs exactly one cell, the edited one or a single selected one. Several
            // cells, or none, leave the table as it is.
            if (cells.size() != 1)
                return false;
            // Kept outside the lambda so that the caret returns to the cell that was split.
            cell = cellOwning(table, cells.front().first, cells.front().second);
            return splitTableCell(table, cell.first, cell.second, rows, cols);
        },
        [&](const RichTable&) { return cell; });
}

std::optional<EditSelection> selectTablePart(const RichDocument& document, const EditSelection& selection,
                                             TablePart part)
{
    const TableTarget target = tableTarget(document, selection);
    if (!target)
        return std::nullopt;
    const RichTable& table = *target.table;
    // The table is selected from outside, as the single position it takes in its list. tableTarget
    // reads this back as a selection of its cells.
    if (part == TablePart::Table) {
        const RichItems* level = levelOf(document, target.levelPath);
        const int pos = positionOf(*level, target.item, 0);
        return EditSelection{EditPlace{target.levelPath, pos}, EditPlace{target.levelPath, pos + 1}};
    }
    const CellRect rect = targetRect(target);
    if (part == TablePart::Cell) {
        const EditPlace start = cellPlace(target, table, rect.row, rect.col);
        // Row and column are read back from the place, since cellPlace may have moved to the cell
        // that owns the given one. The selection then covers that cell's contents from 0 to their
        // length.
        const RichCell& cell = table.cell(start.path.back().row, start.path.back().col);
        return EditSelection{start, EditPlace{start.path, levelLength(cell.items)}};
    }
    const bool rows = part == TablePart::Rows;
    // Rows are widened to the full width of the table and columns to its full height;
    // enclosingRect then fits the result to the cells.
    const CellRect whole = enclosingRect(table, rows ? CellRect{rect.row, 0, rect.rows, table.cols()}
                                                     : CellRect{0, rect.col, table.rows(), rect.cols});
    const EditPlace first = cellPlace(target, table, whole.row, whole.col);
    EditPlace last = cellPlace(target, table, whole.row + whole.rows - 1, whole.col + whole.cols - 1);
    // One cell fills the whole part, for example in a table of one row and one column. Two equal
    // places would be a mere caret, so the contents of the cell are selected instead.
    if (first == last) {
        last.pos = levelLength(table.cell(last.path.back().row, last.path.back().col).items);
        return EditSelection{first, last};
    }
    return EditSelection{first, last};
}

std::optional<EditSelection> changeTable(
    DocumentEditor& editor, const EditSelection& selection,
    const std::function<bool(RichTable& table, const std::vector<std::pair<int, int>>& cells)>& change)
{
    const TableTarget target = tableTarget(editor.document(), selection);
    if (!target)
        return std::nullopt;
    const RichItems* level = levelOf(editor.document(), target.levelPath);
    const int pos = positionOf(*level, target.item, 0);
    // Taken before the edit and handed to change as coordinates. The list is empty when the table
    // has no chosen cells, so change then has just the table to work on.
    const std::vector<std::pair<int, int>> cells = target.cells();
    return same(editor.changeLevel(
                    EditPlace{target.levelPath, pos}, pos, pos + 1,
                    [&](RichItems& items) {
                        RichTable& table = *items[target.item].table;
                        // change reports whether it altered something; if not, the table is not
                        // marked as changed. The selection is returned as it was, so this is meant
                        // for changes that keep rows and columns, while restructure serves the
                        // others.
                        if (!change(table, cells))
                            return false;
                        table.changed();
                        return true;
                    },
                    selection.caret),
                selection);
}

std::optional<EditSelection> setCellVerticalAlign(DocumentEditor& editor, const EditSelection& selection,
                                                  CellVerticalAlign align)
{
    return changeTable(editor, selection, [align](RichTable& table, const std::vector<std::pair<int, int>>& cells) {
        bool changed = false;
        for (const auto& [r, c] : cells) {
            // Compared before the assignment, so setting the alignment the cells already have
            // reports no change.
            changed = changed || table.cell(r, c).verticalAlign != align;
            table.cell(r, c).verticalAlign = align;
        }
        return changed;
    });
}

std::optional<EditSelection> setCellBorders(DocumentEditor& editor, const EditSelection& selection, int sides, bool on)
{
    return changeTable(editor, selection, [=](RichTable& table, const std::vector<std::pair<int, int>>& cells) {
        bool changed = false;
        // sides is a bit mask. A side whose bit is not set keeps its border: SideLeft | SideTop
        // with on false clears those two and leaves right and bottom alone.
        auto set = [&](bool& side, int bit) {
            if ((sides & bit) != 0 && side != on) {
                side = on;
                changed = true;
            }
        };
        for (const auto& [r, c] : cells) {
            RichCell& cell = table.cell(r, c);
            set(cell.borderLeft, SideLeft);
            set(cell.borderTop, SideTop);
            set(cell.borderRight, SideRight);
            set(cell.borderBottom, SideBottom);
        }
        return changed;
    });
}

// Packs a width and its unit into one number: percentages are negative, other widths positive. A
// sign typed by the user is dropped and fractions are cut off, so 30.7 percent gives -30, and -45
// without percent gives 45.
int bestWidthFromBox(double value, bool percent)
{
    const int whole = static_cast<int>(value < 0 ? -value : value);
    return percent ? -whole : whole;
}

// Carries out one background command given by its tag. Tags 1000, 20, 30, 40 and 101 act on the
// table, tags 0, 2, 3, 4 and 100 on the given cells. The result says whether the edit is to be
// kept.
bool applyBackImageTag(RichTable& table, const std::vector<std::pair<int, int>>& cells, int tag, const Picture& picture)
{
    auto style = [](int code, TableBackStyle fallback) {
        switch (code) {
        case 2: return TableBackStyle::Tiled;
        case 3: return TableBackStyle::Stretched;
        case 4: return TableBackStyle::Centered;
        default: return fallback;
        }
    };
    auto load = [&](Picture& target, TableBackStyle& backStyle) {
        // An empty picture is refused, so the present background stays. With a real one, ColorOnly
        // moves on to Tiled, while a style already chosen for pictures is kept.
        if (picture.data.isEmpty())
            return false;
        target = picture;
        if (backStyle == TableBackStyle::ColorOnly)
            backStyle = TableBackStyle::Tiled;
        return true;
    };
    switch (tag) {
    case 1000: return load(table.backPicture, table.backStyle);
    case 20:
    case 30:
    // The table's tags are ten times the cell codes: 30 / 10 is 3, which gives Stretched.
    case 40: table.backStyle = style(tag / 10, table.backStyle); return true;
    case 101: table.backStyle = TableBackStyle::ColorOnly; return true;
    case 0:
    case 2:
    case 3:
    case 4:
    case 100: {
        // With no cells given, the loop does not run and the result is false.
        bool changed = false;
        for (const auto& [r, c] : cells) {
            RichCell& cell = table.cell(r, c);
            if (tag == 0)
                changed = load(cell.backPicture, cell.backStyle) || changed;
            else {
                cell.backStyle = tag == 100 ? TableBackStyle::ColorOnly : style(tag, cell.backStyle);
                changed = true;
            }
        }
        return changed;
    }
    default: return false;
    }
}

// ---- items ----

std::optional<EditSelection> changeCurrentItem(DocumentEditor& editor, const EditSelection& selection,
                                               const std::function<bool(RichItem&)>& change)
{
    // A block of cells has no single current item.
    if (!selection.anchor.sameLevel(selection.caret))
        return std::nullopt;
    const RichItems* level = levelOf(editor.document(), selection.caret.path);
    if (level == nullptr || level->isEmpty())
        return std::nullopt;
    const auto [from, to] = ordered(selection);
    int index = itemAtPosition(*level, from.pos).item;
    if (to.pos > from.pos) {
        // A selection that exactly covers one item means that item. With text at 0 to 5 and a
        // picture at 5 to 6, position 5 touches both; looking at 6 finds the picture, and its
        // start and end match the selection. Otherwise the item at the left end is taken.
        const ItemOffset a = itemAtPosition(*level, from.pos + 1);
        if (a.item >= 0 && positionOf(*level, a.item, 0) == from.pos
            && positionOf(*level, a.item, itemLength((*level)[a.item])) == to.pos)
            index = a.item;
    }
    // The index comes from the list as it stood before the edit and is used on the items handed to
    // the lambda. The selection is returned unchanged, so this fits changes that keep the item's
    // length.
    return same(editor.changeLevel(
                    from, from.pos, to.pos, [&](RichItems& items) { return change(items[index]); }, selection.caret),
                selection);
}
