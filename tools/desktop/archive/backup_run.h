// What the "Archive Files" dialog does, without a screen: the archive name
// rule, the settings of its "BackupFiles" section, the elapsed and remaining
// time texts, and the run itself (list the source folder, write the zip or
// self-extracting archive with platform/zip, report progress, stop on
// request). The dialog (backup_form.h) shows these and runs TBackupRun on a
// worker thread; everything here is also called directly by the tests.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// prefix + "_" + number + ".run" for the self-extracting type, else ".zip".
QString BackupArchiveName(const QString& Prefix, int Number, bool SelfExtracting);
// Text with a trailing "/" (an empty text stays empty).
QString WithTrailingSlash(const QString& Folder);
// Puts Folder at the top of List (moving an entry already there), keeping
// at most 20 entries.
void AddRecentFolder(QStringList& List, const QString& Folder);

// "09 secs", "01 mins 05 secs", "1 hours 02 mins 05 secs" for Ms
// milliseconds; Approx puts "approx " before the hours form.
QString BackupTimeText(int64_t Ms, bool Approx = false);
// The remaining time from the elapsed Ms and the file-count bar's position
// and maximum: (Ms div Position) x (Maximum - Position), 0 when Position is 0.
int64_t BackupRemainingMs(int64_t ElapsedMs, int Position, int Maximum);

// The dialog's settings (section "BackupFiles").
struct TBackupSettings {
    static constexpr int kMaximumNumber = 65000;

    QStringList fromFolders;
    QStringList toFolders;
    QString fromText;
    QString toText;
    QString prefix = QStringLiteral("Backup");
    int currentNumber = 1;
    int maximumNumber = 30;
    TDateTime lastBackup = 0;  // 0: never
    bool selfExtracting = true;
    bool exitAfterBackup = false;

    // Reads the section from SettingsFile; DataFolder is the source folder
    // when none was saved.
    void Load(const QString& SettingsFile, const QString& DataFolder);
    void Save(const QString& SettingsFile) const;
};

// "dd-mm-yyyy hh:nn:ss", the form of "Filename.lastbackup"; reading gives 0
// for a text not in that form.
QString LastBackupText(TDateTime Value);
TDateTime ParseLastBackupText(const QString& Text);

// One thing to put in the archive: a folder (name without the trailing "/")
// or a file, by its path below the source folder.
struct TBackupItem {
    QString name;
    QString path;
    // The name and path as the file system gives them, for names that are
    // not valid UTF-8 (older files in another code page).
    std::string rawName;
    std::string rawPath;
    bool folder = false;
    int64_t size = 0;
};

// Everything below Source, hidden files and empty folders included, folders
// before what they hold, in name order. Links to folders are not followed.
// Exclude (an absolute path) is left out: the archive itself when it lies
// inside the source folder.
std::vector<TBackupItem> ListBackupItems(const QString& Source, const QString& Exclude = {});

// Progress of a run, called on the thread that runs it.
struct TBackupEvents {
    std::function<void(int Count)> totalFiles;
    std::function<void(const QString& Name, int64_t Size)> newFile;
    std::function<void()> progressUpdate;  // each 32 KiB of the current file
    std::function<void()> endOfBatch;
};

struct TBackupJob {
    QString source;            // with or without a trailing "/"
    QString archive;           // the file to make (".zip" or ".run")
    QString password;          // used only when encrypted
    bool encrypted = false;
    bool selfExtracting = false;
    QString stubFile;          // the self-extracting stub ("System/sfx.bin")
};

enum class TBackupOutcome { Completed, Cancelled, Failed };

struct TBackupResult {
    TBackupOutcome outcome = TBackupOutcome::Failed;
    QString error;  // for Failed
    int files = 0;
};

// Writes Job's archive. When the archive exists its entries are kept except
// those the source folder has again, which are written anew. Until the end
// the archive is built in a temporary file, so a cancelled or failed run
// leaves the old archive (or none) as it was. Cancel may be set from any
// thread; the run stops at the next 32 KiB.
TBackupResult RunBackup(const TBackupJob& Job, const TBackupEvents& Events, const std::atomic<bool>& Cancel);

// The stub with the default extraction folder put in, quoted for the shell.
QString SelfExtractingStub(const QString& StubTemplate, const QString& DefaultFolder);
