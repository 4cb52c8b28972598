// The Files Explorer's file list (see explorer_listing.h).
#include "tools/desktop/files/explorer_listing.h"

#include "engine/collation/collation.h"
#include "foundation/utils/text_utils.h"
#include "tools/desktop/files/explorer_rules.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QMutex>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Pictures larger than this get their file's icon, not a thumbnail: reading
// them would hold the list up.
constexpr qint64 kThumbnailFileLimit = 32 * 1024 * 1024;

// Orders two names by the program's text comparison first and falls back to plain QString order on
// a tie, so 0 comes back just for identical strings. Sorting by name therefore does not depend on
// the order in which the disk gave the entries.
int compareNames(const QString& Left, const QString& Right)
{
    // The lengths are counts of UTF-16 units, as QString::size() gives them, so a character
    // outside the basic plane counts as two.
    const int order = ruv::CompareTextW(reinterpret_cast<const char16_t*>(Left.utf16()), int32_t(Left.size()),
                                        reinterpret_cast<const char16_t*>(Right.utf16()), int32_t(Right.size()), true);
    if (order != 0)
        return order;
    // Names that differ only in case keep one order on every run.
    return Left < Right ? -1 : Left > Right ? 1 : 0;
}

// Asks nothing of T but operator<, which lets sizes and dates share it.
template <class T>
int compareValues(const T& Left, const T& Right)
{
    return Left < Right ? -1 : Right < Left ? 1 : 0;
}

}  // namespace

// What the thumbnail readers hand back; shared with them, so it outlives a
// model that goes while they still read.
struct TThumbnailInbox {
    struct TResult {
        // The model's generation_ when the reading was asked for; takeThumbnails compares it with
        // the current one.
        int Generation;
        QString Path;
        // Null when the file could not be read as a picture.
        QImage Picture;
    };
    QMutex Lock;
    std::vector<TResult> Results;
};

QString ExplorerTypeText(const TExplorerEntry& Entry)
{
    if (Entry.IsFolder)
        return QStringLiteral("File Folder");
    // The last dot decides: "notes.tar.gz" gives "GZ File". A name with no dot (-1), with its only
    // dot in front (0) or with a dot at its end has no extension and gives "File".
    const qsizetype dot = Entry.Name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == Entry.Name.size() - 1)
        return QStringLiteral("File");
    return Entry.Name.mid(dot + 1).toUpper() + QStringLiteral(" File");
}

QString ExplorerSizeText(const TExplorerEntry& Entry)
{
    return Entry.IsFolder ? QString() : SizeToText64(Entry.Size);
}

void SortExplorerEntries(std::vector<TExplorerEntry>& Entries, int Column, bool Descending)
{
    // The lambda has to stay a strict ordering, with false for equal entries in both directions;
    // std::stable_sort is undefined otherwise.
    std::stable_sort(Entries.begin(), Entries.end(), [Column, Descending](const TExplorerEntry& a, const TExplorerEntry& b) {
        // Decided before the column and without looking at Descending, so folders stay on top when
        // the direction is reversed.
        if (a.IsFolder != b.IsFolder)
            return a.IsFolder;
        int order = 0;
        switch (Column) {
        case ecSize: order = compareValues(a.Size, b.Size); break;
        case ecType: order = compareNames(ExplorerTypeText(a), ExplorerTypeText(b)); break;
        case ecModified: order = compareValues(a.Modified, b.Modified); break;
        // ecName, like an unknown column, leaves order at 0 and so falls through to the name
        // comparison below.
        default: break;
        }
        // Equal sizes, types or dates are settled by name. Folders all have size 0, so sorting by
        // size puts them in name order.
        if (order == 0)
            order = compareNames(a.Name, b.Name);
        return Descending ? order > 0 : order < 0;
    });
}

