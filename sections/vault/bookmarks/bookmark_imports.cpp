// The bookmarks' imports (see bookmark_imports.h).
#include "sections/vault/bookmarks/bookmark_imports.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/imported_levels.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db_table.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/utils/text_utils.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/imports/tabbed_list.h"
#include "sections/vault/bookmarks/imports/tidelo_file.h"
#include "app/csv/csv_row_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

// The last day a date of the program can show (31 December 9999).
constexpr double kLastDate = 2958465.0;

// Each pointer is tested before it is used, left to right, so the test holds without a connection
// or before the tables exist. Both tables must be active because an import makes folders as well
// as rows; on False the imports return their fresh report, whose Result is still Refused.
bool tablesOpen(Tdm& Module)
{
    return Module.Connected() && Module.Bookmarks && Module.Bookmarks->GetActive() && Module.Folders &&
           Module.Folders->GetActive();
}

// A text cut to what its column holds, as the CSV import stores it.
QString fitted(Tdm& Module, const char* Column, const QString& Text)
{
    // A negative capacity means no limit is applied. With a capacity of 5, "abcdefg" becomes
    // "abcde", while a text of exactly 5 characters stays whole.
    const int capacity = TextColumnCapacity(*Module.Bookmarks, Column);
    return capacity >= 0 && Text.size() > capacity ? Text.left(capacity) : Text;
}

// The report counts from 0 for a folder directly under the top folder, where FolderDepthBelowTop
// gives 1, hence the - 1. Callers add 1 for a bookmark, which stands one deeper than its folder.
int depthBelowTop(Tdm& Module, int Folder) { return FolderDepthBelowTop(*Module.Folders, Folder) - 1; }

// A new bookmark folder below Parent; its id, or 0 or less when it was not made.
int addFolder(Tdm& Module, int Parent, const QString& Name, TBookmarkImportReport& Report)
{
    const int id = Module.AddFolder(Parent, TFolderType(kBookmarkFolderType), QString(),
                                    Module.GetFolderDepth(Parent), 0, kBookmarkFolderImage, Name);
    if (id > 0) {
        ++Report.Folders;
        // 0 stands for no folder yet, so only the first folder made sets this and later ones leave
        // it.
        if (Report.FirstFolder == 0)
            Report.FirstFolder = id;
        // The depth is looked up from the new id, so this can only be done once the folder exists.
        Report.Made.push_back({true, depthBelowTop(Module, id), Name, {}, {}});
    }
    return id;
}

void noteFailure(TBookmarkImportReport& Report, const QString& Why)
{
    // The count is compared before it is raised: the first failure finds 0 and leaves its reason,
    // later ones only count.
    if (Report.Failed++ == 0)
        Report.FirstFailure = Why;
}

// Writes one bookmark; counts it, or its failure.
int addRow(Tdm& Module, TNewBookmark& Bookmark, TBookmarkImportReport& Report)
{
    // The cut texts are put back into Bookmark, so the report below lists what was stored and not
    // the longer text of the file.
    Bookmark.Title = fitted(Module, "Title", Bookmark.Title);
    Bookmark.URL = fitted(Module, "URL", Bookmark.URL);
    // A failed row ends here as a count and -1, so one bad bookmark does not stop the rest of the
    // import.
    try {
        const int id = AddBookmarkRow(Module, Bookmark);
        ++Report.Bookmarks;
        Report.Made.push_back({false, depthBelowTop(Module, Bookmark.FolderId) + 1, {}, Bookmark.URL, Bookmark.Title});
        return id;
    } catch (const std::exception& e) {
        noteFailure(Report, QString::fromUtf8(e.what()));
        return -1;
    }
}

// 8-bit text of the system code page.
QString ansi(const std::string& Text) { return QString::fromStdU16String(ansiToUtf16(Text)); }

// A date of the file: kept when it is one (above 1), else 0 for no date.
double fileDate(double Value) { return std::isfinite(Value) && Value > 1 && Value <= kLastDate ? Value : 0; }

