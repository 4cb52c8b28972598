// The exports on a MariaDB server (mariadb_test_server.h) beside the local
// engine: the same contacts, folder and messages give the same CSV lines
// and the same mbox file on both; and the CSV and vCard imports give the
// same rows on both.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "program/startup/program/zentavo_artwork.h"
#include "base/dataset/streams.h"
#include "data/front/velm_db_query.h"
#include "app/csv/csv_import_form.h"
#include "app/csv/csv_import_kinds.h"
#include "tools/importexport/file_export.h"
#include "tools/importexport/import_export_form.h"
#include "tools/importexport/record_scope.h"
#include "tools/importexport/vcard_import.h"
#include "tools/importexport/wizard_rules.h"
#include "testing/support/python_reference.h"
#include "sections/mail/engine/mail_store.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <tuple>

#include <gtest/gtest.h>

namespace {

// Posts one contact and returns the id the server or the local engine gave it, read back through
// GetLastAutoIncValue straight after the Post. A failed Post is recorded by EXPECT_TRUE but does
// not stop the scenario, so the id returned then is not a usable one.
int addContact(Tdm& Module, int Folder, const QString& FileAs, const QString& Company)
{
    TVelmDBTable& contacts = *Module.Contacts;
    contacts.Append();
    contacts.SetAsInteger("Folder", Folder);
    contacts.SetAsWideString("FileAs", FileAs);
    contacts.SetAsWideString("CompanyName", Company);
    EXPECT_TRUE(contacts.Post());
    return int(contacts.GetLastAutoIncValue("id"));
}

// Stores a mail message as two rows and returns the id of the EmailList row, not of the body. The
// body must be posted first, because the list row refers to it through BodyId, and that id exists
// only after the Post.
int addMessage(Tdm& Module, int Folder, const QByteArray& Raw)
{
    TVelmDBTable& body = *Module.EmailBody;
    body.Append();
    {
        // The bytes go into a separate stream and reach the row with StoreBlobStream, so that call
        // has to come after the Write and before the Post. The inner block frees the stream before
        // the row is posted.
        std::unique_ptr<TStream> stream = body.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
        stream->Write(Raw.constData(), Raw.size());
        body.StoreBlobStream("Body", stream.get());
    }
    EXPECT_TRUE(body.Post());
    const int bodyId = int(body.GetLastAutoIncValue("id"));
    TVelmDBTable& list = *Module.EmailList;
    list.Append();
    list.SetAsInteger("FolderId", Folder);
    list.SetAsInteger("BodyId", bodyId);
    // The date is a day number and its fraction the time of day, so adding 0.5 gives noon on 10
    // December 2026. A fixed time keeps what is exported the same in both runs.
    list.SetAsDateTime("EmailRecdDate", EncodeDate(2026, 12, 10) + 0.5);
    EXPECT_TRUE(list.Post());
    return int(list.GetLastAutoIncValue("id"));
}

// The lines of the CSV export's chosen columns.
QStringList exportScenario(Tdm& Module)
{
    // The user is set up before the scope below is built, since the scope takes its viewer from
    // Module.
    Module.UserSignedIn = true;
    Module.CurrentUser.IsAdministrator = true;
    const int top = Module.AddFolder(0, 600, QString(), 0, 0, 0, "Contacts");
    const int friends = Module.AddFolder(top, 601, QString(), 1, 0, 0, "Friends");
    // The values are picked to strain CSV quoting: inner quotes and a comma here, Cyrillic letters
    // in the next contact, and an empty company in the last, which sits in the top folder and so
    // falls outside the Friends range.
    addContact(Module, friends, "Ann \"the\" Quote", "Comma, Inc.");
    addContact(Module, friends, QString::fromUtf8("Борис"), QString::fromUtf8("Переделкино"));
    addContact(Module, top, "Walter", "");
    QStringList lines;
    const TExportKind& contacts = *ExportKindOfStep(62);
    const TRecordScope scope(*Module.Zentv, contacts, ExportViewerOf(Module));
    // The same export runs twice into a fresh buffer: first over the whole table, which gives 3
    // rows, then over the Friends folder, which gives 2. The row count goes into the result ahead
    // of the rows themselves.
    for (const TExportRange::TMode mode : {TExportRange::TMode::All, TExportRange::TMode::Folder}) {
        TExportRange range;
        range.Mode = mode;
        range.FolderId = friends;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        lines << QString::number(ExportTableToCsv(*Module.Zentv, contacts, range, scope, buffer));
        // Splitting at CR LF gives one element per record because no value in this scenario holds
        // a line break. The text ends with a line break, so the last element is empty and is
        // skipped in the loop.
        const QStringList rows = QString::fromUtf8(buffer.data()).split("\r\n");
        const QStringList header = rows[0].split(',');
        // The header cells keep their quotes after the split, so the names are searched for with
        // quotes. The position found here is then used as the cell index in the rows.
        const int fileAs = int(header.indexOf("\"FileAs\""));
        const int company = int(header.indexOf("\"CompanyName\""));
        for (const QString& row : rows.mid(1)) {
            if (row.isEmpty())
                continue;
            // The chosen columns hold no comma inside their quotes but one.
            const QStringList cells = row.split("\",\"");
            // value() gives an empty string for an index that is out of range, so a column absent
            // from the header shows up as a blank in the compared lines and not as a crash.
            lines << cells.value(fileAs) + " / " + cells.value(company);
        }
    }
    // The inner AddFolder runs first and its result is the parent id of the Inbox.
    const int inbox = Module.AddFolder(Module.AddFolder(0, 1300, QString(), 0, 0, 0, "Mail"), 1301, QString(), 1, 0,
                                       0, "Inbox");
    // The body line starts with "From ", which in an mbox file would read as the start of a new
    // message, so the export has to write it as ">From here on.".
    const QByteArray raw = "Subject: x\r\n\r\nFrom here on.\r\n";
    const int one = addMessage(Module, inbox, raw);
    const int two = addMessage(Module, inbox, raw);
    QBuffer mbox;
    mbox.open(QIODevice::WriteOnly);
    // The ids are given newest first, and 999999 belongs to no message here. The number returned
    // counts the messages written, so it is 2 for these three ids.
    lines << QString::number(ExportMessages(*Module.Zentv, {two, one, 999999}, TMailFileFormat::Mbox, mbox));
    lines << QString::fromLatin1(mbox.data()).split("\r\n");

    // The wizard's own Start: the folder's contacts into a file.
    Module.CurrentUser.Permissions = QByteArray(308, '\1');
    // Declared before the form, so the directory is removed only after the form has been
    // destroyed.
    QTemporaryDir dir;
    TImportExportForm form(Module);
    form.ShowStep(62);
    // The form takes the chosen folder from the Tag property of its folder box, so setting the
    // property stands for picking Friends by hand.
    form.eb_ItemExportFolder->setProperty("Tag", friends);
    // The name is given without an extension, while the file is read back below as friends.csv;
    // the form adds the extension.
    form.edExportFile->setText(dir.path() + "/friends");
    form.velmButton4->click();
    lines << form.PageControl1->currentWidget()->objectName() << QString::number(form.LastExportCount);
    QFile written(dir.path() + "/friends.csv");
    // Counts line ends, giving 3 for the header and two contacts; -1 marks a file that could not
    // be opened, which no real count can equal.
    lines << QString::number(written.open(QIODevice::ReadOnly) ? written.readAll().count("\r\n") : -1);
    return lines;
}

// Contacts and tasks from a CSV file and contacts from a vCard file; the
// rows they leave.
QStringList importScenario(Tdm& Module)
{
    Module.UserSignedIn = true;
    Module.CurrentUser.IsAdministrator = true;
    const int contactsTop = Module.AddFolder(0, 600, QString(), 0, 0, 0, "Contacts");
    const int tasksTop = Module.AddFolder(0, 300, QString(), 0, 0, 0, "Tasks");
    QTemporaryDir dir;
    const QString csv = dir.path() + "/people.csv";
    {
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        // Three records test the reader: a plain one with a date, one with nothing but a padded
        // company, and one whose quoted first name holds a comma and doubled quotes, so it reads
        // as Юрий, "Юра".
        file.write(QString::fromUtf8("Last,First,Company,Home,Work,Born\r\nSmith,Ann,,1,2,3/5/1970\r\n"
                                     ",, Acme ,,,\r\nЖуков,\"Юрий, \"\"Юра\"\"\",,,,\r\n")
                       .toUtf8());
    }
    QStringList lines;
    // Drives the CSV form without showing it: fill the field list, build the menu, set the table,
    // file and folder, read the file, assign the columns and press OK. Fields names the target of
    // each column by position, and the text left on Label1 joins the result.
    const auto run = [&](TCsvImportKind Kind, int Folder, const QStringList& Fields) {
        TImportCSVForm form(Module);
        for (const TCsvImportField& field : CsvImportFields(Kind))
            form.AddField(QString::fromLatin1(field.FieldName), QString::fromLatin1(field.Caption), field.Kind);
        form.BuildFieldMenu();
        form.TargetTable = CsvImportTable(Module, Kind);
        form.FileName = csv;
        form.FolderId = Folder;
        form.ReadFile(csv, false);
        for (int column = 0; column < Fields.size(); ++column) {
            // Field numbers start at 1 for ChooseField but at 0 in Fields(), hence k - 1. An empty
            // name in the list leaves its column unassigned.
            for (int k = 1; k <= form.FieldCount(); ++k)
                if (form.Fields()[size_t(k - 1)].FieldName == Fields[column]) {
                    // ChooseField applies to the column held in ClickedColumn, so the column has
                    // to be set first.
                    form.ClickedColumn = column;
                    form.ChooseField(k);
                }
        }
        form.btnOK->click();
        lines << form.Label1->text();
    };
    // TelephoneNumbers is chosen for both the Home and the Work column; the two numbers are
    // gathered into one memo, a line for each with its heading.
    run(TCsvImportKind::Contacts, contactsTop,
        {"LastName", "FirstName", "CompanyName", "TelephoneNumbers", "TelephoneNumbers", "Birthday"});
    // The same file is read again as tasks: Last becomes the subject, First the notes and Born the
    // due date, with the three columns between left out.
    run(TCsvImportKind::Tasks, tasksTop, {"Subject", "Notes", "", "", "", "DueDate"});
    const QString vcf = dir.path() + "/cards.vcf";
    {
        QFile file(vcf);
        file.open(QIODevice::WriteOnly);
        file.write(QString::fromUtf8("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Орлова;Анна;;;\r\nFN:Анна Орлова\r\n"
                                     "TEL;TYPE=WORK,VOICE:7\r\nEND:VCARD\r\n").toUtf8());
    }
    lines << QString::number(ImportVCardContacts(Module, vcf, contactsTop).Added);
    TVelmDBQuery contacts(Module.Zentv.get());
    // Ordering by id gives the rows in the order they were added, which the test relies on when it
    // picks lines by index.
    contacts.GetSQL()->SetText("SELECT * FROM Contacts ORDER BY id");
    contacts.Open();
    for (contacts.First(); !contacts.GetEof(); contacts.Next())
        lines << contacts.GetAsWideString("FileAs") + " | " + contacts.GetAsWideString("FullName") + " | " +
                     contacts.GetWideMemo("TelephoneNumbers") + " | " +
                     contacts.GetAsWideString("PrimaryTelephoneNumber") + " | " +
                     QString::number(contacts.GetAsDateTime("Birthday")) + " | " +
                     QString::number(contacts.GetAsInteger("Folder"));
    TVelmDBQuery tasks(Module.Zentv.get());
    tasks.GetSQL()->SetText("SELECT * FROM TaskEvents ORDER BY id");
    tasks.Open();
    for (tasks.First(); !tasks.GetEof(); tasks.Next())
        lines << tasks.GetAsWideString("Subject") + " | " + tasks.GetWideMemo("Notes") + " | " +
                     tasks.GetAsWideString("Status") + " | " + QString::number(tasks.GetAsDateTime("DueDate")) + " | " +
                     QString::number(tasks.GetAsInteger("FontSize"));
    return lines;
}

// ASSERT_TRUE can stand only in a function returning void, and it leaves this function alone, so
// the calling scenario goes on after a failure. The file is closed on return, before another
// program or the import reads it.
void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// A single message, a mailbox, a folder file and an older notes file
// through the import page's Start; the rows they leave.
QStringList mailAndNotesScenario(Tdm& Module)
{
    Module.UserSignedIn = true;
    Module.CurrentUser.IsAdministrator = true;
    const int mailTop = Module.AddFolder(0, 1300, QString(), 0, 0, 0, "Mail");
    const int inbox = Module.AddFolder(mailTop, 1301, QString(), 1, 0, 0, "Imported");
    const int notesTop = Module.AddFolder(0, 200, QString(), 0, 0, 0, "Notes");
    const int notebook = Module.AddFolder(notesTop, 201, QString(), 1, 0, 0, "Older notes");
    QTemporaryDir dir;
    writeFile(dir.path() + "/one.eml", "From: a@example.org\r\nSubject: One\r\n\r\n.dot line\r\n");
    // Two messages with bare LF line ends. The line ">From kept" is quoted, and the blank line
    // ahead of the second separator does not belong to the first message.
    writeFile(dir.path() + "/box.mbx", "From a@example.org Thu Dec 10 12:00:00 2026\nSubject: Two\n\nbody\n>From kept\n\n"
                                       "From b@example.org Thu Dec 10 12:00:01 2026\nSubject: Three\n\nlast\n");
    // In the raw string the \r\n stay as JSON escapes, so the Python script turns them into line
    // ends when it reads the layout.
    writeFile(dir.path() + "/layout.json", R"({"messages": [{"text": "Subject: Four\r\n\r\nfour\r\n"},
                                                              {"text": "Subject: Five\r\n\r\nfive\r\n"}]})");
    EXPECT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/sections/mail/dbx/testdata/makedbx.py",
                          (dir.path() + "/folder.dbx").toStdString(), (dir.path() + "/layout.json").toStdString()})
                  .exitCode,
              0);
    // Deep jumps from level 1 to level 4, so no entry exists at the levels between; it is expected
    // to land under Page, the nearest entry above it.
    writeFile(dir.path() + "/book.json", R"({"version": "3.0", "notes": [
        {"level": 0, "kind": 0, "title": "Book", "id": 1},
        {"level": 1, "kind": 2, "title": "Page", "id": 2, "content_text": "-8 page", "password": "p"},
        {"level": 4, "kind": 2, "title": "Deep", "id": 3, "compress": true, "content_kind": 25, "content_text": "-8 deep"}]})");
    EXPECT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book",
                          (dir.path() + "/book.plx").toStdString(), "--layout", (dir.path() + "/book.json").toStdString()})
                  .exitCode,
              0);
    QStringList lines;
    QStringList told;
    // While this object lives, message dialogs go to the lambda, which keeps their text and
    // answers 1, so the import does not wait for a user. The texts join the lines, and both
    // engines must therefore say the same.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        told << Dialog.MessageLabel->text();
        return 1;
    });
    // Step 47 takes the three mail files into the inbox and step 49 the notes file into the
    // notebook. A new form per file keeps the counts of one import from reaching the next.
    for (const auto& [step, name, folder] : {std::tuple{47, "one.eml", inbox}, std::tuple{47, "box.mbx", inbox},
                                             std::tuple{47, "folder.dbx", inbox}, std::tuple{49, "book.plx", notebook}}) {
        TImportExportForm form(Module);
        form.ShowStep(step);
        form.edFile->setText(dir.path() + "/" + name);
        form.eb_ItemFolder->setProperty("Tag", folder);
        form.velmButton2->click();
        lines << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(form.CurrentStep).arg(form.LastImportCount);
    }
    lines << told;
    TVelmDBQuery list(Module.Zentv.get());
    list.GetSQL()->SetText("SELECT id, Subject FROM EmailList WHERE FolderId = " + std::to_string(inbox) + " ORDER BY id");
    list.Open();
    // The ids are collected first and the bodies fetched in a second loop, so StoredMessageBytes
    // does not run while the query is being walked.
    std::vector<std::pair<int, QString>> messages;
    for (list.First(); !list.GetEof(); list.Next())
        messages.emplace_back(list.GetAsInteger("id"), list.GetAsWideString("Subject"));
    // Hex shows the stored bytes exactly: a lost CR or an added line end changes the line, and no
    // line break from a message can upset the joined text.
    for (const auto& [id, subject] : messages)
        lines << subject + " | " + QString::fromLatin1(mail::StoredMessageBytes(Module, id).toHex());
    TVelmDBQuery count(Module.Zentv.get());
    count.GetSQL()->SetText("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(inbox));
    count.Open();
    lines << QString::number(count.GetAsInteger("NumOfItems"));
    TVelmDBQuery notes(Module.Zentv.get());
    // The self join puts the parent's name beside each folder. The test on id leaves out the
    // notebook itself and keeps what was created after it, that is, the imported notes.
    notes.GetSQL()->SetText("SELECT f.Name, p.Name AS Parent, f.FolderType FROM Folders f, Folders p WHERE p.id = f.ParentId "
                            "AND f.FolderType IN (201, 202) AND f.id > " + std::to_string(notebook) + " ORDER BY f.id");
    notes.Open();
    for (notes.First(); !notes.GetEof(); notes.Next())
        lines << notes.GetAsWideString("Name") + " < " + notes.GetAsWideString("Parent") + " " +
                     QString::number(notes.GetAsInteger("FolderType"));
    return lines;
}

