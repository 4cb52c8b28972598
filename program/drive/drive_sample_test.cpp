// The sample database the home page offers, followed as a user follows
// "ztsys://OpenSampleDatabase" on a fresh home: the user's own copy made
// from the shipped file, each section showing its sample items (the mail,
// the planner, the vault opened with the sample's password and the finance
// section's spreadsheet among them), the notes
// and contacts windows as pictures read back by OCR, a change kept for the
// next opening, the shipped file untouched; the shipped file's rows counted
// with ztsql.
#include "program/drive/drive_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kShippedSample = QStringLiteral(ZT_BINARY_DIR "/bin/System/Zentavo Sample Database.zt3");

QByteArray sampleHash(const QString& File)
{
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The value of ztsql's one-row answer (its header line left out).
std::string countValue(const std::string& Output)
{
    const std::size_t start = Output.find('\n') + 1;
    return Output.substr(start, Output.find('\n', start) - start);
}

QString linesOf(const TDriveRun& Run) { return Run.Lines.join(QLatin1Char('\n')); }

TEST(DriveSample, TheSampleOpensAsTheUsersOwnCopyWithEverySectionFilled)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        << "tesseract (package tesseract-ocr) reads the pictures back";
    const QByteArray shipped = sampleHash(kShippedSample);
    ASSERT_FALSE(shipped.isEmpty()) << "the build writes " << kShippedSample.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(MakeQuietDriveHome(home));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), dir.path() + QStringLiteral("/shots"));
    // The morning of the day the sample was made, so its dates stay as they
    // are; before the first reminder, and no task is overdue whatever the day
    // the test runs.
    const TDriveRun first = RunDrive(home,
                                     QStringLiteral("clock 2027-01-04 08:00\nlink ztsys://OpenSampleDatabase\nstate\nreport list\n"
                                                    "section 4\nselect 3\ntree\nnotes text\nscreenshot sample-notes\n"
                                                    "section 2\ntree\nselect 8\ncontacts list\nscreenshot sample-contacts\n"
                                                    "section 1\ncalendar view week 2027-01-04\ncalendar events\n"
                                                    "calendar view week 2027-01-11\ncalendar events\n"
                                                    "section 3\ntasks list\nsection 10\nbookmarks list\n"
                                                    "section 6\nselect 13\nmindmaps list\nsection 13\nresources list\n"
                                                    "section 12\nfinance select-folder Finance/General\nfinance list\n"
                                                    "section 5\njournals marks\n"
                                                    "section 9\nmail list\nsection 7\nplanner select 2027\nplanner list\n"
                                                    "section 11\nvault unlock Sample-2027\nvault list\nvault stars off\nvault list\n"
                                                    "section 12\nfinance select-folder Finance/Household budget\n"
                                                    "sheet cell A2\nsheet cell B5\n"
                                                    "section 4\nselect 2\nnotes add-note My own note\nquit\n"),
                                     {QStringLiteral("-nosplash")}, environment);
    ASSERT_EQ(first.ExitCode, 0) << linesOf(first).toStdString() << first.ErrorOutput.toStdString();
    const QString copy = home + QStringLiteral("/Data Files/Zentavo Sample Database.zt3");
    // The only question is the one every outside link gets before it runs a command.
    const QStringList dialogs = first.LinesStartingWith(QStringLiteral("DIALOG: "));
    ASSERT_EQ(dialogs.size(), 1) << dialogs.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral("ztsys://OpenSampleDatabase")));
    EXPECT_EQ(first.LinesStartingWith(QStringLiteral("STATE ")),
              QStringList{QStringLiteral("STATE database=") + copy +
                          QStringLiteral(" connected=1 open=1 signedin=1 section=0 user=Administrator")});
    EXPECT_EQ(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                          QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // What each section shows, in the drive's own words.
    const QString output = linesOf(first);
    for (const char* expected : {
             "  Welcome [id 2] [type 201]", "    Getting started [id 3] [type 202]", "  Recipes [id 5] [type 201]",
             "TEXT This sample database holds fictional entries to help you explore Zentavo.",
             "  Friends (3) [id 8] [type 601]",
             "\"Team meeting\" \"\"", "\"Dentist check-up\"", "\"Lunch with Robin\"",
             "Renew library card | Renew library card | Open", "| Important |", "| Urgent |",
             "COUNTS 4 4 0 0 0 0 0 0", "Example recipes\thttps://www.example.org/recipes",
             "LIST 0 0: Holiday", "LIST 1 1: Packing", "Meeting room", "SAMPLE-1", "Office stationery",
             "MARK 2027-01-04",
             "Lunch on Friday | Jordan Placeholder | bold", "Garden plans for the spring | Robin Sampleton | bold",
             "Welcome to the Example Trading newsletter | Example Trading | bold", "COUNTS 3 3 3",
             "ITEM zentv 1 2027-01-11 2027-01-16 5 Spring cleaning week", "ITEM zentv 2 2027-02-01 2027-02-06 7 Ski trip",
             "ITEM zentv 3 2027-03-20 2027-03-22 1 Garden centre open days", "VAULT open",
             // The secrets show as stars until the user asks for them.
             "\tExample web mail\tWebsite\t***************\t***************\t",
             "\tExample web mail\tWebsite\talex@example.org\tSample-mail-1\t",
             "\tExample Savings Bank\tBanking\tSavings\t00-11-22\t", "\tHome wireless\tGeneral\tExampleNet\tSample-wifi-2\t",
             "SHEET CELL A2 text Rent|left", "SHEET CELL B5 number 1165|right",
         })
        EXPECT_TRUE(output.contains(QString::fromUtf8(expected))) << expected;
    // A report of each kind to try, in the sample's own report settings.
    EXPECT_EQ(first.LinesStartingWith(QStringLiteral("REPORTS ")),
              (QStringList{"REPORTS 1|Contacts Report 1|Contacts", "REPORTS 2|Tasks Report 2|Tasks",
                           "REPORTS 3|Appointments Report 3|Appointments", "REPORTS 4|Vuzezu Notes 4|Vuzezu",
                           "REPORTS 5|Journals Report 5|Journals", "REPORTS 6|Bookmarks Report 6|Zire",
                           "REPORTS 7|Planner Report 7|Planner", "REPORTS 8|Mailer Report 8|Mailer",
                           "REPORTS 9|Resources Report 9|Resources", "REPORTS 10|Finance Report 10|Finance"}));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Data Files/Zentavo Sample Database.ztr")));
    // The weekly meeting comes back the next Monday.
    EXPECT_EQ(output.count(QStringLiteral(" \"Team meeting\" ")), 2);
    const QStringList entries = first.LinesStartingWith(QStringLiteral("ENTRY "));
    for (const char* contact : {"Example, Alex", "Placeholder, Jordan", "Sampleton, Robin"})
        EXPECT_TRUE(entries.filter(QString::fromUtf8(contact)).size() == 1) << contact;

    // The windows as the user sees them.
    const QString notesShot = ReadPictureWords(dir.path() + QStringLiteral("/shots/sample-notes.png"), dir.path());
    for (const char* word : {"Getting started", "Keyboard tips", "Recipes", "fictional"})
        EXPECT_TRUE(notesShot.contains(QString::fromUtf8(word))) << word << "\n" << notesShot.toStdString();
    const QString contactsShot = ReadPictureWords(dir.path() + QStringLiteral("/shots/sample-contacts.png"), dir.path());
    for (const char* word : {"Friends", "Sample Garden Supplies", "robin@example.com", "Exampleton"})
        EXPECT_TRUE(contactsShot.contains(QString::fromUtf8(word))) << word << "\n" << contactsShot.toStdString();

    // The second opening takes the user's copy as they left it.
    // (Started on the home page: the last section used would open otherwise.)
    const TDriveRun second = RunDrive(home, QStringLiteral("link ztsys://OpenSampleDatabase\nstate\nsection 4\ntree\nquit\n"),
                                      {QStringLiteral("-nosplash"), QStringLiteral("-s0")});
    ASSERT_EQ(second.ExitCode, 0) << linesOf(second).toStdString();
    EXPECT_TRUE(second.Lines.contains(QStringLiteral("STATE database=") + copy +
                                      QStringLiteral(" connected=1 open=1 signedin=1 section=0 user=Administrator")));
    EXPECT_EQ(second.Lines.filter(QRegularExpression(QStringLiteral("^    My own note \\[id \\d+\\] \\[type 202\\]$"))).size(), 1)
        << linesOf(second).toStdString();
    EXPECT_EQ(sampleHash(kShippedSample), shipped);
}

