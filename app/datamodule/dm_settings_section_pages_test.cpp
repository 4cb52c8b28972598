// The section pages of the settings window, offscreen through the settings
// command: every control of each page changed and read back from
// "ZentavoSettings.ini" by Python's configparser, then shown again; stored
// values no button shows surviving OK; what is taken while signed out; the
// naming samples and a new folder named by an edited template; the enable
// rules; and the screenshot of the Tasks page.
#include "app/datamodule/dm_settings_dialog_test_support.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/navigator_tree.h"
#include "base/datetime/datetime.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Drives the real settings window with scripted steps and checks the outcome in up to three
// places: the "App" section of the settings file, the module's Options and the switches kept
// outside it, and the values a reopened window shows. The answer a step function returns closes
// the window, so tests that check what OK takes return Accepted, and those that only look return
// Rejected. Where a database is needed it is opened before the sign-in, and Options are changed
// after both, just before the window loads them. The dialer and mail client switches, the test
// clock, the program folder and the registered tool window outlive a module, so TearDown or the
// test that changed them puts them back.
class TdmSectionSettingsPages : public TdmSettingsDialog {
protected:
    // The tests switch these three through the window, for example rbCallToProtocol turns the
    // system dialer off. They would carry over into the next test, so they are reset here before
    // the base class resets its own switches and finishes.
    void TearDown() override
    {
        SetUseSystemDefaultDialer(true);
        SetAskBeforeStartingDialer(true);
        CheckDefaultMailClient = false;
        TdmSettingsDialog::TearDown();
    }
    // Signed in to everything, Options set, the window shown on Page.
    void onPage(int Page, const std::function<void(TAppOptions&)>& Options,
                const std::function<void(TSettingsForm&)>& Steps)
    {
        OpenDatabase();
        SignInEverything();
        // Must come before run, because the window fills its controls from Options when it opens.
        // Steps then start from exactly this state.
        Options(module->Options);
        run([&](TSettingsForm& form) {
            // A fixed size keeps the screenshots the same size from run to run.
            form.resize(760, 620);
            form.show();
            form.ShowPage(Page);
            // Lets the pending show and layout events run, so that Steps see the page laid out and
            // a grab is not taken half built.
            QApplication::processEvents();
            Steps(form);
            // Steps return nothing, which lets them use ASSERT macros, so the answer is fixed
            // here. Edits made in Steps are never confirmed with OK.
            return int(QDialog::Rejected);
        });
    }
};

// A template as the settings file writes it, its double quotes escaped.
#define QUOTED_IN_FILE(text) "|~quote~|" text "|~quote~|"

// One row of the page table. The value is used twice: put gives it to the control, and the
// reopened window must return an equal one. The written text is what section() yields, with the
// outer quotes already stripped, so it can differ from the value in unit and notation.
struct TPageCase {
    const char* control;
    QVariant value;
    const char* key;
    const char* written;
};

