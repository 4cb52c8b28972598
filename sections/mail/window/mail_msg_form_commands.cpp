// The message window's commands on the stored message it shows (see
// mail_msg_form.h): the forward opener, Reply and Forward into new windows,
// Delete, Spam and Move with the folders' counts, the attachment preview and
// saving, and printing. The stored work is the mail engine's
// (mail_commands.h, mail_forward.h); the mail window follows each move.
#include "sections/mail/window/mail_msg_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/locate.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_forward.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mails_form.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QSaveFile>
#include <QTextEdit>
#include <QTreeWidget>

using namespace mail;

namespace {

// The From addresses of all send accounts, which a forward from the list compares with the
// original's recipients. Without a data module or a mail slice the list is empty, so callers need
// no check of their own.
QStringList sendingAddresses()
{
    QStringList addresses;
    if (TdmMail* slice = dm ? MailOf(*dm) : nullptr) {
        slice->LoadSendAccounts();
        for (const auto& account : slice->SendAccounts)
            addresses << account->FromAddress;
    }
    return addresses;
}

// Offsets a new window so that it does not exactly cover the one it was opened from.
void shift(QWidget& Window)
{
    Window.move(Window.x() + 20, Window.y() + 20);
}

}  // namespace

// ---- Opening a forward.

TMailMsgForm* TMailMsgForm::OpenForward(int MessageId, bool FromList)
{
    // Returns null for a missing module, an unreadable row or a draft. All these tests come before
    // the window is created, so a refused forward leaves nothing to clean up.
    if (!dm)
        return nullptr;
    TStoredMessage row;
    try {
        if (!ReadStoredMessage(*dm, MessageId, row))
            return nullptr;
    } catch (const std::exception&) {
        // A failed read counts as a missing message: null, with no dialog.
        return nullptr;
    }
    if (row.MailType == 1) {
        DynaMessOK(mkError, QStringLiteral("You cannot Forward a Draft Message."));
        return nullptr;
    }
    // Declared outside the try so that they outlive a MimeError: if the parse itself throws, both
    // stay empty and the window still opens.
    QString from, subject;
    try {
        const MimeMessage original = MimeMessage::parse(row.Bytes, MimeMode::Decoded);
        subject = ForwardSubject(original.subject(), FromList ? kListForwardPrefix : kWindowForwardPrefix);
        // The list forward picks the recipient that is one of our own sending addresses; the
        // window forward works from the original alone.
        from = FromList ? OwnRecipientAddress(original, sendingAddresses()) : WindowForwardFrom(original);
    } catch (const MimeError&) {
        // A message that cannot be read is forwarded with what was read.
    }
    auto* window = new TMailMsgForm;
    window->FMode = 0;
    window->FFromReceived = false;
    // No stored row belongs to the forward. With -1 here the Delete, Spam and Move commands refuse
    // it, and the original's row is not taken for its own.
    window->FMessageId = -1;
    window->FDraftId = -1;
    window->setWindowTitle(FromList ? QStringLiteral("Zentavo - Forward Message")
                                    : QStringLiteral("Zentavo - Forwarded Mail Message"));
    // The original is loaded and displayed first because its body is what gets quoted; the
    // subject, recipient and sender are then replaced by the forward's.
    window->FMessage.Load(row.Bytes);
    window->DisplayMessage();
    window->FLoading = true;
    window->edSubject->setText(subject);
    window->edTo->clear();
    window->edFrom->setText(from);
    window->FLoading = false;
    // The forwarded message's body, parts and header lines stay behind: none
    // of its attachments (nor its Message-ID) goes out with the forward. Its
    // charset and priority stay the window's.
    window->rememberQuotedMessage();
    // Read before Clear and set again after it.
    const QByteArray charset = window->FMessage.Charset();
    const MimePriority priority = window->FMessage.Priority();
    window->FMessage.Clear();
    window->FMessage.SetCharset(charset);
    window->FMessage.SetPriority(priority);
    // Both lists are filled again from the emptied message, so the attachment list ends with no
    // rows.
    window->FillAttachmentList();
    window->FillHeaderList();
    window->show();
    window->InsertForwardHeader();
    if (!FromList)
        shift(*window);
    // Comes last, since the filled fields and the inserted header would otherwise leave an
    // untouched forward marked as changed.
    window->SetIsModified(false);
    return window;
}

