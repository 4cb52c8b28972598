// The window-free printing rules: page templates, header and footer places,
// the strip's rows, the zoom steps, tiling, margin clamping, samples and the
// image viewer's scales.
#include "app/printing/preview_rules.h"

#include "base/datetime/datetime.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/utils/text_utils.h"

#include <gtest/gtest.h>

namespace {

// 20 December 2026, 14:05.
TDateTime sampleNow()
{
    return EncodeDate(2026, 12, 20) + EncodeTime(14, 5, 0, 0);
}

// Each pattern runs as page 3 of 12 with the title "Quarterly", so a wrong argument order shows up
// as a wrong number. The cases also fix which words are unknown: "[NoteTitle]" and
// "[CurrentDateTime]" belong to PageSetupSample and must come through here unchanged.
TEST(PageTemplate, PlaceholdersIgnoreCaseAndOthersStayAsWritten)
{
    const TDateTime now = sampleNow();
    // The default (English, United States) long date names the day itself,
    // so it stands alone: the day is written once.
    const QString date = FormatDateTimeText(QStringLiteral("dddddd"), now);
    // An ASSERT, because the date cases below build their expected text from this value and would
    // prove nothing if the locale gave another form.
    ASSERT_EQ(date, QStringLiteral("Sunday, December 20, 2026"));
    struct Case {
        const char* pattern;
        QString expected;
    } const cases[] = {
        {"Page: [PageNumber] of [PageCount]", QStringLiteral("Page: 3 of 12")},
        {"[NOTETITLE] [PageNumber]", QStringLiteral("[NOTETITLE] 3")},
        {"[PAGENUMBER]/[pagecount]", QStringLiteral("3/12")},
        {"a[cr]b[TAB]c", QStringLiteral("a\rb\tc")},
        {"[ReportTitle] at [Time]", QStringLiteral("Quarterly at 14:05")},
        {"[currenttime]", QStringLiteral("14:05")},
        {"[Date]|[CurrentDate]", date + QStringLiteral("|") + date},
        {"[CurrentDateTime] [NoteTitle]", QStringLiteral("[CurrentDateTime] [NoteTitle]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPageTemplate(QString::fromLatin1(c.pattern), 3, 12, QStringLiteral("Quarterly"), now),
                  c.expected)
            << c.pattern;
}

// The text around the placeholder lies outside Latin-1, so a replacement that went through an
// 8-bit string would damage it.
TEST(PageTemplate, UnicodeTextPassesThrough)
{
    const QString greek = QStringLiteral("Αλφα Ωμέγα [pagenumber]");
    EXPECT_EQ(ExpandPageTemplate(greek, 2, 5, {}, sampleNow()), QStringLiteral("Αλφα Ωμέγα 2"));
}

TEST(PageTextOrigin, HeaderAboveAndFooterBelowThePrintArea)
{
    // QRect::right() and bottom() return 717 and 1046 here, one less than the edges the rule
    // counts with. A footer placed from bottom() would land at 1048 instead of 1049.
    const QRect area(76, 76, 642, 971);  // right edge 718, bottom 1047
    const QSize text(100, 16);
    struct Case {
        bool header;
        int alignment;
        QPoint expected;
    } const cases[] = {
        {true, 0, {76, 76 - 16 - 10}},
        {true, 1, {(76 + 718 - 100) / 2, 50}},
        {true, 2, {718 - 100, 50}},
        {false, 0, {76, 1047 + 2}},
        {false, 1, {347, 1049}},
        {false, 2, {618, 1049}},
        {false, 7, {76, 1049}},
    };
    // Centring gives (76 + 718 - 100) / 2 = 347, and the unknown alignment 7 falls back to the
    // left edge, 76.
    for (const Case& c : cases)
        EXPECT_EQ(PageTextOrigin(c.header, c.alignment, area, text), c.expected) << c.header << c.alignment;
}

TEST(PageStrip, GeometryAndRows)
{
    // A4 at 96 pixels to the inch.
    const TPageStripGeometry geometry = PageStripGeometry(QSize(794, 1123));
    // 76 * 100 / 794 is 9.57, cut to 9; the two sizes below are worked out from this cut value.
    EXPECT_EQ(geometry.Scale, 9);
    // 794 * 9 / 100 = 71.46, cut to 71.
    EXPECT_EQ(geometry.ThumbnailWidth, 71);
    // 1123 * 9 / 100 = 101.07, cut to 101, plus 2.
    EXPECT_EQ(geometry.RowHeight, 103);
    // A default QSize is -1 by -1 and counts as empty, so the width never becomes a divisor.
    EXPECT_EQ(PageStripGeometry(QSize()).RowHeight, 0);
    EXPECT_EQ(PageStripRowAt(geometry, 12, 0, 0), 1);
    // Page 1 owns strip pixels 0 to 102, and pixel 103 is the first of page 2.
    EXPECT_EQ(PageStripRowAt(geometry, 12, 0, 102), 1);
    EXPECT_EQ(PageStripRowAt(geometry, 12, 0, 103), 2);
    EXPECT_EQ(PageStripRowAt(geometry, 12, 103, 0), 2);
    // 12 * 103 = 1236 is the first pixel below the last page's row.
    EXPECT_EQ(PageStripRowAt(geometry, 12, 0, 12 * 103), 0);
    // Integer division would turn -1 / 103 into 0 and so into page 1; a y above the strip has to
    // be caught separately.
    EXPECT_EQ(PageStripRowAt(geometry, 12, 0, -1), 0);
}

TEST(PreviewZoom, StepsOfFiveWithinTheirLimits)
{
    // The limit is tested before the step and the result is not clamped, so 498 goes past 500 to
    // 503 while 500 stays.
    const std::pair<int, int> in[] = {{498, 503}, {495, 500}, {500, 500}, {100, 105}, {5, 10}};
    for (const auto& [from, to] : in)
        EXPECT_EQ(PreviewZoomIn(from), to) << from;
    // In the same way 11 is still above 10 and drops to 6, but 10 and 9 stay where they are.
    const std::pair<int, int> out[] = {{14, 9}, {11, 6}, {10, 10}, {9, 9}, {100, 95}};
    for (const auto& [from, to] : out)
        EXPECT_EQ(PreviewZoomOut(from), to) << from;
}

TEST(Tiling, GridAndParts)
{
    const QSize tile(642, 971);
    const QSize picture(1605, 1165);  // 2.5 widths, 1.2 heights
    const TTileGrid grid = TileGrid(picture, tile);
    EXPECT_EQ(grid.Columns, 3);
    EXPECT_EQ(grid.Rows, 2);
    EXPECT_EQ(TileSourceRect(picture, tile, 0, 0), QRect(0, 0, 642, 971));
    // Column 2 starts at 2 * 642 = 1284, which leaves 1605 - 1284 = 321 pixels of picture.
    EXPECT_EQ(TileSourceRect(picture, tile, 2, 0), QRect(1284, 0, 321, 971));
    EXPECT_EQ(TileSourceRect(picture, tile, 2, 1), QRect(1284, 971, 321, 194));
    // An exact fit needs one column, and a single pixel more needs a second.
    EXPECT_EQ(TileGrid(QSize(642, 971), tile).Columns, 1);
    EXPECT_EQ(TileGrid(QSize(643, 971), tile).Columns, 2);
    EXPECT_EQ(TileGrid(QSize(), tile).Rows, 0);
    EXPECT_EQ(TileGrid(picture, QSize()).Rows, 0);
}

TEST(Tiling, PrintableSizeLessTheMarginsInScreenPixels)
{
    // A4 at 600 dots per inch, printed on the whole paper.
    TPrintableArea a4{QSize(4961, 7016), QRect(0, 0, 4961, 7016), 600};
    // 20 mm = 472 dots; (4961 - 944) * 96 / 600 = 642, (7016 - 944) * 96 / 600 = 971.
    EXPECT_EQ(PrintableSizeInScreenPixels(a4, 20, 20, 20, 20, 96), QSize(642, 971));
    // An unprintable border of 50 dots all round is part of each margin,
    // not taken off twice.
    TPrintableArea bordered{QSize(4961, 7016), QRect(50, 50, 4861, 6916), 600};
    // Each margin gives up the 50 dots already lost: 472 - 50 = 422 a side, and 4861 - 844 = 4017
    // dots, the same as 4961 - 944 above.
    EXPECT_EQ(PrintableSizeInScreenPixels(bordered, 20, 20, 20, 20, 96), QSize(642, 971));
    // The scaling cuts rather than rounds: 4961 * 96 / 600 = 793.76 becomes 793.
    EXPECT_EQ(PrintableSizeInScreenPixels(a4, 0, 0, 0, 0, 96), QSize(793, 1122));
    // 150 mm is 3543 dots, so the two side margins take 7086 of 4961 and the width comes out
    // negative.
    EXPECT_TRUE(PrintableSizeInScreenPixels(a4, 150, 150, 20, 20, 96).isEmpty());
    EXPECT_TRUE(PrintableSizeInScreenPixels({QSize(), QRect(), 0}, 20, 20, 20, 20, 96).isEmpty());
}

TEST(PageSetupRules, MarginTextsClampOnlyWholeNumbers)
{
    // "700.5" is above the limit but is not a whole number, so it stays; the same holds for an
    // inch value such as "0.79".
    const std::pair<const char*, const char*> cases[] = {
        {"700", "600"}, {"600", "600"}, {"-5", "0"}, {"20", "20"}, {"0.79", "0.79"}, {"700.5", "700.5"},
        {"abc", "abc"}, {"", ""},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(ClampMarginText(QString::fromLatin1(typed)), QString::fromLatin1(shown)) << typed;
}

TEST(PageSetupRules, SamplesReplaceExactCase)
{
    const TDateTime now = sampleNow();
    const QString longDate = FormatDateTimeText(QStringLiteral("dddddd"), now);
    EXPECT_EQ(PageSetupSample(QStringLiteral("[NoteTitle] - [CurrentDate]"), now),
              QStringLiteral("Sample Title Of Item - ") + longDate);
    // Unlike ExpandPageTemplate, the sample matches exact case only.
    EXPECT_EQ(PageSetupSample(QStringLiteral("[notetitle]"), now), QStringLiteral("[notetitle]"));
    EXPECT_EQ(PageSetupSample(QStringLiteral("Page: [PageNumber] of [PageCount]"), now), QStringLiteral("Page: 0 of 0"));
    // The closing bracket keeps "[CurrentDate]" from matching inside "[CurrentDateTime]", although
    // it is replaced first.
    EXPECT_EQ(PageSetupSample(QStringLiteral("[CurrentTime]|[CurrentDateTime]"), now),
              FormatDateTimeText(QStringLiteral("t"), now) + QStringLiteral("|") +
                  FormatDateTimeText(QStringLiteral("dddddd t"), now));
}

TEST(PageSetupRules, UnitSwitchRoundTrips)
{
    // 20 / 25.4 = 0.787 is held to two decimals, and 0.79 * 25.4 = 20.07 comes back as 20.
    EXPECT_DOUBLE_EQ(MillimetresToInches(20), 0.79);
    EXPECT_EQ(InchesToMillimetres(0.79), 20);
}

TEST(ImageViewerRules, BestFit)
{
    // The 20 pixels leave 500 by 500. Here the width sets the scale, 500 / 1000, and in the next
    // case the height does.
    EXPECT_DOUBLE_EQ(BestFitScale(QSize(520, 520), QSize(1000, 500)), 0.5);
    EXPECT_DOUBLE_EQ(BestFitScale(QSize(520, 520), QSize(500, 1000)), 0.5);
    EXPECT_DOUBLE_EQ(BestFitScale(QSize(520, 520), QSize()), 1);
    // A small picture grows to fill the view less 20 pixels.
    EXPECT_DOUBLE_EQ(BestFitScale(QSize(520, 520), QSize(100, 50)), 5);
}

TEST(ImageViewerRules, ZoomStepsAndRightDrag)
{
    // The step may land below 0.1, as only the starting scale is tested. The comparison is a near
    // one because 0.15 - 0.1 is not exact in binary.
    EXPECT_NEAR(ImageZoomOut(0.15), 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(ImageZoomOut(0.1), 0.1);
    EXPECT_NEAR(ImageZoomIn(1), 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(ImageZoomIn(2000), 2000);
    EXPECT_DOUBLE_EQ(ImageDragScale(1, 50), 1.5);
    EXPECT_DOUBLE_EQ(ImageDragScale(1, -50), 0.5);
    EXPECT_DOUBLE_EQ(ImageDragScale(0.5, -50), 0.5);  // 0 is below 0.01
    EXPECT_DOUBLE_EQ(ImageDragScale(99.9, 20), 99.9);  // above 100
}

} // namespace
