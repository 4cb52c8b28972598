// The vault item editor's seven pages as data: for each page (the editor
// page of vault_item_types.h) its boxes in screen order with their label,
// kind, the Vault column they are bound to and the most characters they
// take. The editor builds its pages from this table and saves through the
// rules below, so which column a box writes, and which columns a save
// leaves alone, is decided here and tested without a window.
//
// The save rules keep what cannot be read: a secret column whose stored
// value did not open on this computer loads as an empty box, and it is
// written again only when the user typed into that box; otherwise the
// stored text stays as it is, byte for byte.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <vector>

class TVelmDBTable;

enum class TVaultBoxKind { Line, Memo, Link, Date };

struct TVaultBox {
    const char* Label;
    TVaultBoxKind Kind;
    const char* Column;
    int MaxLength;  // 0: no limit of its own (a memo column)
};

inline constexpr int kVaultPageCount = 7;
inline constexpr int kVaultNameMaxLength = 128;

// The boxes of Page (0 .. 6) in screen order; empty for another page.
const std::vector<TVaultBox>& VaultPageBoxes(int Page);
// The type code a page saves (0, 30, 20, 40, 50, 60, 70 for pages 0 .. 6).
int VaultPageTypeCode(int Page);
// The box of Column on Page, or null.
const TVaultBox* FindVaultBox(int Page, const QString& Column);

// What the editor holds when it saves: the shown page, the values of its
// boxes by column (dates as day counts in Dates), the columns whose stored
// value did not open and the columns the user typed into since loading.
struct TVaultPageValues {
    int Page = 0;
    std::map<QString, QString> Texts;
    std::map<QString, double> Dates;
    std::set<QString> Unreadable;
    std::set<QString> Touched;
};

// One column a save writes: its name, the text (plain; Secret says whether
// it goes through VaultEncipher) or the date.
struct TVaultColumnWrite {
    QString Column;
    QString Text;
    double Date = 0;
    bool IsDate = false;
    bool Secret = false;
};

// The columns the shown page writes: every box's column, except an
// unreadable secret column the user did not type into. Dates above 1 as
// they are, else 0.
std::vector<TVaultColumnWrite> VaultPageWrites(const TVaultPageValues& Values);

// The labels of the boxes on Page whose columns are in Columns, in screen
// order (the warning shown when an item's values did not open).
QStringList VaultBoxLabels(int Page, const std::set<QString>& Columns);

// Text columns of Vault stored as memos on this table (an upgraded table
// keeps its secrets in wide memos, an older one in strings of 255).
bool VaultColumnIsMemo(const TVelmDBTable& Table, const std::string& Column);
QString ReadVaultColumn(const TVelmDBTable& Table, const std::string& Column);
void WriteVaultColumn(TVelmDBTable& Table, const std::string& Column, const QString& Stored);
// How many characters Column takes on Table: -1 for a memo (no limit).
int VaultColumnCapacity(const TVelmDBTable& Table, const std::string& Column);
