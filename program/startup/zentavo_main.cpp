// ZentavoMain and the single-instance check (see zentavo_main.h). The order of
// the steps matters: nothing may touch the settings before the installation
// check, the lock is taken before any window shows, the reading order is set
// before and after the settings are read, and the MiniBar and data module go
// away before the splash and the lock.
#include "program/startup/zentavo_main.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/splash/splash_form.h"
#include "engine/components/session.h"
#include "sections/contacts/contacts_slice.h"
#include "sections/notes/notes_slice.h"
#include "sections/notes/ztnote/ztnote_form.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_check_menu.h"
#include "sections/mail/window/mail_sender_list_files.h"
#include "sections/mail/window/mail_msg_form.h"
#include "sections/mail/window/mails_form.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/legacyprogress/build_index_window.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/controls/command_pictures.h"
#include "foundation/controls/program_resources.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/desktop/mail_client.h"
#include "foundation/folders/folders.h"
#include "foundation/instance/single_instance.h"
#include "sections/calendar/window/calendar_section.h"
#include "tools/desktop/archive/backup_form.h"
#include "tools/desktop/calculator/quick_calc_form.h"
#include "tools/desktop/encryption/encrypt_files_forms.h"
#include "tools/desktop/files/files_explorer.h"
#include "tools/desktop/passgen/pass_gen_form.h"
#include "tools/home/custom_home_page_form.h"
#include "tools/home/home_form.h"
#include "tools/importexport/import_export_form.h"
#include "sections/tasks/editor/task_editor_form.h"
#include "sections/tasks/flagmarkers/flag_markers_form.h"
#include "sections/tasks/window/tasks_form.h"
#include "sections/contacts/window/contacts_form.h"
#include "sections/mindmaps/mindscape_form.h"
#include "sections/planner/planner_form.h"
#include "sections/vault/browser/browser_slice.h"
#include "sections/notes/transfer/note_transfer.h"
#include "sections/notes/editor/document_statistics_form.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/vault/bookmarks/bookmarks_form.h"
#include "sections/vault/bookmarks/bookmark_services.h"
#include "sections/finance/resources/resources_form.h"
#include "tools/merge/multi_merge_print.h"
#include "tools/minibar/small_main.h"
#include "app/printing/sel_disk_folder_form.h"
#include "app/printing/print_prev.h"
#include "tools/reports/window/reports_form.h"
#include "tools/search/all_search_form.h"
#include "app/choosers/item_chooser.h"
#include "tools/sidedb/iconlib/icon_lib_form.h"
#include "tools/sidedb/phrases/phrases_form.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const char* const instanceName = "Zentavov3";
constexpr int handOverTimeoutMs = 10000;

std::unique_ptr<TSingleInstance> singleInstance;
QStringList startupArguments;
TStartupHooks hooks;

void report(const char* event)
{
    if (hooks.onEvent)
        hooks.onEvent(QString::fromLatin1(event));
}

void warn(const QString& text)
{
    std::fprintf(stderr, "zentavo: %s\n", text.toLocal8Bit().constData());
}

// Every start leaves its arguments in App/LastParams, each followed by a blank.
void writeLastParams()
{
    QString text;
    for (const QString& argument : startupArguments)
        text += argument + QLatin1Char(' ');
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QStringLiteral("App"), true))
            return;  // no settings folder: nothing is kept
        registry.WriteString(QStringLiteral("LastParams"), text);
        registry.CloseKey();
        registry.UpdateFile();
    } catch (const EFileStreamError& e) {
        warn(QStringLiteral("LastParams not saved: %1").arg(QString::fromUtf8(e.what())));
    }
}

