/*
 * Moves mail and feed accounts between rows of EmailAccounts and records in memory, and picks the
 * account a message is sent through. Reads run SQL queries and build records with ReadMailAccount,
 * while inserts and updates go through the shared table object Module.EmailAccounts, which has to
 * be active. Passwords pass through the password store under a key taken from the record, so a
 * record needs its identity before its passwords are read or kept. When saving,
 * KeepAccountPasswords has to run before WriteAccount, because it fills in the EntryID and the
 * stored password values that the row receives.
 */
#include "sections/mail/engine/mail_accounts.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/text_utils.h"
#include "sections/mail/engine/mail_passwords.h"
#include "sections/mail/engine/mail_store.h"

namespace mail {

namespace {

// Every column of the row but id (the two copy switches stay without
// value). The row is written through the table object: the local engine
// does not cast a bound wide-text parameter into its fixed wide columns, and
// a table write takes no SQL text at all.
void WriteAccount(TVelmDBTable& T, const TMailAccItemData& A)
{
    // The passwords written below are the Stored values, not the plain ones, so a password changed
    // in the record reaches the row only after KeepAccountPasswords has converted it.
    T.SetAsInteger("FolderId", A.FolderId);
    T.SetAsWideString("EntryID", A.EntryID);
    T.SetAsBoolean("Active", A.Active);
    T.SetAsBoolean("ActiveSend", A.ActiveSend);
    T.SetAsInteger("AccountOrder", A.AccountOrder);
    T.SetAsWideString("Name", A.Name);
    T.SetAsWideString("FromName", A.FromName);
    T.SetAsWideString("FromAddress", A.FromAddress);
    T.SetAsWideString("ReplyTo", A.ReplyTo);
    T.SetAsWideString("Organisation", A.Organisation);
    T.SetAsWideString("CC", A.CC);
    T.SetAsWideString("BCC", A.BCC);
    T.SetAsWideString("SMTPHost", A.SMTPHost);
    T.SetAsInteger("SMTPport", A.SMTPport);
    T.SetAsBoolean("SMTPlogin", A.SMTPlogin);
    T.SetAsWideString("SMTPusername", A.SMTPusername);
    T.SetAsWideString("SMTPpassword", QString::fromStdString(A.StoredSMTPpassword));
    T.SetAsWideString("POP3Host", A.POP3Host);
    T.SetAsInteger("POP3port", A.POP3port);
    T.SetAsBoolean("POP3login", A.POP3login);
    T.SetAsWideString("POP3username", A.POP3username);
    T.SetAsWideString("POP3password", QString::fromStdString(A.StoredPOP3password));
    T.SetAsBoolean("KeepOnServer", A.KeepOnServer);
    T.SetAsInteger("KeepOnServerDays", A.KeepOnServerDays);
    T.SetAsInteger("KeepOnServerAction", A.KeepOnServerAction);
    T.SetAsInteger("PutSentInFolder", A.PutSentInFolder);
    T.SetAsInteger("PutRecdInFolder", A.PutRecdInFolder);
    T.SetAsDateTime("LastUsed", A.LastUsed);
    T.SetAsDateTime("LastSent", A.LastSent);
    T.SetAsDateTime("LastRecd", A.LastRecd);
    T.SetAsDateTime("LastDate", A.LastDate);
    T.SetAsInteger("BytesSent", A.BytesSent);
    T.SetAsInteger("BytesRecd", A.BytesRecd);
    T.SetAsInteger("POP3AuthenticationType", A.POP3AuthenticationType);
    T.SetAsInteger("SMTPAuthenticationType", A.SMTPAuthenticationType);
    T.SetAsInteger("POP3SSLType", A.POP3SSLType);
    T.SetAsInteger("SMTPSSLType", A.SMTPSSLType);
}

// The name under which the password store knows the account: the EntryID, or the row id as decimal
// text when there is none, such as "7" for id 7. Reading, keeping and forgetting a password must
// all use the same key.
QString AccountKey(const TMailAccItemData& A)
{
    return A.EntryID.isEmpty() ? QString::number(A.id) : A.EntryID;
}

void ReadPassword(TMailPasswordStore& Passwords, const TMailAccItemData& A, const char* Column,
                  const std::string& Stored, ruv::TSecretText& Password, bool& Unreadable)
{
    // No value means that the password could not be had, which differs from an empty password. The
    // record then gets an empty text plus the flag, and the flag later stops KeepAccountPasswords
    // from saving that empty text over the stored value.
    std::optional<ruv::TSecretText> read = Passwords.Read(AccountKey(A), Column, Stored);
    Unreadable = !read;
    Password = read ? std::move(*read) : ruv::TSecretText();
}

}  // namespace

// The query must stand on a row, since neither the end of the result is tested here nor the cursor
// moved.
std::unique_ptr<TMailAccItemData> ReadMailAccount(const TVelmDBQuery& Q, TMailPasswordStore& Passwords)
{
    auto a = std::make_unique<TMailAccItemData>();
    a->id = Q.GetAsInteger("id");
    a->FolderId = Q.GetAsInteger("FolderId");
    a->EntryID = Q.GetAsWideString("EntryID");
    a->Active = Q.GetAsBoolean("Active");
    a->ActiveSend = Q.GetAsBoolean("ActiveSend");
    a->AccountOrder = Q.GetAsInteger("AccountOrder");
    a->Name = Q.GetAsWideString("Name");
    a->FromName = Q.GetAsWideString("FromName");
    a->FromAddress = Q.GetAsWideString("FromAddress");
    a->ReplyTo = Q.GetAsWideString("ReplyTo");
    a->Organisation = Q.GetAsWideString("Organisation");
    a->CC = Q.GetAsWideString("CC");
    a->BCC = Q.GetAsWideString("BCC");
    a->SMTPHost = Q.GetAsWideString("SMTPHost");
    a->SMTPport = Q.GetAsInteger("SMTPport");
    a->SMTPlogin = Q.GetAsBoolean("SMTPlogin");
    a->SMTPusername = Q.GetAsWideString("SMTPusername");
    // The column's value is kept beside the decoded password, because KeepAccountPasswords
    // compares the two and DeleteMailAccount needs it to forget the keyring entry.
    a->StoredSMTPpassword = Q.GetAsWideString("SMTPpassword").toStdString();
    a->POP3Host = Q.GetAsWideString("POP3Host");
    a->POP3port = Q.GetAsInteger("POP3port");
    a->POP3login = Q.GetAsBoolean("POP3login");
    a->POP3username = Q.GetAsWideString("POP3username");
    a->StoredPOP3password = Q.GetAsWideString("POP3password").toStdString();
    a->KeepOnServer = Q.GetAsBoolean("KeepOnServer");
    a->KeepOnServerDays = Q.GetAsInteger("KeepOnServerDays");
    a->KeepOnServerAction = Q.GetAsInteger("KeepOnServerAction");
    a->PutSentInFolder = Q.GetAsInteger("PutSentInFolder");
    a->PutRecdInFolder = Q.GetAsInteger("PutRecdInFolder");
    a->LastUsed = Q.GetAsDateTime("LastUsed");
    a->LastSent = Q.GetAsDateTime("LastSent");
    a->LastRecd = Q.GetAsDateTime("LastRecd");
    a->LastDate = Q.GetAsDateTime("LastDate");
    a->BytesSent = Q.GetAsInteger("BytesSent");
    a->BytesRecd = Q.GetAsInteger("BytesRecd");
    a->POP3AuthenticationType = Q.GetAsInteger("POP3AuthenticationType");
    a->SMTPAuthenticationType = Q.GetAsInteger("SMTPAuthenticationType");
    a->POP3SSLType = Q.GetAsInteger("POP3SSLType");
    a->SMTPSSLType = Q.GetAsInteger("SMTPSSLType");
    // The passwords come last: their key is built from id and EntryID, and their input is the
    // stored values read above.
    ReadPassword(Passwords, *a, kPop3PasswordColumn, a->StoredPOP3password, a->POP3password,
                 a->POP3passwordUnreadable);
    ReadPassword(Passwords, *a, kSmtpPasswordColumn, a->StoredSMTPpassword, a->SMTPpassword,
                 a->SMTPpasswordUnreadable);
    return a;
}

void LoadMailAccounts(Tdm& Module, TMailPasswordStore& Passwords, TMailAccounts& List,
                      bool (*Keep)(const TMailAccItemData&))
{
    // Cleared before the connection test, so a closed database leaves an empty list and not the
    // accounts of an earlier load.
    List.clear();
    if (!Module.Connected())
        return;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM EmailAccounts ORDER BY Name;");
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        std::unique_ptr<TMailAccItemData> account = ReadMailAccount(query, Passwords);
        // A null Keep accepts every row. The filter sees the finished record, so the passwords of
        // rejected accounts are read as well.
        if (!Keep || Keep(*account))
            List.push_back(std::move(account));
    }
}

