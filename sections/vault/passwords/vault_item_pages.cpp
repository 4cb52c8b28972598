// The vault item editor's pages and save rules (see vault_item_pages.h).
#include "sections/vault/passwords/vault_item_pages.h"

#include "data/front/velm_db_table.h"
#include "base/dataset/field_type.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <array>

namespace {

using K = TVaultBoxKind;

// Describes the seven editor pages as one static table and turns the values an editor holds into
// the list of columns to store. A page number selects the boxes; finding a box, collecting labels
// and building the writes all walk that same list, so the screen order is also the write order.
// The last functions work on an open table instead and choose between memo and string access by
// the field's actual type. Nothing here enciphers a value: a write only carries a flag saying that
// its column is secret.
constexpr int kLine = 255;  // the plain width of the text columns

// The two date boxes are shared by the pages, so a changed caption or column here shows up
// wherever they are listed.
const TVaultBox kAdded{"Date added", K::Date, "CreationDate", 0};
const TVaultBox kExpiry{"Expiry date", K::Date, "ExpiryDate", 0};

// The outer index is the page number and must stay in step with the codes in VaultPageTypeCode and
// the EditorPage values in vault_item_types.cpp.
const std::array<std::vector<TVaultBox>, kVaultPageCount>& pages()
{
    // Pages reuse the same columns under different labels: UserName holds the PIN on page 2 and
    // the card number on page 3, and Field06 is the card holder's name on page 3 but a support
    // mail on page 5. Within one page each column appears once, which lets FindVaultBox stop at
    // its first match and keeps a save from writing a column twice.
    static const std::array<std::vector<TVaultBox>, kVaultPageCount> table{{
        // 0 General
        {{"Misc Details", K::Memo, "Comments", 0},
         {"Username / Id", K::Line, "UserName", kLine},
         {"Password 1", K::Line, "Password", kLine},
         {"Password 2", K::Line, "Password2", kLine},
         kAdded,
         kExpiry},
        // 1 Banking
        {{"Contact name", K::Line, "Field01", kLine},
         {"Address", K::Memo, "Field02", kLine},
         {"Tel / Fax no's", K::Memo, "Field03", kLine},
         {"Website", K::Link, "Field04", kLine},
         {"Mail", K::Link, "Field05", kLine},
         {"Account type", K::Line, "UserName", kLine},
         {"Account number", K::Line, "Password", kLine},
         {"Branch code", K::Line, "Password2", kLine},
         kAdded,
         kExpiry},
        // 2 ATM / Cash Card
        {{"Issuing bank", K::Line, "Field01", kLine},
         {"Address", K::Memo, "Field02", kLine},
         {"Tel / Fax no's", K::Memo, "Field03", kLine},
         {"Website", K::Link, "Field04", kLine},
         {"Mail", K::Link, "Field05", kLine},
         {"PIN number", K::Line, "UserName", kLine},
         {"Card ID number", K::Line, "Password", kLine},
         kAdded,
         kExpiry},
        // 3 Credit Card
        {{"Issuing bank", K::Line, "Field01", kLine},
         {"Card holder's name", K::Line, "Field06", kLine},
         {"Card holder's address", K::Memo, "Field02", kLine},
         {"Tel / Fax no's", K::Memo, "Field03", kLine},
         {"Website", K::Link, "Field04", kLine},
         {"Mail", K::Link, "Field05", kLine},
         {"Card number", K::Line, "UserName", kLine},
         {"Security code", K::Line, "Password", kLine},
         kAdded,
         kExpiry},
        // 4 Office / Business
        {{"Contact name", K::Line, "Field01", kLine},
         {"Address", K::Memo, "Field02", kLine},
         {"Tel / Fax no's", K::Memo, "Field03", kLine},
         {"Code number", K::Line, "UserName", kLine},
         {"Serial number", K::Line, "Password", kLine},
         {"Personal code", K::Line, "Password2", kLine},
         kAdded,
         kExpiry},
        // 5 Software
        {{"Publishers name", K::Line, "Field01", kLine},
         {"Address", K::Memo, "Field02", kLine},
         {"Tel / Fax no's", K::Memo, "Field03", kLine},
         {"Website", K::Link, "Field04", kLine},
         {"Mail", K::Link, "Field05", kLine},
         {"Support Mail", K::Link, "Field06", kLine},
         {"Username / Id", K::Line, "UserName", kLine},
         {"Reg number", K::Line, "Password", kLine},
         kAdded,
         kExpiry},
        // 6 Website
        {{"Website URL", K::Link, "Field04", kLine},
         {"Mail 1", K::Link, "Field01", kLine},
         {"Mail 2", K::Link, "Field02", kLine},
         {"Mail 3", K::Link, "Field03", kLine},
         {"Special Instructions", K::Memo, "Comments", 0},
         {"Username / Id", K::Line, "UserName", kLine},
         {"Password", K::Line, "Password", kLine},
         {"Reg number", K::Line, "Password2", kLine},
         kAdded,
         kExpiry},
    }};
    return table;
}

}  // namespace

