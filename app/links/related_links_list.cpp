// The related-links list: its model, the delegate that paints header rows
// and the view (see related_links_list.h).
#include "app/links/related_links_list.h"

#include "engine/collation/collation.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/utils/date_texts.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

const QString kFileLinkStart = QStringLiteral("file:///");

bool isFileRow(const TRelatedLinkData& Row)
{
    return Row.URL.contains(kFileLinkStart);
}

// Up to and including the last path delimiter (either kind, as stored).
int lastDelimiter(const QString& Path)
{
    // Gives -1 when there is no delimiter. Callers add 1, so such a title counts wholly as name
    // and its folder part is empty.
    return std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
}

int compareTexts(const QString& A, const QString& B)
{
    // Both lengths are in UTF-16 units, which is what QString::size() counts, so the casts change
    // only the pointer type.
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
}

// Compares the stored fields, not the cell texts, so the Look settings do not change the order. An
// unknown column makes all rows equal, which leaves them where they are under a stable sort.
int compareRows(const TRelatedLinkData& A, const TRelatedLinkData& B, int Column)
{
    switch (Column) {
    case 0: return compareTexts(A.Title, B.Title);
    case 1: return compareTexts(A.Details, B.Details);
    case 2: return A.Date < B.Date ? -1 : (A.Date > B.Date ? 1 : 0);
    default: return 0;
    }
}

// The local files a drag carries; empty when it carries anything else.
QStringList droppedFiles(const QMimeData* Data)
{
    QStringList files;
    if (!Data || !Data->hasUrls())
        return files;
    for (const QUrl& url : Data->urls()) {
        // One URL that is not a local file refuses the whole drag; the files collected so far are
        // thrown away instead of being taken in part.
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

// An invalid index also has no parent, so validity has to be tested first or "no row" would count
// as a header.
bool isHeader(const QModelIndex& Index)
{
    return Index.isValid() && !Index.parent().isValid();
}

} // namespace

// The rows: headers at the top level, each with its linked items. A child
// index carries its header's number plus one as internal id; a header 0.
class TRelatedLinksModel : public QAbstractItemModel {
public:
    struct THeaderNode {
        TRelatedLinkData Data;
        std::vector<TRelatedLinkData> Rows;
    };

    explicit TRelatedLinksModel(TRelatedLinksList* List) : QAbstractItemModel(List), FList(List) {}

    std::vector<THeaderNode> Headers;
    TVelmPngImageList* Images = nullptr;

    // The reset calls are protected in QAbstractItemModel; these two let the list bracket its
    // changes to Headers. The vectors may change only between them, and each begin needs its end.
    void BeginChange() { beginResetModel(); }
    void EndChange() { endResetModel(); }

    // Finds the record behind an index, or null when the index is invalid or beyond the rows. The
    // pointer leads into Headers or a Rows vector, so it must not be kept across adding, removing
    // or sorting.
    const TRelatedLinkData* DataOf(const QModelIndex& Index) const
    {
        if (!Index.isValid())
            return nullptr;
        if (Index.internalId() == 0)
            return Index.row() < int(Headers.size()) ? &Headers[Index.row()].Data : nullptr;
        // Undoes the plus one of index(): a child with internal id 3 belongs to header 2.
        const size_t header = Index.internalId() - 1;
        if (header >= Headers.size() || Index.row() >= int(Headers[header].Rows.size()))
            return nullptr;
        return &Headers[header].Rows[Index.row()];
    }

    QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override
    {
        if (Row < 0 || Column < 0 || Column > 2)
            return {};
        if (!Parent.isValid())
            return Row < int(Headers.size()) ? createIndex(Row, Column, quintptr(0)) : QModelIndex();
        // A parent with a nonzero internal id is itself a linked item, and those have no children;
        // this keeps the tree at two levels.
        if (Parent.internalId() != 0 || Parent.row() >= int(Headers.size()))
            return {};
        if (Row >= int(Headers[Parent.row()].Rows.size()))
            return {};
        // The plus one keeps children of header 0 apart from header rows, whose id is 0. The id
        // holds a position, not a lasting key, so moving headers without a model reset would leave
        // old indexes pointing at the wrong header.
        return createIndex(Row, Column, quintptr(Parent.row() + 1));
    }
    QModelIndex parent(const QModelIndex& Child) const override
    {
        if (!Child.isValid() || Child.internalId() == 0)
            return {};
        // The parent is given in column 0 whatever column the child is in, because only column 0
        // of a header has children.
        return createIndex(int(Child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& Parent) const override
    {
        if (!Parent.isValid())
            return int(Headers.size());
        // Follows the Qt convention that only the first column of a row has children, so the other
        // two cells of a header report none.
        if (Parent.internalId() != 0 || Parent.column() != 0 || Parent.row() >= int(Headers.size()))
            return 0;
        return int(Headers[Parent.row()].Rows.size());
    }
    int columnCount(const QModelIndex&) const override { return 3; }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        static const char* const captions[] = {"Name", "Details", "Date"};
        if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < 3)
            return QString::fromLatin1(captions[Section]);
        return {};
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        const TRelatedLinkData* row = DataOf(Index);
        if (!row)
            return {};
        switch (Role) {
        case Qt::DisplayRole: return FList->CellText(*row, Index.column());
        case Qt::ToolTipRole: return Index.column() == 0 ? row->URL : QVariant();
        // A picture needs all of these: the first column, a FolderType of -1 as header rows have,
        // an image list already set by SetImages, and an ImageIndex that is not negative. Linked
        // items with a real folder type get no picture.
        case Qt::DecorationRole:
            if (Index.column() == 0 && row->FolderType == -1 && Images && row->ImageIndex >= 0)
                return Images->Icon(row->ImageIndex);
            return {};
        default: return {};
        }
    }
    // No drop flag is given here. Drops of files are judged by the list's own drag events, which
    // do not ask the model.
    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    TRelatedLinksList* FList;
};

namespace {

// Header rows: a gradient from the face colour lightened by 16 to the window
// colour, with a shadow line along the top; the "(n)" after the caption.
class TRelatedLinksDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The background goes down before the base class paints, so the text and picture land on
        // top of it. The gradient is built from the rectangle of one cell and so starts anew in
        // each column.
        if (isHeader(Index)) {
            const QRect cell = Option.rect;
            QLinearGradient gradient(cell.topLeft(), cell.topRight());
            gradient.setColorAt(0, ToQColor(ShiftColor(ThemePalette.BtnFace, 16)));
            gradient.setColorAt(1, ToQColor(ThemePalette.Window));
            Painter->fillRect(cell, gradient);
            Painter->setPen(ToQColor(ThemePalette.BtnShadow));
            Painter->drawLine(cell.topLeft(), cell.topRight());
        }
        QStyledItemDelegate::paint(Painter, Option, Index);
    }

protected:
    // The base paint() asks this for the text and font, so the count and the bold face are added
    // here. The model's text stays the bare caption, which FindHeader and sorting rely on.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (isHeader(Index) && Index.column() == 0) {
            // The cast holds because the list gives this delegate its own TRelatedLinksModel.
            // Putting a proxy model between them would make it invalid.
            const auto* model = static_cast<const TRelatedLinksModel*>(Index.model());
            if (const TRelatedLinkData* row = model->DataOf(Index)) {
                const QString count = TRelatedLinksList::StaticText(*row);
                // With a ChildCount of 2 the caption "Tasks" is drawn as "Tasks  (2)"; a header
                // without rows keeps its caption alone.
                if (!count.isEmpty())
                    Option->text += QStringLiteral("  ") + count;
            }
            Option->font.setBold(true);
        }
    }
};

} // namespace

