// The resources window's commands on a real database: Delete Resource with
// its refusals (the last resource, the last administrator), its two
// questions and "Don't show this again."; Move to... with both settings of
// "FocuseDestinationFolderAfterDD" and the folders' counts; the rights of
// every command; a CSV file written by Python's csv imported through the
// dialog with its password hashed; and the exported list read back by
// Python's csv (the list export writes UTF-8 with a byte-order mark).
#include "sections/finance/resources/resources_form_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_query.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/finance/resources/resource_permissions.h"
#include "app/csv/csv_dialog_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Triggers the window's delete, move, import and export commands and judges them by the rows in
// the database, the dialogs' texts and the exported file. The ResourceCommands fixture makes two
// sibling folders, Staff and Other, and its helpers fill Staff, open it and select in it. Message
// dialogs are answered from the queue in Answers, the folder and file dialogs through hooks set
// before the command runs. The tests add their rows before openStaff shows the folder.
const QString kLastResource =
    QStringLiteral("You cannot delete this Resource because there must be at least one Resource in your database.");
const QString kWarning = QStringLiteral("Deleting this resource may affect appointments in the calendar as well as "
                                        "SignIn security for this item. Do you wish to abort the deletion?");

// The message dialogs answered in order (each answer a slot and whether
// "Don't show this again." is ticked); later ones get the No slot.
struct Answers {
    QStringList Texts;
    std::vector<std::pair<int, bool>> Queue;
    // Declared after Texts and Queue, so that both exist before the lambda that reaches them
    // through this, and outlive it.
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& Dialog) {
        Texts << Dialog.MessageLabel->text();
        // An unexpected dialog is still recorded in Texts, so a comparison of the texts shows it
        // instead of the test waiting for a click.
        if (Queue.empty())
            return int(mrNoSlot);
        // The pair is copied, not referenced, because the next line erases it from the queue.
        const auto [slot, dontShow] = Queue.front();
        Queue.erase(Queue.begin());
        // isHidden asks about the box itself; isVisible would also be false while the dialog is
        // not on screen.
        if (dontShow && !Dialog.cbdaa->isHidden())
            Dialog.cbdaa->setChecked(true);
        return slot;
    }};
};

class ResourceCommands : public ResourcesWindowTest {
protected:
    void SetUp() override
    {
        ResourcesWindowTest::SetUp();
        top_ = module_->GetFolderIdByType(TFolderType(kResourceTopFolderType));
        // 0 means there is no such folder yet, so the top folder is made only when the lookup
        // finds none.
        if (top_ == 0)
            top_ = module_->AddFolder(0, TFolderType(kResourceTopFolderType), QString(), 0, 0, kResourceTopFolderImage,
                                      QString::fromLatin1(kResourceTopFolderName));
        staff_ = module_->AddFolder(top_, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                    QStringLiteral("Staff"));
        other_ = module_->AddFolder(top_, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                    QStringLiteral("Other"));
    }
    // Count resources in Staff, named "Person 1" ...; their ids.
    std::vector<int> people(int Count, int FirstAdministrators = 0)
    {
        std::vector<int> ids;
        for (int n = 1; n <= Count; ++n)
            ids.push_back(AddResourceRow(*module_, staff_, QStringLiteral("Person %1").arg(n), [&](TVelmDBTable& Row) {
                // The first FirstAdministrators rows become administrators: people(5, 1) makes
                // Person 1 one and leaves Person 2 to 5 without sign-in, while the default 0 makes
                // none.
                Row.SetAsInteger("Status", n <= FirstAdministrators ? kStatusAdministrator : kStatusNoSignIn);
                Row.SetAsWideString("URL", QStringLiteral("https://example.org/%1").arg(n));
            }));
        // The folder's stored count is raised by hand for the rows added above; the move test
        // reads it back through stored().
        module_->AddToFolderItemCount(staff_, Count);
        return ids;
    }
    void openStaff()
    {
        open();
        // The list is shown instead of the cards because selectIds works on list rows.
        window_->ShowCardView(false);
        show(staff_);
    }
    void selectIds(const std::vector<int>& Ids)
    {
        std::vector<int> rows;
        for (int id : Ids)
            rows.push_back(model().RowOfId(id));
        SelectListRows(rows);
        // QAction::trigger() does nothing on a disabled action, so the enabled states must follow
        // the new selection before a test triggers a command.
        window_->UpdateFrameActions();
    }
    // Besides answering, a successful Locate leaves the table on that row. Several tests rely on
    // this and read or edit fields of Resources straight after the call.
    bool present(int Id) { return module_->Resources->Locate("id", TVariant::FromInteger(Id)); }
    // Reads the count from the Folders row with a query of its own, not from what the tree
    // displays.
    int stored(int Folder)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(Folder));
        query.Open();
        return query.GetAsInteger("NumOfItems");
    }
    // The chooser answers Folder.
    void chooserAnswers(int Folder)
    {
        // Folder is captured by value because the hook runs later, after chooserAnswers has
        // returned.
        module_->RunChooseFolderDialog = [Folder](QDialog& Dialog) {
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            QApplication::processEvents();
            TNavNode* node =
                WalkNavigatorNodes(*form.vst, true, [Folder](TNavNode* Node) { return Node->Data()->Id == Folder; });
            // An id that no folder has therefore acts as a cancelled chooser.
            if (!node)
                return int(QDialog::Rejected);
            form.vst->FocusAndSelect(node);
            // The button is clicked so that the result comes from the form's own handling of OK
            // and not from the test.
            form.btnOK->click();
            return form.result();
        };
    }

    int top_ = 0, staff_ = 0, other_ = 0;
};

