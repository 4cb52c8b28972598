// The data module's commands as the running program shows them, through the
// driver's "actions": on a new database in the administrator's session, and
// for a user of status 3 signed in with "signin", whose permission block
// decides them.
#include "program/drive/drive_test_support.h"

#include "app/users/password_forms.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the program on a copy of the template database and compares the state lines that "actions"
// prints with expected ones. Each test has its own temporary folder for the database and the home,
// so neither sees the other's rows or settings. The permission test writes its users with ztsql
// before the program starts, then prints the actions twice in one run, before and after the
// sign-in, and judges the two halves of the output separately.
void ZtsqlOnFile(const QString& file, const std::string& sql)
{
    const ProgramResult result = RunProgram({ZT_BINARY_DIR "/devtools/ztsql", "-c", sql, file.toStdString()});
    // An EXPECT lets the test run on after a failed statement; the SQL and the tool's output are
    // printed to explain the failures that follow.
    EXPECT_EQ(result.exitCode, 0) << sql << result.output;
}

// The path comes back even when the copy fails, because ASSERT macros can't be used in a function
// that returns a value. The file lives only as long as the caller's QTemporaryDir.
QString NewDatabase(const QTemporaryDir& dir)
{
    const QString file = dir.path() + "/office.zt3";
    EXPECT_TRUE(CopyDriveTemplate(file));
    return file;
}

// "ACTION name enabled=e visible=v checked=c" for each expected line.
void ExpectActions(const TDriveRun& run, const QStringList& expected)
{
    const QStringList shown = run.LinesStartingWith("ACTION ");
    for (const QString& line : expected) {
        const QString name = line.section(QLatin1Char(' '), 1, 1);
        QString found;
        // Names are compared as whole fields, and the loop has no break, so when a name is printed
        // several times its last line counts.
        for (const QString& candidate : shown)
            if (candidate.section(QLatin1Char(' '), 1, 1) == name)
                found = candidate;
        // An action that was never printed leaves found empty, so it fails here as an empty string
        // against the expected line.
        EXPECT_EQ(found, line);
    }
}

TEST(DriveCommands, TheAdministratorSessionOfANewDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = NewDatabase(dir);
    const TDriveRun run = RunDrive(dir.path() + "/home", "file " + file + "\naction actOpenDatabase\nactions\nquit\n");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    const QStringList shown = run.LinesStartingWith("ACTION ");
    // Every command of the family is listed once.
    for (const char* name :
         {"actAddNewAppointment", "actAddNewContact", "actAddNewTask", "actAddSubTask", "actAddNewBookmark",
          "actAddNewPassword", "actAddNewMail", "actAddNewResource", "actAddNewTransaction",
          "actAddNewSalesTransaction", "actAddNewPurchaseTransaction", "actAddNewBankTransaction", "actAddNewNote",
          "actAddNewJournal", "actAddNewMindscape", "actEditContact", "actEditBookmark", "actEditTask",
          "actEditResource", "actEditPassword", "actEditTransaction", "actEditTaxRates", "actAddLinkedNote",
          "actAddLinkedJournal", "actAddLinkedAppointment", "actAddLinkedTask", "actAddLinkedContact",
          "actAddLinkedMail", "actAddLinkedBookmark", "actAddLinkedTransaction", "actAddLinkedResource",
          "actAddLinkedMindscape", "actAddLinkedPassword", "actLaunchFlagMarkers", "actAppointmentCategories",
          "actAppointmentTypes", "actTaskCategories", "actTaskTypes", "actPlannerEventCategories",
          "actManageMailAccounts", "actManageMailRules", "actAddBookmark", "actAddMail"}) {
        // The space after the name keeps a longer name with the same beginning from being counted.
        // A result of 0 means the action is missing from the list, 2 that it is listed twice.
        int times = 0;
        for (const QString& line : shown)
            times += line.startsWith(QStringLiteral("ACTION %1 ").arg(QLatin1String(name)));
        EXPECT_EQ(times, 1) << name;
    }
    // Enabled and visible are separate answers: actEditContact is shown but disabled, while
    // actEditTransaction is hidden as well. Lines must match in full, so the checked value counts
    // too, as with actGoToHome, which is checked while actGoToContacts is not.
    ExpectActions(run, {
                           "ACTION actAddNewContact enabled=1 visible=1 checked=0",
                           "ACTION actAddNewAppointment enabled=1 visible=1 checked=0",
                           "ACTION actAddSubTask enabled=0 visible=1 checked=0",
                           "ACTION actEditContact enabled=0 visible=1 checked=0",
                           "ACTION actEditTransaction enabled=0 visible=0 checked=0",
                           "ACTION actEditTaxRates enabled=1 visible=1 checked=0",
                           "ACTION actAddNewTransaction enabled=0 visible=0 checked=0",
                           "ACTION actAddNewNote enabled=0 visible=0 checked=0",
                           "ACTION actAddLinkedNote enabled=0 visible=1 checked=0",
                           "ACTION actAddLinkedMindscape enabled=0 visible=0 checked=0",
                           "ACTION actAddLinkedPassword enabled=0 visible=0 checked=0",
                           "ACTION actTaskTypes enabled=1 visible=1 checked=0",
                           "ACTION actManageMailRules enabled=1 visible=1 checked=0",
                           "ACTION actAddBookmark enabled=1 visible=1 checked=0",
                           "ACTION actAddMail enabled=1 visible=1 checked=0",
                           "ACTION actGoToHome enabled=1 visible=1 checked=1",
                           "ACTION actGoToContacts enabled=1 visible=1 checked=0",
                       });
}

