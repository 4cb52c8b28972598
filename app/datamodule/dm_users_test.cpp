// Signing in through the data module on a local file whose Resources rows
// are written by SQL, some through ztsql before the file is opened, some
// through the data front while it is open: who signs in, with which
// permissions and folders, the older password form migrated (read back by
// ztsql), the administrator session and the gated permissions, and the
// stored password forms of the module.
#include "app/datamodule/dm.h"

#include "app/users/password_forms.h"
#include "app/users/permissions.h"
#include "app/users/users_test_support.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/appstate/app_state.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"

#include <QTemporaryDir>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

namespace {

using ruv::TSecretText;

// Shared by the module's key source and OlderForm(); the two have to agree, or no password in the
// older form would pass.
const char kKeyText[] = "Kq7-zX2_pL9mN4vB";

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

// A hashed form with few rounds, so the table stays quick; sign-in takes the
// round count from the stored text.
std::string QuickHash(const std::string& password)
{
    return users::HashPasswordWith(TSecretText(password), std::string(16, '\x11'), 1000);
}

// The same password gives the same text on each call, which lets a test compare the module's own
// output with it.
std::string OlderForm(const std::string& password)
{
    return users::EncipherUserPassword(TSecretText(kKeyText), TSecretText(password));
}

// Builds a permission block in which permission p sits at byte 3 + p: permission 1 at byte 4,
// permission 113 at byte 116. The first four bytes stay zero here; a sign-in marks them. Passing
// 307 as size makes a block one byte short.
QByteArray Block(std::initializer_list<int> granted, int size = 308)
{
    QByteArray block(size, '\0');
    for (int p : granted)
        block[3 + p] = 1;
    return block;
}

class TdmSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        // Takes the place of the keyring source that the module sets up for itself, so the tests
        // run without a secret service.
        module_->UserPasswordKey = [](bool) { return std::optional<TSecretText>(TSecretText(kKeyText)); };
    }
    void TearDown() override
    {
        Close();
        module_.reset();
        ruv::StopDatabaseEngine();
    }

    void Open()
    {
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        // Opening the tables also starts the administrator session, so a test that wants to sign
        // in as somebody ends that session first.
        ASSERT_TRUE(module_->OpenTables());
        // The index beside the database is opened by the cases that want it.
        module_->VyrFT->SetConnected(false);
    }
    void Close()
    {
        // Lets a test close the file itself, to read it with ztsql, and TearDown() call this again
        // without harm.
        if (!module_->Zentv->GetConnected())
            return;
        module_->EndUserSession();
        // The tables are shut before their database is disconnected, and after the session, which
        // still has them at hand when it ends.
        for (TVelmDBTable* table : module_->ZentvTables())
            table->SetActive(false);
        module_->Zentv->SetConnected(false);
    }
    // ztsql on the closed file; what it printed.
    std::string Ztsql(const std::string& sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", sql, file_});
        EXPECT_EQ(result.exitCode, 0) << sql;
        return result.output;
    }
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }
    // Builds one INSERT statement. An empty block or folder list becomes NULL, and ResourceID is
    // "R-" plus the caption. When given, more has to begin with a comma and hold four values, for
    // TimeBlockLinks, Email, ImageIndex and eMailGroupNumber. Texts go in unescaped, so they must
    // not contain a quote.
    static std::string UserRow(const std::string& name, const std::string& stored, int status, const QByteArray& block,
                               const QByteArray& folders, const std::string& caption, const std::string& more = {})
    {
        return "INSERT INTO Resources (Username, Password, Status, ItemSettings, FolderSettings, Caption, ResourceID"
            + std::string(more.empty() ? "" : ", TimeBlockLinks, Email, ImageIndex, eMailGroupNumber") + ") VALUES ('"
            + name + "', '" + stored + "', " + std::to_string(status) + ", "
            + (block.isEmpty() ? "NULL" : "TOBLOB('" + Hex(block) + "', HEX)") + ", "
            + (folders.isEmpty() ? "NULL" : "TOBLOB('" + Hex(folders) + "', HEX)") + ", '" + caption + "', 'R-"
            + caption + "'" + more + ");";
    }
    // Walks all 113 permissions, so one granted too many fails just as one too few does.
    void ExpectPermissions(const std::set<int>& granted)
    {
        for (int p = 1; p <= 113; ++p)
            EXPECT_EQ(module_->HasPermission(p), granted.count(p) == 1) << "permission " << p;
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
};

