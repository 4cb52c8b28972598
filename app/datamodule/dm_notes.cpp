// The data module's notes members (see dm.h): the smiley pictures every
// editor shares, and the member that forwards to the notes slice
// (notes_slice.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/notes_slice.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

namespace {

TNotesSliceFactory& notesSliceFactory()
{
    static TNotesSliceFactory factory;
    return factory;
}

} // namespace

void SetNotesSliceFactory(TNotesSliceFactory Factory) { notesSliceFactory() = std::move(Factory); }

TVelmPngImageList* Tdm::ImageListSmilies()
{
    if (!FImageListSmilies)
        FImageListSmilies = std::make_unique<TVelmPngImageList>();
    return FImageListSmilies.get();
}

TNotesSlice* Tdm::Notes()
{
    if (!FNotes && notesSliceFactory())
        FNotes = notesSliceFactory()(*this);
    return FNotes.get();
}

bool Tdm::FindZtNoteWindow(int Id)
{
    TNotesSlice* notes = Notes();
    return notes && notes->FindZtNoteWindow(Id);
}

bool Tdm::EditInZtNoteWindow(bool Journal, int Id, const QString& Title, const QByteArray& Document, bool Modified)
{
    TNotesSlice* notes = Notes();
    return notes && notes->EditInZtNoteWindow(Journal, Id, Title, Document, Modified);
}
