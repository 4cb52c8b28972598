// The real MiniBar through minibar_probe: the shipped bar's buttons, hints,
// sections, dragging and rights; auto-hide restored by a tick; small
// definitions as a table; the menus as text.
#include "testing/support/scoped_environment.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What one run of the probe left behind. The exit code is -1 until a run has filled it in, so an
// unused result does not pass for success. The test has() compares whole lines, not parts of them.
struct ProbeRun {
    int exitCode = -1;
    QStringList lines;
    bool has(const QString& line) const { return lines.contains(line); }
    // The lines from "MENU name" up to the next line that is not an item.
    QStringList menu(const QString& name) const
    {
        // Without such a menu indexOf gives -1 and the loop's test on start ends it at once, so
        // the result is empty. The items keep their indentation, two blanks at the top level and
        // four in a submenu, and the expected lists must contain it.
        QStringList items;
        const int start = int(lines.indexOf("MENU " + name));
        for (int i = start + 1; start >= 0 && i < lines.size() && lines[i].startsWith("  "); ++i)
            items << lines[i];
        return items;
    }
};

class MiniBarProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + "/prog/System/MiniBar");
    }
    // Runs a whole script in a fresh probe process and returns once it has ended, so state does
    // not carry over from one run to the next. Tests that must act while the probe is running
    // cannot use it.
    ProbeRun run(const QString& script, QStringList options = {})
    {
        const QString scriptFile = dir.path() + "/script.txt";
        QFile file(scriptFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        // The file is closed before the process starts; otherwise the probe could read a script
        // whose end is still in the buffer.
        file.close();
        QProcess probe;
        // Error output goes to the test's own error channel, so it stays visible without mixing
        // into the lines that are compared.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The options were passed by value, so appending the script file here leaves the caller's
        // list unchanged. The script is the last argument, after any options.
        probe.start(ZT_MINIBAR_PROBE, options << scriptFile);
        EXPECT_TRUE(probe.waitForFinished(60000));
        ProbeRun result;
        result.exitCode = probe.exitCode();
        // Only wholly empty lines are dropped. A line made of blanks survives, which matters for a
        // menu item with an empty caption.
        result.lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return result;
    }
    // The scripts on the shipped bar begin with the mouse arriving on the
    // auto-hidden strip, which brings the whole bar back.
    ProbeRun runShipped(const QString& script)
    {
        return run("move 10 1\n" + script, {"--program-folder", ZT_PROGRAM_DIR, "--definition",
                            QString(ZT_PROGRAM_DIR) + "/System/MiniBar/default.mbd"});
    }
    // Stores a definition in the program folder's MiniBar folder, where the style menu also finds
    // it. An existing file of that name is replaced, so one name can serve a whole table of cases.
    QString definition(const QString& name, const QByteArray& text)
    {
        const QString path = dir.path() + "/prog/System/MiniBar/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir dir;
};

// The shipped bar's buttons: sbHome at 92,3 28x24; sbCalendar at 182; sbContacts at 212; sbMenu1 at 122.
TEST_F(MiniBarProbe, TheShippedBarHasItsSizeAndItsButtonsAndTheHomeButtonShowsItsSection)
{
    // The point (100, 10) lies in the home button, which covers x 92 to 119 and y 3 to 26.
    const ProbeRun r = runShipped("move 100 10\npress 100 10\nrelease 100 10\n");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.has("size 750 30"));
    EXPECT_EQ(r.lines.filter(QRegularExpression("^button ")).size(), 23);
    EXPECT_TRUE(r.has("HINT Home|"));
    EXPECT_TRUE(r.has("COMMAND 17 sbHome"));
    EXPECT_TRUE(r.has("SECTION 0"));
    // The data module shows the home window (its frame while the home page
    // has not come): no message.
    EXPECT_TRUE(r.lines.filter(QRegularExpression("^MESSAGE")).isEmpty()) << r.lines.join("\n").toStdString();
    // The cursor still rests on the button after the release, so its final state is hot and not
    // normal.
    EXPECT_TRUE(r.has("button sbHome hot"));
    EXPECT_TRUE(r.has("alpha 255"));
}

