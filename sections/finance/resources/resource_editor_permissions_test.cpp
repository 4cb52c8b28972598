// The resource editor's Permissions page on a real database: the sign-in
// saves as one table of steps (rows and dbBoss values read with ztsql, the
// stored password recomputed by Python's hashlib), the stored forms read by
// Python's struct, the lists and their buttons, a non-administrator's save
// that leaves every sign-in column alone, the last administrator, a sign-in
// with the saved pair and the screenshot of the rights tree.
#include "sections/finance/resources/resource_editor_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "base/dataset/streams.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/resources/resource_permissions.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Compared as a whole with the collected messages, so any change to the editor's wording, down to
// a quote or full stop, has to be made here too.
const QString kManagerRefusal = QStringLiteral(
    "This resource cannot be a \"Sign In\" Manager because you haven't got an assigned Administrator to sign in as. "
    "Either make this resource as \"Not Sign In\" or make it as \"Administrator\".");
// Differs from the manager's text only in calling the sign-in "normal", which is how the first
// test tells that each access type gets its own refusal.
const QString kRestrictedRefusal = QStringLiteral(
    "This resource cannot be a normal \"Sign In\" because you haven't got an assigned Administrator to sign in as. "
    "Either make this resource as \"Not Sign In\" or make it as \"Administrator\".");

// Bytes as the current row's Column.
void storeBlob(TVelmDBTable& Row, const char* Column, const QByteArray& Bytes)
{
    // The stream is cut to length zero before the write, since a shorter value would otherwise
    // leave the tail of the old one behind it. Only the column of the current row is filled: the
    // caller puts the row into edit state beforehand and posts it afterwards.
    std::unique_ptr<TStream> stream = Row.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    stream->SetSize(0);
    stream->Write(Bytes.constData(), Bytes.size());
    Row.StoreBlobStream(Column, stream.get());
}

// "ok" when Stored is the hashed form of Password as Python recomputes it
// from the salt and round count it holds, else "bad".
std::string pythonChecks(const std::string& Stored, const std::string& Password)
{
    // The stored form must split at "$" into method, rounds, salt and key. Salt and key are base64
    // without trailing "=", and -len(s)%4 gives the number to put back: 22 characters need 2, 43
    // need 1. A different method or key prints "bad".
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import base64,hashlib,sys\n"
         "method,rounds,salt,key=sys.argv[1].split('$')\n"
         "unpad=lambda s: base64.b64decode(s+'='*(-len(s)%4),validate=True)\n"
         "ok=method=='pbkdf2-sha256' and hashlib.pbkdf2_hmac('sha256',sys.argv[2].encode(),unpad(salt),int(rounds))"
         "==unpad(key)\n"
         "sys.stdout.write('ok' if ok else 'bad')",
         Stored, Password});
    // A form that does not have four parts, or whose base64 cannot be read, ends the script with
    // an exception and is reported here by the exit code instead of passing as an ordinary "bad".
    EXPECT_EQ(python.exitCode, 0);
    return python.output;
}

// What Python's struct reads from Bytes: Code runs with b bound to them and
// prints its result.
std::string pythonStruct(const QByteArray& Bytes, const std::string& Code)
{
    // The bytes travel as hex text because a program argument cannot carry zero bytes. Code
    // follows the prelude directly, so it must start at column 0, and the newline that print adds
    // belongs to the expected text.
    const ProgramResult python =
        RunProgram({"/usr/bin/python3", "-c", "import struct,sys\nb=bytes.fromhex(sys.argv[1])\n" + Code,
                    Bytes.toHex().toStdString()});
    EXPECT_EQ(python.exitCode, 0) << Code;
    return python.output;
}