// Writes the content of Folder, whose own line has level Depth, and calls itself for each
// sub-folder. Started with 0, it puts the files of the starting folder on level 1 and its
// sub-folders on level 1 too; the files in those get level 2. A bookmark's title is the file name
// without its last suffix, so "a.b.url" gives "a.b".
void walkFavorites(const QString& Folder, int Depth, TTabbedListWriter& List)
{
    const QDir dir(Folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.url")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (file.fileName().startsWith(QLatin1Char('.')))
            continue;
        TFastIniFile ini(file.absoluteFilePath());
        // An address may itself hold a character that starts a comment in ini files, such as ";",
        // and must be read whole.
        ini.SetStripComments(false);
        QString url;
        try {
            url = ini.ReadString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString());
        } catch (const std::exception&) {
            continue;  // an unreadable file is left out like one without an address
        }
        // A bookmark one deeper than its folder's line, as every list has it.
        if (IsImportedBookmarkAddress(url))
            List.Bookmark(Depth + 1, url, file.completeBaseName());
    }
    // Sub-folders come after the files, so a folder's own bookmarks directly follow its line in
    // the list.
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : folders) {
        // A link to a folder could lead back up: only real folders are walked.
        if (sub.fileName().startsWith(QLatin1Char('.')) || sub.isSymLink())
            continue;
        // The folder's line must be written before its content, since the reader of the list
        // places bookmarks by the folders it has already met.
        List.Folder(Depth + 1, sub.fileName());
        walkFavorites(sub.absoluteFilePath(), Depth + 1, List);
    }
}

}  // namespace

int AddImportedBookmark(Tdm& Module, int FolderId, const QString& Title, const QString& URL, QString* Failure)
{
    // Failure is left untouched here. ImportTabbedListText relies on that: -1 with an empty reason
    // is a line passed over, -1 with a reason is a failed write.
    if (Title.isEmpty() && URL.isEmpty())
        return -1;
    TNewBookmark bookmark = NewBookmarkDefaults(TBookmarkCreator::BrowserImport, FolderId);
    bookmark.Title = fitted(Module, "Title", Title);
    bookmark.URL = fitted(Module, "URL", URL);
    try {
        return AddBookmarkRow(Module, bookmark);
    } catch (const std::exception& e) {
        if (Failure)
            *Failure = QString::fromUtf8(e.what());
        return -1;
    }
}

TBookmarkImportReport ImportTabbedListText(Tdm& Module, const QByteArray& List)
{
    TBookmarkImportReport report;
    if (!tablesOpen(Module))
        return report;
    // Looked up before anything is made; without a top folder the report stays Refused.
    const int top = Module.GetFolderIdByType(TFolderType(kBookmarkTopFolderType));
    if (top <= 0)
        return report;
    // From here the list counts as imported, even if single rows fail: those only show in Failed
    // and Message.
    report.Result = TBookmarkImportResult::Imported;
    // The last folder made, from which the levels of the following lines are resolved. A folder
    // that cannot be made leaves it as it is.
    int current = top;
    for (const TTabbedLine& line : ReadTabbedList(List)) {
        if (line.IsBookmark) {
            // A bookmark of t tabs belongs to the folder of level t - 1: after
            // a sub-folder has ended, that is an ancestor of the last folder
            // made. After a jump down no folder was made and it stays there.
            int folder = current;
            // Climbs until the folder is no deeper than the bookmark's tabs. After folder lines
            // with 0 and 1 tabs, current has depth 2 below the top; a bookmark with 1 tab then
            // climbs once, to the folder of depth 1, and one with 2 tabs stays in current.
            while (folder != top && folder > 0 && FolderDepthBelowTop(*Module.Folders, folder) > line.Depth)
                folder = Module.GetFolderParentId(folder);
            // The climb ran out of parents without meeting the top folder, so the bookmark goes
            // into the top folder itself.
            if (folder <= 0)
                folder = top;
            QString failure;
            const int id = AddImportedBookmark(Module, folder, line.Title, line.URL, &failure);
            if (id > 0) {
                ++report.Bookmarks;
                // AddImportedBookmark returns only the id, so the texts are cut once more here to
                // list them as they were stored.
                report.Made.push_back(
                    {false, depthBelowTop(Module, folder) + 1, {}, fitted(Module, "URL", line.URL),
                     fitted(Module, "Title", line.Title)});
            } else if (!failure.isEmpty()) {
                noteFailure(report, failure);
            }
            continue;
        }
        // A folder line of t tabs has level t below the import's own folder.
        if (const int parent = ParentForImportedLevel(*Module.Folders, top, current, line.Depth); parent > 0)
            if (const int made = addFolder(Module, parent, line.Name, report); made > 0)
                current = made;
    }
    // The number is filled in first and the reason last, so a "%1" inside the reason is not taken
    // for a placeholder.
    if (report.Failed > 0)
        report.Message = QStringLiteral("%1 bookmarks could not be written: %2").arg(report.Failed).arg(report.FirstFailure);
    return report;
}

