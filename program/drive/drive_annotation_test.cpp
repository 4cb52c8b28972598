// Annotation markers in the running program: a marker inserted into a note of
// a new database, its floating note typed into, the note saved, the program
// started again and the marker's stored note read back and opened; and a
// screenshot showing the marker in the note.
#include "program/drive/drive_test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the program twice over one home folder and judges it by its printed lines and one
// screenshot. The first run creates a notebook, a note and a marker, edits the marker and saves.
// The second run gets the note's identifier, cut from the first run's output, and must print the
// same marker and STORED lines.
TEST(DriveAnnotation, AMarkerTypedIntoIsSavedWithTheNoteAndOpensAfterARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/notes") +
                                       "section 4\nnotes add-notebook Trips\nnotes add-note Oslo\n"
                                       "notes edit\ntype Fjord trip\n"
                                       "annotation insert\nannotation open\nannotation type  ferry at nine\n"
                                       "annotation title Ferry\nannotation close\nannotation show\n"
                                       "screenshot annotation-note\nnotes save\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString output = run.Lines.join('\n');
    EXPECT_EQ(run.LinesStartingWith("ANNOTATION inserted"), QStringList{"ANNOTATION inserted title=Fjord trip"})
        << output.toStdString();
    EXPECT_EQ(run.LinesStartingWith("ANNOTATION open="), QStringList{"ANNOTATION open=1"});
    // Only one of the two blanks after "annotation type" separates the argument; the other is
    // typed, so "Fjord trip" becomes "Fjord trip ferry at nine". The title changes to Ferry
    // without touching the text.
    EXPECT_EQ(run.LinesStartingWith("ANNOTATION 0 "),
              QStringList{"ANNOTATION 0 title=Ferry image=0 size=200x200 text=Fjord trip ferry at nine"})
        << output.toStdString();
    // This has to be an ASSERT, because the next line takes element 0 of the list.
    ASSERT_EQ(run.LinesStartingWith("STORED 0 ").size(), 1);
    EXPECT_TRUE(run.LinesStartingWith("STORED 0 ")[0].endsWith("readable=1 live=1")) << output.toStdString();
    EXPECT_TRUE(output.contains("NOTES saved")) << output.toStdString();
    const QStringList added = run.LinesStartingWith("NOTES added ");
    ASSERT_EQ(added.size(), 2);
    // The notebook and the note each print one "NOTES added" line. The note was added last, so the
    // rest of the last line is what "select" needs in the second run.
    const QString oslo = added.last().mid(QStringLiteral("NOTES added ").size());

    // The marker stands in the note: picture 0 is a yellow sheet.
    const QImage shot(DriveScreenshotFolder() + QStringLiteral("/annotation-note.png"));
    ASSERT_FALSE(shot.isNull());
    int yellow = 0;
    // Each comparison adds 0 or 1, so the sum counts the pixels of exactly this colour. The lower
    // bound leaves room for whatever else is drawn over or around the sheet.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            yellow += shot.pixelColor(x, y) == QColor(255, 230, 90);
    EXPECT_GE(yellow, 40);

    const TDriveRun again = RunDrive(home, "section 4\nselect " + oslo + "\nannotation show\nannotation open\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(again.ExitCode, 0) << again.Lines.join('\n').toStdString() << again.ErrorOutput.toStdString();
    EXPECT_EQ(again.LinesStartingWith("ANNOTATION 0 "),
              QStringList{"ANNOTATION 0 title=Ferry image=0 size=200x200 text=Fjord trip ferry at nine"})
        << again.Lines.join('\n').toStdString();
    // Compared with the first run's own line, so the stored values need not be known here; they
    // only have to survive the restart unchanged.
    EXPECT_EQ(again.LinesStartingWith("STORED 0 "), run.LinesStartingWith("STORED 0 "));
    EXPECT_EQ(again.LinesStartingWith("ANNOTATION open="), QStringList{"ANNOTATION open=1"});
}

}  // namespace
