// The Files Explorer's rules: previews and opening by extension, the known
// files filter, the picture's scale steps, the selection's moves and texts,
// and the alpha clipboard bytes.
#include "tools/desktop/files/explorer_rules.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Checks the rule functions by direct calls, with no window or shared fixture, so the tests can
// run in any order. The extension and listing rules go through tables whose loops print the file
// name on a failure. The scale, selection and text rules are checked with worked numbers, many of
// them at the limits.
TEST(ExplorerRules, TheExtensionDecidesThePreviewWhateverItsCase)
{
    // In the last row the folder name has a dot, which must not win over ".bmp"; "README" has no
    // suffix and falls to the picture kind.
    const struct {
        const char* name;
        TPreviewKind kind;
    } cases[] = {
        {"Note.ZTN", TPreviewKind::RichNative}, {"a.pln", TPreviewKind::RichNative}, {"b.rvf", TPreviewKind::RichNative},
        {"c.Xml", TPreviewKind::RichXml},       {"readme.txt", TPreviewKind::PlainText}, {"x.LOG", TPreviewKind::PlainText},
        {"page.htm", TPreviewKind::PlainText},  {"main.cpp", TPreviewKind::PlainText}, {"Letter.rtf", TPreviewKind::Rtf},
        {"app.ico", TPreviewKind::Icon},        {"logo.PNG", TPreviewKind::Png},       {"photo.jpg", TPreviewKind::Picture},
        {"README", TPreviewKind::Picture},      {"/a.txt/b.bmp", TPreviewKind::Picture},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewKindOf(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(ExplorerRules, NotesAndDatabasesOpenInTheProgramAndTheRestOnTheDesktop)
{
    EXPECT_EQ(OpenActionOf("/home/u/Plan.ztn"), TOpenAction::ZtNote);
    EXPECT_EQ(OpenActionOf("old.PLN"), TOpenAction::ZtNote);
    EXPECT_EQ(OpenActionOf("office.zt3"), TOpenAction::Database);
    EXPECT_EQ(OpenActionOf("Office.ZT2"), TOpenAction::Database);
    EXPECT_EQ(OpenActionOf("report.doc"), TOpenAction::Desktop);
    EXPECT_EQ(LaunchQuestion("/tmp/report.doc"),
              "/tmp/report.doc\n\nWould you like to open this file with it's associated application?");
}

TEST(ExplorerRules, KnownFilesOnlyHidesFoldersAndNamesWithoutAnExtension)
{
    // The two "README" rows differ only in knownOnly, which alone turns the result. The last
    // "Docs" row shows that the filter hides folders even when showFolders is on.
    const struct {
        const char* name;
        bool folder, showFolders, knownOnly, listed;
    } cases[] = {
        {"README", false, true, true, false},     {"README.txt", false, true, true, true},
        {"README", false, true, false, true},     {"trailing.", false, false, true, false},
        {".profile", false, false, true, false},  {"Docs", true, true, false, true},
        {"Docs", true, false, false, false},      {"Docs", true, true, true, false},
        {"Brief ü.odt", false, false, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplorerLists(QString::fromUtf8(c.name), c.folder, c.showFolders, c.knownOnly), c.listed) << c.name;
}

TEST(ExplorerRules, APictureLargerThanTheViewIsFittedWithAMargin)
{
    // 1,000 x 500 in a view of 540 x 540: half size.
    EXPECT_DOUBLE_EQ(FitScale({1000, 500}, {540, 540}, 1), 0.5);
    // Tall picture: the height decides.
    EXPECT_DOUBLE_EQ(FitScale({300, 1040}, {540, 540}, 1), 144.0 / 300);  // round(300 x 500 / 1040) wide
    // A picture that fits keeps the scale it has.
    EXPECT_DOUBLE_EQ(FitScale({200, 100}, {540, 540}, 0.75), 0.75);
    // The comparison is strict, so equal sizes still fit; one pixel more in one direction is
    // enough to exceed.
    EXPECT_FALSE(PictureExceedsView({540, 540}, {540, 540}));
    EXPECT_TRUE(PictureExceedsView({541, 10}, {540, 540}));
    // A view smaller than its margins still gives a positive scale.
    EXPECT_GT(FitScale({1000, 1000}, {10, 10}, 1), 0);
}

TEST(ExplorerRules, ZoomStepsStopAtTheirLimits)
{
    EXPECT_NEAR(ZoomedIn(0.5), 0.55, 1e-12);
    EXPECT_DOUBLE_EQ(ZoomedIn(19), 20);
    EXPECT_DOUBLE_EQ(ZoomedIn(20), 20);
    EXPECT_DOUBLE_EQ(ZoomedOut(0.21), 0.2);
    EXPECT_NEAR(ZoomedOut(1.1), 1, 1e-12);
    EXPECT_NEAR(WheelZoomed(1, true), 1.01, 1e-12);
    // 19.99 x 1.01 is about 20.19 and 0.201 / 1.01 about 0.199, so both steps end on the limit
    // itself.
    EXPECT_DOUBLE_EQ(WheelZoomed(19.99, true), 20);
    EXPECT_DOUBLE_EQ(WheelZoomed(0.201, false), 0.2);
    EXPECT_NEAR(MiddleButtonZoomed(1, 50), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(MiddleButtonZoomed(0.5, -50), 0.5);  // 0.0 is out of range: kept
    EXPECT_DOUBLE_EQ(MiddleButtonZoomed(99.5, 100), 99.5);
}

TEST(ExplorerRules, TheSelectionMovesByTwoPixelsButNotPastTheEdges)
{
    const QSize picture(100, 50);
    const QRectF atLeft(0, 10, 20, 20);
    EXPECT_EQ(MovedSelection(atLeft, TArrow::Left, picture), atLeft);
    EXPECT_EQ(MovedSelection(atLeft, TArrow::Right, picture), QRectF(2, 10, 20, 20));
    EXPECT_EQ(MovedSelection(atLeft, TArrow::Up, picture), QRectF(0, 8, 20, 20));
    EXPECT_EQ(MovedSelection(atLeft, TArrow::Down, picture), QRectF(0, 12, 20, 20));
    // QRectF's right and bottom are position plus size, here 80 + 20 = 100 and 30 + 20 = 50,
    // exactly the picture's size, so neither move is allowed.
    const QRectF atBottomRight(80, 30, 20, 20);
    EXPECT_EQ(MovedSelection(atBottomRight, TArrow::Down, picture), atBottomRight);
    EXPECT_EQ(MovedSelection(atBottomRight, TArrow::Right, picture), atBottomRight);
    const QRectF atTop(10, 0, 5, 5);
    EXPECT_EQ(MovedSelection(atTop, TArrow::Up, picture), atTop);
}

TEST(ExplorerRules, StatusAndDimensionTextsRoundToWholePixels)
{
    // The edges 10.4, 5.6, 50.5 and 30.2 round to 10, 6, 51 and 30, so the size is 41 by 24;
    // rounding the width of 40.1 itself would give 40.
    EXPECT_EQ(SelectionStatusText(QRectF(QPointF(10.4, 5.6), QPointF(50.5, 30.2))),
              "Selected Area (pixels):  Top: 6 Left: 10 Width: 41 Height: 24");
    EXPECT_EQ(DimensionsText({1000, 500}, 0.5), " Width:1000 Height:500  Zoom: 50%");
    EXPECT_EQ(NoPreviewText("/a/b.xyz"), "No Preview Available\n\n/a/b.xyz");
    // 2 is the gap in the view style numbers, so it falls back to thumbnails.
    EXPECT_EQ(NormalExplorerViewStyle(2), vsThumbnails);
    EXPECT_EQ(NormalExplorerViewStyle(3), vsDetails);
}

TEST(ExplorerRules, TheAlphaClipboardBytesAreACountThenOneBytePerPixelFromTheTop)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 20, 30, 255));
    // Two pixels differ from the opaque fill: this one comes first, at byte 4, and column 2 of row
    // 1 lands at 4 + 1 x 3 + 2 = 9.
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(2, 1, qRgba(1, 2, 3, 128));
    const QByteArray bytes = AlphaChannelBytes(picture);
    // A wrong size stops the test here, before the bytes are indexed.
    ASSERT_EQ(bytes.size(), 4 + 6);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.left(4), QByteArray("\x06\x00\x00\x00", 4));
    EXPECT_EQ(quint8(bytes[4]), 0);
    EXPECT_EQ(quint8(bytes[5]), 255);
    EXPECT_EQ(quint8(bytes[9]), 128);
}

}  // namespace