// The steps these tests share: person() fills in a new editor without saving it, save() presses
// the button and reports the outcome, and the readers fetch what reached the database. Reading
// through ztsql disturbs the session, so query() and signInColumns() start the administrator's
// again before they return.
class ResourcePermissions : public ResourceEditor {
protected:
    void SetUp() override
    {
        // The base set-up has to run first because the hook is placed on module_. The hook answers
        // every request with an empty optional, so the tests run without a password key.
        ResourceEditor::SetUp();
        module_->UserPasswordKey = [](bool) { return std::optional<ruv::TSecretText>(); };
    }
    // ztsql reopens the tables, which settles the sign-in mode: the test
    // goes on as the administrator it was.
    std::string query(const std::string& Sql)
    {
        const std::string rows = ztsql(Sql);
        module_->StartAdministratorSession();
        return rows;
    }
    std::map<std::string, std::string> signInColumns(int Id)
    {
        auto values = row(Id, {"Status", "Username", "`Password`", "eMailGroupNumber"});
        // The map is keyed by the column text exactly as it was asked for, backticks included. The
        // value is copied under the plain name so that tests can write columns["Password"].
        values["Password"] = values["`Password`"];
        module_->StartAdministratorSession();
        return values;
    }
    // "dbmode|dbau|dbap" as ztsql prints the rows of dbBoss.
    std::string dbValues()
    {
        // The three values are picked by MsgId, so the order of the rows does not matter. A
        // missing row leaves its part empty: no rows at all give "||", and dbmode and dbau alone
        // would give "signin|ann|".
        const QString rows = QString::fromStdString(query("SELECT MsgId, WStringValue01 FROM dbBoss"));
        QString mode, user, password;
        for (const QString& line : rows.split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            // Skips lines without a value cell, such as the empty piece that split() yields after
            // a final newline; cells[1] below relies on it.
            if (cells.size() < 2)
                continue;
            if (cells[0] == QLatin1String("dbmode"))
                mode = cells[1];
            else if (cells[0] == QLatin1String("dbau"))
                user = cells[1];
            else if (cells[0] == QLatin1String("dbap"))
                password = cells[1];
        }
        return (mode + u'|' + user + u'|' + password).toStdString();
    }
    QByteArray blob(int Id, const char* Column)
    {
        // ItemBlobBytes reads from the row the table stands on, so the row has to be located
        // first. This moves the cursor of the shared Resources table.
        EXPECT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(Id)));
        return ItemBlobBytes(*module_->Resources, Column);
    }
    // A new person named Name with the access type, user name and password.
    TResourceItemEditor2Form* person(const QString& Name, int Status, const QString& User, const QString& Password)
    {
        // The access type is chosen before the user name is typed because the choice can change
        // that field: "No Sign In" empties it. An empty Password leaves the password field blank,
        // which the incomplete sign-in of "Ida" relies on.
        TResourceItemEditor2Form* editor = newEditor();
        type(editor->edName, Name);
        editor->SelectPage(rpActions);
        editor->ChooseAccessType(Status);
        type(editor->edUsername, User);
        type(editor->edPassword, Password);
        return editor;
    }
    // Success is read from the save counter, not from the editor: if the click did not raise it,
    // the save was refused and the result is -1. A test that wants to look at the editor after a
    // successful save must first switch off WA_DeleteOnClose, as the password test does.
    int save(TResourceItemEditor2Form* Editor)
    {
        const int before = ResourceSaveCount();
        Editor->TeButton1Click();
        QApplication::processEvents();
        return ResourceSaveCount() != before ? LastSavedResourceId() : -1;
    }
    // The calendar's records, in caption order as the calendar loads them.
    void calendarOf(const std::vector<std::pair<QString, QString>>& CaptionAndIds)
    {
        // Replaces the whole list. Nothing is sorted here, so the caller must pass the records
        // already in caption order for the reverse order in the tree to mean anything.
        module_->CalendarResources.clear();
        for (const auto& [caption, id] : CaptionAndIds) {
            Tdm::TdvResData record;
            record.Caption = caption;
            record.ResourceID = id;
            record.ImageIndex = 3;
            module_->CalendarResources.push_back(record);
        }
    }
};

