// The settings command through its window, offscreen: every control of the
// program-wide pages changed and read back from "ZentavoSettings.ini" by
// Python's configparser, the start section's buttons, options kept per user
// dropped while signed out, a switched-off hot-key row, a typed hot key, the
// alert preview kept after Cancel, a remembered page that is not listed, the
// reminder window kept on top, the hot keys released while the window is
// open, and the screenshots of the General and HotKeys pages.
#include "app/datamodule/dm_settings_dialog_test_support.h"

#include "app/dialogs/settings_form.h"
#include "app/navigator/folder_properties_form.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/appstate/app_state.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>

namespace {

// The fixture and put: dm_settings_dialog_test_support.h.

TEST_F(TdmSettingsDialog, EveryControlOfTheProgramPagesReachesTheFile)
{
    OpenDatabase();
    SignInEverything();
    const QString sound = dir.path() + QStringLiteral("/bell.wav");
    QFile(sound).open(QIODevice::WriteOnly);
    const struct {
        const char* control;
        QVariant value;
        const char* key;
        const char* written;
    } cases[] = {
        {"TeCheckBox1", true, "RunAtStartup", "1"},
        {"TeCheckBox4", false, "WantSplashGraphic", "0"},
        {"rbSectionPlanner", true, "StartInSection", "8"},
        {"cbShowMiniBar", false, "ShowOrganizerMiniBar", "0"},
        {"cbOpenLastDatabase", false, "OpenLastDatabase", "0"},
        {"cbSaveThemeColorPerDatabase", true, "SaveThemeColorPerDatabase", "1"},
        {"cbShowEmptyFlagMarkers", false, "ShowEmptyFlagMarkerInTree", "0"},
        {"TeCheckBox11", true, "mruDatabases.HidePathExtension", "1"},
        {"rbSysTrayClickAction1", true, "SysTrayClickAction", "0"},
        {"TeCheckBox9", true, "ShowIconSelectorOnIconClick", "1"},
        {"TeCheckBox10", true, "FocuseDestinationFolderAfterDD", "1"},
        {"cbShowFullPathnameofFileLinks", false, "ShowFullPathnameofFileLinks", "0"},
        {"cbHKActive2", true, "Use_hotkey2", "1"},
        {"HotKey2", QStringLiteral("Ctrl+Shift+F7"), "_hotkeytext2", "Ctrl+Shift+F7"},
        {"smHKAction2", 43, "_hotkey2action", "43"},
        {"rbAlertonError", true, "AlertOnSendDisplayState", "1"},
        {"velmRadioButton16", true, "AlertOnRecvDisplayState", "1"},
        {"TBXSpinEditItem1", 7, "AlertOnRecvMsgCount", "7"},
        {"cbPlaySoundOnAlert", true, "PlaySoundOnAlert", "1"},
        {"cbSoundFile", sound, "PlaySoundOnAlertFile", ""},
        {"cbAutoMarkURLs", true, "AutoScanDocForHyperLinks", "1"},
        {"rbURLsStrict", true, "WantStrictDomains", "1"},
        {"cbURLsBold", true, "DefURLFontBold", "1"},
        {"cbURLsItalic", true, "DefURLFontItalic", "1"},
        {"cbURLsUnderlined", false, "DefURLFontUnderline", "0"},
        {"cbURLsOverlined", true, "DefURLFontOverline", "1"},
        {"cpURLsTextColor", 0x123456, "DefURLFontColor", "1193046"},
        {"rbClickMethod3", true, "HyperlinkClickMode", "3"},
        {"cbAlarmOnTop", false, "AlarmOnTop", "0"},
        {"rbAlarmDismissAllOnClose", true, "AlarmActionOnClose", "1"},
        {"rbIndexingAuto", true, "IndexBuildMode", "1"},
        {"cbAskBeforeLaunchingURL", false, "AskBeforeLaunchingURL", "0"},
        {"cbAskBeforeLaunchingMail", false, "AskBeforeLaunchingMail", "0"},
        {"cbShowExitConfirm", false, "ConfirmZentvExit", "0"},
        {"cbAskBeforeLaunchingFile", false, "AskBeforeLaunchingFile", "0"},
        {"cbAskCloseBeforeStartingBackup", false, "AskCloseBeforeStartingBackup", "0"},
        {"cbConfirmDeleteItem", false, "ConfirmDeleteItem", "0"},
        {"cbConfirmMoveItem", false, "ConfirmMoveItem", "0"},
        {"rbUseWindowsDefaultBrowser", true, "Browser.LaunchURLsInztBrowser", "0"},
        {"cbRememberLastPageTabs", false, "RememberLastBrowserTabs", "0"},
        {"rbPopupInNewTab", true, "Browser.PopupNewPageMode", "2"},
    };
    // Every value differs from the option's default.
    run([&](TSettingsForm& form) {
        for (const auto& c : cases)
            put(form, QString::fromLatin1(c.control), c.value);
        put(form, QStringLiteral("velmRadioButton10"), true);
        put(form, QStringLiteral("spAlertWindowDisplayTime"), 12);
        put(form, QStringLiteral("cpStartGradientColor"), 0x0000FF);
        put(form, QStringLiteral("cpEndGradientColor"), 0x00FF00);
        return int(QDialog::Accepted);
    });
    const std::map<std::string, std::string> app = section("App");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(app.count(c.key));
        EXPECT_EQ(app.at(c.key), *c.written ? std::string(c.written) : sound.toStdString());
    }
    // The alert window's values went to the alert window (here the module
    // keeps them, as no MiniBar runs).
    EXPECT_EQ(module->AlertLookWithoutMiniBar, (TAlertLook{0, 12000, 0x0000FF, 0x00FF00}));

