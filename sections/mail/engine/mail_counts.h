// The arithmetic of a mail folder's stored counts: NumOfItems and the ten
// read counters numofread_user1 .. numofread_user10, one per mail group,
// each counting the folder's messages whose HasReadMU has that group's bit.
// A command that marks, moves or removes messages gathers what it changes
// per folder here and writes it as one relative statement per folder, so
// every user's counts follow a message, not only the signed-in user's.
#pragma once

#include <array>
#include <cstdint>
#include <map>

class Tdm;

namespace mail {

constexpr int kMailGroupCount = 10;

// A folder's counts, or what a command adds to them.
struct TFolderCounts {
    int Items = 0;
    std::array<int, kMailGroupCount> Read{};
    bool Empty() const;
    bool operator==(const TFolderCounts& Other) const = default;
};

// The changes of a command by folder id.
class TCountChanges {
public:
    // A message with ReadMarks comes into (Sign +1) or leaves (Sign -1)
    // FolderId: its item and one read count for each group whose bit it has.
    void AddMessage(int FolderId, uint32_t ReadMarks, int Sign);
    // Group's read counter of FolderId changes by Delta (a group outside 0
    // to 9 counts as group 0, whose bit it marks).
    void AddRead(int FolderId, int Group, int Delta);
    // Every change of Other added to these.
    void Add(const TCountChanges& Other);
    const std::map<int, TFolderCounts>& Folders() const { return FFolders; }
    bool Empty() const;

private:
    std::map<int, TFolderCounts> FFolders;
};

// Writes every folder's changes as one relative UPDATE with a bound id (a
// counter never written counts as 0). Nothing for folders whose changes are
// all 0 or ids of 0 and less. Throws when a statement fails; the caller's
// transaction then rolls back.
void WriteCountChanges(Tdm& Module, const TCountChanges& Changes);

// A folder's stored counts; all 0 when the row is missing.
TFolderCounts StoredFolderCounts(Tdm& Module, int FolderId);
// The counts of a folder's messages as EmailList holds them.
TFolderCounts CountedFolderCounts(Tdm& Module, int FolderId);

}  // namespace mail
