// The mind maps section tried as a user would, in the running program: a
// new database, a map of three blocks joined by connectors, a title edited
// in place, the quick search walked to its end, the "List" tab, two blocks
// printed to PDF and one exported as a note document. The files are read
// back with poppler, ztsql and richdoc_probe.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

namespace {

QStringList mindmapsLines(const TDriveRun& Run, const QString& Prefix)
{
    QStringList lines;
    for (const QString& line : Run.Lines)
        if (line.startsWith(Prefix))
            lines << line;
    return lines;
}

TEST(DriveMindMaps, AMapIsDrawnSearchedListedPrintedAndExported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/maps.zt3";
    const QString pdf = dir.path() + "/blocks.pdf";
    const TDriveRun run = RunDrive(home,
                                   "file " + dir.path() + "/maps\naction actCreateDatabase\n"
                                   "section 6\n"
                                   "mindmaps map Household\n"
                                   "mindmaps block 20 30 Budget | money for the year\n"
                                   "mindmaps block 260 30 Travel | trips cost money\n"
                                   "mindmaps block 140 220 Food | groceries\n"
                                   "mindmaps connect 0 1\n"
                                   "mindmaps connect 0 2\n"
                                   "mindmaps title 2 Meals\n"
                                   "mindmaps find first money\n"
                                   "mindmaps find next money\n"
                                   "mindmaps find next money\n"
                                   "mindmaps list\n"
                                   "mindmaps save\n"
                                   "mindmaps pick 0 1\n"
                                   "printto " + pdf + "\n"
                                   "sectionaction actPrintSelectedBlocks\n"
                                   "mindmaps pick 1\n"
                                   "file " + dir.path() + "/trip.txt\n"
                                   "sectionaction actExportCurrentBlock\n"
                                   "close-section\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_EQ(mindmapsLines(run, "MINDMAPS title "), QStringList{"MINDMAPS title Meals"});
    EXPECT_EQ(mindmapsLines(run, "MINDMAPS found "),
              (QStringList{"MINDMAPS found 0", "MINDMAPS found 1", "MINDMAPS found 1"}));
    EXPECT_EQ(mindmapsLines(run, "DIALOG: ").filter("No more results found.").size(), 1)
        << run.Lines.join('\n').toStdString();
    EXPECT_EQ(mindmapsLines(run, "LIST "),
              (QStringList{"LIST 0 0: Budget", "LIST 1 2: Meals", "LIST 1 1: Travel", "LIST 0 2: Meals",
                           "LIST 0 1: Travel"}));
    EXPECT_EQ(mindmapsLines(run, "MINDMAPS saved "), QStringList{"MINDMAPS saved 1"});
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM MindMapRecs WHERE TitleText = 'Meals';"), "n\n1\n");

    // Two selected blocks, two pages, each its own block's text.
    const ProgramResult pages = RunProgram({"pdfinfo", pdf.toStdString()});
    EXPECT_TRUE(std::regex_search(pages.output, std::regex("Pages:\\s+2\n"))) << pages.output;
    const ProgramResult first = RunProgram({"pdftotext", "-f", "1", "-l", "1", pdf.toStdString(), "-"});
    EXPECT_NE(first.output.find("money for the year"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("trips"), std::string::npos) << first.output;

    // The block's document under the name typed, with the note extension.
    EXPECT_FALSE(mindmapsLines(run, "FILE: Save as File|").isEmpty()) << run.Lines.join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(dir.path() + "/trip.ztn"));
    const ProgramResult text = RunProgram({ZT_RICHDOC_PROBE, "text", (dir.path() + "/trip.ztn").toStdString()});
    EXPECT_NE(text.output.find("trips cost money"), std::string::npos) << text.output;
}

// A block's "Hyperlink..." is the item hyperlink dialog with database items
// and its colours: cancel changes nothing, OK links the text with the
// dialog's colours, "&Go" opens the link first and links it too.
TEST(DriveMindMaps, ABlocksHyperlinkGoesThroughTheItemHyperlinkDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const TDriveRun run = RunDrive(home,
                                   "file " + dir.path() + "/links\naction actCreateDatabase\n"
                                   "section 6\n"
                                   "mindmaps map Links\n"
                                   "mindmaps block 40 40 Site | Visit the site\n"
                                   "mindmaps save\n"
                                   "hyperlink cancel\n"
                                   "mindmaps hyperlink 0\n"
                                   "hyperlink shot mindmaps-item-hyperlink\n"
                                   "hyperlink https://example.org/ok\n"
                                   "mindmaps hyperlink 0\n"
                                   "mindmaps save\n"
                                   "hyperlink go https://example.org/go\n"
                                   "mindmaps hyperlink 0\n"
                                   "mindmaps save\n"
                                   "close-section\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString all = run.Lines.join('\n');
    const QStringList asked = mindmapsLines(run, "HYPERLINK ");
    ASSERT_EQ(asked.size(), 3) << all.toStdString();
    for (const QString& line : asked)
        EXPECT_TRUE(line.endsWith(" items=1 custom=1")) << line.toStdString();
    // Blue text, red when hovered: the dialog's colours in the block.
    EXPECT_EQ(mindmapsLines(run, "MINDMAPS link "),
              (QStringList{"MINDMAPS link https://example.org/ok|text=ff0000|back=1fffffff|hover=ff|hoverback=1fffffff",
                           "MINDMAPS link https://example.org/go|text=ff0000|back=1fffffff|hover=ff|hoverback=1fffffff"}))
        << all.toStdString();
    EXPECT_EQ(mindmapsLines(run, "MINDMAPS changed "),
              (QStringList{"MINDMAPS changed 0", "MINDMAPS changed 1", "MINDMAPS changed 1"}));
    EXPECT_EQ(mindmapsLines(run, "LAUNCH "), QStringList{"LAUNCH https://example.org/go"});
    EXPECT_EQ(mindmapsLines(run, "SCREENSHOT ").size(), 1);
}

}  // namespace
