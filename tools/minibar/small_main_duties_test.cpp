// The MiniBar's duties as main form: the last database at start, the alert
// window and received notes, the hot-key actions, drops of web addresses and
// the bookmark hints of "Go to Bookmark".
#include "tools/minibar/small_main.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/modal_answer.h"
#include "base/dataset/streams.h"
#include "foundation/folders/folders.h"
#include "platform/hotkeys/global_hotkeys.h"
#include "tools/minibar/alert_window.h"
#include "tools/minibar/bookmark_hint.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The folder lies in the build tree, and mkpath also succeeds when it is already there, so every
// test that saves a picture can call this first without relying on another test.
QString screenshotFolder()
{
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

// A private settings folder, the shipped bar definition and the program's
// pictures; the data module is made by each test after its settings.
class MiniBarDuties : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a bar and a module that were never made.
        ASSERT_TRUE(dir.isValid());
        UseProgramResources(ZentavoArtwork());
        QDir().mkpath(path("prog/System/MiniBar"));
        QDir().mkpath(path("home"));
        QFile::copy(QString(ZT_PROGRAM_DIR) + "/System/MiniBar/default.mbd", path("prog/System/MiniBar/default.mbd"));
        environment.Set("ZENTAVO_HOME", path("home").toStdString());
        SetProgramFolder(path("prog"));
        ruv::StartDatabaseEngine();
    }
    void TearDown() override
    {
        // The bar goes before the module, the reverse of start(), and the engine stops only after
        // both are gone. The program folder is cleared last, so that the next test does not
        // inherit a path into a deleted temporary folder.
        bar.reset();
        module.reset();
        ruv::StopDatabaseEngine();
        SetProgramFolder(QString());
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // Truncating means that each call replaces the whole settings file, including whatever an
    // earlier SaveSettings wrote. Call it before start(), because the tests see the values through
    // the module made afterwards. The assertion inside ends only this helper, not the test that
    // called it.
    void writeSettings(const QString& text)
    {
        QFile file(path("home/ZentavoSettings.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The parent folders are made first, so a name such as "My Files/office copy.zt3" works. The
    // result is the full path, ready to be put into a settings line.
    QString newDatabase(const QString& name)
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        schema::WriteTemplate(file.toStdString());
        return file;
    }
    // The module is made before the bar. Assigning over a living module would construct the new
    // one before the old one is destroyed, so tests that start several times reset the bar and
    // then the module before calling this again. Links the bar hands out after this point are
    // recorded in links instead of being opened.
    void start()
    {
        module = std::make_unique<Tdm>();
        bar = std::make_unique<TSmallMain>();
        bar->LinkOutlet = [this](const QString& url, TLinkSource) { links << url; };
    }
    // A database opened and a user with every right signed in.
    void startWithDatabase()
    {
        writeSettings("[App]\nOpenLastDatabase=1\nCurrentDatabaseFileName=" + newDatabase("office.zt3") + "\n");
        start();
        // This assertion returns from the helper alone. The calling test carries on, but without
        // the signed-in user set below.
        ASSERT_TRUE(dm->DatabaseOpen);
        dm->UserSignedIn = true;
        dm->CurrentUser.Permissions.fill(1);
    }

    // Members are destroyed in reverse order, so the temporary folder, declared first, is removed
    // after everything that may still use files in it.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TSmallMain> bar;
    // Collects the addresses in the order they were handed out. start() does not empty it, so a
    // test with several starts has to clear it between them.
    QStringList links;
};

// ---- The last database at start.

TEST_F(MiniBarDuties, TheLastDatabaseOpensAtStartAsTheSettingsSay)
{
    QStringList dialogs;
    // A message box is recorded and answered at once instead of blocking the test. None of the
    // cases may raise one, not even the missing file, which is checked after the loop.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        return int(mrYesSlot);
    });
    // The option-off case uses this same existing file, so there only the option can be what keeps
    // the database closed.
    const QString office = newDatabase("My Files/office copy.zt3");
    struct Case {
        const char* name;
        QString keys;
        bool open;
        QString current;
    } cases[] = {
        {"a copy of the template", "OpenLastDatabase=1\nCurrentDatabaseFileName=" + office, true, office},
        {"a file that is gone", "OpenLastDatabase=1\nCurrentDatabaseFileName=" + path("gone.zt3"), false, ""},
        {"the option off", "OpenLastDatabase=0\nCurrentDatabaseFileName=" + office, false, ""},
        {"no last database", "OpenLastDatabase=1\nCurrentDatabaseFileName=", false, ""},
    };
    // Each pass is a whole program run: settings written, start, save, exit. The settings must be
    // written anew every time because the save at the end of the previous pass changed the same
    // file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("[App]\nConfirmZentvExit=0\n" + c.keys + "\n");
        start();
        EXPECT_EQ(dm->DatabaseOpen, c.open);
        EXPECT_EQ(dm->Connected(), c.open);
        EXPECT_EQ(dm->Options.CurrentDatabaseFileName, c.current);
        // The progress window is gone in every case.
        EXPECT_EQ(DBopenProgressForm, nullptr);
        // What the exit writes holds the open database.
        dm->SaveSettings();
        // An independent parser reads the file back, so an error shared by the program's own
        // reading and writing would still show. Key case is kept, percent signs are left alone,
        // and a missing key prints "(none)". The cases that expect an empty name therefore require
        // the key to be present with an empty value.
        const ProgramResult read = RunProgram(
            {"/usr/bin/python3", "-c",
             "import configparser, sys\n"
             "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
             "c.optionxform = str\n"
             "c.read(sys.argv[1], encoding='utf-8')\n"
             "print(c.get('App', 'CurrentDatabaseFileName', fallback='(none)'), end='')\n",
             path("home/ZentavoSettings.ini").toStdString()});
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_EQ(QString::fromStdString(read.output), c.current);
        bar.reset();
        module.reset();
    }
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join('\n').toStdString();
}

