// The vault window's entries, column texts and cards (see vault_entries.h).
#include "sections/vault/passwords/vault_entries.h"

#include "data/front/velm_db_query.h"
#include "base/dataset/params.h"
#include "engine/collation/collation.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "data/front/stored_name_order.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <algorithm>
#include <map>
#include <string>


namespace {

// Reads vault rows into entries, deciphers their secret columns, and turns entries into list
// texts, sort results and grid cards. Secrets can be read in stages: an entry may be made without
// them, and ListSecretsRead and CardSecretsRead record what is still to be fetched by id.
// Comparisons and card lines use whatever the entry holds at that moment, so the secrets they need
// must be read first. A card added before its secrets are read stays unfilled until FillVaultCard
// gives it notes and lines.
constexpr int kWebImage = 181;
constexpr int kMailImage = 182;

QString stars() { return QString::fromLatin1(kVaultStars); }

// Gives a sign instead of a difference, because dates carry fractions: 0.25 against 0.75 differs
// by half a day, which as an int would be 0 and look equal.
int compareNumbers(double A, double B) { return A < B ? -1 : (A > B ? 1 : 0); }

}  // namespace

TVaultNodeData::~TVaultNodeData() { Wipe(); }

// Covers the six secret texts only. The read flags keep their values, so a wiped entry that was
// read still counts as read.
void TVaultNodeData::Wipe()
{
    for (QString* text : {&UserName, &Password, &Password2, &Comments, &Web, &Mail})
        vault::WipeText(*text);
}

// Finds out by trying whether a column is a wide memo: the first read makes the memo call, and an
// exception marks the column as a string. Kinds keeps the answer by column name alone, so later
// rows skip the failed try, and one Kinds must not be shared by queries that store the same name
// differently.
static QString readText(const TVelmDBQuery& Query, const char* Column, TVaultColumnKinds& Kinds)
{
    const auto known = Kinds.Memo.find(Column);
    if (known != Kinds.Memo.end())
        return known->second ? Query.GetWideMemo(Column) : Query.GetAsWideString(Column);
    try {
        QString text = Query.GetWideMemo(Column);
        Kinds.Memo[Column] = true;
        return text;
    } catch (const std::exception&) {
        // Not a memo: a column an older structure keeps as a string.
        Kinds.Memo[Column] = false;
        return Query.GetAsWideString(Column);
    }
}

namespace {

// A secret column of the query's row deciphered under Key (a value that
// does not open reads empty and marks Entry unreadable).
QString readSecret(const TVelmDBQuery& Query, const char* Column, TVaultColumnKinds& Kinds,
                   const ruv::TSecureBuffer* Key, TVaultNodeData& Entry)
{
    const QString stored = readText(Query, Column, Kinds);
    if (stored.isEmpty())
        return QString();
    bool unreadable = false;
    QString plain;
    // With a key, every stored value that is not empty goes through deciphering, whatever its
    // prefix. Without one, a value starting with "ztps1:" reads empty and counts as unreadable,
    // while a stored "abc" is taken as plain text.
    if (Key) {
        plain = vault::VaultDecipherWithKey(*Key, stored, QString::fromLatin1(Column), &unreadable);
    } else if (stored.startsWith(QLatin1String("ztps1:"))) {
        unreadable = true;  // no key at hand: never shown as it is stored
    } else {
        plain = stored;
    }
    // Only ever switched on, so one column that does not open marks the whole entry and a good
    // column after it cannot clear the mark.
    Entry.Unreadable = Entry.Unreadable || unreadable;
    return plain;
}

void readCardSecrets(const TVelmDBQuery& Query, const ruv::TSecureBuffer* Key, TVaultColumnKinds& Kinds,
                     TVaultNodeData& Entry)
{
    Entry.Password2 = readSecret(Query, "Password2", Kinds, Key, Entry);
    Entry.Comments = readSecret(Query, "Comments", Kinds, Key, Entry);
    Entry.Web = readSecret(Query, "Field04", Kinds, Key, Entry);
    Entry.Mail = readSecret(Query, "Field05", Kinds, Key, Entry);
    // Set whatever the columns gave: it means the reading was done, not that each value opened.
    // Unreadable tells that.
    Entry.CardSecretsRead = true;
}

}  // namespace