// The edge cases of making users, as one table of steps on one database.
TEST_F(ResourcePermissions, MakingTheFirstUserAndThenOthers)
{
    // Collects the messages the editor gives. Texts is cleared before a step whose messages are
    // compared, since the comparisons are with the complete list.
    Said said;
    const int rowsBefore = rowCount();
    // 1. - 2. Before sign-in is on, a manager and a restricted user are refused.
    const struct {
        int Status;
        QString Refusal;
    } refused[] = {{kStatusManager, kManagerRefusal}, {kStatusRestricted, kRestrictedRefusal}};
    for (const auto& each : refused) {
        said.Texts.clear();
        TResourceItemEditor2Form* editor = person(QStringLiteral("Early"), each.Status, QStringLiteral("early"),
                                                  QStringLiteral("pw"));
        EXPECT_EQ(save(editor), -1);
        EXPECT_EQ(said.Texts, QStringList{each.Refusal});
        EXPECT_TRUE(editor->isVisible());
        // A refused save leaves the editor open with its typed values. The changed mark is taken
        // off so that closing it does not have unsaved edits to deal with.
        editor->SetModified(false);
        editor->close();
    }
    EXPECT_EQ(rowCount(), rowsBefore);
    // Neither refusal may leave a trace: no new row, and none of the three sign-in values in
    // dbBoss.
    EXPECT_EQ(dbValues(), "||");

    // 3. An administrator with user name and password switches sign-in on.
    said.Texts.clear();
    const int admin = save(person(QStringLiteral("Ann"), kStatusAdministrator, QStringLiteral("ann"),
                                  QStringLiteral("Secret 1")));
    ASSERT_GT(admin, 0);
    EXPECT_TRUE(said.Texts.isEmpty()) << said.Texts.join(u'|').toStdString();
    auto columns = signInColumns(admin);
    EXPECT_EQ(columns["Status"], "1");
    EXPECT_EQ(columns["Username"], "ann");
    const std::string stored = columns["Password"];
    // "dbap" must equal the row's Password character for character. Hashing the password a second
    // time with another salt would also accept "Secret 1" but would fail here.
    EXPECT_EQ(dbValues(), "signin|ann|" + stored);
    EXPECT_EQ(pythonChecks(stored, "Secret 1"), "ok");
    // Shows that the recomputation can tell passwords apart, without which the "ok" above would
    // prove little.
    EXPECT_EQ(pythonChecks(stored, "Secret 2"), "bad");

    // 4. Now a manager can be saved.
    const int manager = save(person(QStringLiteral("Bob"), kStatusManager, QStringLiteral("bob"),
                                    QStringLiteral("pw-b")));
    ASSERT_GT(manager, 0);
    EXPECT_EQ(signInColumns(manager)["Status"], "2");

    // 5. The administrator edited without a typed password keeps it, and
    // "dbap" gets the same stored form again.
    module_->WriteDBValue(QStringLiteral("dbap"), QStringLiteral("replaced"));
    TResourceItemEditor2Form* again = editorOf(admin);
    EXPECT_TRUE(again->edPassword->text().isEmpty());
    EXPECT_EQ(again->AccessType(), kStatusAdministrator);
    // Gives the save something to store while the password field stays empty.
    type(again->edDesc, QStringLiteral("edited"));
    EXPECT_EQ(save(again), admin);
    EXPECT_EQ(signInColumns(admin)["Password"], stored);
    // "dbap" held "replaced" before this save, so the match shows that the save wrote it again and
    // not merely that the old value was still there.
    EXPECT_EQ(dbValues(), "signin|ann|" + stored);

    // 6. "No Sign In" empties the user name and clears the password.
    TResourceItemEditor2Form* demoted = editorOf(manager);
    demoted->SelectPage(rpActions);
    // The button itself is clicked, so its handler has to empty the user name and disable both the
    // rights tree and the sign-in group before anything is saved.
    demoted->rbNoSignIn->click();
    EXPECT_TRUE(demoted->edUsername->text().isEmpty());
    EXPECT_FALSE(demoted->vstPerms->isEnabled());
    EXPECT_FALSE(demoted->SignInGroup->isEnabled());
    // The row held status 2, "bob" and a stored password. All three must be reset, so that no
    // usable sign-in stays behind on a resource that no longer has one.
    EXPECT_EQ(save(demoted), manager);
    columns = signInColumns(manager);
    EXPECT_EQ(columns["Status"], "0");
    EXPECT_EQ(columns["Username"], "");
    EXPECT_EQ(columns["Password"], "");
}