// ---- Alerts.

TEST(AlertMarkup, RendersOnlyItsOwnTagsAndEscapedTextStaysText)
{
    QTextDocument document;
    // The sender's name is escaped before it joins the markup, so its "<a href" must come back as
    // visible characters and add no entry to the returned links. The real anchor's address holds a
    // space and must be returned unchanged.
    const QStringList links = RenderAlertMarkup(
        "<b>Zentavo Alert Message</b><BR>Now<HR><BR>From <b>" + EscapeAlertText("<a href=\"ztsys://x\">Ann</a> & co") +
            "</b><BR><A href=\"ztnoterecd:///tmp/a b.ztn\"><b>Show ZtNote...</b></A><i>x</i><script>",
        document);
    EXPECT_EQ(links, QStringList{"ztnoterecd:///tmp/a b.ztn"});
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.contains("From <a href=\"ztsys://x\">Ann</a> & co")) << text.toStdString();
    EXPECT_TRUE(text.contains("<i>x</i><script>")) << text.toStdString();
    // The recognised tags are used up as formatting, while the unknown <i> and <script> checked
    // above stay as text.
    EXPECT_FALSE(text.contains("<b>"));
    // Bold, the rule and the one anchor are formats of the document.
    int anchors = 0, rules = 0;
    bool boldTitle = false;
    // Anchors are counted per fragment, that is, per run of text with one format. The link text is
    // bold throughout and so forms a single fragment; a link with mixed formatting would count
    // more than once.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().boolProperty(kAlertRuleProperty))
            ++rules;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                ++anchors;
            if (fragment.text().startsWith("Zentavo Alert Message"))
                boldTitle = fragment.charFormat().fontWeight() == QFont::Bold;
        }
    }
    EXPECT_EQ(anchors, 1);
    EXPECT_EQ(rules, 1);
    EXPECT_TRUE(boldTitle);
}

