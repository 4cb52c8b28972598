// The mail accounts' passwords. A column ("POP3password", "SMTPpassword")
// never holds a password: each non-empty one is its own keyring entry and
// the column holds "ztkr1:" and the entry's GUID, so a password of any length
// fits the column. Older forms are still read: a value without a mark is a
// plain password (moved into the keyring at the account's next write, or
// at the first sign-in the server accepts with it), and
// "ztps1:" is the secret protector's form.
//
// When no keyring answers, the column gets "ztps0:" alone (it says that a
// password exists that is not kept) and the password lives for this run only
// in the store's memory, wiped at close and exit.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mail {

inline constexpr std::string_view kKeyringReferenceMark = "ztkr1:";
inline constexpr std::string_view kNotKeptMark = "ztps0:";

// How a column's value keeps its password (what "accounts list" shows).
enum class TPasswordForm { None, Protected, Plain, NotKept };
TPasswordForm PasswordFormOf(std::string_view Stored);

class TMailPasswordStore {
public:
    TMailPasswordStore() = default;
    TMailPasswordStore(const TMailPasswordStore&) = delete;
    TMailPasswordStore& operator=(const TMailPasswordStore&) = delete;

    struct TKept {
        std::string Stored;          // the column's new value
        bool KeyringMissing = false;  // kept in memory only
    };
    // The column value for Password of the account (its EntryID) and column.
    // OldStored, the column's value so far: its keyring entry is reused, and
    // removed when the password became empty. Label names the account in
    // the desktop's keyring window.
    TKept Keep(const QString& AccountKey, std::string_view Column, const ruv::TSecretText& Password,
               std::string_view OldStored, const QString& Label);
    // The password the column's value stands for; nothing when it cannot be
    // had (the caller asks the user). An empty value gives an empty one.
    std::optional<ruv::TSecretText> Read(const QString& AccountKey, std::string_view Column,
                                         std::string_view Stored);
    // A password the user typed for a value that did not open, once the
    // server accepted it: kept in memory for this run (and in the keyring
    // when the value refers to it and a keyring answers). A typed password
    // the server has not taken is never passed here.
    void Remember(const QString& AccountKey, std::string_view Column, const ruv::TSecretText& Password,
                  std::string_view Stored, const QString& Label);
    // A sign-in refused: the run's copy goes, so the next sign-in asks.
    void ForgetForRun(const QString& AccountKey, std::string_view Column);
    // A plain password of an older database as a new keyring entry; the
    // column's new value, or nothing when no keyring answers (the plain
    // value then stays, since nothing else would keep it).
    std::optional<std::string> MoveIntoKeyring(const QString& AccountKey, std::string_view Column,
                                               const ruv::TSecretText& Password, const QString& Label);
    // Deleting an account: its keyring entry (when the value refers to one)
    // and its memory.
    void Forget(const QString& AccountKey, std::string_view Column, std::string_view Stored);
    // Wipes every password held in memory.
    void Wipe();

private:
    static std::string memoryKey(const QString& AccountKey, std::string_view Column);
    std::map<std::string, ruv::TSecretText> FMemory;
};

}  // namespace mail
