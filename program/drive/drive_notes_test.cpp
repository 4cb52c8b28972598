// The notes section tried as a new user would: a database made with "Create
// Database...", the notes window by section code, a notebook and a note
// added in its tree, two paragraphs typed with a bold word, the note written
// as another node is selected, and the same tree and document after closing
// the window and after a second run. What was written is read back with
// ztsql, and the stored body with Python's xml.etree and the project's own
// independent reader (read_rvxml.py).
#include "program/drive/drive_test_support.h"

#include "app/users/password_forms.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "base/dataset/streams.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString notesZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The single value of a one-column query (the line after the header).
QString ztsqlValue(const QString& File, const QString& Sql)
{
    const QStringList lines = notesZtsql(File, Sql).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.size() >= 2 ? lines[1] : QString();
}

// ztsql writes CR, LF, tab and backslash inside a value as escapes.
QByteArray notesUnescaped(const QString& Value)
{
    QByteArray out;
    const QByteArray in = Value.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char next = in[++i];
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

QStringList notesWithPrefix(const TDriveRun& Run, const QString& Prefix)
{
    QStringList lines;
    for (const QString& line : Run.Lines)
        if (line.startsWith(Prefix))
            lines << line;
    return lines;
}

QStringList notesTreeLines(const TDriveRun& Run) { return notesWithPrefix(Run, QString()).filter(QStringLiteral(" [id ")); }

// The DUMP lines from the Index-th "notes dump" on (each dump starts with
// its text-style 0 line).
QStringList notesDumpAt(const TDriveRun& Run, int Index)
{
    QStringList dumps;
    for (const QString& line : notesWithPrefix(Run, QStringLiteral("DUMP "))) {
        if (line.startsWith(QStringLiteral("DUMP text-style 0 ")))
            dumps << QString();
        if (!dumps.isEmpty())
            dumps.last() += line + QLatin1Char('\n');
    }
    return Index < dumps.size() ? dumps[Index].split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

TEST(DriveNotes, ANewUsersNoteIsWrittenWhenLeftAndReadBackAfterClosingAndAfterARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/trips.zt3";

    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/trips\naction actCreateDatabase\n"
                                     "section 4\n"
                                     "notes add-notebook Trips\nnotes add-note Olso\nnotes rename Oslo\n"
                                     "notes edit\ntype Harbour walk in the morning\nkey Return\n"
                                     "type The ferry to \nkey Ctrl+B\ntype Bygdoy\nkey Ctrl+B\ntype  was best.\n"
                                     "notes text\ntree\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(notesWithPrefix(first, "SECTION "), QStringList{"SECTION current=4 window=TNotesAndJournalsForm"});
    const QStringList added = notesWithPrefix(first, "NOTES added ");
    ASSERT_EQ(added.size(), 2);
    const QString trips = added[0].mid(12), oslo = added[1].mid(12);
    EXPECT_EQ(notesWithPrefix(first, "NOTES renamed "), QStringList{"NOTES renamed " + oslo});
    const QStringList tree = notesTreeLines(first);
    ASSERT_EQ(tree.size(), 3) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree[0].startsWith("Notes [id ")) << tree[0].toStdString();
    const QString root = tree[0].section("[id ", 1).section(']', 0, 0);
    EXPECT_EQ(tree[1], "  Trips [id " + trips + "] [type 201]");
    EXPECT_EQ(tree[2], "    Oslo [id " + oslo + "] [type 202]");
    EXPECT_EQ(notesWithPrefix(first, "TEXT "),
              (QStringList{"TEXT Harbour walk in the morning", "TEXT The ferry to Bygdoy was best."}));
    // The run ended with the note still open: written as the window closed.
    EXPECT_EQ(ztsqlValue(file, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType=200"), "1");

    // Selecting another node writes the note before that node shows; the
    // window closed and opened again, and a second run, show the same.
    const QString again = "section 4\nselect " + oslo + "\nnotes edit\nkey Ctrl+End\ntype  Again.\nselect " + root + "\nselect " + oslo +
                          "\nnotes dump\nclose-section\nsection 4\ntree\nselect " + oslo + "\nnotes dump\nquit\n";
    const TDriveRun second = RunDrive(home, again, {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(notesTreeLines(second), tree);
    const QStringList dump = notesDumpAt(second, 0);
    ASSERT_FALSE(dump.isEmpty());
    EXPECT_EQ(notesDumpAt(second, 1), dump);
    EXPECT_TRUE(dump.join('\n').contains("text=\"Bygdoy\"")) << dump.join('\n').toStdString();
    EXPECT_TRUE(dump.join('\n').contains("Again.")) << dump.join('\n').toStdString();
    const TDriveRun third = RunDrive(home, "section 4\ntree\nselect " + oslo + "\nnotes dump\nquit\n", {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.ErrorOutput.toStdString();
    EXPECT_EQ(notesTreeLines(third), tree);
    EXPECT_EQ(notesDumpAt(third, 0), dump);
    EXPECT_EQ(ztsqlValue(file, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType=200"), "1");

    // The rows as written: the folder stamped, LastIndexTime day 0, the
    // size the byte count of the body.
    EXPECT_EQ(ztsqlValue(file, "SELECT LastIndexTime FROM Folders WHERE id=" + oslo), "12/30/1899");
    EXPECT_FALSE(ztsqlValue(file, "SELECT ModifiedDate FROM Folders WHERE id=" + oslo).isEmpty());
    const QByteArray body = notesUnescaped(ztsqlValue(file, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + oslo));
    EXPECT_EQ(ztsqlValue(file, "SELECT DocumentSize FROM NoteProperties WHERE NoteId=" + oslo),
              QString::number(body.size()));
    const QString bodyFile = dir.path() + "/oslo.xml";
    {
        QFile out(bodyFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(body);
    }
    const QString check = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "assert data.startswith(b'<?xml version=\"1.0\" encoding=\"windows-1250\"?>\\r\\n'), data[:60]\n"
        "assert all(b < 128 for b in data), 'not ASCII'\n"
        "assert b'\\n' not in data.replace(b'\\r\\n', b''), 'a bare line end'\n"
        "root = ET.fromstring(data)\n"
        "assert root.tag == 'rvxml', root.tag\n"
        "bold = [i for i, s in enumerate(root.iter('textstyle')) if s.get('bold') == '1']\n"
        "runs = [t for t in root.iter('text') if t.get('text') == 'Bygdoy']\n"
        "assert runs and int(runs[0].get('style', '0')) in bold, 'Bygdoy is not bold'\n"
        "print('ok')\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), check, bodyFile});
    python.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "ok")
        << python.readAllStandardError().toStdString();
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZT_SOURCE_DIR "/platform/richtext/xml/testdata/read_rvxml.py"), bodyFile});
    reader.waitForFinished(60000);
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    EXPECT_EQ(read.value("text").toString(),
              "Harbour walk in the morning\r\nThe ferry to Bygdoy was best. Again.");
}

// A user row written the way the resource editor stores one: a password
// hash, a status, the permission block and the folders the user may see.
void addUser(const QString& File, const QString& Name, int Status, const std::string& Hash,
             const QByteArray& Permissions, const QList<int>& Folders)
{
    ruv::StartDatabaseEngine();
    {
        TVelmDB db("Users");
        db.UseLocalEngine("Users");
        db.SetDatabaseFileName(File.toStdString());
        db.SetConnected(true);
        TVelmDBTable resources(&db, false, "Resources");
        resources.CreateLocalTable();
        resources.SetActive(true);
        resources.Append();
        resources.SetAsWideString("Username", Name);
        resources.SetAsWideString("Caption", Name);
        resources.SetAsWideString("Password", QString::fromStdString(Hash));
        resources.SetAsInteger("Status", Status);
        const QByteArray folders = users::WriteFolderList(Folders);
        for (const auto& [field, bytes] : {std::pair{"ItemSettings", Permissions}, std::pair{"FolderSettings", folders}}) {
            std::unique_ptr<TStream> stream = resources.CreateBlobStream(field, TBlobStreamMode::bmWrite);
            stream->Write(bytes.constData(), bytes.size());
            resources.StoreBlobStream(field, stream.get());
        }
        resources.Post();
        resources.SetActive(false);
        db.SetConnected(false);
    }
    ruv::StopDatabaseEngine();
}

// A long notebook through the program: the window opens on the notes top
// folder, and its overview lists the notebooks and notes below it in the
// order ztsql reads them by "order" and id, the other children left out.
TEST(DriveNotes, ALongNotebooksOverviewListsItsChildrenInTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/long.zt3";
    const TDriveRun made = RunDrive(
        home, "file " + dir.path() + "/long\naction actCreateDatabase\nsection 4\nquit\n", {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString();
    const QString top = ztsqlValue(file, "SELECT id FROM Folders WHERE FolderType=200");
    ASSERT_FALSE(top.isEmpty());
    const int types[] = {202, 202, 201, 202, 5900, 202, 301, 202};
    QString values;
    for (int n = 0; n < 700; ++n)
        values += QStringLiteral("%1(%2, %3, 'Child %4', %5)")
                      .arg(n ? ", " : "")
                      .arg(top)
                      .arg(types[n % 8])
                      .arg(n)
                      .arg((n * 37) % 50);
    notesZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name, \"order\") VALUES " + values);
    QStringList expected;
    const QStringList rows =
        notesZtsql(file, "SELECT id, Name FROM Folders WHERE ParentId=" + top +
                             " AND (FolderType=201 OR FolderType=202) ORDER BY \"order\", id")
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < rows.size(); ++i)
        expected << "CELL " + QString(rows[i]).replace(QLatin1Char('\t'), QLatin1Char(' '));
    // The 525 notebooks and notes added, beside what a new database holds.
    ASSERT_GE(expected.size(), 525);

    const TDriveRun shown = RunDrive(home, "section 4\nnotes cells\nquit\n", {"-nosplash"});
    ASSERT_EQ(shown.ExitCode, 0) << shown.Lines.join('\n').toStdString() << shown.ErrorOutput.toStdString();
    EXPECT_EQ(notesWithPrefix(shown, "CELLS "), QStringList{QStringLiteral("CELLS %1").arg(expected.size())});
    EXPECT_EQ(notesWithPrefix(shown, "CELL ").join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(DriveNotes, AUserWithoutTheRightToEditNotesSignsInAndSeesThemReadOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/office.zt3";
    const TDriveRun made = RunDrive(home,
                                    "file " + dir.path() + "/office\naction actCreateDatabase\nsection 4\n"
                                    "notes add-notebook Trips\nnotes add-note Oslo\nnotes edit\ntype Harbour walk\nquit\n",
                                    {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString();
    const QStringList added = notesWithPrefix(made, "NOTES added ");
    ASSERT_EQ(added.size(), 2);
    const int trips = added[0].mid(12).toInt(), oslo = added[1].mid(12).toInt();
    const QString before = notesZtsql(file, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + QString::number(oslo));
    ASSERT_TRUE(before.contains("Harbour walk"));

    // The database asks for sign-in; the clerk may open the notes and see
    // the notebook, but not edit notes (permission 41).
    const std::string hash = users::HashPasswordWith(ruv::TSecretText("clerk pass"), std::string(16, '\x21'), 1000);
    QByteArray clerk(users::kPermissionBlockSize, '\0');
    clerk[3 + 4] = 1;  // the notes section
    QByteArray boss(users::kPermissionBlockSize, '\0');
    users::GrantEverything(boss);
    addUser(file, "boss", 1, hash, boss, {});
    addUser(file, "clerk", 3, hash, clerk, {trips});
    notesZtsql(file, "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin')");
    ASSERT_EQ(notesZtsql(file, "SELECT Username, Status FROM Resources ORDER BY Status"), "Username\tStatus\nboss\t1\nclerk\t3\n");

    const QString osloId = QString::number(oslo);
    // A fresh home: the program starts without a database and opens it now.
    const TDriveRun run = RunDrive(dir.path() + "/clerk",
                                   "file " + file + "\naction actOpenDatabase\nsignin clerk clerk pass\nsection 4\n"
                                   "select " + osloId + "\nnotes edit\ntype XYZ\nkey Return\nnotes state\nnotes text\n"
                                   "select " + QString::number(trips) + "\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_EQ(notesWithPrefix(run, "SIGNIN "), QStringList{"SIGNIN ok"}) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(notesWithPrefix(run, "SECTION "), QStringList{"SECTION current=4 window=TNotesAndJournalsForm"});
    EXPECT_EQ(notesWithPrefix(run, "NOTES state "), QStringList{"NOTES state open=" + osloId + " modified=0 readonly=1"});
    EXPECT_EQ(notesWithPrefix(run, "TEXT "), QStringList{"TEXT Harbour walk"});
    EXPECT_EQ(notesZtsql(file, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + osloId), before);
}

TEST(DriveNotes, ANoteTheReadOnlyDatabaseDoesNotTakeNeverKeepsTheProgramFromClosing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/trips.zt3";
    const TDriveRun made = RunDrive(home,
                                    "file " + dir.path() + "/trips\naction actCreateDatabase\nsection 4\n"
                                    "notes add-notebook Trips\nnotes add-note Oslo\nnotes edit\ntype Harbour walk\nquit\n",
                                    {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString();
    const QStringList added = notesWithPrefix(made, "NOTES added ");
    ASSERT_EQ(added.size(), 2);
    const QString oslo = added[1].mid(12);
    const QString before = notesZtsql(file, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + oslo);
    ASSERT_TRUE(before.contains("Harbour walk"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    const QString edit = "file " + file + "\naction actOpenDatabase\nsection 4\nselect " + oslo +
                         "\nnotes edit\nkey Ctrl+End\ntype  at dawn\n";
    const QString question = "DIALOG: Velm Zentavo  - Error|The note could not be saved.";
    // Each quit answers the exit question first (6), then the note's.
    // Cancel stays in the window with the changes; "Close Without Saving"
    // then lets the program end.
    const TDriveRun stay = RunDrive(
        home, edit + "answer 6\nanswer 2\nquit\nnotes state\nnotes text\nanswer 6\nanswer 7\nquit\n", {"-nosplash"});
    ASSERT_EQ(stay.ExitCode, 0) << stay.Lines.join('\n').toStdString() << stay.ErrorOutput.toStdString();
    const QStringList asked = notesWithPrefix(stay, question);
    EXPECT_EQ(asked.size(), 2) << stay.Lines.join('\n').toStdString();
    for (const QString& line : asked)
        EXPECT_TRUE(line.contains("read-only")) << line.toStdString();
    EXPECT_EQ(notesWithPrefix(stay, "NOTES state "), QStringList{"NOTES state open=" + oslo + " modified=1 readonly=0"});
    EXPECT_EQ(notesWithPrefix(stay, "TEXT "), QStringList{"TEXT Harbour walk at dawn"});

    // "Save to a File..." keeps the text in a note file and closes.
    const QString kept = dir.path() + "/kept.ztn";
    const TDriveRun saved = RunDrive(home, edit + "answer 6\nanswer 6\nfile " + kept + "\nquit\n", {"-nosplash"});
    ASSERT_EQ(saved.ExitCode, 0) << saved.Lines.join('\n').toStdString() << saved.ErrorOutput.toStdString();
    EXPECT_EQ(notesWithPrefix(saved, question).size(), 1) << saved.Lines.join('\n').toStdString();
    QFile note(kept);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << saved.Lines.join('\n').toStdString();
    // The note file holds its text as UTF-16.
    const QString text = "Harbour walk at dawn";
    EXPECT_TRUE(note.readAll().contains(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));

    // A file dialog cancelled keeps the window: nothing is lost unasked.
    const TDriveRun cancelled =
        RunDrive(home, edit + "answer 6\nanswer 6\nfile cancel\nquit\nnotes state\nanswer 6\nanswer 7\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(cancelled.ExitCode, 0) << cancelled.Lines.join('\n').toStdString();
    EXPECT_EQ(notesWithPrefix(cancelled, "NOTES state "),
              QStringList{"NOTES state open=" + oslo + " modified=1 readonly=0"});
    EXPECT_EQ(notesZtsql(file, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + oslo), before);
}

} // namespace
