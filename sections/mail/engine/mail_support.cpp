// The support feed account; see mail_support.h.
#include "sections/mail/engine/mail_support.h"

#include "platform/support/support_service.h"
#include "platform/secrets/keyring.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_store.h"

#include "foundation/launch/web_request.h"
#include "platform/mime/mime_message.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace mail {

// A missing and a refused address look the same to callers, an empty text, because the refused
// flag is dropped here.
QString SupportServiceAddress()
{
    bool refused = false;
    return UsableServiceAddress(ReadServiceAddress(SupportSettingsFile()), refused);
}

QString SupportFeedUrl()
{
    const QString address = SupportServiceAddress();
    if (address.isEmpty())
        return {};
    std::optional<QString> number;
    try {
        // An unavailable keyring counts as having no number, so the feed is merely absent and the
        // check goes on. Other exceptions still reach the caller.
        TVlmKeyringStore store;
        number = store.Read();
    } catch (const secrets::TKeyringUnavailable&) {
        return {};
    }
    if (!number || number->trimmed().isEmpty())
        return {};
    // The number becomes bytes first, because the percent codes of form encoding stand for bytes
    // and not for QString's UTF-16 units.
    QByteArray bytes = VlmFieldBytes(*number);
    QByteArray encoded = UrlEncodeForm(bytes);
    const QString url = address + QStringLiteral("/regusers_vlm_rss.php?rt=") + QString::fromLatin1(encoded);
    // Overwrites the working copies of the number before their memory is freed. This must come
    // after url is built from them. The returned text still holds the number, so its user has to
    // overwrite it as SupportFeedAvailable does.
    std::fill(bytes.begin(), bytes.end(), '\0');
    std::fill(encoded.begin(), encoded.end(), '\0');
    number->fill(QLatin1Char('\0'));
    return url;
}

// Builds the full URL just to see whether there is one, so each call reads the settings file and,
// with a usable address, the keyring.
bool SupportFeedAvailable()
{
    QString url = SupportFeedUrl();
    const bool available = !url.isEmpty();
    url.fill(QLatin1Char('\0'));
    return available;
}

// The feed URL travels in POP3Host, so the account carries the registration number for as long as
// it lives. The caller owns the account.
std::unique_ptr<TMailAccItemData> SupportFeedAccount(Tdm& Module, const QString& FeedUrl)
{
    auto account = std::make_unique<TMailAccItemData>();
    account->id = kSupportAccountId;
    account->FolderId = SpecialMailFolderId(Module, kMailSupport);
    account->Active = true;
    account->ActiveSend = false;
    account->AccountOrder = 2;
    account->Name = QString::fromLatin1(kSupportAccountName);
    account->POP3Host = FeedUrl;
    account->KeepOnServer = true;
    account->SMTPport = 0;
    account->POP3port = 0;
    account->POP3login = false;
    return account;
}

// "Invoice" becomes "Re: Invoice", while "FW: RE: Invoice" stays as it is, since the mark is
// looked for anywhere and in any letter case.
TSupportReplyPreset SupportReplyPreset(const QByteArray& StoredBytes, const QString& RowSubject)
{
    TSupportReplyPreset preset;
    preset.Subject = RowSubject.contains(QLatin1String("Re:"), Qt::CaseInsensitive)
                         ? RowSubject
                         : QStringLiteral("Re: ") + RowSubject;
    if (StoredBytes.isEmpty())
        return preset;
    try {
        const MimeMessage message = MimeMessage::parse(StoredBytes, MimeMode::Decoded);
        // Set before the text is read, so the code survives when reading the parts throws.
        preset.AuthorCode = message.headers().value("X-AuthorName").trimmed();
        QString text;
        for (const MimePart& part : message.parts())
            if (part.kind == MimePartKind::Text) {
                text = part.text();
                break;
            }
        // Without a text part, or with an empty one, the first part of whatever kind supplies the
        // text.
        if (text.isEmpty() && !message.parts().isEmpty())
            text = message.parts().front().text();
        for (const char* removed : {"&amp;", "<br>", "<br />\r\n", "<br/>"})
            text.remove(QLatin1String(removed));
        preset.Message = text;
    } catch (const std::exception&) {
        // A message that cannot be read gives an empty text.
    }
    return preset;
}

// The "&" and "=" between fields are written plain and those inside values are encoded, so a
// message "a&b" goes out as "a%26b" and starts no new field.
QByteArray SupportReplyBody(const QString& AuthorCode, const QString& Subject, const QString& Message)
{
    return "velmacode=" + UrlEncodeForm(VlmFieldBytes(AuthorCode)) + "&vlmsubject=" +
           UrlEncodeForm(VlmFieldBytes(Subject)) + "&vlmessage=" + UrlEncodeForm(VlmFieldBytes(Message));
}

int PostSupportReply(const QString& ServiceAddress, const QByteArray& Body, QByteArray& Answer, int TimeoutMs)
{
    Answer.clear();
    bool refused = false;
    const QString address = UsableServiceAddress(ServiceAddress, refused);
    if (address.isEmpty())
        return 0;
    // Strict parsing makes a malformed address an invalid QUrl instead of a corrected one, and the
    // check below then looks at the exact URL to be posted to.
    const QUrl url(address + QStringLiteral("/send_r.php"), QUrl::StrictMode);
    if (!SupportAddressAllowed(url))
        return 0;
    QNetworkAccessManager manager;  // its cookie jar lives as long as this post
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Zentavo 3.1"));
    request.setSslConfiguration(VerifiedTlsConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(TimeoutMs);
    // Declared after manager, so the reply is deleted first. In the other order manager would
    // delete it as its child and the pointer would delete it again.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, Body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished sends no further signal, and the loop would then wait
    // without end.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt numbers connection, timeout, TLS and proxy errors below ContentAccessDenied, and these
    // count as no answer. A 404 or 500 lies at or above it, so its status and body are handed to
    // the caller.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        return 0;
    Answer = reply->readAll();
    return code.isValid() ? code.toInt() : 0;
}

}  // namespace mail
