// Feed accounts as the receive thread checks them: the feed's download (on
// the thread, in memory, bounded in size, time and redirects, ended by the
// stop flag), the message each new item becomes and its unique id, and the
// test that tells the support feed from every other feed. The parsing is
// platform/feeds; storing goes through the main-thread steps as for POP3
// (mail_check.h).
#pragma once

#include "platform/feeds/feed_parser.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string>

namespace mail {

// The feed's address as it is fetched: blanks and control characters
// removed at both ends.
QString TrimFeedUrl(const QString& Url);

// The scheme and host of an address ("http://host"), what the progress
// shows of a feed; never the path or the query.
QString FeedUrlRoot(const QString& Url);

// A short name for a web address: the host's second label when the host
// has at least two dots, else the host up to its first dot; the characters
// . ; , ( ) { } " and \ removed; the address itself when nothing remains.
QString SiteNameFromURL(const QString& Url);

// The unique id of an item in the 8-bit pop3UIDL column: the first 127
// characters of its link, else of its GUID, else of its title, else of its
// description with its white space simplified. A text with
// characters outside Windows-1252 has them percent-encoded (UTF-8) first,
// so no two such links share an id; the rest stays as it is.
std::string FeedItemUid(const FeedItem& Item);

// The stored message of an item: the feed-item headers (X-FeedURL,
// X-ArticleLink, X-UIDL, X-Author..., X-Category, X-Enclosure...), its date
// the item's, its subject the title, From the author's address or else
// name, Content-Type text/html and its body the content or else the
// description.
QByteArray BuildFeedItemMessage(const FeedItem& Item, const QString& FeedUrl, const std::string& Uid);

// True when Url is the support feed: its scheme, host, port and path equal
// those of SupportFeedUrl (letter case of scheme and host ignored). A
// feed that merely holds the support feed's path is not it.
bool IsSupportFeedUrl(const QString& Url, const QString& SupportFeedUrl);

// The download of a feed.
struct TFeedFetchOptions {
    int TimeoutMs = 30000;           // connecting, and silence while reading
    qint64 MaxBytes = FeedLimits().maxBytes;
    int MaxRedirects = 3;            // followed; one more is an error
    bool SupportOnly = false;        // https, or http to this computer only
};
struct TFeedDownload {
    int Status = 0;       // the last answer's HTTP status; 0 without one
    QByteArray Body;      // the body of a 200 answer
    QString Url;          // the address that answered (after redirects)
    QString Error;        // why it failed (never the address); empty else
    bool Stopped = false; // the stop flag ended it
};
// GETs Url on the calling thread in an event loop of its own, through the
// system's proxy, certificates and host names verified, following at most
// MaxRedirects redirects and never one from https to http; checks Stop at
// least every 100 ms. Only http and https addresses are fetched (any other
// gives Status 0 and no error). A body past MaxBytes, too many redirects,
// a time-out and a failed connection give Error.
TFeedDownload DownloadFeed(const QString& Url, const std::atomic<bool>& Stop, const TFeedFetchOptions& Options = {});

}  // namespace mail
