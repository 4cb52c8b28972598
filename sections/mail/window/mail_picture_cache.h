// The rules of the preview's web pictures that need no window: which picture
// addresses are fetched, the name a fetched picture is cached under in the
// download cache, when a cached copy is still fresh, and the gate that
// decides whether a message's pictures may be fetched at all. The mail
// window (mails_form_pictures.cpp) and its download queue
// (mail_picture_downloads.h) follow them.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace mail {

// True for an address the preview fetches: "http://" or "https://" at its
// start (any letter case) and a host.
bool IsRemotePictureAddress(const QString& Url);

// The part after the last "/", "\" or ":" of an address.
QString ExtractUrlFileName(const QString& Url);

// The text without the characters / | \ < > ? * : and the double quote.
QString RemoveFileNameChars(const QString& Text);

// The cache file name of a picture address: the SHA-256 of the whole
// address in lower-case hexadecimal, then the extension of its last part
// (letters and digits only, lower-cased, at most five) when it has one. So
// two sites' "logo.png" never share a file. Empty when the last part of the
// address has nothing left once the forbidden characters are removed: such
// an address is never queued.
QString MakeCacheFileName(const QString& Url);

// A cached picture is fresh while it is younger than 0.1 day (2 hours 24
// minutes) at Now.
constexpr qint64 kFreshCacheSeconds = 8640;
bool CacheFileIsFresh(const QDateTime& Modified, const QDateTime& Now);

// Why a message's web pictures may be fetched, or None.
enum class TPictureGateReason { Always, Feed, Contact, Whitelist, None };

struct TPictureGateSettings {
    bool Always = false;       // GetMailerImagesAlways
    bool IfContact = false;    // GetMailerImagesIfContact
    bool IfWhitelist = false;  // GetMailerImagesIfWhitelist
};

// The gate, in its order: the setting Always; a feed item (MailType 2); a
// sender a contact holds, while IfContact is on; a whitelisted sender, while
// IfWhitelist is on. The lookups are asked only when their turn comes.
TPictureGateReason PictureGate(const TPictureGateSettings& Settings, int MailType,
                               const std::function<bool()>& SenderIsContact,
                               const std::function<bool()>& SenderIsWhitelisted);

// The warning shown in place of Count held-back pictures.
QString PictureWarningText(int Count);

}  // namespace mail
