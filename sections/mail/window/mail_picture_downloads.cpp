/*
 * Works through a list of picture addresses, up to ten at once, and stores each good answer in the
 * cache folder. A record is first held waiting, counted as remaining once started, then given to a
 * slot. The fetcher's final report either puts it back with a redirect's address or ends and
 * removes it, and then the slots are filled again. The slots point to records the list owns, so
 * list, pointers and counters must change together. A timer restarts a queue in which nothing
 * runs.
 */
#include "sections/mail/window/mail_picture_downloads.h"

#include "platform/webfetch/async_http_fetcher.h"
#include "sections/mail/window/mail_picture_cache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace mail {

namespace {

bool isRedirect(int Status)
{
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

}  // namespace

qint64 SteadyMilliseconds()
{
    // The clock starts at the first call, where elapsed may be 0; the added 1 keeps 0 free to mean
    // "not tried yet" in LastTry.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed() + 1;
}

TMailPictureDownloads::TMailPictureDownloads(QObject* Parent) : QObject(Parent)
{
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { Tick(); });
}

TMailPictureDownloads::~TMailPictureDownloads()
{
    // The fetchers' callbacks hold this, so running fetches are aborted before the members go.
    for (auto& slot : FDownloadSlots)
        if (slot)
            slot->Abort();
}

bool TMailPictureDownloads::TimerRunning() const { return Timer1->isActive(); }

void TMailPictureDownloads::Queue(const QStringList& Urls)
{
    // Checked once for the whole list: with exactly 1000 records held, a new list is still taken.
    if (int(FDownloads.size()) > kMaxRecords)
        return;
    for (QString url : Urls) {
        if (url.startsWith(QLatin1Char('*')))
            url.remove(0, 1);
        // Cut before the name and duplicate tests, so both see the address as it is stored.
        url = url.left(250);
        if (MakeCacheFileName(url).isEmpty())
            continue;
        // A picture already waiting or being fetched is not queued twice.
        if (std::any_of(FDownloads.begin(), FDownloads.end(),
                        [&url](const auto& held) { return held->QueuedURL == url; }))
            continue;
        // Each record has its own allocation, so a slot's pointer to it stays valid when the
        // vector grows or shrinks.
        auto record = std::make_unique<TDownloadsNodeData>();
        record->URL = record->QueuedURL = url;
        FDownloads.push_back(std::move(record));
    }
    FDownloadTotal = int(FDownloads.size());
    status();
}

void TMailPictureDownloads::Start()
{
    for (auto& record : FDownloads) {
        // A record being fetched still has Queued set, so a second Start neither resets it nor
        // counts it twice.
        if (record->State != 0 || record->URL.isEmpty() || record->Queued)
            continue;
        record->Queued = true;
        record->LastTry = 0;
        record->Tries = 0;
        record->ExpectedSize = record->BytesRead = 0;
        record->StatusText.clear();
        record->ResponseCode = -1;
        ++FDownloadsRemaining;
    }
    FDownloadTotal = int(FDownloads.size());
    for (int i = 0; i < kSlotCount; ++i)
        StartNextDownload();
    status();
}

void TMailPictureDownloads::StartNextDownload()
{
    if (FDownloadsRemaining <= 0)
        return;
    if (FActiveDownloads >= kSlotCount) {
        status();
        return;
    }
    const qint64 now = SteadyMilliseconds();
    TDownloadsNodeData* next = nullptr;
    // Searched from the back, so the pictures queued last come first. A redirected record must
    // wait a little: with a LastTry of 100 it is taken from 106 on.
    for (auto it = FDownloads.rbegin(); it != FDownloads.rend(); ++it) {
        TDownloadsNodeData* record = it->get();
        if (record->Queued && record->State == 0 && (record->LastTry == 0 || now - record->LastTry > 5)) {
            next = record;
            break;
        }
    }
    if (!next)
        return;
    int free = -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (!FDownloadSlots[size_t(i)] || !FDownloadSlots[size_t(i)]->Busy) {
            free = i;
            break;
        }
    if (free < 0) {
        status();
        return;
    }
    if (FActiveDownloads == 0) {
        FDownloadedBytes = 0;
        Timer1->start();
    }
    ++FActiveDownloads;
    auto& fetcher = FDownloadSlots[size_t(free)];
    if (!fetcher) {
        fetcher = std::make_unique<AsyncHttpFetcher>();
        fetcher->Slot = free;
        fetcher->MaxBodySize = kMaxPictureBytes;
        fetcher->OnDone = [this, free](AsyncHttpFetcher*, const QByteArray&) { downloadDone(free); };
        fetcher->OnStatus = [this, free](AsyncHttpFetcher*) { downloadProgress(free); };
    }
    SystemHttpProxy(next->URL, fetcher->ProxyHost, fetcher->ProxyPort);
    // Set before GetAsync, so the callbacks find the record from their first report on.
    FSlotRecords[size_t(free)] = next;
    next->State = 2;
    next->LastTry = now;
    fetcher->GetAsync(next->URL);
    status();
}