// Opened first on another day, the sample is current: its dates move by the
// days since it was made, so the home page shows today's appointment and
// task, the weekly meeting comes back a week later on the same weekday, the
// planner and the journal follow, and no reminder of the hours before the
// opening comes up. A later opening leaves the copy's dates alone.
TEST(DriveSample, OpenedOnAnyDayTheSamplesDatesAreCurrent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(MakeQuietDriveHome(home));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), dir.path() + QStringLiteral("/shots"));
    // Wednesday 16 June 2027, 163 days after the sample was made, at noon:
    // the meeting's reminder (8:45) lies before the opening.
    const TDriveRun run = RunDrive(home,
                                   QStringLiteral("clock 2027-06-16 12:00\nlink ztsys://OpenSampleDatabase\nwait 300\n"
                                                  "tick\nreminders\nhome cards\nscreenshot sample-june\n"
                                                  "section 1\ncalendar view week 2027-06-21\ncalendar events\n"
                                                  "section 5\njournals marks\nsection 7\nplanner select 2027\n"
                                                  "planner list\nquit\n"),
                                   {QStringLiteral("-nosplash")}, environment);
    ASSERT_EQ(run.ExitCode, 0) << linesOf(run).toStdString() << run.ErrorOutput.toStdString();
    const QString output = linesOf(run);
    EXPECT_TRUE(run.LinesStartingWith(QStringLiteral("REMINDER ")).isEmpty()) << output.toStdString();
    for (const char* expected : {"Team meeting", "Water the office plants", "MARK 2027-06-16",
                                 "ITEM zentv 1 2027-06-23 2027-06-28 5 Spring cleaning week",
                                 "EVENT 2027-06-23T09:00 2027-06-23T10:00 \"Team meeting\""})
        EXPECT_TRUE(output.contains(QString::fromUtf8(expected))) << expected << "\n" << output.toStdString();
    const QString copy = home + QStringLiteral("/Data Files/Zentavo Sample Database.zt3");
    EXPECT_EQ(DriveSql(copy, "SELECT Subject, StartDate FROM DayViewEvents WHERE Subject = 'Dentist check-up'"),
              "Subject\tStartDate\nDentist check-up\t6/18/2027 10:00:00 AM\n");
    EXPECT_EQ(DriveSql(copy, "SELECT ReminderDate FROM DayViewEvents WHERE Subject = 'Team meeting'"),
              "ReminderDate\n6/23/2027 8:45:00 AM\n");
    // Empty dates stay empty.
    EXPECT_EQ(countValue(DriveSql(copy, "SELECT COUNT(*) FROM TaskEvents WHERE YEAR(CompletedDate) > 1900")), "0");
    // The home page as the user sees it.
    const QString words = ReadPictureWords(dir.path() + QStringLiteral("/shots/sample-june.png"), dir.path());
    for (const char* word : {"Team meeting", "Water the office plants"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(word))) << word << "\n" << words.toStdString();

    // The second opening, another day: the copy keeps its dates.
    const TDriveRun second = RunDrive(home, QStringLiteral("clock 2027-09-01 12:00\nlink ztsys://OpenSampleDatabase\nquit\n"),
                                      {QStringLiteral("-nosplash"), QStringLiteral("-s0")});
    ASSERT_EQ(second.ExitCode, 0) << linesOf(second).toStdString();
    EXPECT_EQ(DriveSql(copy, "SELECT Subject, StartDate FROM DayViewEvents WHERE Subject = 'Dentist check-up'"),
              "Subject\tStartDate\nDentist check-up\t6/18/2027 10:00:00 AM\n");
}