// One row less one selected leaves 0, below the minimum of 1, so the refusal is the only dialog.
// The action itself is enabled: the row count is tested when the command runs.
TEST_F(ResourceCommands, TheOnlyResourceIsNeverDeleted)
{
    Answers said;
    const std::vector<int> ids = people(1);
    openStaff();
    selectIds(ids);
    ASSERT_TRUE(window_->actDeleteResource->isEnabled());
    window_->actDeleteResource->trigger();
    EXPECT_EQ(said.Texts, QStringList{kLastResource});
    EXPECT_TRUE(present(ids[0]));
}

// Five rows less three leave two, and none of the five is an administrator, so neither refusal
// applies and the two questions can be tested. The blocks run in order on the same rows: the first
// ones must delete nothing for the later ones to work.
TEST_F(ResourceCommands, DeletingAsksTheWarningThenTheQuestionByCount)
{
    const std::vector<int> ids = people(5);
    openStaff();
    const std::vector<int> three{ids[1], ids[2], ids[3]};
    const QString question = QStringLiteral(
        "Are you sure you want to delete all the 3 selected resources? Once deleted, you will not be able to retrieve "
        "these resources.");
    // "&Do Not Delete" and "&Cancel" in the warning delete nothing.
    for (int slot : {int(mrYesSlot), int(mrCancelSlot)}) {
        // A new Answers for each round starts with empty Texts, so the comparison sees this
        // round's dialogs only.
        Answers said;
        said.Queue = {{slot, false}};
        selectIds(three);
        window_->actDeleteResource->trigger();
        EXPECT_EQ(said.Texts, QStringList{kWarning});
        for (int id : three)
            EXPECT_TRUE(present(id));
    }
    // "&Cancel" in the question deletes nothing either.
    {
        Answers said;
        // The same slot means opposite things here: in the warning it is the delete button, in the
        // question it is \"&Cancel\".
        said.Queue = {{mrNoSlot, false}, {mrNoSlot, false}};
        selectIds(three);
        window_->actDeleteResource->trigger();
        EXPECT_EQ(said.Texts, (QStringList{kWarning, question}));
        EXPECT_TRUE(present(ids[2]));
    }
    // "D&elete Resource", then "&Delete" with "Don't show this again.".
    {
        Answers said;
        said.Queue = {{mrNoSlot, false}, {mrYesSlot, true}};
        selectIds(three);
        window_->actDeleteResource->trigger();
        EXPECT_EQ(said.Texts, (QStringList{kWarning, question}));
        for (int id : three)
            EXPECT_FALSE(present(id));
        // Ticking the box has switched the confirmation off for good; the last block depends on
        // it.
        EXPECT_FALSE(module_->Options.ConfirmDeleteItem);
        EXPECT_EQ(model().Count(), 2);
        // The neighbour became the current resource.
        EXPECT_EQ(window_->CurrentItemId(), ids[4]);
    }
    // Afterwards only the warning asks.
    {
        Answers said;
        // One answer is enough now that the question is off. Two rows less one leave 1, which the
        // minimum still allows.
        said.Queue = {{mrNoSlot, false}};
        selectIds({ids[0]});
        window_->actDeleteResource->trigger();
        EXPECT_EQ(said.Texts, QStringList{kWarning});
        EXPECT_FALSE(present(ids[0]));
        EXPECT_TRUE(present(ids[4]));
    }
}