void TMailPictureDownloads::downloadProgress(int SlotIndex)
{
    AsyncHttpFetcher* fetcher = FDownloadSlots[size_t(SlotIndex)].get();
    TDownloadsNodeData* record = FSlotRecords[size_t(SlotIndex)];
    if (!fetcher || fetcher->Aborted || !record)
        return;
    record->ExpectedSize = fetcher->BytesTotal;
    record->BytesRead = fetcher->BytesReceived;
    record->StatusText = fetcher->StatusText;
    status();
}

void TMailPictureDownloads::downloadDone(int SlotIndex)
{
    AsyncHttpFetcher* fetcher = FDownloadSlots[size_t(SlotIndex)].get();
    TDownloadsNodeData* record = FSlotRecords[size_t(SlotIndex)];
    // Cleared first, so the slot can take another record. An aborted fetch then returns without
    // touching the counters, which Stop sets to 0 itself.
    FSlotRecords[size_t(SlotIndex)] = nullptr;
    if (!fetcher || fetcher->Aborted || !record)
        return;
    FActiveDownloads = std::max(0, FActiveDownloads - 1);
    const int code = fetcher->ResponseCode;
    record->ResponseCode = code;
    record->StatusText = fetcher->StatusText;
    record->ExpectedSize = fetcher->BytesTotal;
    record->BytesRead = fetcher->BytesReceived;
    FDownloadedBytes += fetcher->BytesTotal;
    const QString target = fetcher->RedirectURL;
    const bool downgrade = record->URL.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) &&
                           !target.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    // Tries of 0, 1 and 2 allow another hop; a fourth redirect ends as a failed picture, since its
    // code is not 2xx. A step from https to http ends the same way.
    if (isRedirect(code) && !target.isEmpty() && !downgrade && record->Tries < kMaxRedirects &&
        IsRemotePictureAddress(target)) {
        // QueuedURL keeps the first address and with it the cache name. The remaining count is
        // left alone, because the record has not ended.
        record->URL = target.left(250);
        ++record->Tries;
        record->State = 0;
        record->Queued = true;
        record->LastTry = SteadyMilliseconds();
    } else {
        const bool picture = code >= 200 && code <= 299 && !fetcher->Data.isEmpty();
        // The file is written before finish runs. finish destroys the record, so it must not be
        // used after this.
        finish(record, picture && writeCacheFile(record->QueuedURL, fetcher->Data));
    }
    status();
    for (int i = 0; i < kSlotCount; ++i)
        StartNextDownload();
}

void TMailPictureDownloads::finish(TDownloadsNodeData* Record, bool Written)
{
    FDownloadsRemaining = std::max(0, FDownloadsRemaining - 1);
    ++FDownloadsDone;
    // Copied, because the erase below destroys the record and OnPicture still needs the address.
    const QString url = Record->QueuedURL;
    Record->State = 1;
    Record->Queued = false;
    const auto found = std::find_if(FDownloads.begin(), FDownloads.end(),
                                    [Record](const auto& held) { return held.get() == Record; });
    if (found != FDownloads.end())
        FDownloads.erase(found);
    FDownloadTotal = int(FDownloads.size());
    // Records queued but not yet started are not counted here, so the list may still hold some
    // when the timer stops.
    if (FDownloadsRemaining == 0) {
        Timer1->stop();
        FBlinkOn = false;
    }
    // Called last, so the handler meets a list and counters that are already up to date.
    if (OnPicture)
        OnPicture(url, !Written);
}

bool TMailPictureDownloads::writeCacheFile(const QString& Url, const QByteArray& Data) const
{
    const QString name = MakeCacheFileName(Url);
    if (CacheFolder.isEmpty() || name.isEmpty() || !QDir().mkpath(CacheFolder))
        return false;
    // Written whole or not at all: a half-written picture never shows.
    QSaveFile file(QDir(CacheFolder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(Data) != Data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void TMailPictureDownloads::Stop()
{
    Timer1->stop();
    for (int i = 0; i < kSlotCount; ++i) {
        if (FDownloadSlots[size_t(i)])
            FDownloadSlots[size_t(i)]->Abort();
        // The pointers are cleared before the records they point to are destroyed; the fetchers
        // stay for later use.
        FSlotRecords[size_t(i)] = nullptr;
    }
    FDownloads.clear();
    FActiveDownloads = FDownloadTotal = FDownloadsRemaining = FDownloadsDone = 0;
    FBlinkOn = false;
    status();
}

void TMailPictureDownloads::Tick()
{
    // Needed when the last running fetch was redirected and its record was still too recent to
    // start again in downloadDone: no other fetch is left to call StartNextDownload.
    if (FActiveDownloads == 0 && FDownloadsRemaining > 0)
        StartNextDownload();
    FBlinkOn = FDownloadsRemaining > 0 && !FBlinkOn;
    if (FDownloadsRemaining == 0)
        Timer1->stop();
    status();
}

void TMailPictureDownloads::status()
{
    if (OnStatus)
        OnStatus();
}

}  // namespace mail