// The list is the QObject parent of the model, and below of the delegate, so Qt deletes both with
// it.
TRelatedLinksList::TRelatedLinksList(QWidget* Parent) : QTreeView(Parent), FModel(new TRelatedLinksModel(this))
{
    // The model comes first: the column header has no sections to resize until a model supplies
    // them.
    setModel(FModel);
    setItemDelegate(new TRelatedLinksDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view use one row's height for all rows instead of measuring each.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Without this a double click on a header would also fold or unfold it, besides calling
    // OnDoubleClick.
    setExpandsOnDoubleClick(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(SortColumn, SortDirection);
    header()->resizeSection(0, 220);
    header()->resizeSection(1, 200);
    // Qt's own sorting is not enabled; a click reaches HeaderClicked, which sorts the stored
    // records.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClicked(Column); });
}

TRelatedLinksList::~TRelatedLinksList() = default;

void TRelatedLinksList::BeginUpdate()
{
    // Only the outermost call opens the model reset; inner ones just raise the count. AddRow and
    // the other changing methods use this pair themselves, so each works alone or inside a larger
    // fill, where they cost no extra reset.
    if (FUpdates++ == 0) {
        setUpdatesEnabled(false);
        FModel->BeginChange();
    }
}

void TRelatedLinksList::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot fall below zero and
    // upset later pairs.
    if (FUpdates == 0)
        return;
    if (--FUpdates == 0) {
        // The reset ends before painting is allowed again, so the view draws only the finished
        // rows. A reset makes the view forget its current row and its expanded headers;
        // ExpandHeaders has to come after this.
        FModel->EndChange();
        setUpdatesEnabled(true);
    }
}

void TRelatedLinksList::Clear()
{
    BeginUpdate();
    FModel->Headers.clear();
    EndUpdate();
}

// Unlike sorting, this compares exactly, with case and leading spaces counting. With equal
// captions the first header is found.
int TRelatedLinksList::FindHeader(const QString& Caption) const
{
    for (size_t n = 0; n < FModel->Headers.size(); ++n)
        if (FModel->Headers[n].Data.Title == Caption)
            return int(n);
    return -1;
}

int TRelatedLinksList::AddHeader(const TRelatedLinkData& Header)
{
    BeginUpdate();
    FModel->Headers.push_back({Header, {}});
    EndUpdate();
    // The index is good only until the headers are sorted or cleared, since SortRows moves them.
    return int(FModel->Headers.size()) - 1;
}

// Does not touch the header's ChildCount; whoever fills the list sets that, and the "(n)" text
// depends on it. Returns -1 and adds nothing when Header is out of range.
int TRelatedLinksList::AddRow(int Header, const TRelatedLinkData& Row)
{
    if (Header < 0 || Header >= HeaderCount())
        return -1;
    BeginUpdate();
    // The reference stays valid past EndUpdate because only this header's Rows grows, not Headers
    // itself.
    auto& rows = FModel->Headers[Header].Rows;
    rows.push_back(Row);
    EndUpdate();
    return int(rows.size()) - 1;
}

// The pointer is good until rows or headers are added, removed or sorted. Writing through it sends
// no model signal, so the view is not told of the change by this alone.
TRelatedLinkData* TRelatedLinksList::Row(int Header, int Index)
{
    if (Header < 0 || Header >= HeaderCount() || Index < 0 || Index >= RowCount(Header))
        return nullptr;
    return &FModel->Headers[Header].Rows[Index];
}

TRelatedLinkData* TRelatedLinksList::Header(int Header)
{
    return Header >= 0 && Header < HeaderCount() ? &FModel->Headers[Header].Data : nullptr;
}

void TRelatedLinksList::RemoveRow(int Header, int Index)
{
    // Row() serves as the range check for both indexes; the erase below would be undefined for a
    // bad one.
    if (!Row(Header, Index))
        return;
    BeginUpdate();
    auto& rows = FModel->Headers[Header].Rows;
    rows.erase(rows.begin() + Index);
    EndUpdate();
}

int TRelatedLinksList::HeaderCount() const
{
    return int(FModel->Headers.size());
}

int TRelatedLinksList::RowCount(int Header) const
{
    return Header >= 0 && Header < HeaderCount() ? int(FModel->Headers[Header].Rows.size()) : 0;
}

// Works by caption and not by index, so the same list of names still fits after the headers have
// been sorted into other places.
void TRelatedLinksList::ExpandHeaders(const QStringList& Collapsed)
{
    for (int n = 0; n < HeaderCount(); ++n)
        setExpanded(FModel->index(n, 0, {}), !Collapsed.contains(FModel->Headers[n].Data.Title));
}

bool TRelatedLinksList::IsHeaderExpanded(int Header) const
{
    return isExpanded(FModel->index(Header, 0, {}));
}

// Sorts the headers among themselves and the rows inside each header by the same rule; no row
// changes its header. Indexes and record pointers taken before the call no longer fit afterwards.
void TRelatedLinksList::SortRows()
{
    const int column = SortColumn;
    const bool descending = SortDirection == Qt::DescendingOrder;
    auto before = [column, descending](const TRelatedLinkData& A, const TRelatedLinkData& B) {
        const int order = compareRows(A, B, column);
        // Equal records must give false in both directions, as std::stable_sort needs a strict
        // order; hence "> 0" and not a negated "< 0". Ties keep their earlier order when
        // descending too.
        return descending ? order > 0 : order < 0;
    };
    // Keep what is expanded across the reset by header caption.
    QStringList collapsed;
    // This has to be read before BeginUpdate, because the reset wipes the view's expanded state.
    for (int n = 0; n < HeaderCount(); ++n)
        if (!IsHeaderExpanded(n))
            collapsed << FModel->Headers[n].Data.Title;
    BeginUpdate();
    auto& headers = FModel->Headers;
    // Headers compare by their own record. Where their Dates are all 0, sorting by date leaves the
    // headers in place and reorders only the rows under them.
    std::stable_sort(headers.begin(), headers.end(),
                     [&before](const auto& A, const auto& B) { return before(A.Data, B.Data); });
    for (auto& header : headers)
        std::stable_sort(header.Rows.begin(), header.Rows.end(), before);
    EndUpdate();
    ExpandHeaders(collapsed);
    // The arrow is set from the list's own fields, so it also shows descending when a click on
    // another column kept that direction.
    header()->setSortIndicator(SortColumn, SortDirection);
}

// From column 0 ascending, a click on 2 sorts by date ascending, a second click on 2 turns it
// descending, and a click on 1 then sorts the Details, still descending.
void TRelatedLinksList::HeaderClicked(int Column)
{
    if (Column < 0 || Column > 2)
        return;
    if (Column == SortColumn)
        SortDirection = SortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    SortColumn = Column;
    SortRows();
}

// The current row can be a header, so callers that need a linked item must check the record.
const TRelatedLinkData* TRelatedLinksList::FocusedRow() const
{
    return FModel->DataOf(currentIndex());
}

void TRelatedLinksList::RemoveFocusedRow()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || isHeader(current))
        return;
    // The header's number is taken before RemoveRow, whose model reset leaves the current index
    // unusable.
    const int header = current.parent().row();
    RemoveRow(header, current.row());
    // RemoveRow leaves ChildCount alone, so it is set here from the rows that remain. The header
    // stays even when its last row has gone, then without a count.
    if (TRelatedLinkData* data = Header(header))
        data->ChildCount = RowCount(header);
}

