// The Files Explorer's file list: one folder's entries read from disk, the
// filter of "Show Folders In Listing" and "Show Known Files Only", the order
// of the list's columns, and the item model the list's views show.
//
// Reading is synchronous and complete before the model changes, so what the
// list shows is always one whole reading of the folder. Hidden entries
// (names starting with a dot) are left out, as the desktop's file managers
// do; entries the user may not read are listed (opening or previewing them
// then says why it cannot). Names keep every character the file system
// gives them. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <vector>

class QFileIconProvider;
class QTimer;
struct TThumbnailInbox;

struct TExplorerEntry {
    QString Name;
    QString Path;  // absolute
    bool IsFolder = false;
    bool Readable = true;
    qint64 Size = 0;
    QDateTime Modified;
};

// The columns of the details view.
enum TExplorerColumn : int { ecName = 0, ecSize = 1, ecType = 2, ecModified = 3, ecColumnCount = 4 };

struct TExplorerListOptions {
    bool ShowFolders = true;
    bool KnownOnly = false;
    int SortColumn = ecName;
    bool Descending = false;
};

// The entries of Folder that the options admit, in their order (folders
// before files whatever the column; names in the program's text order,
// case ignored). False with a message for the user in *Error when Folder
// does not exist, is no folder or cannot be read.
bool ListExplorerFolder(const QString& Folder, const TExplorerListOptions& Options,
                        std::vector<TExplorerEntry>& Entries, QString* Error);
// Sorts Entries by the options' column and direction (folders first).
void SortExplorerEntries(std::vector<TExplorerEntry>& Entries, int Column, bool Descending);
// The type column's text: "File Folder", or the upper-case extension and
// " File" ("PNG File"), or "File".
QString ExplorerTypeText(const TExplorerEntry& Entry);
// The size column's text: empty for folders, else as the program writes
// sizes ("12 bytes", "2.4 kb").
QString ExplorerSizeText(const TExplorerEntry& Entry);

class TExplorerListModel : public QAbstractTableModel {
public:
    explicit TExplorerListModel(QObject* Parent = nullptr);
    ~TExplorerListModel() override;

    // Reads Folder with the options; on failure the list keeps what it
    // showed and *Error says why.
    bool SetFolder(const QString& Folder, QString* Error);
    // Reads the shown folder again (after a command changed it).
    bool Refresh(QString* Error = nullptr);
    const QString& Folder() const { return folder_; }
    TExplorerListOptions& Options() { return options_; }
    const TExplorerListOptions& Options() const { return options_; }
    const std::vector<TExplorerEntry>& Entries() const { return entries_; }
    // The entry of a row, or null.
    const TExplorerEntry* Entry(int Row) const;
    // The row of the entry named Name, or -1.
    int RowOf(const QString& Name) const;
    // Pictures show as thumbnails of this height (0: the file's icon). They
    // are read by background threads (pictures only, nothing else is done
    // there); until one has arrived its row shows the file's icon.
    void SetThumbnailHeight(int Height);
    // Whether thumbnails are still being read.
    bool ThumbnailsPending() const { return !pending_.isEmpty(); }
    int ThumbnailHeight() const { return thumbnailHeight_; }
    // Asked when the user renames an entry in place; answers whether the
    // entry now has the new name (the model reads the folder again then).
    std::function<bool(const QString& Path, const QString& NewName)> OnRename;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    void sort(int Column, Qt::SortOrder Order) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QIcon iconOf(const TExplorerEntry& Entry) const;
    void forgetThumbnails();
    void takeThumbnails();

    QString folder_;
    TExplorerListOptions options_;
    std::vector<TExplorerEntry> entries_;
    int thumbnailHeight_ = 0;
    QFileIconProvider* icons_;
    mutable QHash<QString, QIcon> thumbnails_;
    mutable QSet<QString> pending_;
    mutable QThreadPool readers_;
    std::shared_ptr<TThumbnailInbox> inbox_;
    QTimer* inboxTimer_;
    int generation_ = 0;
};
