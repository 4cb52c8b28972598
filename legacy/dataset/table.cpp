// The older engine's table as a dataset (reading).
#include "legacy/dataset/table.h"

#include "engine/base/byte_order.h"
#include "base/codepage/codepage.h"
#include "legacy/dataset/session_lock.h"
#include "legacy/storage/plain_files.h"
#include "legacy/storage/legacy_errors.h"
#include "base/dataset/name_compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruv::legacy {

namespace {

// Milliseconds in one day. Native date-times count milliseconds, so dividing by this and
// truncating gives the day number, which is how GetFieldData and SetFieldData test for an absent
// date.
constexpr double kMillisecondsPerDay = 86400000.0;

using TDatasetLock = TSessionLockGuard;

// Strips blanks, tabs and line ends from both ends. Text made of nothing else gives an empty
// string, which SplitFieldNames relies on to drop empty pieces.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The field definition type of a stored field. The dataset layer has no
// BCD field yet: such a field shows its stored bytes as a byte field.
TFieldType FieldDefType(const TFieldHeader& header)
{
    return header.Type == kFtBCD ? ftBytes : static_cast<TFieldType>(header.Type);
}

// The field definition size of a stored field.
int FieldDefSize(const TFieldHeader& header)
{
    // The definition size leaves out the terminator that is part of the stored size: one byte for
    // a string, two for a wide string. A string stored in 21 bytes is defined with size 20. Types
    // outside this list are defined with size 0.
    switch (header.Type) {
    case kFtString: return header.Size - 1;
    case kFtWideString: return header.Size - 2;
    case kFtBytes:
    case kFtBCD: return header.Size;
    default: return 0;
    }
}

}  // namespace

// Cuts the list at each comma or semicolon, trims the pieces and drops the empty ones, so " a;
// b,,c" gives "a", "b", "c". Order and duplicates are kept.
std::vector<std::string> SplitFieldNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The bound includes the text's size, because after a trailing separator start equals it. For
    // "a;" the second pass starts at 2, finds an empty piece and ends.
    while (start <= text.size()) {
        const size_t end = text.find_first_of(",;", start);
        const std::string name = Trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!name.empty())
            names.push_back(name);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return names;
}

// Copies the definitions with their names turned from UTF-8 to the ANSI code page in which the
// stored names are held; InternalInitFieldDefs converts the other way. The results are appended,
// so the caller passes empty lists.
void AnsiDefinitions(const TFieldDefs& fieldDefs, const TIndexDefs& indexDefs, TFieldDefs& fields,
                     TIndexDefs& indexes)
{
    for (int d = 0; d < fieldDefs.Count(); ++d) {
        const TFieldDef& def = fieldDefs[d];
        fields.Add(utf8ToAnsi(def.Name), def.DataType, def.Size, def.Required);
    }
    for (int d = 0; d < indexDefs.Count(); ++d) {
        const TIndexDef& def = indexDefs[d];
        TIndexDef& made = indexes.Add(utf8ToAnsi(def.Name), utf8ToAnsi(def.Fields), def.Options);
        // These two lists are not arguments of Add and are set on the index it returns. Without
        // them the index would lose its case-insensitive and descending fields.
        made.CaseInsFields = utf8ToAnsi(def.CaseInsFields);
        made.DescFields = utf8ToAnsi(def.DescFields);
    }
}

// Splits a date-time into a day number and the milliseconds of that day, then returns the part the
// type stores. The value 1.25 is day 693595 and 21600000 ms: a date gives 693595, a time 21600000,
// and other types 693595 * 86400000 + 21600000 = 59926629600000.
double DateTimeToNative(uint8_t typeCode, double value)
{
    // Day 1 of the time stamp is 1 January of year 1; day 0 of a date-time
    // is 30 December 1899, day 693594 of the time stamp.
    constexpr int64_t kDateDelta = 693594;
    const double whole = std::floor(value);
    const auto day = static_cast<int64_t>(whole) + kDateDelta;
    const auto milliseconds = static_cast<int64_t>(std::llround((value - whole) * kMillisecondsPerDay));
    switch (typeCode) {
    case kFtDate: return static_cast<double>(day);
    case kFtTime: return static_cast<double>(milliseconds);
    default: return static_cast<double>(day) * kMillisecondsPerDay + static_cast<double>(milliseconds);
    }
}

// The parsers and the master link keep working on this object, and the callbacks capture its
// address, so a dataset must stay at one place in memory for its whole life.
TvelmDataset::TvelmDataset(TComponent* owner)
    : TDataSet(owner),
      filterParser_(std::make_unique<TSearchParser>(*static_cast<TSearchTarget*>(this))),
      findParser_(std::make_unique<TSearchParser>(*static_cast<TSearchTarget*>(this))),
      masterParser_(std::make_unique<TSearchParser>(*static_cast<TSearchTarget*>(this))),
      masterLink_(std::make_unique<TvelmMasterDataLink>(*this))
{
    // Whole values: a master "Sm" is not the master of "Smith".
    masterParser_->Options = kSearchNoPartial;
    masterLink_->OnMasterChange = [this] { MasterChanged(); };
    masterLink_->OnMasterDisable = [this] { MasterDisabled(); };
    // A database that closes closes its open tables as datasets.
    connection_.OnCloseDataset = [this] { Close(); };
    // Translates the engine's progress stage into the two flags of the dataset's event. A stage
    // that is neither start nor finish arrives with both flags false and just the percentage.
    connection_.OnIndexesProgress = [this](TIndexProgress stage, int32_t percent) {
        DoBuildIndexesProgress(stage == TIndexProgress::Start, stage == TIndexProgress::Finish, percent);
    };
}

TvelmDataset::~TvelmDataset()
{
    // Closing must happen here, while the overrides of this class can still be reached; in the
    // base destructor a virtual call would no longer arrive at InternalClose. Exceptions are
    // swallowed because one leaving a destructor ends the program.
    try {
        Close();
    } catch (...) {
    }
}

void TvelmDataset::SetTableName(const std::string& name)
{
    // An unchanged name returns before the inactive check, so assigning the same name to an open
    // table is accepted. SetSessionName has no such shortcut.
    if (name == connection_.TableName)
        return;
    CheckInactive();
    connection_.TableName = name;
    DataEvent(TDataEvent::deLayoutChange);
}

