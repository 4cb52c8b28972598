// The resource editor's rules as plain code, so they are tested without a
// screen: the page list of each kind, the kind's look, the weekly working
// time with its start, end and "All Same" rules, the three recalculations
// of the Prices and Locations pages, the tax code menu's lines, the
// reference number, the picture rule and the width of each text column.
// The window (resource_editor_form.h) holds the controls and calls these;
// the values it loads and saves are resource_editor_values.h.
#pragma once

#include "base/datetime/datetime.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// ---- Pages.
enum TResourcePage {
    rpDetails = 0,
    rpComments = 1,
    rpCalendar = 2,
    rpOther = 3,
    rpPrices = 4,
    rpLevels = 5,
    rpLocations = 6,
    rpActions = 7,
    rpFolders = 8,
    rpCalendars = 9,
};
inline constexpr int kResourcePageCount = 10;

struct TResourcePageEntry {
    QString Caption;
    int Page = 0;
    int Level = 0;  // 0 a top entry, 1 a sub-entry of the entry above
};
// The page list of a kind, in order. The custom-texts page ("Other") gets
// an entry for each of the three kinds; the permissions entries are listed
// only for an administrator; any other kind has none.
std::vector<TResourcePageEntry> ResourcePageList(int ItemType, bool Administrator);

// ---- The kind's look.
enum class TKindPicture { People, Product, Service };
struct TResourceKindLook {
    bool Known = false;  // false: every control stays as it was
    QString Caption;
    int ImageIndex = -1;
    TKindPicture Picture = TKindPicture::People;
    bool StatusShown = false;
    bool DimensionsShown = false;
    bool LastVisitShown = true;
};
TResourceKindLook ResourceKindLook(int ItemType);

// ---- Working time. Days are 0 Monday .. 6 Sunday; times are day
// fractions with no date part.
struct TWorkingWeek {
    std::array<bool, 7> WorkDay{};
    std::array<double, 7> Begins{};
    std::array<double, 7> Ends{};
    bool StartsAllSame = false;
    bool EndsAllSame = false;
    bool DaysAllSame = false;
};
// A new resource's week: no working day, every start 00:00, every end 23:59.
TWorkingWeek NewResourceWeek();
// The start rule: for each day whose end is earlier than its start the
// start becomes the end; then, with the starts' "All Same", Monday's start
// for every day.
void ApplyStartRule(TWorkingWeek& Week);
// The end rule: an end earlier than its start becomes the start; then,
// with the ends' "All Same", Monday's end for every day.
void ApplyEndRule(TWorkingWeek& Week);
// The "All Same" boxes as loading and showing set them: each checked when
// every value of its column equals Monday's.
void SetAllSameFromValues(TWorkingWeek& Week);
// A click that checks an "All Same" box copies Monday's value of its
// column to the other six days; unchecking keeps every value.
void SetDaysAllSame(TWorkingWeek& Week, bool Checked);
void SetStartsAllSame(TWorkingWeek& Week, bool Checked);
void SetEndsAllSame(TWorkingWeek& Week, bool Checked);
// The hint under the table shows while any "All Same" box is checked.
bool AllSameHintShown(const TWorkingWeek& Week);
inline constexpr char kAllSameHint[] =
    "To edit Day of Week, Day Starts or Ends, uncheck the relevant \"All Same\" check box.";
// Hours and minutes of a time field as the stored fraction, and back.
double TimeOfDayValue(int Hours, int Minutes);
void SplitTimeOfDay(double Value, int& Hours, int& Minutes);

// ---- The icon palette: 20 columns by 10 rows of 16-pixel cells over the
// users image list. The icon of a cell, -1 for a blank cell (beyond the
// list) or one outside the palette.
inline constexpr int kIconPaletteColumns = 20;
inline constexpr int kIconPaletteRows = 10;
inline constexpr int kIconPaletteCell = 16;
int IconPaletteIcon(int Row, int Column, int IconCount);

