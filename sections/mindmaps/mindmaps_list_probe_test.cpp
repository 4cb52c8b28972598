// The window's lists, title editing, quick search, flags, drops, printing
// and export end to end through mindmaps_probe: the cells list read back
// row by row, the search as one table of cases, pictures made by Qt and
// read by the window, PDF files read back by poppler and the exported block
// read back by richdoc_probe.
#include "sections/mindmaps/mindmaps_probe_support.h"
#include "app/printing/print_test_support.h"

#include <QImage>

namespace {

// Drives the window by script and judges it by the text that comes back: a test joins steps, one
// to a line, hands them to probe and picks lines out of the answer by prefix and by
// space-separated field. Steps of one script work on the same map, selection and search position,
// so their order matters, while a second call of probe checks what was stored by the first. Files
// go under dir_, where outside programs read the results. The helpers turn a failed tool, a
// missing line or an unknown title into -1 or an empty string, so a check fails on a plain value.
class MindMapsListProbeTest : public MindMapsProbeTest {
protected:
    // The pictures pdfimages lists in a PDF file.
    static int pictureCount(const std::string& Pdf)
    {
        // pdfimages prints two heading lines and then one row for each picture, so three rows mean
        // one picture and a file without pictures gives 0. A failed run gives -1, which matches no
        // expected count.
        const ProgramResult listed = RunProgram({"pdfimages", "-list", Pdf});
        const QStringList rows = QString::fromStdString(listed.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return listed.exitCode == 0 ? int(rows.size()) - 2 : -1;
    }
    static QStringList lines(const QStringList& Lines, const char* Prefix) { return only(Lines, Prefix); }
    static QString last(const QStringList& Lines, const char* Prefix)
    {
        // found.last() must not run on an empty list, so a report without such a line gives an
        // empty string and the comparison in the test fails with a readable message.
        const QStringList found = only(Lines, Prefix);
        return found.isEmpty() ? QString() : found.last();
    }
    // The same file name in two string types: path serves the command line tools and PDF readers,
    // qpath serves Qt calls and script lines.
    std::string path(const char* Name) const { return dir_.filePath(QString::fromLatin1(Name)).toStdString(); }
    QString qpath(const char* Name) const { return dir_.filePath(QString::fromLatin1(Name)); }
    // The internal id of the block titled Title in a report.
    static int internalIdOf(const QStringList& Lines, const QString& Title)
    {
        // Field 2 is the id and the title runs from field 7 to the end of the line, so a title
        // with spaces such as "Plans for May" is compared whole. The first matching block wins, so
        // titles looked up here should be unique within a script.
        for (const QString& line : only(Lines, "block "))
            if (line.section(QLatin1Char(' '), 7) == Title)
                return line.section(QLatin1Char(' '), 2, 2).toInt();
        return -1;
    }
};

TEST_F(MindMapsListProbeTest, TheListShowsEachBlockWithItsConnectorsAndFocusesAClickedBlock)
{
    // Steps name blocks by the order they were added, from 0: Alpha is 0, Budget 3 and Zed 4. Zed
    // is removed only after "connect 3 4", which leaves Budget with a connector that has no
    // target. The click on 2 counts top-level rows only: Alpha, Beta, Budget.
    const QStringList out = probe(QStringLiteral("add-map Plan\n"
                                                 "block 20 30 Alpha\n"
                                                 "block 260 30 Beta\n"
                                                 "block 140 220 Gamma\n"
                                                 "block 400 220 Budget\n"
                                                 "block 600 30 Zed\n"
                                                 "connect 0 1\n"
                                                 "connect 0 2\n"
                                                 "connect 2 1\n"
                                                 "connect 3 4\n"
                                                 "remove 4\n"
                                                 "pick\n"
                                                 "dump-list\n"
                                                 "list-click 2\n"
                                                 "dump-list\n"));
    // Sorted by title; each row "DEPTH STATE NORMAL TEXT"; Budget's
    // connector to the removed block gives no child but still counts as
    // its own connector.
    QStringList rows;
    // Field 2, the state image, is left out here and checked by itself below, so "0 185 0: Alpha"
    // is depth 0, normal image 185 and the text "0: Alpha".
    for (const QString& line : lines(out, "list "))
        rows << line.section(QLatin1Char(' '), 1, 1) + QLatin1Char(' ') + line.section(QLatin1Char(' '), 3);
    // Alpha and Budget only start connectors and expect 185, Beta only receives them and expects
    // 186, and Gamma does both and expects 184. Children go one level deep: Gamma below Alpha does
    // not show Beta again, though Gamma has a connector to it.
    const QStringList expected{"0 185 0: Alpha", "1 186 1: Beta", "1 184 2: Gamma", "0 186 1: Beta",
                               "0 185 3: Budget", "0 184 2: Gamma", "1 186 1: Beta"};
    // The script dumps the list twice, before and after the click, which makes 14 rows. The check
    // has to stop the test here because front() below needs at least one row.
    ASSERT_EQ(rows.size(), 2 * expected.size()) << out.join('\n').toStdString();
    // Only the first dump is compared row by row; the second adds to the count above.
    EXPECT_EQ(rows.mid(0, expected.size()), expected);
    // The state image is the block's own picture.
    EXPECT_EQ(lines(out, "list ").front().section(QLatin1Char(' '), 2, 2), QStringLiteral("0"));
    // The click on "3: Budget" focuses and selects that block alone.
    EXPECT_EQ(last(out, "list-current "), QStringLiteral("list-current 3: Budget"));
    EXPECT_EQ(last(out, "selected "), QStringLiteral("selected 1"));
    // The focused block is reported by internal id, not by the 3 of its list text, so the id is
    // looked up by title.
    EXPECT_EQ(number(out, "focused-block "), internalIdOf(out, QStringLiteral("Budget")));
}

TEST_F(MindMapsListProbeTest, TypingATitleChangesItAtOnceAndEscOrScrollingEndTheEditing)
{
    // Far lies at 2400, 1600, so the map is much larger than the closing scroll of 600. Block 0
    // reaches from x 20 to 120, and that scroll takes its title out of view. The list is dumped
    // before Esc, while the title editor is still open.
    const QStringList out = probe(QStringLiteral("add-map Plan\n"
                                                 "block 20 30 Alpha\n"
                                                 "block 260 30 Beta\n"
                                                 "block 2400 1600 Far\n"
                                                 "title 1 Plans for May\n"
                                                 "title-state\n"
                                                 "dump-list\n"
                                                 "title-key esc\n"
                                                 "title-state\n"
                                                 "title 0 Start\n"
                                                 "title-state\n"
                                                 "scroll 600 0\n"
                                                 "title-state\n"));
    const QStringList states = lines(out, "title-editor ");
    // One line for each of the four title-state steps; with fewer, the indexes up to 3 below would
    // read past the end.
    ASSERT_EQ(states.size(), 4) << out.join('\n').toStdString();
    EXPECT_EQ(states[0], QStringLiteral("title-editor visible Plans for May"));
    // The list follows the typing before the editing ends.
    EXPECT_EQ(lines(out, "list ").filter(QRegularExpression(QStringLiteral(" 1: Plans for May$"))).size(), 1);
    // Esc ends the editing and keeps what was typed.
    EXPECT_TRUE(states[1].startsWith(QStringLiteral("title-editor hidden")));
    // The typed text replaces the old title "Alpha" and is not added to it.
    EXPECT_EQ(states[2], QStringLiteral("title-editor visible Start"));
    // Scrolling the title out of the canvas ends the editing.
    EXPECT_TRUE(states[3].startsWith(QStringLiteral("title-editor hidden")));
    // An id above 0 means the title was found, since an unknown one gives -1. "Start" was never
    // confirmed by a key, so this also shows that an editing ended by scrolling keeps its text.
    EXPECT_GT(internalIdOf(out, QStringLiteral("Plans for May")), 0);
    EXPECT_GT(internalIdOf(out, QStringLiteral("Start")), 0);
    // No step saves the map, so the title changes must still be reported as pending.
    EXPECT_EQ(last(out, "changed "), QStringLiteral("changed 1"));
}

TEST_F(MindMapsListProbeTest, TheQuickSearchWalksTheBlocksInOrder)
{
    struct TCase {
        // Used twice: as a line of the script and as the label of a failed check.
        const char* Step;
        // A search without a hit keeps the index and leaves HIT empty, so the expected text then
        // ends in a space.
        const char* Found;    // "found INDEX HIT"
        const char* Message;  // nullptr: none
    };
    // The cases run in this order in one window and each starts from the state the one before
    // left, so a row can't be moved or removed alone. After "bud" in block 1, the broken pattern
    // leaves both index and hit as they were, while "zebra" keeps index 1 but clears the hit.
    const TCase cases[] = {
        {"find first bad", "found 0 bad", nullptr},
        // The second hit in block 0 is passed over; block 1 has none.
        {"find next bad", "found 2 bad", nullptr},
        // On the last block nothing more, though block 0 matches.
        {"find next bad", "found 2 bad", "No more results found."},
        {"find first bad", "found 0 bad", nullptr},
        {"find first regex:b[ua]d", "found 0 bad", nullptr},
        {"find next regex:b[ua]d", "found 1 bud", nullptr},
        {"find first regex:(", "found 1 bud", "There is an error in the regular expression search syntax."},
        {"find first zebra", "found 1 ", "No results were found in this current document."},
    };
    // "bad" occurs twice in block 0, once in block 2 and not in block 1, where only "bud" fits
    // b[ua]d. That makes a plain search step from 0 to 2 and the pattern from 0 to 1.
    QString script = QStringLiteral("add-map Plan\n"
                                    "block 20 30 One a bad apple and a bad pear\n"
                                    "block 260 30 Two the bud opens\n"
                                    "block 140 220 Three a bad day\n");
    for (const TCase& c : cases)
        script += QStringLiteral("%1\n").arg(QString::fromLatin1(c.Step));
    const QStringList out = probe(script);
    // Each step prints its messages, then its "found" line.
    int at = 0;
    // The position in the output carries over from case to case, so each case reads on from the
    // line after the previous "found" line.
    for (const TCase& c : cases) {
        QStringList messages;
        // The test inside the loop has already moved on by one, so at - 1 is the line just
        // matched, and mid(9) cuts off the nine characters of "message: ". Lines of other kinds
        // are passed over.
        while (at < out.size() && !out[at].startsWith(QLatin1String("found ")))
            if (out[at++].startsWith(QLatin1String("message: ")))
                messages << out[at - 1].mid(9);
        // Reaching the end means the step printed no "found" line; stopping here keeps the next
        // line from reading past the list.
        ASSERT_LT(at, out.size()) << c.Step;
        EXPECT_EQ(out[at++], QString::fromLatin1(c.Found)) << c.Step;
        // The whole list is compared, so an extra message fails as well as a missing one.
        EXPECT_EQ(messages, c.Message ? QStringList{QString::fromLatin1(c.Message)} : QStringList()) << c.Step;
    }
}

TEST_F(MindMapsListProbeTest, TheSearchHistoryKeepsTwentyNewestFirstAcrossARestart)
{
    // None of the searched terms occurs in the block, so searches without a hit must enter the
    // history too.
    QString script = QStringLiteral("add-map Plan\nblock 20 30 One text\n");
    for (int n = 1; n <= 22; ++n)
        script += QStringLiteral("find first term%1\n").arg(n);
    // A term with letters outside ASCII comes back as typed.
    script += QStringLiteral("find first Grüße\nhistory\n");
    const QStringList first = lines(probe(script), "history ");
    // 22 numbered terms and one more make 23, so the three oldest drop out: the last word comes
    // first, then term22 down to term4, which is 1 + 19 entries.
    ASSERT_EQ(first.size(), 20);
    EXPECT_EQ(first.front(), QStringLiteral("history Grüße"));
    EXPECT_EQ(first[1], QStringLiteral("history term22"));
    EXPECT_EQ(first.back(), QStringLiteral("history term4"));
    // This run has no map and makes no search, so its list can only come from what the first run
    // stored.
    EXPECT_EQ(lines(probe(QStringLiteral("history\n")), "history "), first);
}

TEST_F(MindMapsListProbeTest, AFlagIsListedWithItsAmpersandAndStaysAfterSaveAndReload)
{
    // The marker is put into the table before the window starts. Its name has a single ampersand,
    // which a Qt menu would take as a shortcut mark, so the menu text doubles it; the choose step
    // must use the doubled form.
    ztsql("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage) VALUES ('Work & Home', 1, 1);");
    const QStringList made = probe(QStringLiteral("add-map Plan\n"
                                                  "block 20 30 One\n"
                                                  "save\n"
                                                  "pick 0\n"
                                                  "flag-menu\n"
                                                  "flag-choose Work && Home [On Home Page]\n"
                                                  "save\n"));
    // The first item is the data module's flag-marker editor command.
    EXPECT_EQ(lines(made, "flag-item "),
              (QStringList{"flag-item Edit Flag Markers", "flag-item Clear Flag Marker",
                           "flag-item Work && Home [On Home Page]", "flag-item Cancel"}));
    // The map's id lets the later runs select the same map again.
    const int map = number(made, "map ");
    // The space in the prefix keeps the "flag-item" lines of the menu out of this list.
    const QStringList flagged = lines(made, "flag ");
    ASSERT_EQ(flagged.size(), 1) << made.join('\n').toStdString();
    const QString flag = flagged.front().section(QLatin1Char(' '), 2, 2);
    // Field 2 of the flag line must be the id of a stored marker. The query answers with the
    // column name on one line and the count on the next.
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM FlagMarkers WHERE id = " + flag.toStdString() + ";"), "n\n1\n");

    // A new run that only selects and reloads must report the identical flag line, which shows
    // that the marker was saved with the map.
    const QStringList reloaded = probe(QStringLiteral("select %1\nreload\n").arg(map));
    EXPECT_EQ(lines(reloaded, "flag "), flagged);
    // Saving before the reload matters: without it the reload would bring the stored marker back.
    const QStringList cleared = probe(QStringLiteral("select %1\npick 0\nflag-choose Clear Flag Marker\nsave\n"
                                                     "reload\n")
                                          .arg(map));
    EXPECT_TRUE(lines(cleared, "flag ").isEmpty()) << cleared.join('\n').toStdString();
}

TEST_F(MindMapsListProbeTest, DropsOnBlocksAndOnTheCanvas)
{
    QImage small(40, 30, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(qpath("small.png")));
    ASSERT_TRUE(small.save(qpath("second.png")));
    // Only 40000 pixels in all but 20000 across, so it is the width that stands out, not the
    // amount of data.
    QImage wide(20000, 2, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(qpath("wide.png")));
    const QString longText(100, QLatin1Char('x'));
    // Dropped is the exact answer line of the step, while Expect and Absent are looked for
    // anywhere in the whole output. A text used there must therefore not turn up through another
    // step.
    struct TCase {
        QString Step;
        const char* Dropped;
        QString Expect;  // a line the report holds afterwards (empty: none)
        QString Absent;  // a line it must not hold
    };
    // Block One lies at (20, 30), 100 x 75: its title strip is y 30 to 50.
    const TCase cases[] = {
        {QStringLiteral("drop-file 60 80 %1").arg(qpath("small.png")), "dropped 1", QStringLiteral("back-image 1 40x30"), {}},
        {QStringLiteral("drop-file 60 80 %1 %2").arg(qpath("small.png"), qpath("second.png")), "dropped 0", {}, {}},
        {QStringLiteral("drop-text 60 35 ") + longText, "dropped 0", {}, QStringLiteral(" ") + longText},
        {QStringLiteral("drop-text 60 35 A twenty char title"), "dropped 1", QStringLiteral(" A twenty char title"), {}},
        {QStringLiteral("drop-text 500 400 Dropped words"), "dropped 1", QStringLiteral(" 500 400 "), {}},
        {QStringLiteral("drop-file 700 500 %1").arg(qpath("wide.png")), "dropped 0", {}, QStringLiteral("canvas-image")},
    };
    // Block Two covers x 300 to 400 and y 30 to 105, so drops at 500, 400 and 700, 500 meet the
    // bare canvas, while 60, 80 lies in the body of block One and 60, 35 in its title strip.
    QString script = QStringLiteral("add-map Plan\nblock 20 30 One\nblock 300 30 Two\n");
    for (const TCase& c : cases)
        script += c.Step + QLatin1Char('\n');
    const QStringList out = probe(script);
    const QStringList dropped = lines(out, "dropped ");
    // One answer for each step; a missing one would shift the rest against the table and let the
    // index run past the end.
    ASSERT_EQ(dropped.size(), int(std::size(cases))) << out.join('\n').toStdString();
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_EQ(dropped[int(n)], QString::fromLatin1(cases[n].Dropped)) << cases[n].Step.toStdString();
    const QString all = out.join(QLatin1Char('\n'));
    for (const TCase& c : cases) {
        if (!c.Expect.isEmpty()) {
            EXPECT_TRUE(all.contains(c.Expect)) << c.Step.toStdString();
        }
        if (!c.Absent.isEmpty()) {
            EXPECT_FALSE(all.contains(c.Absent)) << c.Step.toStdString();
        }
    }
    // The refused picture names its size; the first picture is on block One only.
    EXPECT_TRUE(all.contains(QStringLiteral("message: This picture is 20000 x 2 pixels.")));
    // The table finds the picture of block One under number 1, so number 2 would be block Two.
    EXPECT_EQ(lines(out, "back-image ").filter(QStringLiteral("back-image 2 ")).size(), 0);
    EXPECT_TRUE(all.contains(QStringLiteral("Dropped words")));
}

TEST_F(MindMapsListProbeTest, TheMapPrintsAsOnePictureOrAsTilesAndTheSelectedBlocksEachOnAPage)
{
    // A block is 100 wide, so this map measures 3899 + 100 = 3999 across and still fits one page.
    // The next map, 5000 across, needs several, and the third, 17100 across, is refused.
    const QStringList narrow = probe(QStringLiteral("add-map Plan\nblock 0 0 Left\nblock 3899 0 Right\n"
                                                    "print-map %1\n")
                                         .arg(qpath("narrow.pdf")));
    EXPECT_TRUE(narrow.contains(QStringLiteral("dialog: print"))) << narrow.join('\n').toStdString();
    EXPECT_EQ(PdfPageCount(path("narrow.pdf")), 1);
    // The page holds the map as one picture and no text.
    EXPECT_EQ(pictureCount(path("narrow.pdf")), 1);
    EXPECT_EQ(PdfPageText(path("narrow.pdf"), 1).find("Left"), std::string::npos);

    const QStringList wide = probe(QStringLiteral("add-map Wide\nblock 0 0 Left\nblock 4900 0 Right\n"
                                                  "print-map %1\n")
                                       .arg(qpath("wide.pdf")));
    // The number of tiles is read from the file and not fixed here; what must hold is more than
    // one page and one picture on each.
    const int tiles = PdfPageCount(path("wide.pdf"));
    EXPECT_GT(tiles, 1) << wide.join('\n').toStdString();
    EXPECT_EQ(pictureCount(path("wide.pdf")), tiles);

    const QStringList huge = probe(QStringLiteral("add-map Huge\nblock 0 0 Left\nblock 17000 0 Right\n"
                                                  "print-map %1\n")
                                       .arg(qpath("huge.pdf")));
    EXPECT_TRUE(huge.join('\n').contains(QStringLiteral("message: This Zurezuvid is 17100 x 75 pixels, too large")))
        << huge.join('\n').toStdString();
    // The refusal must come before any file is written.
    EXPECT_FALSE(QFile::exists(qpath("huge.pdf")));

    probe(QStringLiteral("add-map Fruit\n"
                         "block 20 30 A Apple\nblock 160 30 B Banana\nblock 300 30 C Cherry\n"
                         "block 440 30 D Damson\nblock 580 30 E Elder\n"
                         "pick 0 2 4\nprint-blocks %1\n")
              .arg(qpath("blocks.pdf")));
    // Three picked blocks make three pages; the loop below asks for pages 1 to 3 and relies on
    // that count.
    ASSERT_EQ(PdfPageCount(path("blocks.pdf")), 3);
    const char* shown[] = {"Apple", "Cherry", "Elder"};
    // Page n must hold the nth picked block, so the order is checked too, and the two blocks that
    // were not picked must not appear on it.
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfPageText(path("blocks.pdf"), page);
        EXPECT_NE(text.find(shown[page - 1]), std::string::npos) << text;
        EXPECT_EQ(text.find("Banana"), std::string::npos) << text;
        EXPECT_EQ(text.find("Damson"), std::string::npos) << text;
    }
}

TEST_F(MindMapsListProbeTest, EveryPictureKindIsExportedAndTheDialogRemembersFolderAndType)
{
    // A folder of its own, made before the export, lets the last check tell the remembered folder
    // from dir_ itself.
    QDir(dir_.path()).mkpath(QStringLiteral("pictures"));
    QString script = QStringLiteral("add-map Plan\nblock 20 30 One\nblock 200 120 Two\n");
    // The index is the kind number passed to export-map. Several kinds share an ending, so the
    // kind is also part of the file name and map1.bmp to map3.bmp do not overwrite one another.
    const char* extensions[] = {".jpg", ".bmp", ".bmp", ".bmp", ".png", ".png", ".png", ".html"};
    for (int kind = 0; kind < 8; ++kind)
        script += QStringLiteral("export-map %1 %2\n").arg(kind).arg(qpath("pictures/map%1").arg(kind) + QString::fromLatin1(extensions[kind]));
    const QStringList out = probe(script);
    for (int kind = 0; kind < 8; ++kind) {
        const QString file = qpath("pictures/map%1").arg(kind) + QString::fromLatin1(extensions[kind]);
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
    // The web page comes with its picture, which PIL reads.
    const ProgramResult picture = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, glob; from PIL import Image; f = [p for p in glob.glob(sys.argv[1] + '/map7*') if not "
         "p.endswith('.html')]; print(Image.open(f[0]).format)",
         qpath("pictures").toStdString()});
    // The script opens the first map7 file that is not the page. If there is none, it fails
    // without printing a format, and this comparison fails with it.
    EXPECT_EQ(picture.output, "JPEG\n") << out.join('\n').toStdString();
    // After a restart the dialog opens where the last export went, with its type.
    const QStringList again = probe(QStringLiteral("add-map Other\nblock 20 30 One\nexport-map - %1\n")
                                        .arg(qpath("pictures/again.html")));
    // The dash leaves the kind open, so the type shown is the remembered one. The dialog counts
    // types from 1, which makes the page, kind 7 in the script, type 8.
    EXPECT_EQ(last(again, "export-dialog "),
              QStringLiteral("export-dialog %1 8").arg(QDir(qpath("pictures")).absolutePath()));
}

TEST_F(MindMapsListProbeTest, ABlockIsExportedAsANoteDocumentUnderItsTitle)
{
    const QStringList out = probe(QStringLiteral("add-map Plan\nblock 20 30 Draft quarterly figures\n"
                                                 "title 0 Plan: Q1/Q2\ntitle-key enter\n"
                                                 "pick 0\nexport-block %1\n")
                                      .arg(qpath("report.txt")));
    // The proposed name comes from the new title and drops the colon and the slash, which can't
    // stand in file names everywhere: "Plan: Q1/Q2" becomes "Plan Q1Q2".
    EXPECT_EQ(last(out, "export-proposed "), QStringLiteral("export-proposed Plan Q1Q2.ztn"));
    // The script asks for report.txt, but the ending is replaced, not added to, so only report.ztn
    // may exist.
    ASSERT_TRUE(QFile::exists(qpath("report.ztn"))) << out.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(qpath("report.txt")));
    const ProgramResult text = RunProgram({RICHDOC_PROBE, "text", path("report.ztn")});
    EXPECT_NE(text.output.find("quarterly figures"), std::string::npos) << text.output;
}

