// "Manage Quotes and Phrases" through the program on a fresh program folder:
// the side database appears with its default folders, a folder and a phrase
// added in the window are there after the program starts again, and the
// home page shows the phrase of its quotation folder.
#include "program/drive/drive_test_support.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DrivePhrases : public TDriveOfficeTest {
protected:
    QString all(const TDriveRun& Run) const { return Run.Lines.join('\n') + "\n" + Run.ErrorOutput; }
};

TEST_F(DrivePhrases, AFolderAndAPhraseAddedInTheWindowAreThereNextTime)
{
    const TDriveRun first = RunDrive(home,
                                     "phrases open\nphrases tree\nphrases select Writing\nphrases addfolder Mottos\n"
                                     "phrases add Seneca|Luck is what happens when preparation meets opportunity.\n"
                                     "phrases list\nscreenshot phrases-drive\nphrases close\nquit\n",
                                     {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << all(first).toStdString();
    EXPECT_TRUE(first.Lines.contains("PHRASES open=1 file=1")) << all(first).toStdString();
    EXPECT_EQ(first.LinesStartingWith("FOLDER "),
              (QStringList{"FOLDER 0 Phrases", "FOLDER 1 Home Page Quotations", "FOLDER 1 Quotations",
                           "FOLDER 2 Inspirational", "FOLDER 2 Motivational", "FOLDER 1 Writing"}))
        << all(first).toStdString();
    EXPECT_EQ(first.LinesStartingWith("PHRASE "),
              QStringList{"PHRASE Seneca|Luck is what happens when preparation meets opportunity."});
    EXPECT_TRUE(QFileInfo::exists(home + "/Data Files/Quotes and Phrases.ds3"));
    const QStringList shots = first.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1);
    EXPECT_GT(QImage(shots[0].mid(11)).width(), 300);

    const TDriveRun second = RunDrive(home,
                                      "phrases open\nphrases tree\nphrases select Mottos\nphrases list\n"
                                      "phrases add |Well begun is half done.\nphrases home\nphrases close\n"
                                      "section 0\nphrases homeside\nquit\n",
                                      {file, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << all(second).toStdString();
    EXPECT_TRUE(second.Lines.contains("FOLDER 2 Mottos (1)")) << all(second).toStdString();
    EXPECT_EQ(second.LinesStartingWith("PHRASE ").value(0),
              "PHRASE Seneca|Luck is what happens when preparation meets opportunity.");
    const QStringList side = second.LinesStartingWith("HOMESIDE ");
    ASSERT_EQ(side.size(), 1) << all(second).toStdString();
    // Either phrase of the folder, picked at random.
    EXPECT_TRUE(side[0].contains("Luck is what happens") || side[0].contains("Well begun is half done."))
        << side[0].toStdString();
}

}  // namespace
