// A data module on a template database for the mind maps tests: the
// program's pictures, a private settings folder, the administrator session,
// the window made and wired as the data module's section switch wires it,
// and small row makers and counters.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_form.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>

// Runs each test against a real data module on its own template database inside a temporary
// folder. SetUp prepares the resources, settings folder, engine and database file, then openModule
// connects a data module to that file. A test makes folders and maps, calls open for the window,
// drives it with select and block, and reads the stored result back with count, recs or links.
// TearDown undoes this in the opposite order. All helpers share module_ and window_, so select and
// block need an open window.
class MindMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = dir_.path() + QStringLiteral("/maps.zt3");
        schema::WriteTemplate(file_.toStdString());
        openModule();
    }
    // The window goes first because it works on the data module's tables, then the module with its
    // connection, and the engine stops last.
    void TearDown() override
    {
        delete window_;
        window_ = nullptr;
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    // The ASSERT leaves only this helper, not the test that called it; after a failed OpenTables
    // no administrator session is started.
    void openModule()
    {
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_.toStdString());
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
    }
    // A window as the data module makes one, shown.
    TMindscapeForm* open()
    {
        // Deleting null is harmless on the first call. The form sets WA_DeleteOnClose, so a test
        // that lets it close itself has to null window_, or this line and TearDown would delete it
        // again.
        delete window_;
        window_ = new TMindscapeForm;
        ShowTestSectionWindow(*module_, 6, window_, QSize(1100, 720), false);
        return window_;
    }
    // An id of 0 means that no folder of type 400 exists yet, and only then is one added, so
    // repeated calls share one top folder.
    int topFolder()
    {
        const int id = module_->GetFolderIdByType(400);
        return id ? id : module_->AddFolder(0, 400, QString(), 0, 0, 14, QStringLiteral("Zurezuvid"));
    }
    // A folder (401) or map (402, with its properties row) under Parent.
    int folder(int Parent, const QString& Name, int Type = 401, int Order = 0)
    {
        const int id = module_->AddFolder(Parent, Type, QString(), 0, 0, module_->GetFolderTypeImageIndex(Type), Name);
        // AddFolder takes no position, so a wanted one is written into the row afterwards; an
        // Order of 0 leaves the row as it was made.
        if (Order > 0 && module_->Folders->Locate("id", TVariant::FromInteger(id))) {
            module_->Folders->Edit();
            module_->Folders->SetAsInteger("order", Order);
            module_->Folders->Post();
        }
        return id;
    }
    // Sql has to name its result column n. An answer of -1 means the query gave no row at all,
    // which differs from a count of 0.
    int count(const QString& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql.toStdString());
        query.Open();
        query.First();
        const int n = query.GetEof() ? -1 : query.GetAsInteger("n");
        query.Close();
        return n;
    }
    int recs(int Map) { return count(QStringLiteral("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = %1").arg(Map)); }
    int links(int Map) { return count(QStringLiteral("SELECT COUNT(*) AS n FROM CellLinks WHERE MindMapId = %1").arg(Map)); }
    // Selects the node of Id in the window's tree (the change handler runs).
    void select(int Id)
    {
        module_->LoadAndSelectNodeById(window_->vstMindscapeTree, Id);
        QApplication::processEvents();
    }
    // The title is set directly on the cell, so MarkChanged is called by hand; it makes the window
    // treat the map as having something to save.
    TmmObjectBase* block(int X, int Y, const QString& Title)
    {
        TmmObjectBase* cell = window_->mm->AddNoteBlock(X, Y);
        cell->TitleText = Title;
        window_->MarkChanged();
        return cell;
    }
    // Stores a 16 x 16 one-colour PNG as a new flag row and returns its id, the value by which the
    // window's FlagImage call locates a flag. The blob is stored between Append and Post so that
    // it belongs to this row.
    int flagMarker(const QString& Name, QRgb Colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "PNG"));
        TVelmDBTable& flags = *module_->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", Name);
        flags.SetAsInteger("Position", 1);
        std::unique_ptr<TStream> stream = flags.CreateBlobStream("customicon", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        flags.StoreBlobStream("customicon", stream.get());
        flags.Post();
        return int(flags.GetLastAutoIncValue("id"));
    }

    // Declared first, so it is destroyed last, after the members that hold paths into the folder.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    QString file_;
    std::unique_ptr<Tdm> module_;
    TMindscapeForm* window_ = nullptr;
};

// Answers every message with Answer and keeps the texts.
class TAnsweringPresenter {
public:
    // The handler captures this, so the object has to stay where it was built while dialogs are
    // answered. An Answer of 6 makes the window's delete and save questions go ahead.
    explicit TAnsweringPresenter(int Answer)
        : answer_(Answer), scope_([this](TteDynaMess& Dialog) {
              texts.push_back(Dialog.MessageLabel->text());
              buttons.push_back({Dialog.Button2->text(), Dialog.MMButton1->text(), Dialog.Button3->text()});
              return answer_;
          })
    {
    }
    std::vector<QString> texts;
    std::vector<std::array<QString, 3>> buttons;

private:
    int answer_;
    // Declared last, so it is destroyed first, while the lists and the answer its handler uses
    // still exist.
    TScopedDynaMessPresenter scope_;
};