// Works in three passes over the same table: set every row and press OK, compare the file, then
// reopen and compare the window. A new control needs only a row here if its file text is fixed;
// the font face and the times are handled apart.
TEST_F(TdmSectionSettingsPages, EveryControlOfTheSectionPagesReachesTheFile)
{
    OpenDatabase();
    SignInEverything();
    // Every value differs from the option's default, page by page.
    const std::map<int, std::vector<TPageCase>> pages = {
        {1,
         {{"TeRadioButton3", true, "dnStartOfWeek", "4"},
          {"cbAutoRefreshCalendar", true, "AutoRefreshCalendar", "1"},
          {"spAutoRefreshCalendarMins", 45, "AutoRefreshCalendarMins", "45"},
          {"cbPlayPreviewSound", false, "PlayPreviewSound", "0"},
          {"cbShowWeekNumbers", true, "dnShowWeekNumbers", "1"},
          {"rbfwyFirstFourDays", true, "dnFirstWeekOfYear", "3"},
          {"rbCalUse12HourFormat", true, "CalUse24HourFormat", "0"}}},
        {2,
         {{"TeSEdit1", QStringLiteral("\"Group ii\""), "DefNavName_CONTACTS_FOLDER", QUOTED_IN_FILE("Group ii")},
          {"cbOverlayAnnivsOnCalendar", true, "OverlayAnnivsOnCalendar", "1"},
          {"cbUseAnnivsReminder", true, "UseAnnivsReminder", "1"},
          {"cbOverlayBirthdaysOnCalendar", false, "OverlayBirthdaysOnCalendar", "0"},
          {"cbUseBirthdayReminder", false, "UseBirthdayReminder", "0"},
          {"rbCallToProtocol", true, "UseSystemDefaultDialer", "0"},
          {"TeCheckBox12", false, "AskBeforeStartingDialer", "0"}}},
        {3,
         {{"TeSEdit2", QStringLiteral("\"Book ii\""), "DefNavName_NOTES_FOLDER", QUOTED_IN_FILE("Book ii")},
          {"TeSEdit2b", QStringLiteral("\"Page ii\""), "DefNavName_NOTES_DOC", QUOTED_IN_FILE("Page ii")},
          {"spFontSize", 14, "DefScribFontSize", "14"},
          {"ColorPickerButton1", 0x102030, "DefScribFontColor", "1056816"}}},
        {4,
         {{"TeSEdit4", QStringLiteral("\"Diary ii\""), "DefNavName_Journals_DOC", QUOTED_IN_FILE("Diary ii")},
          {"cbOverlayJournalsOnCalendar", false, "OverlayJournalsOnCalendar", "0"}}},
        {5,
         {{"TeSEdit3", QStringLiteral("\"Jobs ii\""), "DefNavName_TASKS_FOLDER", QUOTED_IN_FILE("Jobs ii")},
          {"rbTaskUse24HourFormat", true, "TaskUse24HourFormat", "1"},
          {"rbOverlayTasksWithNoDueDate", true, "OverlayTasksWithNoDueDate", "1"},
          {"cbOnlyShowOpenTasks", true, "OverlayTasksOnCalendarType", "2"},
          {"cbTaskAutoStartDate", false, "TaskAutoStartDate", "0"},
          {"cbTaskAutoClosedOnComplete", false, "TaskAutoClosedOnComplete", "0"},
          {"cbTaskAlarmDateAs", true, "TaskAlarmDateAs", "1"},
          {"rbTaskAlarmAsCustom", true, "TaskAlarmAsCustom", "1"}}},
        {6, {{"TeSEdit5", QStringLiteral("\"Map ii\""), "DefNavName_Mindscape_DOC", QUOTED_IN_FILE("Map ii")}}},
        {7, {{"TeSEdit6", QStringLiteral("\"Year ii\""), "DefNavName_PLANNER_DOC", QUOTED_IN_FILE("Year ii")}}},
        {9,
         {{"velmEdit1", QStringLiteral("\"Safe ii\""), "DefNavName_VAULT_FOLDER", QUOTED_IN_FILE("Safe ii")},
          {"rbVaultLockTimed", true, "VaultLockTimed", "1"},
          {"spVaultTimeout", 90, "VaultTimeout_value", "90"},
          {"rbVaultLockMinimize", false, "VaultLockMinimize", "0"}}},
        {10,
         {{"velmEdit2", QStringLiteral("\"Links ii\""), "DefNavName_BOOKMARKS_FOLDER", QUOTED_IN_FILE("Links ii")},
          {"rbGetBrowserImage_ask", true, "GetBrowserImagefromWindowType", "3"},
          {"cp0", 0x010203, "ListRatingTextColor00", "66051"},
          {"cp50", 0x0000AA, "ListRatingTextColor05", "170"},
          {"cp90", 0x00BB00, "ListRatingTextColor09", "47872"}}},
        {11,
         {{"spPOP3ConnectTimeout", 42, "POP3ConnectTimeout", "42000"},
          {"cbAutoCheckMail", true, "AutoCheckMail", "1"},
          {"spAutoCheckMail", 12, "AutoCheckMailDurationMS", "720000"},
          {"velmEdit3", QStringLiteral("\"Post ii\""), "DefNavName_MAILER_FOLDER", QUOTED_IN_FILE("Post ii")},
          {"cbCheckDefaultMailClient", true, "CheckDefaultMailClient", "1"},
          {"cbUseMailer", false, "UseMailer", "0"},
          {"cbAlwaysEmptyTrash", true, "AlwaysEmptyTrash", "1"},
          {"cbOpenMessOnDblClick", true, "OpenMessOnDblClick", "1"},
          {"cbConfirmBestGuessAccount", false, "ConfirmBestGuessAccount", "0"},
          {"cbCheckReceivedMailAgainstDNSBL", true, "CheckReceivedMailAgainstDNSBL", "1"},
          {"cbHideMailCheckProgress", true, "HideMailCheckProgress", "1"},
          {"rbGetMailerImagesIfWhitelist", true, "GetMailerImagesIfWhitelist", "1"}}},
        {16,
         {{"mpspFontSize", 13, "DefMailerPreviewFontSize", "13"},
          {"mpColorPickerButton1", 0x203040, "DefMailerPreviewFontColor", "2109504"},
          {"rbPreferPlainPreview", true, "MailPreviewDisplayType", "1"},
          {"rbReplyPlainFormat", true, "MailMessageFormat_Plain", "1"},
          {"mespFontSize", 15, "DefMailerMessageFontSize", "15"},
          {"meColorPickerButton1", 0x304050, "DefMailerMessageFontColor", "3162192"},
          {"ptspFontSize", 17, "DefMailerMessageFontSizePT", "17"},
          {"ptColorPickerButton1", 0x405060, "DefMailerMessageFontColorPT", "4214880"},
          {"cbIncludePlainMsg", true, "MailMessageIncludePlainMsg", "1"},
          {"cbUseLastAddress", true, "UseLastAddress", "1"},
          {"edDefaultCC", QStringLiteral("copy@example.org"), "DefaultCC", "copy@example.org"},
          {"edDefaultBCC", QStringLiteral("hidden@example.org"), "DefaultBCC", "hidden@example.org"},
          {"edDefaultSubject", QStringLiteral("Hello"), "DefaultSubject", "Hello"}}},
    };
    // All pages are edited in one opening and taken by one OK. No page has to be shown first,
    // since put finds a control by name anywhere in the window. A failing ASSERT inside put leaves
    // only put, so the remaining rows are still tried.
    run([&](TSettingsForm& form) {
        for (const auto& [page, cases] : pages)
            for (const TPageCase& c : cases)
                put(form, QString::fromLatin1(c.control), c.value);
        put(form, QStringLiteral("lstFonts"), QStringLiteral("Courier New"));
        // The times stay out of the table because they are stored as fractions of a day, which are
        // compared with a tolerance below.
        put(form, QStringLiteral("edAnnivsReminderTime"), QTime(7, 30));
        put(form, QStringLiteral("teTaskReminderTime"), QTime(18, 15));
        return int(QDialog::Accepted);
    });
    // Read once, after the window has closed, because each call starts a Python process.
    const std::map<std::string, std::string> app = section("App");
    for (const auto& [page, cases] : pages)
        for (const TPageCase& c : cases) {
            // The same two checks run for every row, so the trace is what tells which page and key
            // failed.
            SCOPED_TRACE(std::to_string(page) + " " + c.key);
            // Stops the test on a missing key, because at() would throw on the next line.
            ASSERT_TRUE(app.count(c.key));
            // Colours are written in decimal: 0x102030 is 16 * 65536 + 32 * 256 + 48 = 1056816.
            // The time-outs are written in milliseconds: 42 seconds become 42000, and 12 minutes
            // of mail checking become 12 * 60000 = 720000.
            EXPECT_EQ(app.at(c.key), c.written);
        }
    // The font chooser shows what the system has, so the face is read back
    // as the chooser took it; the times keep their dates.
    EXPECT_EQ(QString::fromStdString(app.at("DefScribFontName")), module->Options.DefScribFontName);
    // 7:30 is 7.5 / 24 = 0.3125 of a day, and 18:15 is 18.25 / 24. The tolerance of 1e-9 day is
    // under a tenth of a millisecond, so it forgives rounding but not a wrong minute.
    EXPECT_NEAR(module->Options.AnnivsReminderTime, 7.5 / 24, 1e-9);
    EXPECT_NEAR(module->Options.DefTaskReminderTime, 18.25 / 24, 1e-9);
    // Only the key's presence is checked in the file; the number itself was compared through the
    // option.
    EXPECT_TRUE(app.count("AnnivsReminderTime"));
    // The two time-outs go together; the other choices of their groups went off.
    EXPECT_EQ(app.at("SMTPConnectTimeout"), "42000");
    // The table chose the whitelist button, so the other image flags must be written as 0 rather
    // than left as they were. The same holds for the plain reply format and the timed vault lock
    // below.
    EXPECT_EQ(app.at("GetMailerImagesAlways"), "0");
    EXPECT_EQ(app.at("GetMailerImagesIfContact"), "0");
    EXPECT_EQ(app.at("MailMessageFormat_Rich"), "0");
    EXPECT_EQ(app.at("VaultLockAlways"), "0");

    // Opened again, the window shows what was stored.
    run([&](TSettingsForm& form) {
        // Taken before any edit, so these are the values the window loaded. This covers the way
        // back as well, such as 42000 milliseconds showing as 42.
        const TSettingsValues values = form.EditedValues();
        for (const auto& [page, cases] : pages)
            for (const TPageCase& c : cases) {
                SCOPED_TRACE(c.control);
                EXPECT_EQ(values.value(QString::fromLatin1(c.control)), c.value);
            }
        EXPECT_EQ(values.value(QStringLiteral("edAnnivsReminderTime")).toTime(), QTime(7, 30));
        EXPECT_EQ(values.value(QStringLiteral("teTaskReminderTime")).toTime(), QTime(18, 15));
        // Looking must not store anything, so this opening ends without OK.
        return int(QDialog::Rejected);
    });
}

