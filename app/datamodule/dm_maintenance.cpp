// The maintenance commands of the open local database: backup copies,
// repair, compact, the database password and the orphaned mail bodies, with
// the progress events they show and the event log that keeps nothing (see
// dm.h, "Database maintenance").
#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"

#include "app/database/database_maintenance.h"
#include "app/database/full_text_index.h"
#include "app/database/new_database_names.h"
#include "app/database/whole_file_writes.h"
#include "app/datamodule/conversion_window.h"
#include "app/dialogs/passwd_change_form.h"
#include "app/settings/app_settings.h"
#include "crypto/engine/secure_buffer.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/database.h"
#include "engine/components/param_editors.h"
#include "engine/components/table.h"
#include "engine/core/session_base.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/desktop_checks.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolBar>

#include <cmath>
#include <exception>
#include <string>

namespace {

// Runs the maintenance commands of the open database, asking the user before each piece of work. A
// backup is written to a partial file, by pages or else by tables, and finishCopy gives it its
// name only when it is whole. Repair, compact and the password change pass their engine call to
// withDatabaseOutOfUse, which closes the tables, takes the file exclusively, runs the call and
// opens everything again. Orphan removal instead runs as a transaction on the connected database.
// The commands share the DatabaseOpen and MaintenanceBusy flags and the progress forms.
const QString kBackupAdvice = QStringLiteral(
    "\n\nIf you haven't made a backup, please Cancel this facility and make a duplicate copy of your database file.");

// The engine takes file names as bytes, here in the encoding that native file calls expect. This
// is separate from the Windows-1252 bytes used for passwords.
std::string maintenanceFileName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

QString maintenanceError(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

// Compares absolute paths without regard to case, so "C:/Data/Home.zt3" and "c:/data/home.zt3"
// count as one file. An empty first name matches nothing; without that test it would be resolved
// against the current folder.
bool sameDatabaseFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(),
                                                                   Qt::CaseInsensitive) == 0;
}

// The password as the engine takes it: Windows-1252 bytes in a wiping buffer.
ruv::TSecretText ansiSecret(const QString& text)
{
    // Both local copies are zeroed after the secret has been built from them, because destroying a
    // string leaves its characters in freed memory. The wipe has to come after the secret is made,
    // or the secret would hold zeros.
    std::u16string wide = text.toStdU16String();
    std::string bytes = utf16ToAnsi(wide);
    ruv::TSecretText secret(bytes);
    ruv::SecureZero(bytes.data(), bytes.size());
    ruv::SecureZero(wide.data(), wide.size() * sizeof(char16_t));
    return secret;
}

// The busy cursor and flag for one maintenance run, restored however it ends.
class TMaintenanceRun {
public:
    explicit TMaintenanceRun(bool& busy) : busy_(busy)
    {
        busy_ = true;
        SetBusyCursor(true, false);
    }
    // The flag is set to false, not to its earlier value, so runs must not be nested: the end of
    // an inner one would mark the outer one as finished.
    ~TMaintenanceRun()
    {
        SetBusyCursor(false, false);
        busy_ = false;
    }
    // A copy would run the destructor twice and end the busy state while the work still goes on.
    TMaintenanceRun(const TMaintenanceRun&) = delete;
    TMaintenanceRun& operator=(const TMaintenanceRun&) = delete;

private:
    // Held by reference, so the flag must outlive the run.
    bool& busy_;
};

}  // namespace

// ---- The actions.

void Tdm::makeMaintenanceActions()
{
    // Each action is owned by the data module and also listed in FMaintenanceActions. The hint
    // serves both as tool tip and as status bar text, and the category is kept as a dynamic
    // property.
    const auto make = [this](const char* name, const char* category, const char* caption, const char* hint) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QString::fromLatin1(category));
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
        FMaintenanceActions << action;
        return action;
    };
    actBackupDatabase = make("actBackupDatabase", "Tools", "Backup Database...", "Make a Backup of the Current Database");
    actBackupDatabase->setProperty("imageIndex", 0);
    actRestoreDatabase = make("actRestoreDatabase", "Tools", "Restore Database Files...", "Restore Database Files");
    actRepairDatabase = make("actRepairDatabase", "Tools", "Repair Database...", "Repair Database");
    actCompactDatabase = make("actCompactDatabase", "Tools", "Compact Database...", "Compact Database to make it smaller");
    actSetDatabasePassword = make("actSetDatabasePassword", "Tools", "Set or Change Database Password",
                                  "Set or Change Database Password");
    actFixOrphanedRecords = make("actFixOrphanedRecords", "FullTextIndex", "Delete Orphaned Records",
                                 "Delete Orphaned Records");
    connect(actBackupDatabase, &QAction::triggered, this, [this] { actBackupDatabaseExecute(); });
    connect(actRepairDatabase, &QAction::triggered, this, [this] { actRepairDatabaseExecute(actRepairDatabase); });
    connect(actCompactDatabase, &QAction::triggered, this, [this] { actCompactDatabaseExecute(); });
    connect(actSetDatabasePassword, &QAction::triggered, this, [this] { actSetDatabasePasswordExecute(); });
    connect(actFixOrphanedRecords, &QAction::triggered, this, [this] { actFixOrphanedRecordsExecute(); });
    if (AdminSubmenuItem)
        AdminSubmenuItem->addAction(actFixOrphanedRecords);
    // The update is registered for later refreshes and also run once now, so the actions have the
    // right state before the first refresh comes.
    ActionUpdates.push_back([this] { actMaintenanceUpdate(); });
    actMaintenanceUpdate();
}

