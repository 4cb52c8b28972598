// The vault window's list entries (TVaultNodeData), one per loaded Vault
// row: what the list's seven columns and the cards show, with the secret
// columns held deciphered while the vault is open and overwritten when the
// list is emptied. Also the column texts and orders, and the cards' lines.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

class TcgCellObject;
class TcgGridModel;
class TVelmDB;
class TVelmDBQuery;
class TVelmPngImageList;
namespace ruv { class TSecureBuffer; }

inline constexpr int kVaultColumnCount = 7;
// What a secret shows while "Show Passwords as Stars" is checked.
inline constexpr char kVaultStars[] = "***************";

struct TVaultNodeData {
    TcgCellObject* Card = nullptr;  // not owned
    int FlagImageIndex = -1;        // -1: not yet looked up
    QString FlagName;               // empty: not yet looked up
    int Id = 0;
    int FolderId = 0;
    QString EntryID;
    int ItemType = 0;
    QString Name;
    QString Description;
    QString UserName, Password, Password2;
    double CreationDate = 0, ExpiryDate = 0;
    int Flag1 = 0, Flag2 = 0, Flag3 = 0, Flag4 = 0, Flag5 = 0;
    QString Comments;
    // The link values of the card (Field04 web, Field05 mail), deciphered.
    QString Web, Mail;
    bool Unreadable = false;  // a stored secret did not open
    // Whether the secrets only the card shows (Password2, Comments, Web,
    // Mail) were read; a listing leaves them for the card's first showing.
    bool CardSecretsRead = true;
    // Whether UserName and Password were read; a listing with stars shown
    // leaves them until they are shown, sorted on, copied or carded.
    bool ListSecretsRead = true;

    TVaultNodeData() = default;
    TVaultNodeData(const TVaultNodeData&) = delete;
    TVaultNodeData& operator=(const TVaultNodeData&) = delete;
    // Overwrites the deciphered texts.
    ~TVaultNodeData();
    void Wipe();
};

// Which text columns of a listing are wide memos (learnt from its first row:
// an upgraded table keeps its secrets in memos, an older one in strings).
struct TVaultColumnKinds {
    std::map<std::string, bool> Memo;
};

// Reads the query's current row; the secret columns deciphered under Key
// (values that do not open read empty and mark the entry Unreadable).
// CardSecrets false: the secrets only the card shows are neither read nor
// deciphered (CardSecretsRead false; ReadVaultCardSecrets reads them).
// ListSecrets false: UserName and Password are left the same way
// (ListSecretsRead false; ReadVaultListSecrets reads them).
std::unique_ptr<TVaultNodeData> ReadVaultEntry(const TVelmDBQuery& Query, const ruv::TSecureBuffer* Key,
                                               TVaultColumnKinds& Kinds, bool CardSecrets = true,
                                               bool ListSecrets = true);
// Reads and deciphers UserName and Password of those Entries that lack them
// from Db, by id (a few hundred ids a statement); a row gone reads empty.
// The engine's and the server's errors reach the caller.
void ReadVaultListSecrets(TVelmDB& Db, const ruv::TSecureBuffer* Key, const std::vector<TVaultNodeData*>& Entries);
// Reads and deciphers the card's secrets of Entry's row (by its id) from Db,
// its list secrets too when it lacks them (both read after it, also when
// the row is gone: they stay empty). The engine's and the server's errors reach the caller.
void ReadVaultCardSecrets(TVelmDB& Db, const ruv::TSecureBuffer* Key, TVaultNodeData& Entry);

// Puts Entries in the order of the engine's ORDER BY Name, id: a NULL name
// (Unnamed, one flag per entry) first, then names by the collation service
// with case counted, equal names by id.
void SortVaultEntriesByStoredName(std::vector<std::unique_ptr<TVaultNodeData>>& Entries,
                                  const std::vector<bool>& Unnamed);

using TVaultFlagNameLookup = std::function<QString(int FlagId)>;

// The text of a column (0 .. 6) for the list; Stars shows fifteen stars in
// columns 3 and 4.
QString VaultCellText(TVaultNodeData& Entry, int Column, bool Stars, const TVaultFlagNameLookup& FlagName);
// Text order of the list: the program's collation service, case ignored.
int CompareVaultText(const QString& A, const QString& B);
// Negative when A comes before B in Column.
int CompareVaultColumn(TVaultNodeData& A, TVaultNodeData& B, int Column, const TVaultFlagNameLookup& FlagName);

struct TVaultCardOptions {
    bool Stars = false;
    TVelmPngImageList* LineImages = nullptr;
    TVelmPngImageList* FlagImages = nullptr;
};
// One line of a card: label, value, whether it is a link (with its icon).
struct TVaultCardLine {
    QString Label;
    QString Text;
    bool Link = false;
    int ImageIndex = -1;
};
// The lines of Entry's card by its type, in order, empty values left out.
std::vector<TVaultCardLine> VaultCardLines(const TVaultNodeData& Entry, bool Stars);
// Makes Entry's card in Grid (key the id, caption the name, foot text the
// comments, height 200, colours by the item colour) with its lines. An entry
// without its card secrets gets an unfilled card (TcgCellObject::Filled
// false), for the grid's FillCell to give FillVaultCard when it shows.
TcgCellObject* AddVaultCard(TcgGridModel& Grid, TVaultNodeData& Entry, const TVaultCardOptions& Options);
// Gives Card Entry's comments and lines. REQUIRES: Entry.CardSecretsRead.
void FillVaultCard(TcgCellObject& Card, const TVaultNodeData& Entry, const TVaultCardOptions& Options);
