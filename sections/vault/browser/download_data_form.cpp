// The download window; see download_data_form.h.
#include "sections/vault/browser/download_data_form.h"

#include "foundation/filesaving/file_saving.h"
#include "platform/webfetch/async_http_fetcher.h"
#include "sections/vault/browser/browser_tabs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Fetches a list of addresses through a fixed number of parallel fetchers, writes the bodies to
// the cache folder and shows the progress. The download list holds the state of the items; the
// table model and the progress painter read it by reference. Start queues the selected rows,
// startNext gives one waiting item to a free slot, and the fetcher's callbacks report back by slot
// number until nothing remains. The list sends no signals to the view, so code that changes it
// must refresh the table and the counters itself. Stopping and closing abort the fetchers before
// the list is marked as stopped.
enum TColumn {
    NumberColumn,
    URLColumn,
    FilenameColumn,
    TypeColumn,
    TextColumn,
    ProgressColumn,
    StatusColumn,
    SizeColumn,
    ElapsedColumn,
    FinishColumn,
    SpeedColumn,
    ColumnCount
};

// In the order of TColumn, which indexes it. A new column needs its caption at the same position;
// a caption left out at the end would be a null pointer.
const char* const kHeaders[ColumnCount] = {"Number", "URL",     "Filename",     "Type",             "Text", "Progress",
                                           "Status", "Size",    "Elapsed Time", "Estimated Finish", "Speed"};

constexpr int kTimerMs = 250;

// Milliseconds since the first call in the program, plus 1, so the result is never 0. Only the
// difference between two ticks has a meaning.
qint64 tickNow()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() + 1;
}

// Draws the Progress cell's bar under its text.
class TProgressDelegate : public QStyledItemDelegate {
public:
    TProgressDelegate(const TDownloadList& List, QObject* Parent) : QStyledItemDelegate(Parent), list_(List) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The row number is used directly as the list's item number, here and in the model. A
        // sorting proxy between model and view would make the bar belong to another item.
        const double fraction = list_.ProgressFraction(Index.row());
        if (fraction <= 0) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        const QWidget* widget = Option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The cell's background (and selection) first, then the bar, then
        // the text over it on a background left empty.
        QStyleOptionViewItem cell = Option;
        initStyleOption(&cell, Index);
        // Copied after initStyleOption has filled in the text and before that text is cleared for
        // the background pass.
        QStyleOptionViewItem text = cell;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, Painter, widget);
        QRectF bar = Option.rect;
        // A cell 120 wide at a fraction of 0.5 gives 60, and the margin of 2 on each side leaves a
        // bar of 56.
        bar.setWidth(bar.width() * fraction);
        bar.adjust(2, 2, -2, -2);
        // The painter is shared with the other cells, so the pen, brush and smoothing set for the
        // bar are undone before the text is drawn.
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->setPen(Qt::NoPen);
        Painter->setBrush(QColor(Qt::gray));
        Painter->drawRoundedRect(bar, 3, 3);
        // A lighter shape one pixel smaller on each side leaves the darker one showing as an
        // outline.
        Painter->setBrush(QColor(192, 192, 192));
        Painter->drawRoundedRect(bar.adjusted(1, 1, -1, -1), 3, 3);
        Painter->restore();
        // The selection and focus frame were drawn in the first pass; drawing them again would
        // cover the bar.
        text.palette.setBrush(QPalette::Highlight, Qt::transparent);
        text.backgroundBrush = Qt::NoBrush;
        text.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &text, Painter, widget);
    }

private:
    const TDownloadList& list_;
};

} // namespace

class TDownloadListModel : public QAbstractTableModel {
public:
    TDownloadListModel(const TDownloadList& List, QObject* Parent) : QAbstractTableModel(Parent), list_(List) {}

    // A valid parent has no children. The view is a tree and asks this for its rows too, so
    // answering with the full count would nest the table inside each row.
    int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : list_.Count(); }
    int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : ColumnCount; }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < ColumnCount)
            return QString::fromLatin1(kHeaders[Section]);
        return {};
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Role != Qt::DisplayRole)
            return {};
        const TDownloadItem& item = list_.Item(Index.row());
        switch (Index.column()) {
        case NumberColumn:
            return QString::number(Index.row() + 1);
        case URLColumn:
            return item.URL;
        case FilenameColumn:
            return item.FileName;
        case TypeColumn:
            return item.FileType;
        case TextColumn:
            return item.Text;
        case ProgressColumn:
            return list_.ProgressText(Index.row());
        case StatusColumn:
            return list_.StatusColumnText(Index.row());
        default:
            return QString();
        }
    }
    // For a change in the number of rows. A reset also drops the view's selection, so progress
    // updates go through Changed instead.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void Changed()
    {
        // With an empty list the last row would be -1, which gives no valid index to report.
        if (list_.Count() > 0)
            emit dataChanged(index(0, 0), index(list_.Count() - 1, ColumnCount - 1));
    }

