// The task filters' file: the default filter a resource starts with, numbers
// never reused, names kept by blanks and deletions, hand-written sections of
// other kinds left out, and the file as Python's configparser reads it.
#include "sections/calendar/taskpad/task_filter_file.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises TTaskFilterFile against real files in a temporary folder that each test gets afresh.
// Some tests write through the class and check the result with Python's configparser, so that a
// mistake shared by its reader and writer would still show. Others write the bytes by hand and
// read them through the class, which covers content the class would not produce itself. Inner
// blocks end the writing object before the file is looked at, and a new object then has to take
// its values from disk.
class TaskFilterFileTest : public ::testing::Test {
protected:
    // Gives the same path on each call within a test, so that objects made one after another meet
    // the same file.
    QString path() const { return dir_.path() + QStringLiteral("/FilterSettings.ini"); }
    std::string pathText() const { return path().toStdString(); }
    // Removes the folder and the filter file in it when the fixture is destroyed at the end of the
    // test.
    QTemporaryDir dir_;
};

TEST_F(TaskFilterFileTest, AResourceStartsWithTheWeeksOpenTasks)
{
    {
        TTaskFilterFile file(path());
        EXPECT_TRUE(file.EnsureDefaultFilter(QStringLiteral("R1")));
        // The first call set "NumOfFilters" to 1, so the second finds a filter and writes nothing.
        EXPECT_FALSE(file.EnsureDefaultFilter(QStringLiteral("R1")));
    }
    EXPECT_EQ(PythonIniValue(pathText(), "R1", "NumOfFilters"), "1");
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "Section"), "1");
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "Name"), "All Open Tasks Due This Week");
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "DueDate"), "4");
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "StatusOpen"), "1");
    // Flags are stored as 1 and 0. This is the one status that DefaultFilter clears.
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "StatusClosed"), "0");
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "StatusNotStarted"), "1");
    // Only the default filter's keys are written.
    EXPECT_EQ(PythonIniValue(pathText(), "Props-1-R1", "StartDate"), "<none>");

    TTaskFilterFile file(path());
    const TTaskFilterProps filter = file.ReadFilter(1, QStringLiteral("R1"));
    // Holds although "StartDate" and others are absent from the file: ReadFilter fills them from
    // ReadDefaults, the same base DefaultFilter starts from.
    EXPECT_EQ(filter, TTaskFilterFile::DefaultFilter());
    ASSERT_EQ(file.ListFilters(QStringLiteral("R1")).size(), 1u);
}

TEST_F(TaskFilterFileTest, NumbersAreNeverReusedAndBlanksRenameNothing)
{
    TTaskFilterFile file(path());
    const QString r = QStringLiteral("R1");
    file.EnsureDefaultFilter(r);
    EXPECT_EQ(file.AddFilter(r), 2);
    file.DeleteFilter(2, r);
    // Gives 3, not 2, because deleting left "NumOfFilters" at 2.
    EXPECT_EQ(file.AddFilter(r), 3);
    EXPECT_EQ(file.NumOfFilters(r), 3);
    // Filter 2 stays with an empty name and is not listed.
    EXPECT_TRUE(file.FilterName(2, r).isEmpty());
    // The kind is still 1, so it is the empty name alone that keeps filter 2 out of the list
    // below.
    EXPECT_EQ(file.FilterKind(2, r), 1);
    std::vector<int> listed;
    for (const TTaskFilterEntry& entry : file.ListFilters(r))
        listed.push_back(entry.Number);
    EXPECT_EQ(listed, (std::vector<int>{1, 3}));
    EXPECT_EQ(file.FilterName(3, r), QStringLiteral("New Filter"));
    // Three spaces trim to nothing, so the rename is refused and the old name stands.
    EXPECT_FALSE(file.RenameFilter(3, r, QStringLiteral("   ")));
    EXPECT_EQ(file.FilterName(3, r), QStringLiteral("New Filter"));
    EXPECT_TRUE(file.RenameFilter(3, r, QStringLiteral("Overdue and this month")));
    EXPECT_EQ(file.FilterName(3, r), QStringLiteral("Overdue and this month"));
}