const std::vector<TVaultBox>& VaultPageBoxes(int Page)
{
    // Being static, the empty list can be returned by reference like a real page.
    static const std::vector<TVaultBox> none;
    return Page >= 0 && Page < kVaultPageCount ? pages()[size_t(Page)] : none;
}

int VaultPageTypeCode(int Page)
{
    // Codes follow page order, not numeric order: page 1 gives 30 and page 2 gives 20. An invalid
    // page gives 0, the same code as page 0, so the result alone does not reveal a bad page
    // number.
    static constexpr std::array<int, kVaultPageCount> codes{0, 30, 20, 40, 50, 60, 70};
    return Page >= 0 && Page < kVaultPageCount ? codes[size_t(Page)] : 0;
}

// The pointer leads into the static table, so the caller does not own it and it stays valid
// between calls. Letter case is ignored here, while VaultBoxLabels and VaultPageWrites match names
// exactly.
const TVaultBox* FindVaultBox(int Page, const QString& Column)
{
    for (const TVaultBox& box : VaultPageBoxes(Page))
        if (Column.compare(QLatin1String(box.Column), Qt::CaseInsensitive) == 0)
            return &box;
    return nullptr;
}

// Only columns with a box on the page are returned, so a save from page 3, which has no Password2
// box, says nothing about that column.
std::vector<TVaultColumnWrite> VaultPageWrites(const TVaultPageValues& Values)
{
    std::vector<TVaultColumnWrite> writes;
    for (const TVaultBox& box : VaultPageBoxes(Values.Page)) {
        const QString column = QString::fromLatin1(box.Column);
        TVaultColumnWrite write;
        write.Column = column;
        if (box.Kind == TVaultBoxKind::Date) {
            const auto at = Values.Dates.find(column);
            const double date = at == Values.Dates.end() ? 0 : at->second;
            write.IsDate = true;
            // A date missing from the map and one of 1 or less both become 0, while 46000.25 keeps
            // its fraction.
            write.Date = date > 1 ? date : 0;
            writes.push_back(write);
            continue;
        }
        write.Secret = vault::IsVaultSecretColumn(column);
        // A value that did not open stays as it is stored until the user
        // types a new one.
        if (write.Secret && Values.Unreadable.count(column) && !Values.Touched.count(column))
            continue;
        const auto at = Values.Texts.find(column);
        // A box without an entry in Texts is still written, as an empty string, so the caller has
        // to supply the text of every box it wants kept.
        write.Text = at == Values.Texts.end() ? QString() : at->second;
        writes.push_back(write);
    }
    return writes;
}

QStringList VaultBoxLabels(int Page, const std::set<QString>& Columns)
{
    QStringList labels;
    for (const TVaultBox& box : VaultPageBoxes(Page))
        if (Columns.count(QString::fromLatin1(box.Column)))
            labels << QString::fromLatin1(box.Label);
    return labels;
}

// The type is asked of the table itself because the same column can be a string in one table and a
// memo in another.
bool VaultColumnIsMemo(const TVelmDBTable& Table, const std::string& Column)
{
    return IsBlobFieldType(TFieldType(Table.GetFieldType(Column)));
}

QString ReadVaultColumn(const TVelmDBTable& Table, const std::string& Column)
{
    return VaultColumnIsMemo(Table, Column) ? Table.GetWideMemo(Column) : Table.GetAsWideString(Column);
}

void WriteVaultColumn(TVelmDBTable& Table, const std::string& Column, const QString& Stored)
{
    if (VaultColumnIsMemo(Table, Column))
        Table.SetWideMemo(Column, Stored);
    else
        Table.SetAsWideString(Column, Stored);
}

int VaultColumnCapacity(const TVelmDBTable& Table, const std::string& Column)
{
    // The memo test comes first, so even Name has no limit when it is stored as a memo. Otherwise
    // Name takes 128 characters and any other column 255.
    if (VaultColumnIsMemo(Table, Column))
        return -1;
    return Column == "Name" ? kVaultNameMaxLength : kLine;
}
