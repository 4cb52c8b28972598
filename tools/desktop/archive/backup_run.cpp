// The archive name rule, settings, time texts and run of backup_run.h.
#include "tools/desktop/archive/backup_run.h"

#include "foundation/settings/velm_registry.h"
#include "platform/zip/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Keeps the dialog's choices in one settings section, formats clock texts, and turns a source
// folder into an archive. RunBackup lists the tree, reads the stub if one is wanted, picks the old
// entries to carry over, queues everything on a zip writer and commits at the end. File contents
// are read during that commit, so most progress and cancelling happens there. Listing and writing
// report trouble by throwing, and RunBackup turns that into an outcome and an error text.
const QString kBackupSection = QStringLiteral("BackupFiles");
constexpr int kRecentFolders = 20;

// Reads at most kRecentFolders items whatever the stored count says. Empty and repeated items are
// dropped, so the list can come out shorter than the count.
void readList(TvelmRegistry& Registry, const QString& Name, QStringList& List)
{
    List.clear();
    const int count = Registry.ReadInteger(Name + QStringLiteral(".itemcount"));
    for (int i = 0; i < count && i < kRecentFolders; ++i) {
        const QString item = Registry.ReadString(Name + QStringLiteral(".item.%1").arg(i));
        if (!item.isEmpty() && !List.contains(item))
            List << item;
    }
}

void writeList(TvelmRegistry& Registry, const QString& Name, const QStringList& List)
{
    // The old count has to be read before it is overwritten below, because it tells which items
    // are left over. Going from 5 folders to 2 deletes item.2, item.3 and item.4; a list that grew
    // deletes nothing.
    const int old = Registry.ReadInteger(Name + QStringLiteral(".itemcount"));
    for (int i = int(List.size()); i < old; ++i)
        Registry.DeleteValue(Name + QStringLiteral(".item.%1").arg(i));
    Registry.WriteInteger(Name + QStringLiteral(".itemcount"), int(List.size()));
    for (int i = 0; i < List.size(); ++i)
        Registry.WriteString(Name + QStringLiteral(".item.%1").arg(i), List[i]);
}

// Applied on loading and on saving, so a number edited by hand in the file, say 70000, comes in as
// 65000 and a negative one as 0.
int clampNumber(int Value) { return std::clamp(Value, 0, TBackupSettings::kMaximumNumber); }

std::string utf8(const QString& Text) { return Text.toUtf8().toStdString(); }

}  // namespace

QString BackupArchiveName(const QString& Prefix, int Number, bool SelfExtracting)
{
    return Prefix + QLatin1Char('_') + QString::number(Number)
           + (SelfExtracting ? QStringLiteral(".run") : QStringLiteral(".zip"));
}

QString WithTrailingSlash(const QString& Folder)
{
    // An empty text must stay empty: a slash added to it would name the root folder.
    if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')))
        return Folder;
    return Folder + QLatin1Char('/');
}

void AddRecentFolder(QStringList& List, const QString& Folder)
{
    if (Folder.isEmpty())
        return;
    // Removing before prepending keeps each folder in the list once; the comparison is exact, so
    // "/a" and "/a/" count as two folders.
    List.removeAll(Folder);
    List.prepend(Folder);
    while (List.size() > kRecentFolders)
        List.removeLast();
}

QString BackupTimeText(int64_t Ms, bool Approx)
{
    const int64_t hours = Ms / 3600000;
    // Only the seconds within the current hour are kept. For 3725000 ms, hours is 1 and this gives
    // 3725 % 3600 = 125, which splits into 2 minutes and 5 seconds.
    int64_t seconds = (Ms / 1000) % 3600;
    const int64_t minutes = seconds / 60;
    seconds %= 60;
    // Approx has no effect on this form or on the minutes form below; it matters only from one
    // hour up.
    if (hours == 0 && minutes == 0)
        return QString::asprintf("%2.2lld secs", static_cast<long long>(seconds));
    if (hours > 0)
        return QString::asprintf(Approx ? "approx %lld hours %2.2lld mins %2.2lld secs" : "%lld hours %2.2lld mins %2.2lld secs",
                                 static_cast<long long>(hours), static_cast<long long>(minutes),
                                 static_cast<long long>(seconds));
    return QString::asprintf("%2.2lld mins %2.2lld secs", static_cast<long long>(minutes),
                             static_cast<long long>(seconds));
}

