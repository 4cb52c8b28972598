// The user's copy of the shipped sample database: made once, owner-only,
// with its index; kept as the user left it; a failure says so and leaves no
// half copy behind.
#include "app/datamodule/sample_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

QByteArray readFile(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program folder's System folder with the shipped sample and its index,
// and the place of the user's copy, below Root.
struct TSampleLayout {
    explicit TSampleLayout(const QString& Root)
        : Root(Root), Shipped(Root + QStringLiteral("/System/") + SampleDatabaseFileName()),
          Target(Root + QStringLiteral("/user/Data Files/") + SampleDatabaseFileName()),
          TargetIndex(Root + QStringLiteral("/user/Data Files/Zentavo Sample Database.zt3si"))
    {
        QDir().mkpath(Root + QStringLiteral("/System"));
        EXPECT_TRUE(writeFile(Shipped, "shipped database"));
        EXPECT_TRUE(writeFile(Root + QStringLiteral("/System/Zentavo Sample Database.zt3si"), "shipped index"));
        QFile::setPermissions(Shipped, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    QString Root, Shipped, Target, TargetIndex;
};

TEST(SampleDatabaseCopy, TheFirstOpeningCopiesTheDatabaseAndItsIndexForTheOwnerOnly)
{
    QTemporaryDir dir;
    const TSampleLayout layout(dir.path());
    QString error;
    ASSERT_TRUE(CopySampleDatabase(layout.Shipped, layout.Target, error)) << error.toStdString();
    EXPECT_EQ(readFile(layout.Target), "shipped database");
    EXPECT_EQ(readFile(layout.TargetIndex), "shipped index");
    for (const QString& file : {layout.Target, layout.TargetIndex})
        EXPECT_EQ(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(layout.Target + QStringLiteral(".copying")));
}

TEST(SampleDatabaseCopy, TheUsersCopyIsKeptAsTheyLeftItAndTheShippedFileIsUntouched)
{
    QTemporaryDir dir;
    const TSampleLayout layout(dir.path());
    QString error;
    ASSERT_TRUE(CopySampleDatabase(layout.Shipped, layout.Target, error));
    ASSERT_TRUE(writeFile(layout.Target, "the user's changes"));
    ASSERT_TRUE(writeFile(layout.TargetIndex, "the user's index"));
    ASSERT_TRUE(CopySampleDatabase(layout.Shipped, layout.Target, error));
    EXPECT_EQ(readFile(layout.Target), "the user's changes");
    EXPECT_EQ(readFile(layout.TargetIndex), "the user's index");
    EXPECT_EQ(readFile(layout.Shipped), "shipped database");
}

TEST(SampleDatabaseCopy, AFailedCopySaysWhyAndLeavesNothingBehind)
{
    struct Case {
        const char* Name;
        void (*Arrange)(const TSampleLayout&);
        const char* Message;
    };
    const Case cases[] = {
        {"not installed", [](const TSampleLayout& Layout) { QFile::remove(Layout.Shipped); },
         "The sample database is not installed with this copy of Zentavo"},
        // A file where the data folder should be: the folder cannot be made.
        {"folder blocked", [](const TSampleLayout& Layout) { writeFile(Layout.Root + QStringLiteral("/user"), "x"); },
         "The sample database could not be copied to your data folder"},
        // A folder where the index should go: the copy cannot take its name.
        {"index name taken", [](const TSampleLayout& Layout) { QDir().mkpath(Layout.TargetIndex); },
         "The sample database could not be copied to your data folder"},
        // A folder where the database's temporary copy should go.
        {"database copy blocked",
         [](const TSampleLayout& Layout) { QDir().mkpath(Layout.Target + QStringLiteral(".copying/x")); },
         "The sample database could not be copied to your data folder"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        QTemporaryDir dir;
        const TSampleLayout layout(dir.path());
        test.Arrange(layout);
        QString error;
        EXPECT_FALSE(CopySampleDatabase(layout.Shipped, layout.Target, error));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(test.Message))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(layout.Target));
    }
}

// The sample's dates move by the days from the day it was made to the
// opening, whatever the time of day.
TEST(SampleDatabaseDates, TheShiftIsTheDaysFromTheDayTheSampleWasMade)
{
    struct TCase {
        int Year, Month, Day, Shift;
    };
    const TCase cases[] = {{2027, 1, 4, 0},    {2027, 1, 3, -1},   {2027, 1, 8, 4},
                           {2026, 12, 25, -10}, {2027, 6, 16, 163}, {2030, 2, 28, 1151}};
    for (const TCase& c : cases)
        for (const double time : {0.0, 0.5, 0.999}) {
            EXPECT_EQ(SampleDateShift(EncodeDate(c.Year, c.Month, c.Day) + time), c.Shift)
                << c.Year << "-" << c.Month << "-" << c.Day << " " << time;
        }
}

} // namespace