private:
    const TDownloadList& list_;
};

// The result of mkpath is not used; looking for a folder afterwards also covers a plain file
// standing in its place. An empty answer means there is nowhere to store downloads, and the window
// then closes itself when first shown.
QString MadeDownloadCacheFolder()
{
    const QString folder = DownloadCacheFolder();
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir() ? folder : QString();
}

TDownloadDataForm::TDownloadDataForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("DownloadDataForm"));
    setWindowTitle(QStringLiteral("Zentavo Downloading Data"));
    setMinimumSize(367, 258);
    resize(560, 380);

    model_ = new TDownloadListModel(list_, this);
    vstDownloads = new QTreeView(this);
    vstDownloads->setObjectName(QStringLiteral("vstDownloads"));
    vstDownloads->setRootIsDecorated(false);
    vstDownloads->setUniformRowHeights(true);
    vstDownloads->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstDownloads->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstDownloads->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstDownloads->setModel(model_);
    // The view does not take ownership of a delegate, so the view is passed as its parent to have
    // it deleted.
    vstDownloads->setItemDelegateForColumn(ProgressColumn, new TProgressDelegate(list_, vstDownloads));
    for (int column = 0; column < ColumnCount; ++column) {
        const bool shown =
            column == NumberColumn || column == URLColumn || column == ProgressColumn || column == StatusColumn;
        vstDownloads->setColumnHidden(column, !shown);
    }
    vstDownloads->header()->resizeSection(NumberColumn, 60);
    vstDownloads->header()->resizeSection(URLColumn, 220);
    vstDownloads->header()->resizeSection(ProgressColumn, 120);

    auto* counters = new QGridLayout;
    // Each counter takes two grid columns, caption and value: counter column 1 becomes grid
    // columns 2 and 3. That is why the stretch below goes to columns 1 and 3, the values.
    const auto addCounter = [this, counters](int Row, int Column, const char* Caption, const char* Name) {
        auto* caption = new QLabel(QString::fromLatin1(Caption), this);
        auto* value = new QLabel(QStringLiteral("None"), this);
        value->setObjectName(QString::fromLatin1(Name));
        counters->addWidget(caption, Row, Column * 2);
        counters->addWidget(value, Row, Column * 2 + 1);
        return value;
    };
    TotalItemsValue = addCounter(0, 0, "Total number of items:", "TotalItemsValue");
    DoneItemsValue = addCounter(1, 0, "Items downloaded:", "DoneItemsValue");
    RemainingItemsValue = addCounter(2, 0, "Items remaining:", "RemainingItemsValue");
    BytesValue = addCounter(0, 1, "Total bytes received:", "BytesValue");
    DurationValue = addCounter(1, 1, "Current Duration:", "DurationValue");
    TimeRemainingValue = addCounter(2, 1, "Time remaining:", "TimeRemainingValue");
    counters->setColumnStretch(1, 1);
    counters->setColumnStretch(3, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);

    btnStart = new QPushButton(QStringLiteral("&Start Download"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStop = new QPushButton(QStringLiteral("&Stop Download"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a dialog are auto-default, so the Enter key could press them; these two are
    // taken out of that.
    btnStart->setAutoDefault(false);
    btnStop->setAutoDefault(false);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    // reject() ends in done(), which stops the running downloads, so nothing has to be stopped
    // here.
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vstDownloads, 1);
    layout->addLayout(counters);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kTimerMs);
    connect(Timer1, &QTimer::timeout, this, [this] { timerTick(); });

    cacheFolder_ = MadeDownloadCacheFolder();
}

// The timer goes first so that no tick starts a new fetch. The fetchers are then aborted and
// destroyed here, while the members their callbacks reach through the captured form still exist.
TDownloadDataForm::~TDownloadDataForm()
{
    Timer1->stop();
    abortAll();
    for (auto& slot : slots_)
        slot.reset();
}

void TDownloadDataForm::AddURLs(const QStringList& Lines)
{
    list_.AddURLs(Lines);
    model_->Reset();
}

// A window gets this event each time it is shown again, so started_ limits the work to the first
// time.
void TDownloadDataForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    if (started_)
        return;
    started_ = true;
    // From the event loop, so that a modal run is under way when the window
    // closes by itself.
    QTimer::singleShot(0, this, [this] {
        if (cacheFolder_.isEmpty()) {
            reject();
            return;
        }
        if (!AutoMode)
            return;
        if (list_.Count() == 0) {
            accept();  // nothing to fetch: every item has ended
            return;
        }
        // Start takes only the selected rows, so an automatic run selects all of them first.
        vstDownloads->selectAll();
        btnStartClick();
    });
}

