// The note body store over the data module's own tables: the one routine
// that writes a note's or journal page's body for every window that edits
// it (the notes window and the single-note window), so both stamp Folders,
// write the properties row, mark the full-text change and, when the index
// is built that way ("IndexBuildMode" 1), index the row at once, inside the
// data module's transaction wrappers.
#pragma once

#include "sections/notes/window/note_body_store.h"

#include <memory>

// The store of NoteProperties ("NoteId"), or of DiaryProperties ("DiaryId")
// for Journal. Without a data module the store has no tables: every Save
// answers that they are closed.
std::unique_ptr<TNoteBodyStore> MakeModuleNoteStore(bool Journal);
