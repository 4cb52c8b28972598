// The support feed account; see mail_support.h.
#include "sections/mail/engine/mail_support.h"

#include "foundation/support/support_service.h"
#include "platform/secrets/keyring.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_store.h"

#include <algorithm>

namespace mail {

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
        TVlmKeyringStore store;
        number = store.Read();
    } catch (const secrets::TKeyringUnavailable&) {
        return {};
    }
    if (!number || number->trimmed().isEmpty())
        return {};
    QByteArray bytes = VlmFieldBytes(*number);
    QByteArray encoded = UrlEncodeForm(bytes);
    const QString url = address + QStringLiteral("/regusers_vlm_rss.php?rt=") + QString::fromLatin1(encoded);
    std::fill(bytes.begin(), bytes.end(), '\0');
    std::fill(encoded.begin(), encoded.end(), '\0');
    number->fill(QLatin1Char('\0'));
    return url;
}

bool SupportFeedAvailable()
{
    QString url = SupportFeedUrl();
    const bool available = !url.isEmpty();
    url.fill(QLatin1Char('\0'));
    return available;
}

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

}  // namespace mail
