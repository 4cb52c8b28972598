// A Resources row read into and written from plain values (see
// resource_editor_values.h).
#include "sections/finance/resources/resource_editor_values.h"

#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "base/dataset/streams.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/resources/resource_records.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Moves one Resources row between a table and plain structs, in two pairs: ReadResourceRow with
// WriteResourceRow, and ReadResourceSignIn with WriteResourceSignIn. The name arrays here tie
// column names to array positions, so an entry's place matters as much as its text. Dates, working
// times and the flag are normalised both on reading and on writing, because values may reach a
// writer without having come from a reader. The writers fill fields of the current row and leave
// starting and posting the edit to the caller.
const char* const kDateColumns[5] = {"LastVisit", "StartDate", "LastCheck", "ExpiryDate", "CustomDate1"};
const char* const kMeasureColumns[4] = {"ProdLength", "ProdWidth", "ProdHeight", "ProdSize"};
const char* const kUnitColumns[4] = {"ProdLengthDesc", "ProdWidthDesc", "ProdHeightDesc", "ProdSizeDesc"};
const char* const kStockColumns[5] = {"InStock", "ReorderLevel", "MinimumLevel", "MaximumLevel", "AllocatedStock"};
// These are prefixes: locationColumn(0) gives "StorageLocation" and costColumn(1, 2) gives
// "ProductionFreeCost". Reordering them would move values between departments unless kRowTotals
// and the arrays in TResourceValues follow.
const char* const kRowNames[4] = {"Storage", "Production", "Advertising", "Dispatch"};
const char* const kCostCellNames[4] = {"SalesCost", "ReplacementCost", "FreeCost", "SpecialCost"};
const char* const kRowTotals[4] = {"CostStorage", "CostProduction", "CostAdvertising", "CostDispatch"};

// 1 and anything below become 0, while 1.5 stays. NaN fails the comparison and becomes 0 as well.
// Applying it twice changes nothing, so reader and writer can share it.
double shownDate(double Stored) { return Stored > 1 ? Stored : 0; }

std::string str(const QString& Text) { return Text.toStdString(); }

// The order must match kDateColumns, as both are walked with one index. The pointers lead into V
// and hold only as long as V does.
std::array<double*, 5> dates(TResourceValues& V)
{
    return {&V.LastVisit, &V.StartDate, &V.LastCheck, &V.ExpiryDate, &V.CustomDate1};
}

std::string locationColumn(int Row) { return std::string(kRowNames[Row]) + "Location"; }
std::string costColumn(int Row, int Cell) { return std::string(kRowNames[Row]) + kCostCellNames[Cell]; }

// Replaces the whole content of a blob column. The stream belongs to this function, and the bytes
// reach the column through StoreBlobStream at the end.
void writeBlob(TVelmDBTable& Table, const char* Column, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    // Cuts off the old content first; otherwise 4 new bytes over 10 old ones would leave the last
    // 6 behind. For empty Bytes this is the whole job, as the write is skipped.
    stream->SetSize(0);
    // A short write throws before StoreBlobStream, so a partial value is not handed to the column.
    // The exception leaves the caller's edit unfinished, with the fields set so far.
    if (!Bytes.isEmpty() && stream->Write(Bytes.constData(), Bytes.size()) != Bytes.size())
        throw std::runtime_error(std::string("The column ") + Column + " could not be written.");
    Table.StoreBlobStream(Column, stream.get());
}

}  // namespace

// An index outside 0 to 4 gives an empty string rather than null, so the result can be used as
// text without a check.
const char* StockColumn(int Index) { return Index >= 0 && Index < 5 ? kStockColumns[Index] : ""; }