// With a 300 by 100 window on 1920 by 1040, the right edge gives x = 1920 - 300 = 1620 and the
// bottom edge y = 1040 - 100 = 940. Position 5 is the centre, (1620 / 2, 940 / 2) = (810, 470).
// Position 9 has to land in the same place as 3.
TEST(AlertWindowPosition, EveryPositionOnTheWorkArea)
{
    const QRect workArea(0, 0, 1920, 1040);
    const QSize size(300, 100);
    struct Case { int position; QPoint at; };
    const Case cases[] = {{0, {0, 0}},     {1, {1620, 0}},   {2, {0, 940}},
                          {3, {1620, 940}}, {5, {810, 470}}, {9, {1620, 940}}};
    for (const Case& c : cases)
        EXPECT_EQ(AlertWindowPosition(c.position, workArea, size), c.at) << c.position;
    // A work area that does not begin at the origin shifts the result: x = 100 + 1920 - 300 = 1720
    // and y = 40.
    EXPECT_EQ(AlertWindowPosition(1, QRect(100, 40, 1920, 1040), size), QPoint(1720, 40));
}

// The first point of the shown message's anchor, in the text view.
QPoint anchorPoint(QTextEdit& view)
{
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) {
                QTextCursor cursor(view.document());
                // One character into the anchor, the cursor stands between its first two letters,
                // so a click there hits the link and not its outer edge. The rectangle is in
                // viewport coordinates, which is why the click is sent to the viewport.
                cursor.setPosition(it.fragment().position() + 1);
                return view.cursorRect(cursor).center();
            }
    return {-1, -1};
}

TEST_F(MiniBarDuties, AlertsKeepTheirMessagesAsTheUserAndTheProgramSay)
{
    writeSettings("[App]\nShowRecdNoteMode=1\n[MiniBar]\nAlertWindow.DisplayTime=2\nAlertWindow.WindowPosition=1\n");
    start();
    TAlertWindow& alert = *bar->AlertWindow;
    // A display time of 2 is raised to 5.
    EXPECT_EQ(alert.DisplayTime, 5);
    EXPECT_EQ(alert.WindowPosition, 1);
    // A fixed work area makes the expected position independent of the screen the test runs on. It
    // is set before the first note, so the window is placed by it when it appears.
    alert.WorkArea = [] { return QRect(0, 0, 1920, 1040); };

    // Two notes one after the other leave one message.
    dm->NoteReceived(path("ZtNotes/first.ztn"), "Ann");
    dm->NoteReceived(path("ZtNotes/second.ztn"), "<a href=\"ztsys://x\">Bob</a>");
    QCoreApplication::processEvents();
    ASSERT_EQ(alert.MessageCount(), 1);
    EXPECT_EQ(alert.Message(0).ImageIndex, 25);
    // The sender's markup is text; the one link is the program's own.
    EXPECT_EQ(alert.Message(0).Links, QStringList{"ztnoterecd://" + path("ZtNotes/second.ztn")});
    const QString shown = alert.TextView->toPlainText();
    EXPECT_TRUE(shown.startsWith("Zentavo Alert Message")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("You have received a new ZtNote from <a href=\"ztsys://x\">Bob</a>:"));
    EXPECT_TRUE(shown.contains("second")) << shown.toStdString();
    EXPECT_TRUE(alert.isVisible());
    EXPECT_EQ(alert.pos(), QPoint(1920 - alert.width(), 0));
    EXPECT_LE(alert.width(), 400);
    EXPECT_LE(alert.height(), 200);

    // Another kind of message is added beside it and shown.
    bar->ShowAlert(27, "You have <b>2</b> new messages.", false);
    // The new message is also the selected one. CurrentIndex counts from 0 while the visible text
    // counts from 1, so index 1 reads "2 of 2".
    ASSERT_EQ(alert.MessageCount(), 2);
    EXPECT_EQ(alert.CurrentIndex(), 1);
    EXPECT_EQ(alert.PositionText(), "2 of 2");
    EXPECT_EQ(alert.btnPrevious->toolTip(), "Previous");
    EXPECT_EQ(alert.btnNext->toolTip(), "Next");
    EXPECT_EQ(alert.btnDelete->toolTip(), "Delete");
    EXPECT_EQ(alert.btnClose->toolTip(), "Close");
    EXPECT_TRUE(alert.btnPrevious->isEnabled());
    EXPECT_FALSE(alert.btnNext->isEnabled());
    alert.setWindowOpacity(1.0);
    EXPECT_TRUE(alert.grab().save(screenshotFolder() + "/minibar-alert.png"));



    // Back to the note and a click on its link: every message goes, the
    // link is followed once.
    QTest::mouseClick(alert.btnPrevious, Qt::LeftButton);
    EXPECT_EQ(alert.PositionText(), "1 of 2");
    // The point is looked up only after going back, because it is read from the document the text
    // view holds at that moment, and that must be the note's.
    const QPoint link = anchorPoint(*alert.TextView);
    ASSERT_NE(link, QPoint(-1, -1));
    QTest::mouseClick(alert.TextView->viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(links, QStringList{"ztnoterecd://" + path("ZtNotes/second.ztn")});
    EXPECT_EQ(alert.MessageCount(), 0);
    EXPECT_FALSE(alert.isVisible());

    // A link the message does not hold is never followed.
    bar->ShowAlert(0, "<A href=\"emailer://1/2\">mail</A>", false);
    // The call bypasses the text view and names an address the shown message lacks. The size stays
    // 1 because the earlier click is still in the list.
    alert.ClickAnchor("ztsys://BuildFTindex");
    EXPECT_EQ(links.size(), 1);
    // Delete takes the shown message; the last one hides the window.
    QTest::mouseClick(alert.btnDelete, Qt::LeftButton);
    EXPECT_EQ(alert.MessageCount(), 0);
    EXPECT_FALSE(alert.isVisible());
}

TEST_F(MiniBarDuties, AReceivedNoteOpensOrIsIgnoredByTheMode)
{
    // Mode 1, the alert, is covered by the test above. Of these three only mode 2 hands the note's
    // link on, and none of them leaves a message in the alert window.
    for (int mode : {0, 2, 3}) {
        writeSettings(QStringLiteral("[App]\nShowRecdNoteMode=%1\n").arg(mode));
        start();
        dm->NoteReceived(path("note.ztn"), "Ann");
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->AlertWindow->MessageCount(), 0) << mode;
        EXPECT_EQ(links, mode == 2 ? QStringList{"ztnoterecd://" + path("note.ztn")} : QStringList{}) << mode;
        links.clear();
        bar.reset();
        module.reset();
    }
}