void Tdm::actMaintenanceUpdate()
{
    // The connection is tested first, so the kind of database is asked only of a connected one. A
    // backup needs a signed-in user with right 15; repair and compact also need an administrator
    // and open tables, with rights 17 and 18. The password command needs an administrator and open
    // tables but no numbered right.
    const bool local = Connected() && Zentv->GetLocalDatabase();
    const bool administrator = SignedIn() && CurrentUser.IsAdministrator;
    const auto set = [](QAction* action, bool on) {
        action->setEnabled(on);
        action->setVisible(on);
    };
    set(actBackupDatabase, local && SignedIn() && HasPermission(15));
    // There is no restore yet: a command that did nothing is not offered.
    set(actRestoreDatabase, false);
    set(actRepairDatabase, local && DatabaseOpen && administrator && HasPermission(17));
    set(actCompactDatabase, local && DatabaseOpen && administrator && HasPermission(18));
    set(actSetDatabasePassword, local && DatabaseOpen && administrator);
    // This action is only greyed out and stays visible. It does not depend on a local database,
    // since its SQL can also run on a server.
    actFixOrphanedRecords->setEnabled(administrator);
}

// ---- Progress events.

void Tdm::aTableProgress(bool& Abort, double Percent, const QString& TableName)
{
    if (!FormProgress)
        return;
    // The cancel request is passed on before the time check below, so a call that paints nothing
    // can still stop the table.
    Abort = FormProgress->CancelRequested;
    // Shown a few times a second, whichever table runs: a bar repainted at
    // every percent, or at the start and end of each table, costs the copy
    // more than most of its tables do.
    static QElapsedTimer shown;
    // The first call ever finds the timer invalid and paints at once. After that a call 30 ms
    // after the last painting is dropped and one after 50 ms is shown.
    if (shown.isValid() && shown.elapsed() < 50)
        return;
    shown.start();
    FormProgress->Label1->setText(TableName);
    FormProgress->Indicator->setValue(int(std::lround(Percent)));
    // User input is let through here, so that a click on Cancel can set CancelRequested, which the
    // next call then reads.
    QCoreApplication::processEvents();
}

