// The import page's mail files (see mail_file_import.h).
#include "sections/mail/import/mail_file_import.h"

#include "app/datamodule/dm.h"
#include "base/datetime/datetime.h"
#include "platform/mime/mbox.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/dbx/dbx_reader.h"
#include "sections/mail/engine/mail_store.h"

#include <QFile>

#include <atomic>
#include <exception>
#include <vector>

namespace {

constexpr int kRunMessages = 1000;
std::atomic<int> gRunMessages{kRunMessages};

void tally(TMailImportCount& Count, bool Stored)
{
    if (Stored)
        ++Count.Stored;
    else
        ++Count.Skipped;
}

// Messages stored in runs, each run in one transaction with one raise of
// the folder's count and one mark of the list's full-text change: a commit
// (and its syncs) a run, not a message. A message the store refuses undoes
// its run, whose messages are then stored one at a time as a single message
// is, so that only the refused one is skipped. Without transactions every
// message is stored alone.
class TMessageRuns {
public:
    TMessageRuns(Tdm& Module, int FolderId, TMailImportCount& Count)
        : FModule(Module), FFolderId(FolderId), FCount(Count), FRuns(Module.UseTransactions)
    {
    }
    TMessageRuns(const TMessageRuns&) = delete;
    TMessageRuns& operator=(const TMessageRuns&) = delete;
    ~TMessageRuns()
    {
        if (FOpen) {
            try {
                FModule.RollbackTransaction();
            } catch (const std::exception&) {
                // Nothing can be told from a destructor.
            }
        }
    }

    // Stores one message's bytes (in the open run); True when the run is
    // full and has been committed.
    bool Add(const QByteArray& Bytes)
    {
        if (!FRuns) {
            tally(FCount, StoreImportedMessageBytes(FModule, FFolderId, Bytes));
            return true;
        }
        MimeMessage message;
        try {
            message = MimeMessage::parse(Bytes, MimeMode::Raw);
        } catch (const std::exception&) {
            ++FCount.Skipped;  // beyond the parser's limits: nothing written
            return false;
        }
        if (!FOpen) {
            FModule.StartTransaction();
            FOpen = true;
        }
        FPending.push_back(Bytes);
        FPendingBytes += Bytes.size();
        bool stored = false;
        try {
            stored = mail::StoreImportedMessage(FModule, FFolderId, 0, -1, false, 0, message, false);
        } catch (const std::exception&) {
            stored = false;
        }
        if (!stored) {
            storeAlone();
            return true;
        }
        if (int(FPending.size()) < gRunMessages.load() && FPendingBytes < kRunBytes)
            return false;
        Commit();
        return true;
    }

    // Commits the open run.
    void Commit()
    {
        if (!FOpen)
            return;
        bool committed = false;
        try {
            FModule.AddToFolderItemCount(FFolderId, int(FPending.size()));
            FModule.MarkFullTextChange(QStringLiteral("EmailList"), Now());
        } catch (const std::exception&) {
            storeAlone();
            return;
        }
        FOpen = false;
        try {
            committed = FModule.CommitTransaction();
        } catch (const std::exception&) {
            committed = false;  // rolled back by the failed commit
        }
        if (!committed) {
            storeAgainAlone();
            return;
        }
        FCount.Stored += int(FPending.size());
        FPending.clear();
        FPendingBytes = 0;
    }

private:
    static constexpr qint64 kRunBytes = 16 << 20;

    // Undoes the open run and stores its messages one at a time.
    void storeAlone()
    {
        if (FOpen) {
            FOpen = false;
            try {
                FModule.RollbackTransaction();
            } catch (const std::exception&) {
                // Each message is tried again on its own below.
            }
        }
        storeAgainAlone();
    }
    void storeAgainAlone()
    {
        for (const QByteArray& bytes : FPending)
            tally(FCount, StoreImportedMessageBytes(FModule, FFolderId, bytes));
        FPending.clear();
        FPendingBytes = 0;
    }

    Tdm& FModule;
    int FFolderId;
    TMailImportCount& FCount;
    bool FRuns;
    bool FOpen = false;
    std::vector<QByteArray> FPending;
    qint64 FPendingBytes = 0;
};

}  // namespace

void SetMailImportRunLength(int Messages)
{
    gRunMessages = Messages > 0 ? Messages : kRunMessages;
}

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
    TMessageRuns runs(Module, FolderId, count);
    // Progress is told between runs, with nothing uncommitted: what it does
    // (a window that lets events run) cannot join a run's transaction.
    while (reader.next(message)) {
        bool told = false;
        if (message.tooLarge)
            ++count.Skipped;
        else if (!message.bytes.trimmed().isEmpty())
            told = runs.Add(message.bytes);
        if (told && Progress && !Progress(Device.pos(), total)) {
            count.Cancelled = !Device.atEnd();
            return count;
        }
    }
    runs.Commit();
    if (Progress)
        Progress(Device.pos(), total);
    return count;
}

TMailImportCount ImportDbxMessages(Tdm& Module, int FolderId, const mail::dbx::DbxSource& Source,
                                   const TMailImportProgress& Progress)
{
    TMailImportCount count;
    const std::vector<mail::dbx::Toe5_MessageInfo> messages = mail::dbx::ReadDbxIndex(Source);
    const int64_t total = int64_t(messages.size());
    TMessageRuns runs(Module, FolderId, count);
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string text = mail::dbx::ReadDbxMessageText(Source, messages[i].DataOffset);
        bool told = false;
        if (text.empty())
            ++count.Skipped;  // an entry without text
        else
            told = runs.Add(QByteArray(text.data(), qsizetype(text.size())));
        if (told && Progress && !Progress(int64_t(i + 1), total)) {
            count.Cancelled = i + 1 < messages.size();
            return count;
        }
    }
    runs.Commit();
    if (Progress)
        Progress(total, total);
    return count;
}
