// The vault's lock password (see vault_lock_password.h).
#include "sections/vault/passwords/vault_lock_password.h"

#include "app/users/password_forms.h"
#include "data/front/velm_db.h"
#include "data/schema/open/schema_open.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <openssl/crypto.h>

namespace vault {

namespace {

QString storedValue(TVelmDB& Db)
{
    QString value;
    schema::ReadDBValue(Db, 1, QString::fromLatin1(kLockPasswordKey), value);
    return value;
}

bool plainMatches(const QString& Stored, const QString& Typed)
{
    const ruv::TSecretText a = SecretOf(Stored);
    const ruv::TSecretText b = SecretOf(Typed);
    return a.size() == b.size() && (a.size() == 0 || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace

bool HasVaultPassword(TVelmDB& Db) { return !storedValue(Db).isEmpty(); }

bool VerifyVaultPassword(TVelmDB& Db, const QString& Typed)
{
    QString stored = storedValue(Db);
    if (stored.isEmpty())
        return Typed.isEmpty();
    const std::string form = stored.toStdString();
    const ruv::TSecretText typed = SecretOf(Typed);
    bool match = false;
    if (users::IsHashedPassword(form)) {
        match = users::CheckHashedPassword(typed, form);
    } else {
        match = plainMatches(stored, Typed);
        WipeText(stored);
        if (match && !SetVaultPassword(Db, Typed))
            return true;  // opened all the same; the rewrite comes at the next entry
    }
    if (match)
        VaultKeysFor(Db).OpenWithPassword(typed);
    return match;
}

bool SetVaultPassword(TVelmDB& Db, const QString& NewPassword, QString* Refusal)
{
    if (Refusal)
        Refusal->clear();
    if (!Db.GetConnected())
        return false;
    TVaultKeyChain& keys = VaultKeysFor(Db);
    // The key is taken along: opened through the keyring while it answers.
    const TKeyOpen opened = keys.OpenWithKeyring();
    const ruv::TSecretText secret = SecretOf(NewPassword);
    if (!keys.HasKey()) {
        // A key kept that is not open here stays as it is: a lock set over
        // it would open onto items nobody here can read.
        if (opened == TKeyOpen::NotOpened || opened == TKeyOpen::NoKeyring) {
            if (Refusal)
                *Refusal = QString::fromLatin1(KeyNotHeldMessage(Db, opened));
            return false;
        }
        // A database without a key gets one under the password (and for
        // the keyring); without a password nothing needs a key yet.
        if (!secret.empty() && !keys.OpenWithPassword(secret))
            return false;
    }
    const QString previous = storedValue(Db);
    const QString value = NewPassword.isEmpty() ? QString() : QString::fromStdString(users::HashPassword(secret));
    if (!schema::WriteDBValue(Db, QString::fromLatin1(kLockPasswordKey), value))
        return false;
    if (keys.HasKey() && !keys.RewrapForPassword(secret)) {
        // The old lock goes back with the old wrap it matches.
        schema::WriteDBValue(Db, QString::fromLatin1(kLockPasswordKey), previous);
        return false;
    }
    return true;
}

}  // namespace vault