// ---- Reply and Forward.

TMailMsgForm* TMailMsgForm::actReplyToSenderExecute()
{
    // Only a reading window (mode 2) on a received, stored message can be replied to.
    if (!dm || FMode != 2 || !FFromReceived || FMessageId < 0)
        return nullptr;
    TMailMsgForm* reply =
        OpenReply(FMessageId, FFolderId, false, QStringLiteral("Zentavo - Reply to Mail Message"));
    if (reply)
        shift(*reply);
    return reply;
}

// The 20 pixel shift is done inside OpenForward here, whereas the reply is shifted by its caller.
TMailMsgForm* TMailMsgForm::actForwardExecute()
{
    if (!dm || FMode != 2 || FMessageId <= 0)
        return nullptr;
    return OpenForward(FMessageId, false);
}

// ---- Delete, Spam and Move.

bool TMailMsgForm::MoveMessage(int ToFolderId, bool RemoveFromList)
{
    // Folder id 0 is accepted as a target, but a message id must be positive.
    if (!dm || ToFolderId < 0 || FMessageId <= 0)
        return false;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return false;
    TMoveResult result;
    try {
        // The cursor lives only inside the try block, so it is already gone when the handler shows
        // its error dialog.
        TBusyCursor busy;
        result = slice->MoveMessageKeepingCounts(FMessageId, ToFolderId);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return false;
    }
    // Nothing moved: the window keeps its folder, and Delete and Spam leave it open.
    if (result.Moved.empty())
        return false;
    FFolderId = ToFolderId;
    // Without a mail window only the stored message and counts change. RemoveFromList is true for
    // Delete and Spam and false for Move.
    if (TMailsForm* mails = MailsForm())
        mails->MessageMovedFromWindow(FMessageId, ToFolderId, result.Counts, RemoveFromList);
    return true;
}

namespace {

// Reads dm unchecked, so callers test it first. Both questions share the ConfirmMoveItem option,
// and any answer but the first button cancels.
bool confirmMoveTo(const QString& Question, const QString& Button)
{
    return DynaMessCustom2DontShow(dm->Options.ConfirmMoveItem, mkWarning, Question, QString(), Button,
                                   QStringLiteral("&Cancel")) == mrYesSlot;
}

}  // namespace

bool TMailMsgForm::actDeleteMessageExecute()
{
    if (!dm || FMessageId <= 0)
        return false;
    const int deleted = SpecialMailFolderId(*dm, kMailDeleted);
    // A message already in the deleted folder is refused before the question is asked.
    if (deleted <= 0 || FFolderId == deleted)
        return false;
    if (!confirmMoveTo(QStringLiteral("Are you sure you want to move this message to the deleted folder?"),
                       QStringLiteral("&Move to Deleted")))
        return false;
    if (!MoveMessage(deleted, true))
        return false;
    // Cleared before close, so that closing finds no pending change.
    SetIsModified(false);
    close();
    return true;
}

// The same steps as Delete, with the Spam folder as target.
bool TMailMsgForm::actMoveToSpamExecute()
{
    if (!dm || FMessageId <= 0)
        return false;
    const int spam = SpecialMailFolderId(*dm, kMailSpam);
    if (spam <= 0 || FFolderId == spam)
        return false;
    if (!confirmMoveTo(QStringLiteral("Are you sure you want to move this message to the Spam folder?"),
                       QStringLiteral("&Move to Spam")))
        return false;
    if (!MoveMessage(spam, true))
        return false;
    SetIsModified(false);
    close();
    return true;
}

// Choosing a folder takes the place of a question, and the window stays open on the moved message.
// A negative id means that no folder was chosen.
bool TMailMsgForm::actMoveToFolderExecute()
{
    if (!dm || FMessageId <= 0)
        return false;
    const int target = dm->ChooseFolder(kMailTopFolder, -1, kMailUserFolder);
    return target >= 0 && MoveMessage(target, false);
}

// ---- Attachments.