void Tdm::EDatabaseProgress(double Percent)
{
    // The form is made on demand, so an engine call that reports progress before any window is up
    // still shows one.
    if (!DBProgressForm)
        ShowProgress(QStringLiteral("Please wait....."), 100, 0);
    DBProgressForm->ProgressBar->setVisible(true);
    DBProgressForm->ProgressBar->setValue(int(std::lround(Percent)));
    // User input is held back, unlike in the table copy: the database is out of use at this point,
    // and a click must not start another command on it. Painting still goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- Copying and backup.

void Tdm::CopyDatabaseTo(const QString& FileName)
{
    // Only a connected local database with an engine behind it can be copied; otherwise the call
    // ends without a message.
    if (!Connected() || !Zentv->GetLocalDatabase() || !Zentv->EngineDatabase())
        return;
    ruv::TRUVDatabase& source = *Zentv->EngineDatabase();
    ruv::TRUVDatabase copy;
    copy.SetDatabaseName("NewDB");
    copy.SetSessionName("Default");
    copy.Exclusive = true;
    // The copy is written under a hidden name beside its target and takes
    // the target's name only when whole: a run that is killed or fails
    // leaves no file a user could take for a backup.
    QString error;
    const QString partial = MakePartialFileBeside(FileName, error);
    if (partial.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Unable to create a new database file.\n\n") + error);
        return;
    }
    copy.SetDatabaseFileName(maintenanceFileName(partial));
    // The copy opens with the same password as its source.
    copy.CryptoParams.Assign(source.CryptoParams);
    copy.Options.SetMaxSessionCount(source.Options.MaxSessionCount());
    // The copy keeps its source's page size and extent: it is no larger than
    // the source and its pages can be moved as they are stored.
    if (const ruv::TRUVBaseSession* session = source.EngineSession(); session && session->PageSize > 0) {
        copy.Options.SetPageSize(session->PageSize);
        copy.Options.SetExtentPageCount(session->ExtentPageCount);
    }
    copy.BackupParams.CompressionMode = 1;
    copy.BackupParams.CryptoParams.SetPassword({});
    copy.BackupParams.BlockSize = 102400;
    copy.ConnectionParams.RemoteHost = "localhost";
    copy.ConnectionParams.RemotePort = 12007;
    copy.ConnectionParams.LocalPort = 12008;
    copy.ConnectionParams.DatabaseName = "DBDemos";
    copy.ConnectionParams.CompressionMode = 1;
    copy.ConnectionParams.CryptoParams.SetPassword({});
    copy.ConnectionParams.ServerID = 0;

    // A progress form that is already up is used again, so there are not two. Its bars and its
    // cancel flag are reset, because a cancel left from an earlier run would stop the first table
    // of this one.
    auto* form = FormProgress ? FormProgress : new TFormProgress();
    form->Indicator->setValue(0);
    form->Indicator2->setValue(0);
    form->CancelRequested = false;
    form->show();
    TConversionWindow window(*form);
    QString errors;
    // Pages stored alike are copied as they are; otherwise (and when a test
    // hooks the tables) table by table.
    BeginDatabaseUnit();
    // A set CopyTableHook skips the page copy altogether. The surrounding database unit holds the
    // mail steps meanwhile, and each Begin needs its End, since the holds are counted.
    const bool pagesCopied =
        !CopyTableHook && CopyDatabasePages(source, copy, maintenanceFileName(partial), window, errors);
    EndDatabaseUnit();
    // True means that the page way was taken, not that the copy is good: finishCopy still judges
    // by the errors text. False leads on to the table copy below.
    if (pagesCopied) {
        window.Step(QStringLiteral("Finalizing Conversion"));
        finishCopy(partial, FileName, form, errors);
        return;
    }
    try {
        copy.CreateDatabase();
    } catch (const std::exception&) {
        // The partial file exists from the moment its name was made, so each early exit has to
        // remove it.
        DiscardPartialFile(partial);
        DynaMessOK(mkError, QStringLiteral("Unable to create a new database file."));
        return;
    }
    try {
        copy.Open();
        // The copy is synced whole when it closes, before it takes its
        // name; its commits need not wait for the disk one by one.
        copy.SetSyncOnlyAtClose(true);
    } catch (const std::exception&) {
        DiscardPartialFile(partial);
        DynaMessOK(mkError, QStringLiteral("Unable to backup this database file."));
        return;
    }

    BeginDatabaseUnit();
    try {
        // The result replaces any text that the page attempt left in errors, so only the table
        // copy counts from here on. The small function adapts the engine's callback to
        // aTableProgress and turns the 8-bit table name into a QString.
        errors = CopyDatabaseTables(
            source, copy, window,
            [this](ruv::TRUVTable& table, bool& abort, double percent) {
                aTableProgress(abort, percent, QString::fromLocal8Bit(table.TableName().c_str()));
            },
            CopyTableHook);
    } catch (const std::exception& e) {
        // The table list itself could not be read.
        errors += maintenanceError(e);
    }
    EndDatabaseUnit();
    window.Step(QStringLiteral("Finalizing Conversion"));
    try {
        // Closing comes before the renaming, because this is when the file is synced. A failure
        // here counts as a copy error, so the file does not take the target's name.
        copy.Close();
    } catch (const std::exception& e) {
        errors += maintenanceError(e);
    }
    finishCopy(partial, FileName, form, errors);
}

// Both ways of copying end here, and an empty errors text is the only sign of success. It is taken
// by value because a failed renaming is added to it and then reported like any copy error.
void Tdm::finishCopy(const QString& partial, const QString& FileName, TFormProgress* form, QString errors)
{
    QString error;
    // A copy with errors or cancelled is not a backup: it never takes the name.
    if (errors.isEmpty()) {
        if (!CommitPartialFile(partial, FileName, error))
            errors = error;
    } else {
        DiscardPartialFile(partial);
    }
    // Events run during the copy, so the current form may have changed since it began. In that
    // case the report is left out, while the result on disk stands.
    if (FormProgress == form) {
        const QString report =
            errors.isEmpty()
                ? QStringLiteral("The copying is complete. A new database has been created in the same folder. Your "
                                 "original database is left intact and has not changed.")
                : QStringLiteral("Errors while copying:\n") + errors +
                      QStringLiteral("\nYour original database is left intact and has not changed.");
        ShowCopyReport(*form, report, !errors.isEmpty(), FileName);
    }
}

void Tdm::actBackupDatabaseExecute()
{
    if (!Connected() || !Zentv->GetLocalDatabase())
        return;
    const QString database = EngineDatabaseFileName();
    const QString databaseFolder = QFileInfo(database).absolutePath();
    // The setting starts as the data folder; until a backup has been made
    // the database's own folder is proposed.
    TAppOptions defaults;
    // Fresh defaults are filled in just to compare with: a backup path equal to the default is
    // read as no backup made yet.
    SetDefaultOptions(defaults);
    QString folder = Options.LastBackupPath;
    if (folder == defaults.LastBackupPath)
        folder.clear();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // A remembered folder that no longer exists is replaced in the settings too. A path
        // cleared above is empty by now, so the default setting stays as it was.
        if (!folder.isEmpty())
            Options.LastBackupPath = databaseFolder;
        folder = databaseFolder;
    }
    const QString when = QString::fromStdString(FormatDateTime("ddddd tt", Now()));
    const QString proposed = BackupDatabaseFileName(folder, database, when);
    // The first button answers mrYesSlot and the second mrNoSlot. Here the second is Make Backup,
    // so mrNoSlot copies straight to the proposed name and mrYesSlot goes on to the file dialog.
    const int answer = DynaMessThreeButtons(
        mkConfirmation,
        folder + QLatin1Char('\n') + QFileInfo(proposed).fileName() +
            QStringLiteral("\n\nAre you sure you want to create a backup copy of your database."),
        {}, QStringLiteral("Choose &Filename..."), QStringLiteral("&Make Backup"), QStringLiteral("&Cancel"));
    if (answer == mrNoSlot) {
        Options.LastBackupPath = folder;
        CopyDatabaseTo(proposed);
        return;
    }
    if (answer != mrYesSlot)
        return;
    // The dialog starts from the proposed folder and name, so accepting it unchanged gives the
    // same file as the direct button.
    sd.InitialDir = folder;
    sd.FileName = QFileInfo(proposed).fileName();
    sd.Title = QStringLiteral("Velm Zentavo  - Create A New Backup Database File");
    sd.OverwritePrompt = true;
    sd.PathMustExist = true;
    sd.DefaultExt = QStringLiteral("zt3");
    sd.Filter = QStringLiteral("Zentavo Database files (*.zt3)|*.zt3");
    sd.FilterIndex = 1;
    if (!sd.Execute())
        return;
    const QString chosen = QFileInfo(sd.FileName).absoluteFilePath();
    // The overwrite prompt alone would let the user pick the open database, and the finished copy
    // would then take the place of its own source.
    if (sameDatabaseFile(chosen, database)) {
        DynaMessOK(mkInformation, chosen + QStringLiteral("\n\nYou can't overwrite a database that is open."));
        return;
    }
    // The folder is remembered only once the choice has passed the check, so a cancelled or
    // refused choice changes no setting.
    Options.LastBackupPath = QFileInfo(chosen).absolutePath();
    CopyDatabaseTo(chosen);
}