// Null stands both for a closed database and for an id without a row; callers cannot tell the two
// apart.
std::unique_ptr<TMailAccItemData> LoadMailAccount(Tdm& Module, TMailPasswordStore& Passwords, int Id)
{
    if (!Module.Connected())
        return nullptr;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM EmailAccounts WHERE id = :id");
    query.ParamByName("id").SetAsInteger(Id);
    query.Open();
    return query.GetEof() ? nullptr : ReadMailAccount(query, Passwords);
}

void KeepAccountPasswords(TMailAccItemData& A, TMailPasswordStore& Passwords, bool& KeyringMissing)
{
    KeyringMissing = false;
    // The EntryID has to exist before the first password is stored. A new account has no row id
    // yet, so without it the key would be "0" for every such account.
    if (A.EntryID.isEmpty())
        A.EntryID = NewGuidString();
    // A password that could not be read and was not typed again keeps its
    // stored value, so nothing is lost by saving other fields.
    auto keep = [&](const char* Column, const ruv::TSecretText& Password, std::string& Stored) {
        // An older plain password left as it was goes into the keyring; with
        // no keyring it stays plain, since the column is all that keeps it.
        if (PasswordFormOf(Stored) == TPasswordForm::Plain && Password.view() == Stored) {
            // A returned value replaces the plain text in the record. Without one, Stored stays as
            // it is and the caller learns that the keyring was missing.
            if (const std::optional<std::string> moved =
                    Passwords.MoveIntoKeyring(AccountKey(A), Column, Password, A.Name))
                Stored = *moved;
            else
                KeyringMissing = true;
            // An unchanged plain password is finished here; Keep below handles the other cases,
            // such as a newly typed password.
            return;
        }
        const TMailPasswordStore::TKept kept = Passwords.Keep(AccountKey(A), Column, Password, Stored, A.Name);
        Stored = kept.Stored;
        // Accumulated with |= so that a success for the second password cannot hide a missing
        // keyring for the first.
        KeyringMissing |= kept.KeyringMissing;
    };
    // The flag alone decides. After the user has typed an unreadable password again, the caller
    // must clear the flag, or the new text is not saved.
    if (!A.POP3passwordUnreadable)
        keep(kPop3PasswordColumn, A.POP3password, A.StoredPOP3password);
    if (!A.SMTPpasswordUnreadable)
        keep(kSmtpPasswordColumn, A.SMTPpassword, A.StoredSMTPpassword);
}

