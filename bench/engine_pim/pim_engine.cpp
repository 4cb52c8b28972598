// The PIM workload on the engine: a database file made and used through the
// in-process session and cursor only, with the program's page cache.
#include "bench/engine_pim/pim_workload.h"

#include "crypto/engine/crypto_front.h"
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/engine_databases.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/sql/sql_services.h"
#include "engine/storage/btree_node.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <vector>

namespace ruv::bench {

// The number is (i * PimStride) % n, so titles go in out of alphabetical order, and no two rows
// share one as long as PimStride and n have no common factor. Zero padding to eight digits makes
// text order equal number order: 42 gives "Note 00000042". n must not be zero.
std::string PimTitle(int64_t i, int32_t n)
{
    char title[32];
    std::snprintf(title, sizeof title, "Note %08lld", static_cast<long long>((i * PimStride) % n));
    return title;
}

// The letters run through the alphabet starting at the row's own offset: row 0 begins "abc", row
// 25 begins "zab", and row 26 repeats row 0. The content is therefore the same on every run.
std::string PimBody(int64_t i)
{
    std::string body(PimBodySize, ' ');
    for (int32_t k = 0; k < PimBodySize; ++k)
        body[size_t(k)] = char('a' + (i + k) % 26);
    return body;
}

// The remainder is 0 to n - 1, and adding 1 moves it to the IDs 1 to n. The product is formed in
// 64 bits and narrowed only after the remainder is taken.
int32_t PimLookupID(int64_t i, int32_t n) { return int32_t(1 + (i * PimStride) % n); }

namespace {

// These numbers are positions in the order of the add calls in Create, so both must change
// together. TReadFields also relies on FieldBody being the last one.
constexpr int32_t FieldID = 0, FieldFolder = 1, FieldTitle = 2, FieldCreated = 3, FieldModified = 4, FieldBody = 5;
constexpr int32_t BaseDay = 739000;  // a day number in 2024

// A password of 32 random bytes for an encrypted run, never shown.
std::string RandomPassword()
{
    std::random_device device;
    std::string password;
    for (int k = 0; k < 32; ++k)
        password.push_back(char('!' + device() % 90));
    return password;
}

// One read under one S lock of the table, as one SQLite statement reads
// under one shared lock: a batch around it.
class TBatch {
public:
    explicit TBatch(TRUVLocalCursor& cursor) : cursor_(cursor) { cursor_.BeginBatchUpdate(); }
    // Being in the destructor, this also ends the batch when the read throws, as LookupAll does
    // for an ID it cannot find.
    ~TBatch() { cursor_.EndBatchUpdate(); }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

private:
    TRUVLocalCursor& cursor_;
};

// The fields a step reads (the cursor's ReadFields) while it lives.
class TReadFields {
public:
    // Turns the field numbers into one flag per field: {0, 5} becomes true, four times false,
    // true. The cursor keeps a pointer to this object's vector, not a copy made here, so the
    // object must stay where it is, hence the deleted copying.
    TReadFields(TRUVLocalCursor& cursor, std::initializer_list<int32_t> fields) : cursor_(cursor)
    {
        for (const int32_t field : fields) {
            if (size_t(field) >= read_.size())
                read_.resize(size_t(field) + 1, false);
            read_[size_t(field)] = true;
        }
        // Pads the flags to all six fields, since a list that stops at FieldTitle would otherwise
        // leave only three entries.
        read_.resize(size_t(FieldBody) + 1, false);
        cursor_.ReadFields = &read_;
    }
    // The vector is about to go, so the cursor must not keep its address. The pointer is cleared,
    // not put back to an earlier value, so two of these cannot be nested on one cursor.
    ~TReadFields() { cursor_.ReadFields = nullptr; }
    TReadFields(const TReadFields&) = delete;
    TReadFields& operator=(const TReadFields&) = delete;

private:
    TRUVLocalCursor& cursor_;
    std::vector<bool> read_;
};

}  // namespace

int64_t PimPageCacheBytes() { return int64_t(ProgramPageCacheSize) * DefaultDatabasePageSize; }

namespace {

// Holds one session and one cursor on the Notes table. Create must come first, as it opens both;
// InsertAll then fills the table, and the lookups, lists and updates work on what it left. All
// steps share the cursor, so each one that reads by an index selects it again.
class TEnginePimWorkload : public TPimWorkload {
public:
    explicit TEnginePimWorkload(const TPimOptions& options) : options_(options)
    {
        // The program's page cache (4096 pages), set before any database opens.
        SetProgramPageCacheSize();
        // A negative value leaves the limit as it is. The variable is not a member, so a value set
        // here stays in force for workloads made later in the process.
        if (options_.SessionPages >= 0)
            DefaultSessionPageLimit = options_.SessionPages;
        StartEngineDatabases();
        RegisterSqlServices();
        // Made once per object, so the session that creates the file and the one that reopens it
        // use the same password.
        if (options_.Encrypted)
            password_ = RandomPassword();
    }
    // An exception leaving a destructor would end the process, so a failing close is swallowed
    // here.
    ~TEnginePimWorkload() override
    {
        try {
            Close();
        } catch (...) {
        }
    }

