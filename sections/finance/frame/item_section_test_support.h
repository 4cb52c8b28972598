// What the item-section windows' tests share: a data module over a new
// local database (the program's pictures, a private settings folder, no
// desktop bus, the test clock at Day, the administrator signed in), a
// window shown as the data module's ShowSection shows it, a folder listed,
// list rows selected and the signed-in user restricted to some rights.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "base/dataset/streams.h"
#include "sections/finance/frame/item_section_form.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Jpeg as the current row's ThumbImage.
inline void StoreItemThumbnail(TVelmDBTable& Row, const QByteArray& Jpeg)
{
    std::unique_ptr<TStream> stream = Row.CreateBlobStream("ThumbImage", TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    stream->Write(Jpeg.constData(), Jpeg.size());
    Row.StoreBlobStream("ThumbImage", stream.get());
}

class TItemSectionTestBase : public ::testing::Test {
protected:
    explicit TItemSectionTestBase(TDateTime Day) : FDay(Day) {}

    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path().toStdString() + "/no-bus");
        SetTestClock(FDay);
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/items.zt3").toStdString();
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module_, file_));
    }
    void TearDown() override
    {
        ShowItemWindow(nullptr);
        module_.reset();
        ClearTestClock();
        ruv::StopDatabaseEngine();
    }
    // Window (made by the test; owned here from now on) wired to the data
    // module as ShowSection wires it, sized and shown; null frees the last.
    void ShowItemWindow(TItemSectionForm* Window)
    {
        delete FWindow.data();
        FWindow = Window;
        if (!Window)
            return;
        ShowTestSectionWindow(*module_, Window->SectionCode(), Window, QSize(1200, 800), true);
    }
    // Lists the folder (again, when it is selected already).
    void ListFolder(int FolderId)
    {
        TNavNode* focused = FWindow->NavTree->FocusedNode();
        if (focused && focused->Data() && focused->Data()->Id == FolderId)
            FWindow->ReloadItemList();
        else
            module_->SelectNodeById(FWindow->NavTree, FolderId);
        QApplication::processEvents();
    }
    // Rows selected, the first current.
    void SelectListRows(const std::vector<int>& Rows)
    {
        QAbstractItemModel* model = FWindow->List->model();
        QItemSelection selection;
        for (int row : Rows)
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        FWindow->List->selectionModel()->setCurrentIndex(model->index(Rows.front(), 0), QItemSelectionModel::NoUpdate);
        FWindow->List->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // The signed-in user holds only Rights.
    void RestrictTo(std::initializer_list<int> Rights)
    {
        module_->CurrentUser.IsAdministrator = false;
        module_->CurrentUser.Permissions = QByteArray(308, '\0');
        for (int right : Rights)
            module_->CurrentUser.Permissions[3 + right] = 1;
    }
    // A message no test answers is cancelled, never left waiting.
    TScopedDynaMessPresenter quiet_{[](TteDynaMess&) { return int(mrNoSlot); }};
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;

private:
    TDateTime FDay;
    // A test may free the window itself.
    QPointer<TItemSectionForm> FWindow;
};