// The query must select the plain columns named here. The secret columns are touched only when
// their switch is on, so a listing that leaves them for later need not select them.
std::unique_ptr<TVaultNodeData> ReadVaultEntry(const TVelmDBQuery& Query, const ruv::TSecureBuffer* Key,
                                               TVaultColumnKinds& Kinds, bool CardSecrets, bool ListSecrets)
{
    auto e = std::make_unique<TVaultNodeData>();
    e->Id = Query.GetAsInteger("id");
    e->Flag1 = Query.GetAsInteger("flag1");
    e->Flag2 = Query.GetAsInteger("flag2");
    e->Flag3 = Query.GetAsInteger("flag3");
    e->Flag4 = Query.GetAsInteger("flag4");
    e->Flag5 = Query.GetAsInteger("flag5");
    e->FolderId = Query.GetAsInteger("FolderId");
    e->EntryID = Query.GetAsWideString("EntryID");
    e->Name = Query.GetAsWideString("Name");
    e->Description = Query.GetAsWideString("Description");
    e->ItemType = Query.GetAsInteger("ItemType");
    e->CreationDate = Query.GetAsDateTime("CreationDate");
    e->ExpiryDate = Query.GetAsDateTime("ExpiryDate");
    if (ListSecrets) {
        e->UserName = readSecret(Query, "UserName", Kinds, Key, *e);
        e->Password = readSecret(Query, "Password", Kinds, Key, *e);
    } else {
        e->ListSecretsRead = false;
    }
    if (CardSecrets)
        readCardSecrets(Query, Key, Kinds, *e);
    else
        e->CardSecretsRead = false;
    return e;
}

// Fetches one row by the entry's id for a card about to be filled. The user name and password join
// the statement only when the listing left them out.
void ReadVaultCardSecrets(TVelmDB& Db, const ruv::TSecureBuffer* Key, TVaultNodeData& Entry)
{
    TVelmDBQuery query(&Db);
    const bool list = !Entry.ListSecretsRead;
    query.GetSQL()->SetText(std::string("SELECT ") + (list ? "`UserName`, `Password`, " : "") +
                            "`Password2`, `Comments`, `Field04`, `Field05` FROM Vault WHERE (id=:Id);");
    query.ParamByName("Id").SetAsInteger(Entry.Id);
    query.Open();
    TVaultColumnKinds kinds;
    query.First();
    // Set before the end check so that it holds on both paths; the old value was saved in list
    // above. An entry whose row is gone counts as read, with nothing filled in.
    Entry.ListSecretsRead = true;
    if (query.GetEof()) {
        Entry.CardSecretsRead = true;
        return;
    }
    if (list) {
        Entry.UserName = readSecret(query, "UserName", kinds, Key, Entry);
        Entry.Password = readSecret(query, "Password", kinds, Key, Entry);
    }
    readCardSecrets(query, Key, kinds, Entry);
    query.Close();
}

// Null entries and those already read are passed over, and the rest are fetched in batches: 900
// missing entries take three statements, of 400, 400 and 100 ids.
void ReadVaultListSecrets(TVelmDB& Db, const ruv::TSecureBuffer* Key, const std::vector<TVaultNodeData*>& Entries)
{
    constexpr size_t kIdsAStatement = 400;
    std::vector<TVaultNodeData*> missing;
    for (TVaultNodeData* entry : Entries)
        if (entry && !entry->ListSecretsRead)
            missing.push_back(entry);
    for (size_t start = 0; start < missing.size(); start += kIdsAStatement) {
        const size_t end = std::min(missing.size(), start + kIdsAStatement);
        std::string sql = "SELECT `id`, `UserName`, `Password` FROM Vault WHERE (id IN (";
        // Parameter names restart in each batch: with start at 400, entries 400 and 401 become
        // ":Id0,:Id1". The binding loop below must count the same way.
        for (size_t at = start; at < end; ++at)
            sql += (at > start ? ",:Id" : ":Id") + std::to_string(at - start);
        sql += "));";
        TVelmDBQuery query(&Db);
        query.GetSQL()->SetText(sql);
        // Rows may come back in any order, so they are matched by id. The map keeps one entry per
        // id, so the ids in a batch must differ.
        std::map<int, TVaultNodeData*> byId;
        for (size_t at = start; at < end; ++at) {
            query.ParamByName("Id" + std::to_string(at - start)).SetAsInteger(missing[at]->Id);
            byId[missing[at]->Id] = missing[at];
        }
        query.Open();
        TVaultColumnKinds kinds;
        for (query.First(); !query.GetEof(); query.Next()) {
            const auto found = byId.find(query.GetAsInteger("id"));
            if (found == byId.end())
                continue;
            TVaultNodeData& entry = *found->second;
            entry.UserName = readSecret(query, "UserName", kinds, Key, entry);
            entry.Password = readSecret(query, "Password", kinds, Key, entry);
        }
        query.Close();
        // Marks the whole batch once its rows are read, including entries that got no row, so they
        // are not asked for again.
        for (size_t at = start; at < end; ++at)
            missing[at]->ListSecretsRead = true;
    }
}

