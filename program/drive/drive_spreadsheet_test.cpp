// The driver's grid commands: a workbook file opens in a grid that takes
// typing and shows the values, and its picture is the grid's; the grid's
// book saves as a workbook file that other programs read.
#include "program/drive/drive_test_support.h"
#include "testing/support/python_reference.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A book description of a few cells on two pages, with `more` lines after them.
QString writeBook(const QTemporaryDir& dir, const QByteArray& more = QByteArray())
{
    QFile book(dir.filePath(QStringLiteral("book.txt")));
    EXPECT_TRUE(book.open(QIODevice::WriteOnly));
    // These are eight filled cells, the count the tests below build on. A line splits at its first
    // equals sign, so "B4==SUM(B2:B3)" enters the formula =SUM(B2:B3), worth 950 + 420.5 = 1370.5.
    // Cells without a page name land on the first page, which the A1 line creates; the quoted name
    // adds the second.
    book.write("A1=Item\nB1=Amount\nA2=Rent\nB2=950\nA3=Food\nB3=420.5\nB4==SUM(B2:B3)\n'Page 2'!A1=second\n" + more);
    // Returning destroys the QFile, which flushes and closes it, so the text is on disk before a
    // driver run opens the path.
    return book.fileName();
}

TEST(DriveSpreadsheet, OpensAWorkbookFileTypesIntoItAndTakesItsPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = writeBook(dir);
    const QString shots = dir.filePath(QStringLiteral("shots"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), shots);
    // The order of the commands matters. Return moves the active cell down after 12.5 goes into
    // C2, so "abc" lands in C3 without another select. Typing 1000 replaces the 950 in B2 and B4
    // must follow. The screenshot has to come before the close, which deletes the grid.
    const TDriveRun run = RunDrive(dir.filePath(QStringLiteral("home")),
                                   QStringLiteral("sheet open %1\n"
                                                  "sheet cell B4\n"
                                                  "sheet select C2\n"
                                                  "sheet type 12.5\n"
                                                  "sheet cell C2\n"
                                                  "sheet selection\n"
                                                  "sheet type abc\n"
                                                  "sheet cell C3\n"
                                                  "sheet select B2\n"
                                                  "sheet type 1000\n"
                                                  "sheet cell B4\n"
                                                  "sheet formulas on\n"
                                                  "sheet cell B4\n"
                                                  "screenshot sheet-grid\n"
                                                  "sheet close\n")
                                       .arg(book),
                                   {}, environment);
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SHEET open"), QStringList{"SHEET open pages=2 cells=8"});
    // B4 goes from 1370.5 to 1000 + 420.5 = 1420.5. With formulas on, its kind stays "number"
    // because that comes from the cell's value, while the text and alignment come from what the
    // grid shows.
    EXPECT_EQ(run.LinesStartingWith("SHEET CELL"),
              (QStringList{"SHEET CELL B4 number 1370.5|right", "SHEET CELL C2 number 12.5|right",
                           "SHEET CELL C3 text abc|left", "SHEET CELL B4 number 1420.5|right",
                           "SHEET CELL B4 number =SUM(B2:B3)|left"}));
    EXPECT_EQ(run.LinesStartingWith("SHEET SELECTION"), QStringList{"SHEET SELECTION C3 active=C3"});
    const QImage picture(shots + QStringLiteral("/sheet-grid.png"));
    // 900 by 560 is the size the open command gives the grid window. A missing picture loads as a
    // null image of size 0 by 0, so this fails for that too.
    EXPECT_EQ(picture.size(), QSize(900, 560));
}

TEST(DriveSpreadsheet, RefusesAFileLineThatIsNoCell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile book(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.write("A1=1\nnonsense\n");
    // The QFile lives until the test ends, so without this close the driver could find the
    // buffered text not yet written.
    book.close();
    const TDriveRun run = RunDrive(dir.filePath(QStringLiteral("home")),
                                   QStringLiteral("sheet open %1\nsheet cell A1\n").arg(book.fileName()));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.LinesStartingWith("ERROR: "), QStringList{"ERROR: sheet open: line 2 is not CELL=TEXT"});
}

TEST(DriveSpreadsheet, SavesWhatWasTypedAsAWorkbookFileThatReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The extra cell makes nine and carries Cyrillic text through the save.
    const QString book = writeBook(dir, "D1=Жук\n");
    const QString saved = dir.filePath(QStringLiteral("saved.xls"));
    const TDriveRun run = RunDrive(dir.filePath(QStringLiteral("home")),
                                   QStringLiteral("sheet open %1\n"
                                                  "sheet select C2\n"
                                                  "sheet type Beet\n"
                                                  "sheet select B3\n"
                                                  "sheet type 0.25\n"
                                                  "sheet save %2\n"
                                                  "sheet close\n"
                                                  "sheet open %2\n"
                                                  "sheet cell B4\n"
                                                  "sheet cell C2\n"
                                                  "sheet formulas on\n"
                                                  "sheet cell B4\n"
                                                  "sheet close\n")
                                       .arg(book, saved));
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    ASSERT_EQ(run.LinesStartingWith("SHEET saved").size(), 1);
    EXPECT_TRUE(run.LinesStartingWith("SHEET saved")[0].startsWith(QStringLiteral("SHEET saved pages=2 bytes=")));
    // Typing Beet fills the empty C2 and makes ten cells; typing over B3 adds none.
    EXPECT_EQ(run.LinesStartingWith("SHEET open"), (QStringList{"SHEET open pages=2 cells=9", "SHEET open pages=2 cells=10"}));
    // 950 + 0.25 gives 950.25, and the last line shows that B4 came back as a formula, not just
    // its result.
    EXPECT_EQ(run.LinesStartingWith("SHEET CELL"),
              (QStringList{"SHEET CELL B4 number 950.25|right", "SHEET CELL C2 text Beet|left",
                           "SHEET CELL B4 number =SUM(B2:B3)|left"}));
    // python3-xlrd reads the values, the formula's result and the pages.
    const ProgramResult xlrd = RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/sections/finance/xls/testdata/xlrd_dump.py",
                                           saved.toStdString()});
    ASSERT_EQ(xlrd.exitCode, 0);
    // Pages count from 0 here. Each text may stand anywhere in the output, so the order of the
    // lines does not matter.
    for (const char* line : {"PAGE 0 ", "PAGE 1 Page 2 visible", "CELL 0 B2 number 950", "CELL 0 B3 number 0.25",
                             "CELL 0 B4 number 950.25", "CELL 0 C2 text Beet", "CELL 0 D1 text Жук", "CELL 1 A1 text second"}) {
        EXPECT_NE(xlrd.output.find(line), std::string::npos) << line;
    }
}

}  // namespace