TEST_F(TdmSignIn, TheRowsDecideWhoSignsInWithWhichRightsAndFolders)
{
    QList<int> six;
    QByteArray sixHundred;
    // Folder numbers 1001 to 1600, kept twice: as the list expected after the sign-in and as the
    // bytes stored in the row.
    for (int id = 1; id <= 600; ++id) {
        six.append(id + 1000);
        sixHundred += LittleEndianInt32s({id + 1000});
    }
    // Through ztsql before the file is open.
    Ztsql(UserRow("nobody", QuickHash("pw0"), 0, Block({1, 2, 3}), {}, "Nobody")
          + UserRow("clerk", QuickHash("pw3"), 3, Block({2, 34, 92}), LittleEndianInt32s({0, -5, 7, -1, 9}), "Clerk",
                    ", NULL, 'clerk@example.org', 5, 2")
          + UserRow("short", QuickHash("pw2"), 2, Block({1, 2}, 307), LittleEndianInt32s({4}), "Short")
          + UserRow("twin", QuickHash("first"), 3, Block({4}), {}, "TwinA")
          + UserRow("twin", QuickHash("second"), 3, Block({5}), {}, "TwinB")
          + "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbau', 'gone');"
          + "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbap', '" + OlderForm("gonepw") + "');");
    Open();
    // Through the data front while it is open.
    Exec(UserRow("many", QuickHash("pwm"), 3, Block({6}), sixHundred, "Many"));
    Exec(UserRow("boss", QuickHash("pw1"), 1, {}, {}, "Boss"));
    Exec(UserRow("odd", QuickHash("pw9"), 7, Block({1}), {}, "Odd"));
    {
        // Bound as a parameter, so the line breaks reach the column as they stand and not through
        // SQL text.
        TVelmDBQuery links(module_->Zentv.get());
        links.GetSQL()->SetText("UPDATE Resources SET TimeBlockLinks = :Links WHERE Username = 'clerk';");
        links.ParamByName("Links").SetAsWideString(u"R-1\r\nR-2\r\n");
        links.ExecSQL();
    }
    ASSERT_TRUE(module_->SignedIn());  // the administrator session of an open without sign-in
    module_->EndUserSession();

    struct Case {
        const char* why;
        QString name, password;
        bool signsIn;
        QString caption = {};
        std::set<int> permissions = {};
        QList<int> folders = {};
    };
    // Stops at 110 because 111, 112 and 113 depend on Outlook, Pocket PC and the index, none of
    // which is switched on in this test.
    std::set<int> administrator;
    for (int p = 1; p <= 110; ++p)
        administrator.insert(p);
    // The clerk's stored folders 0, -5, 7, -1, 9 come out as 7, 9, -1: numbers of 0 and below are
    // dropped and one -1 closes the list. The 307-byte block has permissions 1 and 2 set, yet
    // grants neither because of its length. For the twins, the password picks the row.
    const Case cases[] = {
        {"status 0 never signs in", "nobody", "pw0", false},
        {"status 3 gets exactly its block", "clerk", "pw3", true, "Clerk", {2, 34, 92}, {7, 9, -1}},
        {"a 307-byte block refuses everything", "short", "pw2", true, "Short", {}, {4, -1}},
        {"600 folders are all kept", "many", "pwm", true, "Many", {6}, six + QList<int>{-1}},
        {"an administrator holds every right the program allows", "boss", "pw1", true, "Boss", administrator, {-1}},
        {"another status is passed over", "odd", "pw9", false},
        {"a wrong password", "clerk", "pw4", false},
        {"a one-character change", "clerk", "pw", false},
        {"empty name and password", "", "", false},
        {"the twin whose password matches: the second", "twin", "second", true, "TwinB", {5}, {-1}},
        {"the twin whose password matches: the first", "twin", "first", true, "TwinA", {4}, {-1}},
        {"the pair of a deleted administrator", "gone", "gonepw", false},
        {"the name is a bound value", "x' OR '1'='1", "pw3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Ended before each case, so a refused sign-in is checked against no session and not
        // against the previous user's.
        module_->EndUserSession();
        ASSERT_EQ(module_->SignIn(c.name, c.password), c.signsIn);
        EXPECT_EQ(module_->SignedIn(), c.signsIn);
        if (!c.signsIn) {
            EXPECT_EQ(module_->UserCaption(), "");
            EXPECT_EQ(module_->GetAllowedFolderIndex(7), -1);
            EXPECT_FALSE(module_->HasPermission(1));
            continue;
        }
        EXPECT_EQ(module_->UserCaption(), c.caption);
        EXPECT_EQ(module_->UserResourceId(), "R-" + c.caption);
        EXPECT_GT(module_->CurrentUserId(), 0);
        ExpectPermissions(c.permissions);
        // The administrator is left out because the folder check below would not hold: his list is
        // also just -1, but he gets index 0 for a folder where others get -1.
        if (c.caption != "Boss") {
            EXPECT_EQ(module_->CurrentUser.FolderList, c.folders);
            if (c.folders == QList<int>{-1}) {  // an empty list hides every folder
                EXPECT_EQ(module_->GetAllowedFolderIndex(7), -1);
            }
        }
        EXPECT_EQ(module_->CurrentUser.UserName, c.name);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(module_->CurrentUser.Password.data()),
                             qsizetype(module_->CurrentUser.Password.size())),
                  c.password.toUtf8());
        // LastVisit is now.
        ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(module_->CurrentUserId())));
        // Dates count in days, so 1.0 / 24 / 60 allows one minute between the sign-in and this
        // check.
        EXPECT_NEAR(module_->Resources->GetAsDateTime("LastVisit"), Now(), 1.0 / 24 / 60);
    }

    // The restricted user's columns in the session.
    module_->EndUserSession();
    ASSERT_TRUE(module_->SignIn("clerk", "pw3"));
    const TSignedInUser& clerk = module_->CurrentUser;
    EXPECT_EQ(clerk.Status, 3);
    EXPECT_FALSE(clerk.IsAdministrator);
    EXPECT_EQ(clerk.EmailAddress, "clerk@example.org");
    EXPECT_EQ(clerk.ImageIndex, 5);
    EXPECT_EQ(module_->UserImageIndex(), 5);
    EXPECT_EQ(clerk.EmailGroup, 2);
    EXPECT_EQ(clerk.TimeBlockLinks, "R-1\r\nR-2\r\n");
    EXPECT_EQ(module_->DatabaseState.CurrentResourceID, "R-Clerk");
    // The list is 7, 9, -1, so folder 7 has index 0 and folder 9 index 1. The closing -1 is a
    // marker, and asking for it finds nothing.
    EXPECT_EQ(module_->GetAllowedFolderIndex(7), 0);
    EXPECT_EQ(module_->GetAllowedFolderIndex(9), 1);
    EXPECT_EQ(module_->GetAllowedFolderIndex(5), -1);
    EXPECT_EQ(module_->GetAllowedFolderIndex(-1), -1);
    // Block() left these four bytes at zero, so the 1 in front was set by the sign-in.
    EXPECT_EQ(module_->CurrentUser.Permissions.left(4), QByteArray("\x01\x00\x00\x00", 4));
    // Neither calendar nor tasks: no reminders.
    EXPECT_FALSE(module_->ReminderTimer->isActive());
    module_->EndUserSession();
    ASSERT_TRUE(module_->SignIn("boss", "pw1"));
    EXPECT_TRUE(module_->CurrentUser.IsAdministrator);
    EXPECT_EQ(module_->GetAllowedFolderIndex(123456), 0);
    EXPECT_TRUE(module_->ReminderTimer->isActive());
    module_->EndUserSession();
    EXPECT_FALSE(module_->ReminderTimer->isActive());
    EXPECT_EQ(module_->CurrentUser.Password.size(), 0u);
    EXPECT_EQ(module_->CurrentUserId(), 0);
}