    std::string Banner() override
    {
        char text[48];
        std::snprintf(text, sizeof text, "engine %.2f", session_ ? session_->GetFormatVersion() : 0.0);
        return text;
    }

    // Starts from nothing: closes whatever is open, deletes the old file and its journal, makes
    // the database, then the table, and leaves the cursor open on it. A file that does not exist
    // is no error.
    void Create() override
    {
        Close();
        std::error_code ignored;
        std::filesystem::remove(options_.FileName, ignored);
        std::filesystem::remove(options_.FileName + "-journal", ignored);
        {
            // The creating session lives only in this block, so it is gone before Connect opens
            // the same file, which matters when the options ask for exclusive use.
            TRUVLocalSession creator;
            Configure(creator);
            creator.CreateDatabase();
        }
        Connect();
        TRUVFieldDefs fields;
        const auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        };
        add("ID", AdvancedType::AutoInc, 0);
        add("FolderID", AdvancedType::Integer, 0);
        add("Title", AdvancedType::WideVarchar, 100);
        add("Created", AdvancedType::DateTime, 0);
        add("Modified", AdvancedType::DateTime, 0);
        add("Body", AdvancedType::Memo, 0);
        TRUVIndexDefs indexes;
        const auto index = [&](const char* name, const char* field, bool primary, bool noCase) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->Primary = primary;
            def->SetColumnCount(1);
            def->GetColumn(0).FieldName = field;
            def->GetColumn(0).CaseInsensitive = noCase;
        };
        index("PK_Notes", "ID", true, false);
        index("IX_Notes_Folder", "FolderID", false, false);
        // Case is ignored here, and this is the index that gives ListFolders its order.
        index("IX_Notes_Title", "Title", false, true);
        TRUVConstraintDefs constraints;
        // Index definition 0 is PK_Notes, so the primary key is the one index that also gets a
        // constraint.
        AddIndexConstraint(constraints, *indexes.GetIndexDef(0));
        TRUVLocalCursor creator;
        creator.Session = session_.get();
        creator.TableName = "Notes";
        creator.CreateTable(fields, indexes, constraints);
        OpenCursor();
    }