// Runs the mail and notes scenario on both engines, compares the two results as a whole, then
// checks the local one against known values, so that two equal but wrong results also fail.
TEST(ImportExportMySql, TheSameMailAndNotesFromFilesOnBothEngines)
{
    QStringList local, server;
    RunOnBothEngines(mailAndNotesScenario, local, server);
    EXPECT_EQ(local.join('\n').toStdString(), server.join('\n').toStdString());
    ASSERT_GE(local.size(), 4);
    // Each line holds the file name, the wizard step reached and the number imported.
    EXPECT_EQ(local.mid(0, 4), (QStringList{"one.eml 1 1", "box.mbx 1 2", "folder.dbx 1 2", "book.plx 1 3"}));
    EXPECT_TRUE(local.contains("One | " + QString::fromLatin1(QByteArray("From: a@example.org\r\nSubject: One\r\n\r\n.dot line\r\n").toHex())));
    // The quoted "From " line reads back with its quote taken off (mboxrd).
    EXPECT_TRUE(local.contains("Two | " + QString::fromLatin1(QByteArray("Subject: Two\n\nbody\nFrom kept\n").toHex())));
    // contains() on a string list matches a whole line, so this finds the folder's item count: 1
    // from one.eml, 2 from box.mbx and 2 from folder.dbx.
    EXPECT_TRUE(local.contains("5"));
    EXPECT_TRUE(local.contains("Deep < Page 202")) << local.join('\n').toStdString();
}