TEST(DriveCommands, AUsersPermissionBlockDecidesTheCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = NewDatabase(dir);
    // One hash serves both users, so they share a password. It contains a space, which the signin
    // line below passes on as part of the password after the user name.
    const std::string hash = users::HashPasswordWith(ruv::TSecretText("clerk pass"), std::string(16, '\x44'), 1000);
    // All 308 bytes start at 0, and permission p sits at byte 3 + p, so 2, 3, 28 and 34 set bytes
    // 5, 6, 31 and 37 to 1. Every other permission stays off.
    QByteArray block(308, '\0');
    for (int p : {2, 3, 28, 34})
        block[3 + p] = 1;
    // The block holds zero bytes, which can't travel in a command-line argument, so it is written
    // as 616 hex digits that TOBLOB turns back into bytes. Only clerk, the user with status 3,
    // gets a block; boss has status 1 and none.
    ZtsqlOnFile(file, "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');"
                      "INSERT INTO Resources (Username, Password, Status, Caption) VALUES ('boss', '" +
                          hash + "', 1, 'Boss');"
                          "INSERT INTO Resources (Username, Password, Status, ItemSettings, Caption) VALUES ('clerk', '" +
                          hash + "', 3, TOBLOB('" + block.toHex().toStdString() + "', HEX), 'Clerk');");
    const TDriveRun run = RunDrive(dir.path() + "/home", "file " + file +
                                                             "\naction actOpenDatabase\nactions\nsignin clerk clerk "
                                                             "pass\nactions\nquit\n");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SIGNIN "), QStringList{"SIGNIN ok"});
    QStringList shown = run.LinesStartingWith("ACTION ");
    // Only a line with exactly this text is removed. The state lines go on with "enabled=0" or
    // "enabled=1" and stay, so the remainder should be just the two listings.
    shown.removeAll(QStringLiteral("ACTION actOpenDatabase enabled"));
    const qsizetype half = shown.size() / 2;
    // Both listings name the same actions, since hidden ones are printed too, so the total has to
    // be even. With an odd count the split would fall inside a listing and mix the two states.
    ASSERT_EQ(half * 2, shown.size());
    // Before the sign-in nobody may do anything.
    for (qsizetype i = 0; i < half; ++i) {
        const QString& line = shown[i];
        // Of the go-to commands, home and search are left out of the check, and actions outside
        // these three name groups are not looked at in this half.
        if (line.contains(QLatin1String("actAdd")) || line.contains(QLatin1String("actEdit")) ||
            (line.contains(QLatin1String("actGoTo")) && !line.contains(QLatin1String("actGoToHome")) &&
             !line.contains(QLatin1String("actGoToSearch")))) {
            // actEditTaxRates matches "actEdit" but is accepted in either state.
            EXPECT_TRUE(line.contains(QLatin1String("enabled=0")) || line.contains(QLatin1String("actEditTaxRates")))
                << line.toStdString();
        }
    }
    // ExpectActions takes a run, so the second half is wrapped in one with only its lines filled
    // in. Given the whole run, it would accept a line from before the sign-in for an action
    // missing after it.
    TDriveRun after;
    after.Lines = shown.mid(half);
    // The block decides visibility as well as use: actEditContact is hidden here, though the
    // administrator sees it disabled. actAddLinkedContact shows the middle case, visible but not
    // enabled.
    ExpectActions(after, {
                             "ACTION actAddNewContact enabled=1 visible=1 checked=0",
                             "ACTION actAddNewTask enabled=1 visible=1 checked=0",
                             "ACTION actEditContact enabled=0 visible=0 checked=0",
                             "ACTION actEditTask enabled=0 visible=0 checked=0",
                             "ACTION actAddNewAppointment enabled=0 visible=0 checked=0",
                             "ACTION actAddNewMail enabled=0 visible=0 checked=0",
                             "ACTION actAddMail enabled=0 visible=0 checked=0",
                             "ACTION actAddLinkedContact enabled=0 visible=1 checked=0",
                             "ACTION actAddLinkedNote enabled=0 visible=0 checked=0",
                             "ACTION actManageMailAccounts enabled=0 visible=0 checked=0",
                             "ACTION actTaskTypes enabled=1 visible=1 checked=0",
                             "ACTION actGoToContacts enabled=1 visible=1 checked=0",
                             "ACTION actGoToTasks enabled=1 visible=1 checked=0",
                             "ACTION actGoToCalendar enabled=0 visible=0 checked=0",
                         });
}

} // namespace
