// The table road end to end on a table shaped like the program's notes:
// two processes working on one file at once (a writer and a reader, then
// both inserting the same keys), and a child process killed with SIGKILL
// right after each operation of a run and after each write of a commit that
// adds record pages and splits index pages. Every wait is on the child
// itself or on a pipe, never on a clock.
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/local_cursor.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/database_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruv {
namespace {

using disktest::Channel;
using disktest::DiskFile;
using disktest::OpenWithBuffers;

constexpr int32_t FieldID = 0, FieldFolder = 1, FieldTitle = 2, FieldCreated = 3, FieldModified = 4,
                  FieldBody = 5, FieldCode = 6;
constexpr int32_t Folders = 7;

// The program's notes (ID autoincrement primary key, FolderID, Title whose
// index ignores case, Created, Modified, Body memo) and, for the race of two
// inserters, Code with a unique index.
struct NotesDefinitions {
    NotesDefinitions()
    {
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
        add("Code", AdvancedType::Integer, 0);
        const auto index = [&](const char* name, const char* field, bool primary, bool unique, bool noCase) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->Primary = primary;
            def->Unique = unique;
            def->SetColumnCount(1);
            def->GetColumn(0).FieldName = field;
            def->GetColumn(0).CaseInsensitive = noCase;
        };
        index("PK_Notes", "ID", true, false, false);
        index("IX_Folder", "FolderID", false, false, false);
        index("IX_Title", "Title", false, false, true);
        index("UQ_Code", "Code", false, true, false);
        AddIndexConstraint(constraints, *indexes.GetIndexDef(0));
        AddIndexConstraint(constraints, *indexes.GetIndexDef(3));
    }
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
};

const char* const IndexNames[] = {"PK_Notes", "IX_Folder", "IX_Title", "UQ_Code"};

// What the model keeps of a note (its ID is the key of the model's map).
struct Note {
    int32_t folder = 0;
    std::string title;
    int32_t code = 0;
    std::string body;
    int32_t modified = 0;  // day number
};

Note NoteOf(int32_t n)
{
    Note note;
    note.folder = n % Folders;
    note.title = "Note " + std::to_string((n * 7919) % 100003);
    note.code = n;
    note.body = std::string(size_t(300 + n % 500), char('a' + n % 26));
    note.modified = 739000 + n;
    return note;
}

// A cursor on Notes with buffers of its own.
class NotesCursor {
public:
    explicit NotesCursor(TRUVLocalSession& session, bool create = false, const char* table = "Notes")
    {
        c.Session = &session;
        c.TableName = table;
        if (create) {
            NotesDefinitions definitions;
            c.CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
        }
        OpenWithBuffers(c, record_, old_);
        key_.assign(size_t(c.KeyBufferSize), 0);
    }
    ~NotesCursor() { c.Close(); }
    NotesCursor(const NotesCursor&) = delete;
    NotesCursor& operator=(const NotesCursor&) = delete;

    // Inserts the note; its ID, or 0 with the native error in error.
    int32_t Insert(const Note& note, int32_t id = 0, int32_t* error = nullptr)
    {
        std::fill(record_.begin(), record_.end(), 0);
        c.InitRecord(c.RecordBuffer, true);
        if (id != 0)
            c.SetFieldData(FieldID, &id, c.RecordBuffer);
        Fill(note);
        TRUVStream* stream = c.OpenBlob(true, FieldBody, BlobModeWrite);
        stream->Write(note.body.data(), int32_t(note.body.size()));
        stream->Modified = 1;
        c.CloseBlob(FieldBody);
        c.PostRecord(true);
        if (c.ErrorCode != 0) {
            if (error != nullptr)
                *error = NativeErrorIn(c.ErrorText);
            else
                ADD_FAILURE() << c.ErrorText;
            c.CancelRecord(true);
            return 0;
        }
        return Int(FieldID);
    }
    // Stands on the note of the ID through the primary key.
    bool Seek(int32_t id)
    {
        c.SetIndexName("PK_Notes");
        c.InitKeyBuffer(key_.data());
        c.SetFieldData(FieldID, &id, key_.data());
        c.SearchKeyBuffer = key_.data();
        c.SearchKeyFieldCount = 1;
        const bool found = c.SeekKey(sctEqual);
        c.SearchKeyBuffer = nullptr;
        return found && c.GetRecord(CursorGetCurrent) == CursorRecordOK;
    }
    // Rewrites the note of the ID (its body too).
    bool Update(int32_t id, const Note& note) { return Rewrite(id, note, true); }
    // The same where a refusal may come: it is taken back, no failure.
    bool TryUpdate(int32_t id, const Note& note) { return Rewrite(id, note, false); }
    bool Delete(int32_t id)
    {
        if (!Seek(id))
            return false;
        Mark();
        c.DeleteRecord();
        EXPECT_EQ(c.ErrorCode, 0) << c.ErrorText;
        return c.ErrorCode == 0;
    }

    int32_t Int(int32_t field)
    {
        int32_t value = 0;
        c.GetFieldData(field, &value, c.RecordBuffer);
        return value;
    }
    Note Read()
    {
        Note note;
        note.folder = Int(FieldFolder);
        note.code = Int(FieldCode);
        const uint8_t* slot = nullptr;
        if (c.GetFieldData(FieldTitle, &slot, c.RecordBuffer))
            for (int32_t at = 0; at < 100 && LoadUInt16LE(slot + 2 * at) != 0; ++at)
                note.title.push_back(char(LoadUInt16LE(slot + 2 * at)));
        uint8_t modified[8];
        c.GetFieldData(FieldModified, modified, c.RecordBuffer);
        note.modified = LoadStoredDateTime(modified).Date;
        TRUVStream* stream = c.OpenBlob(false, FieldBody, BlobModeRead);
        note.body.resize(size_t(stream->GetSize()));
        if (!note.body.empty())
            stream->Read(note.body.data(), int32_t(note.body.size()));
        c.CloseBlob(FieldBody);
        return note;
    }
    // The IDs in the order of an index ("" natural order).
    std::vector<int32_t> IDs(const std::string& index)
    {
        c.SetIndexName(index);
        c.SetToBOF();
        std::vector<int32_t> ids;
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            ids.push_back(Int(FieldID));
        return ids;
    }
    // The IDs of one folder through the folder index.
    std::vector<int32_t> Folder(int32_t folder)
    {
        c.SetIndexName("IX_Folder");
        std::vector<uint8_t> from(size_t(c.KeyBufferSize)), to(size_t(c.KeyBufferSize));
        c.InitKeyBuffer(from.data());
        c.InitKeyBuffer(to.data());
        c.SetFieldData(FieldFolder, &folder, from.data());
        c.SetFieldData(FieldFolder, &folder, to.data());
        c.SetCursorKeyRange(from.data(), to.data(), 1, 1, false, false);
        c.SetToBOF();
        std::vector<int32_t> ids;
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            ids.push_back(Int(FieldID));
        c.ClearCursorKeyRange();
        return ids;
    }

    TRUVLocalCursor c;

private:
    bool Rewrite(int32_t id, const Note& note, bool mustSucceed)
    {
        if (mustSucceed)
            return RewriteSteps(id, note, true);
        try {
            return RewriteSteps(id, note, false);
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 10533) << e.what();  // the table's RW refused
            c.CancelRecord(false);
            return false;
        }
    }
    bool RewriteSteps(int32_t id, const Note& note, bool mustSucceed)
    {
        if (!Seek(id))
            return false;
        Mark();
        c.BeginEdit();
        Fill(note);
        TRUVStream* stream = c.OpenBlob(false, FieldBody, BlobModeWrite);
        stream->Write(note.body.data(), int32_t(note.body.size()));
        stream->Modified = 1;
        c.CloseBlob(FieldBody);
        c.PostRecord(false);
        const bool done = c.ErrorCode == 0;
        if (mustSucceed) {
            EXPECT_TRUE(done) << c.ErrorText;
        } else if (!done) {
            c.CancelRecord(false);
        }
        return done;
    }
    void Fill(const Note& note)
    {
        c.SetFieldData(FieldFolder, &note.folder, c.RecordBuffer);
        const std::u16string wide(note.title.begin(), note.title.end());
        c.SetFieldData(FieldTitle, wide.c_str(), c.RecordBuffer);
        uint8_t date[8];
        StoreStoredDateTime(date, TRUVStoredDateTime{739000, 0});
        c.SetFieldData(FieldCreated, date, c.RecordBuffer);
        StoreStoredDateTime(date, TRUVStoredDateTime{note.modified, 0});
        c.SetFieldData(FieldModified, date, c.RecordBuffer);
        c.SetFieldData(FieldCode, &note.code, c.RecordBuffer);
    }
    // Marks the buffer with the record it holds, as the dataset does.
    void Mark()
    {
        StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
        StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
        std::copy(record_.begin(), record_.end(), old_.begin());
    }
    static int32_t NativeErrorIn(const std::string& text)
    {
        const size_t at = text.rfind("Native error: ");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 14);
    }

    std::vector<uint8_t> record_, old_, key_;
};

