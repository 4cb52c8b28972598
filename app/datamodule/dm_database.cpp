// Opening, creating and closing the main database, the open-database and
// general progress windows and the commands that lead there (see dm.h).
#include "app/settings/recent_list.h"
#include "app/datamodule/dm.h"

#include "app/datamodule/calendar_slice.h"

#include "app/database/full_text_index.h"
#include "app/database/database_file_probe.h"
#include "app/database/whole_file_writes.h"
#include "app/settings/app_settings.h"
#include "app/splash/splash_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "base/errors/errors.h"
#include "engine/components/database.h"
#include "engine/storage/database_file.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/dialogs/progress_forms.h"
#include "foundation/forms/main_host.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// The hooks are optional: one that nobody has set is skipped instead of being called empty.
template <class Hook, class... Args>
void callHook(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// The engine takes file names as bytes in the system's file name encoding; EngineDatabaseFileName
// turns them back.
std::string engineName(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// Compares the spelling and not the files on disk: a link or another path to the same file counts
// as different. An empty first name never matches, not even another empty one.
bool sameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Goes by the suffix alone and does not read the file: "Family.zt" and "FAMILY.ZT" are version 1,
// "Family.zt3" is not.
bool isVersionOneFile(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("zt"), Qt::CaseInsensitive) == 0;
}

// Centred on the screen (the halves cut toward zero), 260 pixels lower while
// the splash is up, never at a negative position.
void placeProgressWindow(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    // A window 401 wide on a screen of 1920 lands at 759. One of 1000 on a screen of 801 gives
    // -99, which is raised to 0 below. The screen's own origin is added only after that, so the
    // window starts inside a screen that does not begin at 0.
    int x = (area.width() - window.width()) / 2;
    int y = (area.height() - window.height()) / 2;
    if (SplashVisible)
        y += 260;
    window.move(area.x() + std::max(0, x), area.y() + std::max(0, y));
}

// Lets windows repaint and timers run, while keys and clicks wait in the queue. The user thus
// cannot start another command in the middle of an opening.
void letWindowsRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Copies source over target through a temporary file beside target and a
// rename, so target is either the old file or the whole copy.
bool copyReplacing(const QString& source, const QString& target)
{
    namespace fs = std::filesystem;
    const fs::path to(engineName(target));
    // For "/data/Family.zt3" and process 4711 this is "/data/.~Family.zt3.4711". It has to lie in
    // the target's folder, because a rename does not work across file systems.
    const fs::path temporary =
        to.parent_path() / (".~" + to.filename().string() + "." + std::to_string(::getpid()));
    std::error_code error;
    // copy_file refuses a target that exists, so a leftover of the same name goes first. Having
    // nothing to remove is no error.
    fs::remove(temporary, error);
    if (!fs::copy_file(fs::path(engineName(source)), temporary, error)) {
        fs::remove(temporary, error);
        return false;
    }
    // The system's copy writes the template's holes (its empty tables'
    // zero blocks) as bytes: they are given back again. A file that keeps
    // them is as good.
    try {
        ruv::ReleaseZeroBlocks(temporary.string());
    } catch (const std::exception&) {
    }
    // A new database and its index are their owner's alone, whatever the
    // template's mode.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, error);
    fs::rename(temporary, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

// Shared by the opening window and the general one, which differ in their labels; the caller
// passes the parts to fill.
void showProgressWindow(QWidget& window, std::uint32_t& startTime, QLabel& caption, QProgressBar& bar,
                        const QString& text, int max, int position)
{
    startTime = ProgressTickCount();
    caption.setText(text);
    // The maximum goes before the value, since the bar ignores a value outside its range.
    bar.setMaximum(max);
    bar.setValue(position);
    // Moved before it is shown, so it does not appear in one place and jump to another.
    placeProgressWindow(window);
    window.show();
    letWindowsRun();
}

// A progress window lets events through while its caller holds rows or a
// query open, so the window's whole life is one database unit.
void holdWhileShown(Tdm& module, QObject& window)
{
    module.BeginDatabaseUnit();
    // Tied to the window's destruction, so the unit ends wherever the window is deleted. With the
    // module as context the connection goes when the module does, and the lambda cannot reach a
    // module that is gone.
    QObject::connect(&window, &QObject::destroyed, &module, [&module] { module.EndDatabaseUnit(); });
}

// Fills the bar and frees the window (its destructor clears its reference).
template <class Form>
bool closeProgressWindow(Form* window, QProgressBar* bar)
{
    // The callers pass a null bar along with a null window, so the bar must not be touched before
    // this test.
    if (!window)
        return false;
    bar->setValue(bar->maximum());
    // Paints at once. A scheduled update would come too late, as the window is deleted on the next
    // line, which also ends its database unit.
    window->repaint();
    delete window;
    return true;
}

QString engineMessage(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Builds the commands for opening, creating and closing a database and for leaving the program,
// connects them to their methods and sets which of them can be used. The module is their parent
// and frees them.
void Tdm::makeDatabaseSlice()
{
    auto make = [this](const char* name, const char* caption, const char* hint) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QStringLiteral("Tools"));
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
        return action;
    };
    actOpenDatabase = make("actOpenDatabase", "Open Database...", "Open an Existing Database");
    actCreateDatabase = make("actCreateDatabase", "Create Database...", "Create a New Database");
    actCloseDatabase = make("actCloseDatabase", "Close Current Database", "Close Current Database");
    actOpenRemoteDatabase = make("actOpenRemoteDatabase", "Open Remote Database...", "Open Remote Database");
    actExitZt = make("actExitZt", "Exit Zentavo", "Exit and Close All of Zentavo");
    connect(actOpenDatabase, &QAction::triggered, this, [this] { actOpenDatabaseExecute(); });
    connect(actCreateDatabase, &QAction::triggered, this, [this] { actCreateDatabaseExecute(); });
    connect(actCloseDatabase, &QAction::triggered, this, [this] { actCloseDatabaseExecute(); });
    connect(actExitZt, &QAction::triggered, this, [this] { actExitZtExecute(); });
    // The remote open needs its connection dialog, which is not offered yet.
    ActionUpdates.push_back([this] { updateDatabaseActions(); });
    // Run once right away too, so the commands are in the right state before the first pass over
    // ActionUpdates.
    updateDatabaseActions();


}

void Tdm::repaintMiniBar()
{
    callHook(DatabaseHooks.RepaintMiniBar);
    callHook(MiniBarRepaint);
    UpdateItemCommands();
}

void Tdm::updateDatabaseActions()
{
    for (QAction* action : {actOpenDatabase, actCreateDatabase}) {
        action->setEnabled(true);
        action->setVisible(true);
    }
    // Whether the Folders table is active decides, and not the connection: during an opening the
    // connection stands before the tables do.
    const bool open = Folders && Folders->GetActive();
    actCloseDatabase->setEnabled(open);
    actCloseDatabase->setVisible(open);
    // The door to a database on a MySQL server, which a small team shares.
    actOpenRemoteDatabase->setEnabled(true);
    actOpenRemoteDatabase->setVisible(true);
}

QString Tdm::EngineDatabaseFileName() const
{
    return Zentv ? QFile::decodeName(QByteArray::fromStdString(Zentv->GetDatabaseFileName())) : QString();
}

// A text to tell one open database from another, empty when none is connected. A local file is
// told by its path before the line break. A server database has its file name emptied in
// OpenDatabase, so there the name after the break tells it.
QString Tdm::OpenDatabaseIdentity() const
{
    if (!Connected())
        return {};
    return EngineDatabaseFileName() + QLatin1Char('\n') + FDatabaseName;
}

// ---- Opening.

bool Tdm::OpenDatabaseFile(const QString& FileName)
{
    // A version-1 file is never opened itself. The answer is false even after a successful
    // conversion, because the file that was asked for is still not open.
    if (isVersionOneFile(FileName)) {
        offerConversion(FileName);
        return false;
    }
    return OpenLocalDatabase(FileName);
}

bool Tdm::OpenLocalDatabase(const QString& FileName)
{
    if (FileName.isEmpty())
        return false;
    // The empty arguments and the 0 are the server's values, which the local branch of
    // OpenDatabase does not read.
    return OpenDatabase(FileName, true, false, {}, {}, 0, {}, {});
}

// Connects the local file; False on an engine error (kept in LastOpenError)
// or when the file cannot be read. A wrong or cancelled password leaves the
// database disconnected and returns True: the caller tests the connection.
bool Tdm::connectLocal(const QString& FileName)
{
    TVelmDB& db = *Zentv;
    db.UseLocalEngine("Zentv");
    // A database on a server before left its name on the handle.
    db.SetDatabaseName("Zentv");
    // The handle lets go of its former database before it is given another file.
    db.SetConnected(false);
    db.SetDatabaseFileName(engineName(FileName));
    db.SetLocalDatabase(true);
    // A trial read before the engine is asked. A file that cannot be read ends here with false and
    // leaves LastOpenError empty.
    QFile probe(FileName);
    if (!probe.open(QIODevice::ReadOnly))
        return false;
    probe.close();
    // What a killed backup, conversion or compaction left behind.
    RemoveLeftoverDatabaseFiles(QFileInfo(FileName).absolutePath());
    // The backup folder may be gone, for instance on a drive that is not plugged in, so it is
    // tested before it is searched.
    if (!Options.LastBackupPath.isEmpty() && QFileInfo(Options.LastBackupPath).isDir())
        RemoveLeftoverDatabaseFiles(Options.LastBackupPath);
    ruv::TRUVDatabase& engine = *db.EngineDatabase();
    // The engine keeps a file it cannot write read-only and says so in this
    // flag, which would then ask the next file to open read-only too.
    engine.ReadOnly = false;
    if (engine.IsEncrypted()) {
        // The engine object is reused, so a password from the file before is cleared first. A file
        // that is encrypted but not password protected then opens without a question.
        engine.CryptoParams.SetPassword({});
        if (engine.IsPasswordProtected()) {
            ruv::TSecureBuffer password;
            if (!AskPassword(password, QStringLiteral("Zentavo - Enter Database Password"),
                             QFileInfo(FileName).fileName()))
                return true;
            engine.CryptoParams.SetPassword(
                std::string_view(reinterpret_cast<const char*>(password.data()), password.size()));
            // Tested before connecting, so that a wrong password gets its own message and is not
            // mixed up with an engine error.
            if (!engine.CheckPassword()) {
                // The wrong password does not stay behind on the handle.
                engine.CryptoParams.SetPassword({});
                DynaMessOK(mkError, QStringLiteral("The password you have entered is incorrect."));
                return true;
            }
            letWindowsRun();
        }
    }
    db.SetConnected(true);
    return true;
}

bool Tdm::OpenDatabase(const QString& FileName, bool IsLocal, bool Compression, const QString& User,
                       const QString& Password, int Port, const QString& Host, const QString& DatabaseName)
{
    // An open database has to be closed by the caller first. That also covers a section window
    // that refused to close: DatabaseOpen is then still true, and the opening stops here.
    if (DatabaseOpen)
        return false;
    // AfterOpen adds this text to its message, so an error from an earlier attempt must not
    // remain.
    LastOpenError.clear();
    CloseSplashForm();
    TVelmDB& db = *Zentv;
    if (IsLocal) {
        try {
            if (!connectLocal(FileName))
                return false;
        } catch (const std::exception& e) {
            LastOpenError = engineMessage(e);
            // The handle may be half connected after an error. A second error while disconnecting
            // is swallowed, so the first one stays in LastOpenError.
            try {
                db.SetConnected(false);
            } catch (const std::exception&) {
            }
            return false;
        }
    } else {
        db.UseMySQL(DatabaseName.toStdString());
        // The engine database may outlive the switch; its file name must not
        // name the database on the server.
        db.SetDatabaseFileName({});
        TMySQLClient& client = *db.MySQLClient();
        client.Host = Host.toStdString();
        client.User = User.toStdString();
        // actOpenRemoteDatabaseExecute sets this pointer to its caller's buffer and leaves the
        // Password argument empty. Without it the argument is used.
        if (FRemotePassword) {
            client.SetPassword(FRemotePassword->view());
        } else {
            QByteArray password = Password.toUtf8();
            client.SetPassword(std::string_view(password.constData(), size_t(password.size())));
            // The UTF-8 copy was made here and is wiped here, once the client has been given the
            // password.
            ruv::SecureZero(password.data(), size_t(password.size()));
        }
        client.Port = static_cast<uint16_t>(Port);
        client.Compression = Compression;
        db.SetConnected(true);
        // A refused connection shows as a handle that is still disconnected, and the client holds
        // the reason.
        if (!db.GetConnected()) {
            DynaMessOK(mkError, QStringLiteral("Unable to connect to this remote database.\n") +
                                    QString::fromStdString(client.ErrorText()));
            return false;
        }
    }
    FDatabaseName = QString::fromStdString(db.DatabaseName());
    // An engine error while the tables open leaves no half-open database.
    try {
        OpenTables();
    } catch (const std::exception& e) {
        LastOpenError = engineMessage(e);
        CloseOpenProgress();
        // False, so the state of a database that never opened in full is not saved over the one
        // stored in it.
        closeDatabase(false);
        return false;
    }
    // Both are tested because a cancelled or wrong password gets this far with no connection. It
    // ends in false with LastOpenError empty.
    return db.GetConnected() && DatabaseOpen;
}

void Tdm::StepOpenProgress(const QString& Text)
{
    if (!DBopenProgressForm)
        return;
    // An empty text moves the bar on and keeps the label of the step before.
    if (!Text.isEmpty())
        DBopenProgressForm->Label2->setText(Text);
    QProgressBar* bar = DBopenProgressForm->ProgressBar;
    // Held at the maximum, because the bar ignores a value beyond it: with a maximum of 78, a 79th
    // step leaves it full.
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    letWindowsRun();
}

void Tdm::ShowOpenProgress(const QString& Caption, int Max, int Position)
{
    // The new window enters itself in DBopenProgressForm, so nothing is assigned here. A window
    // already up is used again and starts no second database unit.
    if (!DBopenProgressForm)
        holdWhileShown(*this, *new TDBopenProgressForm());
    showProgressWindow(*DBopenProgressForm, DBopenProgressForm->StartTime, *DBopenProgressForm->Label3,
                       *DBopenProgressForm->ProgressBar, Caption, Max, Position);
}

// Does nothing and returns false when no window is up. OpenDatabase may therefore close it on an
// error and openChosenFile can still call this afterwards.
bool Tdm::CloseOpenProgress()
{
    return closeProgressWindow(DBopenProgressForm, DBopenProgressForm ? DBopenProgressForm->ProgressBar : nullptr);
}

void Tdm::ShowProgress(const QString& Caption, int Max, int Position)
{
    if (!DBProgressForm)
        holdWhileShown(*this, *new TDBProgressForm());
    showProgressWindow(*DBProgressForm, DBProgressForm->StartTime, *DBProgressForm->Label2,
                       *DBProgressForm->ProgressBar, Caption, Max, Position);
}

// Sets the position outright, where StepOpenProgress moves on by one. False tells the caller that
// no window is up.
bool Tdm::UpdateProgress(const QString& Caption, int Position)
{
    if (!DBProgressForm)
        return false;
    DBProgressForm->Label2->setText(Caption);
    DBProgressForm->ProgressBar->setValue(Position);
    letWindowsRun();
    return true;
}

bool Tdm::CloseProgress()
{
    return closeProgressWindow(DBProgressForm, DBProgressForm ? DBProgressForm->ProgressBar : nullptr);
}

// ---- Closing.

void Tdm::CloseDatabase()
{
    closeDatabase(true);
}

// Also used to tidy up after an opening that failed. The part that needs a connection is skipped
// when there is none, while the work before and after it is done either way.
void Tdm::closeDatabase(bool SaveState)
{
    // Threads, mail passwords and the reminder timer come first, so that none of them is at work
    // while the tables are being closed.
    StopMailThreads();
    WipeMailPasswords();
    ReminderTimer->stop();
    if (Connected()) {
        if (Options.AlwaysEmptyTrash)
            EmptyDeletedItemsFolder();
        // A section window that refuses to close stops the closing: the connection stands and
        // DatabaseOpen stays true. This comes before anything of the open database is taken apart.
        if (!CloseSectionWindows(false))
            return;
        // Saved after the section windows have gone and while the connection still stands, since
        // the state is written to the database itself.
        if (SaveState)
            SaveDatabaseState(EngineDatabaseFileName());
        callHook(DatabaseHooks.ClearLinkHistory);
        callHook(DatabaseHooks.EmptyItemLists);
        if (FCalendar)
            FCalendar->DatabaseClosed();
        ResetFolderAndFlagImages();
        // The flag cache comes back at the next open; the type names are
        // read from their tables from now on.
        FreeCacheTables();
        EndUserSession();
        SessionActive = false;
        // The tables go inactive before the connection they read through is dropped.
        for (TVelmDBTable* table : ZentvTables())
            table->SetActive(false);
        Zentv->SetConnected(false);
        // The full-text index is a database of its own with its own connection, and it may not be
        // open. Its words are forgotten and its table closed before it is disconnected.
        if (VyrFT && VyrFT->GetConnected()) {
            forgetFullTextWords();
            FTLexicon->SetActive(false);
            VyrFT->SetConnected(false);
        }
        // The per-database values as the module was created with them (the
        // theme options mirror the settings file, not the database).
        TDatabaseStateOptions fresh;
        fresh.SaveThemeColorPerDatabase = DatabaseState.SaveThemeColorPerDatabase;
        fresh.MainThemeColor = DatabaseState.MainThemeColor;
        DatabaseState = std::move(fresh);
        // Ids belong to one database. Kept over, they could point at unrelated rows of the next
        // one.
        CurrentAppointmentID = -1;
        CurrentJournalID = -1;
        CurrentVaultItemID = -1;
        CurrentFinanceType = 0;
        CurrentFolders = {};
        ResetFolderState();
        VaultLeaveTime = 0;
    }
    // Outside the connected part, so a failed opening also clears the flag and the names.
    DatabaseOpen = false;
    Options.CurrentDatabaseFileName.clear();
    FDatabaseName.clear();
    FServerEntry.clear();
    repaintMiniBar();
}

void Tdm::SaveOpenDatabaseState()
{
    if (Connected())
        SaveDatabaseState(EngineDatabaseFileName());
}

// ---- The commands.

void Tdm::AfterOpen(const QString& ErrorMessage)
{
    // Runs after an opening that worked and after one that failed: both end on section 0, and only
    // then does the connection decide between the home page with a new title and the error
    // message.
    repaintMiniBar();
    // Without a main window there is nothing to show, but the current section is set all the same.
    if (Main)
        ShowSection(0);
    SetCurrentSection(0);
    if (Connected()) {
        ReloadHomePage();
        if (Main)
            Main->setWindowTitle(QStringLiteral("Zentavo - ") + QFileInfo(DatabaseFileName()).fileName());
        return;
    }
    if (Main)
        Main->setWindowTitle(QStringLiteral("Zentavo"));
    QString message = ErrorMessage;
    // Empty when the file could not be read or the password was not given. The general message
    // then stands alone.
    if (!LastOpenError.isEmpty())
        message += QStringLiteral("\n\n") + LastOpenError;
    DynaMessOK(mkError, message);
}

void Tdm::openChosenFile(const QString& FileName)
{
    CloseDatabase();
    // Shown before the opening starts, which moves the bar through StepOpenProgress toward the
    // maximum of 78.
    ShowOpenProgress(QStringLiteral("Opening ... ") + QFileInfo(FileName).fileName(), 78, 0);
    if (OpenLocalDatabase(FileName)) {
        // The name is kept and listed only after success, so a file that fails to open does not
        // enter the recent list.
        Options.CurrentDatabaseFileName = FileName;
        Options.mruDatabases.Add(FileName);
    } else {
        // Clears what the attempt left, such as a connection whose tables did not open.
        CloseDatabase();
    }
    // Taken down before AfterOpen, so that a possible error message does not compete with it.
    CloseOpenProgress();
    AfterOpen(QStringLiteral("Unable to access the database."));
}

void Tdm::offerConversion(const QString& FileName)
{
    const QString message =
        QFileInfo(FileName).fileName() + QStringLiteral("\n\n") +
        QStringLiteral("This database needs to be converted from version 1 to version 3.") +
        QStringLiteral("The conversion process will create a new database file in the new format in the same "
                       "folder. This will not remove or change any data in your older file.");
    // Any other answer leaves everything as it is. The conversion does not open the new file: it
    // lists it among the recent databases, and the open database stays open.
    if (DynaMessCustom2(mkConfirmation, message, {}, QStringLiteral("&Create Converted Database"),
                        QStringLiteral("Do &Not Convert")) == mrYesSlot)
        ConvertOldDatabase(FileName);
}

void Tdm::actOpenDatabaseExecute()
{
    od.InitialDir = Options.LastOpenDatabasePath;
    od.Title = QStringLiteral("Velm Zentavo  - Open An Existing Database");
    od.Filter = QStringLiteral("Zentavo Database files (zt3, zt2, zt)|*.zt;*.zt2;*.zt3");
    od.FilterIndex = 1;
    od.FileMustExist = true;
    od.PathMustExist = true;
    // Cleared so that the dialog does not offer the file chosen last time.
    od.FileName.clear();
    if (!od.Execute())
        return;
    const QString fileName = od.FileName;
    const QString folder = QFileInfo(fileName).absolutePath();
    od.InitialDir = folder;
    // Remembered before the tests below, so the folder is kept even when the chosen file is
    // already open or is not converted.
    Options.LastOpenDatabasePath = folder;
    // Choosing the file that is open does nothing, where going on would close it and open it
    // again.
    if (sameFile(fileName, DatabaseFileName()) && DatabaseOpen)
        return;
    if (isVersionOneFile(fileName)) {
        offerConversion(fileName);
        return;
    }
    openChosenFile(fileName);
}

void Tdm::mruDatabasesClick(const QString& FileName)
{
    // Tested first, because a server entry is no path and would fail the test for an existing
    // file.
    if (IsServerDatabaseEntry(FileName)) {
        ReopenServerDatabase(FileName);
        return;
    }
    if (sameFile(FileName, DatabaseFileName()) && DatabaseOpen)
        return;
    if (!QFileInfo::exists(FileName)) {
        // The user decides, since the file may only be out of reach for now. The entry goes on a
        // yes alone.
        if (DynaMessCustom2(mkError,
                            FileName + QStringLiteral("\n\nThis database cannot be found. Would you like to remove it "
                                                      "from the Recently Opened List?"),
                            {}, QStringLiteral("&Remove from List"), QStringLiteral("Do &Not Remove")) == mrYesSlot)
            Options.mruDatabases.Remove(FileName);
        return;
    }
    if (isVersionOneFile(FileName)) {
        offerConversion(FileName);
        return;
    }
    openChosenFile(FileName);
}

// Says whether a link may be followed, and neither opens nor closes anything itself.
// AskWhenNoneOpen asks for the question even when no database would be closed by it.
bool Tdm::ConfirmOpenDatabaseLink(const QString& FileName, bool AskWhenNoneOpen)
{
    // A folder of that name is turned away too.
    if (!QFileInfo(FileName).isFile()) {
        DynaMessOK(mkWarning,
                   QStringLiteral("The link was not followed: this database cannot be found:\n\n") + FileName);
        return false;
    }
    // No question is needed when the file is already open, as nothing would change, nor for a
    // version-1 file, which gets its own question in offerConversion.
    if ((sameFile(FileName, DatabaseFileName()) && DatabaseOpen) || isVersionOneFile(FileName))
        return true;
    // Looked at before the question, so the user is not asked to give up the open database for a
    // file that is none.
    if (!IsDatabaseFileOnDisk(FileName)) {
        DynaMessOK(mkWarning, QStringLiteral("The link was not followed: this file is not a Zentavo database, "
                                             "and the open database stays open:\n\n") +
                                  FileName);
        return false;
    }
    if (!AskWhenNoneOpen && !Connected())
        return true;
    QString text = QStringLiteral("A link asks Zentavo to open the database:\n\n") + FileName;
    if (Connected())
        text += QStringLiteral("\n\nThe open database will be closed first:\n\n") + DatabaseFileName();
    text += QStringLiteral("\n\nOpen it only when you trust where the link comes from.");
    return DynaMessCustom2(mkConfirmation, text, {}, QStringLiteral("&Open Database"), QStringLiteral("&Cancel")) ==
           mrYesSlot;
}

void Tdm::actOpenRemoteDatabaseExecute(const TRemoteDatabase& Connection)
{
    CloseDatabase();
    Options.CurrentDatabaseFileName.clear();
    ShowOpenProgress(QStringLiteral("Opening Remote Database... "), 78, 0);
    // The password goes from its wiping buffer straight to the client.
    struct TRemotePasswordScope {
        Tdm& Module;
        // Runs on each way out, an exception included. The pointer leads into Connection, which
        // belongs to the caller, and must not outlast this call.
        ~TRemotePasswordScope() { Module.FRemotePassword = nullptr; }
    } scope{*this};
    FRemotePassword = &Connection.Password;
    OpenDatabase({}, false, Connection.Compression, Connection.User, {}, Connection.Port, Connection.Host,
                 Connection.DatabaseName);
    // The connection is asked instead of the result. Only a database that was reached gets an
    // entry in the recent list.
    if (Connected()) {
        // The recent databases reopen it (without its password).
        FServerEntry = ServerDatabaseEntryText({Connection.Host, Connection.Port, Connection.User,
                                                Connection.DatabaseName});
        Options.mruDatabases.Add(FServerEntry);
    }
    CloseOpenProgress();
    AfterOpen(QStringLiteral("Unable to open and access the database."));
}

void Tdm::actCloseDatabaseExecute()
{
    if (!DatabaseOpen)
        return;
    CloseDatabase();
    if (Main)
        ShowSection(0);
    SetCurrentSection(0);
    ReloadHomePage();
}

void Tdm::actExitZtExecute()
{
    // Closes the main window instead of ending the program outright, so the window's own closing
    // steps take place.
    if (QWidget* mainForm = ApplicationMainForm())
        mainForm->close();
}

void Tdm::actCreateDatabaseExecute()
{
    // A new database is a copy of this template and is not built by the engine. Without the
    // template the command ends before any dialog is shown.
    const QString templateFile = ProgramFile(QStringLiteral("System/Defaults.ds3"));
    if (!QFileInfo::exists(templateFile))
        return;
    sd.InitialDir = Options.LastOpenDatabasePath;
    sd.Title = QStringLiteral("Velm Zentavo  - Create A New Database File");
    sd.OverwritePrompt = true;
    sd.PathMustExist = true;
    sd.DefaultExt = QStringLiteral("zt3");
    sd.Filter = QStringLiteral("Zentavo Database files|*.zt3");
    sd.FilterIndex = 1;
    sd.FileName.clear();
    if (!sd.Execute())
        return;
    // Made absolute, so that the comparison with the open file and the entry in the recent list do
    // not depend on the current folder.
    const QString fileName = QFileInfo(sd.FileName).absoluteFilePath();
    const QString folder = QFileInfo(fileName).absolutePath();
    sd.InitialDir = folder;
    Options.LastOpenDatabasePath = folder;
    // The open file cannot be its own replacement, so it is refused before anything is closed or
    // copied.
    if (sameFile(fileName, DatabaseFileName()) && DatabaseOpen) {
        DynaMessOK(mkInformation, fileName + QStringLiteral("\n\nThis database you have chosen is already loaded and "
                                                            "open and cannot be created."));
        return;
    }
    // Closed only after the last point at which the user can still back out. If the copy then
    // fails, no database is open.
    CloseDatabase();
    if (!copyReplacing(templateFile, fileName)) {
        DynaMessOK(mkInformation, fileName + QStringLiteral("\n\nUnable to create this database. Make sure you have "
                                                            "enough disk space and you have appropriate write "
                                                            "permissions."));
        return;
    }
    // An index file of that name belongs to the database the new one replaced.
    const QString indexFile = FullTextIndexFileName(fileName);
    const QString indexTemplate = ProgramFile(QStringLiteral("System/Defaults.ds3si"));
    // True only when an old index exists and cannot be removed. It must not stay beside the new
    // database, whose rows it does not describe.
    const bool staleIndexLeft = QFileInfo::exists(indexFile) && !QFile::remove(indexFile);
    // A missing index template is accepted, and the database is then opened without an index file
    // beside it.
    if (staleIndexLeft || (QFileInfo::exists(indexTemplate) && !copyReplacing(indexTemplate, indexFile))) {
        DynaMessOK(mkInformation, indexFile + QStringLiteral("\n\nUnable to create this database index. Make sure you "
                                                             "have enough disk space and you have appropriate write "
                                                             "permissions."));
        return;
    }
    // Takes the same way as a click in the recent list, which opens the file, adds it to that list
    // and sets the window title.
    if (QFileInfo::exists(fileName))
        mruDatabasesClick(fileName);
}

bool Tdm::CloseSectionWindows(bool IncludeHome)
{
    // Holds each code from 0 to 13 once, in closing order and not in numerical order. Code 0 is
    // the home section, which closeDatabase leaves standing.
    static constexpr int order[] = {0, 9, 3, 2, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12};
    for (int code : order) {
        if (code == 0 && !IncludeHome)
            continue;
        QPointer<QWidget>& window = SectionWindows[code];
        if (!window)
            continue;
        // A refusal ends the loop at once. The windows before it in the order are already closed
        // and stay so.
        if (!window->close())
            return false;
        // The layout is read from the window, so it is saved after the window has agreed to close
        // and before it is deleted.
        saveToolbarLayoutOf(window);
        saveSectionTreeOf(window);
        // Deleting the window turns its QPointer in SectionWindows to null, so a later pass skips
        // this section.
        delete window.data();
    }
    return true;
}
