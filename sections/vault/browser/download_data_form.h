// TDownloadDataForm ("Zentavo Downloading Data"): the small modal window
// through which a list of web addresses is fetched into the download cache,
// up to ten at a time (AsyncHttpFetcher, platform/webfetch), with counters,
// the elapsed time and a status per address. Its rules live in
// TDownloadList (download_list.h); the window shows them and runs the slots.
//
// The caller makes the window, sets AutoMode, passes its lines to AddURLs
// and runs it modally: with AutoMode every item is selected and started at
// once, and the window closes by itself with Accepted when every item has
// ended (the caller then loads what the cache holds); "&Close" and closing
// give Rejected, and so does a cache folder that cannot be made (at once).
// Only an answer from 200 to 299 writes its file, through a temporary file
// and a rename, and only inside the cache folder.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "sections/vault/browser/download_list.h"

#include <array>
#include <memory>

class AsyncHttpFetcher;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;
class TDownloadListModel;

class TDownloadDataForm : public TWinMagnetForm {
public:
    // The cache folder is made when missing; CacheFolder stays empty when
    // that fails.
    explicit TDownloadDataForm(QWidget* Owner = nullptr);
    // Stops the timer and drops every running fetch.
    ~TDownloadDataForm() override;

    // Set before showing: select every item and start, close with Accepted
    // when all have ended.
    bool AutoMode = false;
    // One item per line (see TDownloadList::AddURLs).
    void AddURLs(const QStringList& Lines);

    // The folder files are saved in ("downloadcache" of the data folder);
    // empty when it could not be made.
    QString CacheFolder() const { return cacheFolder_; }
    // The full path of the file saved last; empty before the first.
    QString LastFile() const { return lastFile_; }
    const TDownloadList& List() const { return list_; }
    // The fetcher of a slot; null until the slot was first used.
    AsyncHttpFetcher* Slot(int Index) const { return slots_[Index].get(); }

    // "&Start Download" over the selected items.
    void btnStartClick();
    // "&Stop Download": every fetch aborted; the items keep their states.
    void btnStopClick();

    QTreeView* vstDownloads = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* TotalItemsValue = nullptr;
    QLabel* DoneItemsValue = nullptr;
    QLabel* RemainingItemsValue = nullptr;
    QLabel* BytesValue = nullptr;
    QLabel* DurationValue = nullptr;
    QLabel* TimeRemainingValue = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void startNext();
    void downloadStatus(int SlotIndex);
    void downloadDone(int SlotIndex);
    void saveBody(int Item, const QByteArray& Body);
    void updateCounters();
    void timerTick();
    void abortAll();
    void repaintList();

    TDownloadList list_;
    TDownloadListModel* model_ = nullptr;
    std::array<std::unique_ptr<AsyncHttpFetcher>, TDownloadList::kSlotCount> slots_;
    QString cacheFolder_;
    QString lastFile_;
    qint64 startTick_ = 0;
    qint64 elapsedMs_ = 0;
    bool started_ = false;
};

// The download cache folder made when missing; empty when it cannot be.
QString MadeDownloadCacheFolder();

// What a run left, for the test tools: "ITEM <n> <url> <file name> <status
// text>" per item (n from 1), then "RESULT OK" when Result is Accepted, else
// "RESULT CANCEL".
QStringList DownloadRunReport(const TDownloadDataForm& Form, int Result);