// Compares the imported contacts and tasks of both engines, then checks the local lines by
// position, as importScenario orders them.
TEST(ImportExportMySql, TheSameImportedRowsOnBothEngines)
{
    QStringList local, server;
    RunOnBothEngines(importScenario, local, server);
    EXPECT_EQ(local.join('\n').toStdString(), server.join('\n').toStdString());
    // Three report lines (two form labels and the vCard count), four contacts (three from CSV and
    // one vCard) and three tasks. This must be an ASSERT, since the checks below index into the
    // list.
    ASSERT_EQ(local.size(), 3 + 4 + 3) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], "Added 3 records");
    // 3/5/1970 is read month first, as 5 March. The folder id is not known outside the scenario,
    // so the last part is taken from the line itself.
    EXPECT_EQ(local[3], "Smith Ann | Ann Smith | Home\t1\r\nWork\t2\r\n | 1 | " +
                            QString::number(EncodeDate(1970, 3, 5)) + " | " + local[3].section(" | ", 5));
    // With no name given, FileAs falls back to the company, with the blanks around " Acme "
    // removed.
    EXPECT_EQ(local[4].left(7), "Acme | ");
    EXPECT_TRUE(local[5].startsWith(QString::fromUtf8("Жуков Юрий, \"Юра\" | Юрий, \"Юра\" Жуков")));
    // No sort string: the family name and the given name.
    EXPECT_TRUE(local[6].startsWith(QString::fromUtf8("Орлова Анна | Анна Орлова | Work Voice Number\t7\r\n")))
        << local[6].toStdString();
}

// Compares the exports of both engines. The lines run: count 3 and three contacts at 0 to 3, count
// 2 and two contacts at 4 to 6, the message count at 7, then the mbox text and the wizard's three
// closing lines.
TEST(ImportExportMySql, TheSameFilesFromBothEngines)
{
    QStringList local, server;
    RunOnBothEngines(exportScenario, local, server);
    EXPECT_EQ(local, server);
    ASSERT_GE(local.size(), 9);
    EXPECT_EQ(local[0], "3");
    EXPECT_EQ(local[4], "2");
    EXPECT_TRUE(local.contains(QString::fromUtf8("Борис / Переделкино"))) << local.join('\n').toStdString();
    EXPECT_EQ(local[7], "2");
    EXPECT_TRUE(local.contains(">From here on."));
    // The finished page, 2 contacts exported, and 3 line ends in the file, one of them the
    // header's.
    EXPECT_EQ(local.mid(local.size() - 3), (QStringList{"tsImportFinished", "2", "3"}));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name while QApplication is constructed, so it must be set before;
    // offscreen lets the forms run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    // The engine has to run before the first test opens a database and is stopped after the last
    // one; the result is held so that the stop comes before the return.
    ruv::StartDatabaseEngine();
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}