// ---- Taking the database out of use and back.

void Tdm::maintenanceStep(const QString& Step)
{
    // The hook hears "disconnect", "engine" and "reconnect", in that order, for the main database
    // only.
    if (MaintenanceStepHook)
        MaintenanceStepHook(Step);
}

// Runs Operation on the engine while nothing else uses the file. Operation answers whether to
// reconnect: repair and compact return true, the password change returns whether it worked. The
// result here is a different thing: false only when something raised. If Operation declines the
// reconnect, the result is still true, but the database stays disconnected and marked exclusive,
// and the caller must deal with that.
bool Tdm::withDatabaseOutOfUse(TVelmDB& Database, const std::function<bool(ruv::TRUVDatabase&)>& Operation)
{
    ruv::TRUVDatabase& engine = *Database.EngineDatabase();
    // The same steps serve the main database and the search index, told apart by address; they
    // differ in which tables are closed and opened.
    const bool main = &Database == Zentv.get();
    try {
        if (main) {
            // The mail threads stop before the tables close, so they do not work on tables that
            // are going away. DatabaseOpen falls next, and commands that depend on it are refused
            // from then on.
            StopMailThreads();
            maintenanceStep(QStringLiteral("disconnect"));
            for (TVelmDBTable* table : ZentvTables())
                table->SetActive(false);
            DatabaseOpen = false;
        } else {
            // For the index, the words held in memory are dropped before the lexicon table they
            // belong to is closed.
            forgetFullTextWords();
            FTLexicon->SetActive(false);
        }
        Database.SetConnected(false);
        // Exclusive use is asked for only after disconnecting and given up before reconnecting, so
        // the normal connection is never an exclusive one.
        Database.SetExclusive(true);
        // The handler is set for this one operation and removed on both the good and the failing
        // path. Left in place, later engine work would bring up the progress form.
        engine.OnProgress = [this](ruv::TRUVDatabase&, int32_t percent, ruv::TRUVDatabaseOperation, bool&) {
            EDatabaseProgress(percent);
        };
        if (main)
            maintenanceStep(QStringLiteral("engine"));
        const bool reconnect = Operation(engine);
        engine.OnProgress = {};
        if (!reconnect)
            return true;
        if (main)
            maintenanceStep(QStringLiteral("reconnect"));
        Database.SetExclusive(false);
        Database.SetConnected(true);
        if (!main) {
            FTLexicon->SetActive(true);
            return true;
        }
        // The order tables are opened in at open, the file links before
        // the resource types and categories.
        for (TVelmDBTable* table :
             {Folders.get(), Contacts.get(), PlannerProperties.get(), PlannerRecs.get(), Links.get(),
              NoteProperties.get(), DiaryProperties.get(), MindMapProperties.get(), MindMapRecs.get(), CellLinks.get(),
              Resources.get(), SpreadSheets.get(), FinanceTrans.get(), DayViewEvents.get(), FlagMarkers.get(),
              AppCategories.get(), AppTypes.get(), TaskTypes.get(), TaskCategories.get(), PlannerCategories.get(),
              TaskEvents.get(), Vault.get(), Bookmarks.get(), EmailList.get(), EmailBody.get(), EmailAccounts.get(),
              EmailRules.get(), pop3UIDL.get(), FileLinkProperties.get(), ResourceTypes.get(),
              ResourceCategories.get(), FinanceTransTypes.get(), FinanceTransCategories.get()})
            table->SetActive(true);
        // Read back from the first table opened, so the flag tells the real state and not the
        // hoped-for one.
        DatabaseOpen = Folders->GetActive();
        return true;
    } catch (const std::exception&) {
        // The engine kept the original file; the database stays closed
        // until the user opens it again.
        engine.OnProgress = {};
        // The progress form goes away here, so the caller can show its error message without
        // closing it first.
        CloseProgress();
        if (main)
            DatabaseOpen = false;
        // Disconnecting may raise as well. That second error is dropped, because the failure is
        // already being reported and the exclusive mark must still be taken off below.
        try {
            Database.SetConnected(false);
        } catch (const std::exception&) {
        }
        Database.SetExclusive(false);
        return false;
    }
}

