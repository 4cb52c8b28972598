// TNotesSlice: the data module's members that belong to the notes section.
// The data module cannot include sections/, so the notes section registers a
// factory at program start (SetNotesSliceFactory) and Tdm makes the slice on
// first use and owns it (Tdm::Notes); callers use the Tdm members of the same
// names, which forward here. The slice itself is sections/notes/notes_slice.h.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class Tdm;

class TNotesSlice {
public:
    virtual ~TNotesSlice() = default;

    // Every single-note window editing note or journal page Id is shown and
    // brought to the foreground; True when there was one.
    virtual bool FindZtNoteWindow(int Id) = 0;
    // A new single-note window in database mode on note (Journal: journal
    // page) Id titled Title, showing Document (the native form) with its
    // unsaved changes (Modified), shown and brought to the foreground; False
    // when none could be made (the user was told).
    virtual bool EditInZtNoteWindow(bool Journal, int Id, const QString& Title, const QByteArray& Document,
                                    bool Modified) = 0;
};

using TNotesSliceFactory = std::function<std::unique_ptr<TNotesSlice>(Tdm& Module)>;
// Registers (or, empty, removes) the factory; data modules made later use it.
void SetNotesSliceFactory(TNotesSliceFactory Factory);