void TvelmDataset::SetSessionName(const std::string& name)
{
    CheckInactive();
    connection_.SessionName = name;
    DataEvent(TDataEvent::dePropertyChange);
}

void TvelmDataset::SetDatabaseName(const std::string& name)
{
    // The table closes; a database name replaces the file name.
    Close();
    // An empty name leaves the file name alone. Clearing one property therefore does not undo the
    // other, and of the two the last non-empty one set wins.
    if (!name.empty())
        connection_.DatabaseFileName.clear();
    connection_.DatabaseName = name;
}

void TvelmDataset::SetDatabaseFileName(const std::string& name)
{
    Close();
    if (!name.empty())
        connection_.DatabaseName.clear();
    connection_.DatabaseFileName = name;
}

void TvelmDataset::SetReadOnly(bool value)
{
    // An open table is closed and stays closed: the caller has to open it again to work in the new
    // mode.
    if (Table() != nullptr)
        Close();
    connection_.TableReadOnly = value;
}

void TvelmDataset::SetExclusive(bool value)
{
    CheckInactive();
    exclusive_ = value;
}

// While a table is open its file header answers; otherwise the property value does, which
// CreateTable will use. The setter ignores values given while a table is open. BLOBCompression
// follows the same scheme.
int32_t TvelmDataset::BLOBBlockSize() const
{
    return Table() != nullptr ? Table()->BlobFileHeader().BlockSize : blobBlockSize_;
}

void TvelmDataset::SetBLOBBlockSize(int32_t value)
{
    if (Table() == nullptr)
        blobBlockSize_ = value;
}

uint8_t TvelmDataset::BLOBCompression() const
{
    return Table() != nullptr ? Table()->Header().CompressionMode : blobCompression_;
}

void TvelmDataset::SetBLOBCompression(uint8_t value)
{
    if (Table() == nullptr)
        blobCompression_ = value;
}

bool TvelmDataset::Encrypted() const { return Table() != nullptr ? Table()->Encrypted() : encrypted_; }

bool TvelmDataset::Exists()
{
    if (Active())
        return true;
    // The store is asked for name.dat; the table is not opened (a writable
    // open would convert an old table).
    TvelmSession* session = TvelmSessionList::Instance().GetSession(SessionName());
    TSessionLock lock(*session);
    // These checks come before OpenDatabase, so that asking about a table in a missing database
    // answers false. A database known to the session is tried first, then the file name, and last
    // a database name that is itself a directory.
    if (TvelmDatabase* known = session->FindDatabaseFor(DatabaseName(), nullptr)) {
        if (!known->Connected() && !known->Exists())
            return false;
    } else if (!DatabaseFileName().empty()) {
        if (!RegularFileExists(DatabaseFileName()))
            return false;
    } else if (DatabaseName().empty() || !IsDirectoryName(DatabaseName()) || !DirExists(DatabaseName())) {
        return false;
    }
    // Each successful OpenDatabase here is matched by one CloseDatabase, on the normal path and in
    // the handler. A new return between the two would leave the database open.
    TvelmDatabase* database = session->OpenDatabase(DatabaseName(), DatabaseFileName(), nullptr);
    bool exists = false;
    try {
        TvelmDatabaseManager* manager = database->Handle();
        // The store asked must be the one the table would live in: memory for an in-memory table
        // without a database file, otherwise mode 2 if the manager works on a single file and 1 if
        // not.
        const bool inMemory = InMemory() && DatabaseFileName().empty();
        TAbstractPlainFileSystem* store =
            manager == nullptr ? nullptr
                               : manager->GetFileSystem(inMemory ? kTableStoreMemory : (manager->SingleFile() ? 2 : 1));
        exists = store != nullptr && store->FileExists(TableName() + ".dat");
    } catch (...) {
        session->CloseDatabase(database);
        throw;
    }
    session->CloseDatabase(database);
    return exists;
}

