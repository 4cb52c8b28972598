// The calendar's Links tab through the program: an appointment linked to a
// contact and a note lists both by name, a file dragged from the desktop
// onto the list becomes a link of kind 60000 (read back by ztsql), and the
// tab's caption counts the links.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Works on a throwaway copy of the default database: SQL seeds a contact and a note, their ids are
// read back and pasted into a single scripted run, and the checks then cover both the lines the
// run printed and the rows it stored. The seeding has to come first because the script text is
// built from those ids.
TEST(DriveCalendarLinks, AnAppointmentsContactNoteAndDroppedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/links.zt3";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file));
    // QFile::copy carries over the source's permissions, so a read-only template would make the
    // inserts below fail.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    const QString plan = dir.path() + "/Plan.doc";
    {
        // The inner scope closes the file, so its contents are flushed before the program runs.
        QFile doc(plan);
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write("plan");
    }
    DriveSql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('Fox, Ada', 1)");
    DriveSql(file, "INSERT INTO Folders (Name, FolderType, ParentId) VALUES ('Meeting notes', 202, 0)");
    auto lastId = [&](const std::string& Sql) {
        return QString::fromStdString(RunProgram({ZT_ZTSQL, "-c", Sql, file.toStdString()}).output).split('\n').value(1).trimmed();
    };
    const QStringList values = {lastId("SELECT MAX(id) AS C FROM Contacts"),
                                lastId("SELECT MAX(id) AS N FROM Folders WHERE Name = 'Meeting notes'")};
    ASSERT_FALSE(values[0].isEmpty());
    ASSERT_FALSE(values[1].isEmpty());
    // The second select comes after the links are added, so its SELECTED line reports the new
    // count.
    const TDriveRun run = RunDrive(home,
                                   "clock 2026-02-10 08:00\nfile " + file +
                                       "\naction actOpenDatabase\nsection 1\n"
                                       "calendar add \"Plan review\" 2026-02-10 09:00 09:30\n"
                                       "calendar tab links\ncalendar select \"Plan review\"\n"
                                       "links add 2000 " + values[0] + "\nlinks add 1000 " + values[1] +
                                       "\nlinks drop " + plan + "\ncalendar select \"Plan review\"\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    const QString shown = run.Lines.join("\n");
    EXPECT_TRUE(shown.contains(QRegularExpression("ROW Fox, Ada \\|"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression("ROW Meeting notes \\|"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Plan.doc"))) << shown.toStdString();
    const QStringList selected = run.LinesStartingWith("SELECTED ");
    // One line per select; the size check also guards the index below.
    ASSERT_EQ(selected.size(), 2);
    EXPECT_TRUE(selected[1].endsWith(QLatin1String("links=&Links (3)"))) << selected[1].toStdString();
    const ProgramResult kinds = RunProgram({ZT_ZTSQL, "-c", "SELECT ToIdType FROM Links ORDER BY id", file.toStdString()});
    // Ordering by id lists the kinds as they were added: contact, note, file.
    EXPECT_EQ(kinds.output, "ToIdType\n2000\n1000\n60000\n") << kinds.output;
}

}  // namespace
