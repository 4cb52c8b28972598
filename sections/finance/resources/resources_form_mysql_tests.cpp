// The resources window on a database of the MariaDB test server in
// ANSI_QUOTES mode (label mysql) beside the same on a local file: the same
// lists for every folder selection and jump tab, the flag, rating and
// colour writes, and the comments saved as the editor's document with the
// row marked for the index; the resource editor's saves of a product and
// of a person, read back column by column; and the sign-in saves with the
// resource commands (delete with its refusals, move).
#include "sections/finance/resources/resources_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/resources/resource_editor_form.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_permissions.h"
#include "sections/finance/resources/resource_records.h"
#include "app/navigator/choose_item_folder_form.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Does not check anything itself: each step adds a line to the transcript, and the test compares
// the transcripts of the two engines line by line. Whatever goes into a line must therefore be the
// same on every run, so times, generated ids and the like have to stay out or be reduced to a yes
// or no.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    // Message dialogs get the No slot as their answer instead of being shown, so the scenario does
    // not stop to wait for a click.
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    Module.StartAdministratorSession();
    TResourcesForm window;
    // The window is a local object, so closing it must not delete it; Qt would otherwise free
    // stack memory and the destructor would then run a second time.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[kResourcesSection] = &window;
    Module.SetUpSectionTree(kResourcesSection, &window);
    const int top = Module.GetFolderIdByType(TFolderType(kResourceTopFolderType));
    std::vector<int> folders;
    for (const char* name : {"Staff", "Stock", "Services"})
        folders.push_back(Module.AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0,
                                           kResourceFolderImage, QString::fromLatin1(name)));
    // The folder goes by n % 3 and the first letter by n % 6, so each folder gets two of the six:
    // folder 0 takes B and C, folder 1 takes 1 and 7, folder 2 takes Z and A. Resource 10, for
    // instance, lands in folder 1 and starts with 7. The counts expected in the test rest on this
    // order.
    const char* starts[] = {"B", "1", "Z", "C", "7", "A"};
    for (int n = 0; n < 24; ++n) {
        TVelmDBTable& table = *Module.Resources;
        table.Append();
        table.SetAsInteger("FolderId", folders[size_t(n % 3)]);
        // The double quotes in the caption matter: with ANSI_QUOTES the server reads a
        // double-quoted word in a statement as an identifier, so a caption put wrongly into the
        // SQL shows up here.
        table.SetAsWideString("Caption", QStringLiteral("%1 \"res\" %2").arg(QString::fromLatin1(starts[n % 6])).arg(n));
        table.SetAsInteger("ItemType", n % 3 == 0 ? kResourcePerson : n % 3 == 1 ? kResourceProduct : kResourceService);
        table.SetAsInteger("Status", n % 4);
        // The starting ratings are multiples of 4, from 0 to 92, so none equals the 90 written
        // later and a row showing 90 must have been changed by the window.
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
    // Writes the current list as one line, three cells to a row, in the order shown, so a
    // different sort order between the engines fails the comparison too. The test splits the line
    // at a comma and a space to count the rows, so captions here must not contain that pair.
    const auto listed = [&](const QString& Label) {
        QStringList names;
        for (int row = 0; row < window.Model()->Count(); ++row) {
            QModelIndex index = window.Model()->index(row, 1);
            names << index.data().toString() + QLatin1Char('/') + window.Model()->index(row, 14).data().toString() +
                         QLatin1Char('/') + window.Model()->index(row, 17).data().toString();
        }
        transcript << Label + QLatin1String(": ") + names.join(QLatin1String(", "));
    };
    // The tabs are counted from 0: 0 keeps everything, 1 is the digits tab, and the letters follow
    // from 2, so B is 2 + 1 = 3.
    for (int jump : {0, 1, 2 + ('B' - 'A')}) {
        window.SetJumpBarIndex(jump);
        // Also drops the folders added to the selection in the previous round. If they stayed
        // selected, the digits tab would list the eight resources of folder 1 here instead of
        // none.
        tree->FocusAndSelect(Module.FindNodeById(tree, folders[0]));
        Module.ActivateNavigatorNode(tree, Module.FindNodeById(tree, folders[0]));
        QApplication::processEvents();
        listed(QStringLiteral("one folder, tab %1").arg(jump));
        for (int other : {folders[1], folders[2]})
            tree->selectionModel()->select(tree->IndexOf(Module.FindNodeById(tree, other)), QItemSelectionModel::Select);
        // Adding nodes to the selection is followed by activating folder 0 again, so that the list
        // is loaded for all three selected folders.
        Module.ActivateNavigatorNode(tree, Module.FindNodeById(tree, folders[0]));
        QApplication::processEvents();
        listed(QStringLiteral("three folders, tab %1").arg(jump));
    }
    // Tab B is still set from the last round; left there, it would filter the top folder's list,
    // which is expected to hold all 24.
    window.SetJumpBarIndex(0);
    Module.SelectNodeById(tree, top);
    QApplication::processEvents();
    listed(QStringLiteral("top"));
    // Flag, rating and colour of three, then comments of the first.
    window.FocusAndSelectRow(0);
    QItemSelection selection;
    // Covers rows 0 to 2 over their full width, from the first column to the last. It is added to
    // the row already focused, so three resources are selected in all.
    selection.select(window.Model()->index(0, 0), window.Model()->index(2, kResourceColumnCount - 1));
    window.List->selectionModel()->select(selection, QItemSelectionModel::Select);
    window.SetRatingOfSelected(90);
    window.FlagMarkerClick(3);
    window.SetColorOfSelected(0x123456);
    const std::vector<int> ids = window.SelectedItemIds();
    // The values are read back from the table by id rather than from the list, so they show what
    // was stored and not only what the window displays.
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
    // Nobody types into the editor here, so the changed mark is set by hand before saving.
    window.CommentsEditor->setIsModified(true);
    window.SaveComments();
    Module.Resources->Locate("id", TVariant::FromInteger(window.CurrentItemId()));
    const QString notes = Module.Resources->GetWideMemo("Notes");
    // The three values come out as 1, 1 and 0: the plain words were stored inside an XML document,
    // the words are still in it, and LastIndexTime is zero, which marks the row for the index.
    transcript << QStringLiteral("comments: %1 %2 index %3")
                      .arg(notes.startsWith(QLatin1String("<?xml")))
                      .arg(notes.contains(QLatin1String("Server words")))
                      .arg(Module.Resources->GetAsDateTime("LastIndexTime"));
    window.close();
    // The module holds a plain pointer to a local window, so it is cleared before the function
    // returns and the window goes out of scope.
    Module.SectionWindows[kResourcesSection] = nullptr;
    return transcript;
}

