// The import page's mail files (see mail_file_import.h).
#include "sections/mail/import/mail_file_import.h"

#include "app/datamodule/dm.h"
#include "platform/mime/mbox.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/dbx/dbx_reader.h"
#include "sections/mail/engine/mail_store.h"

#include <QFile>

#include <exception>

namespace {

void tally(TMailImportCount& Count, bool Stored)
{
    if (Stored)
        ++Count.Stored;
    else
        ++Count.Skipped;
}

}  // namespace

bool StoreImportedMessageBytes(Tdm& Module, int FolderId, const QByteArray& Bytes)
{
    try {
        const MimeMessage message = MimeMessage::parse(Bytes, MimeMode::Raw);
        if (!mail::StoreImportedMessage(Module, FolderId, 0, -1, false, 0, message))
            return false;
        Module.AddToFolderItemCount(FolderId, 1);
        return true;
    } catch (const std::exception&) {
        // A message beyond the parser's limits, or a database that refused
        // the count: the message counts as skipped.
        return false;
    }
}

bool ImportEmlMessage(Tdm& Module, int FolderId, const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MimeLimits{}.maxMessageBytes)
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    return StoreImportedMessageBytes(Module, FolderId, bytes);
}

TMailImportCount ImportMailboxMessages(Tdm& Module, int FolderId, QIODevice& Device,
                                       const TMailImportProgress& Progress)
{
    TMailImportCount count;
    // One ">" comes off each quoted "From " line (mboxrd), so a mailbox this
    // program exported imports as the same messages, and the "From " lines
    // other programs quoted come back as they were written.
    MboxReader reader(Device, MimeLimits{}.maxMessageBytes, MboxQuoting::Unquote);
    const int64_t total = Device.size();
    MboxMessage message;
    while (reader.next(message)) {
        if (message.tooLarge)
            ++count.Skipped;
        else if (!message.bytes.trimmed().isEmpty())
            tally(count, StoreImportedMessageBytes(Module, FolderId, message.bytes));
        if (Progress && !Progress(Device.pos(), total)) {
            count.Cancelled = !Device.atEnd();
            break;
        }
    }
    return count;
}

TMailImportCount ImportDbxMessages(Tdm& Module, int FolderId, const mail::dbx::DbxSource& Source,
                                   const TMailImportProgress& Progress)
{
    TMailImportCount count;
    const std::vector<mail::dbx::Toe5_MessageInfo> messages = mail::dbx::ReadDbxIndex(Source);
    const int64_t total = int64_t(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string text = mail::dbx::ReadDbxMessageText(Source, messages[i].DataOffset);
        if (text.empty())
            ++count.Skipped;  // an entry without text
        else
            tally(count, StoreImportedMessageBytes(Module, FolderId, QByteArray(text.data(), qsizetype(text.size()))));
        if (Progress && !Progress(int64_t(i + 1), total)) {
            count.Cancelled = i + 1 < messages.size();
            break;
        }
    }
    return count;
}
