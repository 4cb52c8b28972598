// What the resource editor loads from and saves into one Resources row, as
// plain values: the window fills its controls from a TResourceValues and
// makes one from them before a save, so reading and writing a row are
// tested without a screen and on both back ends.
//
// The sign-in columns (Username, Password, Status, eMailGroupNumber,
// ItemSettings, FolderSettings, TimeBlockLinks) are apart from them, in
// TResourceSignInValues: only an administrator's editor reads and writes
// those. The stored password is never read into it, only whether there is
// one. ResourceID and CreationDate are
// set once, when the row is appended, and never written afterwards.
#pragma once

#include "sections/finance/resources/resource_editor_rules.h"

#include <QByteArray>
#include <QString>

#include <array>

class TVelmDBTable;

struct TResourceValues {
    int FolderId = 0;
    QString ResourceID;  // read only
    QString Caption, ShortDesc, SerialNum, URL, Email, ContactName, Otherref1;
    // LastVisit, StartDate, LastCheck, ExpiryDate, CustomDate1: 0 no date.
    double LastVisit = 0, StartDate = 0, LastCheck = 0, ExpiryDate = 0, CustomDate1 = 0;
    std::array<QString, 5> CustomTexts;
    TWorkingWeek Week = NewResourceWeek();
    int TitleColor = 0;
    int DayColor = 0xCBD3C9;  // red 201, green 211, blue 203 (BGR)
    bool Visible = false;
    int ImageIndex = 0;
    int ItemType = 0;
    QString ExpiryReason;
    int ProductStatus = 0;
    std::array<double, 4> Measures{};  // ProdLength, ProdWidth, ProdHeight, ProdSize
    std::array<QString, 4> MeasureUnits;
    // InStock, ReorderLevel, MinimumLevel, MaximumLevel, AllocatedStock.
    std::array<int, 5> Stock{};
    double LastStockTake = 0;
    std::array<QString, 4> Departments{QStringLiteral("Default"), QStringLiteral("Default"), QStringLiteral("Default"),
                                       QStringLiteral("Default")};
    TResourceCosts Costs;
    int GenericType = 0, GenericCategory = 0;
    int ListColor = 536870911;  // flag5; no colour
    int FlagId = 0;              // flag1
    QString Notes;
    // ThumbImage: the stored bytes as read; on saving, written as the
    // picture rule says (see WriteResourceRow).
    QByteArray Thumbnail;
};

// The stock values' column names in the order of TResourceValues::Stock.
const char* StockColumn(int Index);

// Fills Values from the current row of Table (a stored date of 1 or less
// reads as 0; the stock values as whole numbers; a list colour of 0 as no
// colour). REQUIRES: Table is on the row.
void ReadResourceRow(const TVelmDBTable& Table, TResourceValues& Values);

// How ThumbImage is written: emptied, given new bytes, or left alone.
enum class TThumbnailWrite { Empty, Replace, Keep };

// Writes every column of Values in the editor's order into the row that
// Table is appending or editing, then LastModificationTime = Now and
// LastIndexTime = 0. Dates of 1 or less are written as 0, flag1 below 1
// as 0. REQUIRES: Table is in Append or Edit state.
void WriteResourceRow(TVelmDBTable& Table, const TResourceValues& Values, TThumbnailWrite Thumbnail);

// The sign-in columns of one row, as the permissions page loads and saves
// them (the forms are resource_records.h's).
struct TResourceSignInValues {
    int Status = 0;
    QString UserName;
    int MailGroup = 0;            // eMailGroupNumber, 0 .. 9
    bool PasswordStored = false;  // read only: the row holds a password
    QByteArray ItemSettings;      // as stored (any length)
    QByteArray FolderSettings;
    QString TimeBlockLinks;
};
// REQUIRES: Table is on the row.
void ReadResourceSignIn(const TVelmDBTable& Table, TResourceSignInValues& Values);

// How Password is written: left as it is, emptied, or given a new stored
// form.
enum class TPasswordWrite { Keep, Clear, Replace };
// Writes the sign-in columns in the page's order: eMailGroupNumber,
// Username, Password (by Write, NewStored for Replace), Status,
// ItemSettings, TimeBlockLinks, FolderSettings. REQUIRES: Table is in
// Append or Edit state.
void WriteResourceSignIn(TVelmDBTable& Table, const TResourceSignInValues& Values, TPasswordWrite Write,
                         const QString& NewStored);
