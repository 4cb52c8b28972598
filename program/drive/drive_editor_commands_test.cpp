// The rich-text editor's own commands in the running program, through a
// single-note window: the context menu's captions against a golden list,
// the area capture with a picture standing in for the screen (the JPEG read
// back by Python's PIL), the capture declined and not available, printing
// the whole note and a selection to PDF (pdfinfo counts the pages), and a
// link made through the hyperlink dialog's "&Go".
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs editor commands in a new single-note window and checks the lines the driver prints, or the
// files the commands leave behind. Each test has its own temporary folder, with a home prepared in
// it before the program starts. The tests hand their script to run(), which adds the opening and
// closing steps and checks the exit code. Answers to dialogs are given ahead of the command that
// opens the dialog, so the order of script lines matters throughout.
class DriveEditorCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // folder and home.
        ASSERT_TRUE(dir.isValid());
        home = dir.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home));
    }
    // Script must end with a line break, since the closing steps are appended directly: "editor
    // context" without one would become "editor contextanswer 7". The exit code is checked with
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; the
    // test still gets the lines to examine.
    TDriveRun run(const QString& Script)
    {
        // The note is left unsaved: the close question is answered No.
        const TDriveRun result = RunDrive(home, "ztnote new\n" + Script + "answer 7\nquit\n", {"-nosplash"});
        EXPECT_EQ(result.ExitCode, 0) << result.Lines.join('\n').toStdString()
                                      << result.ErrorOutput.toStdString();
        return result;
    }
    static std::string text(const TDriveRun& Run) { return Run.Lines.join('\n').toStdString(); }

    QTemporaryDir dir;
    QString home;
};

TEST_F(DriveEditorCommands, ContextMenuHoldsItsCaptionsInOrder)
{
    // The text is typed and selected first because the "Research" caption quotes the selection.
    const TDriveRun result = run("type Garden committee notes\neditor action SelectAll\neditor context\n");
    // Captions are compared whole, with their ampersands, as "editor context" prints them
    // unchanged; separators and hidden items are left out there.
    EXPECT_EQ(result.LinesStartingWith("MENU "),
              (QStringList{"MENU Undo Note Edit", "MENU Redo Note Edit", "MENU Print / Preview",
                           "MENU Research \"Garden committee notes\" on the Web", "MENU Send to",
                           "MENU Insert Smiley", "MENU Insert Other...", "MENU Insert Common Phrase", "MENU &Font...",
                           "MENU Text Style", "MENU Text &Colour...", "MENU Text Bac&kground Colour...",
                           "MENU Paragraph and Background", "MENU Table", "MENU Hyperlink...",
                           "MENU Launch Hyperlink", "MENU Spelling", "MENU Insert a &File...",
                           "MENU Insert a Picture...", "MENU Capture Area of Screen", "MENU Cu&t", "MENU &Copy",
                           "MENU Copy as HTML", "MENU &Paste", "MENU Paste As...", "MENU Select All", "MENU View"}))
        << text(result);
}

TEST_F(DriveEditorCommands, CapturedAreaIsInsertedAsAJpegOfItsSize)
{
    QImage screen(400, 300, QImage::Format_RGB32);
    screen.fill(Qt::white);
    // The red block covers x 50 to 249 and y 40 to 159, exactly the area 50 40 200 120 given to
    // "capture-source" below.
    for (int y = 40; y < 160; ++y)
        for (int x = 50; x < 250; ++x)
            screen.setPixel(x, y, qRgb(200, 30, 30));
    const QString source = dir.path() + "/screen.png";
    ASSERT_TRUE(screen.save(source));
    const QString jpeg = dir.path() + "/captured.jpg";
    // Three attempts in one run: without a source, declined, then accepted. "pasteas" only starts
    // a timer that waits for its dialog, so it has to come before the action that opens it. The
    // first "editor pictures" should print nothing, which leaves the second one's line as the only
    // PICTURE line.
    const TDriveRun result = run("type Before\n"
                                 "editor action tnaInsertScreenCapArea\n"  // no source yet
                                 "capture-source " + source + " 50 40 200 120\n"
                                 "answer 7\neditor action tnaInsertScreenCapArea\n"  // "Do Not Capture"
                                 "editor pictures\n"
                                 "answer 6\npasteas JPG Image\neditor action tnaInsertScreenCapArea\n"
                                 "editor pictures\neditor picture-file 0 " + jpeg + "\n"
                                 "capture-source none\n");
    const QStringList dialogs = result.LinesStartingWith("DIALOG: ");
    ASSERT_GE(dialogs.size(), 3) << text(result);
    EXPECT_TRUE(dialogs[0].contains("not available on this system")) << text(result);
    EXPECT_TRUE(dialogs[1].contains("Confirmation|Click on \"Capture\" button below")) << text(result);
    EXPECT_TRUE(result.Lines.contains("PASTEAS Bitmap Image|JPG Image|PNG Image")) << text(result);
    // Declining inserts nothing; capturing inserts one JPEG of the area.
    EXPECT_EQ(result.LinesStartingWith("PICTURE "), QStringList{result.LinesStartingWith("PICTURE 0 jpeg 200x120 ")})
        << text(result);
    // The comparison above would also hold if both lists were empty; this demands that the picture
    // is really there.
    ASSERT_EQ(result.LinesStartingWith("PICTURE ").size(), 1) << text(result);
    // Pixel 100,60 is the middle of the 200x120 picture. Its red was drawn as 200, and the limit
    // of 150 leaves room for JPEG's lossy compression.
    const ProgramResult pil = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
         "print(im.format, im.size[0], im.size[1], im.getpixel((100,60))[0] > 150)",
         jpeg.toStdString()});
    EXPECT_EQ(pil.output, "JPEG 200 120 True\n");
}