TEST_F(TdmSignIn, AnOlderPasswordSignsInOnceAndIsStoredHashedFromThen)
{
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "d" and "e" would be read as part of \xbc.
    const std::string older = OlderForm("m\xc3\xbc" "de");  // "müde"
    Ztsql(UserRow("old", older, 3, Block({3}), {}, "Old")
          + "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbap', '" + older + "');");
    Open();
    module_->EndUserSession();
    ASSERT_TRUE(module_->SignIn("old", "m\u00fcde"));
    EXPECT_TRUE(module_->HasPermission(3));
    EXPECT_TRUE(module_->ReminderTimer->isActive());  // the tasks right runs the reminders
    // Closed first, as ztsql works on the closed file.
    Close();

    const std::string stored = Ztsql("SELECT `Password` FROM Resources WHERE Username = 'old'");
    ASSERT_EQ(stored.substr(0, 9), "Password\n");
    // ztsql prints the column name, a line break, the value and a line break. Cutting the 9
    // characters of "Password\n" and the last one takes size - 10 characters, the value alone.
    const std::string hashed = stored.substr(9, stored.size() - 10);
    EXPECT_TRUE(users::IsHashedPassword(hashed)) << hashed;
    // The module hashes with its own 600000 rounds; the 1000 of QuickHash() would show that the
    // text came from the test.
    EXPECT_NE(hashed.find("$600000$"), std::string::npos);
    EXPECT_TRUE(users::CheckHashedPassword(TSecretText("m\xc3\xbc" "de"), hashed));
    // "dbap" held the same older text as the row, so it has to carry the same new hash, character
    // for character.
    EXPECT_EQ(Ztsql("SELECT WStringValue01 FROM dbBoss WHERE MsgId = 'dbap'"), "WStringValue01\n" + hashed + "\n");

    Open();
    module_->EndUserSession();
    // Without the key text an older form could not pass any more; the hashed
    // one needs none.
    module_->UserPasswordKey = [](bool) { return std::optional<TSecretText>(); };
    EXPECT_FALSE(module_->SignIn("old", "mude"));
    EXPECT_TRUE(module_->SignIn("old", "m\u00fcde"));
}

