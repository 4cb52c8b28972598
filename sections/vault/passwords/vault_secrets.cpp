// The vault's secrets at rest (see vault_secrets.h).
#include "sections/vault/passwords/vault_secrets.h"

#include "app/users/password_forms.h"
#include "crypto/components/base64.h"
#include "crypto/engine/os_random.h"
#include "data/front/velm_db.h"
#include "data/schema/open/schema_open.h"
#include "platform/secrets/keyring.h"
#include "platform/secrets/protector.h"

#include <openssl/evp.h>

#include <charconv>
#include <memory>
#include <optional>

namespace vault {

namespace {

// Enciphers secret texts under one random key per database. That key is stored only wrapped, for
// the user's keyring and under the lock password, and TVaultKeyChain creates, opens and rewraps
// it. VaultEncipher and VaultDecipher get the chain from VaultKeysFor and open it by keyring; the
// lock password comes in through OpenWithPassword. One chain is held for the whole process, and
// the open key lives as long as that chain. No new key is made while a kept wrap does not open,
// because the items under the old key would be lost.
constexpr char kWrapMethod[] = "pbkdf2-sha256";

QString readValue(TVelmDB& Db, const char* Key)
{
    QString value;
    schema::ReadDBValue(Db, 1, QString::fromLatin1(Key), value);
    return value;
}

bool writeValue(TVelmDB& Db, const char* Key, const QString& Value)
{
    return schema::WriteDBValue(Db, QString::fromLatin1(Key), Value);
}

std::string encodeUnpadded(const std::string& Bytes)
{
    // The padding holds no data and only takes room: 16 bytes give 22 characters instead of 24.
    std::string text = ciphers::EncodeBase64String(Bytes);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

std::optional<std::string> decodeUnpadded(std::string Text)
{
    // The sign '=' is refused too, so only the unpadded form is accepted.
    for (char c : Text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return std::nullopt;
    // 22 characters get (4 - 2) % 4 = 2 signs. For 24 the inner part gives 4, which the outer
    // modulo turns into 0.
    Text.append((4 - Text.size() % 4) % 4, '=');
    return ciphers::DecodeBase64String(Text);
}

ruv::TSecureBuffer deriveKey(const ruv::TSecretText& Password, const std::string& Salt, int Rounds)
{
    ruv::TSecureBuffer key(kVaultKeySize);
    // The same password, salt and rounds give the same key again, which is why a wrap carries its
    // salt and rounds. A failure throws a type that openPasswordWrap does not catch, so it is not
    // taken for a wrong password.
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(Password.data()), int(Password.size()),
                          reinterpret_cast<const unsigned char*>(Salt.data()), int(Salt.size()), Rounds, EVP_sha256(),
                          int(key.size()), key.data()) != 1)
        throw std::runtime_error("The vault key could not be derived.");
    return key;
}

// Raw key bytes, not readable text. The length goes along, so a zero byte does not cut the key
// short.
ruv::TSecretText keyText(const ruv::TSecureBuffer& Key)
{
    return ruv::TSecretText(std::string_view(reinterpret_cast<const char*>(Key.data()), Key.size()));
}

// The key from its protected form, or nothing when it does not open.
std::optional<ruv::TSecureBuffer> keyOf(const ruv::TSecretText& Opened)
{
    // Whatever opened must be exactly a key long; other sizes count as not opened.
    if (Opened.size() != kVaultKeySize)
        return std::nullopt;
    return ruv::TSecureBuffer(Opened.data(), Opened.size());
}

std::string passwordWrap(const ruv::TSecureBuffer& Key, const ruv::TSecretText& Password)
{
    std::string salt(users::kHashSaltSize, '\0');
    // A fresh salt makes the wrapping key differ each time, even for the same password.
    ruv::OsRandomBytes(salt.data(), salt.size());
    const int rounds = users::kHashIterations;
    const ruv::TSecureBuffer wrapping = deriveKey(Password, salt, rounds);
    // The protector's form without its mark: the whole text fits the
    // 128 characters of a dbBoss value.
    const std::string sealed = secrets::ProtectSecretWithKey(wrapping, keyText(Key), kKeyPurpose);
    // The rounds are written into the wrap, so wraps made earlier still open after kHashIterations
    // changes.
    return std::string(kWrapMethod) + "$" + std::to_string(rounds) + "$" + encodeUnpadded(salt) + "$" +
           sealed.substr(secrets::kProtectedMark.size());
}

std::optional<ruv::TSecureBuffer> openPasswordWrap(const std::string& Wrap, const ruv::TSecretText& Password)
{
    // method $ rounds $ salt $ protected form
    const size_t a = Wrap.find('$');
    // A missing sign is passed along as npos, so testing c covers all three. In
    // pbkdf2-sha256$9$abc$xyz they stand at 13, 15 and 19, and the salt is the three characters
    // from 16.
    const size_t b = a == std::string::npos ? a : Wrap.find('$', a + 1);
    const size_t c = b == std::string::npos ? b : Wrap.find('$', b + 1);
    if (c == std::string::npos || Wrap.compare(0, a, kWrapMethod) != 0)
        return std::nullopt;
    int rounds = 0;
    const char* first = Wrap.data() + a + 1;
    const char* last = Wrap.data() + b;
    // Comparing with last refuses trailing text such as 9x. An empty field or a number too large
    // for int leaves rounds at 0, which the lower limit refuses; the upper one bounds the time a
    // derivation can take.
    if (std::from_chars(first, last, rounds).ptr != last || rounds < 1 || rounds > users::kMaxHashIterations)
        return std::nullopt;
    const std::optional<std::string> salt = decodeUnpadded(Wrap.substr(b + 1, c - b - 1));
    if (!salt || salt->empty())
        return std::nullopt;
    try {
        const ruv::TSecureBuffer wrapping = deriveKey(Password, *salt, rounds);
        const std::string sealed = std::string(secrets::kProtectedMark) + Wrap.substr(c + 1);
        return keyOf(secrets::UnprotectSecretWithKey(wrapping, sealed, kKeyPurpose));
    } catch (const secrets::TSecretUnreadable&) {
        // A wrong password ends here and looks the same to the caller as a malformed wrap.
        return std::nullopt;
    }
}

// The chain in use and the database it belongs to. FileName joins the database name and its file
// name, so the same TVelmDB object opened on another file is noticed.
struct THeld {
    TVelmDB* Db = nullptr;
    QString FileName;
    std::unique_ptr<TVaultKeyChain> Chain;
};

THeld& held()
{
    static THeld chain;
    return chain;
}

}  // namespace

TVaultSecretNotStored::TVaultSecretNotStored() : std::runtime_error(kVaultNotStoredMessage) {}
TVaultSecretNotStored::TVaultSecretNotStored(const char* Message) : std::runtime_error(Message) {}

const QStringList& VaultSecretColumns()
{
    static const QStringList columns{QStringLiteral("UserName"), QStringLiteral("Password"),
                                     QStringLiteral("Password2"), QStringLiteral("Field01"),
                                     QStringLiteral("Field02"),  QStringLiteral("Field03"),
                                     QStringLiteral("Field04"),  QStringLiteral("Field05"),
                                     QStringLiteral("Field06"),  QStringLiteral("Notes"),
                                     QStringLiteral("Comments")};
    return columns;
}

bool IsVaultSecretColumn(const QString& Column) { return VaultSecretColumns().contains(Column, Qt::CaseInsensitive); }

// Answers NoKey only when neither wrap is kept, the one case in which a caller may make a key. A
// password wrap alone gives NotOpened: a key exists and waits for the lock password.
TKeyOpen TVaultKeyChain::OpenWithKeyring()
{
    if (HasKey())
        return TKeyOpen::Opened;
    const QString wrap = readValue(FDb, kKeyringWrapKey);
    if (wrap.isEmpty())
        return readValue(FDb, kPasswordWrapKey).isEmpty() ? TKeyOpen::NoKey : TKeyOpen::NotOpened;
    try {
        std::optional<ruv::TSecureBuffer> key = keyOf(secrets::UnprotectSecret(wrap.toStdString(), kKeyPurpose));
        if (!key)
            return TKeyOpen::NotOpened;
        FKey = std::move(*key);
        return TKeyOpen::Opened;
    } catch (const secrets::TSecretUnreadable& e) {
        // Keeps a keyring that could not be asked apart from one that cannot open this wrap, since
        // KeyNotHeldMessage words the two differently.
        return e.keyringUnavailable() ? TKeyOpen::NoKeyring : TKeyOpen::NotOpened;
    } catch (const secrets::TKeyringUnavailable&) {
        return TKeyOpen::NoKeyring;
    }
}

// False means that the keyring or the database refused the wrap. FKey is left as it is:
// CreateForKeyring then drops it, OpenWithPassword carries on with it.
bool TVaultKeyChain::wrapForKeyring()
{
    try {
        return writeValue(FDb, kKeyringWrapKey,
                          QString::fromStdString(secrets::ProtectSecret(keyText(FKey), kKeyPurpose)));
    } catch (const secrets::TSecretNotStored&) {
        return false;
    } catch (const secrets::TKeyringUnavailable&) {
        return false;
    }
}

bool TVaultKeyChain::CreateForKeyring()
{
    if (HasKey())
        return true;
    if (!readValue(FDb, kKeyringWrapKey).isEmpty() || !readValue(FDb, kPasswordWrapKey).isEmpty())
        return false;  // a key is kept: never replace it
    FKey.Reset(kVaultKeySize);
    ruv::OsRandomBytes(FKey.data(), FKey.size());
    if (!wrapForKeyring()) {
        // An unwrapped key would be gone with the program, and with it all that was enciphered
        // under it, so it must not stay open.
        FKey.Clear();
        return false;
    }
    return true;
}

bool TVaultKeyChain::OpenWithPassword(const ruv::TSecretText& Password)
{
    const QString wrap = readValue(FDb, kPasswordWrapKey);
    if (!wrap.isEmpty()) {
        std::optional<ruv::TSecureBuffer> key = openPasswordWrap(wrap.toStdString(), Password);
        if (!key)
            return false;
        // Read before the next line fills FKey; the keyring wrap is looked at only when this call
        // opened a closed chain.
        const bool hadKey = HasKey();
        FKey = std::move(*key);
        // A copy from another computer or user opens for this keyring from now on.
        if (!hadKey && OpenWithKeyringCheck() != TKeyOpen::Opened)
            wrapForKeyring();
        return true;
    }
    // A lock password without a wrap yet (set before the key existed, or an
    // older database): the key the keyring opens, else a new one.
    const TKeyOpen opened = OpenWithKeyring();
    // The password wrap was found empty above, so both cases mean a keyring wrap whose key cannot
    // be had now. A new key beside it could not read the items.
    if (opened == TKeyOpen::NotOpened || (opened == TKeyOpen::NoKeyring && !readValue(FDb, kKeyringWrapKey).isEmpty()))
        return false;
    if (!HasKey()) {
        FKey.Reset(kVaultKeySize);
        ruv::OsRandomBytes(FKey.data(), FKey.size());
        // The result may be ignored: the password wrap written next keeps the key as well.
        wrapForKeyring();
    }
    return writeValue(FDb, kPasswordWrapKey, QString::fromStdString(passwordWrap(FKey, Password)));
}

// Compares and changes nothing. OpenWithKeyring would not do here, as it answers Opened at once
// when a key is held. A wrap holding a different key counts as NotOpened, and OpenWithPassword
// then replaces it.
TKeyOpen TVaultKeyChain::OpenWithKeyringCheck()
{
    const QString wrap = readValue(FDb, kKeyringWrapKey);
    if (wrap.isEmpty())
        return TKeyOpen::NoKey;
    try {
        std::optional<ruv::TSecureBuffer> key = keyOf(secrets::UnprotectSecret(wrap.toStdString(), kKeyPurpose));
        return key && key->size() == FKey.size() && std::equal(key->data(), key->data() + key->size(), FKey.data())
                   ? TKeyOpen::Opened
                   : TKeyOpen::NotOpened;
    } catch (const secrets::TSecretUnreadable& e) {
        return e.keyringUnavailable() ? TKeyOpen::NoKeyring : TKeyOpen::NotOpened;
    } catch (const secrets::TKeyringUnavailable&) {
        return TKeyOpen::NoKeyring;
    }
}

// Needs an open key, and leaves both the key and the items as they are. An empty password stores
// an empty wrap, which the other methods read as none.
bool TVaultKeyChain::RewrapForPassword(const ruv::TSecretText& NewPassword)
{
    if (!HasKey())
        return false;
    if (NewPassword.empty())
        return writeValue(FDb, kPasswordWrapKey, QString());
    return writeValue(FDb, kPasswordWrapKey, QString::fromStdString(passwordWrap(FKey, NewPassword)));
}

TVaultKeyChain& VaultKeysFor(TVelmDB& Db)
{
    THeld& h = held();
    const QString name = QString::fromStdString(Db.DatabaseName() + "\n" + Db.GetDatabaseFileName());
    // Another object, another file or a closed connection each start a chain without a key. The
    // old chain is destroyed, so fetch the reference anew instead of keeping it.
    if (!h.Chain || h.Db != &Db || h.FileName != name || !Db.GetConnected()) {
        h.Chain = std::make_unique<TVaultKeyChain>(Db);
        h.Db = &Db;
        h.FileName = name;
    }
    return *h.Chain;
}

void ForgetVaultKeys()
{
    THeld& h = held();
    h.Chain.reset();
    h.Db = nullptr;
    h.FileName.clear();
}

ruv::TSecretText SecretOf(const QString& Text)
{
    QByteArray bytes = Text.toUtf8();
    ruv::TSecretText secret(std::string_view(bytes.constData(), size_t(bytes.size())));
    // Overwrites the UTF-8 copy made here; Text itself is the caller's to wipe.
    bytes.fill('\0');
    return secret;
}

void WipeText(QString& Text)
{
    // Filling a shared QString would detach it first and overwrite only the new copy. Text that is
    // still shared is therefore just let go, not overwritten.
    if (!Text.isEmpty() && Text.isDetached())
        Text.fill(QChar(u'\0'));
    Text = QString();
}

QString EncipherWithKey(const ruv::TSecureBuffer& Key, const QString& Plain, const std::string& Purpose)
{
    if (Plain.isEmpty())
        return QString();
    return QString::fromStdString(secrets::ProtectSecretWithKey(Key, SecretOf(Plain), Purpose));
}

QString DecipherWithKey(const ruv::TSecureBuffer& Key, const QString& Stored, const std::string& Purpose,
                        bool* Unreadable)
{
    if (Unreadable)
        *Unreadable = false;
    const std::string stored = Stored.toStdString();
    // The mark alone decides: a value without it is taken as plain and returned unchanged, with
    // Unreadable false.
    if (!secrets::IsProtectedSecret(stored))
        return Stored;
    try {
        const ruv::TSecretText plain = secrets::UnprotectSecretWithKey(Key, stored, Purpose);
        return QString::fromUtf8(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size()));
    } catch (const secrets::TSecretUnreadable&) {
        if (Unreadable)
            *Unreadable = true;
        return QString();
    }
}