bool operator==(const Note& a, const Note& b)
{
    return a.folder == b.folder && a.title == b.title && a.code == b.code && a.body == b.body &&
           a.modified == b.modified;
}

// Every note against the model: natural order with every value and body,
// every index holding the model's IDs in its own order, each folder, the
// count.
void ExpectNotesAre(NotesCursor& notes, const std::map<int32_t, Note>& model, const std::string& context)
{
    SCOPED_TRACE(context);
    ASSERT_EQ(notes.c.GetRecordCount(), int64_t(model.size()));
    notes.c.SetIndexName("");
    notes.c.SetToBOF();
    std::set<int32_t> seen;
    while (notes.c.GetRecord(CursorGetNext) == CursorRecordOK) {
        const int32_t id = notes.Int(FieldID);
        const auto at = model.find(id);
        ASSERT_NE(at, model.end()) << "note " << id << " is not in the model";
        ASSERT_TRUE(notes.Read() == at->second) << "note " << id;
        seen.insert(id);
    }
    ASSERT_EQ(seen.size(), model.size());
    std::vector<int32_t> byID, byCode, byTitle;
    for (const auto& [id, note] : model)
        byID.push_back(id);
    byCode = byID;
    std::sort(byCode.begin(), byCode.end(), [&](int32_t a, int32_t b) { return model.at(a).code < model.at(b).code; });
    EXPECT_EQ(notes.IDs("PK_Notes"), byID);
    EXPECT_EQ(notes.IDs("UQ_Code"), byCode);
    for (const char* index : {"IX_Folder", "IX_Title"}) {
        std::vector<int32_t> ids = notes.IDs(index);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, byID) << index;
    }
    for (int32_t folder = 0; folder < Folders; ++folder) {
        std::vector<int32_t> ids = notes.Folder(folder), expected;
        std::sort(ids.begin(), ids.end());
        for (const auto& [id, note] : model)
            if (note.folder == folder)
                expected.push_back(id);
        EXPECT_EQ(ids, expected) << "folder " << folder;
    }
}

// Reaps a child that a failing test leaves behind.
struct Reap {
    pid_t child;
    ~Reap()
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
};

// A session of the file for a forked child (never through the DiskFile's
// own list: that belongs to the parent).
std::unique_ptr<TRUVLocalSession> ChildSession(DiskFile& file)
{
    auto session = std::make_unique<TRUVLocalSession>();
    file.Configure(*session, false);
    session->SetConnected(true);
    DiskFile::Pages(*session).SyncCommits = false;
    return session;
}

// Forks a child that runs work on a session and a Notes cursor of its own
// and ends; a failure ends it with status 1. The parent gets the child's ID.
pid_t ForkNotesChild(DiskFile& file, Channel& channel,
                     const std::function<void(TRUVLocalSession&, NotesCursor&)>& work)
{
    const pid_t child = fork();
    if (child != 0) {
        channel.ParentSide();
        return child;
    }
    channel.ChildSide();
    try {
        std::unique_ptr<TRUVLocalSession> session = ChildSession(file);
        NotesCursor notes(*session);
        work(*session, notes);
    } catch (const std::exception& e) {
        fprintf(stderr, "the child failed: %s\n", e.what());
        channel.Send('!');
        _exit(1);
    }
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Tells a child that loops on the parent's words to stop ('q'), waits for
// its end and checks it ended well.
void EndNotesChild(Channel& channel, Reap& reap)
{
    channel.Send('q');
    EXPECT_EQ(channel.Receive(), '?');  // the child ended
    int status = 0;
    waitpid(reap.child, &status, 0);
    reap.child = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class DiskTableRoadTest : public ::testing::Test {
protected:
    DiskTableRoadTest()
    {
        file.RetryCount = 400;
        file.Delay = 5;
    }
    DiskFile file;
};

// ----- flushes -----

// The database file's writes and syncs, in order ('w' / 's').
std::string* fileOperationsSeen = nullptr;
int fileOperationsOf = -1;
void NoteDatabaseFileOperation(const TRUVFileOperation& operation)
{
    if (fileOperationsSeen != nullptr && operation.Descriptor == fileOperationsOf)
        fileOperationsSeen->push_back(operation.Operation == TRUVFileOperation::Sync ? 's' : 'w');
}

TEST_F(DiskTableRoadTest, AnUpdateIsOnTheDiskWhenFlushBuffersReturnsWhetherItsCommitSyncedOrNot)
{
    TRUVLocalSession& session = file.Connect();
    NotesCursor notes(session, true);
    std::map<int32_t, Note> model;
    for (int32_t n = 0; n < 20; ++n)
        model[notes.Insert(NoteOf(n))] = NoteOf(n);
    std::string seen;
    fileOperationsSeen = &seen;
    fileOperationsOf = DiskFile::Pages(session).DatabaseFile.Handle();
    SetFileOperationHook(&NoteDatabaseFileOperation);
    struct Unhook {
        ~Unhook()
        {
            SetFileOperationHook(nullptr);
            fileOperationsSeen = nullptr;
        }
    } unhook;
    for (const bool syncCommits : {true, false, true}) {
        DiskFile::Pages(session).SyncCommits = syncCommits;
        for (int32_t id = 1; id <= 6; ++id) {
            SCOPED_TRACE("sync commits " + std::to_string(syncCommits) + ", note " + std::to_string(id));
            Note note = model[id];
            note.modified += 1;
            note.title += "x";
            seen.clear();
            ASSERT_TRUE(notes.Update(id, note));
            model[id] = note;
            session.FlushBuffers();
            // Written, and nothing written after the last sync.
            ASSERT_NE(seen.find('w'), std::string::npos) << seen;
            EXPECT_EQ(seen.back(), 's') << seen;
            // Flushing again with nothing new asks the disk for nothing.
            seen.clear();
            session.FlushBuffers();
            EXPECT_EQ(seen, "");
        }
    }
    ExpectNotesAre(notes, model, "after the updates");
}

TEST_F(DiskTableRoadTest, ABodyReadInsideABatchLeavesTheBatchsLockAsItWas)
{
    std::map<int32_t, Note> model;
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
        for (int32_t n = 0; n < 12; ++n)
            model[notes.Insert(NoteOf(n))] = NoteOf(n);
    }
    file.DisconnectAll();  // the child opens the file for itself
    Channel channel;
    // The writer: tries an update of note 3 on each 'u' and answers 'k'
    // (done) or 'r' (refused).
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession&, NotesCursor& other) {
        int32_t round = 0;
        for (char step = channel.Receive(); step == 'u'; step = channel.Receive()) {
            Note note = NoteOf(2);  // note 3's values, a new body
            ++round;
            note.body = std::string(size_t(500 + round), char('k' + round % 5));
            channel.Send(other.TryUpdate(3, note) ? 'k' : 'r');
            channel.SendInt(round);
        }
        channel.Send('?');
    });
    Reap reap{child};
    TRUVLocalSession& session = file.Connect();
    NotesCursor notes(session);
    const auto writerTries = [&] {
        channel.Send('u');
        const char answer = channel.Receive();
        const int32_t round = channel.ReceiveInt();
        if (answer == 'k') {
            model[3].body = std::string(size_t(500 + round), char('k' + round % 5));
        }
        return answer;
    };
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        notes.c.BeginBatchUpdate();
        // Bodies read in the batch, some twice, one stream left open
        // over another's opening and closing.
        for (const int32_t id : {3, 5, 3, 11}) {
            ASSERT_TRUE(notes.Seek(id));
            EXPECT_TRUE(notes.Read() == model[id]) << id;
        }
        TRUVStream* open = notes.c.OpenBlob(false, FieldBody, BlobModeRead);
        EXPECT_EQ(open->GetSize(), int64_t(model[11].body.size()));
        notes.c.CloseBlob(FieldBody);
        // The batch still keeps writers of the table away.
        EXPECT_EQ(writerTries(), 'r');
        notes.c.EndBatchUpdate();
        // Its end lets them in: nothing of the table stays locked.
        EXPECT_EQ(writerTries(), 'k');
        ASSERT_TRUE(notes.Seek(3));
        EXPECT_TRUE(notes.Read() == model[3]);
    }
    // Outside a batch a body read still takes the table's S for itself
    // and gives it back.
    ASSERT_TRUE(notes.Seek(5));
    EXPECT_TRUE(notes.Read() == model[5]);
    EXPECT_EQ(writerTries(), 'k');
    EndNotesChild(channel, reap);
    ExpectNotesAre(notes, model, "at the end");
}

