/*
 * Keeps mail passwords out of the database by turning each into a short column value and getting
 * it back from that value. The mark at the front of the value decides the path: a keyring entry, a
 * protected text, a plain password or a password held for this run. Keep and MoveIntoKeyring
 * return a value that the caller must write to the column, while Read takes the column's value and
 * falls back on the memory map when the keyring or protector fails. The map is shared by these
 * methods, under a key made of account and column.
 */
#include "sections/mail/engine/mail_passwords.h"

#include "foundation/utils/text_utils.h"
#include "platform/secrets/keyring.h"
#include "platform/secrets/protector.h"

namespace mail {

namespace {

// substr stops at the end of the text, so a text shorter than the mark compares unequal instead of
// failing.
bool StartsWith(std::string_view Text, std::string_view Mark)
{
    return Text.substr(0, Mark.size()) == Mark;
}

// The keyring entry a reference names.
std::string EntryName(std::string_view Stored)
{
    // Callers check for the mark first, as substr throws when the text is shorter than the mark.
    // "ztkr1:X" gives "mail-password-X".
    return "mail-password-" + std::string(Stored.substr(kKeyringReferenceMark.size()));
}

ruv::TSecureBuffer BufferOf(const ruv::TSecretText& Text)
{
    return ruv::TSecureBuffer(Text.data(), Text.size());
}

}  // namespace

// The not-kept mark must match as a whole, whereas the other marks are prefixes. Anything unknown
// counts as plain, so "ztps0:abc" is read as a password of that text.
TPasswordForm PasswordFormOf(std::string_view Stored)
{
    if (Stored.empty())
        return TPasswordForm::None;
    if (StartsWith(Stored, kKeyringReferenceMark) || StartsWith(Stored, secrets::kProtectedMark))
        return TPasswordForm::Protected;
    if (Stored == kNotKeptMark)
        return TPasswordForm::NotKept;
    return TPasswordForm::Plain;
}

// The column is part of the key so that the POP3 and SMTP passwords of one account stay apart, as
// in "12/POP3password" and "12/SMTPpassword".
std::string TMailPasswordStore::memoryKey(const QString& AccountKey, std::string_view Column)
{
    return AccountKey.toStdString() + '/' + std::string(Column);
}

TMailPasswordStore::TKept TMailPasswordStore::Keep(const QString& AccountKey, std::string_view Column,
                                                   const ruv::TSecretText& Password, std::string_view OldStored,
                                                   const QString& Label)
{
    const std::string key = memoryKey(AccountKey, Column);
    if (Password.empty()) {
        Forget(AccountKey, Column, OldStored);
        return {};
    }
    // Reusing the old reference overwrites its entry in place; a fresh GUID on each save would
    // leave the former entry behind.
    std::string stored = StartsWith(OldStored, kKeyringReferenceMark)
                             ? std::string(OldStored)
                             : std::string(kKeyringReferenceMark) + NewGuidString().toStdString();
    try {
        secrets::KeyringStore(EntryName(stored), BufferOf(Password),
                              (QStringLiteral("Zentavo mail: ") + Label).toStdString());
    } catch (const secrets::TKeyringUnavailable&) {
        // The password is put in memory before the not-kept mark is returned, since that mark
        // holds nothing to recover it from.
        FMemory[key] = Password.Clone();
        return {std::string(kNotKeptMark), true};
    }
    // Reached once the keyring has taken the password, so the copy in memory is no longer needed.
    FMemory.erase(key);
    return {stored, false};
}

std::optional<ruv::TSecretText> TMailPasswordStore::Read(const QString& AccountKey, std::string_view Column,
                                                         std::string_view Stored)
{
    // Looked up ahead of the switch because two paths use it: a not-kept value, and a protected
    // one that fails to open.
    const auto remembered = FMemory.find(memoryKey(AccountKey, Column));
    switch (PasswordFormOf(Stored)) {
    case TPasswordForm::None:
        return ruv::TSecretText();
    case TPasswordForm::Plain:
        return ruv::TSecretText(Stored);
    case TPasswordForm::NotKept:
        if (remembered != FMemory.end())
            return remembered->second.Clone();
        return std::nullopt;
    case TPasswordForm::Protected:
        break;
    }
    try {
        // A missing keyring entry, an unavailable keyring and an unreadable secret all end at the
        // same place below: the run's copy if there is one, else nothing.
        if (StartsWith(Stored, secrets::kProtectedMark))
            return secrets::UnprotectSecret(Stored, Column);
        if (std::optional<ruv::TSecureBuffer> secret = secrets::KeyringRead(EntryName(Stored)))
            return ruv::TSecretText(std::string_view(reinterpret_cast<const char*>(secret->data()), secret->size()));
    } catch (const secrets::TKeyringUnavailable&) {
    } catch (const secrets::TSecretUnreadable&) {
    }
    if (remembered != FMemory.end())
        return remembered->second.Clone();
    return std::nullopt;
}

void TMailPasswordStore::Remember(const QString& AccountKey, std::string_view Column,
                                  const ruv::TSecretText& Password, std::string_view Stored, const QString& Label)
{
    // Memory comes first, so the password is usable for this run even if the keyring then fails.
    // The column is not changed; a reference in it keeps its name and gets the new content.
    FMemory[memoryKey(AccountKey, Column)] = Password.Clone();
    if (!StartsWith(Stored, kKeyringReferenceMark))
        return;
    try {
        secrets::KeyringStore(EntryName(Stored), BufferOf(Password),
                              (QStringLiteral("Zentavo mail: ") + Label).toStdString());
    } catch (const secrets::TKeyringUnavailable&) {
    }
}

void TMailPasswordStore::ForgetForRun(const QString& AccountKey, std::string_view Column)
{
    FMemory.erase(memoryKey(AccountKey, Column));
}

std::optional<std::string> TMailPasswordStore::MoveIntoKeyring(const QString& AccountKey, std::string_view Column,
                                                               const ruv::TSecretText& Password, const QString& Label)
{
    if (Password.empty())
        return std::nullopt;
    // The old value is plain and names no entry, so a new GUID is needed. Until the caller writes
    // the returned reference to the column, nothing points to the new entry.
    const std::string stored = std::string(kKeyringReferenceMark) + NewGuidString().toStdString();
    try {
        secrets::KeyringStore(EntryName(stored), BufferOf(Password),
                              (QStringLiteral("Zentavo mail: ") + Label).toStdString());
    } catch (const secrets::TKeyringUnavailable&) {
        return std::nullopt;
    }
    FMemory.erase(memoryKey(AccountKey, Column));
    return stored;
}

void TMailPasswordStore::Forget(const QString& AccountKey, std::string_view Column, std::string_view Stored)
{
    // The memory goes first and in any case; the keyring is touched just for a value that refers
    // to it. An unavailable keyring does not stop the caller.
    FMemory.erase(memoryKey(AccountKey, Column));
    if (!StartsWith(Stored, kKeyringReferenceMark))
        return;
    try {
        secrets::KeyringDelete(EntryName(Stored));
    } catch (const secrets::TKeyringUnavailable&) {
    }
}

// After this a not-kept value reads as nothing, so the user is asked again.
void TMailPasswordStore::Wipe()
{
    FMemory.clear();
}

}  // namespace mail
