// The merge walk of merge_fields.h.
#include "tools/merge/merge_fields.h"

#include <QStringList>

namespace {

using TState = TParserInfo::TState;

// A value's lines: CR LF, a lone CR and a lone LF each end a line.
QStringList valueLines(const QString& Value)
{
    // The result has at least one element: an empty value gives one empty line, and a break at the
    // end gives an empty last line, so "a" followed by CR LF becomes "a" and "".
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise count as a second line end.
            // LF followed by CR is still two ends.
            if (c == QLatin1Char('\r') && i + 1 < Value.size() && Value[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    lines << line;
    return lines;
}

bool conditionFails(const TParserInfo& Info)
{
    // The comparison is exact. With the value "Spain" and the constant "France", "if equal" fails
    // and "if not equal" holds. An empty field equals the empty constant of {value:}.
    const bool equal = Info.FieldValue == Info.Constant;
    return Info.Negation ? equal : !equal;
}

// The text item being merged: its index and text, kept in step while a
// value of several lines adds items after it.
struct TCurrentItem {
    RichItems& Level;
    // Moves on to the last new item when a value brings several lines.
    int Index;
    // A working copy: changes reach the document only through store().
    QString Text;

    void store() { Level[Index].text = Text; }
};

// Inserts Value at Position of Item's text; answers the position after it
// (in the last item when the value made new ones).
qsizetype insertValue(TCurrentItem& Item, qsizetype Position, const QString& Value)
{
    if (Value.isEmpty())
        return Position;
    const QStringList lines = valueLines(Value);
    if (lines.size() == 1) {
        // Only the working copy changes here; the caller stores it at the end.
        Item.Text.insert(Position, Value);
        return Position + Value.size();
    }
    // Splits the text at the field. With "To  in {City}", position 3 and the lines "1 High St" and
    // "Flat 2", the current item becomes "To 1 High St", the new one "Flat 2 in {City}", and the
    // scan resumes at 6, just after "Flat 2".
    const QString right = Item.Text.mid(Position);
    Item.Text = Item.Text.left(Position) + lines.first();
    // The first item has to be written now, because Index and Text are about to describe another
    // item.
    Item.store();
    const RichItem& model = Item.Level[Item.Index];
    // Copied out before the loop, since model refers into the list that the loop makes longer.
    const int styleNo = model.styleNo;
    const int paraNo = model.paraNo;
    for (int i = 1; i < lines.size(); ++i) {
        RichItem line = RichItem::makeText(lines[i], styleNo);
        line.paraNo = paraNo;
        Item.Index = Item.Level.insertAfter(Item.Index, std::move(line), true);
    }
    // The last new item was inserted without the text that followed the field. It is added to the
    // working copy here and reaches the item with the caller's store().
    Item.Text = lines.last() + right;
    return lines.last().size();
}

}  // namespace

TMergeTokenKind MergeTokenKind(const QString& Token)
{
    if (Token == QLatin1String("begin"))
        return TMergeTokenKind::Begin;
    if (Token == QLatin1String("end"))
        return TMergeTokenKind::End;
    if (Token == QLatin1String("if equal"))
        return TMergeTokenKind::IfEqual;
    if (Token == QLatin1String("if not equal"))
        return TMergeTokenKind::IfNotEqual;
    // A prefix test, so {value:} counts as a constant with empty text.
    if (Token.startsWith(QLatin1String("value:")))
        return TMergeTokenKind::Constant;
    // Anything else is a field, including a miscased "Begin", and is looked up by that name.
    return TMergeTokenKind::Field;
}

int MergeTextItem(RichItems& Level, int Index, TParserInfo& Info, const TMergeFieldValue& Value)
{
    TCurrentItem item{Level, Index, Level[Index].text};
    const QString original = item.Text;
    bool hadToken = false;
    // Where the skip began in this item's text (0: in an earlier item).
    qsizetype skipStart = 0;
    qsizetype open = -1;
    qsizetype position = 0;
    while (position < item.Text.size()) {
        const QChar c = item.Text[position];
        // A second "{" moves the start, and the earlier one stays as plain text: "a{b{FirstName}"
        // gives "a{bAnn".
        if (c == QLatin1Char('{')) {
            open = position++;
            continue;
        }
        if (c != QLatin1Char('}') || open < 0) {
            ++position;
            continue;
        }
        const QString token = item.Text.mid(open + 1, position - open - 1);
        // The token goes from the text whatever its kind, both braces included, and the scan
        // resumes where it stood. Tokens out of place therefore vanish without output.
        item.Text.remove(open, position - open + 1);
        position = open;
        open = -1;
        hadToken = true;
        const TMergeTokenKind kind = MergeTokenKind(token);
        // An "if" restarts the condition from any state except a skip, even when an earlier
        // condition was only half read.
        if ((kind == TMergeTokenKind::IfEqual || kind == TMergeTokenKind::IfNotEqual) &&
            Info.State != TState::Skipping) {
            Info.State = TState::ExpectField;
            Info.Negation = kind == TMergeTokenKind::IfNotEqual;
            continue;
        }
        switch (Info.State) {
        case TState::Normal:
            // Position moves past the inserted value, so braces inside it are not read as tokens.
            if (kind == TMergeTokenKind::Field)
                position = insertValue(item, position, Value ? Value(token) : QString());
            break;
        case TState::ExpectField:
            if (kind == TMergeTokenKind::Field) {
                Info.FieldValue = Value ? Value(token) : QString();
                Info.State = TState::ExpectConstant;
            } else {
                // A token out of order abandons the condition, and the text that follows is kept.
                Info.State = TState::Normal;
            }
            break;
        case TState::ExpectConstant:
            if (kind == TMergeTokenKind::Constant) {
                // 6 is the length of "value:".
                Info.Constant = token.mid(6);
                Info.State = TState::ExpectBegin;
            } else {
                Info.State = TState::Normal;
            }
            break;
        case TState::ExpectBegin:
            if (kind == TMergeTokenKind::Begin && conditionFails(Info)) {
                Info.State = TState::Skipping;
                skipStart = position;
            } else {
                // A condition that holds needs no state of its own: the block is read as normal
                // text and its {end} is dropped there.
                Info.State = TState::Normal;
            }
            break;
        case TState::Skipping:
            if (kind == TMergeTokenKind::End) {
                // Removes the text from the failed {begin} up to this {end}. In
                // "Bonjour{end}Hello" with skipStart 0 the position is 7, and "Hello" remains.
                // When the skip began in an earlier item, skipStart is 0 and all text before the
                // {end} goes.
                item.Text.remove(skipStart, position - skipStart);
                position = skipStart;
                Info.State = TState::Normal;
            }
            break;
        }
    }
    // No {end} in this item: the rest of it goes, and Info carries the skip on to the next item.
    if (Info.State == TState::Skipping)
        item.Text.truncate(skipStart);
    if (!hadToken && item.Text == original)
        return item.Index + 1;
    // An item emptied by an open skip is removed unless it is the only one in its level or follows
    // a list marker. Items left empty for other reasons, such as a field without a value, stay.
    if (item.Text.isEmpty() && Info.State == TState::Skipping && Level.count() > 1 &&
        !(item.Index > 0 && Level[item.Index - 1].kind == ItemKind::ListMarker)) {
        Level.remove(item.Index);
        // The next item has moved into this index, so the index is not advanced.
        return item.Index;
    }
    item.store();
    return item.Index + 1;
}

void MergeFields(RichItems& Level, const TMergeFieldValue& Value)
{
    // Created afresh on each call, which is what keeps a condition in one table cell from reaching
    // the next cell or the text after the table.
    TParserInfo info;
    int index = 0;
    // The count is read again on each pass because items are both added and removed during the
    // walk.
    while (index < Level.count()) {
        RichItem& item = Level[index];
        if (item.kind == ItemKind::Text) {
            index = MergeTextItem(Level, index, info, Value);
        } else if (info.State == TState::Skipping) {
            // Everything between a failed {begin} and its {end} goes,
            // pictures and tables alike.
            Level.remove(index);
        } else {
            if (item.kind == ItemKind::Table && item.table) {
                RichTable& table = *item.table;
                for (int row = 0; row < table.rows(); ++row)
                    for (int col = 0; col < table.cols(); ++col)
                        if (!table.cell(row, col).covered)
                            MergeFields(table.cell(row, col).items, Value);
                table.changed();
            }
            ++index;
        }
    }
}

void MergeDocument(RichDocument& Document, const TMergeFieldValue& Value)
{
    MergeFields(Document.items, Value);
    // Runs once, after the walk, so the items are not rearranged while indexes into them are in
    // use.
    Document.items.normalize();
}