void TDownloadDataForm::btnStartClick()
{
    QList<int> selected;
    for (const QModelIndex& row : vstDownloads->selectionModel()->selectedRows())
        selected << row.row();
    // selectedRows does not promise list order; sorting makes the queue independent of the order
    // in which the user clicked.
    std::sort(selected.begin(), selected.end());
    if (!list_.Queue(selected))
        return;
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    repaintList();
    // Each call starts at most one item, so one call per slot fills them all; with fewer items
    // waiting, the remaining calls return early.
    for (int i = 0; i < TDownloadList::kSlotCount; ++i)
        startNext();
    updateCounters();
}

// Gives one waiting item to one free slot. It may be called at any time: it starts nothing when no
// item remains, when the slots are full or when none is waiting.
void TDownloadDataForm::startNext()
{
    if (list_.RemainingItems == 0)
        return;
    if (list_.ActiveCount >= TDownloadList::kSlotCount) {
        updateCounters();
        return;
    }
    const int item = list_.NextWaiting();
    if (item < 0)
        return;
    int slot = -1;
    // Stops at the first free slot. A slot that never had a fetcher counts as free, and one whose
    // fetcher is no longer busy is used again.
    for (int i = 0; i < TDownloadList::kSlotCount && slot < 0; ++i)
        if (!slots_[i] || !slots_[i]->Busy)
            slot = i;
    if (slot < 0) {
        updateCounters();
        return;
    }
    // With no fetch under way, the duration and the byte count begin at zero. This has to be
    // looked at before the list is told of the new item.
    if (list_.ActiveCount == 0) {
        startTick_ = tickNow();
        list_.BytesDone = 0;
        Timer1->start();
    }
    // Fetchers are made when a slot is first needed and then kept. The callbacks find their slot
    // through the sender, so they stay right for each later item in it.
    if (!slots_[slot]) {
        slots_[slot] = std::make_unique<AsyncHttpFetcher>();
        slots_[slot]->Slot = slot;
        slots_[slot]->OnDone = [this](AsyncHttpFetcher* Sender, const QByteArray&) { downloadDone(Sender->Slot); };
        slots_[slot]->OnStatus = [this](AsyncHttpFetcher* Sender) { downloadStatus(Sender->Slot); };
    }
    AsyncHttpFetcher& fetcher = *slots_[slot];
    const QString url = list_.Item(item).URL;
    // Asked for each address, since the system's proxy can differ from one to another, and set
    // before the request goes out.
    SystemHttpProxy(url, fetcher.ProxyHost, fetcher.ProxyPort);
    // The slot is marked busy and tied to its item before the request starts, so even an immediate
    // callback finds both in place.
    fetcher.Busy = true;
    list_.Started(slot, item);
    fetcher.GetAsync(url);
    repaintList();
    updateCounters();
}

// Reports from an aborted fetcher are dropped, because its item has been settled by the stop and
// must not go back to a running state.
void TDownloadDataForm::downloadStatus(int SlotIndex)
{
    AsyncHttpFetcher* fetcher = slots_[SlotIndex].get();
    if (!fetcher || fetcher->Aborted)
        return;
    list_.Progress(SlotIndex, fetcher->BytesReceived, fetcher->BytesTotal, fetcher->ResponseCode, fetcher->StatusText);
    repaintList();
    updateCounters();
}

void TDownloadDataForm::downloadDone(int SlotIndex)
{
    AsyncHttpFetcher* fetcher = slots_[SlotIndex].get();
    if (!fetcher || fetcher->Aborted)
        return;
    const int item =
        list_.Ended(SlotIndex, fetcher->ResponseCode, fetcher->BytesTotal, fetcher->StatusText, tickNow());
    if (list_.RemainingItems == 0)
        Timer1->stop();
    // The body is saved before updateCounters, which may close the window in an automatic run;
    // whoever waits for that should find the file written or the failure noted on the item.
    if (item >= 0 && TDownloadList::WritesFile(fetcher->ResponseCode))
        saveBody(item, fetcher->Data);
    repaintList();
    updateCounters();
    // Tries each slot and not just the one that became free, so others standing idle are filled as
    // well.
    for (int i = 0; i < TDownloadList::kSlotCount; ++i)
        startNext();
}