void TRelatedLinksList::SetImages(TVelmPngImageList* Images)
{
    FModel->Images = Images;
}

QString TRelatedLinksList::CellText(const TRelatedLinkData& Row, int Column) const
{
    switch (Column) {
    case 0:
        // For a file row with full paths off, Title is split at the last delimiter:
        // "/home/ann/docs/plan.odt" has it at 14, so mid(15) gives "plan.odt". A folder path
        // ending in a delimiter gives an empty name.
        if (!Look.ShowFullPathnameofFileLinks && isFileRow(Row))
            return Row.Title.mid(lastDelimiter(Row.Title) + 1);
        return Row.Title;
    case 1:
        // The folder is cut from Title, so the row's own Details are not shown in this mode.
        // left(15) of the same path gives "/home/ann/docs/", and the two cells together make the
        // full path again.
        if (!Look.ShowFullPathnameofFileLinks && isFileRow(Row))
            return Row.Title.left(lastDelimiter(Row.Title) + 1);
        return Row.Details;
    case 2:
        // Dates up to 1 count as not set and leave the cell empty.
        if (Row.Date <= 1)
            return {};
        // A date of today shows its time alone, when it has one.
        if (Look.MailListShowOnlyTimeIfToday && std::floor(Row.Date) == std::floor(Today()) &&
            Row.Date != std::floor(Row.Date))
            return TimeToDisplayText(Row.Date);
        return DateTimeToDisplayText(Row.Date);
    default: return {};
    }
}

