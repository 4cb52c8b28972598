// The bookmark record (one row of Bookmarks) and the rules its writers
// share: the folder types, rights and link kind of the section, the status
// values and the list's status text, the broken rule, the stored password,
// the one writer of new rows with each creator's defaults, and the status
// check of one address. The rating bands and the item colour rule are the
// section frame's (sections/finance/frame/rating_bands.h).
//
// The password is stored in the protector's form (platform/secrets/
// protector.h) for the purpose "Bookmarks.Password": AES-256-GCM under the
// user's key, which lives only in the keyring; a value without the
// protector's mark is older plain text, read as it is and enciphered the
// next time its row is written.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class Tdm;

inline constexpr int kBookmarksSection = 10;
inline constexpr int kBookmarkTopFolderType = 1100;
inline constexpr int kBookmarkFolderType = 1101;
inline constexpr int kBookmarkTopFolderImage = 22;
inline constexpr int kBookmarkFolderImage = 23;
inline constexpr int kBookmarkLinkType = 31000;
inline constexpr char kBookmarkTopFolderName[] = "URLs and Internet Bookmarks";

// Rights of the section ("Access Bookmarks", "Add Bookmarks", "Edit
// Bookmarks", "Delete Bookmarks", "Access Items in Bookmarks Root").
inline constexpr int kAccessBookmarks = 7;
inline constexpr int kAddBookmarks = 37;
inline constexpr int kEditBookmarks = 38;
inline constexpr int kDeleteBookmarks = 39;
inline constexpr int kAccessBookmarksRoot = 97;

// The purpose the password is protected for.
inline constexpr char kBookmarkPasswordPurpose[] = "Bookmarks.Password";

// The list's status text: the reason phrase, a blank and the value in
// parentheses ("OK (200)", "Not Checked (0)").
QString BookmarkStatusText(int Status);
// A broken bookmark: status -1 or above 399 (its list text is red).
inline bool IsBrokenBookmark(int Status) { return Status == -1 || Status > 399; }

// The stored form of a password; empty stays empty. Throws
// secrets::TSecretNotStored when no keyring answers (nothing is stored).
QString EncipherBookmarkPassword(const QString& Plain);
// The plain password of a stored value; a value without the mark comes back
// unchanged; one that does not open reads empty and sets *Unreadable.
QString DecipherBookmarkPassword(const QString& Stored, bool* Unreadable = nullptr);

// Who makes a new row; each gives its own defaults.
enum class TBookmarkCreator { Paste, BrowserImport, TideloImport, Editor, CsvImport };

struct TNewBookmark {
    TBookmarkCreator Creator = TBookmarkCreator::Editor;
    int FolderId = 0;
    QString Title, URL, Email, Keywords, Username, Reference, Password, Otherref1, Otherref2;
    QString Comments;  // plain text (imports) or the editor's document text
    int Flag1 = 0, Rating = -1, Visits = 0, Flag4 = 0, Flag5 = 0, Status = 0;
    double SubmitDate = 0, LastVisit = 0, LastCheck = 0, ExpiryDate = 0;
    QByteArray Thumbnail;  // one JPEG file, or empty
};

// The values a creator starts from: the paste and the browser imports rate
// 1 and date the row now; the others keep what they are given.
TNewBookmark NewBookmarkDefaults(TBookmarkCreator Creator, int FolderId);

// Appends the row inside the transaction calls: a new EntryID (not for the
// CSV import), CreationDate and LastModificationTime now, LastIndexTime,
// Imageformat 0 (and flag4, flag5 0 but for the Tidelo import), the
// password enciphered; then the full-text mark, and with IndexBuildMode 1
// the row indexed. The new id; throws on an engine failure (rolled back).
int AddBookmarkRow(Tdm& Module, const TNewBookmark& Bookmark);

// The status check of bookmark Id at URL: an address without "://" gets
// "http://" in front; CheckURL's answer goes into Status and the moment
// into LastCheck in one write. Returns the stored status; -2 when the row
// is gone.
int CheckBookmarkStatus(Tdm& Module, int Id, QString URL, const std::function<int(const QString&)>& CheckURL);
