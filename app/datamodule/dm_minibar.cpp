// The data module's side of the MiniBar (see dm.h): the calls other slices
// make of the main form, forwarded while the MiniBar exists.
#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"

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

bool Tdm::SendNetworkNote(RichView* View, const QString& Name)
{
    if (SendNetworkNoteOutlet)
        return SendNetworkNoteOutlet(View, Name);
    DynaMessOK(mkInformation, QStringLiteral("Sending notes to other computers is not available here."));
    return false;
}

void Tdm::SendContentToMobileDevice(RichView* View, const QString& Name)
{
    if (SendContentToMobileDeviceOutlet)
        return SendContentToMobileDeviceOutlet(View, Name);
    DynaMessOK(mkInformation, QStringLiteral("Sending to a mobile device is not available on this system."));
}
