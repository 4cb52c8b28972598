// "Highlight Duplicates": which messages of a list are later copies of an
// earlier one. Two messages are copies when their sender and recipient texts,
// their bare addresses, their subjects (all compared exactly) and their sizes
// are equal. The messages are grouped by a hash of those six fields, so a
// long list is walked once, not compared pair by pair; the first message of
// each group is kept unmarked.
#pragma once

#include <QString>

#include <vector>

class Tdm;

namespace mail {

struct TDuplicateKey {
    int Id = 0;  // 0 and less: a group header, never a duplicate
    QString SentFrom, SentTo, RawFrom, RawTo, Subject;
    int Size = 0;
};

// The indexes of Messages that copy an earlier message, in list order.
std::vector<size_t> FindDuplicateMessages(const std::vector<TDuplicateKey>& Messages);

// The messages of a folder type's folders (0: every message) in the order
// of their ids, read from EmailList.
std::vector<TDuplicateKey> DuplicateKeysOfFolderType(Tdm& Module, int FolderType);

}  // namespace mail