// Puts values into Options that the controls cannot represent, presses OK without touching a
// control, and checks the file. A window that simply wrote back its controls would lose them.
TEST_F(TdmSectionSettingsPages, StoredValuesNoButtonShowsSurviveOk)
{
    OpenDatabase();
    SignInEverything();
    module->Options.dnStartOfWeek = 0;
    module->Options.dnFirstWeekOfYear = 9;
    // The check box writes 2 when ticked. A stored 1 shows as unticked and must still be 1 after
    // OK.
    module->Options.OverlayTasksOnCalendarType = 1;
    module->Options.GetBrowserImagefromWindowType = 7;
    // The field counts whole seconds, so 30.5 seconds cannot be shown exactly and must not be
    // rounded on OK.
    module->Options.POP3ConnectTimeout = 30500;
    // Deliberately different from the POP3 value: one field serves both time-outs, so after OK
    // this one becomes 30500 too.
    module->Options.SMTPConnectTimeout = 60000;
    module->Options.AutoCheckMailDurationMS = 60000;
    // A reminder time finer than the field's minutes is kept while untouched.
    module->Options.BirthdayReminderTime = 45000.0 + 0.5 + 20.0 / 86400;
    run([&](TSettingsForm& form) {
        // The seven weekday buttons must all be off for a stored 0. Picking a nearest day instead
        // would change the option on OK.
        for (int n = 1; n <= 7; ++n)
            EXPECT_FALSE(form.findChild<QRadioButton*>(QStringLiteral("TeRadioButton%1").arg(n))->isChecked()) << n;
        for (const char* name : {"rbfwySystem", "rbfwyJan1", "rbfwyFirstFullWeek", "rbfwyFirstFourDays"})
            EXPECT_FALSE(form.findChild<QRadioButton*>(QString::fromLatin1(name))->isChecked()) << name;
        EXPECT_FALSE(form.findChild<QCheckBox*>(QStringLiteral("cbOnlyShowOpenTasks"))->isChecked());
        // The fraction 0.5 is noon, and the extra 20 / 86400 is 20 seconds, which the field drops
        // from view.
        EXPECT_EQ(form.findChild<QTimeEdit*>(QStringLiteral("edBirthdayReminderTime"))->time(), QTime(12, 0));
        for (const char* name : {"rbGetBrowserImage_always", "rbGetBrowserImage_never", "rbGetBrowserImage_ask"})
            EXPECT_FALSE(form.findChild<QRadioButton*>(QString::fromLatin1(name))->isChecked()) << name;
        // This test sets none of the mailer image options, so Never is what their defaults show,
        // and OK must leave the Always flag at 0.
        EXPECT_TRUE(form.findChild<QRadioButton*>(QStringLiteral("rbGetMailerImagesNever"))->isChecked());
        return int(QDialog::Accepted);
    });
    const std::map<std::string, std::string> app = section("App");
    EXPECT_EQ(app.at("dnStartOfWeek"), "0");
    EXPECT_EQ(app.at("dnFirstWeekOfYear"), "9");
    EXPECT_EQ(app.at("OverlayTasksOnCalendarType"), "1");
    EXPECT_EQ(app.at("GetBrowserImagefromWindowType"), "7");
    // Equal after OK; the one minute the field cannot show is raised to five.
    EXPECT_EQ(app.at("POP3ConnectTimeout"), "30500");
    EXPECT_EQ(app.at("SMTPConnectTimeout"), "30500");
    EXPECT_EQ(app.at("AutoCheckMailDurationMS"), "300000");
    EXPECT_EQ(app.at("GetMailerImagesAlways"), "0");
    // Rebuilding the time from the field would lose the 20 seconds, about 0.00023 of a day, far
    // more than this comparison allows.
    EXPECT_DOUBLE_EQ(module->Options.BirthdayReminderTime, 45000.0 + 0.5 + 20.0 / 86400);
}

