// The mail rules window through the program: a rule of two conditions with
// a flag marker, a folder, an alert line and a colour added (its first save
// refused until the folder is chosen), a second rule added and moved above
// it, a rule switched off while a check runs, one deleted after its question,
// the rows read back with ztsql, and the rules seen again by the next run.
#include "program/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns what ztsql prints for Sql: a line of column names, then one tab-separated line per row.
// A failed query is only recorded with EXPECT, because the fatal ASSERT forms need a void
// function; the caller still gets the output, error text included.
std::string rulesQuery(const std::string& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

class DriveMailRules : public ::testing::Test {
protected:
    // Each test works on its own copy of the template and its own home, so nothing carries over
    // between tests. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + "/office.zt3";
        ASSERT_TRUE(CopyDriveTemplate(file));
        home = dir.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home));
    }
    // The id of the mail folder Name (after the mail window made the
    // default folders).
    QString folderId(const char* Name, int Type = 1301)
    {
        const QStringList lines =
            QString::fromStdString(rulesQuery(file.toStdString(), std::string("SELECT id FROM Folders WHERE Name = '") +
                                                                      Name +
                                                                      "' AND FolderType = " + std::to_string(Type)))
                .split('\n', Qt::SkipEmptyParts);
        return lines.value(1).trimmed();
    }
    QTemporaryDir dir;
    QString file, home;
};