void ReadResourceRow(const TVelmDBTable& Table, TResourceValues& V)
{
    V.FolderId = Table.GetAsInteger("FolderId");
    V.ResourceID = Table.GetAsWideString("ResourceID");
    V.Caption = Table.GetAsWideString("Caption");
    V.ShortDesc = Table.GetAsWideString("ShortDesc");
    V.SerialNum = Table.GetAsWideString("SerialNum");
    V.URL = Table.GetAsWideString("URL");
    V.Email = Table.GetAsWideString("Email");
    V.ContactName = Table.GetAsWideString("ContactName");
    V.Otherref1 = Table.GetAsWideString("Otherref1");
    // The pointers let one loop fill five separately named fields.
    const auto dateFields = dates(V);
    for (int n = 0; n < 5; ++n)
        *dateFields[size_t(n)] = shownDate(Table.GetAsDateTime(kDateColumns[n]));
    V.Costs.NetPrice = Table.GetAsFloat("Customvalue1");
    V.Costs.TaxRate = Table.GetAsFloat("Customvalue2");
    V.Costs.TaxValue = Table.GetAsFloat("Customvalue3");
    V.Costs.GrossPrice = Table.GetAsFloat("Customvalue4");
    V.Costs.GrossProfit = Table.GetAsFloat("Customvalue5");
    // The columns count from 1 and the array from 0: CustomTexts[0] is Customtext1 and
    // CustomTexts[4] is Customtext5.
    for (int n = 0; n < 5; ++n)
        V.CustomTexts[size_t(n)] = Table.GetAsWideString("Customtext" + std::to_string(n + 1));
    for (int day = 0; day < 7; ++day) {
        V.Week.WorkDay[size_t(day)] = Table.GetAsBoolean(str(WorkDayColumn(day)));
        // Both times of a day pass through WorkingTimeOfDay, as they do again in WriteResourceRow,
        // so the two directions must keep using the same conversion.
        V.Week.Begins[size_t(day)] = WorkingTimeOfDay(Table.GetAsDateTime(str(DayBeginsColumn(day))));
        V.Week.Ends[size_t(day)] = WorkingTimeOfDay(Table.GetAsDateTime(str(DayEndsColumn(day))));
    }
    // Must follow the loop, since it works from the values of the week; earlier it would see what
    // V held before this row.
    SetAllSameFromValues(V.Week);
    V.TitleColor = Table.GetAsInteger("TitleColor");
    V.DayColor = Table.GetAsInteger("Color");
    V.Visible = Table.GetAsBoolean("Visible");
    V.ImageIndex = Table.GetAsInteger("ImageIndex");
    V.ItemType = Table.GetAsInteger("ItemType");
    V.ExpiryReason = Table.GetAsWideString("ExpiryReason");
    V.ProductStatus = Table.GetAsInteger("ProductStatus");
    for (int n = 0; n < 4; ++n) {
        V.Measures[size_t(n)] = Table.GetAsFloat(kMeasureColumns[n]);
        V.MeasureUnits[size_t(n)] = Table.GetAsWideString(kUnitColumns[n]);
    }
    // The column is a float but the editor keeps whole numbers. lround takes halves away from
    // zero, so 2.5 reads as 3 and -2.5 as -3, and a later save stores the rounded number.
    for (int n = 0; n < 5; ++n)
        V.Stock[size_t(n)] = int(std::lround(Table.GetAsFloat(kStockColumns[n])));
    V.LastStockTake = shownDate(Table.GetAsDateTime("edLastStockTakeDate"));
    for (int row = 0; row < 4; ++row) {
        // An empty department is shown as the default one. WriteResourceRow writes the text as it
        // stands, so saving such a row stores the default's name.
        const QString department = Table.GetAsWideString(locationColumn(row));
        V.Departments[size_t(row)] = department.isEmpty() ? QString::fromLatin1(kDefaultDepartment) : department;
        for (int cell = 0; cell < 4; ++cell)
            V.Costs.Locations[size_t(row)][size_t(cell)] = Table.GetAsFloat(costColumn(row, cell));
    }
    // The totals come from their own columns and are not summed from the cells read above, so they
    // show what was last saved.
    for (int row = 0; row < 4; ++row)
        V.Costs.RowTotals[size_t(row)] = Table.GetAsFloat(kRowTotals[row]);
    V.Costs.Components = Table.GetAsFloat("CostComponents");
    V.Costs.Other1 = Table.GetAsFloat("CostOther1");
    V.Costs.Other2 = Table.GetAsFloat("CostOther2");
    V.Costs.GrossPurchase = Table.GetAsFloat("GrossPurchasePrice");
    V.Costs.TotalCost = Table.GetAsFloat("TotalPurchaseCost");
    V.Costs.ProfitMargin = Table.GetAsFloat("ProfitMarginPercentage");
    V.GenericType = Table.GetAsInteger("GenericType");
    V.GenericCategory = Table.GetAsInteger("GenericCategory");
    const int listColor = Table.GetAsInteger("flag5");
    // The writer does not turn this back: a row read with 0 is saved with 536870911.
    V.ListColor = listColor == 0 ? 536870911 : listColor;
    V.FlagId = std::max(0, Table.GetAsInteger("flag1"));
    V.Notes = Table.GetWideMemo("Notes");
    // Read whatever a later save will do; whether the bytes are written again is decided by the
    // Thumbnail argument of WriteResourceRow.
    V.Thumbnail = ItemBlobBytes(Table, "ThumbImage");
}

