// The readers of mail files: a single message (".eml"), an
// Outlook Express folder file (".dbx", read by sections/mail/dbx) and a
// mailbox file of any other name. Each message is parsed from the bytes
// the file holds for it and stored exactly so through the mail store, and
// each stored message raises the folder's item count; a message that
// cannot be read or stored is skipped and counted as such.
//
// Mailbox files come from many programs whose quoting of "From " lines in
// bodies this program cannot know, so every line is stored as the file
// holds it (a ">From " line stays quoted). A line starting with "From "
// begins the next message and is not stored; text before the first such
// line is a message of its own.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QByteArray;
class QIODevice;
class Tdm;
namespace mail::dbx {
class DbxSource;
}

struct TMailImportCount {
    int Stored = 0;
    int Skipped = 0;
    bool Cancelled = false;  // Progress said stop; what was stored stays
};

// Told the work done and the whole (bytes of a mailbox, messages of a
// folder file) from time to time; False stops the import.
using TMailImportProgress = std::function<bool(int64_t Done, int64_t Total)>;

// Parses Bytes as one message and stores it in FolderId; True when stored.
bool StoreImportedMessageBytes(Tdm& Module, int FolderId, const QByteArray& Bytes);

// The whole of FileName as one message; False when the file is missing,
// cannot be read, is larger than a message may be, or the store fails.
bool ImportEmlMessage(Tdm& Module, int FolderId, const QString& FileName);

// Every message of the mailbox on Device (open for reading). Messages are
// stored in runs of one transaction each; Progress is told after each run
// (and at the end), when nothing is left uncommitted, so a stop keeps every
// message stored before it. A message the store refuses inside a run undoes
// the run, whose messages are then stored one at a time: only the refused
// one is skipped, as if each had been stored alone.
TMailImportCount ImportMailboxMessages(Tdm& Module, int FolderId, QIODevice& Device,
                                       const TMailImportProgress& Progress = {});

// Every message of the folder file Source names in its index, in runs as
// a mailbox's; nothing when it is no such file.
TMailImportCount ImportDbxMessages(Tdm& Module, int FolderId, const mail::dbx::DbxSource& Source,
                                   const TMailImportProgress& Progress = {});

// Test hook: the messages of an import's run (0: the usual 1,000).
void SetMailImportRunLength(int Messages);