// Neither opens a database nor signs in, so the window runs with nobody signed in. OK then takes
// the dialer choice and the font size but drops the naming template.
TEST_F(TdmSectionSettingsPages, WhileSignedOutOnlyTheOptionsOfEveryoneAreTaken)
{
    run([&](TSettingsForm& form) {
        form.ShowPage(2);
        put(form, QStringLiteral("rbCallToProtocol"), true);
        put(form, QStringLiteral("TeSEdit1"), QStringLiteral("\"Lost ii\""));
        // This control belongs to page 3 while page 2 is shown; it is set and taken all the same.
        put(form, QStringLiteral("spFontSize"), 20);
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(UseSystemDefaultDialer());
    EXPECT_EQ(module->Options.DefScribFontSize, 20);
    // The typed template was accepted by the edit, yet the option keeps the built-in one.
    EXPECT_EQ(module->Options.DefNavName_CONTACTS_FOLDER, QStringLiteral("\"New Folder ii\""));
}

// Checks that the sample label beside a template and the name a new folder really gets come from
// the same rules: "ii" becomes the number, quoted text is literal, and unquoted date letters
// follow the clock.
TEST_F(TdmSectionSettingsPages, NamingSamplesFollowEveryEditAndNameNewFolders)
{
    OpenDatabase();
    SignInEverything();
    // Fixes the date before the window opens, so that a template with yyyy gives a known year.
    SetTestClock(EncodeDateTime({2031, 5, 6}, {10, 0, 0, 0}));
    const QString year = QStringLiteral("2031");
    run([&](TSettingsForm& form) {
        // Finds the label by the edit's name plus "Sample" and reads it afresh on each call. No
        // events are processed between an edit and the reading, so the sample has to follow at
        // once.
        const auto sample = [&form](const char* edit) {
            return form.findChild<QLabel*>(QString::fromLatin1(edit) + QStringLiteral("Sample"))->text();
        };
        // The samples use the number 1, so an untouched template already shows a finished name.
        EXPECT_EQ(sample("TeSEdit2"), QStringLiteral("New Notebook 1"));
        EXPECT_EQ(sample("TeSEdit6"), QStringLiteral("Planner 1"));
        // Only the first "ii" is replaced by the number; the second stays as text.
        put(form, QStringLiteral("TeSEdit2"), QStringLiteral("\"Book ii and ii\""));
        EXPECT_EQ(sample("TeSEdit2"), QStringLiteral("Book 1 and ii"));
        // The quoted word is kept as it is, while yyyy outside the quotes becomes 2031.
        put(form, QStringLiteral("TeSEdit4"), QStringLiteral("\"Diary\" yyyy"));
        EXPECT_EQ(sample("TeSEdit4"), QStringLiteral("Diary ") + year);
        // Blanks outside the quotes are dropped, and a template without "ii" gets no number.
        put(form, QStringLiteral("TeSEdit5"), QStringLiteral("  \"Map\"  "));
        EXPECT_EQ(sample("TeSEdit5"), QStringLiteral("Map"));
        // OK is needed here, because the folder made below must use the edited notebook template.
        return int(QDialog::Accepted);
    });
    ClearTestClock();
    TNavigatorTree tree(5, nullptr, module.get());
    module->InitFolderTreeRoot(&tree, 200);
    QString name;
    // Asks for number 1, the same as the samples use, so the result can be compared with the
    // sample text seen above.
    module->MakeNewFolderName(201, 1, name);
    TNavNode* made = module->AddFolderNode(&tree, nullptr, QString(), 0, false, name, 201);
    ASSERT_NE(made, nullptr);
    // The node carries the same text the sample showed for this template.
    EXPECT_EQ(made->Data()->Name, QStringLiteral("Book 1 and ii"));
}

// Stores three templates, replaces the module, and checks both the names it makes and the texts
// the window shows. It then repeats the start without a settings file.
TEST_F(TdmSectionSettingsPages, TheVaultBookmarkAndMailTemplatesOutlastTheRun)
{
    OpenDatabase();
    SignInEverything();
    run([&](TSettingsForm& form) {
        put(form, QStringLiteral("velmEdit1"), QStringLiteral("\"Safe ii\""));
        put(form, QStringLiteral("velmEdit2"), QStringLiteral("\"Links ii\""));
        put(form, QStringLiteral("velmEdit3"), QStringLiteral("\"Post ii\""));
        return int(QDialog::Accepted);
    });
    // The next start reads them from the settings file.
    module.reset();
    // The old module is destroyed first, so no template can survive in memory. The new one is not
    // signed in by this test, so the templates must be available without that.
    MakeModule();
    QString name;
    // Each row ties a folder type to its edit control, the name expected for number 3, and the
    // template text the reopened window must show.
    const struct {
        TFolderType type;
        const char* control;
        const char* name;
        QString stored;
    } cases[] = {{1201, "velmEdit1", "Safe 3", QStringLiteral("\"Safe ii\"")},
                 {1101, "velmEdit2", "Links 3", QStringLiteral("\"Links ii\"")},
                 {1301, "velmEdit3", "Post 3", QStringLiteral("\"Post ii\"")}};
    for (const auto& c : cases) {
        // The number 3 takes the place of "ii", so "Safe ii" gives "Safe 3".
        module->MakeNewFolderName(c.type, 3, name);
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.type;
    }
    run([&](TSettingsForm& form) {
        for (const auto& c : cases)
            EXPECT_EQ(form.EditedValues().value(QString::fromLatin1(c.control)).toString(), c.stored);
        return int(QDialog::Rejected);
    });
    // A settings file without the keys keeps the built-in template.
    QFile::remove(MainSettingsFile());
    // Removing the file is not enough, since the running module already holds the templates it
    // read; a new one has to be made.
    module.reset();
    MakeModule();
    module->MakeNewFolderName(1201, 2, name);
    // The built-in template is "New Folder ii", so number 2 gives "New Folder 2".
    EXPECT_EQ(name, QStringLiteral("New Folder 2"));
}

// Choosing a reply format enables that format's font controls and disables the other's. Switching
// to rich also ticks the plain text copy, but merely loading a rich setting does not.
TEST_F(TdmSectionSettingsPages, TheReplyFormatSwitchesItsFontsAndThePlainTextCopy)
{
    // Rich replies without a plain text copy: clicking rich would tick the copy, so starting from
    // this state shows whether loading wrongly does the same.
    const auto options = [](TAppOptions& o) {
        o.MailMessageFormat_Rich = true;
        o.MailMessageFormat_Plain = false;
        o.MailMessageIncludePlainMsg = false;
    };
    onPage(16, options, [&](TSettingsForm& form) {
        auto* includePlain = form.findChild<QCheckBox*>(QStringLiteral("cbIncludePlainMsg"));
        auto* plain = form.findChild<QRadioButton*>(QStringLiteral("rbReplyPlainFormat"));
        auto* rich = form.findChild<QRadioButton*>(QStringLiteral("rbReplySameFormat"));
        // Loading alone leaves the user's choice.
        EXPECT_FALSE(includePlain->isChecked());
        EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("mespFontSize"))->isEnabled());
        EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("ptspFontSize"))->isEnabled());
        // Unlike setChecked, click() also sends the clicked signal, as a user's press would.
        plain->click();
        // Going to plain leaves the copy alone; only the way back to rich, below, ticks it.
        EXPECT_FALSE(includePlain->isChecked());
        EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("melstFonts"))->isEnabled());
        EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("ptlstFonts"))->isEnabled());
        rich->click();
        EXPECT_TRUE(includePlain->isChecked());
        EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("meColorPickerButton1"))->isEnabled());
        // Then it is the user's again.
        includePlain->click();
        EXPECT_FALSE(includePlain->isChecked());
        bool replyGroup = false;
        // The title must match exactly, including its leading and trailing space.
        for (QGroupBox* box : form.PageWidget(16)->findChildren<QGroupBox*>())
            replyGroup |= box->title() == QStringLiteral(" Format of Replies and New Messages ");
        EXPECT_TRUE(replyGroup);
        // save returns false when the picture cannot be written, so this also checks that the file
        // was made.
        EXPECT_TRUE(form.grab().save(shotPath("settings-mail-message")));
    });
}

