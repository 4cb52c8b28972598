// The notes window's test fixture: a data module on a new local database
// (a private ZENTAVO_HOME) with a notes root, the notebook "Trips" and its
// notes "Oslo" and "Bergen", and the window in notes mode. Shared by the
// window's test files of this folder.
#pragma once

#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "base/dataset/streams.h"
#include "platform/richtext/document/document_text.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

// Builds a fresh database in a temporary directory for each test, fills it through the data
// module's own tables and puts a notes window on top. The order in SetUp is fixed: home directory,
// engine, database file, data module, rows, window; TearDown takes them down from the other end.
// The ids of the four rows are kept for the tests. The helpers work on the module's open tables,
// so a lookup also moves the current row that later reads use.
class NotesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        const std::string file = (dir_.path() + "/notes.zt3").toStdString();
        // The file has to exist with its schema before the module connects to it.
        schema::WriteTemplate(file);
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        // Each call returns the id that the next level needs as its parent; parent 0 marks the
        // top. The types are 200 for the root, 201 for a notebook and 202 for a note.
        root_ = add(0, 200, "Vuzezu", 0);
        trips_ = add(root_, 201, "Trips", 1);
        oslo_ = add(trips_, 202, "Oslo", 1);
        bergen_ = add(trips_, 202, "Bergen", 2);
        window_ = std::make_unique<TNotesAndJournalsForm>();
        window_->SetJournalMode(false);
        window_->resize(900, 600);
        // As the data module's ShowSection would: the tree's changes reach
        // the notes window.
        module_->SectionWindows[4] = window_.get();
    }
    void TearDown() override
    {
        // The window works on the module and the module on the engine, so each goes before what it
        // relies on.
        window_.reset();
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    int add(int parent, int type, const char* name, int order)
    {
        TVelmDBTable& folders = *module_->Folders;
        folders.Append();
        folders.SetAsInteger("ParentId", parent);
        folders.SetAsInteger("FolderType", type);
        folders.SetAsWideString("Name", QString::fromLatin1(name));
        folders.SetAsInteger("order", order);
        folders.Post();
        // The id is given out when the row is posted, so it can be read only after Post.
        const int id = int(folders.GetLastAutoIncValue("id"));
        // A note needs a second row keyed by its id; without it body() would find nothing to read.
        if (type == 202) {
            module_->NoteProperties->Append();
            module_->NoteProperties->SetAsInteger("NoteId", id);
            module_->NoteProperties->Post();
        }
        return id;
    }
    QByteArray body(int id)
    {
        EXPECT_TRUE(module_->NoteProperties->Locate("NoteId", TVariant::FromInteger(id)));
        auto stream = module_->NoteProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead);
        const std::vector<uint8_t> bytes = stream->ReadAll();
        // The bytes are copied into the result, since the vector ends with this method.
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    QString shown() const { return plainText(window_->GetEditor()->document()).trimmed(); }
    TNavigatorTree& tree() const { return *window_->vstNJTree; }
    int focusedId() const
    {
        const TNavNode* node = tree().FocusedNode();
        // Gives -1 when no node has the focus or the node has no data, which matches no row id.
        return node && node->HasData() ? node->Data()->Id : -1;
    }
    void focus(int id) { ASSERT_NE(module_->LoadAndSelectNodeById(&tree(), id), nullptr) << id; }
    bool folderExists(int id) { return module_->Folders->Locate("id", TVariant::FromInteger(id)); }
    bool propertiesExist(int id) { return module_->NoteProperties->Locate("NoteId", TVariant::FromInteger(id)); }
    void type(const QString& text) { window_->GetEditor()->insertText(text); }

    // Members are destroyed in reverse order, so the directory goes last, after all that may still
    // use files in it.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<Tdm> module_;
    std::unique_ptr<TNotesAndJournalsForm> window_;
    int root_ = 0, trips_ = 0, oslo_ = 0, bergen_ = 0;
};