// The row is filled directly through the table, so that every protected column has a recognisable
// value. These columns are compared as one map before and after a save by a restricted user, and
// an ordinary column shows that the save did take place.
TEST_F(ResourcePermissions, AUserWhoIsNotAnAdministratorNeitherSeesNorWritesTheSignInColumns)
{
    Said said;
    // Right n is held in byte 3 + n of the 308-byte block, so right 12 is the 1 in byte 15 and all
    // other bytes are zero.
    const QByteArray rights = QByteArray(308, '\0').replace(3 + 12, 1, "\x01");
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Carl"), [&](TVelmDBTable& Row) {
        Row.SetAsInteger("Status", kStatusRestricted);
        Row.SetAsWideString("Username", QStringLiteral("carl"));
        Row.SetAsWideString("Password", QStringLiteral("pbkdf2-sha256$600000$stored$form"));
        Row.SetAsInteger("eMailGroupNumber", 4);
        Row.SetWideMemo("TimeBlockLinks", QStringLiteral("X-1\r\n"));
        StoreItemThumbnail(Row, {});
    });
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    // Both blobs go in between Edit and Post on the located row, because storeBlob only fills the
    // column and leaves posting to its caller.
    module_->Resources->Edit();
    storeBlob(*module_->Resources, "ItemSettings", rights);
    storeBlob(*module_->Resources, "FolderSettings", WriteFolderSettings({folder_}));
    ASSERT_TRUE(module_->Resources->Post());
    const std::vector<std::string> signIn{"Status",     "Username",       "`Password`", "ItemSettings",
                                          "FolderSettings", "TimeBlockLinks", "eMailGroupNumber"};
    // Read before RestrictTo, because row() can change the session, which is why signInColumns()
    // restarts it after such a call.
    const auto before = row(id, signIn);
    RestrictTo({12, 25, 26});
    TResourceItemEditor2Form* editor = editorOf(id);
    const QList<int> pages = editor->PageListPages();
    for (int page : {int(rpActions), int(rpFolders), int(rpCalendars)})
        EXPECT_FALSE(pages.contains(page));
    // The page must stay out of reach even when asked for directly, not just be missing from the
    // list.
    editor->SelectPage(rpActions);
    EXPECT_NE(editor->Pages->currentWidget(), editor->PermissionsPanel);
    type(editor->edDesc, QStringLiteral("changed by carl"));
    EXPECT_EQ(save(editor), id);
    EXPECT_EQ(row(id, signIn), before);
    // Without this check a save that wrote nothing at all would also pass, since the sign-in
    // columns would be unchanged in that case too.
    EXPECT_EQ(row(id, {"ShortDesc"})["ShortDesc"], "changed by carl");
}

// Runs the same edit on a block of the full length and on one that is a byte short. The first
// keeps its reserved bytes; the second is taken as no block at all, and the save writes a fresh
// one of 308 bytes.
TEST_F(ResourcePermissions, TheRightsBlockKeepsItsReservedBytesAndGrowsTo308)
{
    Said said;
    // Sign-in is switched on directly, so the test does not have to save an administrator before
    // it can work with a manager.
    module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin"));
    // A block with reserved bytes of 7 and 5 and right 12 granted, and one
    // of 307 bytes with the same content.
    QByteArray full(308, '\x05');
    // Three zones with different values make a misplaced write visible: bytes 0 to 3 hold 7, bytes
    // 4 to 116 are the rights and start at 0, and bytes 117 to 307 keep the 5 of the fill.
    for (int n = 0; n < 4; ++n)
        full[n] = 7;
    for (int n = 4; n < 117; ++n)
        full[n] = 0;
    full[3 + 12] = 1;
    const QByteArray shortBlock = full.left(307);
    for (const QByteArray& stored : {full, shortBlock}) {
        const int id = AddResourceRow(*module_, folder_, QStringLiteral("Dana"), [](TVelmDBTable& Row) {
            Row.SetAsInteger("Status", kStatusManager);
            Row.SetAsWideString("Username", QStringLiteral("dana"));
            Row.SetAsWideString("Password", QStringLiteral("stored"));
        });
        ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
        module_->Resources->Edit();
        storeBlob(*module_->Resources, "ItemSettings", stored);
        ASSERT_TRUE(module_->Resources->Post());
        TResourceItemEditor2Form* editor = editorOf(id);
        editor->SelectPage(rpActions);
        ASSERT_NE(editor->RightNode(12), nullptr);
        // Byte 15 is 1 in both blocks, yet the short one must show right 12 unchecked: the length
        // decides whether the block is used, not whether the byte is there.
        EXPECT_EQ(editor->RightNode(12)->checkState(0), stored.size() == 308 ? Qt::Checked : Qt::Unchecked);
        // Check 1, 27 and 113 by hand (marks the editor changed), uncheck 12.
        for (int code : {1, 27, 113})
            editor->RightNode(code)->setCheckState(0, Qt::Checked);
        editor->RightNode(12)->setCheckState(0, Qt::Unchecked);
        EXPECT_TRUE(editor->Modified());
        EXPECT_EQ(save(editor), id);
        const QByteArray written = blob(id, "ItemSettings");
        // Rights 1, 27 and 113 land in bytes 4, 30 and 116, so both ends of the range are covered.
        // The two sets hold the distinct reserved values before and after the rights: 7 and 5
        // survive from the full block, while the short one yields zeros. unpack fails unless there
        // are exactly 308 bytes.
        EXPECT_EQ(pythonStruct(written, "v=struct.unpack('308B',b)\n"
                                        "print(len(b), [n-3 for n in range(4,117) if v[n]==1],"
                                        " set(v[0:4]), set(v[117:]))"),
                  stored.size() == 308 ? "308 [1, 27, 113] {7} {5}\n" : "308 [1, 27, 113] {0} {0}\n");
    }
}