TEST_F(TaskFilterFileTest, HandWrittenFiltersOfOtherKindsAreNotListedAndAbsentKeysReadTheirDefaults)
{
    {
        QFile out(path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Of the four sections only the last can be listed: the first two have kinds 2 and 3, and
        // the third has no "Section" and reads as 0. The count must be 4 for the loop to reach it.
        out.write("[R2]\r\nNumOfFilters=4\r\nSelectedFilter=4\r\n"
                  "[Props-1-R2]\r\nSection=2\r\nName=Planner overlay\r\n"
                  "[Props-2-R2]\r\nSection=3\r\nName=Calendar overlay\r\n"
                  "[Props-3-R2]\r\nName=No section\r\n"
                  "[Props-4-R2]\r\nSection=1\r\nName=Urgent only\r\nPriority=4\r\nStatusOpen=0\r\n");
    }
    TTaskFilterFile file(path());
    const std::vector<TTaskFilterEntry> listed = file.ListFilters(QStringLiteral("R2"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Number, 4);
    EXPECT_EQ(listed[0].Name, QStringLiteral("Urgent only"));
    EXPECT_EQ(file.SelectedFilter(QStringLiteral("R2")), 4);

    // Only the three keys written by hand differ from the defaults; the whole struct is compared,
    // so a wrong default in any compared member would fail too.
    TTaskFilterProps expected = TTaskFilterFile::ReadDefaults();
    expected.Name = QStringLiteral("Urgent only");
    expected.Priority = 4;
    expected.StatusOpen = false;
    EXPECT_EQ(file.ReadFilter(4, QStringLiteral("R2")), expected);
    // The home page's own defaults (due and start today) do not leak in.
    EXPECT_EQ(file.ReadFilter(9, QStringLiteral("R2")).DueDate, 0);
    // Filter 9 has no section at all, so every value comes from ReadDefaults.
    EXPECT_EQ(file.ReadFilter(9, QStringLiteral("R2")).StartDate, 0);
    EXPECT_TRUE(file.ReadFilter(9, QStringLiteral("R2")).StatusClosed);
}

TEST_F(TaskFilterFileTest, AFilterWrittenWholeReadsBackInPythonAndKeepsAGreekName)
{
    // A quote and a backslash in the ResourceID check that section names reach the file unescaped,
    // as Python looks them up by the very same text.
    const QString r = QStringLiteral("R\"3\\");
    const QString greek = QStringLiteral("Εργασίες της εβδομάδας");
    {
        TTaskFilterFile file(path());
        file.EnsureDefaultFilter(r);
        // Starts from the full set of values, so WriteFilter has a value for each key, including
        // those EnsureDefaultFilter left out.
        TTaskFilterProps filter = file.ReadFilter(1, r);
        filter.Name = greek;
        filter.GenericType = 0;
        filter.GenericCategory = 7;
        filter.StatusDeferred = false;
        file.WriteFilter(1, r, filter);
        file.SetSelectedFilter(r, 1);
    }
    // Spelled out instead of calling FilterSection, so a change to the section format makes the
    // test fail.
    const std::string section = "Props-1-" + r.toStdString();
    EXPECT_EQ(PythonIniValue(pathText(), section, "Name"), greek.toStdString());
    EXPECT_EQ(PythonIniValue(pathText(), section, "GenericType"), "0");
    EXPECT_EQ(PythonIniValue(pathText(), section, "GenericCategory"), "7");
    EXPECT_EQ(PythonIniValue(pathText(), section, "StatusDeferred"), "0");
    EXPECT_EQ(PythonIniValue(pathText(), section, "IncludeSubfolders"), "0");
    EXPECT_EQ(PythonIniValue(pathText(), r.toStdString(), "SelectedFilter"), "1");
    // The keys stand in the file's order: Section, Name, the dates, ...
    const std::string order = RunProgram({"/usr/bin/python3", "-c",
                                          "import configparser,sys\n"
                                          "p=configparser.RawConfigParser(strict=False,interpolation=None)\n"
                                          "p.optionxform=str\np.read(sys.argv[1],encoding='utf-8')\n"
                                          "print(','.join(p.options(sys.argv[2])))\n",
                                          pathText(), section})
                                  .output;
    // "Section" leads because EnsureDefaultFilter wrote it and WriteFilter kept it. Setting
    // optionxform to str stops configparser from lowercasing the keys, which would break this
    // comparison.
    EXPECT_EQ(order,
              "Section,Name,DueDate,StartDate,CompletedDate,ReviewDate,CustomDate,LastActivityDate,ReminderDate,"
              "StatusOpen,StatusClosed,StatusCompleted,StatusInProgress,StatusWaitingSomeone,StatusWaitingSomething,"
              "StatusDeferred,StatusNotStarted,FolderId,IncludeSubfolders,GenericType,GenericCategory,Priority\n");
    TTaskFilterFile again(path());
    EXPECT_EQ(again.ReadFilter(1, r).Name, greek);
}

TEST_F(TaskFilterFileTest, AFileInWindows1252IsStillRead)
{
    {
        QFile out(path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Byte E9 is "é" in Windows-1252. In UTF-8 it would have to be followed by continuation
        // bytes, and the space after it is none, so the file is not valid UTF-8 and the fallback
        // must apply.
        out.write("[R4]\r\nNumOfFilters=1\r\n[Props-1-R4]\r\nSection=1\r\nName=Caf\xe9 tasks\r\n");
    }
    TTaskFilterFile file(path());
    EXPECT_EQ(file.FilterName(1, QStringLiteral("R4")), QStringLiteral("Café tasks"));
}

}  // namespace
