// The plain rules of the mind maps window's list, title editor, drops,
// printing, export names and hints, without a window: a canvas model with a
// few blocks, and tables of cases.
#include "sections/mindmaps/mindscape_cells_list.h"
#include "sections/mindmaps/mindscape_drop_rules.h"
#include "sections/mindmaps/mindscape_link_hint.h"
#include "sections/mindmaps/mindscape_output.h"

#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape_model.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pins down the rules behind the mind maps window by calling their functions directly and
// comparing the results. The tests on this fixture each get a fresh canvas model, fill it through
// add() and ask for rows, pictures, order or title geometry. The remaining tests need no canvas:
// they run tables of cases for drops, printing and click words, and single checks for file names,
// picture sizes and hint texts. Many inputs sit right at a limit, so a changed comparison shows up
// as a failure.
class CellsListRules : public ::testing::Test {
protected:
    // Blocks are listed in the order they are added, so the first one is index 0 in the
    // expectations.
    TmmObjectBase* add(const QString& Title, int Left = 0, int Top = 0)
    {
        TmmObjectBase* cell = canvas.AddNoteBlock(Left, Top);
        cell->TitleText = Title;
        return cell;
    }
    TMindscapeModel canvas;
};

TEST_F(CellsListRules, RowsTextsAndPicturesFollowTheConnectors)
{
    TmmObjectBase* alpha = add(QStringLiteral("alpha"));
    TmmObjectBase* beta = add(QStringLiteral("Beta"));
    TmmObjectBase* gamma = add(QStringLiteral("Gamma"));
    add(QStringLiteral("Lonely"));
    // Connectors are made with a block's InternalId, while the rows' Children hold list indexes:
    // alpha's links to beta and gamma appear as 1 and 2.
    alpha->AddConnector(beta->InternalId);
    alpha->AddConnector(gamma->InternalId);
    gamma->AddConnector(beta->InternalId);
    // A target that is gone gives no row.
    gamma->AddConnector(9999);

    const std::vector<TCellsListRow> rows = CellsListRows(canvas);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Children, (std::vector<int>{1, 2}));
    EXPECT_TRUE(rows[1].Children.empty());
    EXPECT_EQ(rows[2].Children, (std::vector<int>{1}));
    EXPECT_EQ(CellsListText(canvas, 2), QStringLiteral("2: Gamma"));
    // There is no block 7, so the text is the bare number without a title.
    EXPECT_EQ(CellsListText(canvas, 7), QStringLiteral("7"));
    // The picture follows the directions of the connectors: alpha only sends, beta only receives,
    // gamma does both, and a block with none has -1.
    EXPECT_EQ(CellsListImage(canvas, 0), kCellImageOutgoing);
    EXPECT_EQ(CellsListImage(canvas, 1), kCellImageIncoming);
    EXPECT_EQ(CellsListImage(canvas, 2), kCellImageBoth);
    EXPECT_EQ(CellsListImage(canvas, 3), -1);
    EXPECT_EQ(CellsListImages(canvas),
              (std::vector<int>{kCellImageOutgoing, kCellImageIncoming, kCellImageBoth, -1}));
}

TEST_F(CellsListRules, SortingIgnoresCaseAndFlipsWithTheDirection)
{
    add(QStringLiteral("delta"));
    add(QStringLiteral("Bravo"));
    add(QStringLiteral("alpha"));
    add(QStringLiteral("Charlie"));
    std::vector<TCellsListRow> rows = CellsListRows(canvas);
    SortCellsListRows(canvas, rows, false);
    std::vector<int> order;
    for (const TCellsListRow& row : rows)
        order.push_back(row.Index);
    // By title this is alpha, Bravo, Charlie, delta. A comparison that minded case would put the
    // capitals first and give 1, 3, 2, 0.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 0}));
    // Sorts the rows already in ascending order, so the result must be their exact reverse.
    SortCellsListRows(canvas, rows, true);
    order.clear();
    for (const TCellsListRow& row : rows)
        order.push_back(row.Index);
    EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2}));
}

