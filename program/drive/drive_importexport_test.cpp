// The import/export wizard through the driver, as a user meets it: the
// contacts window's "Import or Export Data..." opens it at its start page;
// "Export data out of Zentavo" and Next lead to the contacts export, whose
// range options count the folder's contacts and the list's rows; Start
// writes the chosen folder's contacts to a CSV file that Python's csv
// module reads back, and the finished page leads back and on. An Outlook
// step shows the start page and says why. A CSV file of contacts goes
// through the import page's Start into the CSV dialog, whose columns are
// mapped and imported; a vCard file of two cards adds two contacts with a
// message that counts them. A message file, a mailbox file and an Outlook
// Express folder file go into a mail folder, their bytes as the files hold
// them, and the older note product's protected file into a notebook.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// A new database made through the program, with the contacts folders Names;
// their ids (empty when something failed).
QStringList newDatabaseWithContactsFolders(const QTemporaryDir& Dir, const QString& Home, const QStringList& Names)
{
    // The directory is checked here, so the tests that call this function do not check it again.
    if (!Dir.isValid() || !MakeQuietDriveHome(Home))
        return {};
    // "file" comes before the action because it answers the dialog that the action raises. The
    // name is given without an extension, and the tests then find the database as new.zt3. Later
    // runs on the same home name no database and work on this one.
    QString script = "file " + Dir.path() + "/new\naction actCreateDatabase\nsection 2\n";
    for (const QString& name : Names)
        script += "contacts add-folder " + name + "\n";
    const TDriveRun run = RunDrive(Home, script + "quit\n", {"-nosplash"});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    QStringList ids;
    // Dropping the 7 characters of "FOLDER " leaves the id, so the ids stand in the order of
    // Names.
    for (const QString& line : run.LinesStartingWith("FOLDER "))
        ids << line.mid(7);
    // A partial result is turned into an empty list, so a caller never pairs an id with the wrong
    // name. For an empty Names the result is empty in either case, and only the EXPECT above
    // reports a bad run.
    return ids.size() == Names.size() ? ids : QStringList();
}

