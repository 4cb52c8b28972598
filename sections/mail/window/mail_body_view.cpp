/*
 * Turns a stored message into one formatted document. Plain parts are appended as text; an HTML
 * part is loaded into a temporary viewer, imported into a document of its own and then inserted.
 * Text style 0 links the two functions: the reset sets its font, and the body code hands that font
 * to the viewer as its default.
 */
#include "sections/mail/window/mail_body_view.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "sections/notes/editor/rv_pocket_form.h"

namespace mail {

void ResetPreviewStyles(RichDocument& Document)
{
    Document.style.reset();
    TextStyle& normal = Document.style.textStyles[0];
    normal.fontName = QStringLiteral("Verdana");
    normal.size = 8;
    // Without the data module the font stays Verdana 8. With it, an empty name or a size of 0 or
    // less keeps that default singly, while the colour is taken as it stands.
    if (dm) {
        if (!dm->Options.DefMailerPreviewFontName.isEmpty())
            normal.fontName = dm->Options.DefMailerPreviewFontName;
        if (dm->Options.DefMailerPreviewFontSize > 0)
            normal.size = dm->Options.DefMailerPreviewFontSize;
        normal.color = TColor(uint32_t(dm->Options.DefMailerPreviewFontColor));
    }
    normal.bold = normal.italic = normal.underline = false;
    normal.unicode = true;
}

void AppendMessageBody(RichDocument& Document, const TMailPreview& Preview, const TMissingPictureRequest& Missing)
{
    const TextStyle& normal = Document.style.textStyles[0];
    // HTML parts are laid out formatted; their pictures come only from the
    // message's own parts, and nothing an HTML part names is loaded.
    for (const TPreviewBodyPart& part : Preview.BodyParts) {
        if (!part.Html) {
            appendPlainText(Document.items, part.Text, 0, 0);
            continue;
        }
        // The viewer belongs to this form, so it must not be used after the close. Both ways out
        // of the HTML branch close the form once, the normal one after the import has read the
        // viewer.
        auto* pocket = new TRVPocketForm();  // freed by its close below
        HtmlViewer& viewer = pocket->Viewer();
        viewer.DefaultFontName = normal.fontName;
        viewer.DefaultFontSize = normal.size;
        viewer.DefaultFontColor = ResolveColor(normal.color);
        viewer.DefaultBackground = ResolveColor(clWindow);
        viewer.MarginWidth = viewer.MarginHeight = 5;
        RichDocument imported;
        // Starting from the same styles keeps style 0 the same in both documents.
        imported.style = Document.style;
        // A refused part is replaced by a notice, and the parts after it are still shown.
        if (!viewer.LoadFromString(part.Text)) {
            pocket->close();
            appendPlainText(Document.items, QString::fromLatin1(kHtmlTooLargeMessage), 0, 0);
            continue;
        }
        TvyrImportHTMLViewer importer;
        importer.OnImageRequest = [&Preview, &Missing](const QString& Source, Picture& Graphic, int& Width,
                                                       int& Height) {
            Graphic = PreviewPictureFor(Preview, Source);
            if (Graphic.isEmpty() && Missing)
                Missing(Source, Graphic, Width, Height);
        };
        importer.Import(viewer, imported);
        pocket->close();
        // Copied out first, because the insertion moves from the imported document. With several
        // HTML parts the background of the last one imported stays.
        const DocumentFields fields = imported.fields;
        Document.insertDocument(std::move(imported), Document.items.count() - 1);
        Document.fields.backColor = fields.backColor;
        Document.fields.backPicture = fields.backPicture;
        Document.fields.backStyle = fields.backStyle;
    }
}

}  // namespace mail
