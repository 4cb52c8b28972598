// The support feed as a mail account: the pseudo account (id -99, the VLM
// folder, "Velm Vantline Messaging") that a check appends when the user lets
// support messages in, built from the service address Sendora keeps and the
// registration number in the keyring (platform/support). Without a usable
// address or a number there is no support feed: it takes no part in checks
// and its menu items are disabled.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class Tdm;

namespace mail {

struct TMailAccItemData;

inline constexpr int kSupportAccountId = -99;
inline constexpr const char* kSupportAccountName = "Velm Vantline Messaging";

// The usable service address (https, or http to this computer) of
// Sendora's settings file, without trailing "/"; empty when none.
QString SupportServiceAddress();
// The support feed's address: the service address, "/regusers_vlm_rss.php?rt="
// and the form-encoded registration number; empty without either. Holds a
// credential: never shown, logged or written.
QString SupportFeedUrl();
// True when a support feed can be fetched (a usable address and a number).
bool SupportFeedAvailable();

// The pseudo account of the support feed for FeedUrl.
std::unique_ptr<TMailAccItemData> SupportFeedAccount(Tdm& Module, const QString& FeedUrl);

// The answer to a support message: the window's preset from the stored
// item, the request's body and its post.
struct TSupportReplyPreset {
    QString AuthorCode;  // the item's "X-AuthorName"
    QString Subject;     // the row's subject, "Re: " in front unless it holds "Re:"
    QString Message;     // the item's text without "&amp;", "<br>", "<br />" CR LF and "<br/>"
};
TSupportReplyPreset SupportReplyPreset(const QByteArray& StoredBytes, const QString& RowSubject);

// "velmacode=", "&vlmsubject=", "&vlmessage=" with each value's Windows-1252
// bytes form-encoded (the message trimmed of blanks and control characters).
QByteArray SupportReplyBody(const QString& AuthorCode, const QString& Subject, const QString& Message);

// Posts Body to ServiceAddress + "/send_r.php" (form content type, user
// agent "Zentavo 3.1", cookies, redirects never from https to http, no
// proxy, TimeoutMs of silence at most), waiting in a local loop that lets no
// user input through. The HTTP status (0 without an answer); the answer's
// body goes to Answer. Only a usable service address is contacted.
int PostSupportReply(const QString& ServiceAddress, const QByteArray& Body, QByteArray& Answer,
                     int TimeoutMs = 5000);

}  // namespace mail