// ----- two processes -----

TEST_F(DiskTableRoadTest, AWriterAndAReaderInTwoProcesses)
{
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
    }
    file.DisconnectAll();
    Channel channel;
    // The writer: each step on the parent's word, then '+'.
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession& session, NotesCursor& notes) {
        int32_t n = 0;
        for (char step = channel.Receive(); step != 'q' && step != '?'; step = channel.Receive()) {
            switch (step) {
            case 'a':  // autocommitted inserts
                for (int k = 0; k < 20; ++k)
                    notes.Insert(NoteOf(++n));
                break;
            case 't':  // a transaction's inserts, not committed yet
                session.StartTransaction();
                for (int k = 0; k < 20; ++k)
                    notes.Insert(NoteOf(++n));
                break;
            case 'c':
                session.Commit(true);
                break;
            case 'r':  // while the reader reads: transactions of 25, then autocommits
                for (int t = 0; t < 6; ++t) {
                    session.StartTransaction();
                    for (int k = 0; k < 25; ++k)
                        notes.Insert(NoteOf(++n));
                    session.Commit(true);
                }
                for (int k = 0; k < 30; ++k)
                    notes.Insert(NoteOf(++n));
                channel.SendInt(int32_t(notes.c.GetRecordCount()));
                break;
            default:
                break;
            }
            channel.Send('+');
        }
    });
    ASSERT_GE(child, 0);
    Reap reap{child};
    TRUVLocalSession& session = file.Connect();
    NotesCursor notes(session);
    std::map<int32_t, Note> model;
    int32_t n = 0;
    const auto step = [&](char go) {
        channel.Send(go);
        return channel.Receive() == '+';
    };
    const auto committed = [&](int count) {
        for (int k = 0; k < count; ++k) {
            ++n;
            model[n] = NoteOf(n);
        }
    };
    // The reader sees exactly what was committed, by ID and by folder.
    const auto expectModel = [&](const char* context) {
        ExpectNotesAre(notes, model, context);
        for (const auto& [id, note] : model) {
            ASSERT_TRUE(notes.Seek(id)) << context << " " << id;
            ASSERT_TRUE(notes.Read() == note) << context << " " << id;
        }
    };
    ASSERT_TRUE(step('a'));
    committed(20);
    expectModel("after autocommitted inserts");
    ASSERT_TRUE(step('t'));
    expectModel("while a transaction is open there");
    EXPECT_FALSE(notes.Seek(n + 1));
    ASSERT_TRUE(step('c'));
    committed(20);
    expectModel("after its commit");
    // At the same time: every count the reader takes is one the writer
    // committed (whole transactions of 25, then single inserts).
    channel.Send('r');
    std::set<int64_t> counts;
    const int64_t base = int64_t(model.size());
    for (int read = 0; read < 60; ++read) {
        const int64_t count = notes.c.GetRecordCount();
        counts.insert(count);
        if (count < base + 150) {
            EXPECT_EQ((count - base) % 25, 0) << "a count inside a transaction: " << count;
        }
        (void)notes.Folder(read % Folders);
        (void)notes.Seek(int32_t(1 + read % (n + 1)));
    }
    const int32_t writerCount = channel.ReceiveInt();
    ASSERT_EQ(channel.Receive(), '+');
    committed(180);
    EXPECT_EQ(writerCount, int32_t(model.size()));
    EXPECT_EQ(notes.c.GetRecordCount(), int64_t(model.size()));
    expectModel("after both worked at once");
    EndNotesChild(channel, reap);
}