TEST_F(DriveEditorCommands, PrintsTheWholeNoteAndTheSelectedPage)
{
    const QString all = dir.path() + "/all.pdf";
    const QString selected = dir.path() + "/selected.pdf";
    // Each "printto" names the file for the print action after it. The caret is still on the last
    // line when Shift+Home is pressed, so the selection is "Page three" alone.
    const TDriveRun result = run("type Page one\nkey Return\neditor action InsertPageBreak\n"
                                 "type Page two\nkey Return\neditor action InsertPageBreak\ntype Page three\n"
                                 "printto " + all + "\neditor action actPrint\n"
                                 "key Shift+Home\nprintto " + selected + "\neditor action actPrintSelected\n");
    EXPECT_TRUE(result.Lines.contains("ACTION actPrint enabled")) << text(result);
    // Reads the number after "Pages:" in pdfinfo's output; the label is 6 characters long and stoi
    // skips the blanks that follow. Without the label, as when there is no readable PDF, the
    // result is -1, which matches no expected count.
    auto pages = [](const QString& File) {
        const std::string info = RunProgram({"pdfinfo", File.toStdString()}).output;
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    };
    EXPECT_EQ(pages(all), 3);
    EXPECT_EQ(pages(selected), 1);
    const std::string selectedText = RunProgram({"pdftotext", selected.toStdString(), "-"}).output;
    EXPECT_NE(selectedText.find("Page three"), std::string::npos) << selectedText;
    EXPECT_EQ(selectedText.find("Page one"), std::string::npos) << selectedText;
}

TEST_F(DriveEditorCommands, HyperlinkGoOpensTheTargetAndMakesTheLink)
{
    // "hyperlink go" sets up the answer before InsertHyperlink opens the dialog, and has the
    // launch printed instead of made. Later the launch action asks for confirmation, and the
    // prepared answer 7 declines it.
    const TDriveRun result = run("type Our site\neditor action SelectAll\n"
                                 "hyperlink go https://example.org/garden\neditor action InsertHyperlink\n"
                                 "editor link-items\nkey Left\nanswer 7\neditor action tnaNoteLaunchHyperlink\n");
    EXPECT_TRUE(result.Lines.contains("LAUNCH https://example.org/garden")) << text(result);
    // A LINKITEM line is printed only for text that carries a target; hyperlink=1 further shows
    // that its text style is a hyperlink style.
    EXPECT_TRUE(result.Lines.contains("LINKITEM https://example.org/garden|Our site|hyperlink=1")) << text(result);
    EXPECT_TRUE(result.Lines.contains("ACTION tnaNoteLaunchHyperlink enabled")) << text(result);
    // The driver prints a dialog's line breaks as a backslash and an n, hence the doubled
    // backslashes.
    EXPECT_TRUE(result.Lines.contains("DIALOG: Velm Zentavo  - Confirmation|https://example.org/garden\\n\\nAre "
                                      "you sure you want to launch this hyperlink?"))
        << text(result);
}

TEST_F(DriveEditorCommands, InsertMenuDateAndFieldMarkerThroughTheMenus)
{
    // The clock is set first so that the inserted date has a known year. Menu paths are split at
    // "/" and each caption must match in full, apart from ampersands. The field marker comes after
    // "editor text", so it has no part in the text checked below.
    const TDriveRun result = run("clock 2026-12-20 10:30\n"
                                 "editor menu Insert/Horizontal Line/Very Thick (9 pixels)\n"
                                 "editor action tnaInsertDateAndTime\neditor text\n"
                                 "editor menu Insert/Database Field Marker\n");
    EXPECT_TRUE(result.Lines.contains("MENU Insert/Horizontal Line/Very Thick (9 pixels) enabled")) << text(result);
    EXPECT_TRUE(result.Lines.contains("ACTION tnaInsertDateAndTime enabled")) << text(result);
    const QStringList texts = result.LinesStartingWith("TEXT ");
    // One "editor text" gives one line even for several paragraphs, because breaks are written as
    // \n within it.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("2026")) << text(result);
}

}  // namespace