TEST(DriveSample, ACopyThatCannotBeMadeSaysSoAndOpensNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // A file where the data folder should be.
    QFile blocker(home + QStringLiteral("/Data Files"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TDriveRun run =
        RunDrive(home, QStringLiteral("link ztsys://OpenSampleDatabase\nstate\nquit\n"), {QStringLiteral("-nosplash")});
    ASSERT_EQ(run.ExitCode, 0) << linesOf(run).toStdString();
    const QStringList dialogs = run.LinesStartingWith(QStringLiteral("DIALOG: "));
    ASSERT_EQ(dialogs.size(), 2) << dialogs.join('\n').toStdString();
    EXPECT_TRUE(dialogs[1].contains(QStringLiteral("|The sample database could not be copied to your data folder:")))
        << dialogs[1].toStdString();
    EXPECT_TRUE(run.LinesStartingWith(QStringLiteral("STATE "))[0].contains(QStringLiteral(" open=0 ")))
        << linesOf(run).toStdString();
}

// The shipped file as the build wrote it: the rows of each table the sample
// fills, the full-text index beside it, and only fictional addresses.
TEST(DriveSample, TheShippedFileHoldsTheSampleRows)
{
    ASSERT_TRUE(QFile::exists(kShippedSample));
    const struct {
        const char* Table;
        const char* Rows;
    } tables[] = {
        {"Contacts", "3"},     {"DayViewEvents", "4"}, {"TaskEvents", "4"},   {"Bookmarks", "2"},
        {"MindMapRecs", "3"},  {"Resources", "1"},     {"FinanceTrans", "1"}, {"NoteProperties", "3"},
        {"DiaryProperties", "1"}, {"EmailList", "3"},   {"PlannerRecs", "3"},  {"Vault", "3"},
        {"SpreadSheets", "1"},
    };
    for (const auto& table : tables)
        EXPECT_EQ(countValue(DriveSql(kShippedSample, std::string("SELECT COUNT(*) FROM ") + table.Table)), table.Rows)
            << table.Table;
    EXPECT_EQ(DriveSql(kShippedSample, "SELECT Name FROM Folders WHERE FolderType IN (201, 202) ORDER BY id"),
              "Name\nWelcome\nGetting started\nKeyboard tips\nRecipes\nLentil soup\n");
    const std::string index = DriveSql(QStringLiteral(ZT_BINARY_DIR "/bin/System/Zentavo Sample Database.zt3si"),
                                       "SELECT COUNT(*) FROM FTLexicon");
    EXPECT_GT(std::stoi(countValue(index)), 100) << index;
    // Every address and number a reader could take for someone's is one of
    // the reserved kinds.
    const QString contacts = QString::fromStdString(DriveSql(kShippedSample, "SELECT * FROM Contacts"));
    const QRegularExpression mail(QStringLiteral("[\\w.]+@([\\w.]+)"));
    int mails = 0;
    for (auto match = mail.globalMatch(contacts); match.hasNext(); ++mails)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^example\\.(org|com)$")).match(match.next().captured(1)).hasMatch())
            << contacts.toStdString();
    EXPECT_GE(mails, 3);  // each contact's address, in more than one column
    // The vault's secrets are stored enciphered, its names as they are.
    const std::string vault = DriveSql(kShippedSample, "SELECT * FROM Vault");
    EXPECT_NE(vault.find("Example web mail"), std::string::npos) << vault;
    for (const char* secret : {"Sample-mail-1", "00-11-22", "Sample-wifi-2", "ExampleNet"})
        EXPECT_EQ(vault.find(secret), std::string::npos) << secret;
    EXPECT_NE(vault.find("ztps1:"), std::string::npos) << vault;
    EXPECT_EQ(contacts.count(QRegularExpression(QStringLiteral("\\b555 01\\d\\d\\b"))), 3);
}

} // namespace