QString VaultEncipherWithKey(const ruv::TSecureBuffer& Key, const QString& Plain, const QString& Column)
{
    // The column is part of the purpose, so a value moved to another column does not open there.
    // Pass the same spelling when reading back.
    return EncipherWithKey(Key, Plain, "Vault." + Column.toStdString());
}

QString VaultDecipherWithKey(const ruv::TSecureBuffer& Key, const QString& Stored, const QString& Column,
                             bool* Unreadable)
{
    return DecipherWithKey(Key, Stored, "Vault." + Column.toStdString(), Unreadable);
}

const char* KeyNotHeldMessage(TVelmDB& Db, TKeyOpen Opened)
{
    // A key kept only under the lock password also answers NotOpened, but has no keyring wrap and
    // so gets the not-stored text.
    return Opened == TKeyOpen::NotOpened && !readValue(Db, kKeyringWrapKey).isEmpty() ? kVaultForeignKeyMessage
                                                                                      : kVaultNotStoredMessage;
}

QString DatabaseKeyEncipher(TVelmDB& Db, const QString& Plain, const std::string& Purpose)
{
    // Returns before the chain is touched, so an empty field neither creates a key nor throws.
    if (Plain.isEmpty())
        return QString();
    TVaultKeyChain& keys = VaultKeysFor(Db);
    const TKeyOpen opened = keys.OpenWithKeyring();
    // The first secret of a database makes its key here. If that fails HasKey stays false, and the
    // throw below keeps the text from being stored at all.
    if (opened == TKeyOpen::NoKey)
        keys.CreateForKeyring();
    // A key kept for another keyring is never replaced: the items already
    // stored under it would be lost.
    if (!keys.HasKey())
        throw TVaultSecretNotStored(KeyNotHeldMessage(Db, opened));
    return EncipherWithKey(keys.Key(), Plain, Purpose);
}

