// The resource editor's plain rules (see resource_editor_rules.h).
#include "sections/finance/resources/resource_editor_rules.h"

#include "app/settings/list_files.h"
#include "base/datetime/datetime_format.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/resources/tax_rates.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A half goes to the even neighbour (the default rounding of the FPU).
double roundHalfEven(double Value) { return std::nearbyint(Value); }

// An exact comparison without tolerance: times differing in the last bit count as different.
bool sameTime(double A, double B) { return A == B; }

// The file's lines win whenever it exists and can be read; otherwise the built-in list is used.
// The two are not merged.
QStringList listOrDefaults(const QString& DefaultsFolder, const char* FileName, const QStringList& Defaults)
{
    const QString path = DefaultsFolder + QLatin1Char('/') + QLatin1String(FileName);
    QStringList lines;
    if (QFileInfo::exists(path) && ReadListFile(path, lines))
        return lines;
    return Defaults;
}

}  // namespace

// Lists the pages in display order, with the level as indentation: a level 1 entry belongs to the
// level 0 entry above it. An unknown type gives an empty list.
std::vector<TResourcePageEntry> ResourcePageList(int ItemType, bool Administrator)
{
    std::vector<TResourcePageEntry> pages;
    const auto add = [&pages](const char* Caption, int Page, int Level) {
        pages.push_back({QString::fromLatin1(Caption), Page, Level});
    };
    switch (ItemType) {
    case kResourcePerson:
        add("Details", rpDetails, 0);
        add("Comments", rpComments, 0);
        add("Calendar", rpCalendar, 0);
        add("Other", rpOther, 0);
        if (Administrator) {
            // The heading and its first child both open rpActions, so a page number does not
            // identify a single entry.
            add("Permissions", rpActions, 0);
            add("Actions Allowed", rpActions, 1);
            add("Accessible Folders", rpFolders, 1);
            add("Accessible Calendars", rpCalendars, 1);
        }
        break;
    case kResourceProduct:
        add("Details", rpDetails, 0);
        add("Levels", rpLevels, 1);
        add("Prices", rpPrices, 1);
        add("Locations", rpLocations, 1);
        add("Comments", rpComments, 0);
        add("Calendar", rpCalendar, 0);
        add("Other", rpOther, 0);
        break;
    case kResourceService:
        add("Details", rpDetails, 0);
        add("Prices", rpPrices, 1);
        add("Locations", rpLocations, 1);
        add("Comments", rpComments, 0);
        add("Calendar", rpCalendar, 0);
        add("Other", rpOther, 0);
        break;
    default:
        break;
    }
    return pages;
}

// Starts from the struct's defaults and changes only what differs by kind, so a person keeps the
// default picture and flags. For an unknown type the untouched defaults are returned.
TResourceKindLook ResourceKindLook(int ItemType)
{
    TResourceKindLook look;
    const TResourceKind* kind = ResourceKindOf(ItemType);
    if (!kind)
        return look;
    look.Known = true;
    look.Caption = QString::fromLatin1(kind->Caption);
    look.ImageIndex = kind->ImageIndex;
    switch (ItemType) {
    case kResourceProduct:
        look.Picture = TKindPicture::Product;
        look.StatusShown = look.DimensionsShown = true;
        break;
    case kResourceService:
        look.Picture = TKindPicture::Service;
        look.StatusShown = true;
        look.LastVisitShown = false;
        break;
    default:
        break;
    }
    return look;
}

// ---- Working time

TWorkingWeek NewResourceWeek()
{
    TWorkingWeek week;
    week.Begins.fill(0);
    // 23:59 is the latest time SplitTimeOfDay can give, so a new resource is available all day.
    week.Ends.fill(TimeOfDayValue(23, 59));
    return week;
}

// For use after a start has changed: where a day would end before it begins, the start gives way.
// A start of 10:00 against an end of 9:00 becomes 9:00.
void ApplyStartRule(TWorkingWeek& Week)
{
    for (int day = 0; day < 7; ++day)
        if (Week.Ends[size_t(day)] < Week.Begins[size_t(day)])
            Week.Begins[size_t(day)] = Week.Ends[size_t(day)];
    // Comes after the correction, so that the first day's corrected start is the one copied to the
    // week.
    if (Week.StartsAllSame)
        Week.Begins.fill(Week.Begins[0]);
}