bool ListExplorerFolder(const QString& Folder, const TExplorerListOptions& Options,
                        std::vector<TExplorerEntry>& Entries, QString* Error)
{
    auto fail = [Error](const QString& Message) {
        if (Error)
            *Error = Message;
        return false;
    };
    const QFileInfo folder(Folder);
    if (Folder.isEmpty() || !folder.exists())
        return fail(QStringLiteral("The folder \"%1\" does not exist.").arg(Folder));
    if (!folder.isDir())
        return fail(QStringLiteral("\"%1\" is not a folder.").arg(Folder));
    QDir dir(folder.absoluteFilePath());
    // On Unix a folder needs the read right to be listed and the execute right to reach what is in
    // it, so both are asked for.
    if (!folder.isReadable() || !folder.isExecutable() || !dir.isReadable())
        return fail(QStringLiteral("The folder \"%1\" cannot be read: you do not have the right to open it.").arg(Folder));
    // Filled apart from the caller's vector, which is replaced only at the end; a failed call
    // leaves the caller's entries as they were.
    std::vector<TExplorerEntry> entries;
    // Without QDir::Hidden in the filter, Qt leaves out the dot names. Sorting is left to
    // SortExplorerEntries, so Qt is told not to spend time on it.
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : infos) {
        const bool isFolder = info.isDir();
        if (!ExplorerLists(info.fileName(), isFolder, Options.ShowFolders, Options.KnownOnly))
            continue;
        TExplorerEntry entry;
        entry.Name = info.fileName();
        entry.Path = info.absoluteFilePath();
        entry.IsFolder = isFolder;
        // A folder counts as readable only when it can also be entered, the same rule that decides
        // above whether Folder itself is opened.
        entry.Readable = info.isReadable() && (!isFolder || info.isExecutable());
        entry.Size = isFolder ? 0 : info.size();
        entry.Modified = info.lastModified();
        entries.push_back(std::move(entry));
    }
    SortExplorerEntries(entries, Options.SortColumn, Options.Descending);
    Entries = std::move(entries);
    return true;
}

TExplorerListModel::TExplorerListModel(QObject* Parent)
    : QAbstractTableModel(Parent), icons_(new QFileIconProvider), inbox_(std::make_shared<TThumbnailInbox>()),
      inboxTimer_(new QTimer(this))
{
    // Caps how many pictures are decoded at once; further requests wait in the pool's queue, where
    // forgetThumbnails can still remove them.
    readers_.setMaxThreadCount(2);
    // Finished pictures are collected by polling every 40 ms on the model's own thread, so the
    // readers never touch the model. iconOf starts the timer when it asks for a picture.
    inboxTimer_->setInterval(40);
    connect(inboxTimer_, &QTimer::timeout, this, [this] { takeThumbnails(); });
}

TExplorerListModel::~TExplorerListModel()
{
    // Drops the queued readings first, so that waiting covers only those already running.
    readers_.clear();
    readers_.waitForDone();
    // QFileIconProvider is no QObject and has no parent to delete it, unlike the timer.
    delete icons_;
}

void TExplorerListModel::forgetThumbnails()
{
    // Readers still running report to an old generation, which is dropped.
    ++generation_;
    // Takes away only readings that have not started. Pending paths are cleared with them, since a
    // removed reading would never report and its path would keep ThumbnailsPending true.
    readers_.clear();
    pending_.clear();
    thumbnails_.clear();
    inboxTimer_->stop();
}