TEST_F(DiskTableRoadTest, TwoProcessesInsertTheSameKeysAtOnce)
{
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
    }
    file.DisconnectAll();
    // Keys k: even k the same ID in both processes (codes apart), odd k
    // the same code (IDs drawn). Each side reports the native error of
    // every insert.
    constexpr int32_t Keys = 60;
    const auto insertAll = [](NotesCursor& notes, int32_t side, std::vector<int32_t>& errors) {
        errors.assign(Keys, 0);
        for (int32_t k = 0; k < Keys; ++k) {
            Note note = NoteOf(1000 + k);
            note.code = k % 2 == 0 ? 100000 * (side + 1) + k : 5000 + k;
            notes.Insert(note, k % 2 == 0 ? 50000 + k : 0, &errors[size_t(k)]);
        }
    };
    Channel channel;
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession&, NotesCursor& notes) {
        std::vector<int32_t> errors;
        channel.Send('r');
        if (channel.Receive() != 'g')
            _exit(1);
        insertAll(notes, 1, errors);
        for (int32_t error : errors)
            channel.SendInt(error);
    });
    ASSERT_GE(child, 0);
    Reap reap{child};
    TRUVLocalSession& session = file.Connect();
    NotesCursor notes(session);
    ASSERT_EQ(channel.Receive(), 'r');
    channel.Send('g');
    std::vector<int32_t> mine, theirs;
    insertAll(notes, 0, mine);
    for (int32_t k = 0; k < Keys; ++k)
        theirs.push_back(channel.ReceiveInt());
    int status = 0;
    waitpid(child, &status, 0);
    reap.child = 0;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int32_t k = 0; k < Keys; ++k) {
        SCOPED_TRACE("key " + std::to_string(k));
        EXPECT_TRUE((mine[size_t(k)] == 0) != (theirs[size_t(k)] == 0))
            << "errors " << mine[size_t(k)] << " / " << theirs[size_t(k)];
        const int32_t refused = mine[size_t(k)] != 0 ? mine[size_t(k)] : theirs[size_t(k)];
        EXPECT_TRUE(refused == 30319 || refused == 30320) << refused;
    }
    // No index holds a duplicate, and every index holds every record.
    EXPECT_EQ(notes.c.GetRecordCount(), Keys);
    for (const char* index : {"PK_Notes", "UQ_Code"}) {
        notes.c.SetIndexName(index);
        notes.c.SetToBOF();
        std::vector<int32_t> keys;
        const int32_t field = std::string(index) == "PK_Notes" ? FieldID : FieldCode;
        while (notes.c.GetRecord(CursorGetNext) == CursorRecordOK)
            keys.push_back(notes.Int(field));
        EXPECT_EQ(keys.size(), size_t(Keys)) << index;
        EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end()) << index << " holds a duplicate";
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << index;
    }
    for (const char* index : {"IX_Folder", "IX_Title"}) {
        EXPECT_EQ(notes.IDs(index).size(), size_t(Keys)) << index;
    }
}

// Inside a transaction that already holds Notes, the uniqueness checks read
// under the transaction's lock: they still find what another process
// committed before the transaction and what the transaction inserted
// itself, refuse each duplicate with 30319 / 30320 and leave no part of the
// refused record behind, before and after the commit.
TEST_F(DiskTableRoadTest, UniquenessChecksInsideATransactionSeeEarlierCommitsAndItsOwnInserts)
{
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
    }
    file.DisconnectAll();
    Channel channel;
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession&, NotesCursor& notes) {
        Note note = NoteOf(1);
        note.code = 7001;
        int32_t error = 0;
        notes.Insert(note, 501, &error);
        channel.SendInt(error);
    });
    ASSERT_GE(child, 0);
    Reap reap{child};
    ASSERT_EQ(channel.ReceiveInt(), 0);
    int status = 0;
    waitpid(child, &status, 0);
    reap.child = 0;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TRUVLocalSession& session = file.Connect();
    NotesCursor notes(session);
    session.StartTransaction();
    std::vector<int32_t> own;
    for (int32_t k = 0; k < 3; ++k) {
        Note note = NoteOf(10 + k);
        note.code = 8000 + k;
        own.push_back(notes.Insert(note));
        ASSERT_NE(own.back(), 0);
    }
    struct Duplicate {
        const char* what;
        int32_t id;
        int32_t code;
    };
    const Duplicate duplicates[] = {
        {"another process's ID", 501, 9000},
        {"another process's code", 0, 7001},
        {"the transaction's own ID", own[1], 9001},
        {"the transaction's own code", 0, 8002},
    };
    for (const Duplicate& duplicate : duplicates) {
        SCOPED_TRACE(duplicate.what);
        Note note = NoteOf(40);
        note.code = duplicate.code;
        int32_t error = 0;
        EXPECT_EQ(notes.Insert(note, duplicate.id, &error), 0);
        EXPECT_TRUE(error == 30319 || error == 30320) << error;
        EXPECT_EQ(notes.c.GetRecordCount(), 4);
    }
    session.Commit(true);
    EXPECT_EQ(notes.c.GetRecordCount(), 4);
    for (const char* index : {"PK_Notes", "UQ_Code", "IX_Folder", "IX_Title", ""}) {
        EXPECT_EQ(notes.IDs(index).size(), size_t(4)) << index;
    }
    notes.c.SetIndexName("UQ_Code");
    notes.c.SetToBOF();
    std::vector<int32_t> codes;
    while (notes.c.GetRecord(CursorGetNext) == CursorRecordOK)
        codes.push_back(notes.Int(FieldCode));
    EXPECT_EQ(codes, (std::vector<int32_t>{7001, 8000, 8001, 8002}));
}

// ----- an index given its first page by another process -----

// A cursor opens on an empty table (its indexes have no page yet), then
// another process inserts and commits. The cursor's next read of each kind
// finds the notes at once, with no other read of the table before it.
TEST_F(DiskTableRoadTest, ReadsFindWhatAnotherProcessPutInATableEmptyWhenTheCursorOpened)
{
    struct FirstRead {
        const char* name;
        std::function<bool(NotesCursor&)> finds;  // note 3 (of 1-5) found
    };
    const std::vector<FirstRead> reads = {
        {"a key seek", [](NotesCursor& notes) { return notes.Seek(3) && notes.Read() == NoteOf(3); }},
        {"a key seek inside a batch",
         [](NotesCursor& notes) {
             notes.c.BeginBatchUpdate();
             const bool found = notes.Seek(3) && notes.Read() == NoteOf(3);
             notes.c.EndBatchUpdate();
             return found;
         }},
        {"a key range", [](NotesCursor& notes) { return notes.Folder(NoteOf(3).folder) == std::vector<int32_t>{3}; }},
        {"a walk of an index", [](NotesCursor& notes) { return notes.IDs("IX_Title").size() == 5; }},
    };
    const auto tableOf = [](size_t k) { return "Empty" + std::to_string(k); };
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
        for (size_t k = 0; k < reads.size(); ++k)
            NotesCursor empty(creator, true, tableOf(k).c_str());
    }
    file.DisconnectAll();
    Channel channel;
    // On word k: notes 1-2 autocommitted and 3-5 in one transaction into
    // table k, then '+'.
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession& session, NotesCursor&) {
        for (char step = channel.Receive(); step >= '0' && step <= '9'; step = channel.Receive()) {
            NotesCursor target(session, false, tableOf(size_t(step - '0')).c_str());
            target.Insert(NoteOf(1));
            target.Insert(NoteOf(2));
            session.StartTransaction();
            for (int32_t n = 3; n <= 5; ++n)
                target.Insert(NoteOf(n));
            session.Commit(true);
            channel.Send('+');
        }
    });
    ASSERT_GE(child, 0);
    Reap reap{child};
    TRUVLocalSession& session = file.Connect();
    for (size_t k = 0; k < reads.size(); ++k) {
        SCOPED_TRACE(reads[k].name);
        NotesCursor notes(session, false, tableOf(k).c_str());
        EXPECT_FALSE(reads[k].finds(notes));  // nothing there yet
        channel.Send(char('0' + k));
        ASSERT_EQ(channel.Receive(), '+');
        EXPECT_TRUE(reads[k].finds(notes));
        EXPECT_EQ(notes.c.GetRecordCount(), 5);
        EXPECT_TRUE(reads[k].finds(notes));
    }
    EndNotesChild(channel, reap);
}

