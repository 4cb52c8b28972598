// The bookmark record (one row of Bookmarks) and the rules its writers
// share: the folder types, rights and link kind of the section, the status
// values and the list's status text, the broken rule, the stored password,
// the one writer of new rows with each creator's defaults, and the status
// check of one address. The rating bands and the item colour rule are the
// section frame's (sections/finance/frame/rating_bands.h).
//
// The password is stored in the protector's form (platform/secrets/
// protector.h) for the purpose "Bookmarks.Password": AES-256-GCM under the
// database's own key, the vault's (sections/vault/passwords/
// vault_secrets.h), so it travels with the database and opens wherever its
// vault opens. A value without the protector's mark is older plain text,
// read as it is and enciphered the next time its row is written; a value
// in the older form under the user's own key is still read, and moved under
// the database's key by MigrateBookmarkPasswords.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class Tdm;
class TVelmDB;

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

// The stored form of a password under Db's key; empty stays empty. Throws
// vault::TVaultSecretNotStored (nothing is stored) when no keyring answers,
// or when the database keeps a key nothing here opens (what() says which).
QString EncipherBookmarkPassword(TVelmDB& Db, const QString& Plain);
// The plain password of a stored value: under Db's key, else in the older
// form under the user's key; a value without the mark comes back unchanged;
// one that opens under neither reads empty and sets *Unreadable.
QString DecipherBookmarkPassword(TVelmDB& Db, const QString& Stored, bool* Unreadable = nullptr);
// Moves the passwords that open under the user's key (the older form) and
// not under the database's under the database's key, all in one
// transaction, making the database's key when it keeps none. Done once per
// database and keyring (marked in dbBoss "vltbm" with the keyring wrap's
// fingerprint); values that open under neither key stay byte for byte, and
// nothing is written while the database's key does not open here. The
// number of values moved; -1 when the transaction did not commit.
int MigrateBookmarkPasswords(Tdm& Module);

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
