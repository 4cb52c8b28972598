// The PNG image list: alpha drawing checked against source-over computed here,
// the list's edge cases, icons, the loaders on Zentavo's compiled pictures and
// on a small set of our own, and a screenshot of the first 64 small icons.
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "testing/support/python_reference.h"

namespace {

// Encodes through QImage::save instead of EncodePng, so the test pictures don't depend on the
// encoder that AddIcon and the scaled copy use.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 5 x 1 picture: four partly transparent pixels and one opaque one.
const QRgb kProbePixels[5] = {qRgba(200, 40, 10, 128), qRgba(10, 250, 90, 64), qRgba(255, 255, 255, 200),
                              qRgba(0, 0, 0, 30), qRgba(230, 20, 20, 255)};
const QColor kBackground(40, 120, 200);

QImage probePicture()
{
    // Format_ARGB32 stores colours unmultiplied, so a pixel such as (10, 250, 90) with alpha 64
    // goes into the PNG with its exact channel values.
    QImage image(5, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 5; ++x)
        image.setPixel(x, 0, kProbePixels[x]);
    return image;
}

// Source-over of one channel with the pixel's alpha times the master alpha.
int sourceOver(int source, int destination, int alpha, int master)
{
    // The result is rounded once, at the end. Red 200 with alpha 128 over 40 at master 96 gives a
    // = 0.189, hence 200 * 0.189 + 40 * 0.811 = 70.
    const double a = alpha / 255.0 * master / 255.0;
    return static_cast<int>(std::lround(source * a + destination * (1 - a)));
}

QImage background(int width, int height)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(kBackground);
    return canvas;
}

// One step of difference is allowed because the list rounds several times (premultiplying, master
// alpha, blending) while sourceOver rounds once. Alpha is not compared.
void expectNear(QRgb actual, QRgb expected, const std::string& what)
{
    EXPECT_LE(std::abs(qRed(actual) - qRed(expected)), 1) << what;
    EXPECT_LE(std::abs(qGreen(actual) - qGreen(expected)), 1) << what;
    EXPECT_LE(std::abs(qBlue(actual) - qBlue(expected)), 1) << what;
}

TEST(PngImageListDrawing, BlendsOverTheBackgroundWithTheMasterAlpha)
{
    TVelmPngImageList list;
    list.AddPngStream(pngOf(probePicture()));
    // The three values take different ways through the code: 255 draws the cached picture
    // directly, 96 comes from DoDraw with Enabled false, and 48 goes through WithMasterAlpha with
    // a value the list itself doesn't use.
    for (const int master : {255, 96, 48}) {
        // A fresh canvas for each master value keeps the passes from blending over each other. At
        // 7 x 3, the 5 x 1 picture drawn at (1, 1) has a border of background on every side.
        QImage canvas = background(7, 3);
        {
            // The inner block ends the painter before the canvas is read.
            QPainter painter(&canvas);
            if (master == 96)
                list.DoDraw(0, painter, 1, 1, 0, false);  // the disabled look
            else
                DrawPngImageAlpha(&list, 0, painter, 1, 1, master);
        }
        for (int x = 0; x < 5; ++x) {
            const QRgb p = kProbePixels[x];
            const QRgb expected = qRgb(sourceOver(qRed(p), kBackground.red(), qAlpha(p), master),
                                       sourceOver(qGreen(p), kBackground.green(), qAlpha(p), master),
                                       sourceOver(qBlue(p), kBackground.blue(), qAlpha(p), master));
            expectNear(canvas.pixel(x + 1, 1), expected, "master " + std::to_string(master) + " x " + std::to_string(x));
        }
        // The neighbours to the left, to the right and above must be untouched, which shows that
        // the picture was neither shifted nor stretched.
        EXPECT_EQ(canvas.pixel(0, 1), kBackground.rgb());
        EXPECT_EQ(canvas.pixel(6, 1), kBackground.rgb());
        EXPECT_EQ(canvas.pixel(1, 0), kBackground.rgb());
    }
}