// ---- Repair and compact.

void Tdm::actRepairDatabaseExecute(QObject* Sender)
{
    if (!Connected() || !Zentv->EngineDatabase() || !SignedIn())
        return;
    // A null Sender means the program itself asked for the repair, so the text says that one seems
    // to be needed. The menu action passes itself and gets the plain wording.
    const QString first = Sender ? QStringLiteral("This will attempt to fix index errors and incorrect data in the "
                                                  "database. It is advisable to make a backup of the database before "
                                                  "attempting to run this repair.")
                                 : QStringLiteral("It appears your database requires a repair to fix index errors and "
                                                  "incorrect data in the database. It is advisable to make a backup of "
                                                  "the database before attempting to run this repair.");
    const int answer = DynaMessThreeButtons(mkWarning, first + kBackupAdvice, {}, QStringLiteral("&Start Repair..."),
                                            QStringLiteral("&Backup..."), QStringLiteral("&Cancel"));
    // Choosing the backup ends this command; the repair has to be started again afterwards.
    // Compact and the password change do the same.
    if (answer == mrNoSlot) {
        actBackupDatabaseExecute();
        return;
    }
    if (answer != mrYesSlot)
        return;
    bool repaired = false;
    bool done = false;
    {
        // The block ends the run before any message is shown, so the cursor and the busy flag are
        // back to normal while the user reads it.
        TMaintenanceRun run(MaintenanceBusy);
        ShowProgress(QStringLiteral("Repairing the database..."), 100, 0);
        // Two results are kept apart: done tells whether the run went through, repaired what the
        // engine found. The function returns true even for errors beyond repair, so the database
        // is opened again in that case too.
        done = withDatabaseOutOfUse(*Zentv, [&repaired](ruv::TRUVDatabase& engine) {
            std::string log;
            repaired = engine.RepairDatabase(log, true);
            return true;
        });
        CloseProgress();
    }
    if (!done) {
        repaintMiniBar();
        DynaMessOK(mkError,
                   QStringLiteral("Error occurred while repairing the database file. Original database is restored."));
        return;
    }
    DynaMessOK(mkInformation, repaired ? QStringLiteral("Repair finished successfully.")
                                       : QStringLiteral("Unrepairable errors were found. It is advisable to revert to "
                                                        "your last backup."));
}

