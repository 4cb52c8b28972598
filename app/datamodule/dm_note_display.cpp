// The data module's note display: an item's notes shown in a read-only
// rich-text view, and a stored document inserted into an editor (see dm.h).
#include "app/datamodule/dm.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/view/rich_view.h"
#include "platform/richtext/xml/rich_xml.h"

void Tdm::ShowPlainNoteText(RichView* View, const QString& Text)
{
    if (!View || Text.isEmpty())
        return;
    appendPlainText(View->document().items, Text, 0);
    View->format();
    View->update();
}

void Tdm::ShowNoteXML(RichView* View, const QString& XmlText)
{
    if (!View)
        return;
    ApplyRichViewTheme(*View);
    // A failed read leaves the themed empty document as it was.
    if (loadRichXml(XmlText.toUtf8(), View->document())) {
        View->format();
        View->update();
        return;
    }
    ShowPlainNoteText(View, XmlText);
}

void Tdm::InsertRichXMLAtCaret(RichEdit* Editor, const QString& XmlText)
{
    if (!Editor || XmlText.isEmpty())
        return;
    Editor->insertStored(XmlText.toUtf8(), StoredForm::Xml);
}
