// The plain-text viewer's document rules (see plain_text_rules.h).
#include "app/plaintext/plain_text_rules.h"

#include "app/linkscan/link_scanner.h"
#include "base/codepage/codepage.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/formats/rich_formats.h"
#include "app/links/editor_link_rules.h"

#include <QSaveFile>

#include <string_view>

namespace {

bool hasByteOrderMark(const QByteArray& Bytes)
{
    return Bytes.startsWith("\xEF\xBB\xBF") || Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF");
}

// The text of bytes that are no rich form. Mail parts and message sources
// come as UTF-8 or as 8-bit text; a byte-order mark or zero bytes (UTF-16
// without a mark) go to the loader's own detection.
QString decodeViewerText(const QByteArray& Bytes)
{
    if (hasByteOrderMark(Bytes) || Bytes.contains('\0'))
        return decodeLoadedText(Bytes, TextLoadMode::Detect);
    return QString::fromStdU16String(decodeUtf8OrAnsi(std::string_view(Bytes.constData(), size_t(Bytes.size()))));
}

const QString kNoWrapping = QStringLiteral("NoWrapping");

}  // namespace

TViewerForm LoadViewerDocument(const QByteArray& Bytes, RichDocument& Document, QString* PlainText)
{
    const GenericForm form = genericFormOf(Bytes);
    if (form == GenericForm::Empty)
        return TViewerForm::Empty;
    if (form == GenericForm::Native || form == GenericForm::Rtf) {
        RichDocument loaded;
        loaded.style = Document.style;
        if (loadRichGeneric(Bytes, loaded, TextLoadMode::Detect)) {
            Document = std::move(loaded);
            if (PlainText)
                *PlainText = plainText(Document);
            return form == GenericForm::Native ? TViewerForm::Rich : TViewerForm::Rtf;
        }
        // Damaged: shown as the text it is rather than not at all.
    }
    const QString text = decodeViewerText(Bytes);
    SetViewerPlainText(Document, text);
    if (PlainText)
        *PlainText = text;
    return TViewerForm::Text;
}

void SetViewerPlainText(RichDocument& Document, const QString& Text)
{
    Document.items.clear();
    if (Document.style.textStyles.empty())
        Document.style.reset();
    TextStyle& normal = Document.style.textStyles[0];
    normal.fontName = QStringLiteral("Courier New");
    normal.size = 10;
    appendPlainText(Document.items, Text, 0, 0);
}

int ViewerLineCount(const RichDocument& Document)
{
    const std::vector<RichItem>& items = Document.items.items();
    int lines = 0;
    for (const RichItem& item : items)
        if (item.newParagraph || item.newLine || lines == 0)
            ++lines;
    // A text's last line end closes its last line; the empty paragraph after
    // it is no line of its own.
    if (lines > 1 && items.back().newParagraph && items.back().kind == ItemKind::Text && items.back().text.isEmpty())
        --lines;
    return lines;
}

QString ViewerLinesText(int Lines)
{
    return QString::number(Lines) + QStringLiteral(" Lines");
}

QString ViewerSizeText(qint64 Bytes)
{
    return SizeToText64(Bytes);
}

bool MarkViewerLinks(RichDocument& Document, bool CheckDomains, const TLinkLook& Look)
{
    const TURLStyleCallback style = [&Document, &Look](QObject*, int StyleNo, bool ToHypertext) {
        return LinkScanStyle(Document.style, StyleNo, ToHypertext, Look);
    };
    bool changed = false;
    try {
        changed = ClearURLs(Document, style);
    } catch (const std::exception&) {
        return false;  // the old marks could not be cleared: no new ones over them
    }
    return ScanURLs(Document, CheckDomains, style) || changed;
}

void SetViewerWrapping(RichDocument& Document, bool Wrap)
{
    if (Document.style.paraStyles.empty())
        Document.style.reset();
    Document.style.paraStyles[0].noWrap = !Wrap;
}

bool ViewerWrapping(const RichDocument& Document)
{
    return !Document.style.paraStyles.empty() && !Document.style.paraStyles[0].noWrap;
}

bool WriteViewerText(const QString& File, const QString& Text, QString* Error)
{
    QSaveFile file(File);
    const QByteArray bytes = Text.toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (Error)
        *Error = file.errorString();
    file.cancelWriting();
    return false;
}

bool ReadViewerNoWrapping(TvelmRegistry& Registry)
{
    return !Registry.ValueExists(kNoWrapping) || Registry.ReadBool(kNoWrapping);
}

void WriteViewerNoWrapping(TvelmRegistry& Registry, bool NoWrapping)
{
    Registry.WriteBool(kNoWrapping, NoWrapping);
}