void Tdm::actCompactDatabaseExecute()
{
    if (!Connected() || !Zentv->GetLocalDatabase() || !Zentv->EngineDatabase() || !SignedIn())
        return;
    const int answer = DynaMessThreeButtons(
        mkWarning,
        QStringLiteral("This will attempt to make your database file smaller. It is advisable to make a backup of the "
                       "database before attempting to run this utility.") +
            kBackupAdvice,
        {}, QStringLiteral("&Start Compacting..."), QStringLiteral("&Backup..."), QStringLiteral("&Cancel"));
    if (answer == mrNoSlot) {
        actBackupDatabaseExecute();
        return;
    }
    if (answer != mrYesSlot)
        return;
    // One function serves both files. An exception from the engine is not caught here:
    // withDatabaseOutOfUse turns it into false.
    const auto compact = [](ruv::TRUVDatabase& engine) {
        engine.CompactDatabase();
        return true;
    };
    // One run covers the main file and the index file, so the busy flag does not drop between the
    // two.
    TMaintenanceRun run(MaintenanceBusy);
    ShowProgress(QStringLiteral("Compacting the database..."), 100, 0);
    DBProgressForm->ProgressBar->setVisible(true);
    if (!withDatabaseOutOfUse(*Zentv, compact)) {
        repaintMiniBar();
        DynaMessOK(mkError,
                   QStringLiteral("Error occurred while compacting the database file. Original database is restored."));
        return;
    }
    // The index file shrinks after the main file; a failure there leaves
    // the main database compacted and open.
    if (VyrFT && VyrFT->EngineDatabase() && VyrFT->GetConnected() && !withDatabaseOutOfUse(*VyrFT, compact)) {
        DynaMessOK(mkError,
                   QStringLiteral("Error occurred while compacting the search index file. Original index is restored."));
        return;
    }
    // Needed for the good path only, since a failed step has already closed the progress form.
    CloseProgress();
    DynaMessOK(mkInformation, QStringLiteral("Compacting has finished."));
}

// ---- The database password.

