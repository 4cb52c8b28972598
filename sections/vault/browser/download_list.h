// The download window's list of addresses and its counters, apart from the
// window (download_data_form.h) so the rules can be checked without one:
// which lines make items and under which cache file names, which item a
// slot fetches next, how an ended fetch counts, and the texts of the
// Progress and Status columns and of the counters' labels.
//
// Each of the ten slots remembers the item it was started for, so two items
// of one address each get their own result, and an item counts in the
// totals once however often "Start Download" is pressed.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

struct TDownloadItem {
    enum TState { Waiting = 0, Finished = 1, Downloading = 2 };
    bool Queued = false;    // taken into a download run
    QString URL;            // the address, at most 250 characters
    QString FileType;       // extension of FileName without the dot
    QString Text;           // the list line as passed in (at most 250 characters)
    QString FileName;       // the name of the file in the cache
    int State = Waiting;
    QString StatusText;     // the fetcher's last status text
    qint64 BytesTotal = 0;  // announced size
    qint64 BytesReceived = 0;
    int HttpStatus = 0;     // the fetcher's ResponseCode as last reported
    qint64 LastDoneTick = 0;
    int Attempts = 0;       // ended transfers of the item
    bool Counted = false;   // already in TotalItems
    QString SaveFailure;    // why its file could not be written, if it could not
};

class TDownloadList {
public:
    static constexpr int kSlotCount = 10;
    static constexpr int kLineLength = 250;

    // The name an address is cached under: UrlToFileName of it, empty when
    // that is empty, "." or "..", which name no file of the folder.
    static QString CacheFileName(const QString& URL);
    // True for the answers whose body becomes the cached file.
    static bool WritesFile(int ResponseCode) { return ResponseCode >= 200 && ResponseCode <= 299; }

    // One item per line, in order. A leading "*" is dropped from the
    // address but kept in Text; a line whose address has no cache file
    // name makes no item.
    void AddURLs(const QStringList& Lines);

    int Count() const { return static_cast<int>(items_.size()); }
    const TDownloadItem& Item(int Index) const { return items_[Index]; }

    // "Start Download" over the selected items (indexes): each one with an
    // address that has not finished is queued as waiting, with its sizes,
    // status and attempts cleared; one not yet in the totals is added to
    // TotalItems and RemainingItems. False when nothing was selected.
    bool Queue(const QList<int>& Selected);
    // The first queued item in list order that waits; -1 when none.
    int NextWaiting() const;
    // Slot (chosen by the window: its fetcher is missing or idle) starts
    // fetching Item: the item downloads and ActiveCount grows.
    void Started(int Slot, int Item);
    // The item Slot was started for; -1 when none.
    int SlotItem(int Slot) const { return Slot >= 0 && Slot < kSlotCount ? slots_[Slot] : -1; }
    // A progress report of Slot's fetch.
    void Progress(int Slot, qint64 Received, qint64 Total, int ResponseCode, const QString& StatusText);
    // Slot's fetch ended with ResponseCode: the item finishes and counts as
    // done once, the slot is free. Answers the item, -1 when Slot was not
    // running one (a stale report).
    int Ended(int Slot, int ResponseCode, qint64 Total, const QString& StatusText, qint64 Tick);
    // The file of Item could not be written.
    void SaveFailed(int Item, const QString& Reason) { items_[Item].SaveFailure = Reason; }
    // "Stop Download": no transfer runs any more; items that were
    // downloading wait again, so the next start fetches them.
    void Stopped();

    // Texts of the Progress and Status columns (empty for items not queued).
    QString ProgressText(int Index) const;
    QString StatusColumnText(int Index) const;
    // The drawn bar of the Progress cell as a fraction from 0 to 1; -1 when
    // the cell shows none.
    double ProgressFraction(int Index) const;

    // Every item of the totals has ended (and there was one at least).
    bool AllDone() const { return TotalItems > 0 && DoneItems >= TotalItems; }

    int ActiveCount = 0;
    int TotalItems = 0;
    int RemainingItems = 0;
    int DoneItems = 0;
    qint64 BytesDone = 0;  // announced sizes of the ended transfers of the run

private:
    QList<TDownloadItem> items_;
    std::array<int, kSlotCount> slots_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// n from 0 to 1023: "n b"; then whole "kb", "MB", "GB" (1024 steps); empty
// for a negative n.
QString SizeToUnitText(qint64 Bytes);
// "Total bytes received:" of a run: the bytes and their rate per
// millisecond ("%d  %4.1fkbs").
QString ReceivedText(qint64 BytesDone, qint64 ElapsedMs);
// "Current Duration:" of a run ("%2.2d:%2.2d:%2.2d").
QString DurationText(qint64 ElapsedMs);