bool UpdateMailAccount(Tdm& Module, TMailPasswordStore& Passwords, TMailAccItemData& Account, bool& KeyringMissing)
{
    KeyringMissing = false;
    TVelmDBTable* table = Module.EmailAccounts.get();
    // The order matters: the pointer is tested before it is used, and Locate comes last because it
    // moves the table to the row that Edit then changes. An unknown id returns before the password
    // store is touched.
    if (!Module.Connected() || !table || !table->GetActive() ||
        !table->Locate("id", TVariant::FromInteger(Account.id)))
        return false;
    // Must precede WriteAccount, which copies the EntryID and the stored values set here.
    KeepAccountPasswords(Account, Passwords, KeyringMissing);
    table->Edit();
    WriteAccount(*table, Account);
    return table->Post();
}

int InsertMailAccount(Tdm& Module, TMailPasswordStore& Passwords, TMailAccItemData& Account, int& FolderId,
                      int ParentFolderId, bool& KeyringMissing)
{
    FolderId = 0;
    KeyringMissing = false;
    TVelmDBTable* table = Module.EmailAccounts.get();
    if (!Module.Connected() || !table || !table->GetActive())
        return -1;
    // Only IMAP and feed accounts get a folder of their own; a POP3 account is saved with FolderId
    // 0. The folder is made first because the row records its id.
    if (Account.AccountOrder == 1 || Account.AccountOrder == 2) {
        const int parent = ParentFolderId == -1 ? SpecialMailFolderId(Module, kMailInbox) : ParentFolderId;
        const bool feed = Account.AccountOrder == 2;
        FolderId = Module.AddFolder(parent, feed ? 1901 : 1801, QString(), 0, Now(), feed ? 52 : 45, Account.Name);
    }
    Account.FolderId = FolderId;
    KeepAccountPasswords(Account, Passwords, KeyringMissing);
    table->Append();
    WriteAccount(*table, Account);
    if (!table->Post())
        return -1;
    // The engine assigns the id, so it can be read only after the row is posted.
    Account.id = int(table->GetLastAutoIncValue("id"));
    return Account.id;
}