// The counterpart for a changed end: here the end is moved to the start, so 9:00 against a start
// of 10:00 becomes 10:00.
void ApplyEndRule(TWorkingWeek& Week)
{
    for (int day = 0; day < 7; ++day)
        if (Week.Ends[size_t(day)] < Week.Begins[size_t(day)])
            Week.Ends[size_t(day)] = Week.Begins[size_t(day)];
    if (Week.EndsAllSame)
        Week.Ends.fill(Week.Ends[0]);
}

// Derives the three flags from the week's values, comparing each day with the first, and leaves
// the values alone. The Set functions below work the other way, from flag to values.
void SetAllSameFromValues(TWorkingWeek& Week)
{
    Week.DaysAllSame = std::all_of(Week.WorkDay.begin(), Week.WorkDay.end(), [&](bool Day) { return Day == Week.WorkDay[0]; });
    Week.StartsAllSame =
        std::all_of(Week.Begins.begin(), Week.Begins.end(), [&](double Time) { return sameTime(Time, Week.Begins[0]); });
    Week.EndsAllSame =
        std::all_of(Week.Ends.begin(), Week.Ends.end(), [&](double Time) { return sameTime(Time, Week.Ends[0]); });
}

// Checking copies the first day over the others, whose own settings are lost; unchecking clears
// the flag and does not bring them back.
void SetDaysAllSame(TWorkingWeek& Week, bool Checked)
{
    Week.DaysAllSame = Checked;
    if (Checked)
        Week.WorkDay.fill(Week.WorkDay[0]);
}

void SetStartsAllSame(TWorkingWeek& Week, bool Checked)
{
    Week.StartsAllSame = Checked;
    if (Checked)
        Week.Begins.fill(Week.Begins[0]);
}

void SetEndsAllSame(TWorkingWeek& Week, bool Checked)
{
    Week.EndsAllSame = Checked;
    if (Checked)
        Week.Ends.fill(Week.Ends[0]);
}

bool AllSameHintShown(const TWorkingWeek& Week) { return Week.DaysAllSame || Week.StartsAllSame || Week.EndsAllSame; }

double TimeOfDayValue(int Hours, int Minutes) { return WorkingTimeValue(Hours, Minutes); }

void SplitTimeOfDay(double Value, int& Hours, int& Minutes)
{
    // Rounds to the nearest minute instead of truncating, because a time held as a fraction of a
    // day can fall a hair short: 0.75 gives 1080 minutes, that is 18:00.
    const long total = std::lround(WorkingTimeOfDay(Value) * 24.0 * 60.0);
    // Rounding up just before midnight would give 1440 minutes, or 24:00; the clamp keeps it at
    // 1439, which is 23:59.
    const long minutes = std::clamp(total, 0L, 24L * 60L - 1L);
    Hours = int(minutes / 60);
    Minutes = int(minutes % 60);
}

// Icons fill the palette row by row. Cells outside the grid and cells past the last icon both give
// -1.
int IconPaletteIcon(int Row, int Column, int IconCount)
{
    if (Row < 0 || Row >= kIconPaletteRows || Column < 0 || Column >= kIconPaletteColumns)
        return -1;
    const int icon = Row * kIconPaletteColumns + Column;
    return icon < IconCount ? icon : -1;
}

// ---- Prices

double RoundHundredth(double Value) { return roundHalfEven(Value / 0.01) * 0.01; }

// Works from net price to tax, gross price and then profit. A net price of 100 at 17.5% gives tax
// of 17.50 and a gross price of 117.50; with a total cost of 94 the profit is 23.50 and the margin
// 20%.
void RecalculatePrices(TResourceCosts& Costs)
{
    Costs.TaxValue = RoundHundredth(Costs.NetPrice * (Costs.TaxRate / 100.0));
    Costs.GrossPrice = Costs.NetPrice + Costs.TaxValue;
    Costs.GrossProfit = Costs.GrossPrice - Costs.TotalCost;
    // Adds up the total cost anew and takes profit and margin from it, so the result does not
    // depend on the TotalCost passed in.
    RecalculateCosts(Costs);
}

