// Block descriptions between the column and the editor (see mindmap_descriptions.h).
#include "sections/mindmaps/mindmap_descriptions.h"

#include "base/codepage/codepage.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape_model.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QBuffer>

namespace {

// Besides choosing the style, this changes Fields: styles 0 to 2 widen one margin by the picture's
// size plus 3, which keeps the text beside or below it. A picture 40 wide with style 0 gives a
// left margin of 43. An unknown style gives None and leaves the margins alone.
BackgroundStyle placementOf(int BackImageStyle, DocumentFields& Fields, int Width, int Height)
{
    switch (BackImageStyle) {
    case 0:
        Fields.leftMargin = Width + 3;
        return BackgroundStyle::TopLeft;
    case 1:
        Fields.rightMargin = Width + 3;
        return BackgroundStyle::TopRight;
    case 2:
        Fields.topMargin = Height + 3;
        return BackgroundStyle::TopRight;
    case 3: return BackgroundStyle::BottomRight;
    case 4: return BackgroundStyle::TiledScrolled;
    case 5: return BackgroundStyle::Centered;
    case 6: return BackgroundStyle::Stretched;
    default: return BackgroundStyle::None;
    }
}

void resetDescription(RichDocument& Document)
{
    Document.clear();
    Document.fields.backPicture = Picture{};
    Document.fields.backStyle = BackgroundStyle::None;
    Document.fields.backColor = clWindow;
    // This comes last: once the items are gone, the styles they used count as unused.
    Document.removeUnusedStyles();
}

// What the editor does with a document loaded into it; a cell whose editor
// is not made yet gets the same document.
void descriptionLoaded(TmmObjectBase& Cell, RichDocument& Document)
{
    if (TVelmRVE* editor = Cell.MadeEditor()) {
        editor->documentLoaded();
        return;
    }
    if (Document.items.isEmpty())
        Document.items.addParagraph(QString(), 0, 0);
}

}  // namespace

// The length is passed along, so a zero byte does not end the text. SaveDescription widens with
// this and ReadStoredDescription narrows with NarrowText, so the two have to stay each other's
// reverse.
QString WidenBytes(const QByteArray& Bytes)
{
    const std::u16string wide = ansiToUtf16(std::string_view(Bytes.constData(), size_t(Bytes.size())));
    return QString::fromStdU16String(wide);
}

QByteArray NarrowText(const QString& Text)
{
    const std::string bytes = utf16ToAnsi(Text.toStdU16String());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool IsWholeWrittenDescription(const QString& Text)
{
    // Both ends must match to the character, line breaks included, so a text cut off at the end
    // fails. What lies between is not parsed.
    return Text.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                                         "<rvxml format=\"zentavo-richtext\" version=\"1\">\r\n")) &&
           Text.endsWith(QLatin1String("</rvxml>\r\n"));
}

void ReadStoredDescription(TmmObjectBase& Cell, const QString& Text)
{
    // An empty text leaves the present description as it is.
    if (Text.isEmpty() || !Cell.HasEditor())
        return;
    RichDocument& document = *Cell.Description();
    resetDescription(document);
    if (loadRichXml(NarrowText(Text), document)) {
        document.removeUnusedStyles();
        descriptionLoaded(Cell, document);
        return;
    }
    // Not one of our documents after all: its raw text, so nothing is hidden.
    appendPlainText(document.items, Text);
    descriptionLoaded(Cell, document);
}

void LoadDescription(TmmObjectBase& Cell, const QString& Text)
{
    // This returns before the stored description is dropped, so an empty text keeps that one too.
    if (Text.isEmpty() || !Cell.HasEditor())
        return;
    // What was stored is no longer the description.
    Cell.KeepStoredDescription(nullptr);
    ReadStoredDescription(Cell, Text);
}

void LoadPlainDescription(TmmObjectBase& Cell, const QString& Text)
{
    // Unlike in LoadDescription, an empty Text goes on from here and empties the description.
    if (!Cell.HasEditor())
        return;
    Cell.KeepStoredDescription(nullptr);
    Cell.SetEditorColor(TColor(PlainColor(Cell.BodyBackground)));
    RichDocument& document = *Cell.Description();
    if (!document.style.textStyles.empty()) {
        TextStyle& style = document.style.textStyles[0];
        style.fontName = Cell.DescriptionFont.Name;
        style.size = Cell.DescriptionFont.Size;
        // Style is a set of bits: 5, for example, is 1 + 4, so bold and underlined.
        style.bold = Cell.DescriptionFont.Style & 1;
        style.italic = Cell.DescriptionFont.Style & 2;
        style.underline = Cell.DescriptionFont.Style & 4;
        style.strikeOut = Cell.DescriptionFont.Style & 8;
        style.color = TColor(PlainColor(Cell.DescriptionFont.Color));
    }
    if (!Cell.BackImage.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Cell.BackImage.save(&buffer, "PNG");
        document.fields.backPicture = Picture{QStringLiteral("png"), png};
        // The picture's size is read here, before BackImage is emptied below; from then on only
        // the document holds the picture.
        document.fields.backStyle =
            placementOf(Cell.BackImageStyle, document.fields, Cell.BackImage.width(), Cell.BackImage.height());
        Cell.BackImage = QImage();
    }
    // The new editor's empty paragraph gives way to the text.
    document.clear();
    if (!Text.isEmpty())
        appendPlainText(document.items, Text);
    descriptionLoaded(Cell, document);
    if (TVelmRVE* editor = Cell.MadeEditor())
        editor->scrollTo(0);
}

// Without an editor the answer is an empty text, which LoadDescription in turn ignores.
QString SaveDescription(TmmObjectBase& Cell)
{
    if (!Cell.HasEditor())
        return {};
    return WidenBytes(saveRichXml(*Cell.Description()));
}