TEST(PngImageListDrawing, ADisabledOpaquePictureLetsTheBackgroundThroughAndKeepsItsColour)
{
    TVelmPngImageList list;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(qRgba(230, 20, 20, 255));
    list.AddPngStream(pngOf(red));
    QImage canvas = background(4, 4);
    {
        QPainter painter(&canvas);
        list.DoDraw(0, painter, 0, 0, 0, false);
    }
    const QRgb pixel = canvas.pixel(2, 2);
    // At 96/255 = 0.376 the expected pixel is about (112, 82, 132): red rises from 40 towards 230,
    // while green falls from 120 and blue from 200 towards 20.
    expectNear(pixel, qRgb(sourceOver(230, 40, 255, 96), sourceOver(20, 120, 255, 96), sourceOver(20, 200, 255, 96)),
               "disabled");
    // Not greyed: the red channel still rises above the background's and the
    // blue one falls below it, as the picture's own colour says.
    EXPECT_GT(qRed(pixel), kBackground.red());
    EXPECT_LT(qBlue(pixel), kBackground.blue());
    EXPECT_NE(qRed(pixel), qGreen(pixel));
}

TEST(PngImageList, EdgeCasesOfIndexCacheSizeAndClear)
{
    TVelmPngImageList list;
    list.AddPngStream(pngOf(probePicture()));
    QImage other(3, 7, QImage::Format_ARGB32);
    other.fill(qRgba(0, 0, 255, 255));
    list.AddPngStream(pngOf(other));
    EXPECT_EQ(list.Entry(1).Index, 1);
    // Appending decodes and measures nothing, so the cache position and the width still hold their
    // -1 defaults.
    EXPECT_EQ(list.Entry(1).CacheIndex, -1);
    EXPECT_EQ(list.Entry(1).Width, -1);

    QImage canvas = background(8, 8);
    // QImage shares its pixels until one copy is written to, so painting on canvas leaves this one
    // as it was.
    const QImage untouched = canvas;
    {
        QPainter painter(&canvas);
        // -1 and Count() are the nearest invalid indexes on either side. They must neither paint
        // nor reach the decoder, hence the decoded count of 0 below.
        list.Draw(painter, 0, 0, -1);
        list.Draw(painter, 0, 0, list.Count());
    }
    EXPECT_EQ(canvas, untouched);
    EXPECT_EQ(list.DecodedCount(), 0);

    {
        QPainter painter(&canvas);
        list.Draw(painter, 0, 0, 0);
        EXPECT_EQ(list.DecodedCount(), 1);
        list.Draw(painter, 0, 0, 0);
        // The disabled look is computed from the cached picture for this draw and isn't stored, so
        // the count stays at 1.
        list.DoDraw(0, painter, 0, 2, 0, false);
    }
    EXPECT_EQ(list.DecodedCount(), 1);

    // Measuring a picture never drawn decodes it; the next answer comes from the entry.
    QSize size;
    list.GetImageSize(1, size);
    EXPECT_EQ(size, QSize(3, 7));
    EXPECT_EQ(list.DecodedCount(), 2);
    EXPECT_EQ(list.Entry(1).Width, 3);
    EXPECT_EQ(list.Entry(1).Height, 7);
    QSize again;
    list.GetImageSize(1, again);
    EXPECT_EQ(again, QSize(3, 7));
    EXPECT_EQ(list.DecodedCount(), 2);
    QSize unchanged(9, 9);
    // With two pictures in the list, index 5 is out of range, and the caller's 9 x 9 must survive.
    list.GetImageSize(5, unchanged);
    EXPECT_EQ(unchanged, QSize(9, 9));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.DecodedCount(), 0);
    // The draws above changed the canvas, so it is reset before it is compared again.
    canvas = untouched;
    {
        QPainter painter(&canvas);
        // Indexes 0 and 1 were valid before Clear. Drawing them now would show that an entry or a
        // decoded image had been left behind.
        for (int i = -1; i < 3; ++i)
            list.Draw(painter, 0, 0, i);
    }
    EXPECT_EQ(canvas, untouched);
}