// Saves one product and one person through the editor, reads the rows back column by column, then
// edits the product again. Dialog texts go into the transcript as well, so a message that appears
// on only one engine makes the comparison fail.
QStringList editorScenario(Tdm& Module)
{
    QStringList transcript;
    TScopedDynaMessPresenter quiet([&transcript](TteDynaMess& Dialog) {
        transcript << QStringLiteral("said: ") + Dialog.MessageLabel->text();
        return int(mrNoSlot);
    });
    Module.StartAdministratorSession();
    const int top = Module.GetFolderIdByType(TFolderType(kResourceTopFolderType));
    const int folder = Module.AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                        QStringLiteral("Editor"));
    // Sets the section's current folder directly, as no resources window is open here to choose
    // one; the editors for new records are opened after this.
    Module.CurrentFolders[size_t(kResourcesSection)].Id = folder;
    // Runs one new record through a fresh editor: kind first, then the name, then the fields that
    // Fill sets, and last the save. The id is returned by value because the editor is gone once
    // the lambda ends.
    const auto save = [&](int Kind, const QString& Name, const std::function<void(TResourceItemEditor2Form&)>& Fill) {
        TResourceItemEditor2Form editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.SetRecordId(-1);
        editor.InitNewResource();
        editor.show();
        QApplication::processEvents();
        editor.ChooseKind(Kind);
        editor.edName->setText(Name);
        Fill(editor);
        const bool saved = editor.SaveResource();
        editor.SetModified(false);
        transcript << QStringLiteral("saved %1: %2").arg(Name).arg(saved);
        return editor.ResourceId;
    };
    // Twice as wide as high, so the scaling can be checked: 300 by 150 is stored as 128 by 64,
    // since 150 * 128 / 300 = 64.
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 60));
    const int product = save(kResourceProduct, QStringLiteral("Chair \"oak\" Ж"), [&](TResourceItemEditor2Form& E) {
        E.edDesc->setText(QStringLiteral("Folding"));
        // Sixty-four characters, read back as a whole, so a column that cuts the text at a
        // different length on one engine shows up as a difference.
        E.edContactName->setText(QString(64, QLatin1Char('c')));
        E.edCustomvalues[0]->setValue(100);
        E.edComponentCosts->setValue(10);
        // Row 2 of the locations is the one stored in the advertising columns: 2.5 comes back as
        // CostAdvertising and the department below as AdvertisingLocation. With the component
        // costs of 10 the expected TotalPurchaseCost is 10 + 2.5 = 12.5.
        E.LocationCell(2, 1)->setValue(2.5);
        E.ChooseDepartment(2, QStringLiteral("Site 4"));
        E.edStock[0]->setValue(42);
        E.edMeasures[1]->setValue(0.75);
        E.ChooseUnit(1, QStringLiteral("mm"));
        E.SetPictureFromBitmap(picture);
    });
    const int person = save(kResourcePerson, QStringLiteral("Ann"), [&](TResourceItemEditor2Form& E) {
        E.edMail->setText(QStringLiteral("ann@example.org"));
        // A click toggles the box instead of setting it, so the result depends on the state a new
        // record starts with; a changed default changes the saved columns.
        E.TeCheckBox10->click();
        E.WorkDayBox(0)->click();
        E.TeCheckBox8->click();
        // Times are stored as fractions of a day: half past eight is 8.5 / 24 = 0.354167, the
        // value expected in Mon_DayBegins.
        E.TimeField(0, false)->setTime(QTime(8, 30));
        E.cbShowInCalendar->click();
        E.ChooseIcon(5);
    });
    TVelmDBTable& table = *Module.Resources;
    for (int id : {product, person}) {
        table.Locate("id", TVariant::FromInteger(id));
        QStringList columns;
        for (const char* column : {"Caption", "ShortDesc", "ContactName", "Email", "StorageLocation", "AdvertisingLocation",
                                   "ProdWidthDesc"})
            columns << QStringLiteral("%1=%2").arg(QLatin1String(column), table.GetAsWideString(column));
        for (const char* column : {"FolderId", "ItemType", "ImageIndex", "flag1", "flag5", "ProductStatus"})
            columns << QStringLiteral("%1=%2").arg(QLatin1String(column)).arg(table.GetAsInteger(column));
        // Fixed six decimals keep the text the same when the engines return a number with slightly
        // different last digits.
        for (const char* column : {"Customvalue1", "Customvalue2", "Customvalue3", "Customvalue4", "Customvalue5",
                                   "CostComponents", "CostAdvertising", "TotalPurchaseCost", "ProfitMarginPercentage",
                                   "InStock", "ProdWidth"})
            columns << QStringLiteral("%1=%2").arg(QLatin1String(column)).arg(table.GetAsFloat(column), 0, 'f', 6);
        for (const char* column : {"Mon_DayBegins", "Tue_DayBegins", "Sun_DayEnds", "LastVisit", "ExpiryDate", "LastIndexTime"})
            columns << QStringLiteral("%1=%2").arg(QLatin1String(column)).arg(table.GetAsDateTime(column), 0, 'f', 6);
        columns << QStringLiteral("Mon_IsWorkDay=%1").arg(table.GetAsBoolean("Mon_IsWorkDay"));
        columns << QStringLiteral("Visible=%1").arg(table.GetAsBoolean("Visible"));
        // The id is generated for each new record and so may differ between the two runs; only its
        // length is compared.
        columns << QStringLiteral("ResourceID=%1").arg(table.GetAsWideString("ResourceID").size());
        // The moment of saving differs between the runs, so the line only says whether a real date
        // was stored.
        columns << QStringLiteral("CreationDate=%1").arg(table.GetAsDateTime("CreationDate") > 1);
        const QByteArray thumbnail = ItemBlobBytes(table, "ThumbImage");
        QImage stored;
        // An empty blob does not load and leaves a null image, so a record without a picture, such
        // as the person here, reads as 0x0 rather than failing.
        stored.loadFromData(thumbnail, "JPEG");
        columns << QStringLiteral("ThumbImage=%1x%2").arg(stored.width()).arg(stored.height());
        transcript << columns.join(QLatin1String(" | "));
    }
    // Edited again: ResourceID and CreationDate kept, the picture removed.
    table.Locate("id", TVariant::FromInteger(product));
    const QString resourceId = table.GetAsWideString("ResourceID");
    const double created = table.GetAsDateTime("CreationDate");
    {
        TResourceItemEditor2Form editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.SetRecordId(product);
        editor.LoadResource();
        editor.show();
        QApplication::processEvents();
        // Index 3 of the value fields belongs to Customvalue4, since the fields count from 0 and
        // the columns from 1. The picture width is 128 and not 300: the editor gets back the
        // stored, scaled picture.
        transcript << QStringLiteral("loaded: %1 %2 %3 %4")
                          .arg(editor.edName->text())
                          .arg(editor.edCustomvalues[3]->value())
                          .arg(editor.smiLocations[2]->text())
                          .arg(editor.Picture().width());
        editor.RemovePictureClick();
        transcript << QStringLiteral("saved again: %1").arg(editor.SaveResource());
    }
    table.Locate("id", TVariant::FromInteger(product));
    // Both values were remembered before the second save, so the comparison shows that editing an
    // existing record does not make it a new one. A picture size of 0 means the blob was emptied.
    transcript << QStringLiteral("kept: %1 %2 picture %3")
                      .arg(table.GetAsWideString("ResourceID") == resourceId)
                      .arg(table.GetAsDateTime("CreationDate") == created)
                      .arg(ItemBlobBytes(table, "ThumbImage").size());
    return transcript;
}

