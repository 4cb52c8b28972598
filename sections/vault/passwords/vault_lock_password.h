// The vault's lock password: the dbBoss value "vltps", read and written
// only through the database's key/value accessors. The stored form is the
// sign-in passwords' salted slow hash (app/users/password_forms.h); a value
// not in that form is an older plain password, accepted once and rewritten
// as the hash at that moment. The lock password also opens and wraps the
// database's vault key (vault_secrets.h).
#pragma once

#include <QString>

class TVelmDB;

namespace vault {

// True when the stored value is not empty (False without a connection).
bool HasVaultPassword(TVelmDB& Db);
// Checks Typed against "vltps": an empty stored value accepts only an empty
// text; a hash is recomputed and compared in constant time; an older plain
// value is compared as text and, on a match, rewritten as the hash. A match
// also opens the vault key with the password (and wraps it for this
// keyring). A wrong entry changes nothing.
bool VerifyVaultPassword(TVelmDB& Db, const QString& Typed);
// An empty text removes the lock password; any other text stores its hash.
// The database's vault key is wrapped under the new password (or its
// password wrap removed), never the items enciphered again. True only once
// the key is held and wrapped so; otherwise the lock password stays as it
// was and Refusal (when given) gets the message to show, empty when the
// value could not be written.
bool SetVaultPassword(TVelmDB& Db, const QString& NewPassword, QString* Refusal = nullptr);

}  // namespace vault
