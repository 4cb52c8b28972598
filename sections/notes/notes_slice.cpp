// The notes slice and the notes section's registration (see notes_slice.h).
#include "sections/notes/notes_slice.h"

#include "app/datamodule/dm.h"
#include "app/sections/section_window.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/window_utils.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"
#include "sections/notes/ztnote/ztnote_form.h"

#include <QApplication>

#include <algorithm>
#include <vector>

// Brings forward every visible window that edits the item and tells whether there was one, so a
// caller can avoid opening a second. Id is compared with both the note and the journal number of a
// window, and a negative Id matches nothing.
bool TdmNotes::FindZtNoteWindow(int Id)
{
    if (Id < 0)
        return false;
    // Newest first; a window that is closing (hidden) has let the item go.
    std::vector<TZtNoteForm*> found;
    // The list of top-level widgets also holds hidden windows and other kinds of window, hence the
    // cast and the visibility check.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* note = dynamic_cast<TZtNoteForm*>(window);
            note && note->isVisible() && note->EditsItemOfOpenDatabase() &&
            (note->NoteId() == Id || note->JournalId() == Id))
            found.push_back(note);
    // A higher CreationOrder means a later window, so descending order puts the newest first.
    std::sort(found.begin(), found.end(),
              [](const TZtNoteForm* A, const TZtNoteForm* B) { return A->CreationOrder() > B->CreationOrder(); });
    for (TZtNoteForm* note : found) {
        note->show();
        ForceForegroundWindow(note);
    }
    return !found.empty();
}

// Fails without a message when no window of the expected class can be made. When the window exists
// but cannot take the item, it is closed again before the message appears, so no empty window
// stays behind.
bool TdmNotes::EditInZtNoteWindow(bool Journal, int Id, const QString& Title, const QByteArray& Document,
                                  bool Modified)
{
    auto* note = dynamic_cast<TZtNoteForm*>(FModule.NewZtNoteWindow());
    if (!note)
        return false;
    if (!note->OpenDatabaseItem(Journal, Id, Title, Document, Modified)) {
        note->close();
        DynaMessOK(mkError, QStringLiteral("This note could not be opened in a window of its own."));
        return false;
    }
    ForceForegroundWindow(note);
    return true;
}

void RegisterNotesSection()
{
    TBaseRichEditForm::RegisterDocumentClasses();
    RegisterZtNoteWindows();
    // The slice keeps a reference to the module it is made for, so that module has to outlive it.
    SetNotesSliceFactory([](Tdm& Module) { return std::make_unique<TdmNotes>(Module); });
    // Notes (4) and journals (5) are two instances of one window class.
    for (int code : {4, 5})
        RegisterSectionWindow(code, [](int Code) -> TBaseSubForm* { return MakeNotesAndJournalsForm(Code); });
}
