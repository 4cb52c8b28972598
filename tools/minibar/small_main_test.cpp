// The MiniBar window: its title, its answer to compose requests, its look,
// the real bar of the shipped definition, the style submenu and the bar
// designer, the menus' module entries, the status texts and the exit check.
#include "tools/minibar/small_main.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/unsaved_editor.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "tools/desktop/encryption/encrypt_files_forms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using K = TRemoteActionKind;

TEST(TSmallMain, ComposeWithoutDatabaseShowsTheMessageAndTellsObservers)
{
    QString shown;
    // The lambda stands where a user would answer: it copies the text out while the dialog still
    // exists and returns 6 as the answer.
    TScopedDynaMessPresenter scope([&](TteDynaMess& d) { shown = d.MessageLabel->text(); return 6; });
    TSmallMain main;
    std::vector<TRemoteAction> seen;
    // The actions arrive by reference, so they are copied for the checks made after the call.
    main.OnRemoteParams = [&](const QStringList&, const std::vector<TRemoteAction>& a) { seen = a; };
    main.WMRemoteParams({"-compose", "ann@example.org"});
    EXPECT_EQ(shown, "In order to send, compose or receive messages, you need to have a database open, signed in "
                     "and available.");
    // The switch and its address make one action together: two arguments go in, one Compose comes
    // out.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, K::Compose);
}

TEST(TSmallMain, TitleAndScreenshot)
{
    TSmallMain main;
    EXPECT_TRUE(main.windowTitle().contains("Zentavo MiniBar"));
    main.show();
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    // Saving an image does not create folders, so without this step the save below returns false
    // on a fresh build tree.
    QDir().mkpath(folder);
    EXPECT_TRUE(main.grab().save(folder + "/minibar.png"));
    main.hide();
}

TEST(TSmallMain, SelectsTheGrayThemeWhenCreated)
{
    // Installed before the window is built, because the check is that the constructor itself makes
    // this theme the application's style.
    InstallVelmGrayTheme();
    TSmallMain main;
    EXPECT_EQ(QApplication::style()->objectName(), QString::fromLatin1(kVelmGrayThemeName));
}