void WriteResourceRow(TVelmDBTable& Table, const TResourceValues& V, TThumbnailWrite Thumbnail)
{
    Table.SetAsInteger("FolderId", V.FolderId);
    Table.SetAsWideString("Caption", V.Caption);
    Table.SetAsWideString("ShortDesc", V.ShortDesc);
    Table.SetAsWideString("SerialNum", V.SerialNum);
    Table.SetAsWideString("URL", V.URL);
    Table.SetAsWideString("Email", V.Email);
    Table.SetAsWideString("ContactName", V.ContactName);
    Table.SetAsWideString("Otherref1", V.Otherref1);
    Table.SetAsInteger("ItemType", V.ItemType);
    Table.SetAsBoolean("Visible", V.Visible);
    // dates hands out pointers to non-const fields and V is const, so the loop goes through a
    // copy. V itself stays unchanged.
    TResourceValues copy = V;
    const auto dateFields = dates(copy);
    // Cleaned again because these dates may have been set by the window and not by
    // ReadResourceRow.
    for (int n = 0; n < 5; ++n)
        Table.SetAsDateTime(kDateColumns[n], shownDate(*dateFields[size_t(n)]));
    Table.SetAsFloat("Customvalue1", V.Costs.NetPrice);
    Table.SetAsFloat("Customvalue2", V.Costs.TaxRate);
    Table.SetAsFloat("Customvalue3", V.Costs.TaxValue);
    Table.SetAsFloat("Customvalue4", V.Costs.GrossPrice);
    Table.SetAsFloat("Customvalue5", V.Costs.GrossProfit);
    for (int n = 0; n < 5; ++n)
        Table.SetAsWideString("Customtext" + std::to_string(n + 1), V.CustomTexts[size_t(n)]);
    for (int day = 0; day < 7; ++day) {
        Table.SetAsBoolean(str(WorkDayColumn(day)), V.Week.WorkDay[size_t(day)]);
        Table.SetAsDateTime(str(DayBeginsColumn(day)), WorkingTimeOfDay(V.Week.Begins[size_t(day)]));
        Table.SetAsDateTime(str(DayEndsColumn(day)), WorkingTimeOfDay(V.Week.Ends[size_t(day)]));
    }
    Table.SetAsInteger("TitleColor", V.TitleColor);
    Table.SetAsInteger("Color", V.DayColor);
    Table.SetAsInteger("GenericType", V.GenericType);
    Table.SetAsInteger("GenericCategory", V.GenericCategory);
    Table.SetAsWideString("ExpiryReason", V.ExpiryReason);
    Table.SetAsInteger("ProductStatus", V.ProductStatus);
    for (int n = 0; n < 4; ++n) {
        Table.SetAsFloat(kMeasureColumns[n], V.Measures[size_t(n)]);
        Table.SetAsWideString(kUnitColumns[n], V.MeasureUnits[size_t(n)]);
    }
    // The whole numbers are widened to the column's float type, which loses nothing for an int.
    for (int n = 0; n < 5; ++n)
        Table.SetAsFloat(kStockColumns[n], V.Stock[size_t(n)]);
    Table.SetAsDateTime("edLastStockTakeDate", shownDate(V.LastStockTake));
    for (int row = 0; row < 4; ++row) {
        Table.SetAsWideString(locationColumn(row), V.Departments[size_t(row)]);
        for (int cell = 0; cell < 4; ++cell)
            Table.SetAsFloat(costColumn(row, cell), V.Costs.Locations[size_t(row)][size_t(cell)]);
    }
    for (int row = 0; row < 4; ++row)
        Table.SetAsFloat(kRowTotals[row], V.Costs.RowTotals[size_t(row)]);
    Table.SetAsFloat("CostComponents", V.Costs.Components);
    Table.SetAsFloat("CostOther1", V.Costs.Other1);
    Table.SetAsFloat("CostOther2", V.Costs.Other2);
    Table.SetAsFloat("GrossPurchasePrice", V.Costs.GrossPurchase);
    Table.SetAsFloat("TotalPurchaseCost", V.Costs.TotalCost);
    Table.SetAsFloat("ProfitMarginPercentage", V.Costs.ProfitMargin);
    Table.SetAsInteger("ImageIndex", V.ImageIndex);
    Table.SetAsInteger("flag5", V.ListColor);
    Table.SetAsInteger("flag1", V.FlagId < 1 ? 0 : V.FlagId);
    Table.SetWideMemo("Notes", V.Notes);
    // The argument decides, not the content of V.Thumbnail: Empty clears the column even if V
    // holds bytes, and Keep leaves the stored picture even if V holds none. Replace with empty
    // bytes ends up the same as Empty.
    switch (Thumbnail) {
    case TThumbnailWrite::Empty: writeBlob(Table, "ThumbImage", {}); break;
    case TThumbnailWrite::Replace: writeBlob(Table, "ThumbImage", V.Thumbnail); break;
    case TThumbnailWrite::Keep: break;
    }
    // Stamped on each call, whether or not a value differs from the stored one.
    Table.SetAsDateTime("LastModificationTime", Now());
    Table.SetAsDateTime("LastIndexTime", 0);
}