TEST_F(DriveMailRules, RulesMadeInTheWindowAreStoredInOrderAndSeenAgain)
{
    // This run has to end before the main script can be built: it leaves the default folders,
    // whose ids the script needs, and the flag "Urgent", which a later command picks by name.
    const TDriveRun first =
        RunDrive(home, "section 9\nmail folders\nflags add Urgent\nflags save\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join('\n').toStdString();
    const QString general = folderId("General");
    // An empty id would leave the "choosefolder" command without its argument and blur the
    // failures that follow.
    ASSERT_FALSE(general.isEmpty());

    // The order of the commands matters. The first save comes before a folder is chosen, to
    // provoke the refusal; "choosefolder" and "answer" each stand before the command that needs
    // their reply. Invoices is switched off between "checking on" and "checking off", and the list
    // is printed before that, so it still shows both rules on.
    const QString script = QStringLiteral(
                               "actions\n"
                               "mailrules open\n"
                               "mailrules add\n"
                               "mailrules name Invoices\n"
                               "mailrules condition add\n"
                               "mailrules condition 1 field Subject\n"
                               "mailrules condition 1 value \"Invoice no\"\n"
                               "mailrules condition add\n"
                               "mailrules condition 2 field \"Account Name\"\n"
                               "mailrules condition 2 match \"is not\"\n"
                               "mailrules condition 2 value Work\n"
                               "mailrules target folder\n"
                               "mailrules save\n"
                               "choosefolder %1\n"
                               "mailrules choosefolder\n"
                               "mailrules flag Urgent\n"
                               "mailrules alert on\n"
                               "mailrules colour 004080FF\n"
                               "mailrules save\n"
                               "mailrules details\n"
                               "mailrules add\n"
                               "mailrules name Second\n"
                               "mailrules condition add\n"
                               "mailrules target spam\n"
                               "mailrules save\n"
                               "mailrules up\n"
                               "mailrules list\n"
                               "mailrules checking on\n"
                               "mailrules switch Invoices off\n"
                               "mailrules checking off\n"
                               "mailrules select Invoices\n"
                               "mailrules flagmenu\n"
                               "mailrules add\n"
                               "mailrules name Third\n"
                               "mailrules condition add\n"
                               "mailrules target deleted\n"
                               "mailrules save\n"
                               "answer 6\n"
                               "mailrules delete\n"
                               "mailrules close\n"
                               "quit\n")
                               .arg(general);
    const TDriveRun second = RunDrive(home, script, {file, "-nosplash"});
    const std::string all = second.Lines.join('\n').toStdString();
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString() << all;
    EXPECT_TRUE(second.Lines.contains("ACTION actManageMailRules enabled=1 visible=1 checked=0")) << all;
    // Exactly two dialogs may appear, the refused save and the delete question. A third would mean
    // that another save was refused or asked something.
    const QStringList dialogs = second.LinesStartingWith("DIALOG: ");
    ASSERT_EQ(dialogs.size(), 2) << all;
    EXPECT_TRUE(dialogs[0].endsWith("|Choose the folder to move the messages to.")) << all;
    EXPECT_TRUE(dialogs[1].endsWith("|Are you sure you want to delete this rule item?")) << all;
    // "match all" and the "contains" of condition 1 are never set by the script, so they are what
    // a new rule and a new condition start with. The colour is typed as 004080FF and read back in
    // lower case.
    EXPECT_EQ(second.LinesStartingWith("DETAIL "),
              QStringList({"DETAIL name Invoices", "DETAIL match all",
                           "DETAIL condition 1 | Subject | contains | Invoice no",
                           "DETAIL condition 2 | Account Name | is not | Work", "DETAIL target folder General",
                           "DETAIL flag on Urgent", "DETAIL alert on", "DETAIL colour on 004080ff"}))
        << all;
    // Second was added after Invoices and is now first; the star marks it as the selected rule.
    EXPECT_EQ(second.LinesStartingWith("RULE "), QStringList({"RULE 1* on Second", "RULE 2 on Invoices"})) << all;
    // While the check runs only the boxes work.
    EXPECT_TRUE(second.Lines.contains("RULES mode=0 current=0 modified=0 enabled=")) << all;
    // Only the number of entries covers the first one; its text is not compared. Urgent is the
    // default entry because the selected rule, Invoices, carries that flag.
    const QStringList menu = second.LinesStartingWith("FLAGMENU ");
    ASSERT_EQ(menu.size(), 5) << all;
    EXPECT_EQ(menu.mid(1), QStringList({"FLAGMENU -", "FLAGMENU Urgent default", "FLAGMENU -", "FLAGMENU Cancel"}));
    EXPECT_EQ(second.LinesStartingWith("RULES closed"), QStringList{"RULES closed"});

    // RuleOrder counts from 0 while the window's list counts from 1. Invoices is stored as
    // inactive although it was switched during the check, and Third is gone after its delete.
    // SpeakIndex holds the colour as a decimal number: 0x004080FF is 4227327.
    EXPECT_EQ(rulesQuery(file.toStdString(),
                         "SELECT RuleOrder, Name, Active, NumOfConditions, Act_PutInFolder, bAct_Flag, bShowInAlert, "
                         "SpeakIndex FROM EmailRules ORDER BY RuleOrder"),
              "RuleOrder\tName\tActive\tNumOfConditions\tAct_PutInFolder\tbAct_Flag\tbShowInAlert\tSpeakIndex\n"
              // A new rule starts with the actions of the rule shown before it.
              "0\tSecond\tTrue\t1\t" + folderId("Spam", 1360).toStdString() + "\tTrue\tTrue\t" +
                  std::to_string(0x004080FF) + "\n"
              "1\tInvoices\tFalse\t2\t" + general.toStdString() + "\tTrue\tTrue\t" +
                  std::to_string(0x004080FF) + "\n");

    // A separate process can know the order, the "off" and the selection only from what the second
    // run stored. Invoices was selected before Third was added and deleted, and is the current
    // rule again.
    const TDriveRun third = RunDrive(home, "mailrules list\nmailrules state\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.ErrorOutput.toStdString();
    // The window opens on the rule it was closed on.
    EXPECT_EQ(third.LinesStartingWith("RULE "), QStringList({"RULE 1 on Second", "RULE 2* off Invoices"}))
        << third.Lines.join('\n').toStdString();
}

}  // namespace
