// The notes slice and the notes section's registration (see notes_slice.h).
#include "sections/notes/notes_slice.h"

#include "app/sections/section_window.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"
#include "sections/notes/ztnote/ztnote_form.h"

bool TdmNotes::FindZtNoteWindow(int Id)
{
    Calls << QStringLiteral("FindZtNoteWindow %1").arg(Id);
    return false;
}

void RegisterNotesSection()
{
    TBaseRichEditForm::RegisterDocumentClasses();
    RegisterZtNoteWindows();
    SetNotesSliceFactory([](Tdm& Module) { return std::make_unique<TdmNotes>(Module); });
    // Notes (4) and journals (5) are two instances of one window class.
    for (int code : {4, 5})
        RegisterSectionWindow(code, [](int Code) -> TBaseSubForm* { return MakeNotesAndJournalsForm(Code); });
}