// A flood of notes in mode 2 opens a few windows; the rest are announced.
TEST_F(MiniBarDuties, AFloodOfReceivedNotesOpensOnlyAFewWindows)
{
    writeSettings("[App]\nShowRecdNoteMode=2\n");
    start();
    // Events run after every note, so each one is dealt with singly and not as one batch at the
    // end.
    for (int n = 0; n < 30; ++n) {
        dm->NoteReceived(path(QStringLiteral("note %1.ztn").arg(n)), "Ann");
        QCoreApplication::processEvents();
    }
    // The limit is taken from the class, so changing it there needs no change here. The assertion
    // also guards the first() below, which must not be called on an empty list.
    ASSERT_EQ(links.size(), TSmallMain::kReceivedNoteWindows);
    EXPECT_EQ(links.first(), "ztnoterecd://" + path("note 0.ztn"));
    // The others are in the alert (each replacing the one before).
    ASSERT_GE(bar->AlertWindow->MessageCount(), 1);
    EXPECT_TRUE(bar->AlertWindow->TextView->toPlainText().contains("note 29")) << bar->AlertWindow->TextView->toPlainText().toStdString();
}

// ---- Hot keys.

TEST_F(MiniBarDuties, HotKeyActionsRunTheirCommands)
{
    start();
    QStringList ran;
    // Commands are recorded by name instead of being run. For the mail check the account index is
    // added, because the action has to set that index before it runs the command.
    bar->RunModuleAction = [&ran](const QString& name) {
        ran << name + (name == "actStartCheckingMails" ? QStringLiteral(" %1").arg(dm->MailCheckAccountIndex)
                                                       : QString());
    };
    QStringList sections, menus;
    bar->OnSection = [&](int code) { sections << QString::number(code); };
    bar->PopupMenu = [&](QMenu* menu, QPoint at) {
        menus << QStringLiteral("%1 %2,%3").arg(menu->objectName()).arg(at.x()).arg(at.y());
    };
    // Each row names the one effect a code may have; empty fields mean that nothing of that kind
    // happens. Codes 20 to 26 give the section code minus 19, but later ones follow no such rule:
    // 27 gives 9, 28 gives 0 and 42 gives 13. The last rows probe numbers in the gaps, which must
    // do nothing.
    struct Case { int code; QString ran, section, menu; };
    const Case cases[] = {
        {1, "actAddBookmark", "", ""},       {2, "actNewZtNote", "", ""},
        {3, "", "", "ReopenZtNoteSubmenu 0,0"}, {4, "actAddNewMail", "", ""},
        {5, "actAddNewContact", "", ""},     {6, "actAddNewAppointment", "", ""},
        {7, "actAddNewTask", "", ""},        {20, "", "1", ""},
        {21, "", "2", ""},                   {22, "", "3", ""},
        {23, "", "4", ""},                   {24, "", "5", ""},
        {25, "", "6", ""},                   {26, "", "7", ""},
        {27, "", "9", ""},                   {28, "", "0", ""},
        {29, "", "11", ""},                  {30, "", "10", ""},
        {42, "", "13", ""},                  {43, "", "12", ""},
        {40, "", "", "smiGoToURLs 0,0"},     {41, "", "", "ToolsSubmenuItem 0,0"},
        {50, "actStartCheckingMails -1", "", ""},
        {0, "", "", ""}, {8, "", "", ""},    {10, "", "", ""},
        {31, "", "", ""}, {44, "", "", ""},  {51, "", "", ""},
    };
    for (const Case& c : cases) {
        ran.clear();
        sections.clear();
        menus.clear();
        // A value other than -1 is put in before every code, so the "-1" expected for code 50 can
        // only come from the action itself.
        dm->MailCheckAccountIndex = 3;
        bar->RunHotKeyAction(c.code);
        EXPECT_EQ(ran.join(','), c.ran) << c.code;
        EXPECT_EQ(sections.join(','), c.section) << c.code;
        EXPECT_EQ(menus.join(','), c.menu) << c.code;
    }
    // A press of id 2 runs its stored action; other ids nothing.
    dm->Options.HotkeyAction = {0, 2, 0, 0};
    // Ids count from 1 and the stored actions from 0, so id 2 reads the second entry, which holds
    // action 2. Id 5 lies past the four entries and id 0 before the first.
    ran.clear();
    bar->WMHotKey(2);
    bar->WMHotKey(5);
    bar->WMHotKey(0);
    EXPECT_EQ(ran, QStringList{"actNewZtNote"});
}

