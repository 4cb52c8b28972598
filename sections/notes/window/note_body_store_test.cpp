// Note bodies written and read through the store on the program's own
// Folders and NoteProperties tables of a local engine file: the stamps, the
// size, the stored form, a missing properties row, a damaged body and a write
// that fails.
#include "sections/notes/window/note_body_store.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/datetime/datetime.h"
#include "base/dataset/streams.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "sections/notes/editor/rich_document_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the body store against a real local database file in a scratch folder, with a bare editor
// in place of the notes window. The fixture starts the engine, writes the template file, opens the
// two tables and adds one note with an empty body. The editor's change callback and the document
// store share one modified flag, which is also the flag handed to Save. The tests then save, load
// and inspect the rows through the same table objects the store uses, so a Locate in either moves
// the current row for both.
class NoteBodies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruv::StartDatabaseEngine();
        db_ = std::make_unique<TVelmDB>("Zentv");
        db_->UseLocalEngine("Zentv");
        schema::WriteTemplate(folder_.File("notes.zt3"));
        db_->SetDatabaseFileName(folder_.File("notes.zt3"));
        db_->SetConnected(true);
        folders_ = open("Folders");
        properties_ = open("NoteProperties");
        noteId_ = addNote(QStringLiteral("Oslo"));
        store_ = std::make_unique<TNoteBodyStore>(folders_.get(), properties_.get(), "NoteId",
                                                  QStringLiteral("NoteProperties"));
        // Stands in for the window's change tracking: typing sets the flag that Save is expected
        // to clear.
        editor_.onChange = [this] { modified_ = true; };
    }
    void TearDown() override
    {
        // Taken down in reverse order of use: the store points at the tables, the tables at the
        // database, and the database needs the engine running.
        store_.reset();
        folders_.reset();
        properties_.reset();
        db_.reset();
        ruv::StopDatabaseEngine();
    }
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(db_.get());
        query.GetSQL()->Add(sql);
        query.ExecSQL();
    }
    std::unique_ptr<TVelmDBTable> open(const char* name)
    {
        auto table = std::make_unique<TVelmDBTable>(db_.get(), false, name);
        table->CreateLocalTable();
        table->SetActive(true);
        return table;
    }
    // A note row and its properties row, as the folder services make them.
    int addNote(const QString& name)
    {
        folders_->Append();
        folders_->SetAsInteger("ParentId", 1);
        folders_->SetAsInteger("FolderType", 202);
        folders_->SetAsWideString("Name", name);
        // A value other than 0, so that the 0 expected after a save proves that the save reset it.
        folders_->SetAsDateTime("LastIndexTime", 5);
        folders_->Post();
        // The id is known only once the row is posted, and the properties row needs it as its key.
        const int id = int(folders_->GetLastAutoIncValue("id"));
        properties_->Append();
        properties_->SetAsInteger("NoteId", id);
        properties_->Post();
        return id;
    }
    // Leaves the properties table on the row of this id, which lets a test read that row's other
    // fields straight afterwards.
    QByteArray storedBody(int id)
    {
        EXPECT_TRUE(properties_->Locate("NoteId", TVariant::FromInteger(id)));
        std::unique_ptr<TStream> stream = properties_->CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead);
        return ReadWholeStream(*stream);
    }
    // Stores raw bytes past the document store, so a test can plant a body the editor would not
    // write itself.
    void setBody(int id, const QByteArray& bytes)
    {
        ASSERT_TRUE(properties_->Locate("NoteId", TVariant::FromInteger(id)));
        properties_->Edit();
        std::unique_ptr<TStream> stream = properties_->CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        properties_->StoreBlobStream("DocumentBody", stream.get());
        stream.reset();
        properties_->Post();
    }
    QString shown() const { return plainText(editor_.document()).trimmed(); }

    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
    std::unique_ptr<TVelmDBTable> folders_, properties_;
    std::unique_ptr<TNoteBodyStore> store_;
    RichEdit editor_;
    bool modified_ = false;
    // Declared after editor_ and modified_ because members are built in that order and this one
    // holds on to the editor; its two callbacks read and set the fixture's flag.
    TRichDocumentStore document_{editor_, [this] { return modified_; }, [this](bool v) { modified_ = v; }};
    int noteId_ = 0;
};