TEST(DriveImportExport, TheContactsOfAFolderToACsvFile)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = newDatabaseWithContactsFolders(dir, home, {"Friends", "Work"});
    ASSERT_EQ(folders.size(), 2);
    const std::string friends = folders[0].toStdString();
    const std::string work = folders[1].toStdString();
    // The rows are written between two runs, while no program started by the test is running. The
    // quotes, the comma and the Cyrillic text are there to try the CSV quoting and the encoding,
    // and Walter sits in the other folder so that the export has something to leave out.
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, CompanyName, flag5) VALUES (" + friends +
                       ", 'Ann \"A\" Lee', 'Velm, Works', 536870911), (" + friends +
                       ", 'Борис', 'Переделкино', 536870911), (" + work + ", 'Walter', '', 536870911)");
    const QString csv = dir.path() + "/friends.txt";
    // "open" only posts the wizard to the event loop, so the script goes on while the wizard is
    // up. The eight WIZARD lines come, in order, from state, begin, next, start, back, start, next
    // and the state after "open 13"; options, file, shot and close print none. Adding a step that
    // prints the state shifts the indexes used below.
    const TDriveRun run = RunDrive(home,
                                   "section 2\nselect " + QString::fromStdString(friends) +
                                       "\nimportexport open\nimportexport state\nimportexport begin export\n"
                                       "importexport next\nimportexport options\nimportexport file " + csv +
                                       "\nimportexport shot wizard-drive-export\nimportexport start\n"
                                       "importexport back\nimportexport start\nimportexport next\nimportexport close\n"
                                       "importexport open 13\nimportexport state\nimportexport close\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList states = run.LinesStartingWith("WIZARD ");
    ASSERT_EQ(states.size(), 8) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(states[0], "WIZARD step=0 page=tsBegin back=-1 next=-1|This will enable you to import or export data "
                         "into, or out of, your Zentavo database.");
    // Step 59 names itself as next, yet the "next" command lands on 62, so on this page the
    // printed number is not the step that follows.
    EXPECT_TRUE(states[1].startsWith("WIZARD step=59 page=tsGenExport back=0 next=59|")) << states[1].toStdString();
    EXPECT_TRUE(states[2].startsWith("WIZARD step=62 page=tsGenExportFile back=59 next=-1|Export of Contacts"));
    // The finished page keeps the way back to the step it came from, 62, and its next is 0, the
    // start page. The following states walk both ways: back to 62, Start once more, then next to
    // 0.
    EXPECT_TRUE(states[3].startsWith("WIZARD step=1 page=tsImportFinished back=62 next=0|")) << states[3].toStdString();
    EXPECT_TRUE(states[4].startsWith("WIZARD step=62 page=tsGenExportFile"));
    EXPECT_TRUE(states[5].startsWith("WIZARD step=1 page=tsImportFinished back=62 next=0|"));
    EXPECT_TRUE(states[6].startsWith("WIZARD step=0 page=tsBegin back=-1 next=-1|")) << states[6].toStdString();
    // Step 13 was asked for, but the wizard stands at step 0; the single dialog checked below
    // gives the reason.
    EXPECT_TRUE(states[7].startsWith("WIZARD step=0 page=tsBegin back=-1 next=-1|")) << states[7].toStdString();
    const QStringList options = run.LinesStartingWith("OPTION ");
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options[0], "OPTION rbExportSpecificFolder enabled=1 checked=1|All Records in a Specific Folder:");
    // The range captions carry counts: 3 is every contact in the database, Ann, Борис and Walter,
    // while the 2 of the list grid are those of Friends, the folder that "select" chose.
    EXPECT_EQ(options[1], "OPTION rbExportAllRecords enabled=1 checked=0|All 3 Contacts");
    EXPECT_EQ(options[3], "OPTION rbExportShownRecords enabled=1 checked=0|All 2 Contacts in the List Grid");
    // The script never sets the export folder, so the id and the name show that the wizard took
    // over the folder selected in the contacts window.
    EXPECT_EQ(run.LinesStartingWith("FOLDER "), QStringList{"FOLDER " + QString::fromStdString(friends) + "|Friends"});
    EXPECT_EQ(run.LinesStartingWith("FORMAT "), QStringList{"FORMAT 1|CSV"});
    // Neither of the two exports raises a dialog; the only one belongs to the Outlook step.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              QStringList{"DIALOG: Velm Zentavo  - Information|Outlook is not available on this system."});
    // One line for each "open", printed when the call that showed the wizard returns.
    EXPECT_EQ(run.LinesStartingWith("IMPORTEXPORT "), (QStringList{"IMPORTEXPORT closed", "IMPORTEXPORT closed"}));

    // The extension became ".csv"; Python reads the folder's two contacts.
    const QString written = dir.path() + "/friends.csv";
    ASSERT_TRUE(QFile::exists(written));
    const std::string script = dir.path().toStdString() + "/read.py";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before Python is started. The columns are looked up by their header names,
    // which leaves the test independent of their order in the file.
    std::ofstream(script) << "import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                             "h = rows[0]\n"
                             "for r in rows[1:]: print(r[h.index('FileAs')] + '|' + r[h.index('CompanyName')])\n";
    const ProgramResult read = RunProgram({"/usr/bin/python3", script, written.toStdString()});
    // Start ran twice on the same file name, yet each contact appears once, so the second export
    // replaced the first. The exact match also shows that Walter was left out.
    EXPECT_EQ(read.output, "Ann \"A\" Lee|Velm, Works\nБорис|Переделкино\n");
}

