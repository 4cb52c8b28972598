// Building a QTextDocument from the item model.
#include "platform/richtext/document/text_document.h"

#include "foundation/controls/palette.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

// Screen pixels (96 to the inch) are what QTextDocument measures in.
class Builder {
public:
    // Keeps references to all three arguments, so a builder must not outlive them;
    // buildTextDocument uses one as a temporary within a single statement.
    Builder(const RichDocument& document, QTextDocument& target, const ImageListSource& images)
        : document_(document), target_(target), images_(images) {}

    // Writes one level of items at the cursor and is re-entered by buildTable for the items of a
    // cell. A true firstLevelBlock tells it that the cursor stands in an empty block Qt has
    // already made, as in a new document or a new cell.
    void build(QTextCursor& cursor, const RichItems& items, bool firstLevelBlock)
    {
        bool firstBlock = firstLevelBlock;
        for (const RichItem& item : items.items()) {
            if (item.kind == ItemKind::Table) {
                buildTable(cursor, *item.table);
                firstBlock = false;
                continue;
            }
            if (item.newParagraph) {
                QTextBlockFormat block = blockFormat(item.paraNo);
                if (item.pageBreak)
                    block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                // The block that is already there takes the first paragraph's format. Inserting a
                // block here instead would leave an empty line above the text.
                if (firstBlock)
                    cursor.setBlockFormat(block);
                else
                    cursor.insertBlock(block);
                firstBlock = false;
            } else if (item.newLine) {
                // A line separator keeps the text in the same block, so the new line shares the
                // paragraph's format and gets no paragraph spacing.
                cursor.insertText(QString(QChar::LineSeparator));
            }
            addItem(cursor, item);
        }
    }

private:
    // The style lookup falls back to style 0 for a number out of range, so the text style table
    // must hold at least one entry. The tag matters for hyperlink styles alone, where it becomes
    // the link target.
    QTextCharFormat charFormat(int styleNo, const QString& tag) const
    {
        const TextStyle& style = document_.style.textStyle(styleNo);
        QTextCharFormat format;
        format.setFontFamilies({style.drawFamily()});
        format.setFontPointSize(style.size);
        format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(style.italic);
        format.setFontUnderline(style.underline);
        format.setFontStrikeOut(style.strikeOut);
        format.setFontOverline(style.overline);
        if (style.allCaps)
            format.setFontCapitalization(QFont::AllUppercase);
        // With clNone the property stays unset rather than being set to some colour, so Qt's
        // default applies. The background below follows the same rule.
        if (style.color != clNone)
            format.setForeground(ToQColor(style.color));
        if (style.backColor != clNone)
            format.setBackground(ToQColor(style.backColor));
        // Just the sign of the shift is used: 5 and 40 both give superscript, and Qt chooses the
        // offset.
        if (style.verticalShift > 0)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (style.verticalShift < 0)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (style.hyperlink) {
            format.setAnchor(true);
            format.setAnchorHref(tag);
        }
        return format;
    }

    QTextBlockFormat blockFormat(int paraNo) const
    {
        const ParaStyle& style = document_.style.paraStyle(paraNo);
        QTextBlockFormat format;
        switch (style.alignment) {
        case ParaAlignment::Left: format.setAlignment(Qt::AlignLeft); break;
        case ParaAlignment::Right: format.setAlignment(Qt::AlignRight); break;
        case ParaAlignment::Center: format.setAlignment(Qt::AlignHCenter); break;
        case ParaAlignment::Justify: format.setAlignment(Qt::AlignJustify); break;
        }
        format.setTextIndent(style.firstIndent);
        format.setLeftMargin(style.leftIndent);
        format.setRightMargin(style.rightIndent);
        format.setTopMargin(style.spaceBefore);
        format.setBottomMargin(style.spaceAfter);
        // ProportionalHeight takes a percentage, the unit lineSpacing is stored in, so 150 gives
        // one and a half lines.
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::ProportionalHeight);
        if (style.backColor != clNone)
            format.setBackground(ToQColor(style.backColor));
        if (style.noWrap)
            format.setNonBreakableLines(true);
        format.setLayoutDirection(style.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        return format;
    }

    // Stores the image as a resource of the document and inserts a format that refers to it by
    // name. A null image adds nothing and uses up no number.
    void addImage(QTextCursor& cursor, const QImage& image, int width, int height, const QString& tag)
    {
        if (image.isNull())
            return;
        // One builder also fills the table cells, so the counter runs through the whole document
        // and two images cannot share a name.
        QString name = QStringLiteral("rich-image:%1").arg(++imageCount_);
        target_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        // Width and height fall back separately: a 200 by 50 image with width 100 and height 0 is
        // shown 100 by 50.
        format.setWidth(width > 0 ? width : image.width());
        format.setHeight(height > 0 ? height : image.height());
        if (!tag.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(tag);
        }
        cursor.insertImage(format);
    }