// The shared last step of all three recalculations. It relies on RowTotals and GrossPrice being up
// to date, so the others set those first.
void RecalculateCosts(TResourceCosts& Costs)
{
    Costs.TotalCost = Costs.RowTotals[0] + Costs.RowTotals[1] + Costs.RowTotals[2] + Costs.RowTotals[3] +
                      Costs.Components + Costs.Other1 + Costs.Other2 + Costs.GrossPurchase;
    Costs.GrossProfit = Costs.GrossPrice - Costs.TotalCost;
    // A gross price of zero or less gives a margin of 0, which also avoids dividing by zero.
    Costs.ProfitMargin = Costs.GrossPrice > 0 ? RoundHundredth(Costs.GrossProfit / Costs.GrossPrice * 100.0) : 0;
}

// Each row total is the sum of its four cells: 10, 5, 0 and 2.50 give 17.50. Any earlier row total
// is overwritten.
void RecalculateLocations(TResourceCosts& Costs)
{
    for (size_t row = 0; row < 4; ++row) {
        const auto& cells = Costs.Locations[row];
        Costs.RowTotals[row] = cells[0] + cells[1] + cells[2] + cells[3];
    }
    RecalculateCosts(Costs);
}

// ---- Tax codes

bool TaxCodeOfLine(const QString& Line, QString& Name, double& Rate)
{
    TTaxRate rate;
    if (!ReadTaxRateLine(Line, rate))
        return false;
    Name = rate.Name;
    // Lines hold the rate in thousandths of a percent: 17500 becomes 17.5. Name and Rate are
    // written only on success.
    Rate = rate.Rate / 1000.0;
    return true;
}

QString TaxCodeCaption(double Rate, const QStringList& Lines)
{
    // Compares whole thousandths, since a rate held as a double may not match exactly: 17.5
    // becomes 17500. If several lines share a rate, the first one gives the name.
    const int thousandths = int(std::lround(Rate * 1000.0));
    for (const TTaxRate& rate : ReadTaxRates(Lines))
        if (rate.Rate == thousandths)
            return rate.Name + QStringLiteral(", ") + TaxRateText(rate.Rate) + QLatin1Char('%');
    return QStringLiteral("Custom, ") + TaxRateText(thousandths) + QLatin1Char('%');
}

// ---- Lists

QStringList MeasureUnitsList(const QString& DefaultsFolder)
{
    QStringList units = listOrDefaults(DefaultsFolder, "Dimension Names List.txt",
                                       {QStringLiteral("meters"), QStringLiteral("cm"), QStringLiteral("mm"),
                                        QStringLiteral("inches"), QStringLiteral("yards"), QStringLiteral("miles"),
                                        QStringLiteral("kilometers"), QStringLiteral("minutes"), QStringLiteral("hours"),
                                        QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"),
                                        QStringLiteral("years")});
    // Sorted whichever source was used, so the order of lines in the file does not matter.
    units.sort(Qt::CaseInsensitive);
    return units;
}

QStringList TaxRatesList(const QString& DefaultsFolder)
{
    QStringList lines;
    if (!LoadTaxRateLines(TaxRatesFilePath(DefaultsFolder), lines))
        lines = DefaultTaxRateLines();
    return lines;
}

QStringList DepartmentsList(const QString& DefaultsFolder)
{
    QStringList sites;
    for (int n = 1; n <= 10; ++n)
        sites << QStringLiteral("Site %1").arg(n);
    return listOrDefaults(DefaultsFolder, "Departments.txt", sites);
}

// Date and time down to the second, two digits each, so two numbers made within the same second
// are equal.
QString NewReferenceNumber(TDateTime When) { return QString::fromStdString(FormatDateTime("yymmddhhnnss", When)); }

// ---- Pictures