// Stored must already be in the form the password store produced, since it goes into the column
// unchanged. A record of the same account in memory is not updated.
bool WriteStoredPassword(Tdm& Module, int Id, const char* Column, const std::string& Stored)
{
    TVelmDBTable* table = Module.EmailAccounts.get();
    if (!Module.Connected() || !table || !table->GetActive() || !table->Locate("id", TVariant::FromInteger(Id)))
        return false;
    table->Edit();
    table->SetAsWideString(Column, QString::fromStdString(Stored));
    return table->Post();
}

bool DeleteMailAccount(Tdm& Module, TMailPasswordStore& Passwords, int Id)
{
    // The row has to be read before it is deleted: the key and both stored values are needed to
    // forget the keyring entries.
    std::unique_ptr<TMailAccItemData> account = LoadMailAccount(Module, Passwords, Id);
    if (!account)
        return false;
    Passwords.Forget(AccountKey(*account), kPop3PasswordColumn, account->StoredPOP3password);
    Passwords.Forget(AccountKey(*account), kSmtpPasswordColumn, account->StoredSMTPpassword);
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("DELETE FROM EmailAccounts WHERE id = :id");
    query.ParamByName("id").SetAsInteger(Id);
    query.ExecSQL();
    // The affected row count decides the result, so a row that vanished after the load above gives
    // false.
    return query.GetRowsAffected() > 0;
}

namespace {

// The domain of an address text; empty when it has no "@".
QString domainOf(const QString& Text)
{
    const int at = Text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    QString domain = Text.mid(at + 1).trimmed();
    domain.remove(QLatin1Char('<'));
    domain.remove(QLatin1Char('>'));
    domain.remove(QLatin1Char('"'));
    return domain;
}

}  // namespace

int ChooseSendAccount(const TMailAccounts& Accounts, const QString& FromText, bool& ByDomain)
{
    ByDomain = false;
    for (size_t i = 0; i < Accounts.size(); ++i) {
        const QString own = Accounts[i]->FromAddress.trimmed();
        // The empty test is needed because every text contains the empty string, so an account
        // without an address would match any sender.
        if (!own.isEmpty() && FromText.contains(own, Qt::CaseInsensitive))
            return int(i);
    }
    const QString domain = domainOf(FromText);
    if (domain.isEmpty())
        return -1;
    for (size_t i = 0; i < Accounts.size(); ++i) {
        const QString own = Accounts[i]->FromAddress.trimmed();
        if (own.contains(QLatin1Char('@')) && domainOf(own).compare(domain, Qt::CaseInsensitive) == 0) {
            ByDomain = true;
            return int(i);
        }
    }
    return -1;
}

}  // namespace mail