TEST(PngImageList, ShortOrBrokenDataDrawsNothingOrRaises)
{
    TVelmPngImageList list;
    // One byte is below the two-byte minimum of DecodedPicture, so this entry is skipped silently.
    // The nine bytes of the next one reach the decoder, which throws.
    list.AddPngStream(QByteArray("x"));
    list.AddPngStream(QByteArray("not a png"));
    QImage canvas = background(4, 4);
    QPainter painter(&canvas);
    list.Draw(painter, 0, 0, 0);
    EXPECT_EQ(list.DecodedCount(), 0);
    EXPECT_THROW(list.Draw(painter, 0, 0, 1), EInvalidGraphic);
    // The exception comes before the cache position is assigned, so the entry still counts as not
    // decoded.
    EXPECT_EQ(list.Entry(1).CacheIndex, -1);
}

TEST(PngImageList, AddIconKeepsTheTopLeftPartOrStandsOnWhite)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    // Green fills the top-left 8 x 8 only. That leaves transparent pixels inside the 16 x 16 part
    // that Small keeps, such as (12, 12), as well as beyond it.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            icon.setPixel(x, y, qRgba(0, 128, 0, 255));
    TVelmPngImageList list;
    list.AddIcon(&icon, true, true);
    list.AddIcon(&icon, false, false);
    list.AddIcon(nullptr, true, true);
    const QImage empty;
    list.AddIcon(&empty, false, true);
    // Four calls give two entries, as the null pointer and the empty icon add nothing. The empty
    // icon is passed with Small false because its own width of 0 is what stops it.
    ASSERT_EQ(list.Count(), 2);

    QSize size;
    list.GetImageSize(0, size);
    EXPECT_EQ(size, QSize(16, 16));
    EXPECT_EQ(qAlpha(list.DecodedPicture(0)->pixel(12, 12)), 0);
    EXPECT_EQ(list.DecodedPicture(0)->pixel(3, 3), qRgba(0, 128, 0, 255));

    list.GetImageSize(1, size);
    EXPECT_EQ(size, QSize(32, 32));
    // The stored bytes are decoded here directly. The list's cached picture is always converted to
    // a format with an alpha channel, so it couldn't show that the PNG has none.
    const QImage opaque = QImage::fromData(list.Entry(1).Data);
    EXPECT_FALSE(opaque.hasAlphaChannel());
    EXPECT_EQ(opaque.pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(opaque.pixel(3, 3), qRgb(0, 128, 0));
}

TEST(PngImageList, IconsCarryTheDisabledAlpha)
{
    TVelmPngImageList list;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(qRgba(230, 20, 20, 255));
    list.AddPngStream(pngOf(red));
    const QIcon icon = list.Icon(0);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(qAlpha(icon.pixmap(16, 16, QIcon::Normal).toImage().pixel(5, 5)), 255);
    // The source is opaque, so the disabled pixmap's alpha is the master alpha itself: (255 * 96 +
    // 127) / 255 = 96.
    EXPECT_EQ(qAlpha(icon.pixmap(16, 16, QIcon::Disabled).toImage().pixel(5, 5)), 96);
    EXPECT_TRUE(list.Icon(3).isNull());
}

TEST(PngDrawing, DrawPngStretchesIntoTheRectangle)
{
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 0, 255));
    QImage canvas = background(10, 10);
    {
        QPainter painter(&canvas);
        // The rectangle covers pixels 2 to 7 in both directions. (1, 1) and (8, 8), checked below,
        // are therefore the nearest diagonal neighbours outside it.
        DrawPng(pngOf(picture), painter, QRect(2, 2, 6, 6));
    }
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(1, 1), kBackground.rgb());
    EXPECT_EQ(canvas.pixel(8, 8), kBackground.rgb());
}

// The chosen resource set outlives a test, so TearDown puts an empty one in its place and the next
// test can't find these pictures by accident.
class ZentavoPictures : public ::testing::Test {
protected:
    void SetUp() override { UseProgramResources(ZentavoArtwork()); }
    void TearDown() override { UseProgramResources(TProgramResourceSet{"none", nullptr, 0}); }
};