void TExplorerListModel::takeThumbnails()
{
    // The results are swapped out under the lock and handled after it is released, so a reader
    // waits no longer than the swap takes.
    std::vector<TThumbnailInbox::TResult> results;
    {
        QMutexLocker locker(&inbox_->Lock);
        results.swap(inbox_->Results);
    }
    for (TThumbnailInbox::TResult& result : results) {
        // The generation is tested first on purpose. After a refresh the same path may be pending
        // again, and a late result of generation 2 must not remove the request made in generation
        // 3.
        if (result.Generation != generation_ || !pending_.remove(result.Path))
            continue;
        // The row is looked up by path now because a sort may have moved the entry since the
        // picture was asked for.
        const int row = [this, &result] {
            for (size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].Path == result.Path)
                    return int(i);
            return -1;
        }();
        if (row < 0)
            continue;
        // A file that gave no picture stores its plain icon here, so iconOf finds it in the cache
        // and does not read the file again and again.
        thumbnails_.insert(result.Path, result.Picture.isNull() ? icons_->icon(QFileInfo(result.Path))
                                                                : QIcon(QPixmap::fromImage(result.Picture)));
        const QModelIndex cell = index(row, ecName);
        Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole});
    }
    // Nothing is awaited any more, so polling ends until iconOf makes another request.
    if (pending_.isEmpty())
        inboxTimer_->stop();
}

bool TExplorerListModel::SetFolder(const QString& Folder, QString* Error)
{
    // Read into a local vector before the reset begins: a failure returns with the rows, folder_
    // and thumbnails untouched and without disturbing the views.
    std::vector<TExplorerEntry> entries;
    if (!ListExplorerFolder(Folder, options_, entries, Error))
        return false;
    beginResetModel();
    folder_ = QFileInfo(Folder).absoluteFilePath();
    entries_ = std::move(entries);
    // Also done when the same folder is read again, so a picture changed on disk gets a new
    // thumbnail. It belongs inside the reset, before views ask for the new rows' icons.
    forgetThumbnails();
    endResetModel();
    return true;
}

bool TExplorerListModel::Refresh(QString* Error)
{
    // No folder has been shown yet; that counts as success and leaves *Error alone.
    if (folder_.isEmpty())
        return true;
    return SetFolder(folder_, Error);
}

const TExplorerEntry* TExplorerListModel::Entry(int Row) const
{
    return Row >= 0 && Row < int(entries_.size()) ? &entries_[size_t(Row)] : nullptr;
}

int TExplorerListModel::RowOf(const QString& Name) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Name == Name)
            return int(i);
    return -1;
}

void TExplorerListModel::SetThumbnailHeight(int Height)
{
    if (Height == thumbnailHeight_)
        return;
    thumbnailHeight_ = Height;
    forgetThumbnails();
    // Makes the views ask for the icons again, which is what starts the readings at the new size.
    // An empty list has no last row to name, hence the test.
    if (!entries_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(entries_.size()) - 1, 0), {Qt::DecorationRole});
}

int TExplorerListModel::rowCount(const QModelIndex& Parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return Parent.isValid() ? 0 : int(entries_.size());
}

int TExplorerListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ecColumnCount;
}

QIcon TExplorerListModel::iconOf(const TExplorerEntry& Entry) const
{
    const QIcon fileIcon = icons_->icon(QFileInfo(Entry.Path));
    // These entries never reach the readers: thumbnails switched off, folders, files without the
    // read right and files over the limit.
    if (thumbnailHeight_ <= 0 || Entry.IsFolder || !Entry.Readable || Entry.Size > kThumbnailFileLimit)
        return fileIcon;
    auto cached = thumbnails_.constFind(Entry.Path);
    if (cached != thumbnails_.constEnd())
        return *cached;
    // Views ask for the same icon at each repaint; the pending set keeps that down to one reading
    // per file.
    if (!pending_.contains(Entry.Path)) {
        pending_.insert(Entry.Path);
        const int edge = thumbnailHeight_ - kThumbnailWidthLess;
        // Everything the reader needs is captured by value, the inbox as a shared pointer. It must
        // not use this, since entries_ and the caches belong to the main thread.
        readers_.start([inbox = inbox_, generation = generation_, path = Entry.Path, edge] {
            QImage picture;
            QImageReader reader(path);
            if (reader.canRead()) {
                const QSize size = reader.size();
                // Only larger pictures are scaled, and while decoding, so the full size need not
                // be kept. With an edge of 64, 400 x 200 becomes 64 x 32; a 20 x 20 picture stays
                // as it is.
                if (size.isValid() && (size.width() > edge || size.height() > edge))
                    reader.setScaledSize(size.scaled(edge, edge, Qt::KeepAspectRatio));
                picture = reader.read();
            }
            QMutexLocker locker(&inbox->Lock);
            inbox->Results.push_back({generation, path, std::move(picture)});
        });
        inboxTimer_->start();
    }
    return fileIcon;
}