// The alarm choices depend on cbTaskAlarmDateAs, and the reminder field follows the chosen clock
// format. Both must react at once, without reopening the window.
TEST_F(TdmSectionSettingsPages, EnableRulesOfTheTasksPageAndItsScreenshot)
{
    const auto options = [](TAppOptions& o) {
        o.TaskAlarmDateAs = false;
        o.TaskUse24HourFormat = false;
        o.TaskAlarmBestGuess = true;
    };
    onPage(5, options, [&](TSettingsForm& form) {
        EXPECT_EQ(form.GroupBox->title(), QStringLiteral(" Tasks Settings "));
        auto* alarmAs = form.findChild<QCheckBox*>(QStringLiteral("cbTaskAlarmDateAs"));
        auto* guess = form.findChild<QRadioButton*>(QStringLiteral("rbTaskAlarmBestGuess"));
        auto* time = form.findChild<QTimeEdit*>(QStringLiteral("teTaskReminderTime"));
        // With the alarm option off, the stored choice is still shown, only greyed out, so it is
        // not lost while it does not apply.
        EXPECT_TRUE(guess->isChecked());
        EXPECT_FALSE(guess->isEnabled());
        alarmAs->setChecked(true);
        EXPECT_TRUE(guess->isEnabled());
        // The options start in 12-hour form; choosing the 24-hour button changes the field's
        // format directly, before any OK.
        EXPECT_EQ(time->displayFormat(), QStringLiteral("h:mm AP"));
        form.findChild<QRadioButton*>(QStringLiteral("rbTaskUse24HourFormat"))->setChecked(true);
        EXPECT_EQ(time->displayFormat(), QStringLiteral("HH:mm"));
        // Taken after the changes above, so the picture shows the enabled alarm choices and the
        // 24-hour field.
        EXPECT_TRUE(form.grab().save(shotPath("settings-tasks")));
        form.ShowPage(3);
        // The page has just changed, so its events must run before the second picture is taken.
        QApplication::processEvents();
        bool fontGroup = false;
        for (QGroupBox* box : form.PageWidget(3)->findChildren<QGroupBox*>())
            fontGroup |= box->title() == QStringLiteral(" Default Font (Affects other editors) ");
        EXPECT_TRUE(fontGroup);
        EXPECT_TRUE(form.grab().save(shotPath("settings-note-editors")));
    });
}