TEST_F(NoteBodies, SavingStampsBothRowsAndStoresTheXmlWithItsSize)
{
    QString marked;
    // Joins table name and id into one text, so a single comparison below checks both arguments of
    // the hook.
    store_->Calls.BodyWritten = [&](const QString& table, int id) { marked = table + QString::number(id); };
    editor_.documentLoaded();
    editor_.insertText(QStringLiteral("Fjord and ferry"));
    ASSERT_TRUE(modified_);
    const TDateTime before = Now();
    ASSERT_TRUE(store_->Save(noteId_, document_, modified_)) << store_->LastError().toStdString();
    EXPECT_FALSE(modified_);
    EXPECT_EQ(marked, QStringLiteral("NoteProperties%1").arg(noteId_));
    ASSERT_TRUE(folders_->Locate("id", TVariant::FromInteger(noteId_)));
    // Dates count in days, so 1.0 / 86400 allows one second of rounding in the stored time.
    EXPECT_GE(folders_->GetAsDateTime("ModifiedDate"), before - 1.0 / 86400);
    EXPECT_EQ(folders_->GetAsDateTime("LastIndexTime"), 0);
    const QByteArray body = storedBody(noteId_);
    // storedBody has just placed the table on this note, so the size and the stamp are read from
    // the same row as the body.
    EXPECT_EQ(properties_->GetAsInteger("DocumentSize"), body.size());
    EXPECT_EQ(properties_->GetAsDateTime("LastIndexTime"), 0);
    EXPECT_TRUE(body.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"));

    EXPECT_EQ(store_->Load(noteId_, document_), TNoteLoadResult::Loaded);
    EXPECT_EQ(shown(), QStringLiteral("Fjord and ferry"));
}

TEST_F(NoteBodies, AMissingPropertiesRowIsMadeAgainWithTheText)
{
    // Only the properties row goes; the Folders row stays and supplies the parent for the new one.
    ASSERT_TRUE(properties_->LocateAndDelete("NoteId", TVariant::FromInteger(noteId_)));
    EXPECT_EQ(store_->Load(noteId_, document_), TNoteLoadResult::NoRow);
    editor_.insertText(QStringLiteral("kept after all"));
    ASSERT_TRUE(store_->Save(noteId_, document_, modified_));
    EXPECT_FALSE(modified_);
    EXPECT_EQ(store_->Load(noteId_, document_), TNoteLoadResult::Loaded);
    EXPECT_EQ(shown(), QStringLiteral("kept after all"));
    // Load has left the table on the new row; the 1 is the ParentId that addNote gave the Folders
    // row.
    EXPECT_EQ(properties_->GetAsInteger("FolderId"), 1);
}

TEST_F(NoteBodies, EmptyAndDamagedBodies)
{
    modified_ = true;
    // The row exists but its body is empty, which counts as Loaded and not as NoRow.
    EXPECT_EQ(store_->Load(noteId_, document_), TNoteLoadResult::Loaded);
    EXPECT_EQ(shown(), QString());
    // The \bin word announces 999999 bytes of binary data, but only a few characters follow, so
    // the RTF cannot be read whole; it is not XML either, so both readers refuse it.
    const QByteArray damaged("{\\rtf1\\ansi Oslo \\bin999999 xx}");
    setBody(noteId_, damaged);
    EXPECT_EQ(store_->Load(noteId_, document_), TNoteLoadResult::Damaged);
    // Loading a damaged body must leave the stored bytes exactly as they were.
    EXPECT_EQ(storedBody(noteId_), damaged);
}

TEST_F(NoteBodies, AFailedWriteIsCancelledAndKeepsTheEditorModified)
{
    int rolledBack = 0;
    bool failCommit = true;
    store_->Calls.StartTransaction = [] {};
    // Fails at the last step, after both rows were posted, so the whole error path of Save runs.
    store_->Calls.Commit = [&] { return !failCommit; };
    store_->Calls.Rollback = [&] { ++rolledBack; };
    editor_.documentLoaded();
    editor_.insertText(QStringLiteral("not lost"));
    EXPECT_FALSE(store_->Save(noteId_, document_, modified_));
    EXPECT_TRUE(modified_);
    EXPECT_EQ(rolledBack, 1);
    EXPECT_FALSE(store_->LastError().isEmpty());
    // dsBrowse means that no edit or append is pending, so the next save can start afresh on both
    // tables.
    EXPECT_EQ(folders_->EngineTable()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(properties_->EngineTable()->State(), TDataSetState::dsBrowse);
    // The same store and editor then save without any repair in between, which shows that the
    // failure left nothing behind that blocks a second try.
    failCommit = false;
    EXPECT_TRUE(store_->Save(noteId_, document_, modified_));
    EXPECT_FALSE(modified_);
    EXPECT_EQ(shown(), QStringLiteral("not lost"));
}

}  // namespace