TEST_F(MiniBarProbe, WithoutADatabaseTheSectionButtonsAreDisabledAndAPressDrags)
{
    // The point (190, 10) lies on the calendar button. Disabled, it takes no press, so the window
    // starts a drag instead, and it shows no hint either.
    const ProbeRun r = runShipped("move 190 10\npress 190 10\nrelease 190 10\n");
    ASSERT_EQ(r.exitCode, 0);
    for (const char* name : {"sbCalendar", "sbContacts", "sbTasks", "sbNotes", "sbJournal", "sbMindscape",
                             "sbPlanner", "sbEmail", "sbPasswords", "sbURLs", "sbURLsMenu", "sbFinance", "sbResources"})
        EXPECT_TRUE(r.has(QString("button %1 disabled").arg(name))) << name;
    EXPECT_TRUE(r.has("button sbMove disabled"));
    EXPECT_TRUE(r.has("DRAG"));
    EXPECT_TRUE(r.lines.filter(QRegularExpression("^(COMMAND|SECTION|HINT)")).isEmpty()) << r.lines.join("\n").toStdString();
}

TEST_F(MiniBarProbe, APressReleasedOverAnotherButtonRunsNothing)
{
    // The press hits the home button and the release comes over sbMenu1 at x 122. Neither runs: no
    // home command and no menu. There is no drag either, because the press did hit an enabled
    // button.
    const ProbeRun r = runShipped("move 100 10\npress 100 10\nmove 130 10\nrelease 130 10\n");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.filter(QRegularExpression("^(COMMAND|SECTION|MENU)")).isEmpty()) << r.lines.join("\n").toStdString();
    EXPECT_FALSE(r.has("DRAG"));
}

TEST_F(MiniBarProbe, AUserWithOnlyTheCalendarRightGetsOnlyTheCalendarButton)
{
    // The first click falls on the calendar, the second on the contacts button at x 212. With the
    // calendar right alone the first shows section 1, while the second finds a disabled button and
    // drags the window.
    const ProbeRun r = runShipped("database open\nuser 1\nmove 190 10\npress 190 10\nrelease 190 10\n"
                                  "move 220 10\npress 220 10\nrelease 220 10\n");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.has("COMMAND 4 sbCalendar"));
    EXPECT_TRUE(r.has("SECTION 1"));
    EXPECT_FALSE(r.has("SECTION 2"));
    EXPECT_TRUE(r.has("DRAG"));  // the press on the contacts button
    EXPECT_TRUE(r.has("button sbContacts disabled"));
    // The calendar is enabled but no longer under the cursor, which ended on the contacts button;
    // hence normal and not hot.
    EXPECT_TRUE(r.has("button sbCalendar normal"));
}

TEST_F(MiniBarProbe, HelpSettingsAndTitleRunNoCommandAndTheTitleTurnsHot)
{
    QByteArray text = "object MiniBarWin: mbDef\r\n\tMiniBarWidth = 200\r\n\tMiniBarHeight = 30\r\n";
    int left = 0;
    for (const char* name : {"sbHelp", "sbSettings", "sbTitle"}) {
        text += QByteArray("  object ") + name + ": oButton\r\n    Left = " + QByteArray::number(left) +
                "\r\n    Top = 0\r\n    Width = 30\r\n    Height = 30\r\n  end\r\n";
        // The buttons start at 0, 40 and 80 and are 30 wide, so the script's x values 5, 45 and 85
        // fall on one each.
        left += 40;
    }
    text += "end\r\n";
    const QString file = definition("three.mbd", text);
    // The open database and the signed-in user are needed here: without them sbSettings would be
    // disabled and its press would start a drag, which the check below rules out.
    const ProbeRun r = run("database open\nuser 1\nmove 5 5\npress 5 5\nrelease 5 5\nmove 45 5\npress 45 5\n"
                           "release 45 5\nmove 85 5\npress 85 5\nrelease 85 5\n",
                           {"--program-folder", dir.path() + "/prog", "--definition", file});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.filter(QRegularExpression("^(COMMAND|SECTION|MENU|DRAG)")).isEmpty())
        << r.lines.join("\n").toStdString();
    // The last click was on the title, so it is the one left hot. The states normal for the other
    // two show that they were enabled and still ran no command.
    EXPECT_TRUE(r.has("button sbTitle hot"));
    EXPECT_TRUE(r.has("button sbHelp normal"));
    EXPECT_TRUE(r.has("button sbSettings normal"));
}