TEST_F(ResourceCommands, SelectingEveryResourceCannotEmptyTheTable)
{
    Answers said;
    // These answers would carry a delete through if the warning and the question came up, so
    // surviving rows prove the refusal.
    said.Queue = {{mrNoSlot, false}, {mrYesSlot, false}};
    const std::vector<int> ids = people(3);
    openStaff();
    selectIds(ids);
    window_->actDeleteResource->trigger();
    EXPECT_EQ(said.Texts, QStringList{kLastResource});
    for (int id : ids)
        EXPECT_TRUE(present(id));
}

// Person 1 is the only administrator. The selections leave 4 and 2 of the 5 rows, so the row
// minimum is met both times and only the administrator rule can refuse.
TEST_F(ResourceCommands, TheLastAdministratorIsNeverDeleted)
{
    const std::vector<int> ids = people(5, 1);
    openStaff();
    for (const std::vector<int>& selection : {std::vector<int>{ids[0]}, std::vector<int>{ids[0], ids[1], ids[2]}}) {
        Answers said;
        said.Queue = {{mrNoSlot, false}, {mrYesSlot, false}};
        selectIds(selection);
        window_->actDeleteResource->trigger();
        EXPECT_EQ(said.Texts, QStringList{kOnlyAdministratorMessage});
        for (int id : selection)
            EXPECT_TRUE(present(id));
    }
    // With a second administrator the first may go, with others.
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(ids[4])));
    // Locate has put the table on Person 5, so this edit makes that row the second administrator.
    module_->Resources->Edit();
    module_->Resources->SetAsInteger("Status", kStatusAdministrator);
    ASSERT_TRUE(module_->Resources->Post());
    Answers said;
    said.Queue = {{mrNoSlot, false}, {mrYesSlot, false}};
    selectIds({ids[0], ids[1], ids[2]});
    window_->actDeleteResource->trigger();
    // Two texts are the warning and the question; a refusal would have been a single one.
    EXPECT_EQ(said.Texts.size(), 2);
    EXPECT_FALSE(present(ids[0]));
    EXPECT_TRUE(present(ids[4]));
}