TEST_F(TdmSignIn, TheAdministratorSessionHoldsWhatTheProgramAllows)
{
    Open();
    const struct {
        bool index, pocket, outlook;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    // The index connection needs a database file that it can open, and a copy of the template will
    // do. It is copied once and reused by the cases with index set.
    const std::string indexFile = (dir_.path() + "/office.zt3si").toStdString();
    std::filesystem::copy_file(file_, indexFile, std::filesystem::copy_options::overwrite_existing);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << c.pocket << c.outlook);
        TVelmDB& index = *module_->VyrFT;
        if (c.index) {
            index.UseLocalEngine("VyrFT");
            index.SetDatabaseFileName(indexFile);
            index.SetConnected(true);
            ASSERT_TRUE(index.GetConnected());
        }
        PocketPCEnabled = c.pocket;
        OutlookSyncEnabled = c.outlook;
        module_->EndUserSession();
        module_->StartAdministratorSession();
        EXPECT_TRUE(module_->SignedIn());
        EXPECT_EQ(module_->CurrentUserId(), 0);
        EXPECT_EQ(module_->UserCaption(), "Administrator");
        EXPECT_EQ(module_->UserImageIndex(), -1);
        EXPECT_EQ(module_->CurrentUser.Status, 40);
        EXPECT_EQ(module_->HasPermission(113), c.index);
        EXPECT_EQ(module_->HasPermission(112), c.pocket);
        EXPECT_EQ(module_->HasPermission(111), c.outlook);
        EXPECT_TRUE(module_->HasPermission(1));
        EXPECT_TRUE(module_->HasPermission(110));
        EXPECT_EQ(module_->GetAllowedFolderIndex(77), 0);
        // Disconnected again, since a connection left open would grant 113 in the next case.
        if (c.index)
            index.SetConnected(false);
    }
    // Both switches lie outside the module and keep their value after the test; the rights
    // expected elsewhere rely on them being off.
    PocketPCEnabled = false;
    OutlookSyncEnabled = false;
}

TEST_F(TdmSignIn, TheSchedulerAndTheRemindersFollowTheRights)
{
    Ztsql(UserRow("cal", QuickHash("p"), 3, Block({1}), {}, "Cal") + UserRow("tasks", QuickHash("p"), 3, Block({3}), {}, "Tasks")
          + UserRow("none", QuickHash("p"), 3, Block({2}), {}, "None"));
    QStringList calls;
    Tdm::TSignInHooks& hooks = module_->SignInHooks;
    // Makes one recorder per hook: the name is copied into it, while calls is shared, so the list
    // shows the order across the hooks.
    const auto record = [&calls](const char* name) { return [&calls, name] { calls << name; }; };
    hooks.LoadSchedulerResources = record("resources");
    hooks.LoadAppointmentsIntoScheduler = record("appointments");
    hooks.LoadTasksIntoScheduler = record("tasks");
    hooks.LoadBirthdaysIntoScheduler = record("birthdays");
    hooks.LoadJournalsIntoScheduler = record("journals");
    hooks.LoadExtraItemsIntoScheduler = record("extra");
    hooks.LoadTaskReminders = record("reminders");
    // The hooks are set before this call, because opening already starts a session that runs them.
    Open();
    const QStringList scheduler{"resources", "appointments", "tasks", "birthdays", "journals", "extra"};
    EXPECT_EQ(calls, scheduler + QStringList{"reminders"});  // the administrator session at open
    const struct {
        const char* name;
        QStringList calls;
        bool timer;
    } cases[] = {{"cal", scheduler, true}, {"tasks", {"reminders"}, true}, {"none", {}, false}};
    // Permission 1 loads the scheduler but not the task reminders, permission 3 the reter alone,
    // and either one keeps the timer running. With only permission 2 nothing is loaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module_->EndUserSession();
        calls.clear();
        ASSERT_TRUE(module_->SignIn(c.name, "p"));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(module_->ReminderTimer->isActive(), c.timer);
    }
}

