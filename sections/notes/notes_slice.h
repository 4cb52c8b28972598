// The notes section's slice of the data module (app/datamodule/notes_slice.h)
// and the section's registration at program start: the single-note windows
// that edit a note or journal page of the database, found and made here for
// the notes window.
#pragma once

#include "app/datamodule/notes_slice.h"

class TdmNotes : public TNotesSlice {
public:
    explicit TdmNotes(Tdm& Module) : FModule(Module) {}

    bool FindZtNoteWindow(int Id) override;
    bool EditInZtNoteWindow(bool Journal, int Id, const QString& Title, const QByteArray& Document,
                            bool Modified) override;

private:
    Tdm& FModule;
};

// Once at program start: the notes window for section code 4, the notes
// slice, and the document classes of the rich-text editors.
void RegisterNotesSection();