TEST_F(CellsListRules, TheTitleEditorLiesOverTheTitleAndLeavesWithIt)
{
    TmmObjectBase* cell = add(QStringLiteral("One"), 200, 100);
    cell->Width = 120;
    canvas.ClientWidth = 500;
    canvas.ClientHeight = 300;
    canvas.HorzPosition = 50;
    canvas.VertPosition = 20;
    // Works out to x 176, y 110, width 104, height 20: block position plus the given offset less
    // the scroll position, with 16 taken from the left of the block's 120.
    EXPECT_EQ(TitleEditorRect(canvas, *cell, 10, 30, 20), QRect(200 + 10 - 50 + 16, 100 + 30 - 20, 104, 20));
    // On screen the block starts at 200 - 50 = 150 and 100 - 20 = 80. The strip covers x 150 to
    // 269 and y 80 to 99, so each false case lies one pixel outside an edge.
    struct TCase {
        int X, Y;
        bool In;
    } strip[] = {{150, 80, true}, {269, 99, true}, {150, 100, false}, {149, 80, false}, {270, 80, false}};
    for (const TCase& c : strip)
        EXPECT_EQ(InTitleStrip(canvas, *cell, c.X, c.Y), c.In) << c.X << "," << c.Y;
    EXPECT_FALSE(TitleLeftCanvas(canvas, *cell, 104, 20));
    // Scrolled one pixel past the block's left edge: 200 - 201 = -1.
    canvas.HorzPosition = 201;
    EXPECT_TRUE(TitleLeftCanvas(canvas, *cell, 104, 20));
    canvas.HorzPosition = 0;
    // The top is now 100 - 90 = 10, and with a height of 20 the title ends at 30, well within the
    // client height of 300.
    canvas.VertPosition = 90;
    EXPECT_FALSE(TitleLeftCanvas(canvas, *cell, 104, 20));
    // The same title ending at 30 no longer fits into a height of 25.
    canvas.ClientHeight = 25;
    EXPECT_TRUE(TitleLeftCanvas(canvas, *cell, 104, 20));
}

TEST(MapDropRules, WhatEachDropDoes)
{
    const QString shortText(20, QLatin1Char('a'));
    const QString longText(100, QLatin1Char('a'));
    // The longest text the cases accept as a title; the one of 100 characters is refused on the
    // strip.
    const QString edgeText(79, QLatin1Char('a'));
    // A drop's values are, in order, the files, whether a picture is carried, the text, whether it
    // is over a block and whether it is over the title strip. Length matters only for a title: the
    // 100 characters refused there still make a new block on the empty canvas.
    struct TCase {
        const char* Name;
        TMapDrop Drop;
        TMapDropAction Action;
    } cases[] = {
        {"a png on a block", {{QStringLiteral("/x/a.PNG")}, false, {}, true, false}, TMapDropAction::CellPicture},
        {"a jpeg on the canvas", {{QStringLiteral("/x/a.jpeg")}, false, {}, false, false}, TMapDropAction::CanvasPicture},
        {"two pictures on a block", {{QStringLiteral("/a.png"), QStringLiteral("/b.png")}, false, {}, true, true},
         TMapDropAction::Nothing},
        {"a gif on a block", {{QStringLiteral("/a.gif")}, false, {}, true, false}, TMapDropAction::Nothing},
        {"a carried picture", {{}, true, {}, true, true}, TMapDropAction::CellPicture},
        {"a short text on the strip", {{}, false, shortText, true, true}, TMapDropAction::CellTitle},
        {"79 characters on the strip", {{}, false, edgeText, true, true}, TMapDropAction::CellTitle},
        {"a long text on the strip", {{}, false, longText, true, true}, TMapDropAction::Nothing},
        {"a short text on the body", {{}, false, shortText, true, false}, TMapDropAction::Nothing},
        {"a text on the canvas", {{}, false, longText, false, false}, TMapDropAction::NewBlock},
        {"nothing", {{}, false, {}, false, false}, TMapDropAction::Nothing},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlanMapDrop(c.Drop), c.Action) << c.Name;
    EXPECT_TRUE(AcceptsMapDrop({QStringLiteral("a.bmp")}, false));
    // Two files are refused even though each alone would be taken, in line with the two-picture
    // case above.
    EXPECT_FALSE(AcceptsMapDrop({QStringLiteral("a.bmp"), QStringLiteral("b.bmp")}, false));
    EXPECT_TRUE(AcceptsMapDrop({}, true));
}

TEST(MapDropRules, APictureBeyondTheLimitIsMeasuredWithoutDecoding)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tall.png"));
    // One pixel over the side limit of 16384, yet only 3 wide, so the image stays small in memory.
    QImage tall(3, 16385, QImage::Format_RGB32);
    tall.fill(Qt::green);
    ASSERT_TRUE(tall.save(file));
    const QSize size = PictureFileSize(file);
    EXPECT_EQ(size, QSize(3, 16385));
    EXPECT_FALSE(PictureSizeAllowed(size));
    EXPECT_TRUE(PictureSizeAllowed(QSize(16384, 16384)));
    // 35 characters reach just past the first sentence, so the check covers the size without
    // fixing the rest of the wording.
    EXPECT_EQ(RefusedPictureText(size).left(35), QStringLiteral("This picture is 3 x 16385 pixels. P"));
    // A file that cannot be read is reported by an invalid size.
    EXPECT_FALSE(PictureFileSize(dir.filePath(QStringLiteral("missing.png"))).isValid());
}

