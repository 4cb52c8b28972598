// TMailAccItemData, one mail or feed account in memory, and the reads and
// writes of its EmailAccounts row (every value a bound parameter). A record
// holds its two passwords plain, in self-wiping secret text; the columns hold
// only what the password store makes of them (mail_passwords.h).
#pragma once

#include "crypto/engine/secure_buffer.h"
#include "base/datetime/datetime.h"

#include <QString>

#include <memory>
#include <vector>

class Tdm;
class TVelmDBQuery;

namespace mail {

class TMailPasswordStore;

struct TMailAccItemData {
    int id = 0;
    int FolderId = 0;
    QString EntryID;
    bool Active = true;
    bool ActiveSend = true;
    int AccountOrder = 0;  // the kind: 0 POP3, 1 IMAP, 2 feed
    QString Name, FromName, FromAddress, ReplyTo, Organisation, CC, BCC, SMTPHost;
    int SMTPport = 25;
    bool SMTPlogin = false;
    QString SMTPusername;
    ruv::TSecretText SMTPpassword;
    QString POP3Host;
    int POP3port = 110;
    bool POP3login = true;
    QString POP3username;
    ruv::TSecretText POP3password;
    bool KeepOnServer = false;
    int KeepOnServerDays = 0, KeepOnServerAction = 0, PutSentInFolder = 0, PutRecdInFolder = 0;
    TDateTime LastUsed = 0, LastSent = 0, LastRecd = 0, LastDate = 0;
    int BytesSent = 0, BytesRecd = 0;
    int POP3AuthenticationType = 0, SMTPAuthenticationType = 0, POP3SSLType = 0, SMTPSSLType = 0;

    // The columns' stored password values as read (or last written), and
    // whether the password could not be had (the user is asked for it).
    std::string StoredPOP3password, StoredSMTPpassword;
    bool POP3passwordUnreadable = false, SMTPpasswordUnreadable = false;
};

using TMailAccounts = std::vector<std::unique_ptr<TMailAccItemData>>;

inline constexpr const char* kPop3PasswordColumn = "POP3password";
inline constexpr const char* kSmtpPasswordColumn = "SMTPpassword";

// The record of the query's current EmailAccounts row.
std::unique_ptr<TMailAccItemData> ReadMailAccount(const TVelmDBQuery& Query, TMailPasswordStore& Passwords);
// Every row of "SELECT * FROM EmailAccounts ORDER BY Name;" that Keep
// accepts. The list's old records are wiped first.
void LoadMailAccounts(Tdm& Module, TMailPasswordStore& Passwords, TMailAccounts& List,
                      bool (*Keep)(const TMailAccItemData&));
// The row of that id, or null.
std::unique_ptr<TMailAccItemData> LoadMailAccount(Tdm& Module, TMailPasswordStore& Passwords, int Id);

// Writes the account's passwords through the store (their new stored
// values into the record). KeyringMissing: some password is kept in memory
// only.
void KeepAccountPasswords(TMailAccItemData& Account, TMailPasswordStore& Passwords, bool& KeyringMissing);
// Every column of the account's row but id; True when a row changed.
bool UpdateMailAccount(Tdm& Module, TMailPasswordStore& Passwords, TMailAccItemData& Account,
                       bool& KeyringMissing);
// Makes the account's folder when its kind needs one (under ParentFolderId,
// or the Inbox for -1), adds the row; the new id (-1 for a failed insert).
int InsertMailAccount(Tdm& Module, TMailPasswordStore& Passwords, TMailAccItemData& Account, int& FolderId,
                      int ParentFolderId, bool& KeyringMissing);
// Writes one password column (kPop3PasswordColumn, kSmtpPasswordColumn) of
// the row of that id; False when no row changed. Engine errors raise.
bool WriteStoredPassword(Tdm& Module, int Id, const char* Column, const std::string& Stored);
// Deletes the row and its keyring entries; its folder and messages stay.
bool DeleteMailAccount(Tdm& Module, TMailPasswordStore& Passwords, int Id);

// The account a message with the From text goes out through: the first,
// in list order, whose FromAddress is not empty and occurs in the text
// (letter case ignored); else the first whose address has the text's domain
// (what follows the first "@", trimmed, without "<", ">" and '"'; letter
// case ignored; accounts whose address has no "@" are passed over). -1 when
// none; ByDomain tells the best guess apart.
int ChooseSendAccount(const TMailAccounts& Accounts, const QString& FromText, bool& ByDomain);

}  // namespace mail