// Follows one list of folder ids from the stored blob through the chooser and the tree and back to
// the blob, then tries the remove and select buttons on the reloaded result.
TEST_F(ResourcePermissions, FoldersAreListedByGroupAndStoredInListOrder)
{
    Said said;
    module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin"));
    // 0 means that there is no folder of this type yet, in which case one is added at the top
    // level to hold the two below.
    int contactsTop = module_->GetFolderIdByType(600);
    if (contactsTop == 0)
        contactsTop = module_->AddFolder(0, 600, QString(), 0, 0, 0, QStringLiteral("Contacts"));
    const int friends = module_->AddFolder(contactsTop, 601, QString(), 1, 0, 0, QStringLiteral("Friends"));
    const int imap = module_->AddFolder(0, 1370, QString(), 0, 0, 0, QStringLiteral("IMAP Inbox"));
    // Exists only to be deleted once its id is stored in the row, so that the list the editor
    // loads names a folder that is no longer there.
    const int gone = module_->AddFolder(contactsTop, 601, QString(), 1, 0, 0, QStringLiteral("Gone"));
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Eve"), [&](TVelmDBTable& Row) {
        Row.SetAsInteger("Status", kStatusRestricted);
        Row.SetAsWideString("Username", QStringLiteral("eve"));
        Row.SetAsWideString("Password", QStringLiteral("stored"));
        storeBlob(Row, "FolderSettings", WriteFolderSettings({gone, imap}));
    });
    ASSERT_TRUE(module_->Folders->LocateAndDelete("id", TVariant::FromInteger(gone)));
    TResourceItemEditor2Form* editor = editorOf(id);
    editor->SelectPage(rpFolders);
    EXPECT_EQ(editor->PermissionsTab(), ptFolders);
    // Stored as {gone, imap}: the deleted folder is dropped on loading and the other one stays.
    EXPECT_EQ(editor->AssignedFolderIds(), QList<int>{imap});
    // "Assign Folder": Contacts, then Resources, each answered by the chooser.
    std::vector<int> answers{friends, folder_};
    // Stands in for running the dialog. Each call uses up one answer and expects one to be left,
    // so exactly as many AssignFolder calls may follow as there are answers. The vector is
    // captured by reference and must outlive them.
    module_->RunChooseFolderDialog = [&answers](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        const int answer = answers.front();
        answers.erase(answers.begin());
        form.show();
        QApplication::processEvents();
        TNavNode* node =
            WalkNavigatorNodes(*form.vst, true, [answer](TNavNode* Node) { return Node->Data()->Id == answer; });
        // A folder that the chooser does not offer counts as a cancelled dialog, so the wrong set
        // of offered folders shows up as a missing id further down.
        if (!node)
            return int(QDialog::Rejected);
        // The folder is chosen as a user would do it and the form's own result is returned, so the
        // OK button's handling is part of the test.
        form.vst->FocusAndSelect(node);
        form.btnOK->click();
        return form.result();
    };
    ASSERT_TRUE(editor->btnAssignFolder->isEnabled());
    editor->SetModified(false);
    // The argument is the position in the "Assign Folder" menu, whose order the last test lists: 0
    // is Contacts and 6 is Resources. The calls must keep the order of the answers.
    editor->AssignFolder(0);
    editor->AssignFolder(6);
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->AssignedFolderIds(), (QList<int>{imap, friends, folder_}));
    // Groups: the IMAP folder at the top level, Contacts and Resources.
    QStringList top;
    for (int n = 0; n < editor->vstFolders->topLevelItemCount(); ++n)
        top << editor->vstFolders->topLevelItem(n)->text(0);
    EXPECT_EQ(top, (QStringList{QStringLiteral("IMAP Inbox"), QStringLiteral("Contacts"), QStringLiteral("Resources")}));
    // Just the folder assigned last is selected, not its group or the earlier ones.
    ASSERT_EQ(editor->vstFolders->selectedItems().size(), 1);
    EXPECT_EQ(editor->vstFolders->selectedItems()[0]->text(0), QStringLiteral("Stock"));
    EXPECT_EQ(save(editor), id);
    // The ids are little-endian 32-bit integers in list order, closed by -1. Three folders make 16
    // bytes, so the format becomes "<4i".
    EXPECT_EQ(pythonStruct(blob(id, "FolderSettings"), "print(struct.unpack('<%di' % (len(b)//4), b))"),
              "(" + std::to_string(imap) + ", " + std::to_string(friends) + ", " + std::to_string(folder_) + ", -1)\n");

    // "Remove Folder" of the Contacts group takes its folder with it; "All"
    // selects every node and "None" clears the selection, neither marking
    // the editor changed.
    TResourceItemEditor2Form* next = editorOf(id);
    next->SelectPage(rpFolders);
    // Item 1 is the Contacts group from the order checked above. Its only folder goes with it,
    // which leaves the IMAP and Resources folders.
    next->vstFolders->topLevelItem(1)->setSelected(true);
    next->RemoveFolderClick();
    EXPECT_EQ(next->AssignedFolderIds(), (QList<int>{imap, folder_}));
    next->SetModified(false);
    next->SelectAllClick();
    // Group nodes count as well: "IMAP Inbox", "Resources" and "Stock" below it make three.
    EXPECT_EQ(next->vstFolders->selectedItems().size(), 3);
    next->SelectNoneClick();
    EXPECT_TRUE(next->vstFolders->selectedItems().isEmpty());
    EXPECT_FALSE(next->btnRemoveFolder->isEnabled());
    EXPECT_FALSE(next->btnSelectNone->isEnabled());
    EXPECT_FALSE(next->Modified());
}

