// The contacts list a page at a time (see contact_list_pages.h).
#include "sections/contacts/window/contact_list_pages.h"

#include "base/dataset/streams.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/collation/collation.h"
#include "engine/components/table.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_list_statement.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Reads the contacts in pages through the local table's case-insensitive File As index, so the
// whole list need not be sorted first. Open positions the table, next walks its records and passes
// over unwanted folders, and Read collects rows into a page. The index leaves names that differ
// only in case unsettled, so a page ends only between groups of equal names and settleGroup orders
// each group. FPending carries a row already read into the next page; FScanned and FLastVisitedId
// let reopen find the place again after the table was closed.
int compareWithCase(const QString& A, const QString& B)
{
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), false);
}

}  // namespace

TContactListPages::TContactListPages(TVelmDB& Database, std::vector<int> Folders, TDateTime Today,
                                     bool ReadPictures)
    : FDatabase(Database), FFolders(Folders.begin(), Folders.end()), FToday(Today), FReadPictures(ReadPictures)
{
}

TContactListPages::~TContactListPages() = default;

bool TContactListPages::Available(TVelmDB& Database) { return Database.Kind() == dbkLocal; }

void TContactListPages::openTable()
{
    if (!FTable) {
        FTable = std::make_unique<TVelmDBTable>(&FDatabase, false, "Contacts");
        FTable->CreateLocalTable();
    }
    FTable->SetActive(true);
    ruv::TRUVTable* table = FTable->EngineTable();
    if (FIndex.empty()) {
        // A single missing column clears complete; the index is then not looked up and the empty
        // FIndex leads to the exception. Once found, the name is kept, so reopening skips these
        // checks.
        bool complete = table != nullptr;
        ContactListColumns(
            [&](const std::string& Name) {
                complete = complete && FTable->FieldExists(Name);
                return true;
            },
            FReadPictures);
        FIndex = complete ? table->FindIndexOfFields({"FileAs"}, {"ASC"}, {"NO_CASE"}) : std::string();
        if (FIndex.empty()) {
            FTable.reset();
            throw std::runtime_error(
                "The contacts cannot be read in pages: the table lacks the File As index or a column.");
        }
    }
    // The index is chosen before First, because it decides which record comes first.
    table->SetIndexName(FIndex);
    table->First();
    FAtEnd = table->Eof();
}

TContactListRead TContactListPages::Open(int Rows)
{
    openTable();
    return Read(Rows);
}

bool TContactListPages::reopen()
{
    openTable();
    ruv::TRUVTable* table = FTable->EngineTable();
    // First already stands on record 1, so after 120 visited records a move of 119 reaches the
    // last one visited.
    if (FScanned > 1)
        table->MoveBy(int(FScanned - 1));
    // A different id here means that records before this place have changed, so the count no
    // longer leads to the right one.
    if (table->Eof() || FTable->GetAsInteger("id") != FLastVisitedId)
        return false;
    // The last visited record was already dealt with, so reading goes on after it.
    table->Next();
    FAtEnd = table->Eof();
    return true;
}

bool TContactListPages::next(TRow& Row)
{
    // The row held back by the previous page comes first, even when the table itself is at its
    // end.
    if (FPending) {
        Row = std::move(*FPending);
        FPending.reset();
        return true;
    }
    if (FTable && !FAtEnd && !FTable->GetActive() && !reopen()) {
        // With the table dropped and the end marked, later calls return false instead of trying to
        // reopen again.
        FTable.reset();
        FAtEnd = true;
        throw TContactPagesLost();
    }
    ruv::TRUVTable* table = FTable ? FTable->EngineTable() : nullptr;
    while (table && !FAtEnd) {
        // Counted before the folder test: reopen moves over all records of the index, including
        // those not listed.
        ++FScanned;
        FLastVisitedId = FTable->GetAsInteger("id");
        // An empty folder set lists every folder.
        const bool listed = FFolders.empty() || FFolders.count(FTable->GetAsInteger("Folder")) > 0;
        if (listed) {
            Row.Entry = std::make_unique<TContactNodeData>(ReadContactEntry(*FTable, FToday));
            Row.Unnamed = table->FieldByName("FileAs")->IsNull();
            Row.Picture.clear();
            if (FReadPictures)
                if (std::unique_ptr<TStream> stream = FTable->CreateBlobStream("ContactImage", TBlobStreamMode::bmRead)) {
                    const std::vector<uint8_t> all = stream->ReadAll();
                    Row.Picture = QByteArray(reinterpret_cast<const char*>(all.data()), qsizetype(all.size()));
                }
        }
        // Steps on before returning, so FAtEnd already tells whether a record follows the row just
        // handed out.
        table->Next();
        FAtEnd = table->Eof();
        if (listed)
            return true;
    }
    return false;
}

// Rows From.. end are names equal with case ignored: NULL names first,
// then with case counted, then by id, as the eager load leaves them.
void TContactListPages::settleGroup(std::vector<TRow>& Rows, size_t From) const
{
    if (Rows.size() - From < 2)
        return;
    // The id decides between equal names, so the unstable std::sort is enough: two contacts "Anna"
    // with ids 9 and 4 come out as 4, 9.
    std::sort(Rows.begin() + std::ptrdiff_t(From), Rows.end(), [](const TRow& A, const TRow& B) {
        if (A.Unnamed != B.Unnamed)
            return A.Unnamed;
        if (!A.Unnamed) {
            const int order = compareWithCase(A.Entry->FileAs, B.Entry->FileAs);
            if (order != 0)
                return order < 0;
        }
        return A.Entry->Id < B.Entry->Id;
    });
}

TContactListRead TContactListPages::Read(int Rows)
{
    std::vector<TRow> rows;
    size_t groupStart = 0;
    TRow row;
    while (next(row)) {
        if (!rows.empty() && CompareContactText(rows.back().Entry->DisplayName, row.Entry->DisplayName) != 0) {
            settleGroup(rows, groupStart);
            // Rows is a minimum while records last, not a limit: asked for 50 when rows 49 to 53
            // share a name, the page holds 53 and row 54 is held back.
            if (int(rows.size()) >= Rows) {
                FPending = std::make_unique<TRow>(std::move(row));
                break;
            }
            groupStart = rows.size();
        }
        rows.push_back(std::move(row));
        row = TRow();
    }
    // At the end of the table no change of name has closed the last group, so it is settled here.
    // When a row is pending, that was done before the break.
    if (!FPending)
        settleGroup(rows, groupStart);
    TContactListRead read;
    read.Entries.reserve(rows.size());
    for (TRow& each : rows) {
        read.Entries.push_back(std::move(each.Entry));
        if (FReadPictures)
            read.Pictures.push_back(std::move(each.Picture));
    }
    if (AtEnd())
        FTable.reset();
    return read;
}

// No page reaches this size, so the loop runs to the end of the table and holds no row back.
TContactListRead TContactListPages::ReadRest() { return Read(std::numeric_limits<int>::max()); }
