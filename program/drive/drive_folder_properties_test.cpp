// Folder properties and the types editor in the real program: a notes
// folder restyled and renamed through its window's "Properties..." and a
// task type added through the Tools command, with screenshots of both
// windows, the rows read back with ztsql after the program ended.
#include "program/drive/drive_test_support.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs ztsql on File and returns what it printed. A non-zero exit is recorded with EXPECT, so the
// caller still gets the output and its own comparison fails beside it.
std::string propertiesZtsql(const QString& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << Sql;
    return result.output;
}

TEST(DriveFolderProperties, RestylesAFolderAndAddsATaskType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString office = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(office));

    // Order matters in this script: "properties" and "types" just queue their steps, so each has
    // to come before the action that opens its window. "tab 1" precedes "shot" so that the picture
    // shows that page.
    const TDriveRun run = RunDrive(home,
                                   "file " + office +
                                       "\naction actOpenDatabase\nsection 4\nnewfolder Alpha\n"
                                       "properties name Projects; author Ann; lines both; background solid; tab 1; "
                                       "shot drive-folder-properties; save\n"
                                       "sectionaction actNavProperties\n"
                                       "types add; rename Review; shot drive-types-editor; save\n"
                                       "action actTaskTypes\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    const QStringList folders = run.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 1) << run.Lines.join("\n").toStdString();
    // "FOLDER " is seven characters long; what follows it is the new folder's id, which the query
    // below uses.
    const std::string id = folders[0].mid(7).toStdString();
    // The line is printed before the queued steps run, so it still carries the old name Alpha.
    EXPECT_EQ(run.LinesStartingWith("PROPERTIES "), QStringList{"PROPERTIES Alpha|Notes Folder|name=1|save=1"});
    const QStringList types = run.LinesStartingWith("TYPES ");
    // One line comes when the editor shows, the other after its last step.
    ASSERT_EQ(types.size(), 2) << run.Lines.join("\n").toStdString();
    EXPECT_TRUE(types[0].startsWith("TYPES Zentavo - Task Types|"));
    EXPECT_TRUE(types[1].startsWith("TYPES saved|"));
    // Review ends the list after a comma, or stands alone if there were no types before.
    EXPECT_TRUE(types[1].endsWith(",Review") || types[1] == "TYPES saved|Review");
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 2);

    EXPECT_EQ(propertiesZtsql(office, "SELECT Name, Author, flag2 FROM Folders WHERE id = " + id),
              "Name\tAuthor\tflag2\nProjects\tAnn\t30\n");
    EXPECT_EQ(propertiesZtsql(office, "SELECT COUNT(*) AS n FROM TaskTypes WHERE Name = 'Review'"), "n\n1\n");
}

} // namespace