// The tree lists the calendars from last to first. Their check marks start from TimeBlockLinks,
// change with the access type and by hand, and are written back in the order of the tree.
TEST_F(ResourcePermissions, CalendarsRunInReverseCaptionOrderAndFollowTheAccessType)
{
    Said said;
    module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin"));
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Finn"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("ResourceID", QStringLiteral("R-FINN"));
        Row.SetAsWideString("Username", QStringLiteral("finn"));
        Row.SetAsWideString("Password", QStringLiteral("stored"));
        Row.SetAsInteger("Status", kStatusRestricted);
        // One resource id to a line, each ended by CR LF. R-GONE has no calendar record, so it
        // gets no node and has to vanish with the next save.
        Row.SetWideMemo("TimeBlockLinks", QStringLiteral("R-B\r\nR-GONE\r\n"));
    });
    calendarOf({{QStringLiteral("Alpha"), QStringLiteral("R-A")},
                {QStringLiteral("Beta"), QStringLiteral("R-B")},
                {QStringLiteral("Finn"), QStringLiteral("R-FINN")}});
    TResourceItemEditor2Form* editor = editorOf(id);
    editor->SelectPage(rpCalendars);
    // Puts the tree into one line of text, each caption followed by "+" if checked and "-" if not,
    // so that order, captions and marks are compared together.
    const auto shown = [editor] {
        QStringList texts;
        for (int n = 0; n < editor->vstCalendars->topLevelItemCount(); ++n) {
            QTreeWidgetItem* node = editor->vstCalendars->topLevelItem(n);
            texts << node->text(0) + (node->checkState(0) == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-"));
        }
        return texts.join(u' ');
    };
    // Alpha, Beta, Finn are shown reversed. Only Beta is checked, because R-B is the one stored id
    // that has a calendar; the resource's own calendar gets no mark by itself.
    EXPECT_EQ(shown(), QStringLiteral("Finn- Beta+ Alpha-"));
    // The own node follows the name being typed.
    type(editor->edName, QStringLiteral("Finn Renamed"));
    EXPECT_EQ(shown(), QStringLiteral("Finn Renamed- Beta+ Alpha-"));
    // "Manager" checks every calendar; "Restricted Sign In" keeps them.
    editor->rbManager->click();
    EXPECT_EQ(shown(), QStringLiteral("Finn Renamed+ Beta+ Alpha+"));
    editor->rbUser->click();
    EXPECT_EQ(shown(), QStringLiteral("Finn Renamed+ Beta+ Alpha+"));
    // Item 2 is Alpha, the last node in the reversed order.
    editor->vstCalendars->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(save(editor), id);
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    // The checked nodes from top to bottom: the own calendar, gained through "Manager", and then
    // Beta. Alpha was unchecked by hand and R-GONE had no node to be written from.
    EXPECT_EQ(module_->Resources->GetWideMemo("TimeBlockLinks"), QStringLiteral("R-FINN\r\nR-B\r\n"));
}

