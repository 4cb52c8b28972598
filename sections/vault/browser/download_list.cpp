// The download window's items and counters; see download_list.h.
#include "sections/vault/browser/download_list.h"

#include "foundation/utils/web_texts.h"

// Keeps the state of a run apart from the window and the network: which items wait, which slot
// carries which item, and the totals. Lines become items in AddURLs, Queue marks the chosen ones,
// and the caller then pairs NextWaiting with Started for a free slot, passes on Progress and
// closes with Ended. Stopped puts interrupted items back in the queue. The text functions read
// this state without changing it, so they can be called at any point for an index within the list.
QString TDownloadList::CacheFileName(const QString& URL)
{
    const QString name = UrlToFileName(URL);
    // These two would name the cache folder itself or its parent. The empty name makes AddURLs
    // drop the line.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

void TDownloadList::AddURLs(const QStringList& Lines)
{
    for (const QString& line : Lines) {
        QString address = line;
        if (address.startsWith(QLatin1Char('*')))
            address.remove(0, 1);
        TDownloadItem item;
        item.URL = address.left(kLineLength);
        item.FileName = CacheFileName(item.URL);
        if (item.FileName.isEmpty())
            continue;
        // The type is what follows the last dot: "logo.gif" gives "gif", "show.phpid=5" gives
        // "phpid=5", and a name without a dot gives an empty type.
        const qsizetype dot = item.FileName.lastIndexOf(QLatin1Char('.'));
        item.FileType = dot < 0 ? QString() : item.FileName.mid(dot).remove(QLatin1Char('.'));
        item.Text = line.left(kLineLength);
        items_ << item;
    }
}

// False means only that the selection was empty. True is also returned when all chosen items were
// skipped as finished or out of range.
bool TDownloadList::Queue(const QList<int>& Selected)
{
    if (Selected.isEmpty())
        return false;
    for (int index : Selected) {
        if (index < 0 || index >= Count())
            continue;
        TDownloadItem& item = items_[index];
        if (item.URL.isEmpty() || item.State == TDownloadItem::Finished)
            continue;
        item.Queued = true;
        item.State = TDownloadItem::Waiting;
        item.LastDoneTick = 0;
        item.Attempts = 0;
        item.BytesTotal = 0;
        item.BytesReceived = 0;
        item.HttpStatus = 0;
        item.SaveFailure.clear();
        // Counted is not reset here, so an item queued again after a stop does not raise the
        // totals twice.
        if (!item.Counted) {
            item.Counted = true;
            ++TotalItems;
            ++RemainingItems;
        }
    }
    return true;
}

// Takes items in list order, and -1 means none is waiting. Started must follow before the next
// call, or the same index comes back.
int TDownloadList::NextWaiting() const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[i].Queued && items_[i].State == TDownloadItem::Waiting)
            return i;
    return -1;
}

void TDownloadList::Started(int Slot, int Item)
{
    if (Slot < 0 || Slot >= kSlotCount || Item < 0 || Item >= Count())
        return;
    slots_[Slot] = Item;
    items_[Item].State = TDownloadItem::Downloading;
    ++ActiveCount;
}

void TDownloadList::Progress(int Slot, qint64 Received, qint64 Total, int ResponseCode, const QString& StatusText)
{
    const int index = SlotItem(Slot);
    if (index < 0)
        return;
    TDownloadItem& item = items_[index];
    item.BytesReceived = Received;
    item.BytesTotal = Total;
    item.HttpStatus = ResponseCode;
    item.StatusText = StatusText;
}

// Gives the index of the item that ended, or -1 when the slot holds none. The slot is emptied at
// once, so a second end for it changes no counter.
int TDownloadList::Ended(int Slot, int ResponseCode, qint64 Total, const QString& StatusText, qint64 Tick)
{
    const int index = SlotItem(Slot);
    if (index < 0)
        return -1;
    slots_[Slot] = -1;
    ActiveCount = std::max(ActiveCount - 1, 0);
    TDownloadItem& item = items_[index];
    // Every end finishes its item, whatever the answer: nothing restarts it
    // within the run, so a run whose every item has ended is complete.
    if (item.State == TDownloadItem::Downloading) {
        RemainingItems = std::max(RemainingItems - 1, 0);
        ++DoneItems;
    }
    BytesDone += Total;
    item.LastDoneTick = Tick;
    ++item.Attempts;
    item.State = TDownloadItem::Finished;
    item.BytesTotal = Total;
    item.HttpStatus = ResponseCode;
    item.StatusText = StatusText;
    return index;
}