std::optional<QByteArray> ReadUrlFavoritesFolder(const QString& Folder)
{
    const QFileInfo info(Folder);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    TTabbedListWriter list(QString::fromLatin1(kFavoritesListName));
    walkFavorites(info.absoluteFilePath(), 0, list);
    return list.Bytes();
}

struct TIntermediateList::TFolder {
    // QTemporaryDir makes its folder with mode 0700 and removes it with what
    // it holds when it goes.
    QTemporaryDir Dir{QDir::tempPath() + QStringLiteral("/zentavo-import-XXXXXX")};
};

// Constructor and destructor are defined here because the unique_ptr needs the complete TFolder to
// delete it, and the header only declares that type.
TIntermediateList::TIntermediateList() = default;
TIntermediateList::~TIntermediateList() = default;

QString TIntermediateList::Write(const QByteArray& List, const QString& Name)
{
    FFolder = std::make_unique<TFolder>();
    // Forgotten before anything can fail, so after an unsuccessful Write a Take finds nothing, not
    // the path of an older list.
    FPath.clear();
    // Name must be a plain file name: with a "/" it could lead out of the private folder.
    if (!FFolder->Dir.isValid() || Name.contains(QLatin1Char('/')))
        return {};
    const QString path = FFolder->Dir.filePath(Name);
    QSaveFile file(path);
    // QSaveFile puts the file under its name only at commit, so a short or failed write leaves no
    // partial list there.
    if (!file.open(QIODevice::WriteOnly) || file.write(List) != List.size() || !file.commit())
        return {};
    FPath = path;
    return FPath;
}

std::optional<QByteArray> TIntermediateList::Take(const QString& Path)
{
    // The path is cleared by the first Take, so a list can be taken once; a second call gets
    // nothing.
    if (FPath.isEmpty() || Path != FPath)
        return std::nullopt;
    QFile file(FPath);
    std::optional<QByteArray> list;
    if (file.open(QIODevice::ReadOnly))
        list = file.readAll();
    // Closed before its folder is removed, since some systems do not delete a file that is still
    // open.
    file.close();
    // Done also when the file could not be read: the list is gone either way and the caller gets
    // none.
    FFolder.reset();
    FPath.clear();
    return list;
}

std::uint16_t TideloPasswordKeyOf(const TAppOptions& Options)
{
    // The option is a plain int, so it is limited before it is narrowed: 70000 becomes 65535 and
    // -5 becomes 0, where the bare cast would wrap 70000 to 4464.
    return std::uint16_t(std::clamp(Options.TideloPasswordKey, 0, 0xFFFF));
}