// ----- a header kept for a batch or a transaction -----

// A batch and a transaction keep the header they read under their lock of
// Notes; another process meanwhile commits to a second table, and reads of
// that table (its pages cached before) see each commit at once.
TEST_F(DiskTableRoadTest, ABatchOrTransactionOnOneTableKeepsNoOtherTableStale)
{
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
        NotesCursor other(creator, true, "Other");
    }
    file.DisconnectAll();
    Channel channel;
    // On each 'o' five inserts into Other, on each 'n' five into Notes.
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession& session, NotesCursor& notes) {
        NotesCursor other(session, false, "Other");
        int32_t n = 0;
        for (char step = channel.Receive(); step == 'o' || step == 'n'; step = channel.Receive()) {
            NotesCursor& target = step == 'o' ? other : notes;
            for (int k = 0; k < 5; ++k)
                target.Insert(NoteOf(++n));
            channel.Send('+');
        }
    });
    ASSERT_GE(child, 0);
    Reap reap{child};
    TRUVLocalSession& first = file.Connect();
    TRUVLocalSession& second = file.Connect();
    NotesCursor notes(first);
    NotesCursor other(second, false, "Other");
    std::map<int32_t, Note> otherModel, notesModel;
    int32_t n = 0;
    const auto childStep = [&](char what, std::map<int32_t, Note>& model) {
        channel.Send(what);
        ASSERT_EQ(channel.Receive(), '+');
        for (int k = 0; k < 5; ++k) {
            ++n;
            model[int32_t(model.size()) + 1] = NoteOf(n);
        }
    };
    const auto expectOther = [&](const char* context) {
        EXPECT_EQ(other.c.GetRecordCount(), int64_t(otherModel.size())) << context;
        for (const auto& [id, note] : otherModel) {
            ASSERT_TRUE(other.Seek(id)) << context << " " << id;
            EXPECT_TRUE(other.Read() == note) << context << " " << id;
        }
    };
    childStep('o', otherModel);
    childStep('n', notesModel);
    expectOther("before the batch");  // Other's pages now cached
    // A batch on Notes: its reads answer from the header read at its start.
    notes.c.BeginBatchUpdate();
    ASSERT_TRUE(notes.Seek(1));
    childStep('o', otherModel);
    expectOther("while a batch on Notes runs");
    ASSERT_TRUE(notes.Seek(5));
    EXPECT_TRUE(notes.Read() == notesModel[5]);
    EXPECT_EQ(notes.c.GetRecordCount(), int64_t(notesModel.size()));
    notes.c.EndBatchUpdate();
    // A transaction writing Notes: its operations keep the header they read.
    first.StartTransaction();
    int32_t mine = 1000;
    const auto insertThree = [&] {
        for (int k = 0; k < 3; ++k) {
            ++mine;
            const int32_t id = notes.Insert(NoteOf(mine));
            notesModel[id] = NoteOf(mine);
        }
    };
    insertThree();
    childStep('o', otherModel);
    expectOther("while a transaction on Notes runs");
    insertThree();
    childStep('o', otherModel);
    expectOther("later in that transaction");
    first.Commit(true);
    // After it the child writes Notes; the next reads see that at once.
    int32_t next = int32_t(notesModel.rbegin()->first);
    channel.Send('n');
    ASSERT_EQ(channel.Receive(), '+');
    for (int k = 0; k < 5; ++k) {
        ++n;
        notesModel[++next] = NoteOf(n);
    }
    ExpectNotesAre(notes, notesModel, "after the transaction and the child's inserts");
    notes.c.BeginBatchUpdate();
    EXPECT_EQ(notes.c.GetRecordCount(), int64_t(notesModel.size()));
    notes.c.EndBatchUpdate();
    EndNotesChild(channel, reap);
}

// ----- lookups inside a batch -----

// A batch of the cursor for the scope (ended also when an assertion leaves
// the test early).
class RoadBatch {
public:
    explicit RoadBatch(TRUVLocalCursor& cursor) : cursor_(cursor) { cursor_.BeginBatchUpdate(); }
    ~RoadBatch() { cursor_.EndBatchUpdate(); }
    RoadBatch(const RoadBatch&) = delete;
    RoadBatch& operator=(const RoadBatch&) = delete;

private:
    TRUVLocalCursor& cursor_;
};

// Key lookups with their bodies inside one batch, as the workload makes
// them: the batch's own edits between two lookups (inserts that add record
// pages, an update, a delete) are seen by the next lookup; a transaction
// rolled back or committed between two batches, and another process's
// commits between two batches, by the next batch.
TEST_F(DiskTableRoadTest, LookupsInABatchSeeTheBatchsEditsAndOtherProcessesCommitsBetweenBatches)
{
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
    }
    file.DisconnectAll();
    Channel channel;
    // On each 'w': ten inserts and a new body for the first note of the
    // step before, then '+'.
    const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession&, NotesCursor& notes) {
        int32_t n = 5000;
        for (char step = channel.Receive(); step == 'w'; step = channel.Receive()) {
            std::vector<int32_t> ids;
            const int32_t first = n + 1;
            for (int k = 0; k < 10; ++k)
                ids.push_back(notes.Insert(NoteOf(++n)));
            Note changed = NoteOf(first);
            changed.body.assign(700, 'w');
            notes.Update(ids[0], changed);
            for (int32_t id : ids)
                channel.SendInt(id);
            channel.Send('+');
        }
    });
    ASSERT_GE(child, 0);
    Reap reap{child};
    TRUVLocalSession& session = file.Connect();
    NotesCursor notes(session);
    std::map<int32_t, Note> model;
    const auto insert = [&](int32_t n) {
        const int32_t id = notes.Insert(NoteOf(n));
        ASSERT_NE(id, 0);
        model[id] = NoteOf(n);
    };
    const auto lookUpAll = [&](const std::string& context) {
        for (const auto& [id, note] : model) {
            ASSERT_TRUE(notes.Seek(id)) << context << ": note " << id;
            ASSERT_TRUE(notes.Read() == note) << context << ": note " << id;
        }
    };
    for (int32_t n = 1; n <= 5; ++n)
        insert(n);

    std::optional<RoadBatch> batch(std::in_place, notes.c);
    lookUpAll("batch start");
    for (int32_t n = 6; n <= 60; ++n)  // new record and BLOB pages
        insert(n);
    lookUpAll("after inserts in the batch");
    Note changed = NoteOf(600);
    changed.body.assign(1500, 'u');
    ASSERT_TRUE(notes.Update(7, changed));
    model[7] = changed;
    ASSERT_TRUE(notes.Delete(8));
    model.erase(8);
    EXPECT_FALSE(notes.Seek(8));
    lookUpAll("after an update and a delete in the batch");
    batch.reset();
    // Transactions take no batch: between two.
    session.StartTransaction();
    const int32_t dropped = notes.Insert(NoteOf(61));
    ASSERT_TRUE(notes.Seek(dropped));
    EXPECT_TRUE(notes.Read() == NoteOf(61));
    session.Rollback();
    batch.emplace(notes.c);
    EXPECT_FALSE(notes.Seek(dropped));
    lookUpAll("a batch after a transaction rolled back");
    batch.reset();
    session.StartTransaction();
    insert(62);
    insert(63);
    session.Commit(true);
    batch.emplace(notes.c);
    lookUpAll("a batch after a transaction committed");
    batch.reset();

    int32_t n = 5000;
    for (int round = 0; round < 3; ++round) {
        channel.Send('w');
        std::vector<int32_t> ids;
        const int32_t first = n + 1;
        for (int k = 0; k < 10; ++k) {
            ids.push_back(channel.ReceiveInt());
            model[ids.back()] = NoteOf(++n);
        }
        ASSERT_EQ(channel.Receive(), '+');
        Note rewritten = NoteOf(first);
        rewritten.body.assign(700, 'w');
        model[ids[0]] = rewritten;
        RoadBatch next(notes.c);
        lookUpAll("batch after the other process's commits, round " + std::to_string(round));
    }
    ExpectNotesAre(notes, model, "at the end");
    EndNotesChild(channel, reap);
}