// A program folder with the shipped default definition, a private settings
// folder, the program's pictures and a data module.
class MiniBarWindow : public ::testing::Test {
protected:
    // Order matters here: the folders come before the copy, and the settings and program folders
    // are set before the module that works with them is built. A fatal failure skips the test
    // body, but TearDown still runs, with module possibly null, which reset accepts.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UseProgramResources(ZentavoArtwork());
        QDir().mkpath(path("prog/System/MiniBar"));
        QDir().mkpath(path("home/System/MiniBar"));
        // QFile::copy neither creates folders nor overwrites a file, so it needs the mkpath above
        // and a fresh temporary folder for each test.
        ASSERT_TRUE(QFile::copy(QString(ZT_PROGRAM_DIR) + "/System/MiniBar/default.mbd",
                                path("prog/System/MiniBar/default.mbd")));
        environment.Set("ZENTAVO_HOME", path("home").toStdString());
        SetProgramFolder(path("prog"));
        ruv::StartDatabaseEngine();
        module = std::make_unique<Tdm>();
    }
    void TearDown() override
    {
        // The module goes first because it may still hold the connection opened by
        // openDatabaseAndSignIn, which needs the engine running.
        module.reset();
        ruv::StopDatabaseEngine();
        SetProgramFolder(QString());
    }
    // A new database from the template, opened as the program opens one,
    // and a signed-in user with every right.
    void openDatabaseAndSignIn()
    {
        const std::string file = path("home/office.zt3").toStdString();
        schema::WriteTemplate(file);
        // The engine and the file name are chosen before SetConnected, and the tables are opened
        // only over the finished connection.
        dm->Zentv->UseLocalEngine("Zentv");
        dm->Zentv->SetDatabaseFileName(file);
        dm->Zentv->SetConnected(true);
        // A failed ASSERT leaves only this function. The calling test goes on, then without a
        // signed-in user.
        ASSERT_TRUE(dm->OpenTables());
        dm->UserSignedIn = true;
        dm->CurrentUser.Permissions.fill(1);
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // Opening with WriteOnly truncates, so a second write replaces the file, which the exit test
    // relies on in each round. The folder must exist, and the bytes go out unchanged, line ends
    // included.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker text keeps a missing file apart from an empty one, so a failed comparison shows
    // which of the two it was.
    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // Compares the whole caption, dots included, and returns the first match or null. It does not
    // fill the menu, so entries made on demand need a call of captions first.
    static QAction* find(QMenu* menu, const QString& caption)
    {
        for (QAction* action : menu->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }
    // Emits aboutToShow itself, so a menu filled on demand is brought up to date without being
    // opened. Some tests call it for that effect alone and drop the list. Disabled entries are
    // listed like enabled ones.
    static QStringList captions(QMenu* menu)
    {
        emit menu->aboutToShow();
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }
    // Declared first and so destroyed last: the module and the environment are gone before the
    // folder is deleted.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
};

TEST_F(MiniBarWindow, IsAFramelessToolWindowOfTheShippedDefinitionsSize)
{
    TSmallMain bar;
    // Puts the pointer inside the bar, 100 to the right and 10 down, wherever the real one is. The
    // position is worked out at each call, so it stays inside when the bar moves.
    bar.CursorPos = [&] { return bar.pos() + QPoint(100, 10); };
    bar.show();
    EXPECT_TRUE(bar.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(bar.windowFlags() & Qt::WindowStaysOnTopHint);
    // Window types share bits in Qt: Tool contains the bits of Dialog and Popup. A plain bit test
    // would therefore accept other types, so the masked value is compared whole.
    EXPECT_EQ(bar.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(bar.font().pointSize(), 8);
    EXPECT_EQ(bar.size(), QSize(750, 30));
    EXPECT_EQ(bar.Bar.Buttons().size(), 23u);
    EXPECT_EQ(bar.ComposedBitmap().size(), QSize(750, 30));
    // Offscreen there is no tray host: the bar works without its icon.
    EXPECT_EQ(bar.TrayIcon, nullptr);
    EXPECT_NE(find(bar.pmMainForm, "Hide MiniBar"), nullptr);
    // The shipped bar starts at the top centre of the work area.
    EXPECT_EQ(bar.pos(), BarPosition(1, bar.WorkArea(), bar.size()));
}

TEST_F(MiniBarWindow, ScreenshotsWithAndWithoutADatabaseAndWithTheMainMenuOpen)
{
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    TSmallMain bar;
    QPoint cursor;
    // Captured by reference, so assigning cursor later moves the simulated pointer.
    bar.CursorPos = [&] { return cursor; };
    // Menus the bar wants to pop up are swallowed; the test opens the main menu itself further
    // down.
    bar.PopupMenu = [](QMenu*, QPoint) {};
    bar.Bar.Options.AutoHide = false;
    bar.show();
    const auto& buttons = bar.Bar.Buttons();
    // This iterator is used again after the database is opened and the bar repainted, so the test
    // depends on the button list being updated in place and not rebuilt.
    const auto calendar = std::find_if(buttons.begin(), buttons.end(), [](auto& b) { return b.Name == "sbCalendar"; });
    ASSERT_NE(calendar, buttons.end());
    const QPoint inCalendar(calendar->Left + 3, calendar->Top + 3);
    // The same point in two systems: CursorPos answers in screen coordinates, while BarMouseMove
    // takes coordinates within the bar.
    cursor = bar.pos() + inCalendar;
    bar.BarMouseMove(inCalendar);
    // The pointer is over the button, yet the state is not "hot": disabled wins over hovering.
    EXPECT_EQ(TMiniBarLogic::ButtonState(*calendar), "disabled");
    EXPECT_TRUE(bar.ComposedBitmap().save(folder + "/minibar-nodb.png"));
    // Keeps its own picture of this moment, since the bar is drawn again before the two are
    // compared.
    const QImage withoutDatabase = bar.ComposedBitmap();

    openDatabaseAndSignIn();
    dm->MiniBarRepaint();
    // The pointer has not moved, but the state is worked out afresh, and the same point now gives
    // "hot".
    bar.BarMouseMove(inCalendar);
    EXPECT_EQ(TMiniBarLogic::ButtonState(*calendar), "hot");
    // Checks the drawn pixel as well as the state, so a state change that never reached the
    // picture would be noticed.
    EXPECT_NE(bar.ComposedBitmap().pixel(inCalendar), withoutDatabase.pixel(inCalendar));
    EXPECT_TRUE(bar.ComposedBitmap().save(folder + "/minibar-window.png"));

    // The main menu below the bar, as sbMenu1 pops it.
    bar.pmMainMenu->popup(bar.pos() + QPoint(0, bar.height()));
    const QImage menu = bar.pmMainMenu->grab().toImage();
    QImage both(std::max(bar.width(), menu.width()), bar.height() + menu.height(), QImage::Format_ARGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, bar.ComposedBitmap());
    painter.drawImage(0, bar.height(), menu);
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(both.save(folder + "/minibar-menu.png"));
    EXPECT_TRUE(bar.pmMainMenu->isVisible());
    bar.pmMainMenu->hide();
}

TEST_F(MiniBarWindow, TheStyleSubmenuListsBothFoldersAndSwitchesTheDefinition)
{
    const QByteArray small = "object MiniBarWin: mbDef\r\n\tMiniBarWidth = 320\r\n\tMiniBarHeight = 40\r\nend\r\n";
    write("prog/System/MiniBar/Zeta.mbd", small);
    write("prog/System/MiniBar/alpha.mbd", small);
    write("home/System/MiniBar/Mine.mbd", small);
    // Differs from alpha.mbd only in case, so the two make one entry, in the program folder's
    // spelling.
    write("home/System/MiniBar/Alpha.mbd", small);  // the same name in the other folder
    write("home/System/MiniBar/notes.txt", small);
    TSmallMain bar;
    bar.Bar.Options.AutoHide = false;
    bar.show();
    // The names between "Default" and "Cancel" are sorted without regard to case: alpha, Mine,
    // Zeta, where byte order would give Mine, Zeta, alpha. The text file is left out.
    EXPECT_EQ(captions(bar.StyleSubmenu),
              (QStringList{"Run MiniBar Editor", "Default", "alpha", "Mine", "Zeta", "Cancel"}));
    EXPECT_TRUE(find(bar.StyleSubmenu, "Default")->isChecked());
    EXPECT_FALSE(find(bar.StyleSubmenu, "Mine")->isChecked());
    find(bar.StyleSubmenu, "Mine")->trigger();
    EXPECT_EQ(bar.size(), QSize(320, 40));
    EXPECT_TRUE(bar.Bar.Options.DefinitionFile.endsWith("home/System/MiniBar/Mine.mbd"));
    // Called only to refresh the submenu, so that the check marks follow the switch just made.
    captions(bar.StyleSubmenu);
    EXPECT_TRUE(find(bar.StyleSubmenu, "Mine")->isChecked());
    EXPECT_FALSE(find(bar.StyleSubmenu, "Default")->isChecked());
    find(bar.StyleSubmenu, "Default")->trigger();
    EXPECT_EQ(bar.size(), QSize(750, 30));
}

TEST_F(MiniBarWindow, RunMiniBarEditorStartsTheProgramFoldersDesignerWithoutArguments)
{
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        messages << d.LargeLabel->text() + "|" + d.MessageLabel->text();
        return int(mrYesSlot);
    });
    TSmallMain bar;
    QStringList started;
    // OnStart reports a start and does not replace it: the script written below really runs and
    // leaves its record.
    bar.OnStart = [&](const QString& program) { started << program; };
    // At this point the program folder holds no barwright file, so the call ends in the message
    // and starts nothing.
    bar.RunBarDesigner();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(messages, QStringList{"Error|Unable to open the MiniBar Designer because it can't be found. "
                                    "Reinstalling Zentavo may rectify this."});

    // A stand-in that records how it was started.
    const QString record = path("started.txt");
    // Writes the argument count and the arguments to a temporary name and then renames it. The
    // record thus appears complete, which the waiting loop needs, as it looks only for the file's
    // existence. No arguments give "0:".
    write("prog/barwright", ("#!/bin/sh\necho \"$#:$*\" > '" + record + ".tmp' && mv '" + record + ".tmp' '" +
                             record + "'\n").toUtf8());
    // A file written through QFile is not executable by itself.
    QFile::setPermissions(path("prog/barwright"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    messages.clear();
    captions(bar.StyleSubmenu);
    find(bar.StyleSubmenu, "Run MiniBar Editor")->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(started, QStringList{path("prog/barwright")});
    QElapsedTimer wait;
    wait.start();
    // The script runs in its own process, so its record may come later. After 20 seconds the loop
    // gives up, and read then returns its marker, which fails the check.
    while (!QFile::exists(record) && wait.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(read("started.txt"), "0:\n");
}

TEST_F(MiniBarWindow, MenuEntriesOfTheDataModuleAreItsActionsOrDisabledStandIns)
{
    // The factory runs only when the window is asked for, and gives the form a settings file in
    // the temporary folder.
    RegisterToolWindow("TEncryptFilesForm", [this] { return new TEncryptFilesForm(path("home/enc.ini")); });
    RegisterToolWindow("TDecryptFilesForm", [this] { return new TDecryptFilesForm(path("home/dec.ini")); });
    TSmallMain bar;
    EXPECT_EQ(captions(bar.pmMainMenu),
              (QStringList{"Open Database...", "Open Remote Database...", "Reopen", "Close Current Database", "-",
                           "Create New ZtNote",
                           "Reopen ZtNote", "-", "Tools", "MiniBar", "-", "Home", "Calendar", "Contacts", "Finance",
                           "Journal", "Zire", "Mailer", "Zurezuvid", "Planner", "Reports", "Resources", "Tasks",
                           "Vuzezu", "Vault", "-", "Close and Exit Zentavo"}));
    // The data module's database commands are its own actions.
    EXPECT_EQ(find(bar.pmMainMenu, "Open Database..."), dm->actOpenDatabase);
    EXPECT_EQ(find(bar.pmMainMenu, "Open Remote Database..."), dm->actOpenRemoteDatabase);
    EXPECT_EQ(find(bar.pmMainMenu, "Close Current Database"), dm->actCloseDatabase);
    // No window is registered for this entry here; it keeps its place in the menu but cannot be
    // chosen.
    EXPECT_FALSE(find(bar.pmMainMenu, "Vault")->isEnabled());
    QMenu* tools = find(bar.pmMainMenu, "Tools")->menu();
    // Compares pointers: the bar's "Tools" entry opens the data module's own menu, so aboutToShow
    // is emitted on that one.
    ASSERT_EQ(tools, dm->ToolsSubmenuItem);
    emit tools->aboutToShow();
    for (const char* caption : {"Encrypt Files...", "Decrypt Files..."}) {
        QAction* item = find(tools, caption);
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_TRUE(item->isEnabled()) << caption;
        item->trigger();
    }
    ASSERT_NE(dm->ToolWindow("TEncryptFilesForm"), nullptr);
    EXPECT_TRUE(dm->ToolWindow("TEncryptFilesForm")->isVisible());
    ASSERT_NE(dm->ToolWindow("TDecryptFilesForm"), nullptr);
    EXPECT_TRUE(dm->ToolWindow("TDecryptFilesForm")->isVisible());
    dm->ToolWindow("TEncryptFilesForm")->close();
    dm->ToolWindow("TDecryptFilesForm")->close();
    // The registrations outlive the test while their lambdas capture this fixture, so they are
    // replaced with null before it goes.
    RegisterToolWindow("TEncryptFilesForm", nullptr);
    RegisterToolWindow("TDecryptFilesForm", nullptr);
}

TEST_F(MiniBarWindow, TheSectionButtonsShowTheirSectionsAndTheBarFollowsTheDataModule)
{
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        messages << d.LargeLabel->text() + "|" + d.MessageLabel->text();
        return int(mrYesSlot);
    });
    {
        // The inner block destroys the bar while the data module lives on, which the last three
        // checks need.
        TSmallMain bar;
        bar.Bar.Options.AutoHide = false;
        bar.show();
        QList<int> sections;
        bar.OnSection = [&](int code) { sections << code; };
        const auto& buttons = bar.Bar.Buttons();
        // Sends move, press and release at one point 2 pixels inside the button, as a real click
        // would arrive. A failed ASSERT in here leaves only the lambda.
        auto click = [&](const char* name) {
            const auto button = std::find_if(buttons.begin(), buttons.end(), [&](auto& b) { return b.Name == name; });
            ASSERT_NE(button, buttons.end()) << name;
            const QPoint point(button->Left + 2, button->Top + 2);
            bar.BarMouseMove(point);
            bar.BarMousePress(point);
            bar.BarMouseRelease(point);
        };
        // Starts away from home, so that arriving at section 0 is a real change.
        dm->SetCurrentSection(5);
        click("sbHome");
        EXPECT_EQ(sections, QList<int>{0});
        EXPECT_EQ(dm->CurrentSection(), 0);
        ASSERT_NE(dm->SectionWindow(0), nullptr);  // the home window, or its frame
        // Without a database the contacts button is in its disabled row and runs nothing.
        click("sbContacts");
        EXPECT_EQ(sections, QList<int>{0});
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        // The data module repaints the bar through its MiniBar calls.
        ASSERT_TRUE(dm->MiniBarRepaint);
        ASSERT_TRUE(dm->MiniBarApplyTheme);
        dm->MiniBarRepaint();
    }
    // The bar's destructor has to empty these calls, or the data module would call into a
    // destroyed window.
    EXPECT_FALSE(dm->MiniBarRepaint);
    EXPECT_FALSE(dm->MiniBarApplyTheme);
    EXPECT_FALSE(dm->MiniBarDisplayAppHint);
}

TEST_F(MiniBarWindow, StatusTextsGoToTheCurrentSectionsWindow)
{
    TSmallMain bar;  // shows the current section, home
    ASSERT_EQ(dm->CurrentSection(), 0);
    TBaseSubForm& window = *dm->SectionWindow(0);
    bar.SetStatusText("Auto Checking\r\nCalendar...");
    // The line break becomes one space and another space is added at the end.
    EXPECT_EQ(window.StatusBarCaption()->text(), "Auto Checking Calendar... ");
    EXPECT_EQ(window.StatusBarCaption()->property("imageIndex").toInt(), 453);
    bar.SetStatusText("");
    EXPECT_EQ(window.StatusBarCaption()->text(), "No Database is connected ");
    EXPECT_EQ(window.StatusBarCaption()->property("imageIndex").toInt(), 6);
    // The application's hints: the status tips of widgets and actions.
    QStatusTipEvent tip("Opens the calendar");
    // sendEvent delivers before it returns, so the caption can be checked at once.
    QApplication::sendEvent(&window, &tip);
    EXPECT_EQ(window.StatusBarCaption()->text(), "Opens the calendar ");
    EXPECT_EQ(window.StatusBarCaption()->property("imageIndex").toInt(), 19);
    bool mailBusy = true;
    bar.MailBusy = [&] { return mailBusy; };
    QStatusTipEvent other("Another hint");
    QApplication::sendEvent(&window, &other);
    // While mail is busy a new hint is dropped and the earlier text stays.
    EXPECT_EQ(window.StatusBarCaption()->text(), "Opens the calendar ");
    // Another section's window is not written.
    dm->SetCurrentSection(3);
    // With mail no longer busy, the changed section is the only reason left for the text to stay
    // away.
    mailBusy = false;
    bar.SetStatusText("x");
    EXPECT_EQ(window.StatusBarCaption()->text(), "Opens the calendar ");
}

// An editor with unsaved changes whose close question the user cancels.
class RefusingEditor : public QWidget, public TUnsavedEditor {
public:
    bool HasUnsavedChanges() const override { return true; }
    int asked = 0;

protected:
    // Ignoring the event keeps the window open and makes close return false; the count shows how
    // often the exit check asked.
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        event->ignore();
    }
};

TEST_F(MiniBarWindow, TheExitCheckAsAsTableOfCases)
{
    const QByteArray settingsBefore = "[App]\r\nConfirmZentvExit=1\r\nAlwaysEmptyTrash=1\r\n";
    const QByteArray statesBefore = "[Someone]\r\nKey=1\r\n";
    const struct {
        const char* name;
        bool confirm;
        int answer;        // to the confirmation
        bool tickTheBox;   // "Don't show this again."
        bool refusingEditor;
        bool exits;
    } cases[] = {
        {"declined confirmation", true, mrNoSlot, false, false, false},
        {"confirmed, box ticked", true, mrYesSlot, true, false, true},
        {"refusing editor", false, mrYesSlot, false, true, false},
        {"nothing to ask", false, mrYesSlot, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again for each case, because an accepted exit changes them: the
        // second case leaves the confirmation switched off on disk. LoadSettings then resets the
        // shared data module.
        write("home/ZentavoSettings.ini", settingsBefore);
        write("home/DatabaseStates.ini", statesBefore);
        dm->LoadSettings();
        // Set after LoadSettings, which would otherwise put back the file's value of 1.
        dm->Options.ConfirmZentvExit = c.confirm;
        // Only the flag is set; no database file is opened in this test.
        dm->DatabaseOpen = true;
        QStringList asked;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
            asked << d.MessageLabel->text();
            d.cbdaa->setChecked(c.tickTheBox);
            return c.answer;
        });
        auto bar = std::make_unique<TSmallMain>();
        bar->show();
        // These options and the position are read back from the settings file after an accepted
        // exit.
        bar->Bar.Options.Tint = 0xFF808080;
        bar->Bar.Options.FadeIfMouseOut = true;
        bar->Bar.Options.AutoHide = false;
        bar->Bar.Options.BubbleHints = false;
        bar->move(40, 50);
        int emptied = 0;
        bar->EmptyDeletedItemsFolder = [&] { ++emptied; };
        bool finished = false;
        QObject::connect(bar.get(), &QDialog::finished, [&] { finished = true; });
        std::unique_ptr<RefusingEditor> editor;
        if (c.refusingEditor) {
            // The bar is told nothing about this window, so the exit check has to find it by
            // itself.
            editor = std::make_unique<RefusingEditor>();
            editor->show();
        }
        bar->close();
        EXPECT_EQ(asked.size(), c.confirm ? 1 : 0);
        if (c.confirm) {
            EXPECT_EQ(asked[0], "Are you sure you want to completely exit Zentavo");
        }
        if (editor) {
            EXPECT_EQ(editor->asked, 1);
        }
        EXPECT_EQ(finished, c.exits);
        EXPECT_EQ(bar->isVisible(), !c.exits);
        if (!c.exits) {
            // A refused exit changes nothing on disk.
            EXPECT_EQ(read("home/ZentavoSettings.ini"), settingsBefore);
            EXPECT_EQ(read("home/DatabaseStates.ini"), statesBefore);
            EXPECT_EQ(emptied, 0);
            continue;
        }
        EXPECT_EQ(emptied, 1);
        // Of the accepted cases, the ticked one gives true and not true, so false; the last one
        // was false from the start.
        EXPECT_EQ(dm->Options.ConfirmZentvExit, c.confirm && !c.tickTheBox);
        EXPECT_TRUE(read("home/ZentavoSettings.ini").contains(c.confirm && c.tickTheBox ? "ConfirmZentvExit=0"
                                                                                        : "ConfirmZentvExit="));
        // Section "MiniBar" as an independent reader sees it.
        const ProgramResult python = RunProgram(
            {"/usr/bin/python3", "-c",
             "import configparser,sys\n"
             "c=configparser.ConfigParser(interpolation=None)\nc.optionxform=str\n"
             "c.read(sys.argv[1], encoding='utf-8')\ns=c['MiniBar']\n"
             "print(' '.join(s[k] for k in ['Top','Left','MiniBarColor','MiniBarStyle','ShowMiniBarBubbleHints',"
             "'FadeIfMouseOut','AutoHide','AlertWindow.DisplayTime','AlertWindow.WindowPosition']))\n"
             "print(s['MiniBarDefFile'])\n",
             path("home/ZentavoSettings.ini").toStdString()});
        // A missing section or key raises an error in the script, so the exit code also proves
        // that the keys are there.
        ASSERT_EQ(python.exitCode, 0);
        // Top comes before Left, so move(40, 50) reads "50 40". The tint is stored as a signed
        // number: 0xFF808080 becomes -8355712.
        EXPECT_EQ(python.output, "50 40 " + std::to_string(int32_t(0xFF808080)) + " 1 0 1 0 30000 3\n" +
                                     path("prog/System/MiniBar/default.mbd").toStdString() + "\n");
    }
}

}  // namespace