TEST(MapOutputRules, HowAMapPrintsAndWhatExportsAreNamed)
{
    // One side of 4000 is enough to switch from a single picture to tiles, and one of 16385 is too
    // large whatever the other is. The area counts too: 16384 x 4096 still prints, while 16384 x
    // 16384 is refused with both sides within the limit.
    struct TCase {
        int Width, Height;
        TMapPrintKind Kind;
    } cases[] = {{0, 0, TMapPrintKind::Empty},        {3999, 3999, TMapPrintKind::OnePicture},
                 {4000, 10, TMapPrintKind::Tiles},     {10, 4000, TMapPrintKind::Tiles},
                 {16384, 4096, TMapPrintKind::Tiles},  {16385, 10, TMapPrintKind::TooLarge},
                 {16384, 16384, TMapPrintKind::TooLarge}};
    for (const TCase& c : cases)
        EXPECT_EQ(MapPrintKind(c.Width, c.Height), c.Kind) << c.Width << "x" << c.Height;
    // An empty refusal text means the map can be printed.
    EXPECT_TRUE(MapPrintRefusal(TMapPrintKind::OnePicture, 1, 1).isEmpty());
    EXPECT_FALSE(MapPrintRefusal(TMapPrintKind::Empty, 0, 0).isEmpty());
    // Characters unfit for a file name are removed, not replaced, so "Q1/Q2" closes up to "Q1Q2".
    EXPECT_EQ(BlockExportFileName(QStringLiteral("Plan: Q1/Q2")), QStringLiteral("Plan Q1Q2.ztn"));
    EXPECT_EQ(BlockExportFileName(QStringLiteral("a|b\\c<d>e?f*g\"h")), QStringLiteral("abcdefgh.ztn"));
    EXPECT_EQ(BlockExportTarget(QStringLiteral("/tmp/report.txt")), QStringLiteral("/tmp/report.ztn"));
    // The dot in the folder "v1.2" must not be taken for the start of an extension.
    EXPECT_EQ(BlockExportTarget(QStringLiteral("/tmp/v1.2/report")), QStringLiteral("/tmp/v1.2/report.ztn"));
    // Fifteen bars divide the filter into sixteen fields.
    EXPECT_EQ(MapExportFilter().count(QLatin1Char('|')), 15);
}

TEST(MapLinkHints, ClickWordsNoteNamesAndPictures)
{
    // Modes 2 and 7 have no word of their own and stand for every value that falls back to the
    // default.
    const std::pair<int, const char*> words[] = {
        {0, "Ctrl+LeftClick"}, {1, "Left Click"}, {2, "Ctrl+LeftClick"}, {3, "Double Click"}, {7, "Ctrl+LeftClick"}};
    for (const auto& [mode, word] : words)
        EXPECT_EQ(HyperlinkClickWord(mode), QString::fromLatin1(word)) << mode;
    // Knows only note 42, so a wrongly parsed id would give an empty name and fail the checks
    // below.
    const auto name = [](int Id) { return Id == 42 ? QStringLiteral("Shopping") : QString(); };
    EXPECT_EQ(NoteLinkTitle(QStringLiteral("plennick://id.42"), name), QStringLiteral("Shopping"));
    EXPECT_EQ(NoteLinkTitle(QStringLiteral("plennick://id.42&q=milk#list"), name), QStringLiteral("Shopping (list)"));
    EXPECT_EQ(NoteLinkTitle(QStringLiteral("https://example.org/"), name), QStringLiteral("https://example.org/"));
    EXPECT_EQ(LinkHint(QString(), QStringLiteral("Left Click"), QStringLiteral("https://a.b/")),
              QStringLiteral("Left Click to launch \r\nhttps://a.b/|Left Click to launch: https://a.b/"));
    // Without a target the first part changes its wording, while the part after the bar just ends
    // in a blank.
    EXPECT_EQ(LinkHint(QStringLiteral("Note"), QStringLiteral("Double Click"), QString()),
              QStringLiteral("Note Double Click to launch this hyperlink|Double Click to launch: "));
    EXPECT_EQ(PictureHint(QString(), QStringLiteral("cat.bmp"), 40, 30, PictureKindWord(QStringLiteral("bmp"))),
              QStringLiteral("cat.bmp (Width: 40  Height: 30  Type: bitmap)"));
    EXPECT_EQ(PictureKindWord(QStringLiteral("PNG")), QStringLiteral("pngimage"));
}

}  // namespace