TEST_F(ZentavoPictures, NamesCompareWithoutRegardToCase)
{
    EXPECT_FALSE(FindProgramResource("pngicon", "il1_0103").isEmpty());
    EXPECT_EQ(FindProgramResource("PNGICON", "IL1_0103"), FindProgramResource("PngIcon", "Il1_0103"));
    EXPECT_TRUE(ProgramResourceExists("bitmap", "warning"));
    // The type is part of the key: WARNING exists as a bitmap, yet it must not be found as a
    // PNGICON.
    EXPECT_FALSE(ProgramResourceExists("PNGICON", "WARNING"));
}

TEST_F(ZentavoPictures, LoadPngIconResourcesNamesTheFirstMissingPicture)
{
    TVelmPngImageList list;
    // The last index is inclusive, so 557 loads IL1_0000 to IL1_0557, which is 558 pictures.
    // Asking for one more below runs into the missing IL1_0558.
    LoadPngIconResources(&list, "IL1_", 557);
    EXPECT_EQ(list.Count(), 558);
    TVelmPngImageList longer;
    // The exception is caught by hand because its text is checked too: it must name the missing
    // picture.
    try {
        LoadPngIconResources(&longer, "IL1_", 558);
        ADD_FAILURE() << "no error for IL1_0558";
    } catch (const EResNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("IL1_0558"), std::string::npos) << e.what();
    }
}

TEST_F(ZentavoPictures, CopyPngImageListScaledGivesSmallerPngsWithAlpha)
{
    TVelmPngImageList source;
    // The source's nominal size plays no part in the scaling, which takes its side from the
    // destination's Width.
    source.Width = source.Height = 32;
    LoadPngIconResources(&source, "MainToolbar_", 43);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> arguments{"python3", ZT_SOURCE_DIR "/testing/support/png_check.py"};
    for (const int side : {24, 16}) {
        TVelmPngImageList dest;
        dest.Width = dest.Height = side;
        CopyPngImageListScaled(&source, &dest);
        ASSERT_EQ(dest.Count(), 44);
        // The first and the last picture of each size are written out, which gives the script four
        // files and the test four lines to expect.
        for (const int i : {0, 43}) {
            const QString path = QStringLiteral("%1/%2-%3.png").arg(dir.path()).arg(side).arg(i);
            // The file closes at the end of each pass, so its bytes are on disk before the script
            // is run.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(dest.Entry(i).Data);
            arguments.push_back(path.toStdString());
        }
        // A transparent corner stays transparent after resampling.
        EXPECT_EQ(qAlpha(dest.DecodedPicture(0)->pixel(0, 0)), 0);
    }
    const ProgramResult result = RunProgram(arguments);
    ASSERT_EQ(result.exitCode, 0);
    const QStringList lines = QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines) {
        // The expected side is read from the file name in the line, so the check doesn't depend on
        // the order of the output.
        const int side = line.contains("/24-") ? 24 : 16;
        EXPECT_TRUE(line.endsWith(QStringLiteral(" %1 %1 6").arg(side))) << line.toStdString();
    }
}

TEST_F(ZentavoPictures, LoadPngResourceToBitmapGivesThePictureAtItsSize)
{
    QImage bitmap;
    LoadPngResourceToBitmap(&bitmap, "dbprogress");
    EXPECT_EQ(bitmap.size(), QSize(377, 45));
    EXPECT_TRUE(bitmap.hasAlphaChannel());
    // A null destination returns before the resource is looked up, so this call has no effect.
    LoadPngResourceToBitmap(nullptr, "DBPROGRESS");
    EXPECT_THROW(LoadPngResourceToBitmap(&bitmap, "NOSUCHGRAPHIC"), EResNotFound);

    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf(probePicture()));
    // Closing writes out the buffered bytes, which LoadPngFileToBitmap then reads through a file
    // object of its own.
    file.close();
    LoadPngFileToBitmap(&bitmap, path);
    // This pixel has alpha 128. It comes back exactly because the bitmap is delivered
    // unmultiplied, as it was encoded.
    EXPECT_EQ(bitmap.pixel(0, 0), kProbePixels[0]);
    EXPECT_THROW(LoadPngFileToBitmap(&bitmap, dir.filePath("missing.png")), EInvalidGraphic);
}

