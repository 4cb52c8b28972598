// "Print Address Labels and Letters" through the driver as a user reaches
// it: the contacts window's command opens it, a label template is chosen,
// the paper, margins and range are set, the selected contacts print as one
// label a page into a PDF file that poppler reads back, and the choices are
// there again in the next run of the program.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"
#include "platform/richtext/native/rich_native.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveMerge, SelectedContactsPrintAsLabelsAndTheChoicesStayForTheNextRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = MakeDriveContactFolders(dir.path(), home, {"Clients"});
    ASSERT_EQ(folders.size(), 1);
    const std::string folder = folders[0].toStdString();
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, FirstName, LastName, CompanyName, BusinessAddressCity) "
                   "VALUES (" + folder + ", 'Ångström, Zoë', 'Zoë', 'Ångström', '', 'Malmö'), (" + folder +
                       ", 'Nowak, Łukasz', 'Łukasz', 'Nowak', 'Nowak & Syn', ''), (" + folder +
                       ", 'Smith, Ann', 'Ann', 'Smith', '', 'Leeds')");
    RichDocument label;
    label.items.addParagraph("{FirstName} {LastName}", 0);
    label.items.addParagraph("{CompanyName}", 0);
    label.items.addParagraph("{BusinessAddressCity}", 0);
    const QString templ = dir.path() + "/Label.ztn";
    {
        QFile out(templ);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(saveRichNative(label));
    }
    const QString pdf = dir.path() + "/labels.pdf";
    const TDriveRun first = RunDrive(home,
                                     "section 2\ncontacts view list\ncontacts select 3 1\nmerge open\n"
                                     "file " + templ + "\nmerge choose\nmerge paper A6\nmerge margins 8 8 8 8\n"
                                     "merge range selected\nmerge sample\nmerge state\nprintto " + pdf +
                                         "\nmerge print\nmerge shot merge_labels\npreview status|next|status\n"
                                         "merge preview\nmerge close\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(first.LinesStartingWith("ACTION Address"), QStringList{"ACTION Address Labels and Letters enabled"});
    // The sample is merged with the contact the window shows.
    const QStringList sample = first.LinesStartingWith("SAMPLE ");
    ASSERT_FALSE(sample.isEmpty());
    EXPECT_TRUE(sample[0] == "SAMPLE Ann Smith" || sample[0] == QString::fromUtf8("SAMPLE Zoë Ångström"))
        << sample.join('\n').toStdString();
    const QStringList state = first.LinesStartingWith("MERGE tab=");
    ASSERT_EQ(state.size(), 1);
    EXPECT_TRUE(state[0].startsWith("MERGE tab=0 template=" + templ + " range=selected margins=8,8,8,8 paper=A6 "
                                    "orientation=portrait status=Zoom: "))
        << state[0].toStdString();
    EXPECT_EQ(first.LinesStartingWith("MERGE copies="), (QStringList{"MERGE copies=2", "MERGE copies=2"}));
    // "Print Preview..." shows the same two copies, one a page.
    const QStringList preview = first.LinesStartingWith("PREVIEW ");
    ASSERT_EQ(preview.size(), 2);
    EXPECT_TRUE(preview[0].startsWith("PREVIEW Page 1 of 2|")) << preview[0].toStdString();
    EXPECT_TRUE(preview[1].startsWith("PREVIEW Page 2 of 2|")) << preview[1].toStdString();

    // Two labels in list order, each alone on its A6 page, inside the margins.
    const std::string info = RunProgram({"pdfinfo", pdf.toStdString()}).output;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       297 x 420 pts"), std::string::npos) << info;
    auto pageText = [&pdf](int Page) {
        return QString::fromStdString(RunProgram({"pdftotext", "-layout", "-f", std::to_string(Page), "-l",
                                                  std::to_string(Page), pdf.toStdString(), "-"})
                                          .output)
            .simplified();
    };
    EXPECT_EQ(pageText(1), QString::fromUtf8("Zoë Ångström Malmö"));
    EXPECT_EQ(pageText(2), "Ann Smith Leeds");
    const std::string boxes = RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.toStdString(), "-"}).output;
    const std::string mark = "<word xMin=\"";
    const size_t at = boxes.find(mark);
    ASSERT_NE(at, std::string::npos) << boxes;
    EXPECT_NEAR(std::stod(boxes.substr(at + mark.size())), 22.7, 3);

    const QStringList shots = first.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1);
    const QImage shot(shots[0].mid(11));
    EXPECT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 400);

    // The next run opens the window with the same choices.
    const TDriveRun second = RunDrive(home, "section 2\nmerge open\nmerge state\nmerge close\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList again = second.LinesStartingWith("MERGE tab=");
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].startsWith("MERGE tab=0 template=" + templ + " range=selected margins=8,8,8,8 paper=A6 "))
        << again[0].toStdString();
}

}  // namespace
