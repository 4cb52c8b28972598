// The hidden host (rv_pocket_form.h).
#include "sections/notes/editor/rv_pocket_form.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QPointer>

namespace {

// A QPointer turns null when the form is destroyed, so neither Instance nor Existing can hand out
// a dangling pointer.
QPointer<TRVPocketForm> PocketForm;

}  // namespace

TRVPocketForm::TRVPocketForm(QWidget* Owner) : QDialog(Owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("RVPocketForm"));
    FViewer.DefaultBackground = RGBColor(255, 255, 255);
    FViewer.DefaultFontName = QStringLiteral("Tahoma");
    FViewer.DefaultFontSize = 9;
    FViewer.FixedFontName = QStringLiteral("Courier New");
    FViewer.MarginWidth = 5;
    FViewer.MarginHeight = 5;
    prve = new RichEdit(this);
    prve->setObjectName(QStringLiteral("prve"));
    prve->setMargins(0, 0, 0, 0);
    prve->hide();
}

TRVPocketForm::~TRVPocketForm()
{
    // A form made directly, for instance with an owner, must leave the program-wide reference
    // alone when it goes.
    if (PocketForm == this)
        PocketForm = nullptr;
}

TRVPocketForm* TRVPocketForm::Instance()
{
    if (!PocketForm)
        PocketForm = new TRVPocketForm();
    return PocketForm;
}

TRVPocketForm* TRVPocketForm::Existing()
{
    return PocketForm;
}

// Uses the hidden editor's document as its workspace, so each call replaces what the previous one
// loaded. Both loaders fill a copy that is moved in only on success; a failed XML attempt
// therefore leaves nothing behind for the generic loader to start from.
QString TRVPocketForm::StoredDocumentPlainText(const QByteArray& Body)
{
    RichDocument& document = prve->document();
    // Clears the text and styles of the previous call before anything is copied from this
    // document.
    document.reset();
    document.fields.leftMargin = document.fields.rightMargin = 0;
    document.fields.topMargin = document.fields.bottomMargin = 0;
    bool read = false;
    if (Body.startsWith('<')) {
        RichDocument loaded = document;
        if (loadRichXml(Body, loaded)) {
            document = std::move(loaded);
            read = true;
        }
    }
    if (!read) {
        RichDocument loaded = document;
        if (!loadRichGeneric(Body, loaded, TextLoadMode::Detect))
            return QString();
        document = std::move(loaded);
    }
    document.removeUnusedStyles();
    // The document was replaced through a reference, behind the editor's back, so the editor has
    // to be told.
    prve->documentLoaded();
    return plainText(document);
}