// ---- Prices, costs and locations.
struct TResourceCosts {
    // Prices.
    double NetPrice = 0;       // Customvalue1
    double TaxRate = 17.5;     // Customvalue2
    double TaxValue = 0;       // Customvalue3
    double GrossPrice = 0;     // Customvalue4
    double GrossProfit = 0;    // Customvalue5
    double ProfitMargin = 0;   // ProfitMarginPercentage
    // Costs: the four department rows' totals, then the four typed costs.
    std::array<double, 4> RowTotals{};  // CostStorage, CostProduction, CostAdvertising, CostDispatch
    double Components = 0, Other1 = 0, Other2 = 0, GrossPurchase = 0;
    double TotalCost = 0;  // TotalPurchaseCost
    // Locations: four rows (storage, production, advertising, dispatch) of
    // sales, replacement, free and special cost.
    std::array<std::array<double, 4>, 4> Locations{};
};
// Two decimals: the nearest hundredth, a half going to the even one.
double RoundHundredth(double Value);
// The price recalculation: tax value, gross price and gross profit, then
// the cost recalculation.
void RecalculatePrices(TResourceCosts& Costs);
// The cost recalculation: the total cost, the gross profit and the margin
// (0 unless the gross price is above 0).
void RecalculateCosts(TResourceCosts& Costs);
// The location recalculation: each row's total, then the cost one.
void RecalculateLocations(TResourceCosts& Costs);

// ---- The tax code menu. The code name and rate a menu line gives; False
// (nothing changed) for a line without "=". The rate is the one reader's
// (tax_rates.h), the whole number after "=".
bool TaxCodeOfLine(const QString& Line, QString& Name, double& Rate);
// The tax code button's caption for a stored rate: "<name>, <rate>%" of the
// first line of Lines with that rate, else "Custom, <rate>%".
QString TaxCodeCaption(double Rate, const QStringList& Lines);

// ---- Lists made with the window, each from its file in the Defaults
// folder when there is one.
QStringList MeasureUnitsList(const QString& DefaultsFolder);  // sorted
QStringList TaxRatesList(const QString& DefaultsFolder);
QStringList DepartmentsList(const QString& DefaultsFolder);
inline constexpr char kDefaultDepartment[] = "Default";

// ---- "Generate a New Reference Number": the time as "yymmddhhnnss".
QString NewReferenceNumber(TDateTime When);

// ---- Pictures. ThumbImage holds a JPEG file image of at most 128 by 128.
inline constexpr int kThumbnailSide = 128;
inline constexpr int kFilePictureLimit = 4000;
inline constexpr int kClipboardPictureLimit = 2000;
// Whether Bytes is a JPEG file image (more than 0 bytes, FF D8 first).
bool IsJpegImage(const QByteArray& Bytes);
// The size a picture of Width by Height is shrunk to: unchanged when both
// are at most 128, else the longer side 128 and the other in proportion,
// rounded to the nearest whole number with a half going to the even one.
void ThumbnailSize(int Width, int Height, int& NewWidth, int& NewHeight);
// The picture shrunk to ThumbnailSize with linear resampling.
QImage ShrinkPictureToThumbnail(const QImage& Source);
// Whether a picture may be taken: both sides at most Limit.
bool PictureWithinLimit(const QImage& Picture, int Limit);
// The picture of a file in any format Qt reads; null when the file does
// not exist, does not read or is wider or higher than 4,000 pixels.
QImage ReadPictureFile(const QString& Path);
// The progressive JPEG of a picture (Quality 0 .. 100).
QByteArray EncodeThumbnail(const QImage& Picture, int Quality);

// ---- Text columns: the most characters each editor field takes, its
// column's width (Caption 80; ContactName, Otherref1 and the custom texts
// 64; ...). 128 for a name not listed.
int ResourceTextLimit(const char* Column);