void Tdm::actSetDatabasePasswordExecute()
{
    if (!Connected() || !Zentv->GetLocalDatabase() || !Zentv->EngineDatabase() || !SignedIn())
        return;
    const int answer = DynaMessThreeButtons(
        mkWarning,
        QStringLiteral("This will enable you to change the password of your database file. It is advisable to make a "
                       "backup of the database before attempting to run this utility.") +
            kBackupAdvice,
        {}, QStringLiteral("Change &Password"), QStringLiteral("&Backup..."), QStringLiteral("&Cancel"));
    if (answer == mrNoSlot) {
        actBackupDatabaseExecute();
        return;
    }
    if (answer != mrYesSlot)
        return;
    ruv::TRUVDatabase& engine = *Zentv->EngineDatabase();
    const QString database = EngineDatabaseFileName();
    // The settings file is named after the whole database name, so home.zt3 has home.zt3.ini. If
    // the file, the key or the value is missing, automatic login counts as on.
    const QString sideFile = database + QStringLiteral(".ini");
    bool autoLogin = true;
    if (QFileInfo::exists(sideFile)) {
        TvelmRegistry settings(sideFile);
        if (settings.OpenKey(QStringLiteral("Database"), false) && settings.ValueExists(QStringLiteral("AutoDBLogin")))
            autoLogin = settings.ReadBool(QStringLiteral("AutoDBLogin"));
    }
    // The engine's built-in password protects nothing: it counts as none.
    ruv::TSecretText current;
    if (engine.CryptoParams.CryptoAlgorithm() != ruv::craNone &&
        engine.CryptoParams.Password() != ruv::EngineDefaultPassword().view())
        current = ruv::TSecretText(engine.CryptoParams.Password());
    // Both sides are compared as Windows-1252 bytes, the form the engine uses. When the database
    // has no password, an empty entry is the right answer.
    const auto isCurrent = [&current](const QString& typed) { return ansiSecret(typed).view() == current.view(); };

    TPasswdChangeForm dialog;
    dialog.setWindowTitle(QStringLiteral("Zentavo - Database Password Options and Encryption"));
    dialog.Label7->setText(database);
    dialog.CheckExistingPassword = isCurrent;
    dialog.encLabel->show();
    dialog.tbEnc->show();
    dialog.cbAutoLogin->setChecked(autoLogin);
    if (PresentPasswdChange(dialog) != QDialog::Accepted)
        return;
    // The entries are checked again after the dialog has closed, and nothing has been written up
    // to this point, so each refusal leaves the database and its settings file as they were.
    if (dialog.TeEdit2->text() != dialog.TeEdit3->text()) {
        DynaMessOK(mkError, QStringLiteral("Both of the NEW passwords must be the same."));
        return;
    }
    if (!isCurrent(dialog.TeEdit1->text())) {
        DynaMessOK(mkError, QStringLiteral("You must enter the EXISTING password in order to make any changes."));
        return;
    }
    // A character without a Windows-1252 byte would reach the engine as "?",
    // a weaker password than the one typed.
    const QString refused = CharactersWithoutAnsiByte(dialog.TeEdit2->text());
    if (!refused.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("The new password cannot be used: these characters are not possible in a "
                                           "database password:\n\n") +
                                refused + QStringLiteral("\n\nPlease choose a password without them."));
        return;
    }
    {
        // The login choice is saved before the password is looked at, so a user can change it
        // alone by entering the existing password as the new one.
        TvelmRegistry settings(sideFile);
        if (settings.OpenKey(QStringLiteral("Database"), true))
            settings.WriteBool(QStringLiteral("AutoDBLogin"), dialog.cbAutoLogin->isChecked());
    }
    // The new password is taken out before the three fields are cleared; the other way round it
    // would be empty and would remove the encryption.
    const ruv::TSecretText fresh = ansiSecret(dialog.TeEdit2->text());
    dialog.TeEdit1->clear();
    dialog.TeEdit2->clear();
    dialog.TeEdit3->clear();
    // An empty new password means no encryption, whatever cipher was picked in the dialog.
    const ruv::TRUVCryptoAlgorithm cipher =
        fresh.view().empty() ? ruv::craNone : CipherOfMenuNumber(dialog.EncryptionNumber());
    // Without a changed password there is nothing to do, even if another cipher was chosen; the
    // message tells the user so. With no password before and none now, both are empty and the
    // command ends silently.
    if (fresh.view() == current.view()) {
        if (!current.view().empty() && cipher != engine.CryptoParams.CryptoAlgorithm())
            DynaMessOK(mkInformation,
                       QStringLiteral("The password has not changed, so the database was not enciphered again."));
        return;
    }

    ruv::TRUVCryptoParamsEditor crypto;
    crypto.SetCryptoAlgorithm(cipher);
    crypto.SetPassword(fresh.view());
    // The engine's present options are handed over unchanged, so the call alters only the
    // encryption and keeps the session limit, page size and extent.
    ruv::TRUVOptionsEditor options;
    options.SetMaxSessionCount(engine.Options.MaxSessionCount());
    options.SetPageSize(engine.Options.PageSize());
    options.SetExtentPageCount(engine.Options.ExtentPageCount());
    options.SetRandomSearchRetryCount(engine.Options.RandomSearchRetryCount());
    bool changed = false;
    {
        TMaintenanceRun run(MaintenanceBusy);
        ShowProgress(QStringLiteral("Enciphering the database..."), 100, 0);
        const bool done = withDatabaseOutOfUse(*Zentv, [&](ruv::TRUVDatabase& database) {
            // The new parameters go to the database object before the helper reconnects, or it
            // would open the file with the old password. If nothing changed, false is returned and
            // no reconnect is tried.
            changed = database.ChangeDatabaseSettings(&options, &crypto);
            if (changed)
                database.CryptoParams.Assign(crypto);
            return changed;
        });
        CloseProgress();
        if (!done) {
            // The file may have been changed and only the reopening have failed. The flag is reset
            // so that this case also takes the failure path below.
            changed = false;
            DynaMessOK(mkError, QStringLiteral("Error occurred while Encrypting the database file."));
        }
    }
    if (!changed) {
        // A refused change comes here with the helper's clean-up not done, since nothing was
        // raised. The exclusive mark is therefore taken off here and the database is shown as
        // closed.
        DatabaseOpen = false;
        Zentv->SetExclusive(false);
        repaintMiniBar();
        DynaMessOK(mkError, QStringLiteral("Error occurred on changing the password."));
        return;
    }
    DynaMessOK(mkInformation, QStringLiteral("Database options have been set successfully."));
}

// ---- Orphaned mail bodies.