// The first pass moves two resources from Staff to Other with the option off, so the window stays
// on the source. The second moves them back with the option on, so the window follows to the
// target. The second pass needs the first one's result.
TEST_F(ResourceCommands, MovingShowsTargetOrSourceAndTheCountsFollow)
{
    const std::vector<int> ids = people(4);
    openStaff();
    for (bool focusTarget : {false, true}) {
        module_->Options.FocuseDestinationFolderAfterDD = focusTarget;
        const int from = focusTarget ? other_ : staff_;
        const int to = focusTarget ? staff_ : other_;
        show(from);
        const std::vector<int> moving = focusTarget ? std::vector<int>{ids[0], ids[1]} : std::vector<int>{ids[0], ids[1]};
        selectIds(moving);
        ASSERT_TRUE(window_->actMoveResources->isEnabled());
        // The hook is set anew in each pass because the target folder changes.
        chooserAnswers(to);
        window_->actMoveResources->trigger();
        QApplication::processEvents();
        for (int id : moving) {
            ASSERT_TRUE(present(id));
            EXPECT_EQ(module_->Resources->GetAsInteger("FolderId"), to);
        }
        const TNavNode* shown = window_->NavTree->FocusedNode();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Data()->Id, focusTarget ? to : from);
        // The moved resources show in the target, never in the source.
        for (int id : moving)
            EXPECT_EQ(model().RowOfId(id) >= 0, focusTarget);
    }
    // Staff goes 4 - 2 + 2 = 4 and Other 0 + 2 - 2 = 0, so the counts match only if each move
    // changed both folders.
    EXPECT_EQ(stored(staff_), 4);
    EXPECT_EQ(stored(other_), 0);
    // A cancelled chooser moves nothing.
    show(staff_);
    selectIds({ids[2]});
    // No folder has the id -5, so the hook rejects the dialog.
    chooserAnswers(-5);
    window_->actMoveResources->trigger();
    ASSERT_TRUE(present(ids[2]));
    EXPECT_EQ(module_->Resources->GetAsInteger("FolderId"), staff_);
}

TEST_F(ResourceCommands, EveryCommandNeedsItsRightWhenEnabledAndWhenItRuns)
{
    const std::vector<int> ids = people(3);
    openStaff();
    // Each row lists the rights held and the commands they enable. Right 13 alone does not enable
    // the import, which also asks for the right to add resources; adding 25 does.
    const struct {
        std::initializer_list<int> Rights;
        bool Delete, Move, Import, Export;
    } cases[] = {
        {{12, 27}, true, false, false, false},
        {{12, 26}, false, true, false, false},
        {{12, 13}, false, false, false, false},
        {{12, 13, 25}, false, false, true, false},
        {{12, 14}, false, false, false, true},
    };
    for (const auto& each : cases) {
        // The rights are set before selectIds, whose last step refreshes the actions that are
        // tested below.
        RestrictTo(each.Rights);
        selectIds({ids[0]});
        EXPECT_EQ(window_->actDeleteResource->isEnabled(), each.Delete);
        EXPECT_EQ(window_->actMoveResources->isEnabled(), each.Move);
        EXPECT_EQ(window_->SpTBXItem27->isEnabled(), each.Import);
        EXPECT_EQ(window_->SpTBXItem51->isEnabled(), each.Export);
    }
    // Run without the right (as a shortcut would), nothing happens.
    RestrictTo({12});
    selectIds({ids[0]});
    Answers said;
    said.Queue = {{mrNoSlot, false}, {mrYesSlot, false}};
    // The methods are called directly because a disabled action would never reach the test of the
    // right inside them. The queued answers would confirm a delete, and the chooser below would
    // accept a move.
    window_->actDeleteResourceExecute();
    chooserAnswers(other_);
    window_->actMoveResourcesExecute();
    int exports = 0;
    module_->ExportTreeListToCSVHook = [&exports](QAbstractItemView*, int) { ++exports; };
    window_->ExportResourcesClick();
    int dialogs = 0;
    // The comma expression counts the call and then returns false, as a cancelled file dialog
    // would. The previous presenter is kept so that it can be put back below.
    TFileDialogPresenter previous = SetFileDialogPresenter([&dialogs](TFileDialog&) { return ++dialogs, false; });
    window_->ImportResourcesClick();
    SetFileDialogPresenter(previous);
    EXPECT_TRUE(said.Texts.isEmpty());
    EXPECT_EQ(exports, 0);
    EXPECT_EQ(dialogs, 0);
    ASSERT_TRUE(present(ids[0]));
    EXPECT_EQ(module_->Resources->GetAsInteger("FolderId"), staff_);
}