    // All rows go into one transaction, so a failure at any row undoes the whole fill before the
    // exception goes on to the caller.
    void InsertAll() override
    {
        TRUVLocalCursor& c = *cursor_;
        session_->StartTransaction();
        try {
            uint8_t created[8];
            for (int32_t i = 0; i < options_.Count; ++i) {
                // One buffer serves every row, so it is cleared first to keep the previous row's
                // bytes out of the new one.
                std::fill(record_.begin(), record_.end(), 0);
                c.InitRecord(c.RecordBuffer, true);
                // Rows are dealt to the folders in turn, so folder sizes differ by at most one.
                const int32_t folder = i % PimFolderCount;
                c.SetFieldData(FieldFolder, &folder, c.RecordBuffer);
                const std::string title = PimTitle(i, options_.Count);
                // Widening character by character is enough because PimTitle yields only ASCII.
                const std::u16string wide(title.begin(), title.end());
                c.SetFieldData(FieldTitle, wide.c_str(), c.RecordBuffer);
                // A thousand rows share a day, each 60000 further on in its time part: row 2500
                // gets day BaseDay + 2 and time 500 * 60000 = 30000000.
                StoreStoredDateTime(created, TRUVStoredDateTime{BaseDay + i / 1000, (i % 1000) * 60000});
                c.SetFieldData(FieldCreated, created, c.RecordBuffer);
                c.SetFieldData(FieldModified, created, c.RecordBuffer);
                const std::string body = PimBody(i);
                TRUVStream* stream = c.OpenBlob(true, FieldBody, BlobModeWrite);
                stream->Write(body.data(), int32_t(body.size()));
                stream->Modified = 1;
                c.CloseBlob(FieldBody);
                c.PostRecord(true);
                // A failed post is also reported through ErrorCode, so it is checked after each
                // row and turned into an exception that reaches the rollback below.
                if (c.ErrorCode != 0)
                    throw std::runtime_error("insert " + std::to_string(i) + ": " + c.ErrorText);
            }
            session_->Commit(true);
        } catch (...) {
            // The commit is inside the try as well, so the transaction may already have ended by
            // the time an error arrives here.
            if (session_->InTransaction())
                session_->Rollback();
            throw;
        }
    }

    // Visits the IDs in PimLookupID's scattered order and returns the total of body bytes read. It
    // expects IDs 1 to Count to exist and throws at the first one missing.
    int64_t LookupAll() override
    {
        TRUVLocalCursor& c = *cursor_;
        c.SetIndexName("PK_Notes");
        // The fields SQLite's "SELECT Body ... WHERE ID = ?" reads.
        const TReadFields read(c, {FieldID, FieldBody});
        std::string body;
        int64_t bytes = 0;
        for (int64_t i = 0; i < options_.Count; ++i) {
            // The batch is inside the loop, so each lookup takes and releases its own lock, like a
            // separate statement.
            TBatch batch(c);
            if (!Seek(PimLookupID(i, options_.Count)))
                throw std::runtime_error("no record of ID " + std::to_string(PimLookupID(i, options_.Count)));
            TRUVStream* stream = c.OpenBlob(false, FieldBody, BlobModeRead);
            body.resize(size_t(stream->GetSize()));
            const int32_t read = body.empty() ? 0 : stream->Read(body.data(), int32_t(body.size()));
            c.CloseBlob(FieldBody);
            bytes += read;
        }
        return bytes;
    }

    // The title index supplies the sort order and the filter picks the folder, so no sorting is
    // done here. Returns the rows counted over all folders.
    int64_t ListFolders() override
    {
        TRUVLocalCursor& c = *cursor_;
        c.SetIndexName("IX_Notes_Title");
        // The fields of SQLite's "SELECT ID, Title ... WHERE FolderID = ?".
        const TReadFields read(c, {FieldID, FieldFolder, FieldTitle});
        int64_t rows = 0;
        for (int32_t folder = 0; folder < PimFolderCount; ++folder) {
            TBatch batch(c);
            c.SetFilter("FolderID = " + std::to_string(folder), false, false);
            // The previous folder's loop left the cursor at the end, so each folder must start
            // again from the front.
            c.SetToBOF();
            while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
                const uint8_t* title = nullptr;
                if (c.GetFieldData(FieldTitle, &title, c.RecordBuffer))
                    ++rows;
            }
        }
        // The cursor is shared, and a filter left on would hide the other folders from the next
        // step.
        c.ClearFilter();
        return rows;
    }

    // Changes the first hundredth of the IDs: 200 of 20000 records, and none when Count is below
    // 100. No transaction is started here, so each post stands on its own. IDs not found are
    // skipped and left out of the returned count.
    int64_t UpdateModified(bool flushEach) override
    {
        TRUVLocalCursor& c = *cursor_;
        c.SetIndexName("PK_Notes");
        int64_t found = 0;
        for (int32_t id = 1; id <= options_.Count / 100; ++id) {
            if (!Seek(id))
                continue;
            // The record's address goes behind its data, page number in four bytes and item number
            // in the next two. This precedes the copy so that the old image carries it too.
            StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
            StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
            // The old image has to be taken before the field changes, or it would equal the new
            // one.
            std::copy(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, c.OldRecordBuffer);
            c.BeginEdit();
            uint8_t modified[8];
            c.GetFieldData(FieldModified, modified, c.RecordBuffer);
            TRUVStoredDateTime value = LoadStoredDateTime(modified);
            // Moves the date one day on at each run, so a repeated run still writes a real change
            // to the same number of records.
            ++value.Date;
            StoreStoredDateTime(modified, value);
            c.SetFieldData(FieldModified, modified, c.RecordBuffer);
            c.PostRecord(false);
            if (c.ErrorCode != 0)
                throw std::runtime_error("update " + std::to_string(id) + ": " + c.ErrorText);
            if (flushEach)
                session_->FlushBuffers();
            ++found;
        }
        return found;
    }

    // The cursor goes first because it points to the session. Both are tested, so calling this
    // again, or before Create, does nothing.
    void Close() override
    {
        if (cursor_) {
            cursor_->Close();
            cursor_.reset();
        }
        if (session_) {
            session_->SetConnected(false);
            session_.reset();
        }
    }