bool IsJpegImage(const QByteArray& Bytes)
{
    // A JPEG begins with the bytes FF D8. The size is tested before indexing, and the cast is
    // needed because a signed char would never equal 0xFF.
    return Bytes.size() >= 2 && uchar(Bytes[0]) == 0xFF && uchar(Bytes[1]) == 0xD8;
}

// Fits the longer side to kThumbnailSide and scales the other in proportion: 1920 by 1080 becomes
// 128 by 72. Pictures that already fit keep their size and are never enlarged. Width and Height
// must not be negative or zero for a meaningful result.
void ThumbnailSize(int Width, int Height, int& NewWidth, int& NewHeight)
{
    NewWidth = Width;
    NewHeight = Height;
    if (Width <= kThumbnailSide && Height <= kThumbnailSide)
        return;
    if (Width > Height) {
        NewWidth = kThumbnailSide;
        NewHeight = int(roundHalfEven(double(Height) * kThumbnailSide / Width));
    } else {
        NewWidth = int(roundHalfEven(double(Width) * kThumbnailSide / Height));
        NewHeight = kThumbnailSide;
    }
    // A very narrow picture could round to nothing: 2000 by 5 gives a height of 0.32, so 0, which
    // is raised to 1.
    NewWidth = std::max(1, NewWidth);
    NewHeight = std::max(1, NewHeight);
}

QImage ShrinkPictureToThumbnail(const QImage& Source)
{
    if (Source.isNull())
        return {};
    int width = 0, height = 0;
    ThumbnailSize(Source.width(), Source.height(), width, height);
    if (width == Source.width() && height == Source.height())
        return Source;
    // The proportions are already settled by ThumbnailSize, so Qt is told to take the size
    // exactly.
    return Source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool PictureWithinLimit(const QImage& Picture, int Limit)
{
    return !Picture.isNull() && Picture.width() <= Limit && Picture.height() <= Limit;
}

QImage ReadPictureFile(const QString& Path)
{
    if (!QFileInfo(Path).isFile())
        return {};
    QImageReader reader(Path);
    // Applies the orientation stored in the file, so photos come out upright. Width and height may
    // swap, which does not matter to a limit that is the same for both.
    reader.setAutoTransform(true);
    // The size is known before the pixels for most formats: a huge picture
    // is refused without decoding it.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kFilePictureLimit || size.height() > kFilePictureLimit))
        return {};
    QImage picture = reader.read();
    // Covers formats that do not report a size beforehand, and a failed read, which gives a null
    // picture.
    if (!PictureWithinLimit(picture, kFilePictureLimit))
        return {};
    return picture;
}

QByteArray EncodeThumbnail(const QImage& Picture, int Quality)
{
    if (Picture.isNull())
        return {};
    // JPEG has no alpha: transparent parts go onto white, as on a bitmap.
    QImage flat(Picture.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn on it.
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before flat is handed to the writer.
        QPainter painter(&flat);
        painter.drawImage(0, 0, Picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(Quality, 0, 100));
    writer.setProgressiveScanWrite(true);
    // An empty result means failure; SetPictureFromBitmap then keeps the former picture.
    if (!writer.write(flat))
        return {};
    return bytes;
}

// ---- Column widths

int ResourceTextLimit(const char* Column)
{
    static const struct {
        const char* name;
        int width;
    } widths[] = {
        {"Caption", 80},      {"ShortDesc", 250},   {"SerialNum", 250},   {"URL", 250},         {"Email", 128},
        {"ContactName", 64},  {"Otherref1", 64},    {"Customtext1", 64},  {"Customtext2", 64},  {"Customtext3", 64},
        {"Customtext4", 64},  {"Customtext5", 64},  {"ExpiryReason", 128}, {"ProdLengthDesc", 128},
        {"ProdWidthDesc", 128}, {"ProdHeightDesc", 128}, {"ProdSizeDesc", 128},
    };
    // The comparison is case-sensitive, and Column must not be null. A column that is not listed
    // gets 128.
    for (const auto& each : widths)
        if (std::strcmp(each.name, Column) == 0)
            return each.width;
    return 128;
}
