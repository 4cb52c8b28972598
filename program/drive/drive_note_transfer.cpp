// The driver's note transfer commands (see drive.h):
//   noteserver on PORT ADDRESS  the note server on PORT of ADDRESS, as
//                       "Allow ZtNotes to be Received" switches it on
//                       ("CanRecvLANNotes" follows); prints "NOTESERVER on PORT"
//   noteserver off      the server off; prints "NOTESERVER off"
//   send-note HOST PORT TITLE rich|plain|sticky [SENDER]
//                       the newest single-note window's "Send ztNote to Network
//                       Friend...": the dialog filled as a user does and
//                       "&Send" clicked (its messages print as DIALOG lines);
//                       PORT is the sticky program's for sticky. Prints
//                       "SEND-NOTE sent" or "SEND-NOTE not sent"
//   received [N]        the notes received so far, "RECEIVED sender path"
//                       each; with N first waits (up to 20 s) for N of them
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "sections/notes/transfer/note_transfer.h"
#include "sections/notes/transfer/send_note_form.h"
#include "sections/notes/ztnote/ztnote_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

TdmNoteTransfer* transfer(TDriveContext& Context)
{
    TdmNoteTransfer* slice = dm ? NoteTransferOf(*dm) : nullptr;
    if (!slice)
        Context.Fail(QStringLiteral("the note transfer is not installed"));
    return slice;
}

TZtNoteForm* newestZtNote()
{
    TZtNoteForm* newest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* note = dynamic_cast<TZtNoteForm*>(w); note && note->isVisible())
            if (!newest || note->CreationOrder() > newest->CreationOrder())
                newest = note;
    return newest;
}

}  // namespace

ZT_DRIVE_COMMAND(noteserver)
{
    TdmNoteTransfer* slice = transfer(Context);
    if (!slice)
        return;
    const QStringList words = Argument.split(u' ', Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("off")) {
        slice->SetServerActive(false);
        Context.Print(QStringLiteral("NOTESERVER off"));
        return;
    }
    bool ok = false;
    const uint port = words.value(1).toUInt(&ok);
    const QHostAddress address(words.value(2));
    if (words.value(0) != QLatin1String("on") || !ok || port > 65535 || address.isNull())
        return Context.Fail(QStringLiteral("noteserver needs on PORT ADDRESS or off"));
    slice->SetServerActive(false, true);
    slice->ApplyNoteServerPort(quint16(port), address);
    if (!slice->SetServerActive(true))
        return Context.Fail(QStringLiteral("the note server could not start"));
    Context.Print(QStringLiteral("NOTESERVER on %1").arg(slice->Server.ServerPort()));
}

static const bool kSendNoteRegistered =
    RegisterDriveCommand(QStringLiteral("send-note"), [](TDriveContext& Context, const QString& Argument) {
        TdmNoteTransfer* slice = transfer(Context);
        if (!slice)
            return;
        const QStringList words = Argument.split(u' ', Qt::SkipEmptyParts);
        bool ok = false;
        const uint port = words.value(1).toUInt(&ok);
        const QString format = words.value(3);
        if (words.size() < 4 || !ok || port > 65535 ||
            !QStringList{"rich", "plain", "sticky"}.contains(format))
            return Context.Fail(QStringLiteral("send-note needs HOST PORT TITLE rich|plain|sticky [SENDER]"));
        TZtNoteForm* note = newestZtNote();
        if (!note)
            return Context.Fail(QStringLiteral("send-note needs an open single-note window"));
        const QString sender = words.size() > 4 ? words.mid(4).join(u' ') : QStringLiteral("Zentavo");
        if (format == QLatin1String("sticky"))
            slice->StickyPort = quint16(port);
        slice->ExecSendDialog = [&](TSendNoteToForm& Form) {
            Form.edSelfHost->setText(sender);
            Form.edHost->setText(words[0]);
            Form.spPort->setValue(format == QLatin1String("sticky") ? int(NotePort) : int(port));
            Form.edTitle->setText(words[2]);
            (format == QLatin1String("rich")    ? Form.rbRichText
             : format == QLatin1String("plain") ? Form.rbPlainText
                                                : Form.rbStickiesv5)
                ->setChecked(true);
            Form.velmButton2Click();
            return Form.result();
        };
        slice->LastSendSent = false;
        note->actSendNoteToNetwork->trigger();
        const bool sent = slice->LastSendSent;
        slice->ExecSendDialog = nullptr;
        Context.Print(sent ? QStringLiteral("SEND-NOTE sent") : QStringLiteral("SEND-NOTE not sent"));
    });

ZT_DRIVE_COMMAND(received)
{
    TdmNoteTransfer* slice = transfer(Context);
    if (!slice)
        return;
    bool ok = true;
    const int wanted = Argument.trimmed().isEmpty() ? 0 : Argument.trimmed().toInt(&ok);
    if (!ok)
        return Context.Fail(QStringLiteral("received takes a count of notes to wait for"));
    QElapsedTimer timer;
    timer.start();
    while (slice->Received.size() < wanted && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Let the queued hand-overs of these notes run.
    QCoreApplication::processEvents();
    for (const QString& line : slice->Received)
        Context.Print(QStringLiteral("RECEIVED ") + line);
}