TEST_F(TdmSignIn, TheModulesPasswordForms)
{
    const QString hashed = module_->HashUserPassword("s\u00e9same");
    EXPECT_TRUE(hashed.startsWith("pbkdf2-sha256$600000$"));
    EXPECT_LE(hashed.size(), 128);
    EXPECT_TRUE(module_->CheckUserPassword("s\u00e9same", hashed));
    EXPECT_FALSE(module_->CheckUserPassword("sesame", hashed));
    QString text;
    ASSERT_TRUE(module_->EncryptUserPassword("s\u00e9same", text));
    EXPECT_EQ(text.toStdString(), OlderForm("s\xc3\xa9same"));
    EXPECT_TRUE(module_->CheckUserPassword("s\u00e9same", text));
    EXPECT_FALSE(module_->CheckUserPassword("sesame", text));
    QString back;
    ASSERT_TRUE(module_->DecryptUserPassword(text, back));
    EXPECT_EQ(back, "s\u00e9same");
    // The failed call also has to empty back, which still holds the password from the call before.
    EXPECT_FALSE(module_->DecryptUserPassword("not a cipher", back));
    EXPECT_EQ(back, "");
    // Without a key text both report failure and the older form never passes.
    module_->UserPasswordKey = [](bool) { return std::optional<TSecretText>(); };
    EXPECT_FALSE(module_->EncryptUserPassword("s\u00e9same", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(module_->DecryptUserPassword(QString::fromStdString(OlderForm("x")), back));
    EXPECT_FALSE(module_->CheckUserPassword("x", QString::fromStdString(OlderForm("x"))));
    // The hashed form needs no key text, so it passes where the older one has just failed.
    EXPECT_TRUE(module_->CheckUserPassword("s\u00e9same", hashed));
}

TEST_F(TdmSignIn, WithoutASecretServiceTheOlderFormReportsFailure)
{
    ScopedEnvironment bus;
    bus.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path().toStdString() + "/no-bus");
    // Made after the bus address points to a socket that does not exist, and without the fixture's
    // fixed key, so it has only the keyring to ask and gets nothing.
    Tdm fresh;  // the keyring's key source
    QString text;
    EXPECT_FALSE(fresh.EncryptUserPassword("pw", text));
    EXPECT_EQ(text, "");
    QString password;
    EXPECT_FALSE(fresh.DecryptUserPassword(QString::fromStdString(OlderForm("pw")), password));
    EXPECT_FALSE(fresh.CheckUserPassword("pw", QString::fromStdString(OlderForm("pw"))));
}

// A section window that refuses to close while told to.
class TStayingWindow : public QWidget {
public:
    bool Refuse = true;

protected:
    // A close event that is not accepted makes QWidget::close() return false, which is how the
    // module learns that the window stays.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!Refuse); }
};

TEST_F(TdmSignIn, SigningOutAsksSavesTheStateAndEndsTheSession)
{
    Ztsql(UserRow("clerk", QuickHash("pw3"), 3, Block({2, 3}), {}, "Clerk"));
    Open();
    module_->SetMainDatabase(QString::fromStdString(file_), QString());
    module_->actSignOutUpdate();
    EXPECT_FALSE(module_->actSignOut->isEnabled());  // the administrator session has no account to leave
    EXPECT_FALSE(module_->actSignOut->isVisible());
    module_->EndUserSession();
    module_->actSignInUpdate();
    EXPECT_TRUE(module_->actSignIn->isEnabled());
    ASSERT_TRUE(module_->SignIn("clerk", "pw3"));
    // Noted now, because signing out sets the id back to 0 and the saved state is looked up by it
    // at the end.
    const int id = module_->CurrentUserId();
    module_->UpdateActions();
    EXPECT_FALSE(module_->actSignIn->isEnabled());
    ASSERT_TRUE(module_->actSignOut->isEnabled());
    EXPECT_TRUE(module_->actSignOut->isVisible());
    EXPECT_EQ(module_->actSignOut->toolTip(), "Sign out Clerk\n\nSigns out but doesn't close the current database");
    EXPECT_EQ(module_->actSignOut->property("imageIndex").toInt(), 84);
    EXPECT_EQ(module_->actSignOut->property("category").toString(), "Database");

    QStringList dialogs;
    // The presenter reads answer and tick by reference each time a dialog comes up, so later
    // assignments steer the next one. 7 is not the yes result and cancels; 6 confirms.
    int answer = 7;
    bool tick = false;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        // Button2 carries the confirming caption and MMButton1 the cancelling one. "|box" is added
        // only when the check box is on show.
        dialogs << dialog.MessageLabel->text() + "|" + dialog.Button2->text() + "|" + dialog.MMButton1->text()
                       + (dialog.cbdaa->isHidden() ? "" : "|box");
        dialog.cbdaa->setChecked(tick);
        return answer;
    });
    // "&Cancel" keeps the session.
    module_->Options.ConfirmSignOut = true;
    module_->actSignOut->trigger();
    EXPECT_EQ(dialogs, QStringList{"Are you sure you want to sign out?|&Sign Out|&Cancel|box"});
    EXPECT_TRUE(module_->SignedIn());
    EXPECT_TRUE(module_->Options.ConfirmSignOut);

    // A section window that stays keeps the user signed in; the state is
    // saved all the same.
    auto* staying = new TStayingWindow;
    // Put straight into the module's list of section windows, so the sign-out has to try to close
    // it. Once it agrees, the entry is expected to be null.
    module_->SectionWindows[2] = staying;
    module_->DatabaseState.CurrentNoteID = 4711;
    answer = 6;
    module_->actSignOut->trigger();
    EXPECT_TRUE(module_->SignedIn());
    EXPECT_EQ(dialogs.size(), 2);

    // With the box ticked the question is not asked again; the sign-out
    // completes.
    staying->Refuse = false;
    tick = true;
    // Differs from the 4711 of the refused attempt, so the file read at the end shows which
    // sign-out wrote last.
    module_->DatabaseState.CurrentNoteID = 4712;
    module_->actSignOut->trigger();
    EXPECT_FALSE(module_->Options.ConfirmSignOut);
    EXPECT_FALSE(module_->SignedIn());
    EXPECT_TRUE(module_->SectionWindows[2].isNull());
    EXPECT_EQ(module_->CurrentUser.Password.size(), 0u);
    EXPECT_EQ(module_->CurrentUser.UserName, "");
    EXPECT_EQ(module_->CurrentUserId(), 0);
    EXPECT_FALSE(module_->ReminderTimer->isActive());
    ASSERT_TRUE(module_->SignIn("clerk", "pw3"));
    module_->actSignOut->trigger();
    // Still the three from before: cancelled, held up by the window, completed. The fourth
    // sign-out goes through without a question.
    EXPECT_EQ(dialogs.size(), 3);  // not asked any more
    EXPECT_FALSE(module_->SignedIn());

    // The state went into "office<id>", as Python's configparser reads it.
    std::ofstream(dir_.filePath("state.py").toStdString()) << R"(
import configparser, sys
parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str
parser.read(sys.argv[1] + "/DatabaseStates.ini", encoding="utf-8")
print(sys.argv[2] in parser.sections(), parser.get(sys.argv[2], "CurrentNoteID", fallback="none"))
)";
    const ProgramResult python = RunProgram({"/usr/bin/python3", dir_.filePath("state.py").toStdString(),
                                             dir_.path().toStdString(), "office" + std::to_string(id)});
    // "True" says that the section named after this user's id exists, and 4712 is the value from
    // the completed sign-out.
    EXPECT_EQ(python.output, "True 4712\n");
}

TEST_F(TdmSignIn, NothingSignsInWithoutADatabase)
{
    // The module is not connected yet, so the call returns before a row is looked up.
    EXPECT_FALSE(module_->SignIn("boss", "pw1"));
    EXPECT_FALSE(module_->SignedIn());
    EXPECT_EQ(module_->GetAllowedFolderIndex(1), -1);
}

}  // namespace