int64_t BackupRemainingMs(int64_t ElapsedMs, int Position, int Maximum)
{
    if (Position <= 0)
        return 0;
    // The division comes first and drops the fraction: 10000 ms at position 4 of 11 is 2500 a
    // file, times 7 left, so 17500. A position past the maximum gives 0, not a negative time.
    return (ElapsedMs / Position) * std::max(0, Maximum - Position);
}

QString LastBackupText(TDateTime Value)
{
    DateParts date;
    TimeParts time;
    DecodeDateTime(Value, date, time);
    // The field order and separators must match the sscanf pattern in ParseLastBackupText, which
    // reads this text back.
    return QString::asprintf("%02d-%02d-%04d %02d:%02d:%02d", date.day, date.month, date.year, time.hour,
                             time.minute, time.second);
}

TDateTime ParseLastBackupText(const QString& Text)
{
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Three fields are enough, so a date without a time is accepted and means midnight. Fewer than
    // three give 0, the value for "never".
    if (std::sscanf(Text.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second)
        < 3)
        return 0;
    TDateTime date = 0;
    TDateTime time = 0;
    // Numbers that were read but make no real date or time, such as 31-02-2026, also end as 0.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return 0;
    return date + time;
}

void TBackupSettings::Load(const QString& SettingsFile, const QString& DataFolder)
{
    TvelmRegistry registry(SettingsFile);
    // Set before the section is opened, so a first start without saved settings still offers the
    // data folder. The other fields then keep the values they had.
    fromText = DataFolder;
    if (!registry.OpenKey(kBackupSection, false))
        return;
    readList(registry, QStringLiteral("FromFolders"), fromFolders);
    readList(registry, QStringLiteral("ToFolders"), toFolders);
    if (registry.ValueExists(QStringLiteral("FromFolders.text")))
        fromText = registry.ReadString(QStringLiteral("FromFolders.text"));
    toText = registry.ReadString(QStringLiteral("ToFolders.text"));
    // The check separates a prefix saved as empty, which is honoured, from one never saved, which
    // leaves the default in place.
    if (registry.ValueExists(QStringLiteral("Filename.prefix")))
        prefix = registry.ReadString(QStringLiteral("Filename.prefix"));
    if (registry.ValueExists(QStringLiteral("Filename.currentbackupnumber")))
        currentNumber = clampNumber(registry.ReadInteger(QStringLiteral("Filename.currentbackupnumber")));
    if (registry.ValueExists(QStringLiteral("Filename.maximumbackupnumber")))
        maximumNumber = clampNumber(registry.ReadInteger(QStringLiteral("Filename.maximumbackupnumber")));
    lastBackup = ParseLastBackupText(registry.ReadString(QStringLiteral("Filename.lastbackup")));
    // With neither value stored the current choice stays. Otherwise only AsEXE = 0 together with
    // AsZIP = 1 selects a plain zip; both set or both clear select the self-extracting type.
    if (registry.ValueExists(QStringLiteral("Backup.AsEXE")) || registry.ValueExists(QStringLiteral("Backup.AsZIP")))
        selfExtracting = registry.ReadBool(QStringLiteral("Backup.AsEXE"))
                         || !registry.ReadBool(QStringLiteral("Backup.AsZIP"));
    exitAfterBackup = registry.ReadBool(QStringLiteral("ExitAfterBackup"));
}

