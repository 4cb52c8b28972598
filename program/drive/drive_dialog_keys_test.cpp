// The keys and the placement of the item editors, walked on a copy of the
// sample database as a user walks them: Save is the default button and
// Enter in a field saves (read back with ztsql), Escape after typing asks
// "Save changes?" and keeps the text on Cancel, Tab reads the window in
// order, each editor opens centred over a main window of 1200 x 800 at
// (100, 100), and an empty birth date's calendar opens on today's month.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kShippedSample = QStringLiteral(ZT_BINARY_DIR "/bin/System/Zentavo Sample Database.zt3");

class DriveDialogKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + QStringLiteral("/sample.zt3");
        ASSERT_TRUE(QFile::copy(kShippedSample, file_)) << "the build writes " << kShippedSample.toStdString();
        ASSERT_TRUE(QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ASSERT_TRUE(MakeQuietDriveHome(dir_.path() + QStringLiteral("/home"), file_));
    }
    TDriveRun run(const QString& Script)
    {
        return RunDrive(dir_.path() + QStringLiteral("/home"),
                        QStringLiteral("clock 2027-03-05 10:00\nwindow main 100 100 1200 800\n") + Script,
                        {QStringLiteral("-nosplash")});
    }
    QTemporaryDir dir_;
    QString file_;
};

QString firstLine(const TDriveRun& Run, const QString& Prefix)
{
    const QStringList lines = Run.LinesStartingWith(Prefix);
    return lines.isEmpty() ? QString() : lines.first();
}

// The words of a TABORDER line after the word.
QStringList tabStops(const TDriveRun& Run) { return firstLine(Run, QStringLiteral("TABORDER ")).split(' ').mid(1); }

struct EditorCase {
    const char* Name;
    const char* Open;       // the script lines that open the editor
    const char* Field;      // its first text field
    const char* Typed;      // what is typed there before Enter
    const char* Check;      // the SQL whose answer proves the save
    const char* Expected;   // that answer (ztsql's value line)
};

const EditorCase kEditors[] = {
    {"contact", "section 2\ncontact edit 1\n", "TeSEdit2", "Jo",
     "SELECT MiddleName FROM Contacts WHERE FirstName = 'Alex'", "Jo"},
    {"task", "section 3\ntask new\n", "edtSubject", "Buy milk",
     "SELECT COUNT(*) FROM TaskEvents WHERE Subject = 'Buy milk'", "1"},
    {"bookmark", "section 10\nbookmarks new\n", "edURL", "https://example.net/",
     "SELECT COUNT(*) FROM Bookmarks WHERE URL = 'https://example.net/'", "1"},
    {"resource", "section 13\nresource new\n", "edName", "Projector",
     "SELECT COUNT(*) FROM Resources WHERE Caption = 'Projector'", "1"},
};

std::string valueOf(const std::string& Output)
{
    const std::size_t start = Output.find('\n') + 1;
    return Output.substr(start, Output.find('\n', start) - start);
}

TEST_F(DriveDialogKeys, EnterInTheFirstFieldSavesThroughTheDefaultSaveButton)
{
    for (const EditorCase& editor : kEditors) {
        SCOPED_TRACE(editor.Name);
        const TDriveRun result = run(QString::fromLatin1(editor.Open) + QStringLiteral("window\nwindow default\n") +
                                     QStringLiteral("window focus %1\ntype %2\nkey Return\nwindow\n")
                                         .arg(QLatin1String(editor.Field), QLatin1String(editor.Typed)));
        ASSERT_EQ(result.ExitCode, 0) << result.Lines.join('\n').toStdString() << result.ErrorOutput.toStdString();
        EXPECT_EQ(firstLine(result, QStringLiteral("DEFAULT ")), QStringLiteral("DEFAULT Save"));
        // Opened centred over the main window; closed by its save.
        const QStringList windows = result.LinesStartingWith(QStringLiteral("WINDOW "));
        ASSERT_EQ(windows.size(), 2);
        EXPECT_TRUE(windows[0].contains(QStringLiteral(" centre=1 "))) << windows[0].toStdString();
        EXPECT_EQ(windows[1], QStringLiteral("WINDOW none"));
        EXPECT_TRUE(result.LinesStartingWith(QStringLiteral("DIALOG: ")).isEmpty())
            << result.Lines.join('\n').toStdString();
        EXPECT_EQ(valueOf(DriveSql(file_, editor.Check)), editor.Expected);
    }
}