    void addItem(QTextCursor& cursor, const RichItem& item)
    {
        switch (item.kind) {
        case ItemKind::Text:
            cursor.insertText(item.text, charFormat(item.styleNo, item.tag));
            break;
        case ItemKind::Picture:
        case ItemKind::HotPicture: {
            QImage image = decodePicture(item.picture);
            if (image.isNull())
                image = decodePicture(document_.style.invalidPicture);
            addImage(cursor, image, item.width, item.height, item.kind == ItemKind::HotPicture ? item.tag : QString());
            break;
        }
        case ItemKind::Bullet:
        case ItemKind::Hotspot:
            // An empty std::function, the default argument of buildTextDocument, tests false, and
            // calling it would throw. The zero sizes below select the image's own size.
            if (images_)
                addImage(cursor, images_(item.imageList, item.imageIndex), 0, 0,
                         item.kind == ItemKind::Hotspot ? item.tag : QString());
            break;
        case ItemKind::Line: {
            // The rule is a property of the current block and adds no text. Starting from the
            // block's present format keeps the settings made when the paragraph was opened.
            QTextBlockFormat block = cursor.blockFormat();
            block.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
            cursor.setBlockFormat(block);
            break;
        }
        case ItemKind::Control:
            cursor.insertText(QString(QChar::ObjectReplacementCharacter));
            break;
        case ItemKind::ListMarker: {
            if (item.listNo < 0 || item.listNo >= static_cast<int>(document_.style.listStyles.size()))
                break;
            const ListStyle& list = document_.style.listStyles[item.listNo];
            if (list.levels.empty())
                break;
            // A level deeper than the style defines uses the deepest one: level 5 in a style of
            // three levels takes entry 2. The check for an empty table above must come first, or
            // the upper bound would be -1.
            const ListLevel& level = list.levels[std::clamp(item.level, 0, static_cast<int>(list.levels.size()) - 1)];
            QTextListFormat format;
            switch (level.kind) {
            case ListKind::Bullet: format.setStyle(QTextListFormat::ListDisc); break;
            case ListKind::Decimal: format.setStyle(QTextListFormat::ListDecimal); break;
            case ListKind::LowerAlpha: format.setStyle(QTextListFormat::ListLowerAlpha); break;
            case ListKind::UpperAlpha: format.setStyle(QTextListFormat::ListUpperAlpha); break;
            case ListKind::LowerRoman: format.setStyle(QTextListFormat::ListLowerRoman); break;
            case ListKind::UpperRoman: format.setStyle(QTextListFormat::ListUpperRoman); break;
            }
            format.setIndent(item.level + 1);
            cursor.createList(format);
            break;
        }
        case ItemKind::Table: break;
        }
    }

    void buildTable(QTextCursor& cursor, const RichTable& table)
    {
        if (table.rows() == 0 || table.cols() == 0)
            return;
        QTextTableFormat format;
        format.setBorder(table.borderWidth);
        format.setCellPadding(table.cellPadding);
        format.setCellSpacing(table.cellHSpacing);
        if (table.color != clNone)
            format.setBackground(ToQColor(table.color));
        // The sign selects the unit: -50 is half the available width, 300 is 300 pixels, and 0
        // leaves the width to Qt.
        if (table.bestWidth < 0)
            format.setWidth(QTextLength(QTextLength::PercentageLength, -table.bestWidth));
        else if (table.bestWidth > 0)
            format.setWidth(QTextLength(QTextLength::FixedLength, table.bestWidth));
        QTextTable* qtable = cursor.insertTable(table.rows(), table.cols(), format);
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.cols(); ++c) {
                const RichCell& cell = table.cell(r, c);
                // A covered cell was absorbed when the spanning cell above or to the left of it
                // was merged, so writing it would put text into that cell.
                if (cell.covered)
                    continue;
                // Merging comes before the cell is fetched and filled, so colour and content go to
                // the merged cell.
                if (cell.rowSpan > 1 || cell.colSpan > 1)
                    qtable->mergeCells(r, c, cell.rowSpan, cell.colSpan);
                QTextTableCell qcell = qtable->cellAt(r, c);
                if (cell.color != clNone) {
                    // Qt keeps a cell's spans in its format, so the colour is added to the
                    // existing format; a fresh one would lose them.
                    QTextCharFormat cellFormat = qcell.format();
                    cellFormat.setBackground(ToQColor(cell.color));
                    qcell.setFormat(cellFormat);
                }
                QTextCursor inner = qcell.firstCursorPosition();
                build(inner, cell.items, true);
            }
        cursor.movePosition(QTextCursor::End);
    }

    const RichDocument& document_;
    QTextDocument& target_;
    const ImageListSource& images_;
    int imageCount_ = 0;
};

}  // namespace

std::unique_ptr<QTextDocument> buildTextDocument(const RichDocument& document, const ImageListSource& images)
{
    auto target = std::make_unique<QTextDocument>();
    // Qt puts a margin around a new document by default; zero lets the content begin at the edge.
    target->setDocumentMargin(0);
    QTextCursor cursor(target.get());
    // The edit block groups all insertions into one change, so Qt does not process a change for
    // each item.
    cursor.beginEditBlock();
    Builder(document, *target, images).build(cursor, document.items, true);
    cursor.endEditBlock();
    return target;
}