// Clicking the rich text button copies the shipped template into the defaults folder and opens the
// copy in a note window. A recording window stands in for the real one and notes which file it was
// asked to load.
TEST_F(TdmSectionSettingsPages, TheNewMessageTemplateButtonsEditTheirTemplates)
{
    // Points the program folder at a place under the test's own directory, so that the shipped
    // template is the one written here.
    SetProgramFolder(dir.path() + "/program");
    QDir().mkpath(dir.path() + "/program/System");
    QFile shipped(dir.path() + "/program/System/defaults.nmtr");
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.write("rich template");
    // Closing writes the buffered bytes out before the button copies the file.
    shipped.close();
    QStringList loaded;
    // A QPointer turns null when its widget is destroyed, so the deletion at the end is harmless
    // for a window that is already gone.
    std::vector<QPointer<QWidget>> windows;
    // Has to be registered before the click. The function refers to the local lists, so the
    // registration is withdrawn before the test ends.
    RegisterToolWindow(kSingleNoteWindowClass, [&] {
        auto* window = new TRecordingNoteWindow(loaded);
        windows.push_back(window);
        return window;
    });
    onPage(16, [](TAppOptions&) {}, [&](TSettingsForm& form) {
        auto* rich = form.findChild<QPushButton*>(QStringLiteral("velmButton2"));
        ASSERT_NE(rich, nullptr);
        EXPECT_EQ(rich->text(), QStringLiteral("Edit New Message Rich Text Template"));
        ASSERT_NE(form.findChild<QPushButton*>(QStringLiteral("velmButton3")), nullptr);
        rich->click();
    });
    const QString copy = module->DefaultsFolder() + "/NewMailTemplateRich.ztn";
    // Exactly one load is expected, and of the copy, not of the shipped file.
    EXPECT_EQ(loaded, QStringList{copy});
    QFile made(copy);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    // The copy must match byte for byte. It was made by the click itself, so it exists although
    // the settings window closed without OK.
    EXPECT_EQ(made.readAll(), QByteArray("rich template"));
    for (auto& window : windows)
        delete window.data();
    RegisterToolWindow(kSingleNoteWindowClass, {});
    SetProgramFolder(QString());
}

}  // namespace
