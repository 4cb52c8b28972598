// The embedded note editor and its layout settings (see note_edit_form.h).
#include "sections/notes/editor/note_edit_form.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/settings/velm_registry.h"
#include "platform/richtext/actions/rich_ruler.h"

#include <QEvent>
#include <QToolBar>

namespace {

// Keeps the editor at its host panel's size (the four-side anchoring).
class TFillHost : public QObject {
public:
    // Being a child of Child, the filter is deleted with the editor, and Qt then drops it from the
    // host.
    TFillHost(QWidget* Host, QWidget* Child) : QObject(Child), FChild(Child) { Host->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // The host already has its new size when the event arrives. Returning false lets the host
        // handle the resize as well.
        if (Event->type() == QEvent::Resize)
            FChild->setGeometry(static_cast<QWidget*>(Watched)->rect());
        return false;
    }

private:
    QWidget* FChild;
};

QString toolbarSection(const QString& Section, const QToolBar* Bar)
{
    // For section "Notes" and a bar named "Bar1" this gives "Notes\Toolbar_Bar1".
    return Section + QStringLiteral("\\Toolbar_") + Bar->objectName();
}

}  // namespace

TNoteEditForm::TNoteEditForm(QWidget* Parent) : TBaseRichEditForm(Parent, true)
{
    setWindowTitle(QStringLiteral("Note Editor"));
}

void TNoteEditForm::LoadLayout(const QString& Section)
{
    // Without a section the editor keeps the layout it has.
    if (Section.isEmpty())
        return;
    {
        TvelmRegistry registry(RichEditorSettingsFile());
        // A value that is not stored leaves its part as it is, so a section saved in part, or not
        // at all, is accepted.
        for (QToolBar* bar : Toolbars())
            if (registry.OpenKey(toolbarSection(Section, bar), false) &&
                registry.ValueExists(QStringLiteral("Visible")))
                bar->setVisible(registry.ReadBool(QStringLiteral("Visible")));
        if (registry.OpenKey(Section, false)) {
            if (registry.ValueExists(QStringLiteral("Ruler.visible")))
                SetRulerVisible(registry.ReadBool(QStringLiteral("Ruler.visible")));
            if (registry.ValueExists(QStringLiteral("Splitter.shrunken")))
                ExSplitter3->SetShrunken(registry.ReadBool(QStringLiteral("Splitter.shrunken")));
            if (registry.ValueExists(QStringLiteral("PanelRichTools.width")))
                SetToolsPanelWidth(registry.ReadInteger(QStringLiteral("PanelRichTools.width")));
        }
    }
    LoadTemplateListFrom(Section);
    layoutBody();
}

void TNoteEditForm::SaveLayout(const QString& Section)
{
    if (Section.isEmpty())
        return;
    {
        TvelmRegistry registry(RichEditorSettingsFile());
        // isHidden() is asked rather than isVisible(), so a bar switched on counts as visible even
        // when its window is not on screen.
        for (QToolBar* bar : Toolbars())
            if (registry.OpenKey(toolbarSection(Section, bar), true))
                registry.WriteBool(QStringLiteral("Visible"), !bar->isHidden());
        if (registry.OpenKey(Section, true)) {
            registry.WriteBool(QStringLiteral("Ruler.visible"), RulerVisible());
            // The width of a shrunken panel is not written, so the last full width stays stored
            // for when the panel is opened again.
            if (!ExSplitter3->Shrunken())
                registry.WriteInteger(QStringLiteral("PanelRichTools.width"), ToolsPanelWidth());
            registry.WriteBool(QStringLiteral("Splitter.shrunken"), ExSplitter3->Shrunken());
        }
        registry.UpdateFile();
    }
    SaveTemplateListTo(Section);
}

TNoteEditForm* EmbedNoteEditor(QWidget* HostPanel, const QString& Section, const TNoteEditorSetup& Setup)
{
    // HostPanel must not be null; it becomes the editor's parent.
    auto* editor = new TNoteEditForm(HostPanel);
    // The filter reacts to later resizes, so the first size is set by hand.
    editor->setGeometry(HostPanel->rect());
    new TFillHost(HostPanel, editor);
    // Setup runs before the editor is shown, and LoadLayout comes last, so stored settings win
    // over what Setup chose.
    if (Setup)
        Setup(*editor);
    editor->show();
    editor->LoadLayout(Section);
    return editor;
}

void SetUpCommentsEditor(TNoteEditForm& Editor)
{
    Editor.EditorFormat = 0;
    // Parts the form does not have are null and skipped. If this runs as a Setup with a section,
    // LoadLayout may show some of these parts again from stored values.
    for (QWidget* part : {static_cast<QWidget*>(Editor.ExSplitter3), Editor.PanelRichTools,
                          static_cast<QWidget*>(Editor.tbrveTable), static_cast<QWidget*>(Editor.tbrveInsertTools)})
        if (part)
            part->hide();
    Editor.SetRulerVisible(false);
    for (QToolBar* toolbar : Editor.Toolbars())
        toolbar->setMovable(false);
}

TNoteEditForm* EmbedSectionCommentsEditor(QWidget* HostPanel, bool MayEdit)
{
    // The empty section makes LoadLayout return at once, so nothing stored can undo the choices
    // made here.
    return EmbedNoteEditor(HostPanel, QString(), [MayEdit](TNoteEditForm& Editor) {
        Editor.EditorFormat = 0;
        for (QWidget* part : {static_cast<QWidget*>(Editor.ExSplitter3), Editor.PanelRichTools, Editor.RVEDockTop,
                              Editor.RVEDockBottom})
            if (part)
                part->setVisible(MayEdit);
        if (MayEdit && Editor.ExSplitter3)
            Editor.ExSplitter3->SetShrunken(true);
        // Hidden for readers and editors alike, after the docks have been switched on or off
        // above.
        for (QWidget* part : {static_cast<QWidget*>(Editor.RVRuler1), static_cast<QWidget*>(Editor.tbrveTable),
                              static_cast<QWidget*>(Editor.tbrveInsertTools)})
            if (part)
                part->hide();
        for (QToolBar* bar : Editor.findChildren<QToolBar*>())
            bar->setMovable(false);
        if (Editor.rve)
            Editor.rve->setReadOnly(!MayEdit);
    });
}

void LoadStoredComments(TNoteEditForm& Editor, const QString& Stored)
{
    // The XML is written ASCII-only, so its bytes are its characters.
    if (Stored.isEmpty() || Stored.startsWith(QLatin1String("<?xml"))) {
        // Text that is neither empty nor XML goes on below and is inserted as plain text.
        Editor.LoadFromXMLStringClean(Stored.toStdString());
        return;
    }
    Editor.LoadFromXMLStringClean(std::string());
    if (Editor.rve) {
        // Read-only is lifted for the insertion and then put back as it was, so comments also load
        // into an editor made with MayEdit false.
        const bool readOnly = Editor.rve->isReadOnly();
        Editor.rve->setReadOnly(false);
        Editor.rve->insertText(Stored);
        Editor.rve->setReadOnly(readOnly);
        Editor.rve->documentLoaded();
    }
    // Cleared last, so that inserting the stored text does not look like a user's edit.
    Editor.setIsModified(false);
}