TEST_F(MiniBarProbe, AutoHideShrinksAwayFromTheCursorAndATickNearItRestoresTheBar)
{
    // The nearness test uses the window as it is at the tick. Once shrunk, the strip covers y 0 to
    // 2 and its margin reaches y 7, so a cursor at 7 restores the bar. At 9 it does not, although
    // that point would lie on the full bar; the first tick of a row is therefore needed to shrink
    // the window.
    const struct {
        const char* script;
        const char* size;
    } cases[] = {
        {"cursor 100 200\ntick\n", "size 750 3"},
        {"cursor 100 200\ntick\ncursor 100 7\ntick\n", "size 750 30"},   // 4 pixels below the strip
        {"cursor 100 200\ntick\ncursor 100 9\ntick\n", "size 750 3"},    // 6 pixels below it
        {"set autohide off\ncursor 100 200\ntick\n", "size 750 30"},
    };
    for (const auto& c : cases) {
        const ProbeRun r = runShipped(c.script);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.has(c.size)) << c.script << r.lines.join("\n").toStdString();
    }
    // The bar covers y 0 to 29, so y 31 is outside but within the 5-pixel margin. The alpha of 32
    // shows that fading goes by the bar itself, without the margin that auto-hide uses.
    const ProbeRun faded = runShipped("set autohide off\nset fade on\ncursor 100 31\ntick\n");
    EXPECT_TRUE(faded.has("alpha 32"));
    const ProbeRun over = runShipped("set autohide off\nset fade on\nmove 100 10\n");
    EXPECT_TRUE(over.has("alpha 255"));
}