// Names and ids run parallel to the entries, so each position returned picks an entry. The order
// must give every position exactly once: a repeated one would move out an empty pointer, and an
// entry left out would be destroyed when the vector is replaced.
void SortVaultEntriesByStoredName(std::vector<std::unique_ptr<TVaultNodeData>>& Entries,
                                  const std::vector<bool>& Unnamed)
{
    std::vector<QString> names;
    std::vector<int> ids;
    names.reserve(Entries.size());
    ids.reserve(Entries.size());
    for (const auto& entry : Entries) {
        names.push_back(entry->Name);
        ids.push_back(entry->Id);
    }
    std::vector<std::unique_ptr<TVaultNodeData>> sorted;
    sorted.reserve(Entries.size());
    for (size_t at : StoredNameOrder(names, Unnamed, ids))
        sorted.push_back(std::move(Entries[at]));
    Entries = std::move(sorted);
}

// Takes the entry as changeable because the flag name is looked up on first use and kept there; an
// empty result is looked up again next time. With stars, an empty user name or password shows
// stars too, so the list does not tell which are blank.
QString VaultCellText(TVaultNodeData& Entry, int Column, bool Stars, const TVaultFlagNameLookup& FlagName)
{
    switch (Column) {
    case 0:
        if (Entry.FlagName.isEmpty() && FlagName)
            Entry.FlagName = FlagName(Entry.Flag1);
        return Entry.FlagName;
    case 1: return Entry.Name;
    case 2: return VaultItemTypeListText(Entry.ItemType);
    case 3: return Stars ? stars() : Entry.UserName;
    case 4: return Stars ? stars() : Entry.Password;
    case 5: return DateTimeToLongText(Entry.ExpiryDate);
    case 6: return DateTimeToLongText(Entry.CreationDate);
    default: return QString();
    }
}

int CompareVaultText(const QString& A, const QString& B)
{
    // The lengths count UTF-16 units, as the pointers do, so a character outside the basic plane
    // counts as two.
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
}

// Compares the real values even when the list shows stars, so columns 3 and 4 need the list
// secrets read beforehand; unread ones compare as empty. Column 2 orders by type number, not by
// the text shown. An unknown column makes all entries equal.
int CompareVaultColumn(TVaultNodeData& A, TVaultNodeData& B, int Column, const TVaultFlagNameLookup& FlagName)
{
    switch (Column) {
    case 0: return CompareVaultText(VaultCellText(A, 0, false, FlagName), VaultCellText(B, 0, false, FlagName));
    case 1: return CompareVaultText(A.Name, B.Name);
    case 2: return A.ItemType - B.ItemType;
    case 3: return CompareVaultText(A.UserName, B.UserName);
    case 4: return CompareVaultText(A.Password, B.Password);
    case 5: return compareNumbers(A.ExpiryDate, B.ExpiryDate);
    case 6: return compareNumbers(A.CreationDate, B.CreationDate);
    default: return 0;
    }
}

