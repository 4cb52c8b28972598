// The notes section's slice of the data module (app/datamodule/notes_slice.h)
// and the section's registration at program start. The single-note windows
// come with their own work: until then the call answers that nothing was
// found, and the slice counts it so the tests see that the notes window
// makes it.
#pragma once

#include "app/datamodule/notes_slice.h"

#include <QStringList>

class TdmNotes : public TNotesSlice {
public:
    explicit TdmNotes(Tdm& Module) : FModule(Module) {}

    bool FindZtNoteWindow(int Id) override;

    // The calls made so far, one line each: "FindZtNoteWindow <id>".
    QStringList Calls;

private:
    [[maybe_unused]] Tdm& FModule;
};

// Once at program start: the notes window for section code 4, the notes
// slice, and the document classes of the rich-text editors.
void RegisterNotesSection();
