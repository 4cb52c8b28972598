// The icon library database ("IconRepository.gir" in the data files folder):
// one local engine database shared by every main database, with the folder
// table IconFolders and the icon table IconProperties. TIconLibrary owns the
// engine objects of one window (the database opened exclusively and its two
// tables) and answers the folder and icon operations of the window as plain
// calls, so they are tested without a screen.
//
// Engine failures pass through as ERUVException; the operations on rows
// answer a neutral value (0, -1, False, empty) while the tables are closed.
#pragma once

#include "base/datetime/datetime.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ruv {
class TRUVDatabase;
class TRUVTable;
}

constexpr int kIconTopFolderType = 1000;
constexpr int kIconFolderType = 1001;
// Images of the folder image list: an icon folder, the top folder.
constexpr int kIconFolderImage = 20;
constexpr int kIconTopFolderImage = 21;
// DocumentType of an icon in icon file format; the only one listed.
constexpr int kIconTypeIco = 0;
// At most this many icons of one folder are listed.
constexpr int kMostListedIcons = 10001;

struct TIconFolderRow {
    int id = 0;
    int order = 0;
    int parentId = 0;
    int folderType = 0;
    QString name;
    int numOfItems = 0;
    int imageIndex = 0;
};

struct TIconRow {
    int id = 0;
    int folderId = 0;
    QString author;
    int documentType = 0;
    QByteArray body;
    TDateTime creationDate = 0;
};

// One icon as the view lists it.
struct TListedIcon {
    int id = 0;
    QString caption;
    int size = 0;
    TDateTime creationDate = 0;
    int documentType = 0;
    QImage image;
};

class TIconLibrary {
public:
    TIconLibrary();
    ~TIconLibrary();
    TIconLibrary(const TIconLibrary&) = delete;
    TIconLibrary& operator=(const TIconLibrary&) = delete;

    // Opens FileName exclusively, creating the file, the tables and the two
    // default folders ("Icon Library", "New Folder") where missing; True
    // when IconFolders is open. Existing tables are never altered.
    bool OpenIconLibrary(const QString& FileName);
    void Close();
    bool IsOpen() const;
    const QString& FileName() const { return fileName_; }

    // -- IconFolders
    // Every folder row in table order.
    std::vector<TIconFolderRow> Folders();
    // Appends a folder (CreationDate now, ModifiedDate 0); its id, -1 when
    // the table is closed.
    int CreateFolder(int ParentId, int FolderType, const QString& Name, int Order, int ImageIndex);
    int GetFolderParent(int Id);
    // 1 for a top folder, 2 for its children, ..., at most 100; 0 unknown.
    int GetFolderDepth(int Id);
    bool SetFolderParent(int Id, int ParentId);
    bool SetFolderOrder(int Id, int Order);
    void SetFolderItemCount(int Id, int Count);
    bool FolderHasChildren(int Id);
    // The first folder of that type in table order, 0 when none.
    int GetFolderIdByType(int FolderType);
    // A non-empty name is stored; False otherwise.
    bool RenameFolder(int Id, const QString& Name);
    bool DeleteFolder(int Id);
    // Whether Id is Ancestor or lies below it.
    bool IsSelfOrDescendant(int Id, int Ancestor);
    // Children of ParentId sorted by order (then id).
    std::vector<TIconFolderRow> ChildFolders(int ParentId);

    // -- IconProperties
    std::vector<TIconRow> FolderIconRows(int FolderId);
    // Appends an icon in icon file format; its id (-1 when closed).
    int AddIcon(int FolderId, const QString& Author, const QByteArray& Body);
    bool ReplaceIcon(int Id, int FolderId, const QString& Author, const QByteArray& Body);
    // An empty caption leaves the icon unchanged (False).
    bool RenameIcon(int Id, const QString& Author);
    int DeleteIcons(const std::vector<int>& Ids);
    int MoveIcons(const std::vector<int>& Ids, int FolderId);
    // The stored bytes of the icon; empty when unknown.
    QByteArray IconBody(int Id);

    // The folder's icons as the view lists them: rows of other types and
    // bodies that do not load are left out; an empty Author is captioned
    // "Icon " and the 1-based number in the listing.
    std::vector<TListedIcon> ListFolderIcons(int FolderId);

    // Compacts the database file: closed, opened exclusively by the engine's
    // compaction and opened again with both tables. Progress gets the
    // percentage. Engine failures pass through; the library is reopened.
    void Compact(const std::function<void(int Percent)>& Progress);

    // The icon in Body as a picture (the largest frame up to 48 pixels, else
    // the smallest); null when Body is no icon file.
    static QImage LoadIcon(const QByteArray& Body);
    // Whether Body holds a sound icon file directory.
    static bool IsIconFile(const QByteArray& Body);

private:
    bool locateFolder(int Id);
    bool locateIcon(int Id);
    bool setFolderInteger(int Id, const char* Field, int Value);
    // The content columns of the icon row being edited or appended.
    void writeIconContent(int FolderId, const QString& Author, const QByteArray& Body);
    void openTables();

    QString fileName_;
    std::unique_ptr<ruv::TRUVDatabase> ICODatabase;
    std::unique_ptr<ruv::TRUVTable> gxIconFolders;
    std::unique_ptr<ruv::TRUVTable> gxIconProperties;
};
