// The support service's shared pieces; see support_service.h.
#include "platform/support/support_service.h"

#include "crypto/engine/secure_buffer.h"
#include "base/codepage/codepage.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "foundation/folders/folders.h"
#include "platform/secrets/keyring.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Apart from the name localhost, only a literal IP address can pass. QHostAddress does not look
// names up, so any other host name gives a null address and counts as remote.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

QByteArray UrlEncodeForm(const QByteArray& Text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    // Each byte grows to three at most, so the buffer never has to be enlarged.
    encoded.reserve(Text.size() * 3);
    for (const char c : Text) {
        // A plain char may be signed, and a byte above 0x7F would then give a negative index into
        // hex. As unsigned, 0xE9 splits into 14 and 9 and becomes "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            encoded += '+';
        else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                 byte == '*' || byte == '-' || byte == '.' || byte == '=' || byte == '@' || byte == '_')
            encoded += c;
        else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

QByteArray VlmFieldBytes(const QString& Text)
{
    QString text = TrimBlanks(Text);
    // The CR LF alternative has to come first; otherwise an existing pair would be matched as two
    // breaks and doubled.
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("\r\n"));
    const std::string bytes = utf16ToAnsi(text.toStdU16String());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool SupportAddressAllowed(const QUrl& Url)
{
    if (!Url.isValid() || Url.host().isEmpty())
        return false;
    const QString scheme = Url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(Url.host()));
}

QString UsableServiceAddress(const QString& Address, bool& Refused)
{
    // Set before the early returns, so a text of blanks or slashes alone counts as missing, not as
    // refused.
    Refused = false;
    QString address = Address.trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    if (address.isEmpty())
        return {};
    // Strict parsing does not repair a malformed address; it becomes invalid and is refused.
    if (!SupportAddressAllowed(QUrl(address, QUrl::StrictMode))) {
        Refused = true;
        return {};
    }
    return address;
}

QString SupportSettingsFile()
{
    return SettingsFile(QStringLiteral("VLM_Settings.ini"));
}

QString ReadServiceAddress(const QString& SettingsFile)
{
    TvelmRegistry registry(SettingsFile);
    if (!registry.OpenKey(QStringLiteral("VLM"), false) || !registry.KeyExists(QStringLiteral("VLM")))
        return {};
    return registry.ReadString(QStringLiteral("ServiceAddress"));
}

std::optional<QString> TVlmKeyringStore::Read()
{
    const std::optional<ruv::TSecureBuffer> secret = secrets::KeyringRead(kVlmSecretName);
    if (!secret)
        return std::nullopt;
    // The length is passed along, so the conversion does not depend on a closing zero byte.
    return QString::fromUtf8(reinterpret_cast<const char*>(secret->data()), static_cast<qsizetype>(secret->size()));
}

void TVlmKeyringStore::Store(const QString& RegNum)
{
    QByteArray bytes = RegNum.toUtf8();
    const ruv::TSecureBuffer secret(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Overwrites the temporary UTF-8 copy. This must follow the construction of secret, or zeros
    // would be stored; the caller's RegNum stays as it is.
    std::fill(bytes.begin(), bytes.end(), '\0');
    secrets::KeyringStore(kVlmSecretName, secret, "Sendora registration number");
}

void TVlmKeyringStore::Delete()
{
    secrets::KeyringDelete(kVlmSecretName);
}