// Checks the tables, the file and its password before it makes the first folder, which is why each
// early return leaves the database unchanged. After that it reads folder by folder, each followed
// by its entries, and keeps what was written if the file breaks off.
TBookmarkImportReport ImportTideloBookmarks(Tdm& Module, const QString& FileName, std::uint16_t PasswordKey,
                                            const TTideloPasswordQuestion& AskPassword)
{
    TBookmarkImportReport report;
    if (!tablesOpen(Module))
        return report;
    QFile file(FileName);
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly))
        return report;
    const QByteArray bytes = file.readAll();
    // The reader is given a pointer into bytes, which therefore has to stay alive and unchanged
    // until the last entry is read.
    tidelo::TTideloFileReader reader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (!reader.Open())
        return report;
    if (reader.HasPassword()) {
        ruv::TSecureBuffer typed;
        // Without a question to ask, a file with a password counts as cancelled; calling an empty
        // std::function would throw.
        if (!AskPassword || !AskPassword(typed, QFileInfo(FileName).fileName())) {
            report.Result = TBookmarkImportResult::Cancelled;
            return report;
        }
        QByteArray plain(reinterpret_cast<const char*>(typed.data()), qsizetype(typed.size()));
        typed.Clear();
        // The typed text is not compared as it is: it is scrambled with the key first, and the
        // reader matches that form.
        QByteArray scrambled = ScrambleString(plain, PasswordKey);
        const bool matches = reader.PasswordMatches(reinterpret_cast<const std::uint8_t*>(scrambled.constData()),
                                                    size_t(scrambled.size()));
        // Both buffers are overwritten before the result is looked at, so the return for a wrong
        // password comes after it too.
        plain.fill('\0');
        scrambled.fill('\0');
        if (!matches) {
            report.Result = TBookmarkImportResult::WrongPassword;
            report.Message = QString::fromLatin1(kTideloWrongPassword);
            return report;
        }
    }
    const int top = Module.GetFolderIdByType(TFolderType(kBookmarkTopFolderType));
    if (top <= 0)
        return report;
    report.Result = TBookmarkImportResult::Imported;
    int current = top;
    tidelo::TTideloFolder folder;
    tidelo::TTideloEntry entry;
    // A break in the entry loop leaves only that loop, so a file cut off among the entries ends
    // this one through more.
    for (bool more = true; more;) {
        const tidelo::TTideloStep step = reader.NextFolder(folder);
        // A normal end leaves Result at Imported; only Truncated changes it.
        if (step != tidelo::TTideloStep::Read) {
            if (step == tidelo::TTideloStep::Truncated)
                report.Result = TBookmarkImportResult::EndedEarly;
            break;
        }
        const int parent = ParentForImportedLevel(*Module.Folders, top, current, folder.Level);
        // Three cases: with no parent for the level, the entries go into the current folder; with
        // a new folder, into that one; if making it failed, target is 0 or less and current stays
        // for the next folder.
        int target = current;
        if (parent > 0) {
            target = addFolder(Module, parent, ansi(folder.Name), report);
            if (target > 0)
                current = target;
        }
        // The entries of a folder that could not be made are passed over.
        int added = 0;
        for (;;) {
            const tidelo::TTideloStep found = reader.NextEntry(entry);
            if (found == tidelo::TTideloStep::End)
                break;
            if (found == tidelo::TTideloStep::Truncated) {
                report.Result = TBookmarkImportResult::EndedEarly;
                more = false;
                break;
            }
            // Only the writing is skipped: the loop still reads on to this folder's End before the
            // next folder is asked for.
            if (target < 1)
                continue;
            TNewBookmark bookmark = NewBookmarkDefaults(TBookmarkCreator::TideloImport, target);
            bookmark.URL = ansi(entry.URL);
            bookmark.Title = ansi(entry.Title);
            bookmark.Email = ansi(entry.Email);
            bookmark.Keywords = ansi(entry.Keywords);
            bookmark.Username = ansi(entry.Username);
            bookmark.Reference = ansi(entry.Reference);
            bookmark.Password = QString::fromStdU16String(ansiToUtf16(entry.Password.view()));
            bookmark.Otherref1 = ansi(entry.Otherref1);
            bookmark.Otherref2 = ansi(entry.Otherref2);
            // A date out of range is stored as 0, no date, and does not cost the bookmark.
            bookmark.SubmitDate = fileDate(entry.SubmitDate);
            bookmark.LastVisit = fileDate(entry.LastVisit);
            bookmark.LastCheck = fileDate(entry.LastCheck);
            bookmark.Flag1 = entry.Flag1;
            // The names part here: the entry's Flag2 is the row's Rating and its Flag3 the row's
            // Visits, while the other flags keep their names.
            bookmark.Rating = entry.Flag2;
            bookmark.Visits = entry.Flag3;
            bookmark.Flag4 = entry.Flag4;
            bookmark.Flag5 = entry.Flag5;
            bookmark.Status = entry.Status;
            // Both the stated length and the text must be there; otherwise Comments keeps its
            // default.
            if (entry.CommentsLength > 0 && !entry.Comments.empty())
                bookmark.Comments = ansi(entry.Comments);
            // This constructor copies the bytes, so the picture does not depend on entry, which is
            // cleared below.
            bookmark.Thumbnail = QByteArray(reinterpret_cast<const char*>(entry.Thumbnail.data()),
                                            qsizetype(entry.Thumbnail.size()));
            const int id = addRow(Module, bookmark, report);
            // addRow turns a failed write into -1, so the password is overwritten and the entry
            // cleared in that case too, before the next one is read.
            bookmark.Password.fill(QChar(0));
            entry.Clear();
            if (id > 0)
                ++added;
        }
        // The count is what the folder holds, also when it had bookmarks before.
        if (added > 0 && target > 0)
            Module.SetFolderItemCount(target, Module.CountFolderItems(QStringLiteral("Bookmarks"), target));
    }
    if (report.Result == TBookmarkImportResult::EndedEarly)
        report.Message = QString::fromLatin1(kTideloFileEndsEarly);
    // Joined to the message about the early end on a line of its own, so a file with both problems
    // reports both.
    if (report.Failed > 0) {
        const QString failed =
            QStringLiteral("%1 bookmarks could not be written: %2").arg(report.Failed).arg(report.FirstFailure);
        report.Message = report.Message.isEmpty() ? failed : report.Message + QLatin1Char('\n') + failed;
    }
    return report;
}
