// The editors' HTML importer hooks (editor_html_import.h).
#include "sections/notes/editor/editor_html_import.h"

#include "platform/richtext/edit/rich_edit.h"

namespace {

// Pictures in pasted HTML are named by files and addresses of another
// program's world: none is answered, so none is read.
void answerNothing(const QString&, Picture&, int&, int&) {}

std::function<bool(const QByteArray&, RichDocument&)> importWith(const HtmlImportFonts& fonts)
{
    return [fonts](const QByteArray& html, RichDocument& target) {
        if (!importHtml(html, target, fonts, answerNothing))
            return false;
        return !target.items.isEmpty();
    };
}

}  // namespace

HtmlImportFonts EditorHtmlFonts()
{
    return HtmlImportFonts();
}

HtmlImportFonts PastePreviewHtmlFonts()
{
    HtmlImportFonts fonts;
    fonts.size = 10;
    fonts.fixedSize = 0;
    return fonts;
}

void SetEditorHtmlImporter(RichEdit& Editor)
{
    Editor.clipboardHooks.htmlImport = importWith(EditorHtmlFonts());
    Editor.clipboardHooks.htmlPreviewImport = importWith(PastePreviewHtmlFonts());
}