// The same change from administrator to manager is tried twice, first with one administrator in
// the database and then with two, so only the second row can account for the different outcome.
TEST_F(ResourcePermissions, TheLastAdministratorCannotBeDemoted)
{
    Said said;
    const int ann = save(person(QStringLiteral("Ann"), kStatusAdministrator, QStringLiteral("ann"),
                                QStringLiteral("pw-a")));
    ASSERT_GT(ann, 0);
    said.Texts.clear();
    TResourceItemEditor2Form* editor = editorOf(ann);
    editor->rbManager->click();
    EXPECT_EQ(save(editor), -1);
    EXPECT_EQ(said.Texts, QStringList{kOnlyAdministratorMessage});
    // The refusal has to come before anything is written, so the stored status is still that of an
    // administrator.
    EXPECT_EQ(signInColumns(ann)["Status"], "1");
    editor->SetModified(false);
    editor->close();
    // With a second administrator the change is allowed.
    AddResourceRow(*module_, folder_, QStringLiteral("Second"), [](TVelmDBTable& Row) {
        Row.SetAsInteger("Status", kStatusAdministrator);
        Row.SetAsWideString("Username", QStringLiteral("second"));
        Row.SetAsWideString("Password", QStringLiteral("stored"));
    });
    // The second administrator was put straight into the table, so the rule has to go by the
    // stored rows and not by what was saved through an editor.
    TResourceItemEditor2Form* allowed = editorOf(ann);
    allowed->rbManager->click();
    EXPECT_EQ(save(allowed), ann);
    EXPECT_EQ(signInColumns(ann)["Status"], "2");
}

// Connects the two ends: what the editor stores has to be what SignIn accepts.
TEST_F(ResourcePermissions, AnAdministratorSavedHereSignsInWithThatPasswordOnly)
{
    Said said;
    const int id = save(person(QStringLiteral("Gus"), kStatusAdministrator, QStringLiteral("gus"),
                               QStringLiteral("Gus pass 9")));
    ASSERT_GT(id, 0);
    // Ends the running administrator session, so that the current user checked below can only come
    // from the sign-in.
    module_->EndUserSession();
    // Differs from the right password in its last character alone, so a comparison of just the
    // beginning would be noticed.
    EXPECT_FALSE(module_->SignIn(QStringLiteral("gus"), QStringLiteral("Gus pass 8")));
    EXPECT_TRUE(module_->SignIn(QStringLiteral("gus"), QStringLiteral("Gus pass 9")));
    EXPECT_TRUE(module_->CurrentUser.IsAdministrator);
    EXPECT_EQ(module_->CurrentUser.Id, id);
}

