// The contacts list read a page at a time, for a list of many contacts: the
// rows come through the case-blind File As index of the local engine, so the
// first screenful is read without reading, copying and sorting every row,
// and each further page continues where the last ended. The rows come in
// the order the eager load ends in (ReadContactList, then the header's
// ascending sort on File As): File As with case ignored, equal names NULL
// first, then with case counted, then by id. A page always ends at the end
// of a group of equal names, so that the group's order is settled within it.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/contacts/window/contact_entries.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class TVelmDB;
class TVelmDBTable;

struct TContactPagesLost : std::runtime_error {
    TContactPagesLost() : std::runtime_error("The contacts list changed while it was being read.") {}
};

class TContactListPages {
public:
    // Folders empty: every contact; otherwise the contacts of those folders.
    TContactListPages(TVelmDB& Database, std::vector<int> Folders, TDateTime Today, bool ReadPictures);
    ~TContactListPages();
    TContactListPages(const TContactListPages&) = delete;
    TContactListPages& operator=(const TContactListPages&) = delete;

    // Whether the pages can be read from Database: a local file whose
    // Contacts table has the index and every column the list reads.
    static bool Available(TVelmDB& Database);

    // Opens the index and reads the first page. The engine's errors reach
    // the caller.
    TContactListRead Open(int Rows);
    // At least Rows further entries (fewer at the end), and the rest of
    // the last one's group of equal names. A table closed meanwhile (the
    // database was compacted or repaired) is opened again and read on
    // after the last row read; when that row is no longer where it was,
    // TContactPagesLost is thrown and the list must be read anew.
    TContactListRead Read(int Rows);
    // Every entry not read yet.
    TContactListRead ReadRest();
    bool AtEnd() const { return FAtEnd && !FPending; }
    // The rows read from the table so far, those of other folders included.
    int64_t RowsScanned() const { return FScanned; }

private:
    struct TRow {
        std::unique_ptr<TContactNodeData> Entry;
        QByteArray Picture;
        bool Unnamed = false;
    };
    // The next row of the listed folders, or none at the end.
    bool next(TRow& Row);
    // Opens the table on the name index at its first row.
    void openTable();
    // The table closed by a disconnect opened again after the last row
    // visited; False when that row is not there.
    bool reopen();
    void settleGroup(std::vector<TRow>& Rows, size_t From) const;

    TVelmDB& FDatabase;
    std::set<int> FFolders;
    TDateTime FToday;
    bool FReadPictures;
    std::unique_ptr<TVelmDBTable> FTable;
    std::string FIndex;
    int FLastVisitedId = 0;
    std::unique_ptr<TRow> FPending;
    bool FAtEnd = false;
    int64_t FScanned = 0;
};
