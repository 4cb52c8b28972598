// Printing from the running program: a field search in the search window,
// then its "Print Preview" shows the results as a table in the print
// preview, whose "print" sends them to a PDF file that pdftotext reads back;
// and "Print" prints the list at once through the print dialog.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

namespace {

// Hands one statement to the ztsql tool and returns only what it wrote to standard output. The
// exit code and error output are not looked at here, so a statement that failed shows up later, in
// the expectations that need its rows.
QString printingZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(DrivePrinting, SearchResultsPreviewedAndPrintedToPdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/printing.zt3";
    // The first run must end before ztsql writes to the database. The script gives the path
    // without an extension, while the rows below go to printing.zt3.
    const TDriveRun first = RunDrive(home, "file " + dir.path() + "/printing\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    printingZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks')");
    // ztsql prints the column names first, so for output "id\n7\n" the section at index 1 is "7",
    // the folder's id.
    const QString top = printingZtsql(file, "SELECT id FROM Folders WHERE FolderType = 300").section('\n', 1, 1);
    for (const char* subject : {"Meeting agenda", "Meeting minutes", "Meeting room"})
        printingZtsql(file, QStringLiteral("INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('%1', "
                                           "'Meet the team', %2)")
                                .arg(QString::fromLatin1(subject), top));

    const QString previewPdf = dir.path() + "/preview.pdf";
    const QString printPdf = dir.path() + "/print.pdf";
    // This run gets no database argument; only the home directory leads it back to the one made
    // above. The search for MEET has to match the notes "Meet the team" in spite of the case. Each
    // printto stands before the print whose target it sets.
    const TDriveRun second = RunDrive(home,
                                      "action actLaunchQuerySearcher\n"
                                      "search field 6|Notes|MEET\n"
                                      "printto " + previewPdf + "\n"
                                      "preview status|zoomin|status|strip 1|shot print-preview-drive|print\n"
                                      "searchprint preview\n"
                                      "printto " + printPdf + " 1-1 2 collate\n"
                                      "searchprint print\n"
                                      "search close\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    // The two status steps surround zoomin, so one step must move the zoom from 100% to 105%. The
    // blank at the end belongs to the text.
    EXPECT_EQ(second.LinesStartingWith("PREVIEW "), QStringList({"PREVIEW Page 1 of 1|Zoom: 100% ",
                                                                 "PREVIEW Page 1 of 1|Zoom: 105% "}))
        << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("SEARCHPRINT "),
              QStringList({"SEARCHPRINT preview triggered", "SEARCHPRINT print triggered"}));
    EXPECT_EQ(second.LinesStartingWith("PRINT "),
              QStringList({"PRINT offered=1-1 to=" + previewPdf, "PRINT offered=1-1 to=" + printPdf}));
    EXPECT_EQ(second.LinesStartingWith("SCREENSHOT ").size(), 1);

    // The "-" makes pdftotext write to standard output. The words cover the three subjects, the
    // column headings, the item count and the page footer.
    const std::string previewText = RunProgram({"pdftotext", previewPdf.toStdString(), "-"}).output;
    for (const char* word : {"agenda", "minutes", "room", "Subject", "Notes", "Total number of items: 3",
                             "Page: 1 of 1"})
        EXPECT_NE(previewText.find(word), std::string::npos) << word << "\n" << previewText;
    // Two collated copies of page 1.
    const std::string info = RunProgram({"pdfinfo", printPdf.toStdString()}).output;
    // Range 1-1 in two copies gives 1 x 2 = 2 pages. The newline in the pattern keeps a count such
    // as 20 from matching.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\n"))) << info;
}

} // namespace