TEST_F(MiniBarDuties, AnActionThatHasNotComeYetSaysSo)
{
    start();
    QStringList shown;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        shown << d.MessageLabel->text();
        return int(mrYesSlot);
    });
    // Every hot-key command exists now: one is hidden from the module.
    ASSERT_NE(dm->actNewZtNote, nullptr);
    // The lookup goes by object name, so renaming the action makes Action() return null although
    // the object and the pointer to it still exist.
    dm->actNewZtNote->setObjectName(QStringLiteral("actNewZtNoteHidden"));
    ASSERT_EQ(dm->Action("actNewZtNote"), nullptr);
    // RunModuleAction is left as the bar set it up, so the missing command takes the real route to
    // the message.
    bar->RunHotKeyAction(2);
    EXPECT_EQ(shown, QStringList{"This command is not available in this version of Zentavo yet: actNewZtNote"});
}

TEST_F(MiniBarDuties, OffscreenTheHotKeysDoNotRegisterAndNothingElseHappens)
{
    writeSettings("[App]\nUse_hotkey2=1\n_hotkeytext2=ctrl+alt+n\n_hotkey2action=2\n");
    QStringList shown;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        shown << d.MessageLabel->text();
        return int(mrYesSlot);
    });
    // The presenter is already in place here, so a complaint raised during the start itself would
    // be caught as well.
    start();
    EXPECT_FALSE(bar->HotKeys->Available());
    EXPECT_FALSE(bar->HotKeys->IsRegistered(2));
    // The text is kept in its portable form.
    EXPECT_EQ(dm->Options.HotkeyText[1], "Ctrl+Alt+N");
    // Both callbacks are checked before they are called, as an empty one cannot be called. Taking
    // the keys off and registering them again must stay as quiet as the start was.
    ASSERT_TRUE(dm->MiniBarUnregisterHotKeys && dm->MiniBarRegisterHotKeys);
    dm->MiniBarUnregisterHotKeys();
    dm->MiniBarRegisterHotKeys();
    EXPECT_FALSE(bar->HotKeys->IsRegistered(2));
    EXPECT_TRUE(shown.isEmpty());
}