TEST_F(MindMapsListProbeTest, CommandsWithNothingToWorkOnSaySo)
{
    // The map has no blocks, so nothing can be drawn or selected. The four paths are filled in by
    // one arg call, which does not search inserted paths for further place marks.
    const QStringList out = probe(QStringLiteral("add-map Empty\n"
                                                 "print-map %1\n"
                                                 "export-map 0 %2\n"
                                                 "export-block %3\n"
                                                 "print-blocks %4\n")
                                      .arg(qpath("empty.pdf"), qpath("empty.jpg"), qpath("empty.ztn"),
                                           qpath("none.pdf")));
    // Comparing the full list checks the order of the commands and that each gives exactly one
    // message.
    EXPECT_EQ(lines(out, "message: "),
              (QStringList{"message: This Zurezuvid has nothing to print.",
                           "message: This Zurezuvid has nothing to export.",
                           "message: Select the note block to export first.",
                           "message: Select the note blocks to print first."}));
    // The export must stop before its dialog opens, not after a file has been chosen.
    EXPECT_TRUE(lines(out, "export-dialog ").isEmpty());
    for (const char* name : {"empty.pdf", "empty.jpg", "empty.ztn", "none.pdf"})
        EXPECT_FALSE(QFile::exists(qpath(name))) << name;
}

}  // namespace