TEST_F(ResourcePermissions, ThePasswordFieldNeverShowsAndIsEmptiedAfterTheSave)
{
    Said said;
    module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin"));
    TResourceItemEditor2Form* editor = person(QStringLiteral("Hal"), kStatusManager, QStringLiteral("hal"),
                                              QStringLiteral("typed"));
    EXPECT_EQ(editor->edPassword->echoMode(), QLineEdit::Password);
    // Keeps the editor object alive when the save closes it; reading its password field afterwards
    // would otherwise touch a deleted form.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    const int id = save(editor);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(editor->edPassword->text().isEmpty());
    TResourceItemEditor2Form* loaded = editorOf(id);
    // The field stays empty although the row has a password, so the stored form never reaches the
    // screen. On saving, an empty field therefore means "unchanged" for an existing resource.
    EXPECT_TRUE(loaded->edPassword->text().isEmpty());
    EXPECT_EQ(loaded->edUsername->text(), QStringLiteral("hal"));
    // An empty field keeps the stored form; the user name alone is no
    // complete sign-in for a new resource.
    said.Texts.clear();
    // A new resource has no stored form to fall back on, so here the empty password makes the
    // sign-in incomplete and the save is refused.
    TResourceItemEditor2Form* incomplete = person(QStringLiteral("Ida"), kStatusManager, QStringLiteral("ida"), {});
    EXPECT_EQ(save(incomplete), -1);
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral(
                              "This resource is a \"Sign In\" so it must have a complete username and password.")});
    // A widget has focus only while its window is active. Where the test window is not activated
    // the check is let through, as the focus cannot be observed there.
    EXPECT_TRUE(incomplete->edPassword->hasFocus() || !incomplete->isActiveWindow());
}

TEST_F(ResourcePermissions, MailGroupAndScreenshotOfTheRightsTree)
{
    Said said;
    module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin"));
    calendarOf({{QStringLiteral("Alpha"), QStringLiteral("R-A")}, {QStringLiteral("Beta"), QStringLiteral("R-B")}});
    TResourceItemEditor2Form* editor = person(QStringLiteral("Jo Manager"), kStatusManager, QStringLiteral("jo"),
                                              QStringLiteral("pw"));
    QStringList groups;
    for (QAction* item : editor->MailGroupMenu->actions())
        groups << item->text();
    EXPECT_EQ(groups.size(), 10);
    EXPECT_EQ(groups.front(), QStringLiteral("Group 1"));
    EXPECT_EQ(groups.back(), QStringLiteral("Group 10"));
    // Index 6 is the seventh entry, "Group 7". The row stores the index and not the number shown,
    // which is why the last check expects "6".
    editor->MailGroupMenu->actions()[6]->trigger();
    EXPECT_EQ(editor->edMailGroupNumber->text(), QStringLiteral("Group 7"));
    QStringList sections;
    for (QAction* item : editor->AssignFolderMenu->actions())
        sections << item->text();
    // The order matters beyond the captions, because AssignFolder takes a position in this list.
    EXPECT_EQ(sections.join(u','), QStringLiteral("Contacts,Journal,Zire,Mailer,Zurezuvid,Planner,Resources,Vuzezu,"
                                                  "Tasks,Vault"));
    QTreeWidgetItem* root = editor->vstPerms->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Allowed Actions"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->childCount(), 15);
    for (int code : {1, 12, 25, 26, 13})
        editor->RightNode(code)->setCheckState(0, Qt::Checked);
    root->child(2)->setExpanded(true);   // Calendar
    root->child(10)->setExpanded(true);  // Resources
    editor->resize(900, 640);
    QApplication::processEvents();
    EXPECT_TRUE(editor->vstPerms->isVisible());
    const QImage shot = editor->grab().toImage();
    // QImage's save does not create directories, so the folder has to exist before the picture is
    // written.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/resource-editor-permissions.png")));
    // "All" on the rights tab checks every right and gives no group a box;
    // it does not mark the editor changed.
    editor->SetModified(false);
    // The button acts on the page being shown, which is still the rights page that person()
    // selected.
    editor->SelectAllClick();
    int checked = 0;
    // A node with a positive number in its user data is a right; a missing value reads as 0 and
    // marks a group. Groups must have no check state at all, since even an unchecked one would
    // draw a box.
    for (QTreeWidgetItemIterator it(editor->vstPerms); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() > 0)
            checked += (*it)->checkState(0) == Qt::Checked;
        else
            EXPECT_FALSE((*it)->data(0, Qt::CheckStateRole).isValid()) << (*it)->text(0).toStdString();
    }
    // Counts checked rights only, so it fails if one is skipped by "All" as well as if a right is
    // added to or taken from the tree.
    EXPECT_EQ(checked, 107);
    EXPECT_FALSE(editor->Modified());
    const int id = save(editor);
    ASSERT_GT(id, 0);
    EXPECT_EQ(row(id, {"eMailGroupNumber"})["eMailGroupNumber"], "6");
}

}  // namespace
