// The message store: the EmailList and EmailBody rows of each message and
// the unique ids already fetched (pop3UIDL), written through the data
// module's table objects on the main thread.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MimeMessage;
class Tdm;

namespace mail {

// The mail folder kinds.
enum TMailFolderType : int {
    kMailTopFolder = 1300,
    kMailUserFolder = 1301,
    kMailInbox = 1310,
    kMailDrafts = 1320,
    kMailOutbox = 1330,
    kMailSent = 1340,
    kMailDeleted = 1350,
    kMailSpam = 1360,
    kMailSupport = 1370,
};

// The read mask of a mail group (0 to 9; any other group reads as 0) and the
// Folders column that counts the group's read messages.
uint32_t ReadMask(int MailGroup);
QString ReadCounterColumn(int MailGroup);

// N + " b", N div 1024 + " kb", ... " MB", " GB": the byte-size text of the
// mail window; empty for a negative N.
QString FormatByteSize(qint64 N);

// The first Max characters of Text, never cutting a character in two.
QString CutText(const QString& Text, int Max = 100);

// The id of the special folder of that kind, looked up again while unknown
// and kept in its own field; 0 when the database has none.
int SpecialMailFolderId(Tdm& Module, int FolderType);

// What a store did: the new EmailList row's id, or 0.
struct TStored {
    int ListId = 0;
    int BodyId = 0;
};

// Stores a received message as its bytes exactly, its list row, its unique
// id (when Uid is not empty) and 1 added to its folder's NumOfItems, in one
// transaction: either all of them are written or none. False, with nothing
// written, when a table is not usable or a write fails.
bool StoreReceivedMessage(Tdm& Module, TStored& Result, int FolderId, int FlagId, bool SetFlag, int Colour,
                          const MimeMessage& Message, int MailType, const std::string& Uid);
// Stores a composed message (Bytes as the MIME builder wrote them) and adds
// it to the folder's stored counts (a message stored read into the Outbox
// also to the user's read counter).
bool StoreNewMessage(Tdm& Module, TStored& Result, int FolderId, int MailType, int FlagId, bool SetFlag,
                     int Colour, const MimeMessage& Message);

// Stores a message read from a file (an imported ".eml", mailbox or
// folder file) as its bytes exactly, unread, with its list row, in one
// transaction. The folder's item count is the importer's to raise. False,
// with nothing written, when a table is not usable or a write fails.
// Without MarkChange the list's full-text change is left for the caller to
// mark (an importer storing many messages in one transaction marks it once).
bool StoreImportedMessage(Tdm& Module, int FolderId, int MailType, int FlagId, bool SetFlag, int Colour,
                          const MimeMessage& Message, bool MarkChange = true);

// Writes a composed message over stored message MessageId (a draft saved
// again): its Body and the list row's header columns, size, MailType and
// Priority, in one transaction. The row's dates, folder, read marks, flag,
// colour and HasAttachments stay, and no folder count changes. False, with
// nothing written, when the row or its body is missing or a write fails.
bool UpdateStoredMessage(Tdm& Module, int MessageId, int MailType, const MimeMessage& Message);

// Adds Delta to a counter column of folder FolderId (through the table
// object: a counter never written reads as no value, which an SQL sum would
// keep). Throws when the write fails; nothing for a missing folder.
void AddToFolderCounter(Tdm& Module, int FolderId, const std::string& Column, int Delta);
// The stored bytes of message MessageId (its Body); empty when it is gone.
QByteArray StoredMessageBytes(Tdm& Module, int MessageId);

// A stored message as a window opens it: its list row's kind, folder and
// addresses and its body's bytes.
struct TStoredMessage {
    int Id = 0, FolderId = 0, MailType = 0;
    QString SentFrom, SentTo;
    QByteArray Bytes;
};
// False when Id is below 0 or the list row or its body row is missing.
bool ReadStoredMessage(Tdm& Module, int Id, TStoredMessage& Message);

// The contacts whose PrimaryEmailAddress or FileAs holds Text (letter case
// ignored), ordered by FileAs, those with a blank address left out: pairs of
// FileAs and address. "%" and "_" in Text match only themselves. Nothing
// for a blank Text.
std::vector<std::pair<QString, QString>> AddressCompletions(Tdm& Module, const QString& Text);

// The pop3UIDL bookkeeping, the id a bound parameter.
bool AddPop3Uid(Tdm& Module, const std::string& Uid);
bool IsPop3UidKnown(Tdm& Module, const std::string& Uid);
// The ids of a listing that are not recorded yet, in the listing's order.
std::vector<std::string> UnknownPop3Uids(Tdm& Module, const std::vector<std::string>& Uids);

// Test hook: the store fails while writing its Nth list row from now on
// (0: never).
void FailListRowAfter(int Count);

}  // namespace mail
