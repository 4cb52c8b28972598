// The mail list's rows: TMailNodeData, one per EmailList row of the folder
// shown, the texts of its columns, its sort keys and the load of a folder's
// rows (every value of the statement a bound parameter). Plain classes the
// mail window's model shows and the tests read.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/mail/engine/mail_store.h"

#include <QString>

#include <cstdint>
#include <vector>

class Tdm;

namespace mail {

// The list's columns.
enum TMailColumn : int {
    mcFlag = 0,
    mcPriority,
    mcAttachments,
    mcSubject,
    mcFrom,
    mcSent,
    mcReceived,
    mcAge,
    mcTo,
    mcSize,
    mcFolder,
    kMailColumnCount
};

struct TMailNodeData {
    QString FolderName;
    bool FolderNameCached = false;
    QString FlagName;
    int FlagId = 0;
    int FlagImage = -1;
    int Id = 0;  // -2 a group header
    int FolderId = 0;
    QString EntryID;
    QString SentFrom, SentTo;
    QString RawFrom, RawTo;  // lower-cased
    QString Subject, SortSubject;
    TDateTime SentDate = 0, RecdDate = 0;
    int Size = 0;
    int Priority = 2;
    bool IsKnownContact = false, KnownContactChecked = false;
    bool IsWhitelisted = false, WhitelistChecked = false;
    bool IsBlacklisted = false, BlacklistChecked = false;
    bool HasAttachments = false, HasRepliedTo = false, HasRead = false;
    uint32_t ReadMarks = 0;
    int BodyId = 0;
    int Colour = 0;
    int MailType = 0;
    QString Excerpt;
    // In a grouped list: the row's position below its group header (-1 not
    // grouped), for the alternate row shade.
    int GroupIndex = -1;
    // The column texts, filled when first drawn (empty: not yet).
    mutable std::vector<QString> Texts;
};

// The list's caption and width of column Column.
QString MailColumnCaption(int Column);
int MailColumnWidth(int Column);

// The subject less a short prefix ("Re:", "Fwd:": a first ":" at position
// 1 to 4), trimmed.
QString MailSortSubject(const QString& Subject);

// What the texts depend on beyond the row.
struct TMailTextContext {
    int AddressDisplay = 0;  // MailListShowAddType
    bool OnlyTimeIfToday = true;
    TDateTime Now = 0;
    // The folder name of a folder id (the row caches it).
    QString (*FolderName)(int FolderId) = nullptr;
    // While the list is printed: "Att." for an attachment, and with
    // MarkKnownContacts "* " before a known contact's sender.
    bool Printing = false;
    bool MarkKnownContacts = false;
};

// The text of a message row's column, ending in one blank as the list
// shows it (empty columns stay empty).
QString MailColumnText(const TMailNodeData& Row, int Column, const TMailTextContext& Context);
// Whether the signed-in user of mail group Group has read the row.
bool MailRowRead(const TMailNodeData& Row, int Group);
// The state image of the subject column (the small image list).
int MailSubjectImage(const TMailNodeData& Row, int Group);

// Compares two texts as the list orders them: the program's collation
// service, letter case ignored. -1, 0 or 1.
int CompareMailText(const QString& A, const QString& B);

// Sorts rows by Column (the sort keys of the list), ascending or not; equal
// keys keep their order.
void SortMailRows(std::vector<TMailNodeData>& Rows, int Column, bool Ascending, const TMailTextContext& Context);
// The same order as row numbers: sorts Order (numbers of Rows) by the rows'
// keys, equal keys keeping their place in Order.
void SortMailRowOrder(const std::vector<TMailNodeData>& Rows, std::vector<size_t>& Order, int Column, bool Ascending,
                      const TMailTextContext& Context);
// Puts row Order[i] at place i (Order: every row number once).
void PlaceMailRowsInOrder(std::vector<TMailNodeData>& Rows, std::vector<size_t> Order);

// The counters of a loaded list.
struct TMailCounters {
    int Items = 0, Unread = 0, NotReplied = 0, Read = 0;
    qint64 TotalSize = 0;
    void Add(const TMailNodeData& Row, int Group);
};

// The rows of a mail folder (the top folder: every folder but those the
// two "ignore" flags leave out), as the list loads them.
struct TMailListQuery {
    int FolderType = 0;
    std::vector<int> FolderIds;  // the folder and any further selected ones
    bool IgnoreDeleted = true, IgnoreSpam = true;
    int DeletedId = 0, SpamId = 0;
    // The date filter: only rows sent from DateFrom through DateTo (both
    // bound as date-time parameters) when DateFiltered.
    bool DateFiltered = false;
    TDateTime DateFrom = 0, DateTo = 0;
};
std::vector<TMailNodeData> LoadMailRows(Tdm& Module, const TMailListQuery& Query);
// The row of one message id (false when it is gone).
bool LoadMailRow(Tdm& Module, int MessageId, TMailNodeData& Row);

}  // namespace mail