void applyBiDiSetting()
{
    if (BiDiSetting == 0)
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    else if (BiDiSetting == 1)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

void readStartSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QStringLiteral("App"), false))
            return;
        if (registry.ValueExists(QStringLiteral("WantSplashGraphic"))) {
            WantSplashGraphic = registry.ReadBool(QStringLiteral("WantSplashGraphic"));
            WantSplash = WantSplashGraphic;
        }
        if (registry.ValueExists(QStringLiteral("ShowOrganizerMiniBar")))
            ShowOrganizerMiniBar = registry.ReadBool(QStringLiteral("ShowOrganizerMiniBar"));
        if (registry.ValueExists(QStringLiteral("CheckDefaultMailClient")))
            CheckDefaultMailClient = registry.ReadBool(QStringLiteral("CheckDefaultMailClient"));
        if (registry.ValueExists(QStringLiteral("BiDiMode")))
            BiDiSetting = registry.ReadInteger(QStringLiteral("BiDiMode"));
        if (registry.ValueExists(QStringLiteral("WantGecko")))
            WantGecko = registry.ReadBool(QStringLiteral("WantGecko"));
        registry.CloseKey();
    } catch (const EFileStreamError& e) {
        DynaMessOK(mkError, QStringLiteral("The settings could not be read: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The data module reads the settings again while it is created, so a tick of
// "Don't show this again." is written at once rather than only at exit.
void saveCheckDefaultMailClient()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QStringLiteral("App"), true))
            return;
        registry.WriteBool(QStringLiteral("CheckDefaultMailClient"), CheckDefaultMailClient);
        registry.CloseKey();
        registry.UpdateFile();
    } catch (const EFileStreamError& e) {
        DynaMessOK(mkError, QStringLiteral("The settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
}

void resetStartState()
{
    AppTitlePrefix = QStringLiteral("Velm Zentavo ");
    BiDiSetting = 0;
    WantSplash = true;
    WantSplashGraphic = true;
    ShowOrganizerMiniBar = true;
    CheckDefaultMailClient = false;
    SplashVisible = false;
    WantGecko = false;
    UseGeckoBrowser = false;
}

TSplashForm* showSplash()
{
    SplashVisible = true;
    auto* splash = new TSplashForm();
    if (hooks.onSplashCreated)
        hooks.onSplashCreated(*splash);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    report("splash shown");
    return splash;
}

void runMessageLoop(TSmallMain& mainForm)
{
    // The program ends only through the MiniBar's exit, never because its
    // last visible window closed (the bar may be hidden).
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&mainForm, &QDialog::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    const QStringList own = startupArguments;
    QTimer::singleShot(0, &mainForm, [&mainForm, own] { mainForm.WMStartUp(own); });
    if (hooks.onMainFormCreated)
        hooks.onMainFormCreated(mainForm);
    QApplication::exec();
    report("loop ended");
}

} // namespace

void SetStartupHooks(TStartupHooks newHooks)
{
    hooks = std::move(newHooks);
}

bool CheckSingleInstance()
{
    writeLastParams();
    auto instance = std::make_unique<TSingleInstance>(QString::fromLatin1(instanceName));
    QString error;
    switch (instance->Claim(error)) {
    case TInstanceClaim::First:
        singleInstance = std::move(instance);
        return true;
    case TInstanceClaim::AnotherRuns:
        if (!instance->SendArguments(startupArguments, handOverTimeoutMs, error))
            warn(QStringLiteral("the running Zentavo did not take the arguments: %1").arg(error));
        return false;
    case TInstanceClaim::Failed:
        break;
    }
    DynaMessOK(mkError, QStringLiteral("Zentavo cannot make sure that it runs only once, so it will not start.\n\n%1")
                            .arg(error));
    return false;
}

void ReleaseSingleInstance()
{
    singleInstance.reset();
}

bool IsUserAdmin()
{
    return IsRunningAsRoot();
}

void RegisterToolWindows()
{
    RegisterToolWindow(QStringLiteral("TEncryptFilesForm"), [] { return new TEncryptFilesForm(MainSettingsFile()); });
    RegisterToolWindow(QStringLiteral("TDecryptFilesForm"), [] { return new TDecryptFilesForm(MainSettingsFile()); });
    RegisterPassGenWindow();
    RegisterQuickCalcWindow();
    RegisterIconLibrary(MainSettingsFile());
    RegisterBackupWindow();
    RegisterFilesExplorer();
    // The import/export wizard and the device information window.
    RegisterImportExportWindows();
    RegisterPhrasesWindow();
    RegisterMultiMergePrint();
}

void RegisterAsDefaultMailClient()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    if (IsDefaultMailClient(program))
        return;
    const int answer = DynaMessCustom2DontShow(
        CheckDefaultMailClient, mkConfirmation,
        QStringLiteral("Would you like to set Zentavo as your Windows default Mail client?"), {},
        QStringLiteral("&Use Zentavo for Mail"), QStringLiteral("Do &Not Change"));
    if (!CheckDefaultMailClient)
        saveCheckDefaultMailClient();
    if (answer != mrYesSlot)
        return;
    QString error;
    if (!RegisterDefaultMailClient(program, error))
        DynaMessOK(mkError, QStringLiteral("Zentavo could not be made the default mail client: %1").arg(error));
}

