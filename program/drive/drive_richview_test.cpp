// The rich-text popup menu through the program: a contact's card in the
// contacts window, its menu's states before and after a selection, "Copy
// Hyperlink" and "Select All and Copy" read back from the clipboard, the
// card printed to PDF (read by pdftotext), exported as HTML (read by
// Python's html.parser) and sent into a new mail message.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One run carries out all the steps on a single contact's card, and the checks then read its
// collected output. The outside programs pdftotext and Python look at the files it wrote, so the
// results are not judged by the program's own readers.
TEST(DriveRichView, TheCardsMenuCopiesPrintsAndExports)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = MakeDriveContactFolders(dir.path(), home, {"Friends"});
    ASSERT_EQ(folders.size(), 1);
    const QString friends = folders[0];
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, CompanyName, flag5) VALUES (" + friends.toStdString() +
                       ", 'Adams, Ann', 'Velm Works', 0)");
    const QString pdf = dir.path() + "/card.pdf";
    const QString html = dir.path() + "/card";
    // The first menu and pmiCopy come before anything is selected, the second menu after
    // select-all. The printto line has to stand before pmiPrint, which uses the path it gives.
    const TDriveRun run = RunDrive(home,
                                   "section 2\ncontacts view list\ncontacts select 1\n"
                                   "richview rveContact menu\n"
                                   "richview rveContact run pmiCopy\n"
                                   "richview rveContact run pmiSelectAllandCopy\n"
                                   "richview rveContact select-all\nrichview rveContact menu\n"
                                   "printto " + pdf + "\nrichview rveContact run pmiPrint\n"
                                   "richview rveContact export 5 " + html + "\n"
                                   "richview rveContact run tbrvmSendToMobileDevice\n"
                                   "richview rveContact run tbrvmComposeMailfromContent\n"
                                   "compose find\ncompose state\n"
                                   "richview nosuchpane menu\n",
                                   {"-nosplash"});
    // The last command names a pane that does not exist, so exit code 2 is the expected end. A
    // failing command stops the script, so that error can appear only if the commands before it
    // got through.
    EXPECT_EQ(run.ExitCode, 2) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString output = run.Lines.join('\n');
    const QStringList menus = run.LinesStartingWith("RVMENU pmiCopy ");
    // Only the menu verb prints RVMENU lines. The run and export verbs open the menu too but stay
    // silent, so there are two lines: one without a selection and one with it.
    ASSERT_EQ(menus.size(), 2) << output.toStdString();
    EXPECT_EQ(menus[0], "RVMENU pmiCopy enabled=0 visible=1 text=Copy");
    EXPECT_EQ(menus[1], "RVMENU pmiCopy enabled=1 visible=1 text=Copy");
    const QStringList web = run.LinesStartingWith("RVMENU mnurvResearchWeb ");
    ASSERT_EQ(web.size(), 2);
    // The entry is hidden while nothing is selected. Afterwards its caption quotes the selection,
    // cut short with three dots.
    EXPECT_TRUE(web[0].contains("visible=0"));
    EXPECT_TRUE(web[1].contains("visible=1")) << web[1].toStdString();
    EXPECT_TRUE(web[1].contains("...\" on the Web")) << web[1].toStdString();
    EXPECT_TRUE(output.contains("RVMENU tbrvmSendTo/tbistNewTask enabled=1")) << output.toStdString();
    EXPECT_TRUE(output.contains("RVRUN pmiCopy disabled"));
    const QStringList clipboard = run.LinesStartingWith("CLIPBOARD ");
    // The disabled pmiCopy returns before it prints a CLIPBOARD line, so the first one belongs to
    // pmiSelectAllandCopy. Later run commands print their own, hence a lower bound and not an
    // exact count.
    ASSERT_GE(clipboard.size(), 1);
    EXPECT_TRUE(clipboard[0].contains("Adams, Ann")) << clipboard[0].toStdString();
    // The script gives the file name without an extension, and the export has to add ".htm"
    // itself.
    EXPECT_TRUE(output.contains("EXPORTED " + html + ".htm")) << output.toStdString();
    EXPECT_TRUE(output.contains("Sending to a mobile device is not available on this system."))
        << output.toStdString();
    // The selected card becomes the body of a new message.
    EXPECT_TRUE(output.contains("COMPOSE Zentavo - Compose New Mail Message")) << output.toStdString();
    const QStringList body = run.LinesStartingWith("BODYTEXT ");
    ASSERT_EQ(body.size(), 1) << output.toStdString();
    EXPECT_TRUE(body[0].contains("Adams, Ann")) << body[0].toStdString();
    EXPECT_TRUE(body[0].contains("Velm Works")) << body[0].toStdString();
    EXPECT_TRUE(output.contains("ERROR: richview: no rich-text pane named nosuchpane"));

    // The "-" makes pdftotext write to standard output, where the test can search it.
    const std::string printed = RunProgram({"pdftotext", pdf.toStdString(), "-"}).output;
    EXPECT_NE(printed.find("Adams, Ann"), std::string::npos) << printed;
    // The parser joins the text between the tags, so a name still matches when markup splits it.
    const char* script = R"(
import sys
from html.parser import HTMLParser
class Page(HTMLParser):
    text = ""
    def handle_data(self, data):
        self.text += data
page = Page()
page.feed(open(sys.argv[1], encoding="utf-8").read())
print("Adams, Ann" in page.text, "Velm Works" in page.text)
)";
    const ProgramResult checked = RunProgram({"/usr/bin/python3", "-c", script, (html + ".htm").toStdString()});
    EXPECT_EQ(checked.output, "True True\n");
}

}  // namespace
