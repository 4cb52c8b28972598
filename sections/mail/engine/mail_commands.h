// What the mail window's commands do to stored messages, as plain calls over
// the data module's tables that the window and mailtool share: read and
// replied marks, moves between folders, removal for good, emptying a
// folder, colours and flag markers, and stripping attachments. Each runs in
// one transaction, so a failure leaves every row as it was, and keeps the
// folders' stored counts right for every mail group (mail_counts.h). Every
// value reaches the SQL as a bound parameter. Main thread only; the engine's
// errors reach the caller after the rollback.
#pragma once

#include "sections/mail/engine/mail_counts.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class Tdm;

namespace mail {

// Told before a command's loop with its number of messages, and after each
// message with how many are done.
struct TWorkHooks {
    std::function<void(int Count)> Begin;
    std::function<void(int Done, int Count)> Step;
};

// ---- Marks.
enum class TMarkKind { Read = 0, Unread = 1, Replied = 2, NotReplied = 3 };

// A listed message as the marks see it.
struct TMessageMarks {
    int Id = 0;  // 0 and less: a group header, skipped
    int FolderId = 0;
    uint32_t ReadMarks = 0;
    bool Replied = false;
};

struct TMarkResult {
    std::vector<size_t> Changed;  // indexes of the messages whose mark changed
    // The stored rows newly marked so (a message whose row is gone changes
    // in memory only and is not counted).
    int Read = 0, Unread = 0, Replied = 0, NotReplied = 0;
    TCountChanges Counts;
};

// Marks Messages for the user of mail group Group (its bit; a group outside
// 0 to 9 marks the bit of group 0): each message whose mark differs changes
// in place and in its EmailList row; the read counter of each folder that
// holds newly read or unread messages moves by their number. Marking a
// message as it already is changes and counts nothing. Messages are left as
// they came when the command fails.
TMarkResult MarkMessages(Tdm& Module, std::vector<TMessageMarks>& Messages, TMarkKind Kind, int Group,
                         const TWorkHooks& Hooks = {});

// ---- Moving and removing.
struct TMoveResult {
    std::vector<int> Moved;  // the ids whose FolderId changed
    TCountChanges Counts;
};

// Moves the messages of Ids (ids of 0 and less and missing rows skipped)
// into TargetFolderId; each takes its item and the read counts of every
// group whose bit it has from its old folder to the target. Messages
// already there change nothing. Nothing for a negative target. WriteCounts
// false leaves the folders' counts to the caller (result.Counts).
TMoveResult MoveMessages(Tdm& Module, const std::vector<int>& Ids, int TargetFolderId, const TWorkHooks& Hooks = {},
                         bool WriteCounts = true);

// Removes the messages of Ids for good: their list rows and bodies, and
// their counts from their folders.
TMoveResult DeleteMessages(Tdm& Module, const std::vector<int>& Ids, const TWorkHooks& Hooks = {});

// Removes every message whose FolderId is FolderId (its sub-folders keep
// theirs): the bodies, then the list rows, and the folder's
// NumOfItems and its ten read counters set to 0. The number removed.
int EmptyMailFolder(Tdm& Module, int FolderId, const TWorkHooks& Hooks = {});

// Deletes the bodies of FolderId's messages (Hooks told after each batch of
// them), inside the caller's transaction; their number. Throws when a write
// fails.
int DeleteFolderMessageBodies(Tdm& Module, int FolderId, const TWorkHooks& Hooks = {});

// The folder kinds "Empty Deleted Folder..." and "Empty Spam Folder..."
// empty.
bool IsEmptiableMailFolder(int FolderType);

// ---- Colours and flags: the ids whose rows were written.
std::vector<int> SetMessagesColour(Tdm& Module, const std::vector<int>& Ids, int Colour);
std::vector<int> SetMessagesFlag(Tdm& Module, const std::vector<int>& Ids, int FlagId);

// ---- Stripping attachments.
struct TStripReport {
    int Parts = 0;     // the parts removed
    int Messages = 0;  // the messages rewritten
    qint64 SizeExamined = 0, SizeKept = 0;
    struct TStripped {
        int Id = 0;
        int Size = 0;
    };
    std::vector<TStripped> Stripped;
    // parts " attachment(s) totaling " size " have been removed from "
    // messages " message(s) saving " saved size.
    QString Text() const;
};

// Removes every part that is not text from each message of Ids and writes
// the message back as the MIME builder writes it, with HasAttachments off
// and EmailSize the new size. A message without such a part, or one that
// cannot be read, is left byte for byte as it is and not counted.
TStripReport StripAttachments(Tdm& Module, const std::vector<int>& Ids, const TWorkHooks& Hooks = {});
// The parts StripAttachments removes from a message (0: it stays as it is),
// and the message's bytes without them.
int StripMessageBytes(const QByteArray& Bytes, QByteArray& Stripped);

}  // namespace mail