TEST_F(MiniBarProbe, DefinitionsAsATableOfSmallFiles)
{
    const QByteArray head = "object MiniBarWin: mbDef\r\n";
    const QByteArray home = "  object sbHome: oButton\r\n    Left = 0\r\n    Top = 0\r\n    Width = 20\r\n"
                            "    Height = 20\r\n  end\r\n";
    // Each script turns auto-hide off, so the size line shows the full bar and not a 3-pixel
    // strip. A width of 3 is raised to 8. In the caption case the click at x 50 tells the widths
    // apart: a button 20 wide is missed and the window drags, while one 60 wide would run command
    // 17. The member absent defaults to empty, so most rows leave it out.
    const struct {
        const char* name;
        QByteArray text;
        QString script;
        QStringList expected;
        QStringList absent = {};
    } cases[] = {
        {"no buttons", head + "\tMiniBarWidth = 300\r\n\tMiniBarHeight = 40\r\nend\r\n", "set autohide off\n",
         {"size 300 40"}},
        {"no size lines", head + "end\r\n", "set autohide off\n", {"size 750 30"}},
        {"a width of 3", head + "\tMiniBarWidth = 3\r\n\tMiniBarHeight = 30\r\nend\r\n", "set autohide off\n",
         {"size 8 30"}},
        // The shared reader takes a caption line as the caption only, so a
        // caption written by the designer reads back unchanged: the button
        // keeps its width of 20.
        {"a caption holding Width =",
         head + "\tMiniBarWidth = 300\r\n\tMiniBarHeight = 40\r\n  object sbHome: oButton\r\n    Left = 0\r\n"
                "    Top = 0\r\n    Width = 20\r\n    Height = 20\r\n    Caption = 'Width = 60'\r\n  end\r\nend\r\n",
         "set autohide off\nmove 50 5\npress 50 5\nrelease 50 5\n", {"DRAG"}, {"COMMAND 17 sbHome"}},
        {"two buttons of one name",
         head + "\tMiniBarWidth = 300\r\n\tMiniBarHeight = 40\r\n" + home +
             QByteArray(home).replace("Left = 0", "Left = 100") + "end\r\n",
         "set autohide off\nmove 5 5\npress 5 5\nrelease 5 5\nmove 105 5\npress 105 5\nrelease 105 5\n",
         {"COMMAND 17 sbHome", "SECTION 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name is written again for each row; this works because every run starts a
        // new probe that loads the definition afresh.
        const QString file = definition("case.mbd", c.text);
        const ProbeRun r = run(c.script, {"--program-folder", dir.path() + "/prog", "--definition", file});
        ASSERT_EQ(r.exitCode, 0);
        for (const QString& line : c.expected)
            EXPECT_TRUE(r.has(line)) << line.toStdString() << "\n" << r.lines.join("\n").toStdString();
        for (const QString& line : c.absent)
            EXPECT_FALSE(r.has(line)) << line.toStdString() << "\n" << r.lines.join("\n").toStdString();
    }
    // Both buttons of the same name run its command.
    const QString file = definition("case.mbd", cases[4].text);
    // The loop above can tell that a line is present but not how often, so the last row runs once
    // more to count its commands. It is picked by its index 4: a row inserted before it would need
    // this index changed in both places.
    const ProbeRun twice = run(cases[4].script, {"--program-folder", dir.path() + "/prog", "--definition", file});
    EXPECT_EQ(twice.lines.filter("COMMAND 17 sbHome").size(), 2);
}

TEST_F(MiniBarProbe, TheStyleItemResizesTheBar)
{
    definition("default.mbd", "object MiniBarWin: mbDef\r\n\tMiniBarWidth = 400\r\n\tMiniBarHeight = 30\r\nend\r\n");
    definition("Tall.mbd", "object MiniBarWin: mbDef\r\n\tMiniBarWidth = 60\r\n\tMiniBarHeight = 300\r\nend\r\n");
    // No definition is named on the command line, so the probe starts from default.mbd in the
    // program folder. The style is chosen by the file's name without its ending, and the check
    // mark has to move from Default to Tall together with the change from 400 x 30 to 60 x 300.
    const ProbeRun r = run("set autohide off\nstyle Tall\nmenu SpTBXSubmenuItem4\n", {"--program-folder", dir.path() + "/prog"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.has("size 60 300"));
    EXPECT_EQ(r.menu("SpTBXSubmenuItem4"),
              (QStringList{"  Run MiniBar Editor", "  Default", "  Tall [checked]", "  Cancel"}));
}

TEST_F(MiniBarProbe, TheMenusAsText)
{
    // The first three menus are asked for by name. The main menu comes up through a real click at
    // (130, 10), on sbMenu1, so its text also proves that the button opens it.
    const ProbeRun r = runShipped("menu pmMainForm\nmenu pmLayouts\nmenu pmSysTray\nmove 130 10\npress 130 10\n"
                                  "release 130 10\n");
    ASSERT_EQ(r.exitCode, 0);
    // In the text form "-" is a separator, ">" ends an item that has a submenu, and the marks in
    // brackets give an item's state. Hidden items are listed too, so a change of visibility shows
    // up as a changed mark and not as a missing line.
    EXPECT_EQ(r.menu("pmMainForm"),
              (QStringList{"  Show MiniBar [disabled] [hidden]", "  Hide MiniBar", "  -",
                           "  Restore Zentavo Main Window [disabled] [hidden]",
                           "  Minimize Zentavo Main Window", "  -", "  MiniBar Style >",
                           "    Run MiniBar Editor", "    Default [checked]", "    Cancel", "  -",
                           "  Close and Exit Zentavo"}));
    EXPECT_EQ(r.menu("pmLayouts"),
              (QStringList{"  -", "  Set Position >", "    Top, Left", "    Top, Center", "    Top, Right",
                           "    Bottom, Left", "    Bottom, Center", "    Bottom, Right", "    Center, Center", "    -",
                           "    Cancel", "  Set Color Theme to >", "    Velm Theme", "    Reset to Windows Style", "    -",
                           "    ", "    -", "    Other Color...", "    Change Base Font",
                           "    Change Menu and Toolbar Font", "    -", "    Cancel", "  MiniBar Style >",
                           "    Run MiniBar Editor", "    Default [checked]", "    Cancel", "  -",
                           "  Show MiniBar Help Bubbles [checked]", "  Fade MiniBar when Mouse Not Over Window",
                           "  Auto Hide MiniBar [checked]"}));
    const QStringList tray = r.menu("pmSysTray");
    // For the tray menu only the order of the top-level captions is compared. Lines with four
    // blanks belong to submenus and are skipped; the expression then cuts off the state marks and
    // the submenu arrow, so "  MiniBar Options >" becomes "MiniBar Options".
    QStringList topLevel;
    for (const QString& line : tray)
        if (!line.startsWith("    "))
            topLevel << line.trimmed().remove(QRegularExpression(" \\[.*$| >$"));
    EXPECT_EQ(topLevel, (QStringList{"Restore Zentavo Main Window", "Minimize Zentavo Main Window", "-",
                                     "Hide MiniBar", "Show MiniBar", "MiniBar Options", "-", "Create New ZtNote",
                                     "Reopen ZtNote", "-", "Go to Section", "Tools",
                                     "Check All Accounts For New Messages", "-", "Help", "-",
                                     "Close and Exit Zentavo", "-", "Close This Menu"}));
    // The captions above have lost their marks, so the disabled state is checked on the
    // unshortened line.
    EXPECT_TRUE(tray.contains("  Check All Accounts For New Messages [disabled]"));
    // sbMenu1 pops the main menu; the data module's entries it has no action
    // for yet are disabled stand-ins. The main window exists (the home
    // section is shown in it), so it can be minimised. Opening a database
    // is always offered, closing one only while one is open.
    const QStringList main = r.menu("pmMainMenu");
    // The test must stop here when the menu did not appear, because main[0] and main.last() need a
    // list that is not empty. The entry read with value(1) gives an empty string when it is
    // missing.
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(main[0], "  Open Database...");
    EXPECT_EQ(main.value(1), "  Open Remote Database...");
    EXPECT_TRUE(main.contains("  Close Current Database [disabled] [hidden]")) << main.join("\n").toStdString();
    EXPECT_TRUE(main.contains("  Tools >"));
    EXPECT_TRUE(main.contains("    Encrypt Files..."));
    // The go-to commands follow their rule: without a database only home.
    EXPECT_TRUE(main.contains("  Home [checked]"));
    EXPECT_TRUE(main.contains("  Vault [disabled] [hidden]"));
    EXPECT_EQ(main.last(), "  Close and Exit Zentavo");
}

// A later start's arguments, each whole: databases (a path with blanks
// too), links of the command line, refused commands and compose requests.
TEST_F(MiniBarProbe, TheArgumentsOfALaterStartAsOneTable)
{
    QDir().mkpath(dir.path() + "/My Files");
    const QString office = dir.path() + "/My Files/office copy.zt3";
    // The database must be a real file, since a path that does not exist opens nothing, as the row
    // with gone.zt3 shows.
    ASSERT_TRUE(QFile::copy(QString(ZT_PROGRAM_DIR) + "/System/Defaults.ds3", office));
    const QString composeMessage = "MESSAGE Error In order to send, compose or receive messages, you need to have a "
                                   "database open, signed in and available.";
    // Tabs separate the arguments of a remote line, so a blank inside a path or link does not
    // split it. In the second row the same database is named twice but opened once. In the last
    // row the refused compose request yields its message, and the contact link after it is not
    // followed.
    struct Case {
        const char* name;
        QString script;
        QStringList lines;  // the lines of these kinds, in order
    } cases[] = {
        {"a database path with blanks", "remote\t-nosplash\t" + office + "\n", {"OPEN-DATABASE " + office}},
        {"the open database named again", "remote\t" + office + "\nremote\t" + office + "\n",
         {"OPEN-DATABASE " + office}},
        {"a missing database", "remote\t" + dir.path() + "/gone.zt3\n", {}},
        {"-go with a contact link", "remote\t-go\tcontact://id.7/12\n", {"LINK contact://id.7/12"}},
        {"-go with a web address", "remote\t-go\thttps://example.org/a b\n", {"LINK https://example.org/a b"}},
        {"-go as the last argument", "remote\t-go\n", {}},
        {"-go with a command", "remote\t-go\tztsys://BuildFTindex\n",
         {"REFUSED ztsys://BuildFTindex", "MESSAGE Information This link cannot be opened from the command line."}},
        {"-go with a file", "remote\t-go\t/usr/bin/xterm\n",
         {"REFUSED /usr/bin/xterm", "MESSAGE Information This link cannot be opened from the command line."}},
        {"a note document", "remote\t" + dir.path() + "/a note.ztn\n", {"LINK ztnote://" + dir.path() + "/a note.ztn"}},
        {"-compose signed in with the right", "database open\nuser 86\nremote\t-compose\tmailto:ann@example.org?subject=Hello\n",
         {"COMPOSE ann@example.org Hello"}},
        {"-compose without the right", "database open\nuser 1\nremote\t-compose\tmailto:ann@example.org?subject=Hello\n",
         {composeMessage}},
        {"-compose without a database", "remote\t-compose\tmailto:ann@example.org?subject=Hello\t-go\tcontact://id.1/2\n",
         {composeMessage}},
    };
    const QRegularExpression kinds("^(OPEN-DATABASE|LINK|REFUSED|COMPOSE|MESSAGE) ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No options are given, so these runs use neither the shipped bar nor a definition of the
        // test's own.
        const ProbeRun r = run(c.script);
        EXPECT_EQ(r.exitCode, 0);
        // The filtered list is compared as a whole, so a surplus, missing or misplaced line of
        // these kinds fails the row; an empty list means that nothing at all may have happened.
        EXPECT_EQ(r.lines.filter(kinds), c.lines) << r.lines.join('\n').toStdString();
    }
}

// A real X display (Xvfb) and real key presses (xdotool): the combination
// registered for hot key 2 runs its action, with Num Lock off and on.
TEST_F(MiniBarProbe, AGlobalHotKeyUnderXRunsItsActionWhateverNumLock)
{
    for (const char* program : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            return MissingReference(std::string(program) + " is not installed (packages xvfb, xdotool)");
    // The server is declared before the probe, so when an assertion leaves the test early the
    // probe's QProcess is destroyed first and the display does not vanish under a running client.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1 Xvfb picks a free display number itself and writes it to standard output
    // once it is ready. A fixed number could clash with a server that is already running.
    server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    // The number may arrive in pieces, so reading goes on until the line end is there. A hundred
    // waits of at most 100 ms put the limit at about ten seconds.
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display";
    const QString display = ":" + QString::fromLatin1(number.trimmed());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    // The hot key needs a real X connection, so Qt's xcb platform is forced here whatever platform
    // the surrounding test run has chosen.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Under the address sanitizer: xkbcommon's keymap reader hands strndup
    // a buffer that is not ended by a zero, which the strict string checks
    // take for an overflow before the probe's first line.
    QString sanitizer = environment.value("ASAN_OPTIONS");
    sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
    if (!sanitizer.isEmpty())
        environment.insert("ASAN_OPTIONS", sanitizer);
    // Runs xdotool on the same display as the probe, since both get this environment, and returns
    // after the keys were sent. A time-out or a non-zero exit code counts as failure.
    auto xdotool = [&](const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    };

    QFile script(dir.path() + "/hotkeys.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each "ready" prints a line that tells the test it may press the keys; the "await" after it
    // keeps the probe running until the action has come or its time is up. There is one such pair
    // for each key press below.
    script.write("testaction actNewZtNote\nhotkey 2 Ctrl+Alt+N 2\nready\nawait 1 20000\nready\nawait 1 20000\n");
    script.close();
    // The process is started here and not through run(), because run() returns only after the
    // probe has ended and the keys have to be pressed while it is waiting.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(ZT_MINIBAR_PROBE, {script.fileName()});
    ASSERT_TRUE(probe.waitForStarted(5000));
    QByteArray output;
    // Waits until the line has appeared count times in all the output so far. The output is never
    // cleared, so a second occurrence must be asked for with 2; asking for 1 again would succeed
    // at once on the old line. The limit is 200 waits of at most 100 ms, about 20 seconds.
    auto waitFor = [&](const QByteArray& line, int count) {
        for (int i = 0; i < 200 && output.count(line + "\n") < count; ++i) {
            probe.waitForReadyRead(100);
            output += probe.readAllStandardOutput();
        }
        return output.count(line + "\n") >= count;
    };
    // The keys must not be sent before this line, as a combination pressed before the hot key is
    // registered would be lost. The registration comes earlier in the script, so its line is
    // already in the output and can be checked without waiting.
    ASSERT_TRUE(waitFor("READY", 1)) << output.constData();
    EXPECT_TRUE(output.contains("HOTKEY 2 registered\n")) << output.constData();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+n"}));
    EXPECT_TRUE(waitFor("ACTION actNewZtNote", 1)) << output.constData();
    // The second pair has to be reached before the next key press, so that the two presses are
    // answered by separate waits.
    ASSERT_TRUE(waitFor("READY", 2)) << output.constData();
    // The same combination pressed with the Num Lock modifier in the key's
    // state (a grab of the bare combination alone misses it).
    ASSERT_TRUE(xdotool({"keydown", "Num_Lock", "key", "ctrl+alt+n", "keyup", "Num_Lock"}));
    EXPECT_TRUE(waitFor("ACTION actNewZtNote", 2)) << output.constData();
    EXPECT_TRUE(probe.waitForFinished(30000));
    // Lines printed between the last wait and the end of the process are still unread, so they are
    // fetched before the finished waits are counted.
    output += probe.readAllStandardOutput();
    EXPECT_EQ(output.count("AWAIT done\n"), 2) << output.constData();
    EXPECT_EQ(probe.exitCode(), 0);
    // The server is stopped after the probe has ended; stopping it sooner would break the probe's
    // display connection and spoil its exit code.
    server.terminate();
    server.waitForFinished(5000);
}

}  // namespace
