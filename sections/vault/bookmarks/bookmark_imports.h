// The bookmarks' imports as plain code over the data module: the tab-
// indented list (imports/tabbed_list.h) read into new folders and rows, the
// converters of browsers' files and of a folder of Internet shortcut
// (".url") files into such a list, and the Tidelo bookmark file read
// directly (imports/tidelo_file.h). Every import makes new folders under
// the section's top folder and never looks for duplicates. The bookmarks
// window's File > Import (bookmark_import_commands.cpp) and bookmarkprobe
// call them; they show nothing themselves: the caller tells the user what
// the report says. Main thread only.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Tdm;
struct TAppOptions;

inline constexpr char kFavoritesListName[] = "Internet Explorer Bookmarks";
inline constexpr char kTideloPasswordCaption[] = "Enter the Tidelo Data File Password";
inline constexpr char kTideloWrongPassword[] = "The password you entered was incorrect.";
inline constexpr char kTideloFileEndsEarly[] =
    "The file ends before all of its bookmarks were read; the bookmarks read so far are kept.";

enum class TBookmarkImportResult {
    Imported,       // read to its end
    Refused,        // not a file of its kind, or no database: nothing changed
    Cancelled,      // the password question was cancelled: nothing changed
    WrongPassword,  // nothing changed
    EndedEarly,     // the file ended inside a block: what was read stays
};

struct TBookmarkImportReport {
    TBookmarkImportResult Result = TBookmarkImportResult::Refused;
    QString Message;  // to show ("" none)
    // What was made, in order: folders with their depth below the top
    // folder (0 directly under it), bookmarks with the depth of their
    // folder + 1.
    struct TMade {
        bool Folder = false;
        int Depth = 0;
        QString Name;        // a folder's name
        QString URL, Title;  // a bookmark's
    };
    std::vector<TMade> Made;
    int Folders = 0, Bookmarks = 0;
    // Rows that could not be written (each rolled back), and the first reason.
    int Failed = 0;
    QString FirstFailure;
    // The id of the first folder made (0 none).
    int FirstFolder = 0;
};

// The folder of a tab-indented list's bookmark ("AddImportedBookmark"):
// a new row with the browser imports' defaults, in its own transaction.
// The new id, or -1 when both Title and URL are empty or the write failed
// (rolled back; Failure receives why).
int AddImportedBookmark(Tdm& Module, int FolderId, const QString& Title, const QString& URL,
                        QString* Failure = nullptr);

// Reads a tab-indented list into folders and rows below the top bookmark
// folder (REQUIRES: it exists).
TBookmarkImportReport ImportTabbedListText(Tdm& Module, const QByteArray& List);

// The tab-indented list of a folder of Internet shortcut files: first line
// "Internet Explorer Bookmarks", then each ".url" file's address (the value
// URL of section InternetShortcut, taken by IsImportedBookmarkAddress) with
// its name as title, and each sub-folder (names beginning with "." left
// out) as a folder line with its content below it. No list when Folder is
// not a readable folder.
std::optional<QByteArray> ReadUrlFavoritesFolder(const QString& Folder);

// The intermediate list between a converter and ImportTabbedListText: a
// UTF-8 file in a private folder of its own (mode 0700), removed with its
// folder once it was read back (or when this goes).
class TIntermediateList {
public:
    TIntermediateList();
    ~TIntermediateList();
    TIntermediateList(const TIntermediateList&) = delete;
    TIntermediateList& operator=(const TIntermediateList&) = delete;

    // Writes List as Name into a new private folder (an older one goes
    // first); the file's path, empty when it could not be written.
    QString Write(const QByteArray& List, const QString& Name);
    // The list of the file Path written last; the file and its folder are
    // removed. No list for another path or when nothing was written.
    std::optional<QByteArray> Take(const QString& Path);

private:
    struct TFolder;
    std::unique_ptr<TFolder> FFolder;
    QString FPath;
};

// The Tidelo files' scramble key ("TideloPasswordKey" of section "App").
std::uint16_t TideloPasswordKeyOf(const TAppOptions& Options);

// Asks for the file's password (FileName without its folder): True with
// Typed := the typed text in Windows-1252, False for Cancel.
using TTideloPasswordQuestion = std::function<bool(ruv::TSecureBuffer& Typed, const QString& FileName)>;

// Imports a Tidelo bookmark file below the top bookmark folder (REQUIRES:
// it exists). A file that is missing, too short or of another kind is
// Refused without a message.
TBookmarkImportReport ImportTideloBookmarks(Tdm& Module, const QString& FileName, std::uint16_t PasswordKey,
                                            const TTideloPasswordQuestion& AskPassword);