// The same fields get different labels by item type, and a type not listed gives no lines. Empty
// values are left out, and stars cover the secret lines but not web or mail. A website entry with
// a user name, no password and a web address gives two lines with stars on: a starred UserName and
// a readable Web.
std::vector<TVaultCardLine> VaultCardLines(const TVaultNodeData& Entry, bool Stars)
{
    std::vector<TVaultCardLine> lines;
    const auto secret = [&](const char* Label, const QString& Value) {
        if (!Value.isEmpty())
            lines.push_back({QString::fromLatin1(Label), Stars ? stars() : Value, false, -1});
    };
    const auto links = [&] {
        if (!Entry.Web.isEmpty())
            lines.push_back({QStringLiteral("Web"), Entry.Web, true, kWebImage});
        if (!Entry.Mail.isEmpty())
            lines.push_back({QStringLiteral("Email"), Entry.Mail, true, kMailImage});
    };
    switch (Entry.ItemType) {
    case vitGeneral:
        secret("UserName", Entry.UserName);
        secret("Password", Entry.Password);
        secret("Password 2", Entry.Password2);
        break;
    case vitATMCashCard:
        secret("PIN", Entry.UserName);
        secret("Card id", Entry.Password);
        links();
        break;
    case vitBanking: links(); break;
    case vitCreditCard:
        secret("Card Num", Entry.UserName);
        secret("Sec Code", Entry.Password);
        links();
        break;
    case vitOfficeBusiness:
        secret("Code num", Entry.UserName);
        secret("Serial num", Entry.Password);
        secret("Pers code", Entry.Password2);
        break;
    case vitSoftware:
    case vitWebsite:
        secret("UserName", Entry.UserName);
        secret("Password", Entry.Password);
        links();
        break;
    default: break;
    }
    return lines;
}

// FlagImageIndex must be set on the entry beforehand, as it is copied to the card here. The card's
// Number carries the entry's id.
TcgCellObject* AddVaultCard(TcgGridModel& Grid, TVaultNodeData& Entry, const TVaultCardOptions& Options)
{
    TcgCellObject* card = Grid.AddCell(-1, -1);
    card->Number = Entry.Id;
    card->Caption = Entry.Name;
    card->Height = 200;
    card->Width = Grid.DefCellWidth;
    card->BorderWidth = 1;
    card->ShowShadow = false;
    card->LineImages = Options.LineImages;
    card->HeaderImages = Options.FlagImages;
    card->HeaderImageIndex = Entry.FlagImageIndex;
    card->HeaderColor = TcgGridModel::PaletteColor(ThemePalette.BtnFace);
    card->BodyColor = TcgGridModel::PaletteColor(ThemePalette.Window);
    card->BorderColor = TcgGridModel::PaletteColor(ThemePalette.BtnShadow);
    // An item colour of its own replaces the theme colours set above: the body takes it as it is,
    // the header and border a shade shifted by -32.
    if (IsItemColor(Entry.Flag5)) {
        const TColor color = TColor(uint32_t(Entry.Flag5));
        const TColor32 dark = TcgGridModel::PaletteColor(ShiftColor(color, -32));
        card->HeaderColor = dark;
        card->BorderColor = dark;
        card->BodyColor = TcgGridModel::PaletteColor(color);
    }
    // Filling from an unread entry would give a card without its notes and web or mail lines, so
    // the card is marked for filling later.
    if (Entry.CardSecretsRead)
        FillVaultCard(*card, Entry, Options);
    else
        card->Filled = false;
    Entry.Card = card;
    return card;
}

// Expects the entry's secrets to be read already. Lines get keys from 1 in display order; when the
// card returns no line for a key, that line is skipped and its number is not used again.
void FillVaultCard(TcgCellObject& Card, const TVaultNodeData& Entry, const TVaultCardOptions& Options)
{
    Card.Notes = Entry.Comments;
    const TColor32 text = TcgGridModel::PaletteColor(ThemePalette.WindowText);
    const TColor32 link = TcgGridModel::PaletteColor(ThemePalette.Hyperlink);
    int key = 0;
    for (const TVaultCardLine& each : VaultCardLines(Entry, Options.Stars)) {
        TcgCellData* line = Card.AddCellData(++key);
        if (!line)
            continue;
        line->Kind = each.Link ? 1 : 0;
        line->Name = each.Label;
        line->Text = each.Text;
        line->TextColor = each.Link ? link : text;
        line->Images = Options.LineImages;
        line->ImageIndex = each.ImageIndex;
    }
}
