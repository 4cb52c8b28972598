// The Files Explorer through the running program: F10 opens it on a folder
// of sample files, a file is linked to a contact chosen in the "Choose an
// item" dialog (twice: one FileLinkProperties row), the links tab lists the
// contact, a database file opens without a question, and the folder, view,
// order and splitters come back after the program starts again.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// DriveSql's text starts with a line that is not a row, so callers skip it: section('\n', 1, 1)
// takes the first row, and section('\n', 1) takes every row, tabs between columns and a newline
// after each.
QString filesZtsql(const QString& File, const QString& Sql)
{
    return QString::fromStdString(DriveSql(File, Sql.toStdString()));
}

// Three program runs share one home folder and must stay in this order: the first creates the
// database, the second works the window on rows inserted in between, and the third shows what the
// settings kept.
TEST(DriveFiles, F10BrowsesLinksAndKeepsWhatTheUserChose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/links.zt3";
    // The blank and the umlaut are deliberate: "files folder" takes everything after its first
    // blank as the path, so such a name must arrive whole.
    const QString samples = dir.path() + "/Beispiele ö";
    QDir().mkpath(samples + "/Unterordner");
    {
        // The block closes the file, which flushes it before the program lists its size. The text
        // is 17 characters, but "Ä" takes two bytes in UTF-8, hence the "18 bytes" expected below.
        QFile note(samples + "/Notiz.txt");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("Einkaufen: Äpfel\n");
    }
    QImage picture(400, 300, QImage::Format_RGB32);
    // The same colour is counted in the screenshot further down; PNG is lossless, so it can be
    // compared exactly.
    picture.fill(QColor(20, 160, 40));
    ASSERT_TRUE(picture.save(samples + "/Wiese.png"));

    const TDriveRun first = RunDrive(home, "file " + dir.path() + "/links\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    // Copied before the inserts below, so the copy holds no contact. It also makes the fourth
    // entry of the folder.
    ASSERT_TRUE(QFile::copy(file, samples + "/Kopie.zt3"));
    filesZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 600, 'Contacts')");
    // The new id is read back because the sub folder needs it as ParentId; the two folders and the
    // contact form the path 600|Friends|Ann that "chooseitem" follows.
    const QString top = filesZtsql(file, "SELECT id FROM Folders WHERE FolderType = 600").section('\n', 1, 1);
    filesZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (" + top + ", 601, 'Friends')");
    const QString friends = filesZtsql(file, "SELECT id FROM Folders WHERE FolderType = 601").section('\n', 1, 1);
    filesZtsql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('Ann', " + friends + ")");

    // Each "chooseitem" comes before the action that opens the dialog it answers. The checks below
    // index the printed states, so a command added or removed here shifts them: "files open" gives
    // states[0], "files folder" states[1], and "list", "links" and "close" give none.
    const TDriveRun second = RunDrive(home,
                                      "files open\n"
                                      "files folder " + samples + "\n"
                                      "files list\n"
                                      "files command actAutoPreview\n"
                                      "files select Wiese.png\n"
                                      "screenshot files-explorer-drive\n"
                                      "files select Notiz.txt\n"
                                      "chooseitem 600|Friends|Ann\n"
                                      "files command actLinkFile\n"
                                      "files tab links\n"
                                      "files links\n"
                                      "chooseitem 600|Friends|Ann\n"
                                      "files command actLinkFile\n"
                                      "files command actViewDetails\n"
                                      "files sort 1 desc\n"
                                      "files splitter 260 190\n"
                                      "files close\n"
                                      "action actLaunchFilesExplorer\n"
                                      "files list\n"
                                      "files select Kopie.zt3\n"
                                      "files openitem\n"
                                      "state\n",
                                      {"-nosplash"});
    const std::string all = (second.Lines.join('\n') + "\n" + second.ErrorOutput).toStdString();
    ASSERT_EQ(second.ExitCode, 0) << all;
    const QStringList states = second.LinesStartingWith("FILESTATE ");
    ASSERT_GE(states.size(), 10u) << all;
    EXPECT_TRUE(states[1].startsWith("FILESTATE folder=" + samples + " view=4")) << states[1].toStdString();
    // The listing is printed twice, so only the first four rows are compared. The sizes of the
    // database and the picture are not fixed; they are taken from the output itself, which leaves
    // name, kind and order to be checked.
    const QStringList listed = second.LinesStartingWith("ENTRY ");
    EXPECT_EQ(listed.mid(0, 4), QStringList({"ENTRY Unterordner|folder|", "ENTRY Kopie.zt3|file|" + listed.value(1).section('|', 2),
                                             "ENTRY Notiz.txt|file|18 bytes", "ENTRY Wiese.png|file|" + listed.value(3).section('|', 2)}))
        << all;
    // states[3] follows the selection of Wiese.png: open, folder and actAutoPreview printed the
    // three before it.
    EXPECT_TRUE(states[3].contains(" preview=picture ")) << states[3].toStdString();
    EXPECT_TRUE(states[3].endsWith(" status=" + samples + "/Wiese.png")) << states[3].toStdString();

    // Linked once, then the second link is refused as a copy: one row each.
    EXPECT_EQ(second.LinesStartingWith("CHOOSEITEM ok ").size(), 2) << all;
    // This list was printed between the two link commands, so it proves only the first link; the
    // queries below cover the repeated one.
    EXPECT_EQ(second.LinesStartingWith("FILELINKS "), QStringList({"FILELINKS 1 linkid=1"})) << all;
    EXPECT_EQ(second.LinesStartingWith("FILELINK Ann"), QStringList({"FILELINK Ann"})) << all;
    // All rows after the first line are compared, so a second FileLinkProperties row would fail
    // here.
    EXPECT_EQ(filesZtsql(file, "SELECT id, LinkedFileName, ConnectionType FROM FileLinkProperties").section('\n', 1),
              "1\t" + samples + "/Notiz.txt\t60000\n");
    // The file may stand on either side of a link, so both type columns are searched.
    EXPECT_EQ(filesZtsql(file, "SELECT COUNT(*) FROM Links WHERE FromIdType = 60000 OR ToIdType = 60000").section('\n', 1, 1),
              "1");

    // Shown again from the Tools command, as it was left.
    EXPECT_TRUE(second.Lines.contains("FILES closed")) << all;
    // Index 2 is the second listing: the first listing and "FILES closed" come before it. The
    // blank in the prefix keeps FILESTATE and FILESPLITTERS lines out.
    const QString reopened = second.LinesStartingWith("FILES ").value(2);
    EXPECT_TRUE(reopened.startsWith("FILES 4 folder=" + samples)) << reopened.toStdString();
    // A database file opens as the current database, without a question.
    const QString state = second.LinesStartingWith("STATE ").value(0);
    EXPECT_TRUE(state.startsWith("STATE database=" + samples + "/Kopie.zt3")) << state.toStdString();
    for (const QString& dialog : second.LinesStartingWith("DIALOG: "))
        EXPECT_FALSE(dialog.contains("associated application")) << dialog.toStdString();

    // The picture shows the preview's green and the window's list.
    const QStringList shots = second.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1) << all;
    // "SCREENSHOT " is 11 characters long; the image's path follows it.
    const QImage shot(shots[0].mid(11));
    ASSERT_FALSE(shot.isNull());
    int green = 0;
    // Every third pixel in both directions is sampled, about one in nine, so 500 hits stand for
    // roughly 4500 green pixels.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            green += shot.pixelColor(x, y) == QColor(20, 160, 40);
    EXPECT_GT(green, 500);

    // The next start shows the same folder, view, order and splitters.
    const TDriveRun third = RunDrive(home, "files open\n", {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString();
    const QString after = third.LinesStartingWith("FILESTATE ").value(0);
    // view=3 comes from actViewDetails (it was 4 at first), and sort=1 desc=1 from "files sort 1
    // desc".
    EXPECT_TRUE(after.startsWith("FILESTATE folder=" + samples + " view=3 thumbs=146 known=0 folders=1 sort=1 desc=1"))
        << after.toStdString();
    QFile ini(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // 260 and 190 are the sizes given to "files splitter"; read after the third run, they have
    // also survived a further start and exit.
    EXPECT_TRUE(text.contains("Panel1.width=260")) << text.toStdString();
    EXPECT_TRUE(text.contains("ctlTreeview.height=190")) << text.toStdString();
}

}  // namespace