TEST_F(ResourceCommands, ACsvFileImportsIntoTheCurrentFolderWithItsPasswordHashed)
{
    people(1);
    openStaff();
    const QString csv = dir_.path() + QStringLiteral("/people.csv");
    // Python's writer puts quotes round the password because it contains a comma, and cp1252
    // stores the \"ë\" as a single byte, so the import has to handle both.
    const ProgramResult written = RunProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\nw=csv.writer(open(sys.argv[1],'w',newline='',encoding='cp1252'))\n"
         "w.writerow(['Name','Login','Secret','Rating'])\n"
         "w.writerow(['Zoë Imported','zoe','pass, with comma','40'])\n"
         "w.writerow(['Yan Imported','yan','','7'])",
         csv.toStdString()});
    ASSERT_EQ(written.exitCode, 0);
    TFileDialogPresenter previous = SetFileDialogPresenter([&csv](TFileDialog& Dialog) {
        EXPECT_EQ(Dialog.Title, QStringLiteral("Velm Zentavo  - Import Resources from CSV"));
        EXPECT_EQ(Dialog.Filter, QStringLiteral("Comma Separated Values|*.csv"));
        Dialog.FileName = csv;
        return true;
    });
    QStringList fields;
    // Registered before the trigger, since the import dialog's exec() returns only once the dialog
    // has closed.
    WhenCsvDialogShows([&fields](TImportCSVForm& Form) {
        for (const TDBFieldsMap& field : Form.Fields())
            fields << field.FieldName + u'=' + field.Caption;
        // The file's headings differ from the field names, so columns are mapped by number:
        // \"Login\" is column 1 and goes to Username, \"Rating\" is column 3 and goes to flag2.
        EXPECT_TRUE(MapCsvColumnsAndImport(Form, {{0, "Caption"}, {1, "Username"}, {2, "Password"}, {3, "flag2"}}).empty());
    });
    Answers said;
    // Answers for message dialogs the import may show; their texts are not checked here.
    said.Queue = {{mrYesSlot, false}, {mrYesSlot, false}};
    window_->SpTBXItem27->trigger();
    SetFileDialogPresenter(previous);
    // A field listed with an empty caption appears under its own name, as in \"URL=URL\", while
    // flag2 to flag4 show the captions given to them.
    EXPECT_EQ(fields.join(u','),
              QStringLiteral("Caption=Caption,URL=URL,Email=Email,ContactName=ContactName,Username=Username,"
                             "Username2=Username2,Password=Password,StartDate=StartDate,LastVisit=LastVisit,"
                             "LastCheck=LastCheck,ExpiryDate=ExpiryDate,flag2=Rating,flag3=Num of Visits,"
                             "flag4=Quantity,Status=Status,Notes=Notes"));
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT Caption, Username, `Password`, flag2, FolderId FROM Resources WHERE Caption LIKE "
                            "'%Imported' ORDER BY id");
    query.Open();
    QStringList rows;
    QString stored;
    for (query.First(); !query.GetEof(); query.Next()) {
        rows << QStringLiteral("%1 %2 %3 %4").arg(query.GetAsWideString("Caption"), query.GetAsWideString("Username"))
                    .arg(query.GetAsInteger("flag2"))
                    .arg(query.GetAsInteger("FolderId") == staff_ ? "staff" : "elsewhere");
        // Keeps the first password that is not empty. Rows come in id order, so this is the one
        // from the file's first row; the second row has none.
        if (stored.isEmpty())
            stored = query.GetAsWideString("Password");
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Zoë Imported zoe 40 staff"), QStringLiteral("Yan Imported yan 7 staff")}));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$"))) << stored.toStdString();
    // Python recomputes the key independently, taking the rounds and the salt from the stored
    // text, whose four parts are separated by \"$\". The base64 parts carry no padding, so the
    // lambda adds it: 22 characters need 2 signs, as -22 % 4 is 2.
    const ProgramResult check = RunProgram(
        {"/usr/bin/python3", "-c",
         "import base64,hashlib,sys\nm,r,s,k=sys.argv[1].split('$')\n"
         "u=lambda x: base64.b64decode(x+'='*(-len(x)%4))\n"
         "print(hashlib.pbkdf2_hmac('sha256',sys.argv[2].encode(),u(s),int(r))==u(k))",
         stored.toStdString(), "pass, with comma"});
    EXPECT_EQ(check.output, "True\n");
    // The list shows them at once.
    EXPECT_EQ(model().Count(), 3);
}

