// Plain text, wrapped text, words and counts of a document.
#include "platform/richtext/document/document_text.h"

#include "base/codepage/codepage.h"

#include <QStringList>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kMaxRuler = 1024;

// Writes the plain text of a level; horizontal lines become `ruler` when it is
// not empty.
void appendText(const RichItems& items, QString& out, bool& first, const QString& ruler)
{
    bool pendingSpace = false;  // an object stood since the last text of the line
    for (const RichItem& item : items.items()) {
        if (item.newParagraph || item.newLine) {
            if (!first)
                out += kLineEnd;
            pendingSpace = false;
        }
        first = false;
        // With an empty ruler a horizontal line falls through to the last branch and merely sets
        // off its neighbours like a picture.
        if (item.kind == ItemKind::Line && !ruler.isEmpty()) {
            out += ruler;
            continue;
        }
        if (item.kind == ItemKind::Text) {
            // The space is written only once a text follows, so "a", picture, picture, "b" gives
            // "a b", while an object at the start or end of a line adds nothing. A text already
            // ending in a space gets no second one.
            if (pendingSpace && !item.text.isEmpty() && !out.isEmpty() && !out.endsWith(QLatin1Char(' '))
                && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char(' ');
            // An empty text item leaves the space pending for the next text that has characters.
            if (!item.text.isEmpty())
                pendingSpace = false;
            out += item.text;
        } else if (item.kind == ItemKind::Table) {
            const RichTable& table = *item.table;
            bool firstCell = true;
            for (int r = 0; r < table.rows(); ++r)
                for (int c = 0; c < table.cols(); ++c) {
                    const RichCell& cell = table.cell(r, c);
                    if (cell.covered)
                        continue;
                    // The line end between cells is written here, and each cell starts with a
                    // fresh cellFirst so that its first item does not add a second one. An empty
                    // cell still takes its line: cells "a", "" and "b" give "a", an empty line and
                    // "b".
                    if (!firstCell)
                        out += kLineEnd;
                    firstCell = false;
                    bool cellFirst = true;
                    appendText(cell.items, out, cellFirst, ruler);
                }
            pendingSpace = false;
        } else {
            pendingSpace = true;
        }
    }
}

QString textOf(const RichItems& items, const QString& ruler)
{
    QString out;
    bool first = true;
    appendText(items, out, first, ruler);
    return out;
}

// The search runs backwards from index width, not width - 1, because a space standing right there
// still leaves a piece of exactly width characters. With width 5, "hello world foo" is cut at 5,
// then "world foo" at 5 again, and "foo" is short enough to end the loop.
QString wrapLine(const QString& line, int width)
{
    QString out;
    QString rest = line;
    while (rest.size() > width) {
        int cut = rest.lastIndexOf(QLatin1Char(' '), width);
        // No usable space lies within the width, so the word is kept whole and the cut moves to
        // the first space after it: width 3 turns "abcdef gh" into "abcdef" and "gh". Without any
        // space the rest goes out uncut.
        if (cut <= 0) {
            cut = rest.indexOf(QLatin1Char(' '));
            if (cut < 0)
                break;
        }
        out += rest.left(cut) + kLineEnd;
        // Skipping the space also shortens rest on every pass, which is what ends the loop.
        rest = rest.mid(cut + 1);
    }
    return out + rest;
}

// Combining marks count so that a letter followed by a separate accent character does not split
// its word.
bool isWordChar(char32_t ch)
{
    return QChar::isLetterOrNumber(ch) || QChar::category(ch) == QChar::Mark_NonSpacing
        || QChar::category(ch) == QChar::Mark_SpacingCombining || QChar::category(ch) == QChar::Mark_Enclosing;
}

bool isApostrophe(char32_t ch) { return ch == U'\'' || ch == U'\u2019'; }

// One character of a line, with the item and offset it came from.
struct LineChar {
    char32_t ch;
    int item;
    int offset;
};

void wordsOfLine(const std::vector<LineChar>& line, const RichItems& level,
                 const std::function<void(const DocumentWord&)>& visit)
{
    size_t i = 0;
    while (i < line.size()) {
        if (!isWordChar(line[i].ch)) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < line.size()) {
            if (isWordChar(line[i].ch)) {
                // The first pass always lands here, since line[start] is a word character; the
                // look back at i - 1 below therefore never leaves the line. "don't" stays one
                // word, "dogs'" ends before the apostrophe, and "90's" gives "90" and "s" because
                // a digit is not a letter.
                ++i;
            } else if (isApostrophe(line[i].ch) && i + 1 < line.size() && QChar::isLetter(line[i + 1].ch)
                       && QChar::isLetter(line[i - 1].ch)) {
                ++i;
            } else {
                break;
            }
        }
        DocumentWord word;
        // The word points at the caller's list instead of copying it, so level is good only as
        // long as that list lives.
        word.level = &level;
        word.item = line[start].item;
        word.offset = line[start].offset;
        for (size_t k = start; k < i; ++k)
            word.text += QString::fromUcs4(&line[k].ch, 1);
        visit(word);
    }
}