void TBackupSettings::Save(const QString& SettingsFile) const
{
    TvelmRegistry registry(SettingsFile);
    if (!registry.OpenKey(kBackupSection, true))
        return;
    writeList(registry, QStringLiteral("FromFolders"), fromFolders);
    writeList(registry, QStringLiteral("ToFolders"), toFolders);
    registry.WriteString(QStringLiteral("FromFolders.text"), fromText);
    registry.WriteString(QStringLiteral("ToFolders.text"), toText);
    registry.WriteString(QStringLiteral("Filename.prefix"), prefix);
    registry.WriteInteger(QStringLiteral("Filename.currentbackupnumber"), clampNumber(currentNumber));
    registry.WriteInteger(QStringLiteral("Filename.maximumbackupnumber"), clampNumber(maximumNumber));
    // A value of 0 is not written, so saving settings that hold no backup time leaves an earlier
    // stored time untouched.
    if (lastBackup > 0)
        registry.WriteString(QStringLiteral("Filename.lastbackup"), LastBackupText(lastBackup));
    // The two flags are written as opposites, which is the pair that Load turns back into the same
    // choice.
    registry.WriteBool(QStringLiteral("Backup.AsEXE"), selfExtracting);
    registry.WriteBool(QStringLiteral("Backup.AsZIP"), !selfExtracting);
    registry.WriteBool(QStringLiteral("ExitAfterBackup"), exitAfterBackup);
    registry.CloseKey();
    registry.UpdateFile();
}

std::vector<TBackupItem> ListBackupItems(const QString& Source, const QString& Exclude)
{
    std::vector<TBackupItem> items;
    const fs::path root = fs::path(utf8(Source));
    // Both sides of the later comparison are made canonical, so the archive is recognised even
    // when its path goes through a link or holds "..".
    const fs::path excluded = Exclude.isEmpty() ? fs::path() : fs::weakly_canonical(fs::path(utf8(Exclude)));
    std::error_code error;
    std::vector<fs::path> found;
    // The paths are collected first and sorted afterwards, as the iterator gives no fixed order.
    // Folders without read permission are skipped; another error ends the loop and is thrown
    // below, so a partial listing is never returned.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        found.push_back(it->path());
    if (error)
        throw zip::TZipError("Cannot read the folder " + root.string() + ": " + error.message());
    // Paths compare part by part, so "sub" sorts before "sub/deep" and a folder always precedes
    // its contents.
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        std::error_code statError;
        // The link itself is examined here, while the test below follows it. A link to a file is
        // therefore listed as a file, and a link to a folder is neither and drops out.
        const fs::file_status status = fs::symlink_status(path, statError);
        const bool folder = fs::is_directory(status);
        if (statError || (!folder && !fs::is_regular_file(fs::status(path, statError))))
            continue;  // sockets, pipes, devices and dangling links hold nothing to keep
        if (!excluded.empty() && fs::weakly_canonical(path) == excluded)
            continue;
        TBackupItem item;
        // The raw strings keep the exact bytes of the name and go to the writer. The QString
        // copies may lose bytes that are not UTF-8, so they must not be used to open the file.
        item.rawName = path.lexically_relative(root).generic_string();
        item.rawPath = path.string();
        item.name = QString::fromStdString(item.rawName);
        item.path = QString::fromStdString(item.rawPath);
        item.folder = folder;
        item.size = folder ? 0 : int64_t(fs::file_size(path, statError));
        items.push_back(std::move(item));
    }
    return items;
}

QString SelfExtractingStub(const QString& StubTemplate, const QString& DefaultFolder)
{
    // Single quotes keep every character of the folder as it is; a single
    // quote inside ends the quoting, is escaped and starts it again.
    QString quoted = DefaultFolder;
    // Inner quotes are escaped before the outer ones are added; the other way round would escape
    // the outer pair too. The folder it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    QString stub = StubTemplate;
    stub.replace(QStringLiteral("@DEFAULT_FOLDER@"), quoted);
    return stub;
}