QString DatabaseKeyDecipher(TVelmDB& Db, const QString& Stored, const std::string& Purpose, bool* Unreadable)
{
    if (Unreadable)
        *Unreadable = false;
    // Plain values leave before a key is asked for, so they read without a keyring too.
    if (!secrets::IsProtectedSecret(Stored.toStdString()))
        return Stored;
    TVaultKeyChain& keys = VaultKeysFor(Db);
    if (keys.OpenWithKeyring() != TKeyOpen::Opened) {
        if (Unreadable)
            *Unreadable = true;
        return QString();
    }
    return DecipherWithKey(keys.Key(), Stored, Purpose, Unreadable);
}

QString VaultEncipher(TVelmDB& Db, const QString& Plain, const QString& Column)
{
    return DatabaseKeyEncipher(Db, Plain, "Vault." + Column.toStdString());
}

QString VaultDecipher(TVelmDB& Db, const QString& Stored, const QString& Column, bool* Unreadable)
{
    return DatabaseKeyDecipher(Db, Stored, "Vault." + Column.toStdString(), Unreadable);
}

QString KeyringWrapFingerprint(TVelmDB& Db)
{
    const QByteArray wrap = readValue(Db, kKeyringWrapKey).toUtf8();
    if (wrap.isEmpty())
        return QString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(wrap.constData(), size_t(wrap.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        return QString();
    // The first 8 of the 32 digest bytes give 16 hex digits. They identify the wrap as stored, not
    // the key; an empty result means no wrap or a failed digest.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 8).toHex());
}

}  // namespace vault
