// The vault's secrets at rest. Every database has one random 256-bit secret
// key of its own, kept only wrapped in its key/value table dbBoss, so a
// vault travels with its database (a copy elsewhere, a restored backup):
//   "vltkk": the key in the protector's form (platform/secrets/protector.h,
//            purpose "Vault.Key") under the user's protector key in the
//            keyring: this user on this computer opens it without typing;
//   "vltkp": the key wrapped under a key derived from the vault lock
//            password (PBKDF2-HMAC-SHA-256), "pbkdf2-sha256$<rounds>$<salt>$"
//            followed by the protector's form under the derived key (purpose
//            "Vault.Key") without its "ztps1:" mark, so the text fits the 128
//            characters of a dbBoss value; the salt is its own, in unpadded
//            Base64. Only while the vault has a lock password.
// The secret columns are stored in the protector's form under the database
// key with the purpose "Vault." and the column name: AES-256-GCM, a fresh
// nonce per value, printable ASCII a server keeps intact. Bookmark
// passwords use the same key.
//
// TVaultKeyChain holds the opened key of one database for as long as the
// program works on it; the holder of the current database is
// VaultKeysFor(db). Main thread only.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

class TVelmDB;

namespace vault {

inline constexpr char kLockPasswordKey[] = "vltps";
inline constexpr char kKeyringWrapKey[] = "vltkk";
inline constexpr char kPasswordWrapKey[] = "vltkp";
inline constexpr char kKeyPurpose[] = "Vault.Key";
inline constexpr size_t kVaultKeySize = 32;

inline constexpr char kVaultNotStoredMessage[] = "No keyring is available, so the vault item cannot be stored.";
inline constexpr char kVaultForeignKeyMessage[] =
    "This vault was made by another user or on another computer. It opens here only with its vault password; a "
    "vault without a password opens only for the user and computer that made it.";

// VaultEncipher found no key it may use: nothing is written. what() is
// kVaultNotStoredMessage when no keyring answered, kVaultForeignKeyMessage
// when the database keeps a key that nothing at hand opens.
class TVaultSecretNotStored : public std::runtime_error {
public:
    TVaultSecretNotStored();
    explicit TVaultSecretNotStored(const char* Message);
};

// The columns of Vault stored enciphered, for every reader of the table.
const QStringList& VaultSecretColumns();
bool IsVaultSecretColumn(const QString& Column);

// How opening the key went.
enum class TKeyOpen {
    Opened,      // the key is held
    NoKey,       // the database keeps no key yet
    NotOpened,   // a key is kept, but no wrap opens with what is at hand
    NoKeyring,   // the keyring did not answer (the password wrap may still open)
};

// The message for a key not held, given what OpenWithKeyring answered
// (Opened): kVaultForeignKeyMessage when a keyring answered but the keyring
// wrap is another user's or computer's, else kVaultNotStoredMessage.
const char* KeyNotHeldMessage(TVelmDB& Db, TKeyOpen Opened);

class TVaultKeyChain {
public:
    explicit TVaultKeyChain(TVelmDB& Db) : FDb(Db) {}
    TVaultKeyChain(const TVaultKeyChain&) = delete;
    TVaultKeyChain& operator=(const TVaultKeyChain&) = delete;

    TVelmDB& Db() const { return FDb; }
    bool HasKey() const { return !FKey.empty(); }
    // REQUIRES: HasKey().
    const ruv::TSecureBuffer& Key() const { return FKey; }

    // Opens the key through the keyring wrap (nothing to do while held).
    TKeyOpen OpenWithKeyring();
    // Opens the key through the password wrap with the lock password; then,
    // when the keyring answers and its wrap is missing or does not open,
    // wraps the key for this keyring too. A database that keeps no key yet
    // gets one (wrapped under Password, and for the keyring when it
    // answers). False when the password wrap does not open.
    bool OpenWithPassword(const ruv::TSecretText& Password);
    // Makes the key when the database keeps none: random bytes from the
    // operating system, wrapped for the keyring. False (nothing written)
    // when the keyring does not answer.
    bool CreateForKeyring();
    // After the lock password changed: the held key wrapped under the new
    // password, or the password wrap removed for an empty one. The items are
    // never enciphered again. False when no key is held (nothing written).
    bool RewrapForPassword(const ruv::TSecretText& NewPassword);
    // Wipes the held key.
    void Forget() { FKey.Clear(); }

private:
    bool wrapForKeyring();
    // Whether the keyring wrap holds the held key.
    TKeyOpen OpenWithKeyringCheck();
    TVelmDB& FDb;
    ruv::TSecureBuffer FKey;
};

// The key chain of Db, made on first use; a chain of a database that has
// since closed or changed is dropped first. One database at a time.
TVaultKeyChain& VaultKeysFor(TVelmDB& Db);
// Wipes every held key (the database closes, tests).
void ForgetVaultKeys();

// The stored form of Plain for Column under Db's key; empty stays empty.
// Opens the key through the keyring, or makes the database's key when it
// keeps none. Throws TVaultSecretNotStored when no key can be had.
QString VaultEncipher(TVelmDB& Db, const QString& Plain, const QString& Column);
// The plain value of Stored for Column. A value without the protector's mark
// is an older plain value and comes back unchanged; a marked value that does
// not open (changed, made for another column, no key at hand) reads as empty
// and sets *Unreadable. Never throws.
QString VaultDecipher(TVelmDB& Db, const QString& Stored, const QString& Column, bool* Unreadable = nullptr);
// The same two for any purpose of the database key (purpose is the
// associated data, such as "Bookmarks.Password"): the secrets of other
// sections kept under the vault's key.
QString DatabaseKeyEncipher(TVelmDB& Db, const QString& Plain, const std::string& Purpose);
QString DatabaseKeyDecipher(TVelmDB& Db, const QString& Stored, const std::string& Purpose,
                            bool* Unreadable = nullptr);
// A short fingerprint of the keyring wrap Db keeps now ("vltkk"), empty when
// it keeps none: the wrap changes with the keyring that last took the key, so
// work done once per database and keyring is marked with it.
QString KeyringWrapFingerprint(TVelmDB& Db);
// The same under a key the caller holds.
QString EncipherWithKey(const ruv::TSecureBuffer& Key, const QString& Plain, const std::string& Purpose);
QString DecipherWithKey(const ruv::TSecureBuffer& Key, const QString& Stored, const std::string& Purpose,
                        bool* Unreadable = nullptr);
QString VaultEncipherWithKey(const ruv::TSecureBuffer& Key, const QString& Plain, const QString& Column);
QString VaultDecipherWithKey(const ruv::TSecureBuffer& Key, const QString& Stored, const QString& Column,
                             bool* Unreadable = nullptr);

// Overwrites a text's characters before it is dropped (a deciphered value
// the window held).
void WipeText(QString& Text);

// The UTF-8 bytes of Text in a self-wiping buffer.
ruv::TSecretText SecretOf(const QString& Text);

}  // namespace vault