TBackupResult RunBackup(const TBackupJob& Job, const TBackupEvents& Events, const std::atomic<bool>& Cancel)
{
    TBackupResult result;
    try {
        const fs::path archive(utf8(Job.archive));
        // The archive's own path is excluded, otherwise a backup into the source folder would try
        // to pack the archive into itself.
        const std::vector<TBackupItem> items = ListBackupItems(Job.source, Job.archive);
        std::string prefix;
        if (Job.selfExtracting) {
            QFile stub(Job.stubFile);
            // The stub is read before the writer exists, so a missing one fails the run before any
            // archive is begun.
            if (!stub.open(QIODevice::ReadOnly))
                throw zip::TZipError("The self-extracting stub " + utf8(Job.stubFile) + " cannot be read.");
            // Drops a trailing slash and any "." or ".." parts from the folder the stub will offer
            // as its default.
            const QString folder = QDir::cleanPath(Job.source);
            prefix = utf8(SelfExtractingStub(QString::fromUtf8(stub.readAll()), folder));
        }
        std::vector<zip::TZipDirectoryEntry> kept;
        if (fs::exists(archive)) {
            // Folder names get a "/" here because zip directories store them that way; without it
            // an old folder entry would not match and would be kept beside the new one.
            std::set<std::string> replaced;
            for (const TBackupItem& item : items)
                replaced.insert(item.folder ? item.rawName + '/' : item.rawName);
            for (zip::TZipDirectoryEntry& entry : zip::ReadZipDirectory(archive))
                if (!replaced.count(entry.name))
                    kept.push_back(std::move(entry));
        }
        // Encryption depends on the flag alone: a password that was typed but not ticked is passed
        // on as empty.
        const std::string password = Job.encrypted ? utf8(Job.password) : std::string();
        zip::TZipWriter writer(archive, prefix, password);
        // The old archive is still the source of these entries, so it has to stay in place until
        // Commit.
        for (const zip::TZipDirectoryEntry& entry : kept)
            writer.CopyEntry(archive, entry);

        const int files = int(std::count_if(items.begin(), items.end(), [](const TBackupItem& i) { return !i.folder; }));
        // The total is reported for two or more files only, and folders are not counted.
        if (files > 1 && Events.totalFiles)
            Events.totalFiles(files);
        for (const TBackupItem& item : items) {
            if (Cancel.load()) {
                result.outcome = TBackupOutcome::Cancelled;
                return result;
            }
            if (item.folder) {
                std::error_code ignored;
                struct stat info {};
                // A folder whose details cannot be read gets mode 0755. Otherwise the mask keeps
                // the permission bits and drops the file type, so 040755 becomes 0755.
                if (stat(item.rawPath.c_str(), &info) != 0)
                    info.st_mode = 0755;
                writer.AddDirectory(item.rawName, info.st_mtime, uint32_t(info.st_mode) & 07777);
                continue;
            }
            // The writer reads the files when it writes the archive: a file
            // starts (0 bytes) and goes on from there.
            writer.AddFile(item.rawName, item.rawPath, zip::IsStoredSuffix(item.rawName),
                           [&Events, &Cancel, name = item.name, size = item.size](uint64_t done) {
                               // Runs later, inside Commit, so Events and Cancel are held by
                               // reference and must outlive the run. Returning false asks the
                               // writer to stop.
                               if (done == 0 && Events.newFile)
                                   Events.newFile(name, size);
                               else if (done != 0 && Events.progressUpdate)
                                   Events.progressUpdate();
                               return !Cancel.load();
                           });
            // Counts files as they are queued, so a cancelled or failed run can report files that
            // were never written.
            ++result.files;
        }
        // Catches a cancel set after the loop's last check, and one set when the source is empty
        // and the loop never ran.
        if (Cancel.load()) {
            result.outcome = TBackupOutcome::Cancelled;
            return result;
        }
        writer.Commit();
        if (Events.endOfBatch)
            Events.endOfBatch();
        result.outcome = TBackupOutcome::Completed;
    } catch (const zip::TZipCancelled&) {
        result.outcome = TBackupOutcome::Cancelled;
    } catch (const std::exception& error) {
        result.outcome = TBackupOutcome::Failed;
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}