private:
    // Used for the creating session and the working one alike, so both get the same page size and
    // encryption settings.
    void Configure(TRUVLocalSession& session) const
    {
        session.DatabaseFileName = options_.FileName;
        session.DatabaseName = options_.FileName;
        session.Exclusive = options_.Exclusive;
        // The program's database settings.
        session.PageSize = 4096;
        session.ExtentPageCount = 8;
        session.MaxSessionCount = DefaultMaxSessionCount;
        session.RandomSearchRetryCount = 10;
        session.RetryCount = 10;
        session.Delay = 500;
        if (options_.Encrypted) {
            session.CryptoInfo.Password.Assign(password_);
            session.CryptoInfo.CryptoAlgorithm = craRijndael_256;
            session.CryptoInfo.CryptoMode = acmCBC;
        }
    }
    void Connect()
    {
        session_ = std::make_unique<TRUVLocalSession>();
        Configure(*session_);
        session_->SetConnected(true);
    }
    void OpenCursor()
    {
        cursor_ = std::make_unique<TRUVLocalCursor>();
        cursor_->Session = session_.get();
        cursor_->TableName = "Notes";
        cursor_->Exclusive = options_.Exclusive;
        cursor_->Open(nullptr, nullptr, nullptr);
        cursor_->InitFieldDefs();
        // The buffer sizes are read only after the cursor is open. It is then given raw addresses
        // into these vectors, which must not be resized while it is in use.
        record_.assign(size_t(cursor_->RecordBufferSize), 0);
        old_.assign(size_t(cursor_->RecordBufferSize), 0);
        key_.assign(size_t(cursor_->KeyBufferSize), 0);
        cursor_->RecordBuffer = record_.data();
        cursor_->OldRecordBuffer = old_.data();
    }
    // Stands on the record of the ID through the primary key.
    bool Seek(int32_t id)
    {
        TRUVLocalCursor& c = *cursor_;
        c.InitKeyBuffer(key_.data());
        c.SetFieldData(FieldID, &id, key_.data());
        c.SearchKeyBuffer = key_.data();
        c.SearchKeyFieldCount = 1;
        const bool found = c.SeekKey(sctEqual);
        // The search key is needed only for the seek, so the cursor is not left pointing at it.
        c.SearchKeyBuffer = nullptr;
        // The seek only finds the place; GetRecord then loads the record, which UpdateModified
        // goes on to edit in RecordBuffer.
        return found && c.GetRecord(CursorGetCurrent) == CursorRecordOK;
    }

    TPimOptions options_;
    std::string password_;
    std::unique_ptr<TRUVLocalSession> session_;
    std::unique_ptr<TRUVLocalCursor> cursor_;
    std::vector<uint8_t> record_, old_, key_;
};

}  // namespace

// The returned workload has no database open yet, so Create must be called before any step.
std::unique_ptr<TPimWorkload> MakeEnginePimWorkload(const TPimOptions& options)
{
    return std::make_unique<TEnginePimWorkload>(options);
}

}  // namespace ruv::bench