void countLevel(const RichDocument& document, const RichItems& items, DocumentCounts& counts)
{
    for (const RichItem& item : items.items()) {
        if (item.newParagraph)
            ++counts.paragraphs;
        switch (item.kind) {
        case ItemKind::Text:
            // The hyperlink flag belongs to the text style, which is why the document is handed
            // down through the recursion along with the items.
            if (document.style.textStyle(item.styleNo).hyperlink)
                ++counts.hyperlinks;
            break;
        case ItemKind::Picture:
        case ItemKind::HotPicture:
        case ItemKind::Bullet: ++counts.pictures; break;
        case ItemKind::Hotspot: ++counts.hotspots; break;
        case ItemKind::Line: ++counts.lines; break;
        case ItemKind::Control: ++counts.controls; break;
        case ItemKind::Table:
            ++counts.tables;
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    countLevel(document, item.table->cell(r, c).items, counts);
            break;
        case ItemKind::ListMarker: break;
        }
    }
}

}  // namespace

QString plainText(const RichItems& items)
{
    return textOf(items, QString());
}

QString plainText(const RichDocument& document)
{
    return plainText(document.items);
}

QString plainText(const RichDocument& document, const DocumentRange& range)
{
    return plainText(document.copyRange(range).items);
}

QString wrappedText(const RichItems& items, int lineWidth)
{
    // A width below 1 would give an empty ruler, which appendText takes as no ruler at all, and
    // lastIndexOf counts a negative position from the end of the string.
    lineWidth = std::max(lineWidth, 1);
    // Width 80 gives 80 dashes and width 5000 gives 1024, so a ruler alone on its line never
    // exceeds the width and passes through wrapLine unchanged.
    QString text = textOf(items, QString(std::min(lineWidth, kMaxRuler), QLatin1Char('-')));
    const QStringList lines = text.split(kLineEnd);
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += kLineEnd;
        out += wrapLine(lines[i], lineWidth);
    }
    return out;
}

QByteArray wrappedText8Bit(const RichItems& items, int lineWidth)
{
    QString text = wrappedText(items, lineWidth);
    return QByteArray::fromStdString(
        utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()))));
}

void enumerateWords(const RichItems& items, const std::function<void(const DocumentWord&)>& visit)
{
    // Characters are gathered over neighbouring text items and split into words only at a flush,
    // so a word that changes style half way still comes out whole, placed at its first character.
    std::vector<LineChar> line;
    auto flush = [&] {
        wordsOfLine(line, items, visit);
        line.clear();
    };
    for (int index = 0; index < items.count(); ++index) {
        const RichItem& item = items[index];
        if (item.newParagraph || item.newLine)
            flush();
        if (item.kind == ItemKind::Text) {
            const QString& text = item.text;
            for (qsizetype k = 0; k < text.size(); ++k) {
                char32_t ch = text[k].unicode();
                // Taken before k steps over a low surrogate, so the offset of a pair is that of
                // its first half.
                int offset = static_cast<int>(k);
                if (QChar::isHighSurrogate(ch) && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
                    ch = QChar::surrogateToUcs4(text[k], text[k + 1]);
                    ++k;
                }
                line.push_back({ch, index, offset});
            }
            continue;
        }
        // Flushing before the cells are entered keeps document order: the words ahead of a table
        // are delivered before those inside it.
        flush();
        if (item.kind == ItemKind::Table) {
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    enumerateWords(item.table->cell(r, c).items, visit);
        }
    }
    // The last line has no break after it to flush it.
    flush();
}

DocumentCounts countItems(const RichDocument& document)
{
    DocumentCounts counts;
    countLevel(document, document.items, counts);
    return counts;
}

void appendPlainText(RichItems& items, const QString& text, int styleNo, int paraNo)
{
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    // The loop runs one step past the last character so that the end of the text closes the final
    // paragraph. "a\r\nb" adds "a" and "b"; "a\n" adds "a" and an empty paragraph.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        items.addParagraph(text.mid(start, i - start), styleNo, paraNo);
        // At i equal to the size the first test fails, so text[i] is not read there.
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
}