void TMailMsgForm::removeAttachmentFiles()
{
    for (const QString& folder : FAttachmentFolders)
        QDir(folder).removeRecursively();
    // Both are cleared together: a path kept in FAttachmentFiles would name a file that no longer
    // exists.
    FAttachmentFolders.clear();
    FAttachmentFiles.clear();
}

// Kind 1 is shown as a picture; 2, 3 and 6 clear it and show the panel instead. Another kind or an
// index out of range leaves the preview as it was.
void TMailMsgForm::previewAttachment(int PartIndex, int Kind)
{
    const QList<MimeBuildPart>& parts = FMessage.Parts();
    if (PartIndex < 0 || PartIndex >= parts.size() || (Kind != 1 && Kind != 2 && Kind != 3 && Kind != 6))
        return;
    if (Kind != 1) {
        AttachmentImg->clear();
        Panel_NoneImage->show();
        return;
    }
    // Each part goes into a private folder of its own under a safe base
    // name, so no message's attachment meets another's file, whatever the
    // names they carry.
    auto known = FAttachmentFiles.find(PartIndex);
    // Each part is written once, on its first preview; later previews reuse the path kept under
    // its index.
    if (known == FAttachmentFiles.end()) {
        MimePart part;
        part.fileName = parts[PartIndex].fileName;
        part.body = parts[PartIndex].body;
        const QString path = SavePartToPrivateTempFile(part);
        if (path.isEmpty())
            return;  // the preview stays as it was
        // Remembered so that removeAttachmentFiles can delete the whole folder.
        FAttachmentFolders << QFileInfo(path).absolutePath();
        known = FAttachmentFiles.emplace(PartIndex, path).first;
    }
    showAttachmentPicture(known->second);
}

// Each forbidden or control character becomes an underscore, so "c:\dir\x.doc" gives
// "c__dir_x.doc". kept turns true at the first other character that is no space; a name without
// one, such as "?*", becomes "attachment".
QString TMailMsgForm::ProposedAttachmentName(const QString& FileName)
{
    const QString forbidden = QStringLiteral("/|\\<>?*:\"");
    QString name;
    bool kept = false;
    for (const QChar c : FileName) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control) {
            name += QLatin1Char('_');
        } else {
            name += c;
            kept = kept || !c.isSpace();
        }
    }
    name = name.trimmed();
    return kept ? name : QStringLiteral("attachment");
}

bool TMailMsgForm::actSaveAttachmentExecute()
{
    QTreeWidgetItem* row = vstAttachments->currentItem();
    if (!dm || !row)
        return false;
    // The row carries its part's index, which is checked against the parts before use.
    const int index = row->data(0, Qt::UserRole).toInt();
    const QList<MimeBuildPart>& parts = FMessage.Parts();
    if (index < 0 || index >= parts.size())
        return false;
    TFileDialog& dialog = dm->sd;
    dialog.FileName = ProposedAttachmentName(parts[index].fileName.isEmpty() ? row->text(1) : parts[index].fileName);
    dialog.Title = QStringLiteral("Velm Zentavo  - Save Message Attachment");
    dialog.DefaultExt.clear();
    dialog.Filter = QStringLiteral("All files (*.*)|*.*");
    dialog.FilterIndex = 1;
    if (!dialog.Execute())
        return false;
    // Kept on the shared dialog, so its next use starts in this folder even if the write below
    // fails.
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file intact.
    QSaveFile file(dialog.FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(parts[index].body) != parts[index].body.size() ||
        !file.commit()) {
        DynaMessOK(mkError, dialog.FileName + QStringLiteral("\r\n\r\nThe attachment could not be saved: ") +
                                file.errorString());
        return false;
    }
    return true;
}

// ---- Printing.

void TMailMsgForm::PrintMessage(int Mode)
{
    // The printout is the rich editor's document, also for a plain body,
    // whose text the rich editor then takes.
    if (!dm)
        return;
    if (FBodyFormat == 1) {
        // Replaces the rich editor's content with the plain text; it stays there after printing.
        RichDocument& document = rve->document();
        document.items.clear();
        appendPlainText(document.items, plaintexteditor->toPlainText());
        rve->documentLoaded();
    }
    dm->PrintRichView(rve, Mode);
}