// A set of small icons of our own: T_0000..T_0003, with U_0001 undecodable.
class OwnSmallIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes_.clear();
        resources_.clear();
        names_.clear();
        // The name and the bytes are stored first, since the resource entry holds plain pointers
        // into those stored copies.
        auto add = [this](const char* name, const QByteArray& data) {
            bytes_.push_back(data);
            names_.push_back(name);
            resources_.push_back(TProgramResource{"SICON", names_.back().c_str(),
                                                  reinterpret_cast<const unsigned char*>(bytes_.back().constData()),
                                                  static_cast<std::size_t>(bytes_.back().size())});
        };
        for (int i = 0; i < 4; ++i) {
            QImage icon(16, 16, QImage::Format_ARGB32);
            icon.fill(qRgba(i * 60, 10, 10, 255));
            add(("T_000" + std::to_string(i)).c_str(), pngOf(icon));
        }
        // U_0000 and U_0002 repeat the bytes of T_0000 and T_0001, so the small icon loader can
        // answer them from its remembered pictures once the T_ set has been loaded.
        add("U_0000", bytes_[0]);
        add("U_0001", QByteArray("broken"));
        add("U_0002", bytes_[1]);
        // The set points into resources_, so it is built after the last add. A further push_back
        // could move the array.
        set_ = TProgramResourceSet{"test", resources_.data(), resources_.size()};
        UseProgramResources(set_);
    }
    void TearDown() override { UseProgramResources(TProgramResourceSet{"none", nullptr, 0}); }

    // A deque doesn't move its elements when it grows at the end, so the pointers taken from
    // earlier names and bytes stay valid during SetUp.
    std::deque<QByteArray> bytes_;
    std::deque<std::string> names_;
    std::vector<TProgramResource> resources_;
    TProgramResourceSet set_{};
};

TEST_F(OwnSmallIcons, LoadSmallIconListStopsAtTheFirstMissingAndSkipsUndecodable)
{
    TVelmPngImageList list;
    list.AddPngStream(QByteArray("old"));
    LoadSmallIconList(&list, "T_", 10);
    // Loading stops at the missing T_0004 although index 10 was allowed. The "old" entry is gone
    // because the loader clears the list first.
    EXPECT_EQ(list.Count(), 4);
    LoadSmallIconList(&list, "U_", 10);
    // U_0001 exists but can't be decoded, so it is passed over and loading goes on to U_0002.
    EXPECT_EQ(list.Count(), 2);
    LoadSmallIcon(&list, "t_0003");
    ASSERT_EQ(list.Count(), 1);
    // T_0003 was filled with red 3 * 60 = 180, which also shows that the lower-case name found the
    // right picture.
    EXPECT_EQ(qRed(list.DecodedPicture(0)->pixel(1, 1)), 180);
    LoadSmallIcon(&list, "T_0009");
    // A name that isn't found still empties the list.
    EXPECT_EQ(list.Count(), 0);
}

// The first 64 small icons, enabled on the upper rows and disabled below,
// over a coloured background: build/screenshots/png-image-list.png.
class IconSheet : public QWidget {
public:
    // Sixteen columns and eight rows of 22-pixel cells with margins give 360 x 192.
    explicit IconSheet(TVelmPngImageList* list) : list_(list) { resize(16 * 22 + 8, 8 * 22 + 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(70, 130, 180));
        for (int i = 0; i < 64; ++i) {
            const int x = 4 + (i % 16) * 22;
            const int y = 4 + (i / 16) * 22;
            list_->DoDraw(i, painter, x, y, 0, true);
            // The disabled copy sits four rows and an 8-pixel gap lower. Icon 17 is drawn at (26,
            // 26) and again at (26, 122).
            list_->DoDraw(i, painter, x, y + 4 * 22 + 8, 0, false);
        }
    }

private:
    TVelmPngImageList* list_;
};

TEST_F(ZentavoPictures, ScreenshotOfTheFirstSmallIcons)
{
    TVelmPngImageList list;
    LoadPngIconResources(&list, "IL1_", 63);
    IconSheet sheet(&list);
    const QImage shot = sheet.grab().toImage();
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    ASSERT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/png-image-list.png"));
    // Each icon is painted twice but decoded once, so the count is 64 and not 128.
    EXPECT_EQ(list.DecodedCount(), 64);
}

}  // namespace