void ReadResourceSignIn(const TVelmDBTable& Table, TResourceSignInValues& V)
{
    V.Status = Table.GetAsInteger("Status");
    V.UserName = Table.GetAsWideString("Username");
    V.MailGroup = Table.GetAsInteger("eMailGroupNumber");
    // The text is reduced to yes or no here, so the struct cannot carry a password back; a writer
    // gets a new one through NewStored.
    V.PasswordStored = !Table.GetAsWideString("Password").isEmpty();
    V.ItemSettings = ItemBlobBytes(Table, "ItemSettings");
    V.FolderSettings = ItemBlobBytes(Table, "FolderSettings");
    V.TimeBlockLinks = Table.GetWideMemo("TimeBlockLinks");
}

void WriteResourceSignIn(TVelmDBTable& Table, const TResourceSignInValues& V, TPasswordWrite Write,
                         const QString& NewStored)
{
    Table.SetAsInteger("eMailGroupNumber", V.MailGroup);
    Table.SetAsWideString("Username", V.UserName);
    // Keep matches neither branch, so the column is not touched. NewStored matters for Replace
    // alone and is stored exactly as passed, so the caller must have put it into its stored form
    // already.
    if (Write == TPasswordWrite::Clear)
        Table.SetAsWideString("Password", QString());
    else if (Write == TPasswordWrite::Replace)
        Table.SetAsWideString("Password", NewStored);
    Table.SetAsInteger("Status", V.Status);
    // Unlike the thumbnail, the two settings blobs have no way to be kept: empty bytes empty the
    // column. Fill V with ReadResourceSignIn before changing single values, or the stored settings
    // are lost.
    writeBlob(Table, "ItemSettings", V.ItemSettings);
    Table.SetWideMemo("TimeBlockLinks", V.TimeBlockLinks);
    writeBlob(Table, "FolderSettings", V.FolderSettings);
}