QVariant TExplorerListModel::data(const QModelIndex& Index, int Role) const
{
    const TExplorerEntry* entry = Index.isValid() ? Entry(Index.row()) : nullptr;
    if (!entry)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case ecName: return entry->Name;
        case ecSize: return ExplorerSizeText(*entry);
        case ecType: return ExplorerTypeText(*entry);
        case ecModified: return QLocale().toString(entry->Modified, QLocale::ShortFormat);
        default: return {};
        }
    case Qt::EditRole:
        return Index.column() == ecName ? QVariant(entry->Name) : QVariant();
    case Qt::DecorationRole:
        return Index.column() == ecName ? QVariant(iconOf(*entry)) : QVariant();
    case Qt::ToolTipRole:
        return entry->Path;
    case Qt::TextAlignmentRole:
        return Index.column() == ecSize ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::UserRole:
        return entry->Path;
    default:
        return {};
    }
}

QVariant TExplorerListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case ecName: return QStringLiteral("Name");
    case ecSize: return QStringLiteral("Size");
    case ecType: return QStringLiteral("Type");
    case ecModified: return QStringLiteral("Date Modified");
    default: return {};
    }
}

Qt::ItemFlags TExplorerListModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (Index.column() == ecName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TExplorerListModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    const TExplorerEntry* entry = Index.isValid() ? Entry(Index.row()) : nullptr;
    if (!entry || Role != Qt::EditRole || Index.column() != ecName)
        return false;
    const QString name = Value.toString();
    // Reports failure without asking anyone when the name is unchanged or no handler is set.
    if (name == entry->Name || !OnRename)
        return false;
    // Copied because entry points into entries_, which would be replaced if the handler read the
    // folder again.
    const QString path = entry->Path;
    if (!OnRename(path, name))
        return false;
    // The folder is read after the editor has gone (a reset now would pull
    // the index from under the view that is still closing its editor).
    QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
    return true;
}

void TExplorerListModel::sort(int Column, Qt::SortOrder Order)
{
    if (Column < 0 || Column >= ecColumnCount)
        return;
    // Views must hear of the change before any row moves, and layoutChanged must follow once the
    // persistent indexes are corrected.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their entries.
    const QModelIndexList before = persistentIndexList();
    // Names are taken while the rows still have their old meaning; they are unique within one
    // folder, so RowOf can find each entry after the sort.
    QStringList names;
    for (const QModelIndex& index : before)
        names << (Entry(index.row()) ? Entry(index.row())->Name : QString());
    // Kept in the options so that the next reading of the folder comes back in the same order.
    options_.SortColumn = Column;
    options_.Descending = Order == Qt::DescendingOrder;
    SortExplorerEntries(entries_, Column, options_.Descending);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = RowOf(names[i]);
        // Each index keeps its column and only changes its row; the list stays parallel to before,
        // as changePersistentIndexList requires.
        after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList TExplorerListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TExplorerListModel::mimeData(const QModelIndexList& Indexes) const
{
    QList<QUrl> urls;
    // A selected row brings one index per column; taking the name column alone gives one link per
    // file instead of four.
    for (const QModelIndex& index : Indexes)
        if (index.column() == ecName)
            if (const TExplorerEntry* entry = Entry(index.row()))
                urls << QUrl::fromLocalFile(entry->Path);
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions TExplorerListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::LinkAction;
}
