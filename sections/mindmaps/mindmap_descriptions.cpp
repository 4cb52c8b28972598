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

void resetEditor(TVelmRVE& Editor)
{
    RichDocument& document = Editor.document();
    document.clear();
    document.fields.backPicture = Picture{};
    document.fields.backStyle = BackgroundStyle::None;
    document.fields.backColor = clWindow;
    document.removeUnusedStyles();
}

}  // namespace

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

void LoadDescription(TmmObjectBase& Cell, const QString& Text)
{
    if (Text.isEmpty() || !Cell.Editor)
        return;
    TVelmRVE& editor = *Cell.Editor;
    resetEditor(editor);
    if (loadRichXml(NarrowText(Text), editor.document())) {
        editor.document().removeUnusedStyles();
        editor.documentLoaded();
        return;
    }
    // Not one of our documents after all: its raw text, so nothing is hidden.
    appendPlainText(editor.document().items, Text);
    editor.documentLoaded();
}

void LoadPlainDescription(TmmObjectBase& Cell, const QString& Text)
{
    if (!Cell.Editor)
        return;
    TVelmRVE& editor = *Cell.Editor;
    editor.SetColor(TColor(PlainColor(Cell.BodyBackground)));
    RichDocument& document = editor.document();
    if (!document.style.textStyles.empty()) {
        TextStyle& style = document.style.textStyles[0];
        style.fontName = Cell.DescriptionFont.Name;
        style.size = Cell.DescriptionFont.Size;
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
        document.fields.backStyle =
            placementOf(Cell.BackImageStyle, document.fields, Cell.BackImage.width(), Cell.BackImage.height());
        Cell.BackImage = QImage();
    }
    // The new editor's empty paragraph gives way to the text.
    document.clear();
    if (!Text.isEmpty())
        appendPlainText(document.items, Text);
    editor.documentLoaded();
    editor.scrollTo(0);
}

QString SaveDescription(TmmObjectBase& Cell)
{
    if (!Cell.Editor)
        return {};
    return WidenBytes(saveRichXml(Cell.Editor->document()));
}