TEST(DriveImportExport, ContactsFromACsvFileAndAVCardFile)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = newDatabaseWithContactsFolders(dir, home, {"Friends"});
    ASSERT_EQ(folders.size(), 1);
    const QString friends = folders[0];
    const QString csv = dir.path() + "/people.csv";
    {
        // The inner block closes the file, and so flushes it, before the program is started.
        // Without the Text flag the line ends are written as given.
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QString::fromUtf8("Last,First,Company,Phone,Town\r\nSmith,Ann,Acme,555 1234,Springfield\r\n"
                                    "Jones,Bob,Widgets,555 9876,Shelbyville\r\n").toUtf8());
    }
    const QString vcf = dir.path() + "/cards.vcf";
    {
        QFile out(vcf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The family and given names in N stand in the opposite order to FN, so the query at the
        // end can tell which of them filled FileAs and which filled FullName.
        out.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;One;;;\r\nFN:One Card\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;Two;;;\r\nFN:Two Card\r\nEND:VCARD\r\n");
    }
    // "importstart" only posts the click, because the click does not return until the CSV dialog
    // is closed; the waits give the dialog time to appear and the import time to finish. The
    // mapping must come before "begin". After "back" only the file is changed: the folder set for
    // the CSV file still holds for the cards, which the last query finds in it.
    const TDriveRun run = RunDrive(
        home,
        "section 2\nselect " + friends + "\nimportexport open 45\nimportexport state\nimportexport importfile " + csv +
            "\nimportexport importfolder " + friends +
            "\nimportexport importstart\nwait 300\ncsvimport state\ncsvimport map 1 LastName\n"
            "csvimport map 2 FirstName\ncsvimport state\ncsvimport shot csv-import-drive\ncsvimport begin\nwait 300\n"
            "importexport back\nimportexport importfile " + vcf + "\nimportexport importstart\nwait 300\n"
            "importexport close\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList csvStates = run.LinesStartingWith("CSV ");
    ASSERT_EQ(csvStates.size(), 2) << run.Lines.join('\n').toStdString();
    // The header line supplies the column captions and is not counted, so three lines in the file
    // make two rows.
    EXPECT_EQ(csvStates[0], "CSV columns=5 rows=2|Read 2 lines");
    const QStringList columns = run.LinesStartingWith("COLUMN ");
    // Each of the two "csvimport state" commands prints five columns. Indexes 0 to 4 are the
    // columns before the mapping and 5 to 9 those after it, so index 7 is column 3, which stayed
    // unmapped.
    ASSERT_EQ(columns.size(), 10);
    EXPECT_EQ(columns[0], "COLUMN 1 field=|Unused (Last)");
    EXPECT_EQ(columns[5], "COLUMN 1 field=LastName|LastName");
    EXPECT_EQ(columns[6], "COLUMN 2 field=FirstName|FirstName");
    EXPECT_EQ(columns[7], "COLUMN 3 field=|Unused (Company)");
    // The count is that of the latest import and not a running total: the cards make 2, not 4. The
    // csv value is 1 after the dialog was left with "begin" and 0 for the vCard file, which goes
    // through no CSV dialog.
    EXPECT_EQ(run.LinesStartingWith("IMPORT done"), (QStringList{"IMPORT done count=2 csv=1", "IMPORT done count=2 csv=0"}));
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              QStringList{"DIALOG: Velm Zentavo  - Information|2 contacts were added from the vCard file."});
    // The first WIZARD line is from "state", the second from the end of the CSV import. value()
    // yields an empty string when the line is absent, so the check fails without reading past the
    // list.
    EXPECT_TRUE(run.LinesStartingWith("WIZARD ").value(1).startsWith("WIZARD step=1 page=tsImportFinished"))
        << run.Lines.join('\n').toStdString();
    // Ordering by id gives the order in which the contacts were added, the CSV rows before the
    // cards.
    const QString rows = QString::fromStdString(
        DriveSql(file, "SELECT FileAs, FullName FROM Contacts WHERE Folder = " + friends.toStdString() + " ORDER BY id"));
    // The cards have no sort string: the family and the given name file
    // them, as the CSV import files its rows.
    EXPECT_EQ(rows, "FileAs\tFullName\nSmith Ann\tAnn Smith\nJones Bob\tBob Jones\nCard One\tOne Card\nCard Two\tTwo Card\n");
    EXPECT_TRUE(QFile::exists(home + "/System/csv.fieldmap"));
}

