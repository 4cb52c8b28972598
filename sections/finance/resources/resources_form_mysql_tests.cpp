// The resources window on a database of the MariaDB test server in
// ANSI_QUOTES mode (label mysql) beside the same on a local file: the same
// lists for every folder selection and jump tab, the flag, rating and
// colour writes, and the comments saved as the editor's document with the
// row marked for the index.
#include "sections/finance/resources/resources_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    Module.StartAdministratorSession();
    TResourcesForm window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[kResourcesSection] = &window;
    Module.SetUpSectionTree(kResourcesSection, &window);
    const int top = Module.GetFolderIdByType(TFolderType(kResourceTopFolderType));
    std::vector<int> folders;
    for (const char* name : {"Staff", "Stock", "Services"})
        folders.push_back(Module.AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0,
                                           kResourceFolderImage, QString::fromLatin1(name)));
    const char* starts[] = {"B", "1", "Z", "C", "7", "A"};
    for (int n = 0; n < 24; ++n) {
        TVelmDBTable& table = *Module.Resources;
        table.Append();
        table.SetAsInteger("FolderId", folders[size_t(n % 3)]);
        table.SetAsWideString("Caption", QStringLiteral("%1 \"res\" %2").arg(QString::fromLatin1(starts[n % 6])).arg(n));
        table.SetAsInteger("ItemType", n % 3 == 0 ? kResourcePerson : n % 3 == 1 ? kResourceProduct : kResourceService);
        table.SetAsInteger("Status", n % 4);
        table.SetAsInteger("flag2", n * 4);
        table.SetAsFloat("InStock", n);
        table.SetAsFloat("Customvalue1", 1.5);
        table.Post();
    }
    window.resize(1000, 700);
    window.show();
    window.ShowCardView(false);
    QApplication::processEvents();
    TNavigatorTree* tree = window.NavTree;
    const auto listed = [&](const QString& Label) {
        QStringList names;
        for (int row = 0; row < window.Model()->Count(); ++row) {
            QModelIndex index = window.Model()->index(row, 1);
            names << index.data().toString() + QLatin1Char('/') + window.Model()->index(row, 14).data().toString() +
                         QLatin1Char('/') + window.Model()->index(row, 17).data().toString();
        }
        transcript << Label + QLatin1String(": ") + names.join(QLatin1String(", "));
    };
    for (int jump : {0, 1, 2 + ('B' - 'A')}) {
        window.SetJumpBarIndex(jump);
        tree->FocusAndSelect(Module.FindNodeById(tree, folders[0]));
        Module.ActivateNavigatorNode(tree, Module.FindNodeById(tree, folders[0]));
        QApplication::processEvents();
        listed(QStringLiteral("one folder, tab %1").arg(jump));
        for (int other : {folders[1], folders[2]})
            tree->selectionModel()->select(tree->IndexOf(Module.FindNodeById(tree, other)), QItemSelectionModel::Select);
        Module.ActivateNavigatorNode(tree, Module.FindNodeById(tree, folders[0]));
        QApplication::processEvents();
        listed(QStringLiteral("three folders, tab %1").arg(jump));
    }
    window.SetJumpBarIndex(0);
    Module.SelectNodeById(tree, top);
    QApplication::processEvents();
    listed(QStringLiteral("top"));
    // Flag, rating and colour of three, then comments of the first.
    window.FocusAndSelectRow(0);
    QItemSelection selection;
    selection.select(window.Model()->index(0, 0), window.Model()->index(2, kResourceColumnCount - 1));
    window.List->selectionModel()->select(selection, QItemSelectionModel::Select);
    window.SetRatingOfSelected(90);
    window.FlagMarkerClick(3);
    window.SetColorOfSelected(0x123456);
    const std::vector<int> ids = window.SelectedItemIds();
    for (int id : ids) {
        Module.Resources->Locate("id", TVariant::FromInteger(id));
        transcript << QStringLiteral("row %1: flag %2 rating %3 colour %4")
                          .arg(Module.Resources->GetAsWideString("Caption"))
                          .arg(Module.Resources->GetAsInteger("flag1"))
                          .arg(Module.Resources->GetAsInteger("flag2"))
                          .arg(Module.Resources->GetAsInteger("flag5"));
    }
    window.RecordTabs->SetTabIndex(1);
    window.FocusAndSelectRow(0);
    window.CommentsEditor->LoadFromXMLString(std::string("Server words"));
    window.CommentsEditor->setIsModified(true);
    window.SaveComments();
    Module.Resources->Locate("id", TVariant::FromInteger(window.CurrentItemId()));
    const QString notes = Module.Resources->GetWideMemo("Notes");
    transcript << QStringLiteral("comments: %1 %2 index %3")
                      .arg(notes.startsWith(QLatin1String("<?xml")))
                      .arg(notes.contains(QLatin1String("Server words")))
                      .arg(Module.Resources->GetAsDateTime("LastIndexTime"));
    window.close();
    Module.SectionWindows[kResourcesSection] = nullptr;
    return transcript;
}

TEST(ResourcesWindowOnBothEngines, ListsWritesAndCommentsAgree)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    ASSERT_FALSE(local.isEmpty());
    EXPECT_EQ(local, server);
    const QString all = local.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("one folder, tab 0: "))) << all.toStdString();
    EXPECT_TRUE(local.contains(QStringLiteral("comments: 1 1 index 0"))) << all.toStdString();
    // Folder 0 holds resources 0, 3, ..., 21, named "B" and "C"; the three
    // folders all 24; tab "123" keeps the eight starting with a digit (all
    // in folder 1), tab B the four of folder 0.
    const auto entries = [&](const QString& Label) {
        const QString line = local.filter(Label + QLatin1String(": ")).value(0);
        return line.isEmpty() ? -1 : int(line.mid(Label.size() + 2).split(QLatin1String(", "), Qt::SkipEmptyParts).size());
    };
    const struct {
        const char* Label;
        int Entries;
    } counts[] = {{"one folder, tab 0", 8},   {"three folders, tab 0", 24}, {"one folder, tab 1", 0},
                  {"three folders, tab 1", 8}, {"one folder, tab 3", 4},     {"three folders, tab 3", 4}};
    for (const auto& each : counts)
        EXPECT_EQ(entries(QString::fromLatin1(each.Label)), each.Entries) << each.Label << "\n" << all.toStdString();
    EXPECT_EQ(local.filter(QStringLiteral("top: ")).value(0).split(QLatin1String(", ")).size(), 24);
    EXPECT_EQ(local.filter(QStringLiteral("rating 90")).size(), 3);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int status = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return status;
}