// The order of the saves is the test: a manager before there is an administrator (refused), the
// first administrator, a manager again (accepted), then the only administrator made a manager
// (refused). Signing in and the window's delete and move commands then work on the two rows left
// by these steps.
QStringList signInScenario(Tdm& Module)
{
    QStringList transcript;
    std::vector<int> answers;  // slots for the next questions, then the No slot
    TScopedDynaMessPresenter quiet([&](TteDynaMess& Dialog) {
        // Forty characters are enough to tell the messages apart; the expected texts in the test
        // are cut to match, which is why one ends in the middle of a word.
        transcript << QStringLiteral("said: ") + Dialog.MessageLabel->text().left(40);
        if (answers.empty())
            return int(mrNoSlot);
        const int slot = answers.front();
        // Each dialog uses up one answer, so the list must follow the order in which the dialogs
        // appear. Once it is empty, every further dialog gets the No slot.
        answers.erase(answers.begin());
        return slot;
    });
    Module.StartAdministratorSession();
    Module.UserPasswordKey = [](bool) { return std::optional<ruv::TSecretText>(); };
    int top = Module.GetFolderIdByType(TFolderType(kResourceTopFolderType));
    // An id of 0 means there is no such folder yet, so the section's top folder is made before the
    // two below it.
    if (top == 0)
        top = Module.AddFolder(0, TFolderType(kResourceTopFolderType), QString(), 0, 0, kResourceTopFolderImage,
                               QString::fromLatin1(kResourceTopFolderName));
    const int folder = Module.AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                        QStringLiteral("Users"));
    const int away = Module.AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                      QStringLiteral("Away"));
    Module.CurrentFolders[size_t(kResourcesSection)].Id = folder;
    const auto save = [&](int Id, const QString& Name, int Status, const QString& User, const QString& Password,
                          const std::function<void(TResourceItemEditor2Form&)>& More = {}) {
        TResourceItemEditor2Form editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.SetRecordId(Id);
        if (Id < 0)
            editor.InitNewResource();
        else
            editor.LoadResource();
        editor.show();
        QApplication::processEvents();
        editor.edName->setText(Name);
        editor.ChooseAccessType(Status);
        // A null name leaves the loaded user name alone, whereas an empty but non-null one would
        // overwrite it. The password field has no such exception and is always set.
        if (!User.isNull())
            editor.edUsername->setText(User);
        editor.edPassword->setText(Password);
        // More is empty by default, and calling an empty std::function throws, so it is tested
        // first.
        if (More)
            More(editor);
        const bool saved = editor.SaveResource();
        editor.SetModified(false);
        transcript << QStringLiteral("saved %1 as %2: %3").arg(Name).arg(Status).arg(saved);
        return editor.ResourceId;
    };
    // The password itself stays out of the transcript: a salted hash would differ between the
    // runs. Only its prefix is reported, and whether dbap holds the same text as the row, which is
    // 1 for Ann and 0 for Bob. The rights are counted as the digits 1 in the blob's hex text, so
    // Bob's single checked right gives 1.
    const auto columns = [&](int Id, const QList<int>& Folders) {
        Module.Resources->Locate("id", TVariant::FromInteger(Id));
        const QString stored = Module.Resources->GetAsWideString("Password");
        QString mode, user, boss;
        Module.ReadDBValue(1, QStringLiteral("dbmode"), mode);
        Module.ReadDBValue(1, QStringLiteral("dbau"), user);
        Module.ReadDBValue(1, QStringLiteral("dbap"), boss);
        transcript << QStringLiteral("row %1: status %2 user %3 hashed %4 rights %5 folders %6 | %7 %8 dbap=row %9")
                          .arg(Module.Resources->GetAsWideString("Caption"))
                          .arg(Module.Resources->GetAsInteger("Status"))
                          .arg(Module.Resources->GetAsWideString("Username"))
                          .arg(stored.startsWith(QLatin1String("pbkdf2-sha256$")))
                          .arg(QString::fromLatin1(ItemBlobBytes(*Module.Resources, "ItemSettings").toHex()).count(u'1'))
                          .arg(ItemBlobBytes(*Module.Resources, "FolderSettings") == WriteFolderSettings(Folders))
                          .arg(mode, user)
                          .arg(boss == stored);
    };
    save(-1, QStringLiteral("Early"), kStatusManager, QStringLiteral("early"), QStringLiteral("pw"));
    const int admin = save(-1, QStringLiteral("Ann"), kStatusAdministrator, QStringLiteral("ann"),
                           QStringLiteral("Ann pass"));
    columns(admin, {});
    const int manager = save(-1, QStringLiteral("Bob"), kStatusManager, QStringLiteral("bob"), QStringLiteral("Bob pass"),
                             [&](TResourceItemEditor2Form& E) {
                                 E.RightNode(12)->setCheckState(0, Qt::Checked);
                                 E.AddAssignedFolder(folder);
                             });
    columns(manager, {folder});
    // Refused because Ann is the only administrator; the columns are written again afterwards to
    // show that the refused save left the row as it was.
    save(admin, QStringLiteral("Ann"), kStatusManager, QString(), QString());
    columns(admin, {});
    Module.EndUserSession();
    // The wrong password is tried first, as the first arg call is complete before the second
    // argument is evaluated. It is one character short, so comparing only a leading part would let
    // it through. The second call leaves Ann signed in for the next line.
    transcript << QStringLiteral("sign in ann: wrong %1 right %2")
                      .arg(Module.SignIn(QStringLiteral("ann"), QStringLiteral("Ann pas")))
                      .arg(Module.SignIn(QStringLiteral("ann"), QStringLiteral("Ann pass")));
    transcript << QStringLiteral("signed in as %1 administrator %2")
                      .arg(Module.CurrentUser.Caption)
                      .arg(Module.CurrentUser.IsAdministrator);
    Module.StartAdministratorSession();

    // The commands: the only administrator is not deleted; Bob is moved,
    // then deleted after both questions.
    TResourcesForm window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[kResourcesSection] = &window;
    Module.SetUpSectionTree(kResourcesSection, &window);
    window.resize(1000, 700);
    window.show();
    window.ShowCardView(false);
    const auto list = [&](int Folder) {
        TNavigatorTree* tree = window.NavTree;
        tree->FocusAndSelect(Module.FindNodeById(tree, Folder));
        Module.ActivateNavigatorNode(tree, Module.FindNodeById(tree, Folder));
        QApplication::processEvents();
        // Gives 2 for the Users folder, Ann and Bob; Early was refused and has no row.
        transcript << QStringLiteral("listed %1").arg(window.Model()->Count());
    };
    list(folder);
    const auto select = [&](int Id) {
        window.FocusAndSelectRow(window.Model()->RowOfId(Id));
        // Changing the row in code is followed by an explicit update, so that the commands reflect
        // the newly selected resource.
        window.UpdateFrameActions();
    };
    select(admin);
    // These are the answers that would carry a deletion through. They are given here as well so
    // that, if the refusal failed, Ann would really be deleted and the next lines would show it.
    answers = {mrNoSlot, mrYesSlot};
    window.actDeleteResourceExecute();
    Module.Resources->Locate("id", TVariant::FromInteger(admin));
    transcript << QStringLiteral("administrator kept: %1").arg(Module.Resources->GetAsWideString("Caption"));
    // Stands in for the modal loop: the dialog is shown, the target is picked in its tree and OK
    // is clicked, which sets the result without waiting. It captures the folder id by value
    // because the module keeps the hook after this function returns. If the folder is not in the
    // tree the choice counts as cancelled.
    Module.RunChooseFolderDialog = [away](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* node = WalkNavigatorNodes(*form.vst, true, [away](TNavNode* Node) { return Node->Data()->Id == away; });
        if (!node)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(node);
        form.btnOK->click();
        return form.result();
    };
    // After the move the target folder is listed instead of the old one. The next steps need this:
    // Bob must be in the list to be found by RowOfId and selected for deletion.
    Module.Options.FocuseDestinationFolderAfterDD = true;
    list(folder);
    select(manager);
    window.actMoveResourcesExecute();
    QApplication::processEvents();
    Module.Resources->Locate("id", TVariant::FromInteger(manager));
    transcript << QStringLiteral("moved: %1 shown %2")
                      .arg(Module.Resources->GetAsInteger("FolderId") == away)
                      .arg(window.Model()->RowOfId(manager) >= 0);
    select(manager);
    // Replaces whatever the earlier steps left unused. The No slot on the three-button warning
    // goes on with the deletion, and the Yes slot confirms the question by count.
    answers = {mrNoSlot, mrYesSlot};
    window.actDeleteResourceExecute();
    transcript << QStringLiteral("deleted: %1").arg(!Module.Resources->Locate("id", TVariant::FromInteger(manager)));
    window.close();
    Module.SectionWindows[kResourcesSection] = nullptr;
    return transcript;
}