int ZentavoMain(int argc, char** argv)
{
    static int applicationArgc;
    applicationArgc = argc;
    startupArguments.clear();
    for (int i = 1; i < argc; ++i)
        startupArguments.append(QString::fromLocal8Bit(argv[i]));
    std::unique_ptr<QApplication> ownApplication;
    if (!QCoreApplication::instance()) {
        // The web engine of the browser shares its drawing contexts; this
        // must be said before the application exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        ownApplication = std::make_unique<QApplication>(applicationArgc, argv);
    }
    resetStartState();
    // Every picture the windows load comes from Zentavo's own compiled set.
    UseProgramResources(ZentavoArtwork());
    {
        QPixmap productIcon;
        if (productIcon.loadFromData(FindProgramResource(QStringLiteral("ICON"), QStringLiteral("PRODUCT"))))
            QApplication::setWindowIcon(QIcon(productIcon));
    }
    InstallCommandPictures();
    // The program's toolbar theme; the MiniBar selects it when it is created.
    InstallVelmGrayTheme();
    // Every date text of the program follows the user's locale from here on.
    InstallLocaleFormatSettings();

    if (!QFileInfo::exists(ProgramFile(QStringLiteral("System/Defaults.ds3")))) {
        DynaMessOK(mkInformation, QStringLiteral("Zentavo.exe cannot be run. It must be installed correctly."));
        return 0;
    }
    if (!CheckSingleInstance())
        return 0;
    applyBiDiSetting();
    readStartSettings();
    applyBiDiSetting();
    if (CheckDefaultMailClient)
        RegisterAsDefaultMailClient();
    for (const QString& argument : startupArguments)
        if (argument == QLatin1String("-nosplash"))
            WantSplash = false;
    if (WantSplash)
        showSplash();
    PocketPCEnabled = true;
    OutlookSyncEnabled = true;
    if (WantGecko)
        UseGeckoBrowser = true;
    QGuiApplication::setApplicationDisplayName(QString());

    // The database engine starts before the data module and stops after it.
    ruv::StartDatabaseEngine();
    struct EngineStop {
        ~EngineStop() { ruv::StopDatabaseEngine(); }
    } engineStop;
    RegisterToolWindows();
    // Documents may hold embedded notes: their class is known before any
    // loads (the notes section registers it with its window).
    RegisterNotesSection();
    // The mail section's data-module slice.
    mail::RegisterMailEngine();
    RegisterMailSection();
    RegisterHomeWindow();
    // ---- The tasks section's window and the task editor.
    RegisterTasksSection();
    RegisterTaskEditor();
    RegisterFlagMarkersEditor();
    // ---- End of the tasks section.
    // ---- The contacts section: the data module's slice with the editor, and
    // the section's window.
    RegisterContactsSection();
    RegisterContactsWindow();
    // ---- End of the contacts section.
    // ---- The mind maps section's window.
    RegisterMindMapsSection();
    // ---- End of the mind maps section.
    // ---- The year planner section's window.
    RegisterPlannerSection();
    // ---- End of the year planner section.
    // ---- The vault section's window.
    RegisterPasswordsWindow();
    // ---- End of the vault section.
    // ---- The bookmarks section's window.
    RegisterBookmarksWindow();
    RegisterFinanceWindow();
    // ---- End of the bookmarks section.
    // ---- The resources section's window and the tax rates dialog.
    RegisterResourcesWindow();
    // ---- End of the resources section.
    // ---- The reports section's window.
    RegisterReportsWindow();
    // ---- End of the reports section.
    // The password window's "&Help" opens the help viewer at its first page.
    SetPasswdHelpHandler([] { ShowHelpTopic({}); });
    // A table of an old database whose indexes are rebuilt while it is
    // converted shows the rebuild in its own window.
    ruv::legacy::InstallBuildIndexWindow();
    auto dataModule = std::make_unique<Tdm>();
    report("data module created");
    // The settings window offers the registration again after OK.
    dataModule->OfferDefaultMailClient = RegisterAsDefaultMailClient;
    // Links to disk folders are picked with the program's folder picker.
    dataModule->SelectDiskFolderOutlet = SelectDiskFolder;
    // The single-note windows of the last run open again.
    InstallZtNoteWindows(*dataModule);
    // Items to link to are picked in the "Choose an item" dialog.
    InstallItemChooser(*dataModule);
    // A mail opened from a related link opens in the message window, whose
    // "Choose a Contact..." picks recipients in the "Choose an item" dialog.
    InstallMessageWindowOpener(*dataModule);
    // The check action with its submenu and the timer; a check without its
    // progress window reports in the MiniBar's status text.
    InstallMailCheckCommands(*dataModule, [](const QString& Text) {
        if (auto* bar = dynamic_cast<TSmallMain*>(ApplicationMainForm()))
            bar->SetStatusText(Text);
    });
    // "Edit Mailer White List" and "Edit Black List" open the sender lists.
    InstallSenderListEditing(*dataModule);
    TMailMsgForm::SetContactChooser([](QString& Addresses) { return dm && ChooseContactAddresses(*dm, Addresses); });
    // "Database Search" shows the search window.
    RegisterSearchWindow();
    // Lists print through the print preview.
    InstallPrintPreview(*dataModule);
    // "Customize Home Page..." and its links show the customisation dialog.
    InstallHomePageCustomization(*dataModule);
    // ---- The program's own browser: "zt-Browser", the own-browser route of
    // links and the bookmark menus.
    InstallBrowserSection(*dataModule);
    // ---- End of the program's own browser.
    // ---- Notes between computers: the note server (started when notes may
    // be received) and the send commands.
    InstallNoteTransfer(*dataModule);
    // "Word Count and Statistics" of the notes window.
    InstallDocumentStatistics(*dataModule);
    // ---- Bookmarks: "Add Bookmark" asks the program's browser first.
    InstallBookmarkServices(*dataModule);
    // ---- The calendar: the data module's slice, its window, the appointment
    // editor and the reminder window.
    InstallCalendarSection(*dataModule, [](const QString& Text) {
        if (auto* bar = dynamic_cast<TSmallMain*>(ApplicationMainForm()))
            bar->SetStatusText(Text);
    });
    // ---- End of the calendar.
    auto mainForm = std::make_unique<TSmallMain>();
    SetApplicationMainForm(mainForm.get());
    report("main form created");
    mainForm->show();
    singleInstance->SetArgumentsHandler([form = mainForm.get()](const QStringList& arguments) {
        form->WMRemoteParams(arguments);
    });
    runMessageLoop(*mainForm);

    singleInstance->SetArgumentsHandler(nullptr);
    SetApplicationMainForm(nullptr);
    mainForm.reset();
    report("main form destroyed");
    dataModule.reset();
    report("data module destroyed");
    if (WantSplash) {
        SplashVisible = false;
        CloseSplashForm();
        report("splash closed");
    }
    ReleaseSingleInstance();
    report("instance released");
    return 0;
}
