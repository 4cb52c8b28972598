// TMailPictureDownloads: the mail window's queue of web pictures to fetch
// into the download cache, and the ten fetchers that work it off. The
// preview queues the addresses of the message it shows (Queue), "Start
// Download and Show Images" starts the waiting ones (Start), and each
// fetched picture is written into the cache folder under MakeCacheFileName
// of the address it was queued with; OnPicture then tells the window to
// show it (or, Failed, its placeholder). Records of earlier messages stay
// until they end or Stop. Everything runs on the main thread; the fetchers
// (platform/webfetch) report there.
//
// Every final answer ends its record and lowers the remaining count: a 2xx
// body is a picture, anything else (no answer, 3xx without a redirect to
// follow, 4xx, 5xx, a body over MaxPictureBytes) a failed picture. Redirects
// (301, 302, 303, 307, 308) are followed up to three times and never from
// https to http.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AsyncHttpFetcher;
class QTimer;

namespace mail {

// One picture to fetch, its fields in the order of the window's records.
struct TDownloadsNodeData {
    bool Queued = false;   // waiting to be fetched
    QString URL;           // the address fetched next (a redirect's target)
    QString QueuedURL;     // the address as first queued: its cache name
    QString Referrer;      // not read
    int Reserved1 = 0, Reserved2 = 0;
    int State = 0;         // 0 waiting, 2 being fetched, 1 finished
    QString StatusText;
    qint64 ExpectedSize = 0, BytesRead = 0;
    qint64 LastTry = 0;    // milliseconds of a steady clock
    int Tries = 0;         // redirects followed
    int ResponseCode = -1;
    int Reserved3 = 0;
};

class TMailPictureDownloads : public QObject {
public:
    static constexpr int kSlotCount = 10;
    static constexpr int kMaxRecords = 1000;
    static constexpr int kMaxRedirects = 3;
    static constexpr qint64 kMaxPictureBytes = 20ll * 1024 * 1024;

    explicit TMailPictureDownloads(QObject* Parent = nullptr);
    // Every running fetch is dropped; nothing more is reported.
    ~TMailPictureDownloads() override;

    // The folder fetched pictures are written to (made when missing).
    QString CacheFolder;
    // A picture queued as Url has been written to the cache (Failed false)
    // or has failed for good (Failed true).
    std::function<void(const QString& Url, bool Failed)> OnPicture;
    // The counters or the blinking of "Stop" changed.
    std::function<void()> OnStatus;

    // Adds a waiting record for each address (a leading "*" removed, cut to
    // 250 characters) whose cache name is not empty and that no record holds
    // yet; nothing at all while more than kMaxRecords records are held.
    void Queue(const QStringList& Urls);
    // "Start Download and Show Images": every waiting record is queued
    // afresh and counted, then as many fetches start as slots are free.
    void Start();
    // Starts one more fetch when a slot is free and a queued record waits.
    void StartNextDownload();
    // "Stop": every fetch aborted, every record dropped, the counters 0.
    void Stop();
    // The 250 ms timer's tick (tests may call it): restarts the queue when
    // nothing runs but some remain, and blinks "Stop".
    void Tick();

    int Active() const { return FActiveDownloads; }
    int Total() const { return FDownloadTotal; }
    int Remaining() const { return FDownloadsRemaining; }
    int Done() const { return FDownloadsDone; }
    qint64 DownloadedBytes() const { return FDownloadedBytes; }
    int RecordCount() const { return int(FDownloads.size()); }
    // "Start" is enabled: nothing is fetched and a record is held.
    bool CanStart() const { return FActiveDownloads == 0 && !FDownloads.empty(); }
    // "Stop" shows its blinking image now (only while some remain).
    bool StopBlinkOn() const { return FBlinkOn; }
    bool TimerRunning() const;
    // The fetcher of a slot; null until the slot was first used.
    AsyncHttpFetcher* Slot(int Index) const { return FDownloadSlots[size_t(Index)].get(); }

private:
    void downloadDone(int SlotIndex);
    void downloadProgress(int SlotIndex);
    // The record's end: counted, its picture reported, the record removed.
    void finish(TDownloadsNodeData* Record, bool Written);
    bool writeCacheFile(const QString& Url, const QByteArray& Data) const;
    void status();

    std::vector<std::unique_ptr<TDownloadsNodeData>> FDownloads;
    std::array<std::unique_ptr<AsyncHttpFetcher>, kSlotCount> FDownloadSlots;
    std::array<TDownloadsNodeData*, kSlotCount> FSlotRecords{};
    int FActiveDownloads = 0, FDownloadTotal = 0, FDownloadsRemaining = 0, FDownloadsDone = 0;
    qint64 FDownloadedBytes = 0;
    bool FBlinkOn = false;
    QTimer* Timer1 = nullptr;
};

// Milliseconds of a steady clock (the records' LastTry).
qint64 SteadyMilliseconds();

}  // namespace mail