TEST(ResourceSignInOnBothEngines, UsersRightsAndCommandsAgree)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    // A fatal failure inside the helper only leaves the helper, so the wrapper is needed to stop
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(signInScenario, local, server, true));
    // Two empty transcripts would be equal, so the comparison below means something only when the
    // local one has lines.
    ASSERT_FALSE(local.isEmpty());
    EXPECT_EQ(local, server) << local.join(QLatin1Char('\n')).toStdString() << "\n--- server:\n"
                             << server.join(QLatin1Char('\n')).toStdString();
    const QString all = local.join(QLatin1Char('\n'));
    // Only the local transcript is searched; the equality above extends the result to the server.
    // These texts guard against both engines being wrong in the same way.
    for (const char* expected :
         {"saved Early as 2: 0", "said: This resource cannot be a \"Sign In\" Mana", "saved Ann as 1: 1",
          "row Ann: status 1 user ann hashed 1 rights 0 folders 1 | signin ann dbap=row 1",
          "row Bob: status 2 user bob hashed 1 rights 1 folders 1 | signin ann dbap=row 0", "saved Ann as 2: 0",
          "said: This resource is the only DB Administr", "sign in ann: wrong 0 right 1",
          "signed in as Ann administrator 1", "listed 2", "administrator kept: Ann", "moved: 1 shown 1", "deleted: 1"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
}

TEST(ResourceEditorOnBothEngines, AProductAndAPersonSaveAlike)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(editorScenario, local, server, true));
    ASSERT_FALSE(local.isEmpty());
    EXPECT_EQ(local, server) << local.join(QLatin1Char('\n')).toStdString() << "\n--- server:\n"
                             << server.join(QLatin1Char('\n')).toStdString();
    const QString all = local.join(QLatin1Char('\n'));
    for (const char* expected : {"saved Chair \"oak\" Ж: 1", "saved Ann: 1", "Customvalue4=117.500000",
                                 "CostAdvertising=2.500000", "TotalPurchaseCost=12.500000", "AdvertisingLocation=Site 4",
                                 "ThumbImage=128x64", "ImageIndex=5", "Visible=1", "Mon_DayBegins=0.354167",
                                 "ResourceID=36", "LastIndexTime=0.000000", "loaded: Chair \"oak\" Ж 117.5 Site 4 128",
                                 "saved again: 1", "kept: 1 1 picture 0"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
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
        // A missing line gives -1 and a line with no entries gives 0, so a folder that was never
        // listed is not mistaken for an empty one. Skipping empty parts is needed for this, as
        // splitting an empty text would otherwise count as one entry.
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
    // The label stays in front of the first entry here, which does not change the number of parts.
    EXPECT_EQ(local.filter(QStringLiteral("top: ")).value(0).split(QLatin1String(", ")).size(), 24);
    EXPECT_EQ(local.filter(QStringLiteral("rating 90")).size(), 3);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