void Tdm::actFixOrphanedRecordsExecute()
{
    // There is no test for a local database, unlike in compact and the password change: the
    // removal is plain SQL and works on a server too.
    if (!Connected() || !SignedIn() || !CurrentUser.IsAdministrator)
        return;
    const int answer = DynaMessThreeButtons(
        mkWarning,
        QStringLiteral("This will attempt to remove incorrect data in the database. It is advisable to make a backup "
                       "of the database before attempting to run this utility."),
        {}, QStringLiteral("&Start Fixing..."), QStringLiteral("&Backup..."), QStringLiteral("&Cancel"));
    if (answer == mrNoSlot) {
        // The backup command copies a local file; it has nothing to copy
        // from a server.
        if (Zentv->Kind() == dbkMySQL)
            DynaMessOK(mkInformation, QStringLiteral("Zentavo backs up local database files only. A database on a "
                                                     "server is backed up on its server, with the server's own "
                                                     "tools."));
        else
            actBackupDatabaseExecute();
        return;
    }
    if (answer != mrYesSlot)
        return;
    QString failure;
    {
        SetBusyCursor(true, false);
        ShowProgress(QStringLiteral("Removing orphaned records..."), 1, 0);
        // The bodies go in one statement: either every orphan goes or none.
        try {
            StartTransaction();
            TVelmDBQuery query(Zentv.get());
            // Cleared first, so that an error left by earlier work is not taken for a failure of
            // this statement.
            Zentv->LastError.clear();
            query.GetSQL()->SetText(kDeleteOrphanedBodiesSQL);
            // A server's failure is told in LastError, the engine's raises.
            query.ExecSQL();
            bool done = Zentv->LastError.empty();
            // When the mail list is empty, the rows of pop3UIDL go as well, in the same
            // transaction, so both deletions stand or fall together.
            if (done && EmailList->GetRecordCount() == 0) {
                query.GetSQL()->SetText("delete from pop3UIDL; ");
                query.ExecSQL();
                done = Zentv->LastError.empty();
            }
            if (!done) {
                failure = QString::fromStdString(Zentv->LastError);
                RollbackTransaction();
            } else if (!CommitTransaction()) {
                failure = QString::fromStdString(Zentv->LastError);
            }
        } catch (const std::exception& e) {
            failure = maintenanceError(e);
            RollbackTransaction();
        }
        CloseProgress();
        SetBusyCursor(false, false);
    }
    // Tested for null and not for empty: a failure whose text is empty still gives a string that
    // is not null, and so it is reported.
    if (!failure.isNull()) {
        DynaMessOK(mkError, QStringLiteral("The orphaned records could not be removed; nothing was deleted.\n\n") +
                                failure);
        return;
    }
    DynaMessOK(mkInformation, QStringLiteral("Repair finished successfully. You may Compact the database now to reduce "
                                             "the database file size on disk."));
}

// ---- The event log and EDatabase2's handlers, which keep nothing.

void Tdm::WriteDatabaseLog(const QString& Text) { Q_UNUSED(Text); }

// This and the handlers below only put a line of text together and hand it to WriteDatabaseLog,
// which drops it. No message or SQL text is therefore stored by them.
void Tdm::EDatabase2ReceiveTextMessage(const QString& Text)
{
    WriteDatabaseLog(QStringLiteral("DBMsg: ") + Text);
}

void Tdm::EDatabase2Error(int ErrorCode, const QString& ErrorMessage, int NativeError)
{
    // The native code comes second in the text although it is the last parameter: code 5, native 0
    // and message "busy" give "DBErr: 5 / 0 - busy". The message is filled in last, so a "%1"
    // inside it is not replaced.
    WriteDatabaseLog(QStringLiteral("DBErr: %1 / %2 - %3").arg(ErrorCode).arg(NativeError).arg(ErrorMessage));
}

void Tdm::EDatabase2AfterConnect() { WriteDatabaseLog(QStringLiteral("EDatabase2 Connect ")); }
void Tdm::EDatabase2AfterDisconnect() { WriteDatabaseLog(QStringLiteral("EDatabase2 Disconnect ")); }
void Tdm::EDatabase2AfterConnectionLost() { WriteDatabaseLog(QStringLiteral("EDatabase2 ConnectionLost")); }
void Tdm::EDatabase2AfterServerShutdown() { WriteDatabaseLog(QStringLiteral("EDatabase2 ServerShutdown")); }
void Tdm::EDatabase2AfterExecuteSQL(const QString& SQL) { WriteDatabaseLog(QStringLiteral("EDatabase2 SQL: ") + SQL); }

void Tdm::EDatabase2AfterRecord(const QString& TableName, const QString& Operation)
{
    WriteDatabaseLog(TableName + QLatin1Char(' ') + Operation);
}

void Tdm::EDatabase2Before(const QString& What) { WriteDatabaseLog(QStringLiteral("EDatabase2 Before - ") + What); }

void Tdm::EDatabase2BeforeRecord(const QString& TableName, const QString& Operation)
{
    // The wording tells the two record events apart: for a table Folders and an operation Insert
    // this gives "Folders Before - Insert", the one after it "Folders Insert".
    WriteDatabaseLog(TableName + QStringLiteral(" Before - ") + Operation);
}
