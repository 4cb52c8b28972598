// The older engine's table as a dataset: its indexes as IndexDefs, the
// choice of the current index, the key comparison and the key searches in
// an index's array and in the visible records list, and the progress of an
// index rebuild.
#include "legacy/dataset/session_lock.h"
#include "legacy/dataset/table.h"

#include "engine/base/byte_order.h"
#include "base/codepage/codepage.h"
#include "legacy/storage/legacy_errors.h"
#include "base/dataset/name_compare.h"

#include <cmath>
#include <mutex>

namespace ruv::legacy {

namespace {

// Turns a table's index headers into IndexDefs, picks the current index and finds keys or record
// ids under it. IndexDefs are added in header order, so one number serves both lists, and
// currentIndex_ is such a number. Switching the index on an active dataset rebuilds the visible
// list, then moves the cursor back to the record it was on. A key search takes a probe's position
// and settles it to the first or last equal entry, either in an index's own array or in the
// visible list. The session lock is taken by the calls that switch or search, while the small
// helpers rely on their caller. Rebuild progress goes to the dataset's own handler or, without
// one, to a process-wide window hook.
std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

TBuildIndexesWindowHook& Hook()
{
    static TBuildIndexesWindowHook hook;
    return hook;
}

// Besides accepting every key field, this function's address is the mark by which IndexFieldsText
// knows to include the record id.
bool AnyKeyField(const IndexHeaderType&, int32_t) { return true; }
bool NonIdKeyField(const IndexHeaderType& index, int32_t k) { return index.FieldNumbers[static_cast<size_t>(k)] >= 0; }
bool CaseInsensitiveKeyField(const IndexHeaderType& index, int32_t k) { return index.CaseBit(k); }
bool DescendingKeyField(const IndexHeaderType& index, int32_t k) { return !index.Ascending(k); }

bool IsTextType(uint8_t type) { return type == kFtString || type == kFtWideString; }

// The settling of a key search: from the probe's position q over count
// entries to the first (or, with last, the last) equal entry, the
// insertion point, or -1.
int32_t SettleKeyPosition(int32_t q, int32_t count, bool exact, bool last,
                          const std::function<int32_t(int32_t)>& compareAt)
{
    // Inexact searches clamp to an existing entry. Over 10, 20, 30, 40 the key 5 gives 0, 25 gives
    // 2, and 45 gives 3, the last entry rather than one past it; exact searches give -1 for all
    // three. With count 0, a q of 0 yields count - 1, which is -1 even when inexact.
    if (q < 0)
        return exact ? -1 : 0;
    if (q >= count)
        return exact ? -1 : count - 1;
    if (compareAt(q) != 0)
        return exact ? -1 : q;
    // The probe may land anywhere in a run of equal keys, so the run is walked one entry at a time
    // to its end. In NULL, NULL, 5, 5, 5, 7 the key 5 settles at 2, or at 4 with last. The bounds
    // are tested before compareAt, which therefore never gets a position outside the list.
    const int32_t d = last ? 1 : -1;
    while (q + d >= 0 && q + d < count && compareAt(q + d) == 0)
        q += d;
    return q;
}

}  // namespace

void SetBuildIndexesWindowHook(TBuildIndexesWindowHook hook)
{
    std::lock_guard guard(HookLock());
    Hook() = std::move(hook);
}

const TBuildIndexesWindowHook& BuildIndexesWindowHook()
{
    std::lock_guard guard(HookLock());
    return Hook();
}

// Joins the names of the key fields that take accepts, in key order, with semicolons. For a
// descending index over field N and the record id id1, AnyKeyField gives "N;id1" and NonIdKeyField
// gives "N". Names are converted from the table's ANSI text to UTF-8.
std::string TvelmDataset::IndexFieldsText(const IndexHeaderType& index,
                                          bool (*take)(const IndexHeaderType&, int32_t)) const
{
    const TvelmDataManager& table = *Table();
    const bool all = take == &AnyKeyField;
    std::string text;
    for (int32_t k = 0; k < index.FieldCount; ++k) {
        // A negative field number stands for the record id, which has no entry in FieldHeaders;
        // its name comes from the table header.
        const int32_t fieldNo = index.FieldNumbers[static_cast<size_t>(k)];
        // The record id is named among the key fields only.
        if ((fieldNo < 0 && !all) || !take(index, k))
            continue;
        const std::string& name =
            fieldNo < 0 ? table.Header().IdFieldName : table.FieldHeaders()[static_cast<size_t>(fieldNo)].Name;
        text += (text.empty() ? "" : ";") + ansiToUtf8(name);
    }
    return text;
}

void TvelmDataset::BuildIndexDefs()
{
    // Cleared before the table is looked at, so without an open table the list ends up empty and
    // is not marked updated.
    IndexDefs().Clear();
    TvelmDataManager* table = Table();
    if (table == nullptr)
        return;
    for (int32_t i = 0; i < table->IndexCount(); ++i) {
        const IndexHeaderType& index = table->Index(i);
        TIndexOptions options = 0;
        if (index.Options & kIxPrimary)
            options |= ixPrimary;
        if (index.Options & kIxUnique)
            options |= ixUnique;
        if (index.Descending != 0)
            options |= ixDescending;
        if (index.CaseInsensitive != 0)
            options |= ixCaseInsensitive;
        TIndexDef& def = IndexDefs().Add(ansiToUtf8(index.Name), IndexFieldsText(index, &AnyKeyField), options);
        def.CaseInsFields = IndexFieldsText(index, &CaseInsensitiveKeyField);
        def.DescFields = IndexFieldsText(index, &DescendingKeyField);
    }
    // Marked only after the whole loop, so an exception on the way does not leave a partial list
    // flagged as current.
    IndexDefs().SetUpdated(true);
}

// Works on a closed table too: the connection is opened just for reading the headers and closed
// again on success and on failure alike. A table that was already open stays open.
void TvelmDataset::UpdateIndexDefs()
{
    TSessionLockGuard lock(connection_.Session());
    if (Table() != nullptr) {
        BuildIndexDefs();
        return;
    }
    if (connection_.Open() != 0)
        throw ELegacyError("TvelmDataset.OpenTable - error.");
    try {
        BuildIndexDefs();
    } catch (...) {
        connection_.Close();
        throw;
    }
    connection_.Close();
}

// Needs an open table, and filled IndexDefs when choosing by fields. An index name takes
// precedence over field names, and with neither set index 0 is used.
void TvelmDataset::ChooseIndex()
{
    TvelmDataManager& table = *Table();
    if (!indexName_.empty()) {
        const int32_t found = table.FindIndex(utf8ToAnsi(indexName_));
        if (found < 0)
            throw ELegacyError("TvelmDataSet.InternalOpen - Invalid index name '" + indexName_ + "'");
        currentIndex_ = found;
        return;
    }
    if (!indexFieldNames_.empty()) {
        // The index whose field list is the one asked for.
        const std::vector<std::string> wanted = SplitFieldNames(indexFieldNames_);
        for (int32_t i = 0; i < IndexDefs().Count(); ++i) {
            const std::vector<std::string> have = SplitFieldNames(IndexDefs()[i].Fields);
            // The whole list must agree in length and order, so "N" does not choose an index over
            // "N;id1". FindIndexForFields is looser and accepts leading fields.
            bool same = have.size() == wanted.size();
            for (size_t k = 0; k < wanted.size() && same; ++k)
                same = SameName(have[k], wanted[k]);
            if (same) {
                currentIndex_ = i;
                return;
            }
        }
        throw ELegacyError("TvelmDataSet.InternalOpen - Invalid index field names '" + indexFieldNames_ + "'");
    }
    currentIndex_ = 0;
}

void TvelmDataset::FollowActiveRecord()
{
    // While the visible list is held, FindPositionById would throw, so the cursor is left alone
    // until the list is released.
    if (!Active() || VisibleListHeld())
        return;
    // The record is recognised by its id, stored in the buffer right after the stored record,
    // because its old position means nothing in a rebuilt list. If the id is no longer listed, the
    // cursor goes to the first record.
    TRecordBuffer active = ActiveBuffer();
    const int32_t position =
        active != nullptr && !visible_.empty() ? FindPositionById(LoadInt32LE(active + StoredRecordSize())) : -1;
    if (position < 0) {
        First();
        return;
    }
    position_ = position;
    Resync(0);
}

// A number of -1 means search by name; with other numbers the name is ignored. All checks come
// before currentIndex_ is assigned, so a failed call keeps the current index.
void TvelmDataset::OpenIndex(const std::string& name, int32_t number)
{
    TSessionLockGuard lock(connection_.Session());
    TvelmDataManager* table = Table();
    if (table == nullptr)
        throw ELegacyError("Error in TvelmDataSet.OpenIndex - table is not opened.");
    if (table->IndexCount() == 0)
        throw ELegacyError("Error in TvelmDataSet.OpenIndex - empty index header list.");
    if (number == -1) {
        number = table->FindIndex(utf8ToAnsi(name));
        if (number < 0)
            throw ELegacyError("Error in TvelmDataSet.OpenIndex - index \"" + name + "\" not found!");
    } else if (number < 0 || number >= table->IndexCount()) {
        throw ELegacyError("Error in TvelmDataSet.OpenIndex - index number \"" + std::to_string(number) +
                           "\" not found!");
    }
    currentIndex_ = number;
    // With the list held only the number changes here; whoever holds the list has to release it
    // and then call FollowActiveRecord.
    if (Active() && !VisibleListHeld()) {
        // The master condition follows the new index's key fields.
        if (HasMasterLink())
            BuildMasterCondition(masterLink_->Fields());
        BuildVisibleList();
        FollowActiveRecord();
    }
}

void TvelmDataset::ResetIndex()
{
    TSessionLockGuard lock(connection_.Session());
    currentIndex_ = 0;
    if (Table() == nullptr)
        return;
    BuildVisibleList();
    if (Active() && !VisibleListHeld())
        FollowActiveRecord();
}

// The index name and the index field names exclude each other, so setting one clears the other.
// Without an open table the name is only stored, for ChooseIndex to read.
void TvelmDataset::SetIndexName(const std::string& name)
{
    TSessionLockGuard lock(connection_.Session());
    indexName_ = name;
    indexFieldNames_.clear();
    TvelmDataManager* table = Table();
    if (table == nullptr)
        return;
    // Naming the current index again, in whatever letter case, does no rebuild and leaves the
    // cursor where it is.
    if (table->IndexCount() > 0 && SameName(ansiToUtf8(table->Index(currentIndex_).Name), name))
        return;
    if (Active())
        CheckBrowseMode();
    if (name.empty()) {
        ResetIndex();
        return;
    }
    // Index 0 and then the named one: the list is built once, at the end.
    HoldVisibleList();
    try {
        ResetIndex();
        OpenIndex(name, -1);
    } catch (...) {
        // ResetIndex has already run and OpenIndex changes nothing when it fails, so index 0 is
        // current here. The hold must end before FollowActiveRecord, which returns at once on a
        // held list.
        ReleaseVisibleList(false);
        FollowActiveRecord();
        throw;
    }
    ReleaseVisibleList(false);
    FollowActiveRecord();
}

void TvelmDataset::SetIndexFieldNames(const std::string& names)
{
    TSessionLockGuard lock(connection_.Session());
    indexFieldNames_ = names;
    indexName_.clear();
    if (Table() == nullptr)
        return;
    if (Active())
        CheckBrowseMode();
    // The reset precedes the search, so field names that match no index raise the error with index
    // 0 current. Empty names simply stay on index 0.
    ResetIndex();
    if (names.empty())
        return;
    const int32_t found = FindIndexForFields(names, "*", true);
    if (found < 0)
        throw ELegacyError("Index for fields \"" + names + "\" does not exist.");
    OpenIndex("", found);
}

// Returns the lowest-numbered index whose leading key fields are the wanted ones, or -1. A
// descFields of "*" accepts any direction; other text must equal the index's whole list of
// descending fields, in the same order and letter case, with the record id left out.
int32_t TvelmDataset::FindIndexForFields(const std::string& fields, const std::string& descFields, bool caseSensitive)
{
    TSessionLockGuard lock(connection_.Session());
    TvelmDataManager* table = Table();
    const std::vector<std::string> wanted = SplitFieldNames(fields);
    if (table == nullptr || wanted.empty())
        return -1;
    for (int32_t i = 0; i < table->IndexCount() && i < IndexDefs().Count(); ++i) {
        const IndexHeaderType& index = table->Index(i);
        const TIndexDef& def = IndexDefs()[i];
        const std::vector<std::string> have = SplitFieldNames(def.Fields);
        if (have.size() < wanted.size())
            continue;
        bool same = true;
        bool allText = true;
        for (size_t k = 0; k < wanted.size() && same; ++k) {
            same = SameName(have[k], wanted[k]);
            const int32_t fieldNo = index.FieldNumbers[k];
            // Only the wanted fields count, and a record id among them makes this false.
            allText = allText && fieldNo >= 0 &&
                      IsTextType(table->FieldHeaders()[static_cast<size_t>(fieldNo)].Type);
        }
        if (!same)
            continue;
        // Letter case matters only when all wanted fields are text. An index is skipped when its
        // case-insensitive flag equals caseSensitive, meaning the two disagree: a case-insensitive
        // index over T is found with false and passed over with true. For an integer field the
        // argument has no effect.
        if (allText && ((def.Options & ixCaseInsensitive) != 0) == caseSensitive)
            continue;
        // A descending index sorts every field descending, whatever its
        // DescFields say.
        if (descFields != "*" && descFields != ((def.Options & ixDescending) != 0
                                                    ? IndexFieldsText(index, &NonIdKeyField)
                                                    : def.DescFields))
            continue;
        return i;
    }
    return -1;
}

int32_t TvelmDataset::GetIndexFieldCount() const
{
    TvelmDataManager* table = Table();
    if (table == nullptr || table->IndexCount() == 0)
        return 0;
    return table->Index(currentIndex_).FieldCount;
}

TField* TvelmDataset::GetIndexField(int32_t i)
{
    // GetIndexFieldCount is 0 without a table or without indexes, so this check also guards the
    // dereference of Table() below.
    if (i < 0 || i >= GetIndexFieldCount())
        throw ELegacyError("Error in TvelmDataSet.GetIndexField - invalid index, index = " + std::to_string(i) + ".");
    const TvelmDataManager& table = *Table();
    const int32_t fieldNo = table.Index(currentIndex_).FieldNumbers[static_cast<size_t>(i)];
    if (fieldNo < 0)
        return FieldByName(ansiToUtf8(table.Header().IdFieldName));
    // Index headers count fields from 0 and FieldNo from 1, so header field 0 is the TField whose
    // FieldNo is 1. The match goes by FieldNo, not by place in Fields().
    for (int f = 0; f < FieldCount(); ++f)
        if (Fields()[f]->FieldNo() == fieldNo + 1)
            return Fields()[f];
    throw ELegacyError("Error in TvelmDataSet.GetIndexField - no such field, FieldNo = " + std::to_string(fieldNo) +
                       ".");
}

void TvelmDataset::AssignIndexField(int32_t i, TField* source)
{
    // The value is copied (a NULL source clears the key field).
    TField* target = GetIndexField(i);
    if (source == nullptr || source->IsNull())
        target->Clear();
    else
        target->SetAsVariant(source->AsVariant());
}

bool TvelmDataset::GetIsIndexField(const TField* field)
{
    TvelmDataManager* table = Table();
    // Without the FieldNo test, a field numbered 0 would be looked up as -1 and match a record id
    // in the key.
    if (field->FieldNo() <= 0 || table == nullptr || table->IndexCount() == 0)
        return false;
    const IndexHeaderType& index = table->Index(currentIndex_);
    for (int32_t k = 0; k < index.FieldCount; ++k)
        if (index.FieldNumbers[static_cast<size_t>(k)] == field->FieldNo() - 1)
            return true;
    return false;
}

// The key is a buffer in the table's record layout, and only the first n key fields are compared.
// Under N descending plus the id, two keys with the same N and ids 1 and 2 compare as -1 with n =
// 2 and as 0 with n = 1.
int32_t TvelmDataset::CompareKeyWithRecord(const uint8_t* key, const uint8_t* record, int32_t n, int32_t indexNo)
{
    const TvelmDataManager& table = *Table();
    // A copy, since the field count is cut down next and the table's own header must keep its full
    // key.
    IndexHeaderType index = table.Index(indexNo);
    index.FieldCount = std::clamp(n, 0, index.FieldCount);
    return table.CompareRecords(index, key, record);
}

int32_t TvelmDataset::CompareKeyWithIndexEntry(const uint8_t* key, int32_t indexNo, int32_t n, int32_t position)
{
    TvelmDataManager& table = *Table();
    // The index array holds physical record numbers in key order, so the position is first turned
    // into a record number. The caller keeps the position within the array.
    const int32_t recNo = table.IndexArray(indexNo)[static_cast<size_t>(position)];
    return CompareKeyWithRecord(key, table.GetRecord(recNo), n, indexNo);
}

// The result is a position in the index's own array, not in the visible list; FindPositionById
// shows the conversion.
int32_t TvelmDataset::FindKeyInIndex(const uint8_t* key, int32_t indexNo, bool exact, bool last, int32_t n)
{
    TSessionLockGuard lock(connection_.Session());
    TvelmDataManager& table = *Table();
    const auto count = static_cast<int32_t>(table.IndexArray(indexNo).size());
    const auto compareAt = [&](int32_t p) { return CompareKeyWithIndexEntry(key, indexNo, n, p); };
    return SettleKeyPosition(ProbeKeyPosition(count, compareAt), count, exact, last, compareAt);
}

int32_t TvelmDataset::FindKeyInVisibleList(const uint8_t* key, int32_t n, bool exact, bool last)
{
    TSessionLockGuard lock(connection_.Session());
    TvelmDataManager& table = *Table();
    const auto count = static_cast<int32_t>(visible_.size());
    const auto compareAt = [&](int32_t p) {
        // The visible list follows the current index's order, so the key has to be compared by
        // that index and no other.
        return CompareKeyWithRecord(key, table.GetRecord(visible_[static_cast<size_t>(p)]), n, currentIndex_);
    };
    return SettleKeyPosition(ProbeKeyPosition(count, compareAt), count, exact, last, compareAt);
}

// Gives the record's position in the visible list or, with rawPosition, in index 0's array; -1 if
// the id is not found. Throws while the visible list is held.
int32_t TvelmDataset::FindPositionById(int32_t id, bool searchIndex0, bool rawPosition)
{
    TSessionLockGuard lock(connection_.Session());
    if (!Editing())
        CheckTableChanged();
    if (VisibleListHeld())
        throw OTblException(kErrVisibleRecordsList, Name());
    TvelmDataManager* table = Table();
    if (table == nullptr || table->IndexCount() == 0)
        return -1;
    const IndexHeaderType& byId = table->Index(0);
    if (byId.FieldCount < 1 || byId.FieldNumbers[0] != -1) {
        // Index 0 does not order by the id (a damaged file): a walk.
        for (int32_t recNo = 0; recNo < table->RecordCount(); ++recNo)
            if (table->RecordId(table->GetRecord(recNo)) == id)
                return rawPosition ? -1 : FindPositionByPhysRecNo(recNo);
        return -1;
    }
    // Only the id is filled in, right after the data area. That is enough because the searches
    // below compare one key field, the id.
    std::vector<uint8_t> key(static_cast<size_t>(table->RecordSize()));
    StoreInt32LE(key.data() + table->DataSize(), id);
    const IndexHeaderType& current = table->Index(currentIndex_);
    // When the current index itself leads with the id, the visible list can be searched directly,
    // without going through index 0.
    const bool currentById = current.FieldCount >= 1 && current.FieldNumbers[0] == -1;
    if (!currentById || searchIndex0 || rawPosition) {
        const int32_t p = FindKeyInIndex(key.data(), 0, true, true, 1);
        if (p < 0 || rawPosition)
            return p;
        // Goes from index 0's position to a record number and then to the visible position. With
        // records N = 30, 10, 40, 20 and ids 1 to 4 listed by N, id 1 is at position 0 in index 0,
        // is record 0, and is visible at position 2.
        return FindPositionByPhysRecNo(table->IndexArray(0)[static_cast<size_t>(p)]);
    }
    return FindKeyInVisibleList(key.data(), 1, true, true);
}

void TvelmDataset::PrepareIndex(int32_t indexNo)
{
    TSessionLockGuard lock(connection_.Session());
    if (Table() != nullptr)
        Table()->BuildIndex(indexNo);
}

// An inactive dataset answers with the stored setting; an active one is judged by its refreshed
// index definitions.
bool TvelmDataset::AutoIndexes()
{
    if (!Active())
        return autoIndexes_;
    UpdateIndexDefs();
    int32_t automatic = 0;
    // Searching backwards from position 0 tests the first character only, so an '@' later in the
    // name does not count.
    for (int32_t i = 0; i < IndexDefs().Count(); ++i)
        if (IndexDefs()[i].Name.rfind('@', 0) == 0)
            ++automatic;
    // A single index with the '@' prefix is not enough; it takes at least two.
    return automatic > 1;
}

// A handler on the dataset replaces both the window hook and the disabling of controls. Otherwise
// controls are disabled from start to finish, even with no hook set. If start and finish are both
// true, the call is treated as a start.
void TvelmDataset::DoBuildIndexesProgress(bool start, bool finish, double percent)
{
    if (OnBuildIndexesProgress) {
        OnBuildIndexesProgress(*this, percent, start, finish);
        return;
    }
    const TBuildIndexesWindowHook hook = BuildIndexesWindowHook();
    // In the default rounding mode halves go to the even number: 12.5 becomes 12 and 13.5 becomes
    // 14.
    const auto rounded = static_cast<int32_t>(std::nearbyint(percent));
    if (start) {
        // The flag keeps the calls paired: a repeated start does not disable twice, and a finish
        // without a start does not enable controls that were disabled elsewhere.
        if (!progressDisabledControls_) {
            DisableControls();
            progressDisabledControls_ = true;
        }
        if (hook)
            hook(TIndexProgress::Start, TableName(), rounded);
        return;
    }
    if (hook)
        hook(finish ? TIndexProgress::Finish : TIndexProgress::Progress, TableName(), rounded);
    if (finish && progressDisabledControls_) {
        progressDisabledControls_ = false;
        EnableControls();
    }
}

}  // namespace ruv::legacy