TEST(DriveImportExport, MailFilesAndTheOlderNoteProductsFile)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    ASSERT_EQ(newDatabaseWithContactsFolders(dir, home, {}), QStringList());
    // The mail and notes windows make their folders when they first open.
    ASSERT_EQ(RunDrive(home, "section 9\nsection 4\nquit\n", {"-nosplash"}).ExitCode, 0);
    // DriveSql puts the column names on the first line, so section 1 is the first row: "id\n17\n"
    // gives "17". Without a row the string is empty, which the ASSERTs below catch before an empty
    // id gets into the script.
    const QString inbox = QString::fromStdString(DriveSql(file, "SELECT id FROM Folders WHERE FolderType = 1310")).section('\n', 1, 1);
    const QString notesRoot = QString::fromStdString(DriveSql(file, "SELECT id FROM Folders WHERE FolderType = 200")).section('\n', 1, 1);
    ASSERT_FALSE(inbox.isEmpty());
    ASSERT_FALSE(notesRoot.isEmpty());
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The file is
    // closed when the lambda returns, so its bytes are on disk before anyone uses the returned
    // path.
    const auto write = [&](const char* Name, const QByteArray& Bytes) {
        QFile out(dir.path() + "/" + Name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Bytes);
        return out.fileName();
    };
    // The leading dot must come through untouched; mail transfer code that adds or strips such
    // dots would change the stored body.
    const QString eml = write("note.eml", "From: ann@example.org\r\nSubject: Single\r\n\r\n.starts with a dot\r\n");
    // The file has no extension and is still read as a mailbox. Its "From " lines separate the
    // messages and are not stored, the blank line before the second separator is dropped, and
    // ">From quoted" is stored as "From quoted".
    const QString mbox = write("saved", "From ann@example.org Thu Dec 10 12:00:00 2026\nSubject: Boxed one\n\nfirst\n\n"
                                        "From bob@example.org Thu Dec 10 12:00:01 2026\nSubject: Boxed two\n\n>From quoted\n");
    // Input for the script below, which builds the folder file from it; the three messages make
    // the third import's count 3.
    write("layout.json", R"({"messages": [{"text": "Subject: Folder one\r\n\r\none\r\n"},
                                          {"text": "Subject: Folder two\r\n\r\ntwo\r\n"},
                                          {"text": "Subject: Folder three\r\n\r\nthree\r\n"}]})");
    const QString dbx = dir.path() + "/Inbox.dbx";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/sections/mail/dbx/testdata/makedbx.py", dbx.toStdString(),
                          (dir.path() + "/layout.json").toStdString()})
                  .exitCode,
              0);
    // The level nests the entries: the page at level 1 belongs under the notebook at level 0. The
    // password has to be the one that the driver script gives with "password".
    write("book.json", R"({"version": "2.5", "file_password": "secret", "notes": [
        {"level": 0, "kind": 0, "title": "Old notebook", "id": 1},
        {"level": 1, "kind": 2, "title": "Old page", "id": 2, "content_text": "-8 old page"}]})");
    const QString book = dir.path() + "/book.plx";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book", book.toStdString(),
                          "--layout", (dir.path() + "/book.json").toStdString()})
                  .exitCode,
              0);
    // The three mail files share one page and one folder, so "importfolder" is given once and
    // "back" returns from the finished page each time. "next" instead leads to the start page,
    // where the other kind of import is begun. "password" stands before the import that asks for
    // it.
    const TDriveRun run = RunDrive(
        home,
        "importexport open\nimportexport begin import\nimportexport check rbImportEmailFile\nimportexport next\n"
        "importexport importfile " + eml + "\nimportexport importfolder " + inbox + "\nimportexport shot wizard-drive-import\n"
        "importexport importstart\nwait 200\nimportexport back\nimportexport importfile " + mbox +
            "\nimportexport importstart\nwait 200\nimportexport back\nimportexport importfile " + dbx +
            "\nimportexport importstart\nwait 200\nimportexport next\nimportexport begin import\n"
            "importexport check rbImportScribeFile\nimportexport next\nimportexport importfile " + book +
            "\nimportexport importfolder " + notesRoot + "\npassword secret\nimportexport importstart\nwait 200\n"
            "importexport close\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    // The last 2 counts the notebook and its page, each as one entry.
    EXPECT_EQ(run.LinesStartingWith("IMPORT done"), (QStringList{"IMPORT done count=1 csv=0", "IMPORT done count=2 csv=0",
                                                                 "IMPORT done count=3 csv=0", "IMPORT done count=2 csv=0"}))
        << run.Lines.join('\n').toStdString();
    // One message has its own singular sentence. The notebook import adds no dialog to this list;
    // its password prompt has a line of its own, checked next.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              (QStringList{"DIALOG: Velm Zentavo  - Information|1 message was imported.",
                           "DIALOG: Velm Zentavo  - Information|2 messages were imported.",
                           "DIALOG: Velm Zentavo  - Information|3 messages were imported."}));
    EXPECT_EQ(run.LinesStartingWith("PASSWORD: "), QStringList{"PASSWORD: Enter the Plennick Data File Password|book.plx"});
    // DriveSql prints line breaks inside a value as the characters \r and \n, hence the doubled
    // backslashes; a real newline ends a row. The message file and the folder file keep their CR
    // LF pairs and the mailbox its bare LF.
    EXPECT_EQ(DriveSql(file, "SELECT l.Subject, b.Body FROM EmailList l, EmailBody b WHERE b.id = l.BodyId AND l.FolderId = " +
                                 inbox.toStdString() + " ORDER BY l.id"),
              "Subject\tBody\nSingle\tFrom: ann@example.org\\r\\nSubject: Single\\r\\n\\r\\n.starts with a dot\\r\\n\n"
              "Boxed one\tSubject: Boxed one\\n\\nfirst\\n\nBoxed two\tSubject: Boxed two\\n\\nFrom quoted\\n\n"
              "Folder one\tSubject: Folder one\\r\\n\\r\\none\\r\\n\nFolder two\tSubject: Folder two\\r\\n\\r\\ntwo\\r\\n\n"
              "Folder three\tSubject: Folder three\\r\\n\\r\\nthree\\r\\n\n");
    // The count kept in the folder's own row must follow the imports: 1 + 2 + 3 = 6.
    EXPECT_EQ(DriveSql(file, "SELECT NumOfItems FROM Folders WHERE id = " + inbox.toStdString()), "NumOfItems\n6\n");
    // Joining each folder to its parent shows the nesting: the notebook hangs under Notes and the
    // page under the notebook. Both selected columns are called Name, and the second is printed as
    // Name_1.
    EXPECT_EQ(DriveSql(file, "SELECT f.Name, p.Name FROM Folders f, Folders p WHERE p.id = f.ParentId AND f.FolderType IN "
                             "(201, 202) ORDER BY f.id"),
              "Name\tName_1\nOld notebook\tNotes\nOld page\tOld notebook\n");
}

