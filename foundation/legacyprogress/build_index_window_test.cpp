// The index-rebuild gauge and window, offscreen: the gauge's pixels at 0,
// 45 and 100 percent, and the window a table's rebuild shows and frees.
#include "foundation/legacyprogress/build_index_window.h"

#include "legacy/dataset/table.h"
#include "legacy/table/table_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Checks the gauge by the pixels it paints and the rebuild window by what a hook sees. The first
// test grabs the widget as an image at three percentages and samples points in the frame, the
// filled part, the rest and the caption, using the colour helpers below. The second wraps the
// installed window hook in a recorder, opens a table so that its indexes are built, and compares
// the recorded states with the expected sequence.
bool Bluish(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 100 && qGreen(pixel) < 100; }
// Exact, unlike the other two, because the unfilled part is one flat colour.
bool White(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255; }
bool Dark(QRgb pixel) { return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }

// Whether a dark pixel (the caption) lies in the rectangle.
bool AnyDark(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Dark(image.pixel(x, y)))
                return true;
    return false;
}

TEST(LegacyProgressGauge, FrameFillAndCaptionAtThreePercentages)
{
    TOTGaugeWidget gauge;
    gauge.SetColor1(kGaugeWhite);
    gauge.SetColor2(kGaugeBlue);
    // The gauge is hidden, so the rules get this size only when grab() delivers the pending resize
    // event. The first case is not affected: 0 percent fills 0 at any width.
    gauge.resize(162, 27);
    gauge.SetMin(0);
    struct Case {
        int progress;
        int filled;
        const char* caption;
    };
    // (162 - 3) x percent div 100.
    for (const Case& c : {Case{0, 0, "0/100"}, Case{45, 71, "45/100"}, Case{100, 159, "100/100"}}) {
        SCOPED_TRACE(c.progress);
        gauge.SetProgress(c.progress);
        // For 45 percent: 159 x 45 = 7155, div 100 gives 71.
        EXPECT_EQ(gauge.Rules().FilledWidth(), c.filled);
        EXPECT_EQ(gauge.Rules().Caption(), c.caption);
        const QImage image = gauge.grab().toImage();
        // Stops here on another size, for instance on a scaled screen, because the fixed pixel
        // positions below would then mean other places.
        ASSERT_EQ(image.size(), QSize(162, 27));
        // The frame, left and right.
        EXPECT_TRUE(Dark(image.pixel(1, 5)));
        // The right frame line covers columns 160 and 161.
        EXPECT_TRUE(Dark(image.pixel(160, 5)));
        // Near the bottom the gradient is nearly Color2; the rest is
        // Backcolor.
        const int row = 23;
        if (c.filled > 0) {
            EXPECT_TRUE(Bluish(image.pixel(5, row)));
            EXPECT_TRUE(Bluish(image.pixel(c.filled - 2, row)));
        }
        if (c.progress < 100) {
            // Backcolor starts at filled + 2, so this lies two columns inside it: 75 for 45
            // percent. It ends at column 159, just after the second sample.
            EXPECT_TRUE(White(image.pixel(c.filled + 4, row)));
            EXPECT_TRUE(White(image.pixel(157, row)));
        }
        // The caption, centred.
        EXPECT_TRUE(AnyDark(image, QRect(55, 7, 52, 13)));
        // Columns 4 to 23 lie clear of the frame, so a dark pixel here would mean a caption that
        // is not centred.
        EXPECT_FALSE(AnyDark(image, QRect(4, 7, 20, 13)));
    }
    // The gradient runs from Color1 at the top to Color2 at the bottom (22
    // rows of 256 bands: the first row shows band 5, the last band 250).
    const QImage& gradient = gauge.Gradient();
    EXPECT_EQ(gradient.height(), 22);
    // Each band takes one from red and green: 255 - 5 = 250 here, 255 - 250 = 5 in the last row.
    // Blue is 255 in both end colours.
    EXPECT_EQ(gradient.pixel(0, 0), qRgb(250, 250, 255));
    EXPECT_EQ(gradient.pixel(0, 21), qRgb(5, 5, 255));
}

TEST(LegacyProgressWindow, ARebuildWithoutAHandlerShowsTheWindowAndFreesIt)
{
    TestTempDir dir;
    // Only the data file is written, so opening the table has to build the indexes.
    WriteTables(dir.path(), R"(
t = {"name": "Tens", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 2, "change_counter": 1,
     "fields": [of.make_field("N", 3)], "records": [(1, {"N": 30}), (2, {"N": 10})]}
put("Tens.dat", of.dat_bytes(t))
)");
    InstallBuildIndexWindow();
    // Kept because setting the recorder replaces the installed hook, which must still be called.
    const TBuildIndexesWindowHook installed = BuildIndexesWindowHook();
    struct Seen {
        bool shown;
        QString title;
        QString label;
        QSize size;
    };
    std::vector<Seen> seen;
    SetBuildIndexesWindowHook([&](TIndexProgress stage, const std::string& table, int32_t percent) {
        // Runs first, so that the recorder sees the window as the stage leaves it.
        installed(stage, table, percent);
        TFormBuildIndex* window = CurrentBuildIndexWindow();
        // The values are copied, since Finish frees the window.
        seen.push_back(window == nullptr ? Seen{false, {}, {}, {}}
                                         : Seen{window->isVisible(), window->windowTitle(), window->lbTable()->text(),
                                                window->size()});
    });
    {
        TvelmDatabase database;
        database.SetDatabaseName("Progress");
        database.SetDatabasePath(dir.path());
        Tvelmtable table;
        table.SetDatabaseName("Progress");
        table.SetTableName("Tens");
        table.Open();
        EXPECT_EQ(table.RecordCount(), 2);
        table.Close();
        database.Close();
    }
    // The recorder refers to local variables of this test and must not outlive them.
    SetBuildIndexesWindowHook(nullptr);
    // Start, one Progress and Finish. An assertion, because the lines below index the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].shown);
    EXPECT_EQ(seen[0].title, "Building indexes...");
    EXPECT_EQ(seen[0].label, "Tens");
    EXPECT_EQ(seen[0].size, QSize(242, 76));
    EXPECT_TRUE(seen[1].shown);
    EXPECT_FALSE(seen[2].shown);
    EXPECT_EQ(CurrentBuildIndexWindow(), nullptr);
}

}  // namespace
}  // namespace ruv::legacy