QString TRelatedLinksList::StaticText(const TRelatedLinkData& Row)
{
    // A negative LinkId lets headers through, -1 and -2 alike, and shuts out items with a Links
    // row. The number is the stored ChildCount, not a count of the rows present.
    if (Row.LinkId < 0 && Row.ChildCount > 0)
        return QStringLiteral("(%1)").arg(Row.ChildCount);
    return {};
}

void TRelatedLinksList::keyPressEvent(QKeyEvent* Event)
{
    int tag = -1;
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
        tag = 0;
    else if (Event->key() == Qt::Key_O && Event->modifiers() == Qt::ControlModifier)
        tag = 1;
    else if (Event->key() == Qt::Key_Delete)
        tag = 2;
    // The tag is sent even when no row is current, so the handler has to deal with a null
    // FocusedRow. With no handler set, these keys keep their usual QTreeView meaning.
    if (tag >= 0 && OnCommandKey) {
        OnCommandKey(this, tag);
        Event->accept();
        return;
    }
    QTreeView::keyPressEvent(Event);
}

void TRelatedLinksList::contextMenuEvent(QContextMenuEvent* Event)
{
    if (OnPopup) {
        // The row under the pointer becomes current first, so the menu's commands act on it
        // through FocusedRow. A click beside the rows leaves the current row as it was.
        const QModelIndex at = indexAt(Event->pos());
        if (at.isValid())
            setCurrentIndex(at);
        OnPopup(this, Event->globalPos());
        Event->accept();
    }
}

void TRelatedLinksList::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // The base class goes first. The handler gets only the list and reads the row from FocusedRow.
    QTreeView::mouseDoubleClickEvent(Event);
    if (OnDoubleClick && currentIndex().isValid())
        OnDoubleClick(this);
}

void TRelatedLinksList::dragEnterEvent(QDragEnterEvent* Event)
{
    if (OnFilesDropped && !droppedFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

// The test is repeated for each move, since the base class would ask the model, which offers no
// drop flag, and refuse.
void TRelatedLinksList::dragMoveEvent(QDragMoveEvent* Event)
{
    if (OnFilesDropped && !droppedFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TRelatedLinksList::dropEvent(QDropEvent* Event)
{
    const QStringList files = droppedFiles(Event->mimeData());
    if (!OnFilesDropped || files.isEmpty()) {
        Event->ignore();
        return;
    }
    // The drop is accepted before the handler runs. The paths are already copied into files, so
    // nothing in the handler's work depends on the drag's data.
    Event->acceptProposedAction();
    OnFilesDropped(files);
}