// Total, done and remaining counts stay as they are, since interrupted items are still to be done.
// With the slots emptied, a late Progress or Ended finds no item and is ignored.
void TDownloadList::Stopped()
{
    for (int& slot : slots_) {
        if (slot >= 0 && items_[slot].State == TDownloadItem::Downloading)
            items_[slot].State = TDownloadItem::Waiting;
        slot = -1;
    }
    ActiveCount = 0;
}

QString TDownloadList::ProgressText(int Index) const
{
    const TDownloadItem& item = items_[Index];
    if (!item.Queued)
        return {};
    switch (item.State) {
    case TDownloadItem::Finished:
        return QStringLiteral("Finished");
    case TDownloadItem::Downloading:
        return QStringLiteral("Downloading");
    default:
        return {};
    }
}

QString TDownloadList::StatusColumnText(int Index) const
{
    const TDownloadItem& item = items_[Index];
    if (!item.Queued)
        return {};
    const auto progress = [&item] {
        if (item.BytesReceived <= 0)
            return QString();
        QString text = SizeToUnitText(item.BytesReceived);
        if (item.BytesTotal > 0)
            text += QStringLiteral(" of ") + SizeToUnitText(item.BytesTotal);
        return text;
    };
    // While it downloads, the code is still the slot's previous answer.
    if (item.State == TDownloadItem::Downloading)
        return progress();
    // This comes before the status check: an answer of 200 whose file could not be written would
    // otherwise show its size as if it had been saved.
    if (!item.SaveFailure.isEmpty())
        return QStringLiteral("Unable to save (") + item.SaveFailure + QLatin1Char(')');
    if (WritesFile(item.HttpStatus))
        return item.BytesTotal <= 0 ? QStringLiteral("OK") : SizeToUnitText(item.BytesTotal);
    if (item.HttpStatus >= 300)
        return QStringLiteral("Unable to download (%1)").arg(item.HttpStatus);
    if (item.HttpStatus < 0)
        return QStringLiteral("Unable to connect (") + item.StatusText + QLatin1Char(')');
    return progress();
}

// -1 means there is no bar to draw. Otherwise 20000 of 40000 bytes gives 0.5, and the cap holds
// the value at 1 if more arrives than was announced.
double TDownloadList::ProgressFraction(int Index) const
{
    const TDownloadItem& item = items_[Index];
    if (!item.Queued || item.State != TDownloadItem::Downloading || item.BytesReceived <= 0 || item.BytesTotal <= 0)
        return -1;
    return std::min(1.0, static_cast<double>(item.BytesReceived) / static_cast<double>(item.BytesTotal));
}

// Whole-number division cuts the fraction off: 1023 stays "1023 b", 2000 becomes "1 kb". A
// negative size gives an empty text.
QString SizeToUnitText(qint64 Bytes)
{
    if (Bytes < 0)
        return {};
    if (Bytes < 1024)
        return QStringLiteral("%1 b").arg(Bytes);
    if (Bytes < 1048576)
        return QStringLiteral("%1 kb").arg(Bytes / 1024);
    if (Bytes < 1073741824)
        return QStringLiteral("%1 MB").arg(Bytes / 1048576);
    return QStringLiteral("%1 GB").arg(Bytes / 1073741824);
}

QString ReceivedText(qint64 BytesDone, qint64 ElapsedMs)
{
    // Bytes per millisecond equal thousands of bytes per second: 12800 bytes in 2000 ms give 6.4.
    // With no time elapsed the rate is 0 rather than a division by zero.
    const double rate = ElapsedMs > 0 ? static_cast<double>(BytesDone) / static_cast<double>(ElapsedMs) : 0.0;
    return QString::asprintf("%lld  %4.1fkbs", static_cast<long long>(BytesDone), rate);
}

QString DurationText(qint64 ElapsedMs)
{
    // 3725999 ms is cut to 3725 s and shown as 01:02:05. Hours are not wrapped at 24, and a
    // negative time counts as zero.
    const qint64 seconds = std::max<qint64>(ElapsedMs, 0) / 1000;
    return QString::asprintf("%2.2lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}