// ----- killed between operations -----

// One operation of the killed run: what the child does and what it does to
// the model once it returned (nothing for uncommitted work).
struct Operation {
    enum Kind { Insert, Update, Delete, Begin, Commit } kind;
    int32_t id;  // Insert: the note number; Update/Delete: the ID
};

TEST_F(DiskTableRoadTest, AChildKilledAfterEachOperationLeavesWhatWasCommitted)
{
    const std::vector<Operation> run = {
        {Operation::Insert, 1},  {Operation::Insert, 2},  {Operation::Insert, 3},  {Operation::Update, 2},
        {Operation::Delete, 1},  {Operation::Insert, 4},  {Operation::Begin, 0},   {Operation::Insert, 5},
        {Operation::Insert, 6},  {Operation::Update, 3},  {Operation::Delete, 4},  {Operation::Commit, 0},
        {Operation::Update, 5},  {Operation::Begin, 0},   {Operation::Insert, 7},  {Operation::Update, 6},
        {Operation::Delete, 2},  {Operation::Insert, 8},
    };
    // The model after the first j operations returned: committed work only.
    const auto modelAfter = [&](size_t j) {
        std::map<int32_t, Note> committed, pending;
        bool inTransaction = false;
        for (size_t k = 0; k < j; ++k) {
            const Operation& op = run[k];
            std::map<int32_t, Note>& target = inTransaction ? pending : committed;
            switch (op.kind) {
            case Operation::Begin: pending = committed; inTransaction = true; break;
            case Operation::Commit: committed = pending; inTransaction = false; break;
            case Operation::Insert: target[op.id] = NoteOf(op.id); break;
            case Operation::Update: {
                Note note = NoteOf(op.id + 100);
                note.code = op.id;
                target[op.id] = note;
                break;
            }
            case Operation::Delete: target.erase(op.id); break;
            }
        }
        return committed;
    };
    {
        TRUVLocalSession& creator = file.Connect();
        NotesCursor notes(creator, true);
    }
    file.DisconnectAll();
    const std::string name = file.Name();
    const std::string snapshot = file.Dir().file("snapshot.zt3");
    std::filesystem::copy_file(name, snapshot);
    for (size_t j = 1; j <= run.size(); ++j) {
        SCOPED_TRACE("killed after operation " + std::to_string(j));
        std::filesystem::copy_file(snapshot, name, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(name + "-journal");
        Channel channel;
        const pid_t child = ForkNotesChild(file, channel, [&](TRUVLocalSession& session, NotesCursor& notes) {
            for (size_t k = 0; k < run.size(); ++k) {
                const Operation& op = run[k];
                bool done = true;
                switch (op.kind) {
                case Operation::Insert: done = notes.Insert(NoteOf(op.id)) == op.id; break;
                case Operation::Update: {
                    Note note = NoteOf(op.id + 100);
                    note.code = op.id;
                    done = notes.Update(op.id, note);
                    break;
                }
                case Operation::Delete: done = notes.Delete(op.id); break;
                case Operation::Begin: session.StartTransaction(); break;
                case Operation::Commit: session.Commit(true); break;
                }
                channel.SendInt(done ? int32_t(k + 1) : -1);
                if (channel.Receive() != '+')
                    break;
            }
        });
        ASSERT_GE(child, 0);
        Reap reap{child};
        // Lets the child on until operation j returned, then kills it.
        for (size_t k = 1; k <= j; ++k) {
            ASSERT_EQ(channel.ReceiveInt(), int32_t(k));
            if (k < j)
                channel.Send('+');
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        reap.child = 0;
        {
            TRUVLocalSession& session = file.Connect();
            NotesCursor notes(session);
            const std::map<int32_t, Note> model = modelAfter(j);
            ExpectNotesAre(notes, model, "after the kill");
            if (HasFatalFailure())
                return;
            // The dead process's locks are free: every note can be edited
            // and the table written.
            for (const auto& [id, note] : model) {
                ASSERT_TRUE(notes.Seek(id));
                notes.c.BeginEdit();
                notes.c.CancelRecord(false);
            }
            std::map<int32_t, Note> after = model;
            const int32_t id = notes.Insert(NoteOf(90));
            EXPECT_GT(id, 0);
            after[id] = NoteOf(90);
            ExpectNotesAre(notes, after, "after a write of this process");
        }
        file.DisconnectAll();
        // Its session slot is free: every slot can be taken again.
        for (int32_t k = 0; k < 32; ++k)
            EXPECT_NO_THROW(file.Connect()) << "slot " << k;
        file.DisconnectAll();
    }
}

// ----- killed in the middle of a commit -----

int killAtWrite = -1;
int writesSeen = 0;
// Bytes of the write killAtWrite that reach the file before the kill.
int64_t bytesBeforeKill = 0;
// The byte count of every write seen (a commit writes a run of
// consecutive pages in one write).
std::vector<int64_t> writeSizes;

void KillAtWrite(const TRUVFileOperation& operation)
{
    if (operation.Operation != TRUVFileOperation::Write)
        return;
    writeSizes.push_back(operation.Count);
    if (writesSeen++ != killAtWrite)
        return;
    if (bytesBeforeKill > 0)
        (void)!::pwrite(operation.Descriptor, operation.Buffer, size_t(std::min(bytesBeforeKill, operation.Count)),
                        off_t(operation.Offset));
    ::raise(SIGKILL);
}

TEST_F(DiskTableRoadTest, AChildKilledAfterEachWriteOfACommitLeavesAllOrNothingOfIt)
{
    // Earlier commits: 150 notes. The cut commit: 200 more in one
    // transaction (new record pages, split index pages) and two updates.
    std::map<int32_t, Note> before;
    {
        TRUVLocalSession& session = file.Connect();
        NotesCursor notes(session, true);
        session.StartTransaction();
        for (int32_t n = 1; n <= 150; ++n) {
            ASSERT_EQ(notes.Insert(NoteOf(n)), n);
            before[n] = NoteOf(n);
        }
        session.Commit(true);
    }
    file.DisconnectAll();
    std::map<int32_t, Note> after = before;
    for (int32_t n = 151; n <= 350; ++n)
        after[n] = NoteOf(n);
    after[3] = NoteOf(1003);
    after[3].code = 3;
    after[7] = NoteOf(1007);
    after[7].code = 7;
    const std::string name = file.Name();
    const std::string snapshot = file.Dir().file("snapshot.zt3");
    std::filesystem::copy_file(name, snapshot);
    // The child commits; it is killed before write k of the commit (-1:
    // never), after the first `bytes` bytes of that write reached the file,
    // and reports the writes the commit made and their sizes.
    std::vector<int64_t> sizes;
    const auto runChild = [&](int k, int64_t bytes = 0) {
        std::filesystem::copy_file(snapshot, name, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(name + "-journal");
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            int32_t writes = -1;
            try {
                std::unique_ptr<TRUVLocalSession> session = ChildSession(file);
                NotesCursor notes(*session);
                session->StartTransaction();
                for (int32_t n = 151; n <= 350; ++n)
                    notes.Insert(NoteOf(n));
                notes.Update(3, after[3]);
                notes.Update(7, after[7]);
                killAtWrite = k;
                writesSeen = 0;
                bytesBeforeKill = bytes;
                writeSizes.clear();
                SetFileOperationHook(&KillAtWrite);
                session->Commit(true);
                SetFileOperationHook(nullptr);
                writes = writesSeen;
            } catch (const std::exception& e) {
                fprintf(stderr, "the commit failed: %s\n", e.what());
            }
            (void)!write(fds[1], &writes, sizeof writes);
            if (writes >= 0 && size_t(writes) == writeSizes.size())
                (void)!write(fds[1], writeSizes.data(), writeSizes.size() * sizeof(int64_t));
            _exit(0);
        }
        close(fds[1]);
        int32_t writes = -1;
        if (read(fds[0], &writes, sizeof writes) != sizeof writes)
            writes = -1;
        if (writes > 0) {
            sizes.assign(size_t(writes), 0);
            if (read(fds[0], sizes.data(), sizes.size() * sizeof(int64_t)) != ssize_t(sizes.size() * sizeof(int64_t)))
                sizes.clear();
        }
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return std::make_pair(writes, status);
    };
    const auto [writes, status] = runChild(-1);
    ASSERT_EQ(sizes.size(), size_t(writes));
    const std::vector<int64_t> sizesOfTheCommit = sizes;
    // Cut points: before each write, and inside each write of several
    // pages after its first page and halfway through its last page.
    std::vector<std::pair<int, int64_t>> cuts;
    int64_t pagesWritten = 0;
    for (int k = 0; k < writes; ++k) {
        cuts.emplace_back(k, 0);
        const int64_t pageSize = 4096;
        if (sizesOfTheCommit[size_t(k)] % pageSize == 0)
            pagesWritten += sizesOfTheCommit[size_t(k)] / pageSize;
        if (sizesOfTheCommit[size_t(k)] > pageSize && sizesOfTheCommit[size_t(k)] % pageSize == 0) {
            cuts.emplace_back(k, pageSize);
            cuts.emplace_back(k, sizesOfTheCommit[size_t(k)] - pageSize / 2);
        }
    }
    ASSERT_GT(pagesWritten, 10) << "the commit wrote too few pages to cut";
    ASSERT_GT(cuts.size(), size_t(writes)) << "no write of several pages to cut inside";
    {
        TRUVLocalSession& session = file.Connect();
        NotesCursor notes(session);
        ExpectNotesAre(notes, after, "the commit that was not cut");
    }
    file.DisconnectAll();
    int nothing = 0, all = 0;
    for (const auto& [k, bytes] : cuts) {
        SCOPED_TRACE("killed before write " + std::to_string(k) + " of " + std::to_string(writes) + " after " +
                     std::to_string(bytes) + " of its bytes");
        const auto [reported, killed] = runChild(k, bytes);
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << "the child was not killed";
        {
            TRUVLocalSession& session = file.Connect();
            NotesCursor notes(session);
            // All of the cut commit or nothing of it, every index agreeing.
            const int64_t count = notes.c.GetRecordCount();
            ++(count == int64_t(after.size()) ? all : nothing);
            ExpectNotesAre(notes, count == int64_t(after.size()) ? after : before, "after the kill");
            if (HasFatalFailure())
                return;
            // The file takes new work.
            EXPECT_GT(notes.Insert(NoteOf(900)), 0);
        }
        file.DisconnectAll();
    }
    // Cut before its first write the commit is gone (today the commit
    // point, the journal going, follows its last write: every cut leaves
    // nothing of it).
    EXPECT_GT(nothing, 0);
    EXPECT_EQ(size_t(nothing + all), cuts.size());
}

// ----- equality seeks -----

// A table of many equal keys in every index: A (NULL now and then), T (a
// few words in mixed case, NULL now and then; its index ignores case), U
// unique, and N telling the rows apart.
constexpr int32_t SeekA = 0, SeekT = 1, SeekU = 2, SeekN = 3;
const char* const SeekWords[] = {"apple", "Apple", "APPLE", "fig", "Pear", "pear", "quince"};

class SeekCursor {
public:
    SeekCursor(TRUVLocalSession& session, bool create)
    {
        c.Session = &session;
        c.TableName = "Seeks";
        if (create) {
            TRUVFieldDefs fields;
            TRUVIndexDefs indexes;
            TRUVConstraintDefs constraints;
            const auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
                TRUVFieldDef* field = fields.AddFieldDef();
                field->Name = name;
                field->SetDataType(type, size);
            };
            add("A", AdvancedType::Integer, 0);
            add("T", AdvancedType::Varchar, 12);
            add("U", AdvancedType::Integer, 0);
            add("N", AdvancedType::Integer, 0);
            struct Column {
                const char* field;
                bool descending, noCase;
            };
            const auto index = [&](const char* name, bool unique, std::vector<Column> columns) {
                TRUVIndexDef* def = indexes.AddIndexDef();
                def->Name = name;
                def->Unique = unique;
                def->SetColumnCount(int32_t(columns.size()));
                for (size_t k = 0; k < columns.size(); ++k) {
                    def->GetColumn(int32_t(k)).FieldName = columns[k].field;
                    def->GetColumn(int32_t(k)).Descending = columns[k].descending;
                    def->GetColumn(int32_t(k)).CaseInsensitive = columns[k].noCase;
                }
                if (unique)
                    AddIndexConstraint(constraints, *def);
            };
            index("IX_A", false, {{"A", false, false}});
            index("IX_T", false, {{"T", false, true}});
            index("IX_TA", false, {{"T", true, true}, {"A", true, false}});
            index("UQ_U", true, {{"U", false, false}});
            c.CreateTable(fields, indexes, constraints);
        }
        OpenWithBuffers(c, record_, old_);
    }
    ~SeekCursor() { c.Close(); }
    SeekCursor(const SeekCursor&) = delete;
    SeekCursor& operator=(const SeekCursor&) = delete;

    void Insert(int32_t n)
    {
        std::fill(record_.begin(), record_.end(), 0);
        c.InitRecord(c.RecordBuffer, true);
        const int32_t a = n % 5, u = 3 * n;
        c.SetFieldData(SeekA, n % 11 == 0 ? nullptr : &a, c.RecordBuffer);
        c.SetFieldData(SeekT, n % 13 == 0 ? nullptr : SeekWords[(n * 3) % 7], c.RecordBuffer);
        c.SetFieldData(SeekU, &u, c.RecordBuffer);
        c.SetFieldData(SeekN, &n, c.RecordBuffer);
        c.PostRecord(true);
        EXPECT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    // Deletes the row of N = n, found by its unique U.
    void Delete(int32_t n)
    {
        c.SetIndexName("UQ_U");
        const int32_t u = 3 * n;
        std::vector<uint8_t> key(size_t(c.KeyBufferSize), 0);
        c.InitKeyBuffer(key.data());
        c.SetFieldData(SeekU, &u, key.data());
        c.SearchKeyBuffer = key.data();
        c.SearchKeyFieldCount = 1;
        ASSERT_TRUE(c.SeekKey(sctEqual)) << n;
        c.SearchKeyBuffer = nullptr;
        ASSERT_EQ(c.GetRecord(CursorGetCurrent), CursorRecordOK);
        // The record's ID stands after its data, as the delete wants it.
        StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
        StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
        std::copy(record_.begin(), record_.end(), old_.begin());
        c.DeleteRecord();
        EXPECT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    // N of the record a step lands on, or what the step said.
    std::string Step(uint8_t direction)
    {
        const uint8_t result = c.GetRecord(direction);
        if (result != CursorRecordOK)
            return "r" + std::to_string(result);
        int32_t n = -1;
        c.GetFieldData(SeekN, &n, c.RecordBuffer);
        return std::to_string(n);
    }
    // The seek from BOF and the steps after it. The general search is made
    // to run by a filter handler that takes every record; it is gone again
    // before the steps.
    std::string SeekAndStep(const std::vector<uint8_t>& key, int32_t fieldCount, bool general)
    {
        c.SetToBOF();
        c.SearchKeyBuffer = const_cast<uint8_t*>(key.data());
        c.SearchKeyFieldCount = fieldCount;
        if (general)
            c.OnFilterRecord = [](TRUVCursor&) { return true; };
        const bool found = c.SeekKey(sctEqual);
        c.OnFilterRecord = nullptr;
        c.SearchKeyBuffer = nullptr;
        std::string seen = found ? "found " + Step(CursorGetCurrent) : "none";
        seen += " next " + Step(CursorGetNext);
        seen += " prior " + Step(CursorGetPrior);
        seen += " prior " + Step(CursorGetPrior);
        return seen;
    }

    TRUVLocalCursor c;

private:
    std::vector<uint8_t> record_;
    std::vector<uint8_t> old_;
};

// Every equality seek the short road answers (no filter, no range, the
// cursor's own index) gives the record, the position and the steps after it
// that the general search gives: unique and non-unique indexes, a key that
// ignores case, descending columns, NULL keys, keys between, before and
// after the stored ones, full and partial keys, before and after another
// session and another process deleted and inserted rows, inside a batch and
// outside.
TEST_F(DiskTableRoadTest, EqualitySeeksFindWhatTheGeneralSearchFinds)
{
    {
        SeekCursor creator(file.Connect(), true);
    }
    file.DisconnectAll();
    // On 'w' another process deletes and inserts rows, then says '+'.
    Channel channel;
    Reap reap{fork()};
    ASSERT_GE(reap.child, 0);
    if (reap.child == 0) {
        channel.ChildSide();
        {
            std::unique_ptr<TRUVLocalSession> session = ChildSession(file);
            SeekCursor child(*session, false);
            for (char word = channel.Receive(); word == 'w'; word = channel.Receive()) {
                for (int32_t n = 1; n < 700; n += 3)
                    child.Delete(n);
                for (int32_t n = 760; n < 800; ++n)
                    child.Insert(n);
                channel.Send('+');
            }
        }
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    channel.ParentSide();
    TRUVLocalSession& own = file.Connect();
    TRUVLocalSession& other = file.Connect();
    SeekCursor seeks(own, false);
    SeekCursor writer(other, false);
    // Shuffled, so that equal keys stand neither in N nor in record order.
    for (int32_t k = 0; k < 700; ++k)
        writer.Insert((k * 389) % 700);

    struct Probe {
        const char* index;
        int32_t a;           // -1: NULL, -2: not set
        const char* t;       // nullptr: NULL
        int32_t u;           // -2: not set
    };
    const std::vector<Probe> probes = [] {
        std::vector<Probe> list;
        for (int32_t a : {-1, 0, 2, 4, 5, -7})
            list.push_back({"IX_A", a, nullptr, -2});
        for (const char* t : {static_cast<const char*>(nullptr), "apple", "APPLE", "fig", "FIG ", "aaa", "pear",
                              "PEAR", "zzz", "b"})
            list.push_back({"IX_T", -2, t, -2});
        for (const char* t : {static_cast<const char*>(nullptr), "Apple", "fig", "pear", "quince", "a", "zz"})
            for (int32_t a : {-1, 0, 3, 4, 9})
                list.push_back({"IX_TA", a, t, -2});
        for (int32_t u : {0, 3, 6, 4, 3 * 699, 3 * 700, -3, 3 * 350, 3 * 780, 3 * 799, 3 * 800})
            list.push_back({"UQ_U", -2, nullptr, u});
        return list;
    }();
    int32_t found = 0;
    const auto compare = [&](const char* round) {
        for (const Probe& probe : probes) {
            seeks.c.SetIndexName(probe.index);
            std::vector<uint8_t> key(size_t(seeks.c.KeyBufferSize), 0);
            seeks.c.InitKeyBuffer(key.data());
            if (probe.a != -2)
                seeks.c.SetFieldData(SeekA, probe.a == -1 ? nullptr : &probe.a, key.data());
            if (probe.u != -2)
                seeks.c.SetFieldData(SeekU, &probe.u, key.data());
            else
                seeks.c.SetFieldData(SeekT, probe.t, key.data());
            const int32_t columns = std::string(probe.index) == "IX_TA" ? 2 : 1;
            for (int32_t count = 0; count <= columns; ++count) {
                const std::string fast = seeks.SeekAndStep(key, count, false);
                EXPECT_EQ(fast, seeks.SeekAndStep(key, count, true))
                    << round << " " << probe.index << " a " << probe.a << " t " << (probe.t ? probe.t : "NULL")
                    << " u " << probe.u << " over " << count;
                found += fast.rfind("found", 0) == 0 ? 1 : 0;
            }
        }
    };
    compare("first");
    // Another session takes rows away (whole runs of equal keys among them)
    // and adds some, new first and last keys too.
    for (int32_t n = 0; n < 700; n += 3)
        writer.Delete(n);
    for (int32_t n = 700; n < 760; ++n)
        writer.Insert(n);
    compare("after the other session");
    seeks.c.BeginBatchUpdate();
    compare("in a batch");
    seeks.c.EndBatchUpdate();
    channel.Send('w');
    ASSERT_EQ(channel.Receive(), '+');
    compare("after another process");
    // The seeks saw the other process's rows come and go.
    seeks.c.SetIndexName("UQ_U");
    std::vector<uint8_t> key(size_t(seeks.c.KeyBufferSize), 0);
    for (const auto& [u, seen] : std::vector<std::pair<int32_t, std::string>>{{3 * 780, "found 780"}, {3, "none"}}) {
        seeks.c.InitKeyBuffer(key.data());
        seeks.c.SetFieldData(SeekU, &u, key.data());
        EXPECT_EQ(seeks.SeekAndStep(key, 1, false).substr(0, seen.size()), seen);
    }
    EndNotesChild(channel, reap);
    EXPECT_GT(found, int32_t(probes.size()));  // the seeks found rows, not only nothing
}

}  // namespace
}  // namespace ruv
