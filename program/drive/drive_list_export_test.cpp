// The list export through the program: the tasks window's "Export List of
// Tasks..." with the save dialog answered, a sub-task hidden in a collapsed
// row and subjects with quotes, a comma and Cyrillic letters (typed in the
// task editor: the driver's key typing knows ASCII only), the file read back by
// Python's csv module; and the folder remembered in the settings file.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DriveListExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + "/office.zt3";
        ASSERT_TRUE(CopyDriveTemplate(file));
        home = dir.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home));
    }
    QTemporaryDir dir;
    QString file, home;
};

// The rows of File as Python's csv module reads it ("utf-8-sig"), one line
// each, fields joined by " | ".
QString pythonRows(const QString& File, const QString& Delimiter)
{
    TestTempDir scratch;
    const std::string script = scratch.file("rows.py");
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "    for row in csv.reader(f, delimiter=sys.argv[2]):\n"
                             "        sys.stdout.buffer.write((' | '.join(row) + '\\n').encode('utf-8'))\n";
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", script, File.toStdString(), Delimiter.toStdString()});
    EXPECT_EQ(result.exitCode, 0);
    return QString::fromUtf8(result.output.c_str());
}

TEST_F(DriveListExport, TheTasksListIsExportedWithItsCollapsedRows)
{
    const QString exported = dir.path() + "/out/tasks list.csv";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/out"));
    const TDriveRun run = RunDrive(home,
                                   "section 3\nnewfolder Work\n"
                                   "tasks group hierarchy\n"
                                   "tasks todo \"say \"hi\" to Bob\"\n"
                                   "task new\ntask set Subject Привет, мир\ntask save\n"
                                   "task new\ntask set Subject child, one\ntask set ParentID 2\ntask save\n"
                                   "tasks collapse\n"
                                   "tasks list\n"
                                   "tasks export " + exported + "\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").isEmpty()) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("FILE: "), QStringList{"FILE: Velm Zentavo  - Export List as...|" + exported});
    // The collapsed sub-task is not on the screen but is in the file.
    EXPECT_FALSE(run.Lines.join('\n').contains(QStringLiteral("child, one")));

    QFile csv(exported);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"")) << bytes.left(40).toStdString();
    // The tasks list shows its texts with a trailing blank; the file has
    // the values without it.
    EXPECT_TRUE(bytes.contains("\"say \"\"hi\"\" to Bob\"")) << bytes.toStdString();
    const QStringList rows = pythonRows(exported, ",").split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 4) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains("Subject")) << rows[0].toStdString();
    QStringList subjects;
    for (const QString& row : rows.mid(1))
        for (const char* subject : {"say \"hi\" to Bob", "Привет, мир", "child, one"})
            if (row.split(" | ").contains(QString::fromUtf8(subject)))
                subjects << QString::fromUtf8(subject);
    // In tree order: the sub-task under its parent; the two tasks due on
    // the same day in the order they were made.
    EXPECT_EQ(subjects, (QStringList{"say \"hi\" to Bob", "Привет, мир", "child, one"})) << rows.join('\n').toStdString();

    QFile settings(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(settings.readAll()).contains("LastExportCSVListPath=" + dir.path() + "/out"));
}

}  // namespace