// ---- Drops.

std::unique_ptr<QMimeData> browserLink(const QString& url, const QString& title)
{
    auto data = std::make_unique<QMimeData>();
    const QString text = url + "\n" + title;
    // This format holds the address, a line break and the title as UTF-16, hence two bytes per
    // character. The byte array copies the text, so the local string may go. The URL list set
    // below carries no title, so a title that reaches the bookmark must come from here.
    data->setData("text/x-moz-url",
                  QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    data->setUrls({QUrl(url)});
    return data;
}

// Drags Data onto the bar and drops it; whether the bar took the drag.
bool dragAndDrop(QWidget& target, const QMimeData& data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // Qt sends no drop to a widget that refused the drag, so the helper stops here too. Both
    // events are sent directly and are finished when sendEvent returns.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST_F(MiniBarDuties, AWebAddressDroppedOnTheBarBecomesABookmarkAfterTheDrop)
{
    startWithDatabase();
    QStringList added;
    dm->AddBookmarkForUrl = [&](const QString& url, const QString& title, int kind) {
        added << QStringLiteral("%1|%2|%3").arg(url, title).arg(kind);
    };
    // The dropped data is a temporary that is destroyed at the end of this statement, before the
    // events below run. The bar must therefore have copied the address and title during the drop.
    EXPECT_TRUE(dragAndDrop(*bar, *browserLink("https://example.org/page", "Example Page")));
    EXPECT_TRUE(added.isEmpty());  // not inside the drop
    QCoreApplication::processEvents();
    EXPECT_EQ(added, QStringList{"https://example.org/page|Example Page|0"});

    // A plain address without a title; a text that is no address does nothing.
    added.clear();
    QMimeData plain;
    plain.setText("www.example.org");
    EXPECT_TRUE(dragAndDrop(*bar, plain));
    QMimeData words;
    words.setText("just some words");
    // The bar takes this drag as well, so acceptance alone does not mean that a bookmark follows.
    // Only the list after the events tells, and there the plain address appears as typed, with no
    // scheme put in front.
    EXPECT_TRUE(dragAndDrop(*bar, words));
    QCoreApplication::processEvents();
    EXPECT_EQ(added, QStringList{"www.example.org||0"});

    // Without a database the drop is refused.
    added.clear();
    dm->CloseDatabase();
    EXPECT_FALSE(dragAndDrop(*bar, *browserLink("https://example.org/page", "Example Page")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(added.isEmpty());
}

// ---- The bookmark hints.

QByteArray jpegThumbnail(QSize size)
{
    // JPEG does not keep colours exactly, which is why the hint test compares the blue of 200 with
    // a tolerance of 12.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// Adds one record and returns its new id, which is read after Post. A visited value of 0 is shown
// as "Never" in the hint, and an empty thumb leaves the picture field unset.
int addBookmark(const QString& title, const QString& url, double visited, const QByteArray& thumb)
{
    TVelmDBTable& bookmarks = *dm->Bookmarks;
    bookmarks.Append();
    bookmarks.SetAsInteger("FolderId", dm->GetFolderIdByType(1100));
    bookmarks.SetAsWideString("Title", title);
    bookmarks.SetAsWideString("URL", url);
    bookmarks.SetAsDateTime("SubmitDate", 46000.5);
    bookmarks.SetAsDateTime("LastVisit", visited);
    if (!thumb.isEmpty()) {
        // The stream is filled first and then given to StoreBlobStream, all before Post, so that
        // the picture is saved with the new record.
        std::unique_ptr<TStream> stream = bookmarks.CreateBlobStream("ThumbImage", TBlobStreamMode::bmWrite);
        stream->Write(thumb.constData(), thumb.size());
        bookmarks.StoreBlobStream("ThumbImage", stream.get());
    }
    EXPECT_TRUE(bookmarks.Post());
    return int(bookmarks.GetLastAutoIncValue("id"));
}

TEST_F(MiniBarDuties, TheBookmarkHintShowsTheThumbnailAndFourLines)
{
    startWithDatabase();
    // Sixty letters are longer than the hint allows, so it shows the first 50 and "...", while the
    // menu entry further down keeps the whole title.
    const QString title = QString(60, u'T');
    const int withThumb = addBookmark(title, "https://example.org/", 0, jpegThumbnail({120, 90}));
    const int plain = addBookmark("Plain", "https://plain.example.org/", 46001, {});

    TBookmarkHintData data;
    data.Title = title;
    data.URL = "https://example.org/";
    data.SubmitDate = 46000.5;
    const QString lines = BookmarkHintText(data);
    // The fourth line is compared with itself here, so for that line this only demands that there
    // are exactly four. Its label, and that the date is not "Never", are checked separately below.
    EXPECT_EQ(lines.split("\r\n"),
              (QStringList{"Title: \t" + QString(50, u'T') + "...", "URL: \thttps://example.org/",
                           "Visited: \tNever", lines.split("\r\n").value(3)}));
    EXPECT_TRUE(lines.split("\r\n").value(3).startsWith("Added: \t"));
    EXPECT_NE(lines.split("\r\n").value(3), "Added: \tNever");

    bar->FillGoToBookmarkMenu();
    QAction* item = nullptr;
    for (QAction* action : bar->GoToBookmarkSubmenu->actions())
        if (action->data().toInt() == withThumb)
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), title);

    QImage bitmap;
    bool useDefault = true;
    QString text = "the ordinary hint";
    // The picture, the flag and the text are all changed through references. The flag starts as
    // true, so a false afterwards must come from this call.
    bar->URLsItemDrawHint(item, bitmap, useDefault, text);
    EXPECT_FALSE(useDefault);
    ASSERT_FALSE(bitmap.isNull());
    const QFontMetrics metrics(bar->font());
    // The box is far larger than the text, so it does not limit the measurement. Tabs are expanded
    // and the line ends reduced to a single newline, to match the size the painted text takes.
    const QRect textBox = metrics.boundingRect(QRect(0, 0, 4000, 4000), Qt::TextExpandTabs,
                                               QString(lines).replace("\r\n", "\n"));
    // The width is the 120 of the thumbnail plus the text plus 20. The height is the larger of the
    // text plus 15 and the thumbnail's 90 + 10 = 100.
    EXPECT_EQ(bitmap.width(), 120 + textBox.width() + 20);
    EXPECT_EQ(bitmap.height(), std::max(textBox.height() + 15, 90 + 10));
    // The frame around the thumbnail at (5, 5), the thumbnail inside it.
    const QColor frame = QApplication::palette().color(QPalette::Dark);
    // The 120 by 90 thumbnail at (5, 5) covers x 5 to 124 and y 5 to 94. The pixels (4, 4) and
    // (125, 95) are thus the corners just outside it.
    EXPECT_EQ(bitmap.pixel(4, 4), frame.rgb());
    EXPECT_EQ(bitmap.pixel(125, 95), frame.rgb());
    EXPECT_NEAR(QColor(bitmap.pixel(60, 50)).blue(), 200, 12);
    EXPECT_TRUE(bitmap.save(screenshotFolder() + "/minibar-bookmark-hint.png"));

    // Without a thumbnail the ordinary hint stays; a bookmark that is gone
    // is "Unavailable".
    QAction plainItem;
    // The item is in no menu; the id in its data is enough for the hint to find the bookmark.
    plainItem.setData(plain);
    useDefault = true;
    text = "the ordinary hint";
    bitmap = QImage();
    bar->URLsItemDrawHint(&plainItem, bitmap, useDefault, text);
    EXPECT_TRUE(useDefault);
    EXPECT_EQ(text, "the ordinary hint");
    QAction goneItem;
    goneItem.setData(99999);
    // The previous call left the flag true and the picture empty, so the false and the new text
    // below come from this call.
    bar->URLsItemDrawHint(&goneItem, bitmap, useDefault, text);
    EXPECT_FALSE(useDefault);
    EXPECT_EQ(text, "Unavailable");
    EXPECT_TRUE(bitmap.isNull());

    // A thumbnail that is no picture gives "?".
    TBookmarkHintData broken = data;
    broken.ThumbImage = "not a jpeg";
    const TBookmarkHint hint = PaintBookmarkHint(broken, bar->font(), QApplication::palette());
    EXPECT_FALSE(hint.UseDefault);
    EXPECT_EQ(hint.Text, "?");
}

TEST_F(MiniBarDuties, ThePopupsAskTheDataModulesBuildersEachTimeTheyOpen)
{
    start();
    int built = 0;
    // The builder adds an entry and removes none. That one entry, "built 2", remains after two
    // openings shows that the bar empties the menu before each call.
    dm->sbmGoToURLsPopup = [&](QMenu* menu) {
        ++built;
        menu->addAction(QStringLiteral("built %1").arg(built));
    };
    emit bar->GoToBookmarkSubmenu->aboutToShow();
    emit bar->GoToBookmarkSubmenu->aboutToShow();
    EXPECT_EQ(built, 2);
    ASSERT_EQ(bar->GoToBookmarkSubmenu->actions().size(), 1);
    EXPECT_EQ(bar->GoToBookmarkSubmenu->actions()[0]->text(), "built 2");
    // Without its builder the notes folder says so in a disabled entry.
    dm->sbmZtNotesFilesPopup = {};
    emit bar->NotesFolderSubmenu->aboutToShow();
    ASSERT_EQ(bar->NotesFolderSubmenu->actions().size(), 1);
    EXPECT_FALSE(bar->NotesFolderSubmenu->actions()[0]->isEnabled());
}

} // namespace

namespace {

// A start handing over while a modal window is open (a password dialog of a
// section window, say) waits until it is closed: acting at once could close
// the window whose code runs the dialog.
TEST_F(MiniBarDuties, ALaterStartWaitsUntilNoModalWindowIsOpen)
{
    start();
    QStringList opened;
    bar->LinkOutlet = [&](const QString& url, TLinkSource) { opened << url; };
    QDialog dialog;
    QStringList whileOpen;
    // The answer is prepared before exec(), which does not return until the callback rejects the
    // dialog.
    const ModalAnswer answer = AnswerModalWindow(&dialog, [&] {
        bar->WMRemoteParams({"-go", "contact://1/2"});
        // Half a second with events running gives a wrongly early action time to happen; without
        // it the empty list would prove little.
        QTest::qWait(500);
        // The state is copied while the dialog is still open, because the link may be followed as
        // soon as it closes.
        whileOpen = opened;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(whileOpen.isEmpty()) << whileOpen.join(' ').toStdString();
    // Waits at most 50 times 50 ms, about 2.5 seconds, and stops as soon as the link arrives.
    for (int i = 0; i < 50 && opened.isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(opened, QStringList{"contact://1/2"});
}

// A start handing over while another list is being acted on (an open lets
// events through) waits until that list is done.
TEST_F(MiniBarDuties, ALaterStartWaitsForTheListBeingActedOn)
{
    start();
    QStringList order;
    bar->LinkOutlet = [&](const QString& url, TLinkSource) {
        order << url;
        if (url == "contact://1/2")
            bar->WMRemoteParams({"-go", "task://3/4"});
        order << url + " done";
    };
    bar->WMRemoteParams({"-go", "contact://1/2", "-go", "https://example.org/"});
    // No events are run between the call and this check, so the waiting list must have been worked
    // off before the outer WMRemoteParams returned.
    EXPECT_EQ(order, (QStringList{"contact://1/2", "contact://1/2 done", "https://example.org/",
                                  "https://example.org/ done", "task://3/4", "task://3/4 done"}));
}

} // namespace