// Rights 13 and 25 are enough to import, so the dialog opens, but without the three sign-in
// columns.
TEST_F(ResourceCommands, AUserWhoIsNotAnAdministratorImportsNoSignInColumns)
{
    people(1);
    openStaff();
    RestrictTo({12, 13, 25});
    const QString csv = dir_.path() + QStringLiteral("/plain.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name\r\nPlain\r\n");
    // Closed before the import so that the text is flushed to disk.
    file.close();
    TFileDialogPresenter previous = SetFileDialogPresenter([&csv](TFileDialog& Dialog) {
        Dialog.FileName = csv;
        return true;
    });
    QStringList fields;
    WhenCsvDialogShows([&fields](TImportCSVForm& Form) {
        for (const TDBFieldsMap& field : Form.Fields())
            fields << field.FieldName;
        // Only the list of fields matters here, so the dialog is dismissed without importing.
        Form.reject();
    });
    window_->ImportResourcesClick();
    SetFileDialogPresenter(previous);
    // The 16 import fields less Username, Password and Status leave 13; Username2 stays.
    EXPECT_EQ(fields.size(), 13);
    for (const char* name : {"Username", "Password", "Status"})
        EXPECT_FALSE(fields.contains(QString::fromLatin1(name))) << name;
}

TEST_F(ResourceCommands, TheExportedListReadsBackWithItsEighteenCaptions)
{
    const std::vector<int> ids = people(2);
    ASSERT_TRUE(present(ids[1]));
    module_->Resources->Edit();
    // The accented letter shows whether the text keeps its encoding on the way out and back.
    module_->Resources->SetAsWideString("Caption", QStringLiteral("Person 2 café"));
    ASSERT_TRUE(module_->Resources->Post());
    openStaff();
    const QString out = dir_.path() + QStringLiteral("/list.csv");
    TFileDialogPresenter previous = SetFileDialogPresenter([&out](TFileDialog& Dialog) {
        Dialog.FileName = out;
        Dialog.FilterIndex = 1;
        return true;
    });
    // The export command passes this index from the module's own sd, so it is set here as well as
    // in the dialog.
    module_->sd.FilterIndex = 1;
    window_->SpTBXItem51->trigger();
    SetFileDialogPresenter(previous);
    // The utf-8-sig codec drops the byte-order mark, which would otherwise stick to the first
    // heading. The script prints the number of headings, the headings joined by \"|\", and the
    // sorted second column.
    const ProgramResult read = RunProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
         "print(len(r[0]));print('|'.join(r[0]));print(sorted(x[1] for x in r[1:]))",
         out.toStdString()});
    ASSERT_EQ(read.exitCode, 0);
    QStringList captions;
    // The expected headings are taken from the list's model, so the file must have the same
    // captions in the same order.
    for (int column = 0; column < model().columnCount(); ++column)
        captions << model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(captions.size(), 18);
    EXPECT_EQ(QString::fromStdString(read.output).split(u'\n').value(0), QStringLiteral("18"));
    EXPECT_EQ(QString::fromStdString(read.output).split(u'\n').value(1), captions.join(u'|'));
    // The two escaped bytes are \"é\" in UTF-8. The names are printed as one Python list, so the
    // text is searched, not compared whole.
    EXPECT_NE(read.output.find("Person 2 caf\xc3\xa9"), std::string::npos) << read.output;
}

}  // namespace