// The device commands and every window's Outlook commands: each says in one
// Information sentence that it is not available here and opens nothing, so
// the run ends by itself with no wizard left open.
TEST(DriveImportExport, DeviceAndOutlookCommandsSaySoAndOpenNothing)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    // One folder is asked for so that an empty result can only mean failure.
    ASSERT_FALSE(newDatabaseWithContactsFolders(dir, home, {"Friends"}).isEmpty());
    // The "section" line opens the window on which "sectionaction" then works; the first three
    // commands need none. The action names must be spelled as the program has them,
    // actImportFromOutllook included.
    const struct {
        const char* Command;
        const char* Sentence;
    } commands[] = {
        {"action actPDAimport", "Pocket PC devices are not available on this system."},
        {"action actPDAexport", "Pocket PC devices are not available on this system."},
        {"action actPDAinfo", "Pocket PC devices are not available on this system."},
        {"section 1\nsectionaction actImportFromOutlook", "Outlook is not available on this system."},
        {"section 1\nsectionaction actExportToOutlook", "Outlook is not available on this system."},
        {"section 2\nsectionaction actImportFromOutlook", "Outlook is not available on this system."},
        {"section 2\nsectionaction actExportContactDetails", "Outlook is not available on this system."},
        {"section 3\nsectionaction SpTBXItem72", "Outlook is not available on this system."},
        {"section 3\nsectionaction SpTBXItem125", "Outlook is not available on this system."},
        {"section 4\nsectionaction actImportFromOutllook", "Outlook is not available on this system."},
    };
    // Each command gets a run of its own, so a dialog or window left by one cannot affect the
    // next. A failed ASSERT in the loop ends the whole test, and the commands after it are not
    // tried.
    for (const auto& c : commands) {
        // No "quit": the run must end on its own once the command answered.
        const TDriveRun run = RunDrive(home, QString::fromLatin1(c.Command) + "\n", {"-nosplash"});
        ASSERT_EQ(run.ExitCode, 0) << c.Command << run.Lines.join('\n').toStdString();
        // The filter keeps the lines that contain "Information", so dialogs of other kinds are not
        // compared.
        const QStringList dialogs = run.LinesStartingWith("DIALOG: ").filter("Information");
        EXPECT_EQ(dialogs, QStringList{"DIALOG: Velm Zentavo  - Information|" + QString::fromLatin1(c.Sentence)})
            << c.Command << run.Lines.join('\n').toStdString();
        EXPECT_TRUE(run.LinesStartingWith("WIZARD ").isEmpty()) << c.Command;
    }
}

} // namespace