    // Opened again, the window shows what was stored.
    run([&](TSettingsForm& form) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control);
            const TSettingsValues values = form.EditedValues();
            EXPECT_EQ(values.value(QString::fromLatin1(c.control)), c.value);
        }
        return int(QDialog::Rejected);
    });
}

TEST_F(TdmSettingsDialog, TheStartSectionButtonsKeepWhatNoButtonShows)
{
    const struct {
        int stored;
        const char* shown;  // the one checked button, or null
        int after;          // after OK with nothing changed
    } cases[] = {{25, "rbSectionNone", 25}, {99, "rbSectionNone", 99}, {9, nullptr, 9}, {13, nullptr, 13},
                 {19, nullptr, 19},         {4, "rbSectionTasks", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        module->Options.StartInSection = c.stored;
        run([&](TSettingsForm& form) {
            QStringList checked;
            for (const TSettingsChoice& choice : StartSectionChoices())
                if (form.findChild<QRadioButton*>(choice.Control)->isChecked())
                    checked << choice.Control;
            EXPECT_EQ(checked, c.shown ? QStringList{QString::fromLatin1(c.shown)} : QStringList{});
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(section("App").at("StartInSection"), std::to_string(c.after));
    }
    run([](TSettingsForm& form) {
        put(form, QStringLiteral("rbSectionPlanner"), true);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(section("App").at("StartInSection"), "8");
}

TEST_F(TdmSettingsDialog, WhileSignedOutOnlyTheOptionsOfEveryoneAreTaken)
{
    run([](TSettingsForm& form) {
        EXPECT_FALSE(form.SignedIn());
        put(form, QStringLiteral("cbSaveThemeColorPerDatabase"), true);  // S
        put(form, QStringLiteral("TeCheckBox9"), true);                  // S
        put(form, QStringLiteral("rbIndexingAuto"), true);               // S
        put(form, QStringLiteral("cbAlarmOnTop"), false);                // S
        put(form, QStringLiteral("TBXSpinEditItem1"), 9);                // S
        put(form, QStringLiteral("cbAskCloseBeforeStartingBackup"), false);  // S
        put(form, QStringLiteral("spAlertWindowDisplayTime"), 44);       // S, the alert window
        put(form, QStringLiteral("cbConfirmMoveItem"), false);           // A
        put(form, QStringLiteral("rbPopupNeverAllow"), true);            // A
        return int(QDialog::Accepted);
    });
    const std::map<std::string, std::string> app = section("App");
    EXPECT_EQ(app.at("SaveThemeColorPerDatabase"), "0");
    EXPECT_EQ(app.at("ShowIconSelectorOnIconClick"), "0");
    EXPECT_EQ(app.at("IndexBuildMode"), "0");
    EXPECT_EQ(app.at("AlarmOnTop"), "1");
    EXPECT_EQ(app.at("AlertOnRecvMsgCount"), "1");
    EXPECT_EQ(app.at("AskCloseBeforeStartingBackup"), "1");
    EXPECT_EQ(module->AlertLookWithoutMiniBar.DisplayTime, 30000);
    EXPECT_EQ(app.at("ConfirmMoveItem"), "0");
    EXPECT_EQ(app.at("Browser.PopupNewPageMode"), "1");
}

TEST_F(TdmSettingsDialog, HotKeyRowsTheirCombinationsAndTheHotKeysOfTheMiniBar)
{
    module->Options.UseHotkey[0] = true;
    module->Options.HotkeyText[0] = QStringLiteral("Ctrl+Shift+J");
    module->Options.HotkeyAction[0] = 27;
    QStringList calls;
    module->MiniBarUnregisterHotKeys = [&calls] { calls << QStringLiteral("unregister"); };
    module->MiniBarRegisterHotKeys = [&calls] { calls << QStringLiteral("register"); };
    run([&](TSettingsForm& form) {
        EXPECT_EQ(calls, QStringList{QStringLiteral("unregister")});
        form.show();
        auto* row1 = form.findChild<QCheckBox*>(QStringLiteral("cbHKActive1"));
        auto* key1 = form.findChild<QKeySequenceEdit*>(QStringLiteral("HotKey1"));
        auto* action1 = form.findChild<TSettingsValueButton*>(QStringLiteral("smHKAction1"));
        EXPECT_TRUE(key1->isEnabled());
        EXPECT_EQ(action1->text(), QStringLiteral("Go to Mailer"));
        row1->setChecked(false);  // switched off: disabled, kept
        EXPECT_FALSE(key1->isEnabled());
        EXPECT_FALSE(action1->isEnabled());
        // Row 3 switched on and a combination typed into its field.
        form.findChild<QCheckBox*>(QStringLiteral("cbHKActive3"))->setChecked(true);
        auto* key3 = form.findChild<QKeySequenceEdit*>(QStringLiteral("HotKey3"));
        EXPECT_TRUE(key3->isEnabled());
        key3->setFocus();
        QTest::keyClick(key3, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        put(form, QStringLiteral("smHKAction3"), 50);
        EXPECT_EQ(form.findChild<TSettingsValueButton*>(QStringLiteral("smHKAction3"))->text(),
                  QStringLiteral("Check All Accounts for New Messages"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(calls, (QStringList{QStringLiteral("unregister"), QStringLiteral("register")}));
    const std::map<std::string, std::string> app = section("App");
    EXPECT_EQ(app.at("Use_hotkey1"), "0");
    EXPECT_EQ(app.at("_hotkeytext1"), "Ctrl+Shift+J");
    EXPECT_EQ(app.at("_hotkey1action"), "27");
    EXPECT_EQ(app.at("Use_hotkey3"), "1");
    EXPECT_EQ(app.at("_hotkeytext3"), "Ctrl+Alt+K");
    EXPECT_EQ(app.at("_hotkey3action"), "50");
    run([&](TSettingsForm& form) {
        EXPECT_EQ(form.findChild<QKeySequenceEdit*>(QStringLiteral("HotKey3"))->keySequence().toString(
                      QKeySequence::PortableText),
                  QStringLiteral("Ctrl+Alt+K"));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(calls.size(), 4);
    EXPECT_EQ(calls.last(), QStringLiteral("register"));
}

TEST_F(TdmSettingsDialog, CancelKeepsWhatTheAlertButtonsAppliedAndWritesTheWindowsOwnState)
{
    OpenDatabase();
    SignInEverything();
    QStringList alerts;
    module->MiniBarShowAlert = [&alerts](int, const QString& Text, bool) { alerts << Text; };
    const QString bell = dir.path() + QStringLiteral("/bell.wav");
    const QString gong = dir.path() + QStringLiteral("/gong.wav");
    QFile(bell).open(QIODevice::WriteOnly);
    QFile(gong).open(QIODevice::WriteOnly);
    module->Options.PlayPreviewSound = false;
    run([&](TSettingsForm& form) {
        form.ShowPage(14);
        put(form, QStringLiteral("velmRadioButton11"), true);
        put(form, QStringLiteral("spAlertWindowDisplayTime"), 9);
        put(form, QStringLiteral("cpStartGradientColor"), 0x112233);
        form.btnShowAlertClick();
        EXPECT_EQ(module->AlertLookWithoutMiniBar, (TAlertLook{5, 9000, 0x112233, 0xBAE3F8}));
        form.velmButton1Click();
        EXPECT_EQ(form.findChild<TFolderColorButton*>(QStringLiteral("cpStartGradientColor"))->Color(), 0xDCFFFF);
        auto* play = form.findChild<QAbstractButton*>(QStringLiteral("btnAlarmFile"));
        EXPECT_FALSE(play->isEnabled());
        form.ChooseSoundFile(bell);
        EXPECT_FALSE(play->isEnabled());  // "Play sound:" is off
        put(form, QStringLiteral("cbPlaySoundOnAlert"), true);
        EXPECT_TRUE(play->isEnabled());
        form.ChooseSoundFile(gong);
        form.ClearSoundFile();
        EXPECT_FALSE(play->isEnabled());
        EXPECT_EQ(form.findChild<TSettingsValueButton*>(QStringLiteral("cbSoundFile"))->text(),
                  QStringLiteral("Choose Sound"));
        form.ChooseSoundFile(gong);
        EXPECT_EQ(form.findChild<TSettingsValueButton*>(QStringLiteral("cbSoundFile"))->text(), QStringLiteral("gong"));
        EXPECT_EQ(form.findChild<TSettingsValueButton*>(QStringLiteral("cbSoundFile"))->toolTip(), gong);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(alerts, QStringList{QStringLiteral("This is what the Alert Window looks like...")});
    EXPECT_EQ(module->AlertLookWithoutMiniBar, (TAlertLook{5, 9000, 0xDCFFFF, 0xBAE3F8}));
    const std::map<std::string, std::string> form = section("SettingsForm");
    EXPECT_EQ(form.at("last.pageindex"), "14");
    EXPECT_EQ(form.at("mruAlarms.Count"), "2");
    EXPECT_EQ(form.at("mruAlarm0"), gong.toStdString());
    EXPECT_EQ(form.at("mruAlarm1"), bell.toStdString());
    EXPECT_TRUE(form.count("Maximized"));
    // Cancel saved no option.
    EXPECT_FALSE(section("App").count("PlaySoundOnAlertFile"));

    // A recent file that is gone is dropped at the next opening, the order
    // of the others kept.
    QFile::remove(gong);
    const QString chime = dir.path() + QStringLiteral("/chime.wav");
    QFile(chime).open(QIODevice::WriteOnly);
    run([&](TSettingsForm& form) {
        EXPECT_EQ(form.SoundFiles.Items(), QStringList{bell});
        EXPECT_EQ(form.CurrentPage(), 14);
        form.ChooseSoundFile(chime);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(section("SettingsForm").at("mruAlarm0"), chime.toStdString());
}

TEST_F(TdmSettingsDialog, ARememberedPageThatIsNotListedStillShowsAndItsUserOptionsAreNotTaken)
{
    OpenDatabase();
    SignInEverything();
    run([](TSettingsForm& form) {
        form.ShowPage(18);
        return int(QDialog::Rejected);
    });
    module->UserSignedIn = false;
    run([](TSettingsForm& form) {
        EXPECT_EQ(form.CurrentPage(), 18);
        EXPECT_EQ(form.vst->currentItem(), nullptr);
        EXPECT_EQ(form.GroupBox->title(), QStringLiteral(" Reminder Alarm Settings "));
        put(form, QStringLiteral("cbAlarmOnTop"), false);
        put(form, QStringLiteral("rbAlarmDismissAllOnClose"), true);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(section("App").at("AlarmOnTop"), "1");
    EXPECT_EQ(section("App").at("AlarmActionOnClose"), "0");
}

TEST_F(TdmSettingsDialog, ASendersTagOpensItsPageAndTheTreeFollows)
{
    QAction sender;
    sender.setProperty("Tag", 15);
    run(
        [](TSettingsForm& form) {
            EXPECT_EQ(form.CurrentPage(), 15);
            EXPECT_EQ(form.vst->currentItem()->text(0), QStringLiteral("Note Hyperlinks"));
            EXPECT_EQ(form.GroupBox->title(), QStringLiteral(" Note Hyperlinks Settings "));
            form.vst->setCurrentItem(form.vst->topLevelItem(1));
            EXPECT_EQ(form.CurrentPage(), 21);
            return int(QDialog::Rejected);
        },
        &sender);
    ASSERT_NE(module->actSettings, nullptr);
    EXPECT_TRUE(module->actSettings->isEnabled());
    EXPECT_EQ(module->Action(QStringLiteral("actSettings")), module->actSettings);
    EXPECT_EQ(module->actSettings->text(), QStringLiteral("Settings and Preferences"));
    EXPECT_EQ(module->actSettings->property("imageIndex").toInt(), 8);
}

TEST_F(TdmSettingsDialog, AnOpenReminderWindowFollowsTheAlarmOnTopOption)
{
    OpenDatabase();
    SignInEverything();
    RegisterToolWindow(QStringLiteral("TReminderForm"), [] {
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("RecordingReminderForm"));
        return window;
    });
    QWidget* reminder = module->ShowToolWindow(QStringLiteral("TReminderForm"));
    ASSERT_TRUE(reminder);
    for (bool onTop : {true, false, true}) {
        SCOPED_TRACE(onTop);
        run([onTop](TSettingsForm& form) {
            put(form, QStringLiteral("cbAlarmOnTop"), onTop);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(bool(reminder->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(reminder->isVisible());
    }
    RegisterToolWindow(QStringLiteral("TReminderForm"), {});
}

TEST_F(TdmSettingsDialog, TheSoundChooserListsRecentFilesThenTheSoundsFolder)
{
    const QString program = ProgramFolder();
    const QString folder = dir.path() + QStringLiteral("/program");
    QDir().mkpath(folder + QStringLiteral("/Sounds"));
    for (const char* name : {"Gong.wav", "Alarm.wav", "Bell.wav", "notes.txt"})
        QFile(folder + QStringLiteral("/Sounds/") + QLatin1String(name)).open(QIODevice::WriteOnly);
    SetProgramFolder(folder);
    run([&](TSettingsForm& form) {
        form.ChooseSoundFile(folder + QStringLiteral("/Sounds/Bell.wav"));
        form.RebuildSoundMenu();
        QStringList items;
        for (QAction* action : form.findChild<TSettingsValueButton*>(QStringLiteral("cbSoundFile"))->menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items, (QStringList{QStringLiteral("Choose a Sound File..."), QStringLiteral("No Sound"),
                                      QStringLiteral("-"), QStringLiteral("Bell"), QStringLiteral("-"),
                                      QStringLiteral("Alarm"), QStringLiteral("Gong"), QStringLiteral("-"),
                                      QStringLiteral("Clear History"), QStringLiteral("Cancel")}));
        // "Clear History" empties the recent list.
        form.findChild<TSettingsValueButton*>(QStringLiteral("cbSoundFile"))->menu()->actions().at(8)->trigger();
        EXPECT_EQ(form.SoundFiles.Count(), 0);
        return int(QDialog::Rejected);
    });
    SetProgramFolder(program);
}

// A section window that notes what the settings window applies to it.
class TWeekRecordingSection : public TRecordingSection {
public:
    using TRecordingSection::TRecordingSection;
    void RefreshMessagePreview() override { log << QStringLiteral("preview %1").arg(code); }
    void ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers) override
    {
        log << QStringLiteral("weeks %1: %2 %3 %4").arg(code).arg(StartOfWeek).arg(FirstWeekOfYear).arg(ShowWeekNumbers);
    }
};

TEST_F(TdmSettingsDialog, OkAppliesTheMailCheckAndTheOpenSectionWindowsAtOnce)
{
    OpenDatabase();
    SignInEverything();
    for (int code : {1, 5, 9})
        RegisterSectionWindow(code, [this](int Code) -> TBaseSubForm* { return new TWeekRecordingSection(Code, log); });
    for (int code : {1, 5, 9})
        module->ShowSection(code);
    module->Options.dnStartOfWeek = 7;
    module->Options.dnFirstWeekOfYear = 3;
    module->Options.dnShowWeekNumbers = false;
    module->Options.AutoCheckMailDurationMS = 60000;
    log.clear();
    run([](TSettingsForm&) { return int(QDialog::Rejected); });
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("^(weeks|preview)"))).isEmpty());
    EXPECT_EQ(module->MailCheckerTimer->interval(), 1800000);
    run([](TSettingsForm&) { return int(QDialog::Accepted); });
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^(weeks|preview)"))),
              (QStringList{QStringLiteral("preview 9"), QStringLiteral("weeks 1: 7 3 0"), QStringLiteral("weeks 5: 7 3 0")}));
    // Never below five minutes.
    EXPECT_EQ(module->MailCheckerTimer->interval(), 300000);
    EXPECT_EQ(section("App").at("AutoCheckMailDurationMS"), "300000");
    for (int code : {1, 5, 9})
        RegisterSectionWindow(code, {});
}

TEST_F(TdmSettingsDialog, TheToolsMenuAndTheSettingsLinkOpenTheWindow)
{
    int opened = 0;
    module->RunSettingsDialog = [&opened](QDialog& dialog) {
        ++opened;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zentavo Settings"));
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(module->ToolsSubmenuItem->actions().contains(module->actSettings));
    module->actSettings->trigger();
    EXPECT_EQ(opened, 1);
    module->OpenLink(QStringLiteral("ztsys://Settings"), false, TLinkSource::Program);
    EXPECT_EQ(opened, 2);
}

TEST_F(TdmSettingsDialog, ScreenshotsOfTheGeneralAndHotKeysPages)
{
    OpenDatabase();
    SignInEverything();
    module->Options.UseHotkey[0] = true;
    module->Options.HotkeyText[0] = QStringLiteral("Ctrl+Alt+N");
    module->Options.HotkeyAction[0] = 2;
    module->Options.StartInSection = 5;
    run([&](TSettingsForm& form) {
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Zentavo Settings"));
        EXPECT_EQ(form.vst->topLevelItem(0)->text(0), QStringLiteral("General"));
        EXPECT_EQ(form.GroupBox->title(), QStringLiteral(" General Settings "));
        EXPECT_TRUE(form.findChild<QRadioButton*>(QStringLiteral("rbSectionNotes"))->isChecked());
        EXPECT_TRUE(form.grab().save(shotPath("settings-general")));
        form.ShowPage(13);
        QApplication::processEvents();
        EXPECT_EQ(form.GroupBox->title(), QStringLiteral(" HotKeys Settings "));
        EXPECT_EQ(form.findChild<QKeySequenceEdit*>(QStringLiteral("HotKey1"))->keySequence().toString(
                      QKeySequence::PortableText),
                  QStringLiteral("Ctrl+Alt+N"));
        EXPECT_EQ(form.findChild<TSettingsValueButton*>(QStringLiteral("smHKAction1"))->text(),
                  QStringLiteral("Create a New ZtNote"));
        EXPECT_TRUE(form.grab().save(shotPath("settings-hotkeys")));
        return int(QDialog::Rejected);
    });
}

}  // namespace