TEST_F(DriveDialogKeys, EscapeAsksBeforeTypedTextIsDroppedAndCancelKeepsIt)
{
    // Unchanged: Escape closes at once. Changed: the question, Cancel keeps
    // the editor and its text; then Discard closes without saving.
    const TDriveRun result = run(QStringLiteral("section 2\ncontact edit 1\nkey Escape\nwindow\n"
                                                "contact edit 1\nwindow focus TeSEdit2\ntype Jo\n"
                                                "answer 2\nkey Escape\nwindow\nwindow default\n"
                                                "answer 7\nkey Escape\nwindow\n"));
    ASSERT_EQ(result.ExitCode, 0) << result.Lines.join('\n').toStdString();
    const QStringList dialogs = result.LinesStartingWith(QStringLiteral("DIALOG: "));
    ASSERT_EQ(dialogs.size(), 2) << dialogs.join('\n').toStdString();
    for (const QString& dialog : dialogs)
        EXPECT_TRUE(dialog.endsWith(QStringLiteral("|Save changes?"))) << dialog.toStdString();
    const QStringList windows = result.LinesStartingWith(QStringLiteral("WINDOW "));
    ASSERT_EQ(windows.size(), 3);
    EXPECT_EQ(windows[0], QStringLiteral("WINDOW none"));
    EXPECT_TRUE(windows[1].contains(QStringLiteral("title=Alex Jo Example - Contact Details"))) << windows[1].toStdString();
    EXPECT_EQ(windows[2], QStringLiteral("WINDOW none"));
    EXPECT_EQ(valueOf(DriveSql(file_, "SELECT MiddleName FROM Contacts WHERE FirstName = 'Alex'")), "");
}

TEST_F(DriveDialogKeys, TabFollowsTheReadingOrderAndButtonsComeLast)
{
    struct TabCase {
        const char* Name;
        const char* Open;
        QStringList InOrder;   // stops that come in this order
        QStringList Absent;    // helpers out of the chain
    };
    const TabCase cases[] = {
        {"contact", "section 2\ncontact edit 1\n",
         {"TeSEdit8", "TeSEdit1", "TeSEdit2", "TeSEdit3", "TeSEdit9", "edBusinessAddressStreet", "edtMail",
          "edtWebAddress", "edtTitle", "edtCompany", "btnCapture", "edtPhone1", "btnHelp", "btnSave", "btnCancel"},
         {}},
        {"task", "section 3\ntask new\n",
         {"edtSubject", "cbUser", "dtStartDateEdit", "dtDueDateEdit", "TeButton1", "TeButton2"},
         {"TeButton5", "TeButton6", "TeButton7", "TeButton8", "bSubjectTextColor", "dtStartDateButton"}},
        {"transaction", "section 12\nfinance new general\n",
         {"edTransactionRef", "eb_ItemFolder", "cbType", "edBackColor", "edDescription", "edQuantity", "cbContact",
          "cbResource", "btnHelp", "btnSave", "btnCancel"},
         {}},
    };
    for (const TabCase& tab : cases) {
        SCOPED_TRACE(tab.Name);
        const TDriveRun result = run(QString::fromLatin1(tab.Open) + QStringLiteral("window taborder\n"));
        ASSERT_EQ(result.ExitCode, 0) << result.Lines.join('\n').toStdString();
        const QStringList stops = tabStops(result);
        qsizetype previous = -1;
        for (const QString& name : tab.InOrder) {
            const qsizetype at = stops.indexOf(name);
            EXPECT_GT(at, previous) << name.toStdString() << " in " << stops.join(' ').toStdString();
            previous = std::max(previous, at);
        }
        EXPECT_EQ(stops.last(), tab.InOrder.last());
        for (const QString& name : tab.Absent)
            EXPECT_FALSE(stops.contains(name)) << name.toStdString();
    }
}

TEST_F(DriveDialogKeys, TheVaultAndTransactionEditorsOpenOverTheMainWindow)
{
    const TDriveRun result = run(QStringLiteral("section 11\nvault unlock Sample-2027\nvault new\nwindow\nwindow default\n"
                                                "key Escape\nsection 12\nfinance new general\nwindow\nwindow default\n"));
    ASSERT_EQ(result.ExitCode, 0) << result.Lines.join('\n').toStdString();
    const QStringList windows = result.LinesStartingWith(QStringLiteral("WINDOW "));
    ASSERT_EQ(windows.size(), 2);
    for (const QString& window : windows)
        EXPECT_TRUE(window.contains(QStringLiteral(" centre=1 "))) << window.toStdString();
    EXPECT_EQ(result.LinesStartingWith(QStringLiteral("DEFAULT ")),
              (QStringList{QStringLiteral("DEFAULT Save"), QStringLiteral("DEFAULT Save")}));
}

TEST_F(DriveDialogKeys, AnEmptyBirthDateOpensItsCalendarOnToday)
{
    const TDriveRun result = run(QStringLiteral("section 2\ncontact edit 1\neditor page 1\nwindow calendar edtBirthday\n"));
    ASSERT_EQ(result.ExitCode, 0) << result.Lines.join('\n').toStdString();
    EXPECT_EQ(firstLine(result, QStringLiteral("CALENDAR ")), QStringLiteral("CALENDAR 2027-03 value=1899-12-30"));
}

} // namespace