void TDownloadDataForm::saveBody(int Item, const QByteArray& Body)
{
    if (cacheFolder_.isEmpty() || !QFileInfo(cacheFolder_).isDir())
        return;
    const QString name = list_.Item(Item).FileName;
    // The name holds no separator and is neither "." nor ".."; the check
    // keeps every write inside the folder should that ever change.
    const QString folder = QDir::cleanPath(QFileInfo(cacheFolder_).absoluteFilePath());
    // With the folder "/c/cache", a name such as "../x" would give "/c/x", whose folder "/c"
    // differs, and nothing is written. The comparison is between strings, so both sides have to be
    // cleaned paths.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (name.isEmpty() || QFileInfo(path).absolutePath() != folder)
        return;
    const FileSaveResult saved = writeFileAtomically(path, Body);
    if (!saved.saved()) {
        list_.SaveFailed(Item, saved.reason);
        return;
    }
    // Set only after a successful write, so a failure leaves the previously saved file here.
    lastFile_ = path;
}

void TDownloadDataForm::updateCounters()
{
    TotalItemsValue->setText(QString::number(list_.TotalItems));
    DoneItemsValue->setText(QString::number(list_.DoneItems));
    RemainingItemsValue->setText(QString::number(list_.RemainingItems));
    // At least 1, because a progress bar with a range of 0 to 0 shows an endless busy animation.
    ProgressBar1->setMaximum(std::max(list_.TotalItems, 1));
    ProgressBar1->setValue(list_.DoneItems);
    btnStop->setEnabled(list_.ActiveCount > 0);
    btnStart->setEnabled(!btnStop->isEnabled());
    // Comes last because it closes the window, which runs done(). The visibility check keeps a
    // later update from accepting a window that is already closed.
    if (AutoMode && list_.AllDone() && isVisible())
        accept();
}

void TDownloadDataForm::timerTick()
{
    elapsedMs_ = tickNow() - startTick_;
    if (elapsedMs_ <= 0) {
        BytesValue->setText(QStringLiteral("None"));
        DurationValue->setText(QStringLiteral("00:00:00"));
        TimeRemainingValue->setText(QStringLiteral("None"));
    } else {
        BytesValue->setText(ReceivedText(list_.BytesDone, elapsedMs_));
        DurationValue->setText(DurationText(elapsedMs_));
        TimeRemainingValue->setText(QStringLiteral("Unknown"));
    }
    // A second way to get going: when items remain but none is running, the next tick starts one
    // without waiting for a callback.
    if (list_.ActiveCount == 0 && list_.RemainingItems > 0)
        startNext();
}

void TDownloadDataForm::btnStopClick()
{
    // The timer would start the waiting items again.
    Timer1->stop();
    // Aborted before the list is marked, so that late callbacks are ignored and cannot change
    // items already stopped.
    abortAll();
    list_.Stopped();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    repaintList();
}

void TDownloadDataForm::abortAll()
{
    for (auto& slot : slots_)
        if (slot)
            slot->Abort();
}

// accept() and reject() both end here, so each way of finishing the dialog stops the timer and the
// fetchers before the base class closes it.
void TDownloadDataForm::done(int Result)
{
    Timer1->stop();
    abortAll();
    list_.Stopped();
    TWinMagnetForm::done(Result);
}

void TDownloadDataForm::repaintList() { model_->Changed(); }

QStringList DownloadRunReport(const TDownloadDataForm& Form, int Result)
{
    QStringList lines;
    const TDownloadList& list = Form.List();
    // The three texts go into one arg call, which fills them in together. In a chain of calls, an
    // address holding "%3A" would have its "%3" taken for a placeholder.
    for (int i = 0; i < list.Count(); ++i)
        lines << QStringLiteral("ITEM %1 %2 %3 %4")
                     .arg(i + 1)
                     .arg(list.Item(i).URL, list.Item(i).FileName, list.StatusColumnText(i));
    lines << (Result == QDialog::Accepted ? QStringLiteral("RESULT OK") : QStringLiteral("RESULT CANCEL"));
    return lines;
}