// Replaces any table of the same name in the chosen store. The checks on state and block size come
// before the old table is deleted, so failing one of them costs no data.
void TvelmDataset::CreateTable()
{
    if (Active())
        throw ELegacyError("TvelmDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
    TSessionLockGuard lock(connection_.Session());
    // An in-memory table needs no database from the user; with both names empty it gets this one.
    // The name stays set on the connection afterwards.
    if (InMemory() && connection_.DatabaseName.empty() && connection_.DatabaseFileName.empty())
        connection_.DatabaseName = "MEMORY";
    if (blobBlockSize_ < 1)
        throw ELegacyError("TvelmDataSet.InternalCreateTable - BlobBlockSize must be > 0");
    // Data fields without a definition get one.
    for (int i = 0; i < FieldCount(); ++i) {
        // Calculated and other non-data fields are passed over, since they have no place in the
        // stored record. Definitions added here stay in FieldDefs after the call.
        TField* field = Fields()[i];
        if (field->FieldKind() != TFieldKind::fkData)
            continue;
        bool defined = false;
        for (int d = 0; d < FieldDefs().Count() && !defined; ++d)
            defined = SameName(FieldDefs()[d].Name, field->FieldName());
        if (!defined)
            FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    }
    connection_.WithIdleTable("TvelmDataSet.InternalCreateTable - Table is busy, table ", [&](TvelmDataManager& table) {
        // The store mode comes first because it decides where DeleteTable and CreateTable look.
        // Set later, the deletion would be made in whatever store was chosen before.
        table.SetFileStoreMode(InMemory() ? kTableStoreMemory : kTableStoreOwn);
        table.DeleteTable();
        table.BlobCompression = blobCompression_;
        table.BlobBlockSize = blobBlockSize_;
        table.EncryptNewTable = encrypted_;
        // At most the first 255 bytes of the password reach the engine; a longer one is cut
        // without an error.
        table.Password = Password().substr(0, 255);
        TFieldDefs fields;
        TIndexDefs indexes;
        AnsiDefinitions(FieldDefs(), IndexDefs(), fields, indexes);
        table.CreateTable(fields, indexes, 1000, autoIndexes_);
    });
}

void TvelmDataset::DeleteTable()
{
    if (Active())
        throw ELegacyError("Error in TvelmDataset.InternalDeleteTable - table is opened.");
    TSessionLockGuard lock(connection_.Session());
    connection_.WithIdleTable("TvelmDataSet.InternalDeleteTable - Table is busy, table ", [&](TvelmDataManager& table) {
        table.SetFileStoreMode(InMemory() ? kTableStoreMemory : kTableStoreOwn);
        table.DeleteTable();
    });
}

// With no table open this just stores the flag. With one open, the table is closed and opened
// again in the other store, even if the value is unchanged. Leaving memory runs in a fixed order:
// save, close, delete the memory copy, change the flag, open.
void TvelmDataset::SetInMemory(bool value)
{
    TSessionLockGuard lock(GetDBSession());
    if (Table() == nullptr) {
        connection_.TableInMemory = value;
        return;
    }
    // Worked out before anything changes, since both the save and the later deletion depend on it.
    // SaveTable needs the table open and in memory, whereas DeleteTable refuses an open one, so
    // Close has to stand between them.
    const bool leaving = InMemory() && !value;
    if (leaving)
        SaveTable();
    Close();
    // The memory copy goes (InMemory is still set, so only the memory
    // store is asked).
    if (leaving)
        DeleteTable();
    connection_.TableInMemory = value;
    Open();
}

void TvelmDataset::SaveTable()
{
    if (!Active())
        throw ELegacyError("TvelmDataset.InternalSaveTable - table is not opened.");
    if (!InMemory())
        throw ELegacyError("TvelmDataset.InternalSaveTable - table is not in in-memory mode.");
    TSessionLockGuard lock(connection_.Session());
    Table()->SaveTable();
}

void TvelmDataset::CreateTemporaryIndex(const std::string& name, const std::string& fields,
                                        const std::string& caseInsFields, const std::string& descFields)
{
    if (Table() == nullptr)
        throw ELegacyError("Error in TvelmDataset.CreateTemporaryIndex - table is not opened.");
    TSessionLockGuard lock(connection_.Session());
    // The engine compares names in the ANSI code page, so all four texts are converted, as
    // AnsiDefinitions does for a new table.
    Table()->CreateTemporaryIndex(utf8ToAnsi(name), utf8ToAnsi(fields), utf8ToAnsi(caseInsFields),
                                  utf8ToAnsi(descFields));
}

TvelmSession* TvelmDataset::GetDBSession()
{
    // The session of the connected database goes first, because it is the one really in use.
    // Before a connection exists the session is looked up by name, and an unknown name falls back
    // to the default session.
    if (connection_.Database() != nullptr && connection_.Database()->Session() != nullptr)
        return connection_.Database()->Session();
    if (TvelmSession* named = TvelmSessionList::Instance().FindSession(SessionName()))
        return named;
    return &DefaultSession();
}

void TvelmDataset::RefetchActiveRecord()
{
    if (!Active() || Table() == nullptr)
        return;
    TRecordBuffer buffer = ActiveBuffer();
    if (buffer == nullptr)
        return;
    TDatasetLock lock(connection_.Session());
    CheckTableChanged();
    // With doCheck false a record that is gone gives an error result, which is ignored here,
    // instead of an exception.
    GetRecord(buffer, TGetMode::gmCurrent, false);
}

int32_t TvelmDataset::StoredRecordSize() const { return Table() != nullptr ? Table()->RecordSize() : 0; }

// A record buffer holds the stored record, eight bytes for the bookmark, then the calculated
// fields. With a stored size of 100 the record's id is at 100 to 103, the bookmark flag at 104,
// and the calculated fields begin at 108. The offsets "+ 4" and "+ 8" throughout this code rest on
// this layout.
int32_t TvelmDataset::BufferSize() const { return StoredRecordSize() + 8 + CalcFieldsSize(); }

void TvelmDataset::InternalOpen()
{
    TDatasetLock lock(connection_.Session());
    // The connection reports failure by number and not by exception; the switch turns each number
    // into its message. Nothing of the dataset has been set up yet, so these throws need none of
    // the cleanup below.
    const int32_t result = connection_.Open();
    const std::string quoted = "\"" + connection_.TableName + "\"";
    switch (result) {
    case 0: break;
    case -1: throw ELegacyError("TvelmDataset.OpenTable - table " + quoted + " does not exist.");
    case -3: throw ELegacyError("TvelmDataset.OpenTable - invalid password.");
    case -4:
        throw ELegacyError("TvelmDataset.OpenTable - table " + quoted +
                           " does not exist or some files of table are missed or locked.");
    default: throw ELegacyError("TvelmDataset.OpenTable - error.");
    }
    // The changes while opening rebuild the list once, at the end.
    HoldVisibleList();
    // From here on a failure must undo the setup: the handler drops the hold count, unbinds and
    // destroys the fields, closes the connection and passes the exception on.
    try {
        changeStamp_ = Table()->Header().ChangeCounter;
        visible_.clear();
        position_ = -1;
        inserting_ = false;
        blobCache_.clear();
        // The cache has one slot for each stored field, blob or not, so that it can be indexed by
        // field number. A table without blobs keeps it empty, and InternalCreateBLOBStream then
        // returns null.
        if (Table()->HasBlobs())
            blobCache_.resize(Table()->FieldHeaders().size());
        InternalInitFieldDefs();
        // The order matters: definitions are read first, default fields are made from them, and
        // only existing fields can be bound.
        if (DefaultFields())
            CreateFields();
        BindFields(true);
        SetBookmarkSize(8);
        BuildIndexDefs();
        ChooseIndex();
        // Drops a condition left from an earlier opening. Without a master link the parser then
        // holds no operations and BuildVisibleList skips it.
        masterParser_->Prepare("");
        if (HasMasterLink())
            BuildMasterCondition(masterLink_->Fields());
        // Gives back the hold taken before the setup. If it was the last one, the list is built
        // now, with the index and the master condition already chosen.
        ReleaseVisibleList(false);
    } catch (...) {
        holdCount_ = 0;
        BindFields(false);
        if (DefaultFields())
            DestroyFields();
        connection_.Close();
        throw;
    }
}

// Undoes InternalOpen: fields are unbound before they are destroyed, all cursor state returns to
// its closed values, and the connection goes last. Setting the hold count to zero keeps a
// forgotten hold from blocking the list at the next opening.
void TvelmDataset::InternalClose()
{
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    ClearBlobCache();
    blobCache_.clear();
    visible_.clear();
    position_ = -1;
    holdCount_ = 0;
    inserting_ = false;
    connection_.Close();
}

void TvelmDataset::InternalInitFieldDefs()
{
    // Without an open table the definitions come from opening it once.
    const bool openedHere = Table() == nullptr;
    // A table opened just to read its definitions is closed again at the end, so the call leaves
    // the dataset as inactive as it was.
    if (openedHere && connection_.Open() != 0)
        throw ELegacyError("TvelmDataset.OpenTable - error.");
    FieldDefs().Clear();
    TvelmDataManager& table = *Table();
    for (const TFieldHeader& header : table.FieldHeaders())
        FieldDefs().Add(ansiToUtf8(header.Name), FieldDefType(header), FieldDefSize(header),
                        header.Required != 0);
    // The id field is not among the stored field headers and is added after them. Its field number
    // is thus one more than their count, and GetFieldData recognises it by exactly that.
    if (table.Header().IdKind == kIdKindAutoInc)
        FieldDefs().Add(ansiToUtf8(table.Header().IdFieldName), ftAutoInc, 0, false);
    if (openedHere)
        connection_.Close();
}

// Rebuilds the list of physical record numbers shown to the user, in the order of the current
// index. With filter marks 1,1,0,1, master marks 1,0,1,1 and index order 3,0,1,2, the combined
// marks are 1,0,0,1 and the list becomes 3,0. While the list is held, nothing happens.
void TvelmDataset::BuildVisibleList()
{
    TvelmDataManager* table = Table();
    if (table == nullptr || VisibleListHeld())
        return;
    TSessionLockGuard lock(connection_.Session());
    // The filter first: a text that cannot be parsed leaves the list.
    std::vector<uint8_t> bits;
    const bool filtering = HasActiveFilter();
    bool useBits = false;
    if (filtering) {
        // Parsing the text again is needed only when the text or its options differ from the
        // prepared ones; marking the records is done at every rebuild.
        if (filterParser_->Expression() != Filter() || filterParser_->Options != FilterOptions()) {
            filterParser_->Options = static_cast<uint8_t>(FilterOptions());
            filterParser_->Prepare(Filter());
        }
        if (!filterParser_->Operations().empty()) {
            bits = filterParser_->Parse();
            useBits = true;
        }
    }
    // The master condition (rebuilt by the master's events).
    if (HasMasterLink() && !masterParser_->Operations().empty()) {
        const std::vector<uint8_t>& master = masterParser_->Parse();
        if (useBits) {
            for (size_t i = 0; i < bits.size() && i < master.size(); ++i)
                bits[i] = static_cast<uint8_t>(bits[i] != 0 && master[i] != 0);
        } else {
            bits = master;
            useBits = true;
        }
    }
    // The cursor is an index into the old list and means nothing in the new one, so the record
    // number behind it is kept and searched for afterwards. If that record is no longer listed,
    // the position becomes -1.
    const int32_t remembered =
        position_ >= 0 && position_ < static_cast<int32_t>(visible_.size()) ? visible_[static_cast<size_t>(position_)] : -1;
    // Storing the counter here tells CheckTableChanged that the list is up to date; otherwise
    // every read would rebuild it.
    changeStamp_ = table->Header().ChangeCounter;
    ++visibleListBuilds_;
    listChanged_ = true;
    visible_.clear();
    // Records come into the list through an index alone. A table with no index gives an empty
    // list.
    if (table->IndexCount() > 0) {
        for (const int32_t recNo : table->IndexArray(currentIndex_))
            if (!useBits || (recNo >= 0 && recNo < static_cast<int32_t>(bits.size()) &&
                             bits[static_cast<size_t>(recNo)] != 0))
                visible_.push_back(recNo);
    }
    position_ = remembered >= 0 ? FindPositionByPhysRecNo(remembered) : -1;
}

void TvelmDataset::ReleaseVisibleList(bool reset)
{
    // Holds nest: after two holds the first release leaves the count at 1 and the list untouched,
    // and the second rebuilds it. A reset drops all holds at once, and the count never falls below
    // zero.
    holdCount_ = reset ? 0 : std::max(holdCount_ - 1, 0);
    if (holdCount_ == 0 && Table() != nullptr)
        BuildVisibleList();
}

// Compares the table's change counter with the one stored at the last rebuild and rebuilds the
// list if they differ. Methods that use positions call this first, since a position taken before
// it may point to another record afterwards.
void TvelmDataset::CheckTableChanged()
{
    TvelmDataManager* table = Table();
    if (table == nullptr || VisibleListHeld())
        return;
    TDatasetLock lock(connection_.Session());
    if (changeStamp_ == table->Header().ChangeCounter)
        return;
    // The records moved: the cursor follows the active record.
    TRecordBuffer active = Active() ? ActiveBuffer() : nullptr;
    BuildVisibleList();
    if (active != nullptr && !inserting_) {
        // BuildVisibleList restored the cursor by physical number, which may now belong to another
        // record. The id kept in the active buffer identifies the record itself, so its position
        // overrides that result. A record being inserted is not listed and is not looked for.
        const int32_t id = LoadInt32LE(active + StoredRecordSize());
        const int32_t position = FindPositionById(id);
        if (position >= 0)
            position_ = position;
        else
            position_ = std::min(position_, static_cast<int32_t>(visible_.size()));
    }
}

// Finds where a record stands in the list, or returns -1. A binary search by key gets close, and a
// walk outward finds the exact record. With keys 10,20,20,30 and the record at place 2 sought, the
// search stops at place 1 and the first step to the right finds it.
int32_t TvelmDataset::FindPositionByPhysRecNo(int32_t recNo)
{
    TvelmDataManager* table = Table();
    const auto count = static_cast<int32_t>(visible_.size());
    if (table == nullptr || count == 0 || recNo < 0 || recNo >= table->RecordCount())
        return -1;
    int32_t at = 0;
    if (table->IndexCount() > 0) {
        // The halving search for the first listed record whose key is not
        // below the sought record's.
        const IndexHeaderType& index = table->Index(currentIndex_);
        const uint8_t* stored = table->GetRecord(recNo);
        // The sought record is copied, so the comparisons do not depend on its pointer staying
        // valid while the loop fetches other records.
        const std::vector<uint8_t> sought(stored, stored + table->RecordSize());
        int32_t low = 0;
        int32_t high = count;
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (table->CompareRecords(index, table->GetRecord(visible_[static_cast<size_t>(middle)]), sought.data()) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        // If every listed key is below the sought one, low ends at count, one past the list; the
        // walk has to start inside it.
        at = std::min(low, count - 1);
    }
    // Among equal keys (or in a list out of order) the walk outward, left
    // first, finds the record itself.
    if (visible_[static_cast<size_t>(at)] == recNo)
        return at;
    // A record that is not listed costs a pass over the whole list, since the walk stops only when
    // both sides are used up.
    for (int32_t d = 1; at - d >= 0 || at + d < count; ++d) {
        if (at - d >= 0 && visible_[static_cast<size_t>(at - d)] == recNo)
            return at - d;
        if (at + d < count && visible_[static_cast<size_t>(at + d)] == recNo)
            return at + d;
    }
    return -1;
}

void TvelmDataset::SetTablePositionByPhysRecNo(int32_t recNo)
{
    const int32_t found = FindPositionByPhysRecNo(recNo);
    // The cursor is assigned after this check, so a failed search leaves it where it was.
    if (found < 0)
        throw ELegacyError("TvelmDataSet.SetTablePositionByPhysRecNo - record not found, physRecNo = " +
                           std::to_string(recNo) + ", result = " + std::to_string(found) +
                           ", recCount = " + std::to_string(visible_.size()));
    position_ = found;
}

TRecordBuffer TvelmDataset::AllocRecordBuffer()
{
    // The parentheses zero the buffer, which makes calculated fields start out as null. Its size
    // is fixed at this moment, so a buffer must not outlive a change of table or of calculated
    // fields.
    return new uint8_t[static_cast<size_t>(BufferSize())]();
}

void TvelmDataset::FreeRecordBuffer(TRecordBuffer& buffer)
{
    delete[] buffer;
    buffer = nullptr;
}

int TvelmDataset::GetRecordSize()
{
    if (Table() == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetRecordCount - no table was opened.");
    // Covers the stored record and the bookmark bytes, but not the calculated fields; use
    // BufferSize for the memory a buffer takes.
    return StoredRecordSize() + 8;
}

// Moves the cursor as the mode asks, fills the buffer and skips records that the filter event
// refuses. The buffer may already hold a refused record when the end or the beginning is reported,
// so its content counts only with grOK.
TGetResult TvelmDataset::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck)
{
    // CheckTableChanged takes the same lock again while this one is held, so the session lock has
    // to allow nested locking by one thread.
    TDatasetLock lock(connection_.Session());
    TvelmDataManager* table = Table();
    if (table == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetRecord - no table was opened.");
    CheckTableChanged();
    // Cached blob streams belong to the record read before and must not be handed out for the next
    // one.
    ClearBlobCache();
    const auto count = static_cast<int32_t>(visible_.size());
    if (count == 0)
        return TGetResult::grEOF;
    switch (mode) {
    case TGetMode::gmNext:
        // A cursor before the first record stands at -1 and steps to 0. At the last record the end
        // is reported and the cursor stays there.
        if (position_ >= count - 1)
            return TGetResult::grEOF;
        ++position_;
        break;
    case TGetMode::gmPrior:
        if (position_ <= 0) {
            position_ = -1;
            return TGetResult::grBOF;
        }
        // The cursor may stand after the last record. With 5 records a position of 5 becomes 4,
        // the last one; a larger value is first brought down to 5.
        position_ = std::min(position_, count) - 1;
        break;
    case TGetMode::gmCurrent:
        if (position_ < 0 || position_ >= count) {
            if (doCheck)
                throw ELegacyError("Error in TvelmDataSet.GetRecord - no current record.");
            return TGetResult::grError;
        }
        break;
    }
    for (;;) {
        FillRecordBuffer(buffer, table->GetRecord(visible_[static_cast<size_t>(position_)]));
        // OnFilterRecord decides while Filtered (the Filter text already
        // shaped the list).
        if (FilterAccepts(buffer))
            return TGetResult::grOK;
        // The current record has no neighbour to fall back on: if the filter event refuses it, the
        // call fails. The other modes go on in their own direction until a record is accepted or
        // the list ends.
        if (mode == TGetMode::gmCurrent) {
            if (doCheck)
                throw ELegacyError("TvelmDataSet.GetRecord - No records");
            return TGetResult::grError;
        }
        if (mode == TGetMode::gmNext) {
            if (position_ >= count - 1)
                return TGetResult::grEOF;
            ++position_;
        } else {
            if (position_ <= 0) {
                position_ = -1;
                return TGetResult::grBOF;
            }
            --position_;
        }
    }
}

void TvelmDataset::FillRecordBuffer(TRecordBuffer buffer, const uint8_t* stored)
{
    TvelmDataManager& table = *Table();
    const int32_t r = StoredRecordSize();
    std::memcpy(buffer, stored, static_cast<size_t>(r));
    // The stored record keeps its id right after the field data. It is repeated in the bookmark
    // bytes, where the bookmark methods and the searches by id read it.
    std::memcpy(buffer + r, stored + table.DataSize(), 4);
    buffer[r + 4] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
    // The old calculated values are cleared first, so a field that the calculation does not set
    // reads as null and not as the previous record's value.
    ClearCalcFields(buffer);
    GetCalcFields(buffer);
}

void TvelmDataset::InternalInitRecord(TRecordBuffer buffer)
{
    TvelmDataManager* table = Table();
    if (table == nullptr)
        return;
    TDatasetLock lock(connection_.Session());
    const int32_t r = StoredRecordSize();
    std::memset(buffer, 0, static_cast<size_t>(r));
    // A set bit means null, so filling the bitmap with ones makes every field of a new record null
    // until SetFieldData clears its bit.
    std::memset(buffer + table->NullBitmapOffset(), 0xFF, static_cast<size_t>(table->NullBitmapSize()));
    // A provisional id, one above the last one given out. It goes into the record itself; the
    // bookmark bytes of the buffer are not touched here.
    StoreInt32LE(buffer + table->DataSize(), table->Header().LastID + 1);
}

void TvelmDataset::ClearCalcFields(TRecordBuffer buffer)
{
    // Each calculated field begins with a byte that says whether it has a value, so zeroing the
    // area makes them all null.
    if (CalcFieldsSize() > 0)
        std::memset(buffer + StoredRecordSize() + 8, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TvelmDataset::GetBookmarkData(TRecordBuffer buffer, uint8_t* data)
{
    if (data == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetBookmarkData - 0 pointer Data");
    if (buffer == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetBookmarkData - 0 pointer Buffer");
    std::memcpy(data, buffer + StoredRecordSize(), 4);
    // The id takes four of the bookmark's eight bytes. The others are zeroed so that two bookmarks
    // of one record are equal byte for byte.
    std::memset(data + 4, 0, 4);
}

void TvelmDataset::SetBookmarkData(TRecordBuffer buffer, const uint8_t* data)
{
    if (buffer == nullptr)
        throw ELegacyError("Error in TvelmDataSet.SetBookmarkData - 0 pointer to Buffer.");
    // Null data is accepted and leaves the buffer's bookmark as it was, unlike a null buffer,
    // which is an error.
    if (data != nullptr)
        std::memcpy(buffer + StoredRecordSize(), data, 4);
}

TBookmarkFlag TvelmDataset::GetBookmarkFlag(TRecordBuffer buffer)
{
    if (buffer == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetBookmarkFlag - 0 pointer Buffer");
    const uint8_t flag = buffer[StoredRecordSize() + 4];
    // A byte above 3 is read as bfCurrent, so callers get a flag in the range 0 to 3.
    return flag <= 3 ? static_cast<TBookmarkFlag>(flag) : TBookmarkFlag::bfCurrent;
}

void TvelmDataset::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag)
{
    if (buffer == nullptr)
        throw ELegacyError("Error in TvelmDataSet.SetBookmarkFlag - 0 pointer Buffer");
    buffer[StoredRecordSize() + 4] = static_cast<uint8_t>(flag);
}

void TvelmDataset::InternalGotoBookmark(const uint8_t* bookmark)
{
    TDatasetLock lock(connection_.Session());
    CheckTableChanged();
    if (bookmark == nullptr)
        throw ELegacyError("Error in TvelmDataSet.InternalGoToBookmark - 0 pointer Bookmark");
    if (visible_.empty())
        return;
    const int32_t position = FindPositionById(LoadInt32LE(bookmark));
    const int32_t old = position_;
    // An id that is not found puts the cursor before the first record and raises no error.
    position_ = position < 0 ? -1 : std::min(position, static_cast<int32_t>(visible_.size()) - 1);
    // Moving to another record makes the cached streams stale. During an insert they hold the new
    // record's unsaved blobs and have to survive the move.
    if (position_ != old && !inserting_)
        ClearBlobCache();
}

void TvelmDataset::InternalSetToRecord(TRecordBuffer buffer) { InternalGotoBookmark(buffer + StoredRecordSize()); }

bool TvelmDataset::BookmarkValid(const TBookmark& bookmark)
{
    if (bookmark.size() < 4 || Table() == nullptr)
        return false;
    TDatasetLock lock(connection_.Session());
    CheckTableChanged();
    const int32_t position = FindPositionById(LoadInt32LE(bookmark.data()));
    return position >= 0 && position < static_cast<int32_t>(visible_.size());
}

// Orders bookmarks by place in the list and not by id: if id 9 is listed at place 0 and id 4 at
// place 3, the first is the lesser. An empty bookmark sorts after a filled one.
int TvelmDataset::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    if (a.empty() && b.empty())
        return 0;
    if (b.empty())
        return -1;
    if (a.empty())
        return 1;
    const int32_t first = LoadInt32LE(a.data());
    const int32_t second = LoadInt32LE(b.data());
    if (first == second || Table() == nullptr)
        return 0;
    TDatasetLock lock(connection_.Session());
    const int32_t x = FindPositionById(first);
    const int32_t y = FindPositionById(second);
    return x == y ? 0 : (x > y ? 1 : -1);
}

int TvelmDataset::GetRecordCount()
{
    TDatasetLock lock(connection_.Session());
    if (Table() == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetRecordCount - no table was opened.");
    CheckTableChanged();
    // Counts the listed records, so a filter or a master condition lowers the number; the table
    // itself may hold more.
    return static_cast<int>(visible_.size());
}

// Returns the active record's place counted from 1, or 0 for an empty list. It also moves the
// cursor to that record, so this is more than a plain read.
int TvelmDataset::GetRecNo()
{
    TDatasetLock lock(connection_.Session());
    if (Table() == nullptr)
        throw ELegacyError("Error in TvelmDataSet.GetRecNo - no table was opened.");
    CheckActive("read the record number");
    CheckTableChanged();
    if (visible_.empty())
        return 0;
    TRecordBuffer record = ActiveBuffer();
    if (record == nullptr)
        return 1;
    int result = 0;
    const int32_t position = FindPositionById(LoadInt32LE(record + StoredRecordSize()));
    if (position >= 0) {
        position_ = position;
        result = position + 1;
    } else if (inserting_) {
        // A record being inserted has no place in the list yet and gets the number after all
        // stored records, counting also those the filter hides.
        result = Table()->RecordCount() + 1;
    }
    // While editing, the cache holds blob changes that are not saved yet, so it is cleared only
    // outside of that.
    if (!Editing())
        ClearBlobCache();
    return result;
}

void TvelmDataset::SetRecNo(int value)
{
    if (Table() == nullptr)
        throw ELegacyError("Error in TvelmDataSet.SetRecNo - no table was opened.");
    CheckBrowseMode();
    // Bounded by the listed records, so that the cursor never leaves the
    // list.
    if (value < 1 || value > static_cast<int>(visible_.size()) || value == RecNo())
        return;
    DoBeforeScroll();
    // Record numbers count from 1 and positions from 0. Resync then reads the records around the
    // new position into the buffers.
    position_ = value - 1;
    Resync(rmCenter);
    DoAfterScroll();
}

// Chooses the buffer that field reads and writes act on. A private buffer in use goes before any
// state; in other cases the state decides. Null means there is no record: GetFieldData then
// reports a null field and SetFieldData does nothing.
TRecordBuffer TvelmDataset::CurrentStateBuffer() const
{
    if (privateBufferInUse_)
        return const_cast<uint8_t*>(privateBuffer_.data());
    switch (State()) {
    case TDataSetState::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert: return ActiveBuffer();
    case TDataSetState::dsCalcFields: return CalcBuffer();
    case TDataSetState::dsFilter: return FilterBuffer();
    default: return nullptr;
    }
}

// Returns whether the field has a value and copies it if a buffer is given; a null buffer just
// asks. Calculated fields, the id field and stored fields are told apart by field number, in that
// order.
bool TvelmDataset::GetFieldData(const TField* field, void* buffer)
{
    TvelmDataManager* table = Table();
    TRecordBuffer record = CurrentStateBuffer();
    if (table == nullptr || record == nullptr)
        return false;
    TDatasetLock lock(connection_.Session());
    const int fieldNo = field->FieldNo();
    if (fieldNo <= 0) {
        // A calculated field's slot is one byte telling whether there is a value, followed by the
        // value itself.
        const uint8_t* slot = record + StoredRecordSize() + 8 + field->Offset();
        if (slot[0] == 0)
            return false;
        if (buffer != nullptr)
            std::memcpy(buffer, slot + 1, static_cast<size_t>(field->DataSize()));
        return true;
    }
    const int32_t index = fieldNo - 1;
    const auto storedCount = static_cast<int32_t>(table->FieldHeaders().size());
    if (index == storedCount) {
        if (buffer != nullptr)
            std::memcpy(buffer, record + table->DataSize(), 4);
        return true;
    }
    if (index > storedCount || table->IsNull(record, index))
        return false;
    const TFieldHeader& header = table->FieldHeaders()[static_cast<size_t>(index)];
    // For a blob this answers only that a value is present. Its content is read through
    // CreateBlobStream.
    if (IsBlobFieldType(header.Type) || buffer == nullptr)
        return true;
    const uint8_t* stored = record + table->FieldOffset(index);
    const int32_t size = field->DataSize();
    // The client's size and the stored size can differ. The smaller one limits the copy, and what
    // remains of the client's buffer is zeroed so that it holds no old bytes.
    const int32_t copied = std::min(size, header.Size);
    std::memcpy(buffer, stored, static_cast<size_t>(copied));
    if (size > copied)
        std::memset(static_cast<uint8_t*>(buffer) + copied, 0, static_cast<size_t>(size - copied));
    // A zero day number means no date, even when the null bit is clear. The buffer has been
    // written by now, so the caller must go by the returned value.
    if (header.Type == kFtDate)
        return LoadInt32LE(stored) != 0;
    if (header.Type == kFtDateTime)
        return std::trunc(LoadDoubleLE(stored) / kMillisecondsPerDay) != 0;
    return true;
}

void TvelmDataset::SetFieldData(TField* field, const void* buffer)
{
    TDatasetLock lock(connection_.Session());
    const TDataSetState state = State();
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert && state != TDataSetState::dsCalcFields &&
        state != TDataSetState::dsFilter && state != TDataSetState::dsNewValue &&
        state != TDataSetState::dsInternalCalc)
        throw OTblException(kErrNotEditing, Name());
    TvelmDataManager* table = Table();
    TRecordBuffer record = CurrentStateBuffer();
    if (record == nullptr || table == nullptr)
        return;
    const int fieldNo = field->FieldNo();
    const auto storedCount = static_cast<int32_t>(table->FieldHeaders().size());
    bool announce = true;
    if (fieldNo <= 0) {
        uint8_t* slot = record + StoredRecordSize() + 8 + field->Offset();
        slot[0] = buffer != nullptr ? 1 : 0;
        if (buffer != nullptr)
            std::memcpy(slot + 1, buffer, static_cast<size_t>(field->DataSize()));
    } else if (fieldNo - 1 < storedCount) {
        const int32_t index = fieldNo - 1;
        // Validation runs before the record is touched, so a value it rejects by throwing leaves
        // both the null bit and the stored bytes unchanged.
        field->Validate(buffer);
        const TFieldHeader& header = table->FieldHeaders()[static_cast<size_t>(index)];
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Besides a null pointer, an empty string, a zero date and a date-time within day 0 count
        // as absent. A date-time of 43200000 ms is half a day, truncates to day 0 and is stored as
        // null. GetFieldData uses the same rule for dates.
        bool absent = bytes == nullptr;
        if (!absent && header.Type == kFtString)
            absent = bytes[0] == 0;
        else if (!absent && header.Type == kFtWideString)
            absent = LoadUInt16LE(bytes) == 0;
        else if (!absent && header.Type == kFtDate)
            absent = LoadInt32LE(bytes) == 0;
        else if (!absent && header.Type == kFtDateTime)
            absent = std::trunc(LoadDoubleLE(bytes) / kMillisecondsPerDay) == 0;
        // One bit for each field, eight to a byte: field index 10 is in byte 1 under the mask 4.
        // An absent value just sets the bit, and the old bytes stay in the record.
        uint8_t& nullByte = record[table->NullBitmapOffset() + index / 8];
        const auto bit = static_cast<uint8_t>(1u << (index % 8));
        if (absent) {
            nullByte |= bit;
        } else {
            nullByte &= static_cast<uint8_t>(~bit);
            // A string's last byte (two of a wide string) holds its
            // terminator and is never written. The client's buffer may be
            // shorter than the stored place (a date's 4 bytes of 8): only
            // its bytes are copied, the rest of the place is zeroed.
            int32_t size = header.Size;
            if (header.Type == kFtString)
                size -= 1;
            else if (header.Type == kFtWideString)
                size -= 2;
            uint8_t* place = record + table->FieldOffset(index);
            const int32_t copied = std::clamp(std::min(size, field->DataSize()), 0, size);
            // A blob's place in the record is not overwritten with client data; for a blob field
            // this method changes the null bit alone.
            if (!IsBlobFieldType(header.Type)) {
                std::memcpy(place, bytes, static_cast<size_t>(copied));
                std::memset(place + copied, 0, static_cast<size_t>(size - copied));
            }
        }
    } else {
        // The id field is not written from here. For an auto-increment id the change is still
        // announced, though no byte of the record has changed.
        announce = table->Header().IdKind == kIdKindAutoInc;
    }
    // Calculating, filtering and reading new values also pass through this method, and announcing
    // a change there would report an edit that the user did not make.
    if (announce && state != TDataSetState::dsCalcFields && state != TDataSetState::dsFilter &&
        state != TDataSetState::dsNewValue)
        FieldChanged(field);
}

void TvelmDataset::DataConvert(const TField* field, const void* source, void* dest, bool toNative)
{
    if (field->DataType() != ftWideString) {
        TDataSet::DataConvert(field, source, dest, toNative);
        return;
    }
    // Counts 16-bit units with one for the terminator: size 10 gives 11 units. Both buffers must
    // have room for that many.
    const auto units = static_cast<size_t>(field->Size() + 1);
    const auto* from = static_cast<const char16_t*>(source);
    auto* to = static_cast<char16_t*>(dest);
    size_t length = 0;
    while (length < units && from[length] != 0)
        ++length;
    if (toNative) {
        // The text and its zero, zero-filled to the stored size.
        std::fill(to, to + units, u'\0');
        // At most units - 1 are copied after the fill, so the native text always ends in a zero. A
        // text filling all 11 units loses its last one.
        std::copy(from, from + std::min(length, units - 1), to);
    } else {
        std::copy(from, from + length, to);
        if (length < units)
            to[length] = 0;
    }
}

bool TvelmDataset::Editing() const
{
    return State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert;
}

void TvelmDataset::ClearBlobCache()
{
    // The slots stay and just their streams are dropped. A pointer obtained from CachedBlobStream
    // is invalid after this.
    for (TBlobCacheEntry& entry : blobCache_)
        entry = TBlobCacheEntry{};
}

std::unique_ptr<TStream> TvelmDataset::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    TDatasetLock lock(connection_.Session());
    if (mode != TBlobStreamMode::bmRead && ReadOnly())
        throw ELegacyError("Error in TvelmDataset.CreateBlobStream - Dataset is read only!");
    // CachedBlobStream has no mode parameter and takes it from here, so it is set before the
    // stream object that calls back into the dataset is made. That object refers to this dataset
    // and must not outlive it.
    pendingBlobMode_ = mode;
    return std::make_unique<TvelmBlobStream>(*static_cast<TBlobStreamOwner*>(this), field, mode);
}

TStream* TvelmDataset::CachedBlobStream(TField* field) { return InternalCreateBLOBStream(field, pendingBlobMode_); }

// Returns the cached stream of a blob field, rewound to its start. The cache owns it. While
// browsing, the value is loaded afresh on each call; while editing, an existing stream is kept,
// because it may hold unsaved changes, and opening it for writing empties it.
TMemoryStream* TvelmDataset::InternalCreateBLOBStream(TField* field, TBlobStreamMode mode)
{
    TDatasetLock lock(connection_.Session());
    TRecordBuffer record = CurrentStateBuffer();
    if (record == nullptr)
        return nullptr;
    TvelmDataManager* table = Table();
    if (table == nullptr)
        throw ELegacyError("Error in TvelmDataSet.InternalCreateBLOBStream - table is not opened.");
    // The stream belongs to the buffer's record: the cursor follows it (a
    // record being inserted is not listed and keeps the cursor).
    if (!inserting_) {
        const int32_t position = FindPositionById(LoadInt32LE(record + StoredRecordSize()));
        if (position >= 0 && position != position_) {
            position_ = position;
            ClearBlobCache();
        }
    }
    const int32_t index = field->FieldNo() - 1;
    // Calculated fields give a negative index, and the id field lies past the last slot; neither
    // has a blob.
    if (index < 0 || index >= static_cast<int32_t>(blobCache_.size()))
        return nullptr;
    TBlobCacheEntry& entry = blobCache_[static_cast<size_t>(index)];
    const bool editing = Editing();
    if (entry.stream != nullptr) {
        if (!editing)
            entry.stream = std::make_unique<TMemoryStream>();
        else if (mode == TBlobStreamMode::bmWrite)
            entry.stream->SetSize(0);
        if (mode != TBlobStreamMode::bmWrite && !editing)
            LoadBlobIntoCache(index);
    } else {
        entry.stream = std::make_unique<TMemoryStream>();
        // Opening for writing replaces the whole value, so reading the old one from the table
        // would be wasted work.
        if (mode != TBlobStreamMode::bmWrite)
            LoadBlobIntoCache(index);
    }
    entry.mode = mode;
    entry.stream->Seek(0, ::TSeekOrigin::soBeginning);
    return entry.stream.get();
}

void TvelmDataset::LoadBlobIntoCache(int32_t fieldIndex)
{
    TDatasetLock lock(connection_.Session());
    CheckTableChanged();
    TvelmDataManager* table = Table();
    // A record being inserted has no stored value yet; the empty stream made by the caller stays
    // in place.
    if (inserting_ || position_ < 0 || position_ >= static_cast<int32_t>(visible_.size()))
        return;
    const int32_t recNo = visible_[static_cast<size_t>(position_)];
    std::vector<uint8_t> value;
    // The null bit is read from the stored record and not from the edited buffer. A null blob
    // skips the read and gives an empty stream.
    if (!table->IsNull(table->GetRecord(recNo), fieldIndex))
        table->otReadBLOBValue(&value, fieldIndex, recNo);
    blobCache_[static_cast<size_t>(fieldIndex)].stream = std::make_unique<TMemoryStream>(std::move(value));
}

// Brings the null bit of an edited record in line with its stream: bytes in the stream clear the
// bit, an empty stream sets it. A blob emptied by the user therefore becomes null.
void TvelmDataset::CloseBlob(TField* field)
{
    TDatasetLock lock(connection_.Session());
    TvelmDataManager* table = Table();
    TRecordBuffer record = CurrentStateBuffer();
    const int32_t index = field->FieldNo() - 1;
    // Only a record being edited takes the stream's emptiness as its null
    // bit; a browsed record's buffer stays as it was read.
    if (table == nullptr || record == nullptr || !Editing() || index < 0 ||
        index >= static_cast<int32_t>(blobCache_.size()))
        return;
    const TBlobCacheEntry& entry = blobCache_[static_cast<size_t>(index)];
    if (entry.stream == nullptr)
        return;
    uint8_t& nullByte = record[table->NullBitmapOffset() + index / 8];
    const auto bit = static_cast<uint8_t>(1u << (index % 8));
    if (entry.stream->Size() > 0)
        nullByte &= static_cast<uint8_t>(~bit);
    else
        nullByte |= bit;
}

// While this flag is set the active record is not in the list, so the code above does not search
// for it by id, and its blobs are not loaded from the table.
void TvelmDataset::InternalInsert() { inserting_ = true; }

void TvelmDataset::InternalCancel()
{
    inserting_ = false;
    // Throws away the blob changes of the cancelled edit, so that the next stream is loaded from
    // the stored record again.
    ClearBlobCache();
}

}  // namespace ruv::legacy
