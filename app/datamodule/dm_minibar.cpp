// The data module's side of the MiniBar (see dm.h): the calls other slices
// make of the main form, forwarded while the MiniBar exists.
#include "app/datamodule/dm.h"

void Tdm::ShowAlert(int ImageIndex, const QString& Text, bool RemoveSameKind)
{
    if (MiniBarShowAlert)
        MiniBarShowAlert(ImageIndex, Text, RemoveSameKind);
}

void Tdm::NoteReceived(const QString& FileName, const QString& Sender)
{
    // The values travel with the call, so a note arriving on another thread
    // never writes the members the GUI thread reads.
    QMetaObject::invokeMethod(
        this,
        [this, FileName, Sender] {
            ReceivedNoteFileName = FileName;
            ReceivedNoteSender = Sender;
            if (MiniBarNoteReceived)
                MiniBarNoteReceived();
        },
        Qt::QueuedConnection);
}
