// Painting of the tab strip: the four styles at the four positions, pixel
// probes of the base line, separators, close buttons, fills and gradients,
// the shared outline of the slanted and rounded styles, the painting order,
// captions on vertical strips and the strip's close button. Screenshots go to
// build/screenshots/.
#include "foundation/controls/tabset/tabset.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <set>

namespace {

// Renders real strips into images and compares single pixels, colour counts or bounding boxes with
// values worked out from the painting rules. The fixture gives a strip a palette of clearly
// different colours, so that an exact match tells which part was painted. Most tests set up tabs
// with fixedTabs, change one property, call shot and probe the result; mouse events sent straight
// to the widget produce the hover and pressed states. Rectangles are asked from the strip itself,
// so they have to be read after the layout is up to date.
constexpr TColor kBack = RGBColor(230, 230, 230);
constexpr TColor kSelected = RGBColor(255, 200, 120);
constexpr TColor kUnselected = RGBColor(200, 220, 255);
constexpr TColor kBorder = RGBColor(90, 90, 90);
constexpr TColor kHover = RGBColor(150, 240, 150);
constexpr TColor kOwn = RGBColor(250, 60, 60);
constexpr TColor kInk = RGBColor(255, 0, 0);
constexpr QRgb kImageColour = qRgb(20, 120, 40);

// Both lists are indexed with the numeric enum values in the screenshot test, so their order has
// to follow the enums.
const char* const kStyles[] = {"tsClassic", "tsDotNet", "tsSingleSlant", "tsRightRoundedEdge"};
const char* const kPositions[] = {"pLeft", "pRight", "pTop", "pBottom"};

QRgb Rgb(TColor color) { return ToQColor(color).rgb(); }

class Painting : public ::testing::Test {
protected:
    // The image list gets one 16 by 16 picture in a single flat colour, which a test can look for
    // exactly.
    void SetUp() override
    {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(kImageColour);
        images.AddPngStream(EncodePng(picture));
        strip.SetBackgroundColor(kBack);
        strip.SetSelectedColor(kSelected);
        strip.SetUnselectedColor(kUnselected);
        strip.SetTabBorderColor(kBorder);
    }

    // Tabs of fixed width 40 (their rectangles 50 along) with the given captions.
    void fixedTabs(TVelmTabStyle style, TVelmTabPosition position, const QStringList& captions)
    {
        strip.SetTabStyle(style);
        strip.SetTabPosition(position);
        if (position == pTop || position == pBottom)
            strip.resize(400, 21);
        else
            strip.resize(21, 400);
        // A fixed width makes the rectangles independent of font and caption, so probes hold on
        // any machine and captions can change without moving tabs.
        strip.OnMeasureTab = [](TvelmTabset*, int, int& width) { width = 40; };
        for (const QString& caption : captions)
            strip.TabItems()->Add()->SetCaption(caption);
        // Tests read TabRect before the first grab, so the layout must be computed here already.
        strip.UpdateLayout();
    }
    // grab runs paintEvent without showing the window. RGB32 makes every pixel opaque, so it
    // compares directly with Rgb().
    QImage shot() { return strip.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // sendEvent delivers at once, so the hover state can be checked as soon as this returns.
    void move(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), strip.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
    // No release follows, so the strip stays in its pressed state for the next shot.
    void press(QPoint at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), strip.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
    // Returns void because ASSERT_TRUE needs that. A failed write is recorded and ends this
    // helper, while the calling test goes on.
    static void save(const QImage& image, const QString& name)
    {
        QDir().mkpath(ZT_BINARY_DIR "/screenshots");
        ASSERT_TRUE(image.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/") + name));
    }
    // Right (exclusive) and bottom (exclusive) edges of a tab rectangle.
    static int right(const QRect& r) { return r.left() + r.width(); }
    // QRect::right() and QRect::bottom() give the last pixel inside, one less than the exclusive
    // edges that the painting code uses.
    static int bottom(const QRect& r) { return r.top() + r.height(); }

    TVelmPngImageList images;
    TvelmTabset strip;
};

// The bounding box of the pixels in the ink colour (anti-aliased edges included).
QRect InkBox(const QImage& image, const QRect& within)
{
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The limits let blends of the red ink with a lighter tab count as ink, while the
            // selected colour with its green of 200 does not. Without ink the box stays null.
            if (qRed(c) > 160 && qGreen(c) < 120 && qBlue(c) < 120)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST_F(Painting, ScreenshotsOfEveryStyleAtEveryPosition)
{
    for (int style = 0; style < 4; ++style)
        for (int position = 0; position < 4; ++position) {
            // A new strip for each of the 16 combinations, so no hover, layout or colour carries
            // over.
            TvelmTabset tabs;
            const bool across = position == pTop || position == pBottom;
            tabs.resize(across ? 420 : 26, across ? 26 : 420);
            tabs.SetTabHeight(22);
            tabs.SetTabStyle(TVelmTabStyle(style));
            tabs.SetTabPosition(TVelmTabPosition(position));
            tabs.SetBackgroundColor(kBack);
            tabs.SetSelectedColor(kSelected);
            tabs.SetUnselectedColor(kUnselected);
            tabs.SetTabBorderColor(kBorder);
            tabs.TabHoverColor = kHover;
            // Only the slanted and rounded styles extend their shapes by the overlap.
            tabs.SetTabOverlap(style >= tsSingleSlant ? 6 : 0);
            tabs.SetImages(&images);
            for (const char* caption : {"&Notes", "Contacts", "Calendar", "Tasks", "M"}) {
                TTabCollectionItem* tab = tabs.TabItems()->Add();
                tab->SetCaption(QString::fromLatin1(caption));
                tab->SetImageIndex(-1);
            }
            // Selection, hover and image are put on three different tabs, 0, 1 and 2, so that none
            // of them hides another and all three colours can be expected in one picture.
            tabs.TabItems()->Items(2)->SetImageIndex(0);
            tabs.SetTabIndex(0);
            tabs.UpdateLayout();
            const QRect hovered = tabs.TabRect(1);
            QMouseEvent event(QEvent::MouseMove, QPointF(hovered.center()), QPointF(hovered.center()), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&tabs, &event);
            ASSERT_EQ(tabs.HoverIndex(), 1);
            const QImage image = tabs.grab().toImage().convertToFormat(QImage::Format_RGB32);
            save(image, QStringLiteral("tabset-%1-%2.png").arg(kStyles[style], kPositions[position]));
            // Collecting exact colours proves that at least one unblended pixel of each was
            // painted, wherever it lies.
            std::set<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    colours.insert(image.pixel(x, y));
            EXPECT_TRUE(colours.count(kImageColour)) << kStyles[style] << ' ' << kPositions[position];
            EXPECT_TRUE(colours.count(Rgb(kSelected))) << kStyles[style] << ' ' << kPositions[position];
            EXPECT_TRUE(colours.count(Rgb(kHover))) << kStyles[style] << ' ' << kPositions[position];
        }
}

TEST_F(Painting, ScreenshotsOfASkinnedStripAndBothCloseButtonModes)
{
    QImage skin(24, 22, QImage::Format_RGB32);
    QPainter painter(&skin);
    QLinearGradient gradient(0, 0, 0, 22);
    gradient.setColorAt(0, QColor(250, 250, 255));
    gradient.setColorAt(1, QColor(120, 140, 200));
    painter.fillRect(skin.rect(), gradient);
    painter.setPen(QColor(60, 70, 120));
    painter.drawRect(0, 0, 23, 21);
    // The painter has to be finished before the pixel is written directly into the image.
    painter.end();
    skin.setPixel(0, 21, qRgb(255, 0, 255));
    fixedTabs(tsClassic, pTop, {"One", "Two", "Three"});
    strip.SetTabBackGround(skin);
    // Flipped vertically, the selected skin shades the other way round. The flip carries the
    // marked corner from (0, 21) to (0, 0), so it is set again at the bottom left.
    QImage selectedSkin = skin.mirrored(false, true);
    selectedSkin.setPixel(0, 21, qRgb(255, 0, 255));
    strip.SetTabBackGroundSelected(selectedSkin);
    const QImage skinned = shot();
    save(skinned, QStringLiteral("tabset-skinned.png"));
    // The centre of an unselected tab no longer shows the strip's background, so the skin has been
    // drawn.
    EXPECT_NE(skinned.pixel(strip.TabRect(1).center()), Rgb(kBack));

    // Null images switch back to the plain styles, as paintTab tests the skin with isNull().
    strip.SetTabBackGround(QImage());
    strip.SetTabBackGroundSelected(QImage());
    strip.TabItems()->Items(0)->SetShowClose(true);
    strip.TabItems()->Items(1)->SetShowClose(true);
    save(shot(), QStringLiteral("tabset-close-tabs.png"));
    strip.SetCloseButtonAt(cbTabSet);
    save(shot(), QStringLiteral("tabset-close-tabset.png"));
}

TEST_F(Painting, TheBaseLineLiesOnThePageSide)
{
    struct Case {
        TVelmTabPosition position;
        QPoint probe;  // in a stretch before the first tab
    };
    fixedTabs(tsClassic, pTop, {"", "", ""});
    // Read once for pTop and used for the other positions too, so the test relies on the extent
    // not depending on the position.
    const int extent = strip.TabExtent();
    for (const Case& c : {Case{pTop, {2, extent - 1}}, Case{pBottom, {2, 0}}, Case{pLeft, {extent - 1, 2}}}) {
        strip.SetTabPosition(c.position);
        // Five pixels more than the extent leave room beyond the base line on the page side.
        strip.resize(c.position == pLeft ? QSize(extent + 5, 300) : QSize(300, extent + 5));
        const QImage image = shot();
        EXPECT_EQ(image.pixel(c.probe), Rgb(kBorder)) << c.position;
        // one pixel further from the page the strip shows its background
        const QPoint beside = c.position == pTop ? c.probe - QPoint(0, 1)
                              : c.position == pBottom ? c.probe + QPoint(0, 1)
                                                      : c.probe - QPoint(1, 0);
        EXPECT_EQ(image.pixel(beside), Rgb(kBack)) << c.position;
    }
    // a strip without a displayed tab draws no base line
    TvelmTabset empty;
    // paintBaseLine returns early when no tab is visible, so the row that would hold the line
    // keeps the background.
    empty.resize(300, 25);
    empty.SetBackgroundColor(kBack);
    empty.SetTabBorderColor(kBorder);
    const QImage image = empty.grab().toImage();
    EXPECT_EQ(image.pixel(2, empty.TabExtent() - 1), Rgb(kBack));
}

TEST_F(Painting, DotNetSeparatorsStandBeforeEveryTabButTheSelected)
{
    fixedTabs(tsDotNet, pTop, {"", "", "", ""});
    // With tab 3 selected, tab 2 is the one whose separator is left out.
    strip.SetTabIndex(3);
    const QImage image = shot();
    const QRect first = strip.TabRect(0), third = strip.TabRect(2);
    const int y = strip.TabExtent() / 2;
    // The separator is two pixels thick: for a tab from 0 to 50 it fills columns 48 and 47.
    for (int x : {right(first) - 2, right(first) - 3})
        EXPECT_EQ(image.pixel(x, y), Rgb(kSelected)) << x;
    // the tab before the selected one has no separator
    EXPECT_EQ(image.pixel(right(third) - 2, y), Rgb(strip.TabItems()->Items(2)->TabColor()));
    // the unselected tabs carry the line at the page side
    EXPECT_EQ(image.pixel(first.left() + 10, strip.TabExtent()), Rgb(kBorder));
}

TEST_F(Painting, TabCloseButtonLooks)
{
    struct Case {
        TvelmTabset::TCloseLook look;
        TColor fill, frame, cross;
    };
    const TColor white = RGBColor(255, 255, 255), silver = RGBColor(192, 192, 192);
    for (const Case& c : {Case{TvelmTabset::clkNormal, white, clGray, clBlack},
                          Case{TvelmTabset::clkHot, white, clBlack, clGray},
                          Case{TvelmTabset::clkPressed, silver, clBlack, clBlack}}) {
        // The button is drawn on an image of its own, so no strip state influences the three
        // looks.
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Rgb(kBack));
        QPainter painter(&image);
        strip.DrawTabCloseButton(painter, QRect(0, 0, 50, 20), false, c.look);
        painter.end();
        const int x = 4, y = 4;  // left margin 2 + 2, top margin 2 + 2
        EXPECT_EQ(image.pixel(x, y), Rgb(c.frame)) << c.look;
        // The box is 12 by 11, so (x + 11, y + 10) is its last frame pixel and column x + 12 is
        // already outside.
        EXPECT_EQ(image.pixel(x + 11, y + 10), Rgb(c.frame)) << c.look;
        EXPECT_EQ(image.pixel(x + 12, y + 5), Rgb(kBack)) << c.look;
        EXPECT_EQ(image.pixel(x + 6, y + 1), Rgb(c.fill)) << c.look;
        EXPECT_EQ(image.pixel(x + 3, y + 3), Rgb(c.cross)) << c.look;
        EXPECT_EQ(image.pixel(x + 3, y + 7), Rgb(c.cross)) << c.look;
        // The rising stroke goes from (x + 3, y + 7) towards (x + 9, y + 2) and ends one step
        // early, at (x + 8, y + 3).
        EXPECT_EQ(image.pixel(x + 8, y + 3), Rgb(c.cross)) << c.look;
        EXPECT_EQ(image.pixel(x + 9, y + 8), Rgb(c.fill)) << c.look;  // the lines leave out their end
    }
    // on the strip: the selected tab's button turns hot under the pointer, then pressed
    fixedTabs(tsClassic, pTop, {"", ""});
    strip.TabItems()->Items(0)->SetShowClose(true);
    const QRect box = strip.TabCloseBox(strip.TabRect(0), true);
    EXPECT_EQ(shot().pixel(box.topLeft()), Rgb(clGray));
    // The order matters: the strip has to report the hot state before the press, so that each look
    // is seen by itself.
    move(QPoint(box.left() + 4, box.top() + 4));
    ASSERT_TRUE(strip.CloseHot());
    EXPECT_EQ(shot().pixel(box.topLeft()), Rgb(clBlack));
    press(QPoint(box.left() + 4, box.top() + 4));
    // Hot and pressed both have a black frame, so the fill is probed here: silver occurs only when
    // pressed.
    EXPECT_EQ(shot().pixel(box.left() + 6, box.top() + 1), Rgb(silver));
}

TEST_F(Painting, SlantedTabsTakeTheStripColoursNotTheirOwn)
{
    fixedTabs(tsSingleSlant, pTop, {"", "", ""});
    // A colour that must not turn up: the shapes have to come out in the strip's selected,
    // unselected and hover colours instead.
    for (int i = 0; i < 3; ++i)
        strip.TabItems()->Items(i)->SetTabColor(kOwn);
    strip.TabHoverColor = kHover;
    move(strip.TabRect(2).center());
    ASSERT_EQ(strip.HoverIndex(), 2);
    const QImage image = shot();
    // Row 8 lies above the seven shaded rows at the bottom of the shape, where the fill would be
    // blended, and four pixels from the right edge keep clear of the border.
    for (const auto& [slot, colour] : {std::pair{0, kSelected}, std::pair{1, kUnselected}, std::pair{2, kHover}})
        EXPECT_EQ(image.pixel(right(strip.TabRect(slot)) - 4, 8), Rgb(colour)) << slot;
}

TEST_F(Painting, GradientsFillSixteenBandsAndNoneFillsPlainly)
{
    fixedTabs(tsClassic, pTop, {"", "", ""});
    // Tab 1 is not selected; a selected tab would show the strip's colours and not this gradient.
    TTabCollectionItem* tab = strip.TabItems()->Items(1);
    tab->SetTabColor(RGBColor(0, 0, 0));
    tab->SetTabColorTo(RGBColor(240, 160, 80));
    tab->SetTabGradientDirection(gdHorizontal);
    const QRect r = strip.TabRect(1);
    auto coloursAlong = [&](const QImage& image) {
        std::set<QRgb> colours;
        // The outline's columns are left out, which leaves 48 pixels for the 16 bands. The empty
        // caption adds no colours of its own.
        for (int x = r.left() + 1; x < right(r) - 1; ++x)
            colours.insert(image.pixel(x, 10));
        return colours.size();
    };
    EXPECT_EQ(coloursAlong(shot()), 16u);
    // Without a second colour paintTab fills the rectangle in one piece.
    tab->SetTabColorTo(clNone);
    EXPECT_EQ(coloursAlong(shot()), 1u);
    // a vertical gradient in a taller tab runs down the tab
    strip.SetTabHeight(60);
    strip.resize(400, 70);
    tab->SetTabColorTo(RGBColor(240, 160, 80));
    tab->SetTabGradientDirection(gdVertical);
    const QImage image = shot();
    // Read again after the shot, because the new height and size have changed the layout.
    const QRect tall = strip.TabRect(1);
    std::set<QRgb> down, across;
    // Along the gradient all 16 bands appear, and across it a row stays within one band.
    for (int y = tall.top() + 1; y < bottom(tall) - 1; ++y)
        down.insert(image.pixel(tall.center().x(), y));
    for (int x = tall.left() + 1; x < right(tall) - 1; ++x)
        across.insert(image.pixel(x, tall.center().y()));
    EXPECT_EQ(down.size(), 16u);
    EXPECT_EQ(across.size(), 1u);
}

TEST_F(Painting, SlantAndRoundedStylesDifferOnlyOutsideTheOutline)
{
    fixedTabs(tsSingleSlant, pTop, {"", "", ""});
    for (int i = 0; i < 3; ++i)
        strip.TabItems()->Items(i)->SetTabColor(kOwn);
    strip.SetTabIndex(1);
    // Both pictures come from the same strip with only the style changed, so every differing pixel
    // is due to the style.
    const QImage slant = shot();
    strip.SetTabStyle(tsRightRoundedEdge);
    const QImage rounded = shot();
    // the outline of a tab's shape (the top-right corner rounded) in strip pixels
    auto shape = [&](int slot) {
        // Rebuilds the path that DrawTabShape uses for Kind 2. Unselected tabs start LowerSelected
        // further down, and the width has no overlap added, which fits an overlap of zero.
        const QRect r = strip.TabRect(slot);
        const int top = slot == strip.TabIndex() ? r.top() : r.top() + strip.LowerSelected();
        const int w = r.width(), h = bottom(r) - top;
        QPainterPath path;
        path.moveTo(w - 8, 0);
        path.cubicTo(w - 4, 0, w - 1, 3, w - 1, 7);
        path.lineTo(w - 1, h - 1);
        path.lineTo(0, h - 1);
        path.lineTo(0, 0);
        path.closeSubpath();
        // The half pixel puts the outline through the pixel centres, as the painting code does.
        return path.translated(r.left() + 0.5, top + 0.5);
    };
    int differing = 0;
    for (int y = 0; y < slant.height(); ++y)
        for (int x = 0; x < slant.width(); ++x) {
            if (slant.pixel(x, y) == rounded.pixel(x, y))
                continue;
            ++differing;
            int slot = 0;  // the topmost tab at the pixel: the first displayed ones are painted last
            while (slot < 3 && !strip.TabRect(slot).contains(x, y))
                ++slot;
            // A pixel that differs outside every tab would mean that the style affects the
            // background, and shape() needs a valid slot.
            ASSERT_LT(slot, 3) << x << ',' << y;
            const QPainterPath path = shape(slot);
            const QPointF centre(x + 0.5, y + 0.5);
            // Nine points up to 1.5 pixels around the centre must lie in the shape for the pixel
            // to count as deep inside. Near the outline the smoothed border blends with whatever
            // lies beneath, which differs between the two styles.
            bool deepInside = true;
            for (double dx : {-1.5, 0.0, 1.5})
                for (double dy : {-1.5, 0.0, 1.5})
                    deepInside = deepInside && path.contains(centre + QPointF(dx, dy));
            EXPECT_FALSE(deepInside) << x << ',' << y;
        }
    // Makes sure the loop has compared something; two equal pictures would pass every check above.
    EXPECT_GT(differing, 0);
    // the very corner: the rounded style shows the tab's fill, the slanted one the background
    const QPoint corner(right(strip.TabRect(1)) - 1, 0);
    EXPECT_EQ(rounded.pixel(corner), Rgb(kSelected));
    EXPECT_EQ(slant.pixel(corner), Rgb(kBack));
}

TEST_F(Painting, EachTabCoversTheStartOfTheNext)
{
    fixedTabs(tsSingleSlant, pTop, {"", "", ""});
    // The shape of tab 1 now reaches six pixels past its rectangle, which covers start + 3 but not
    // start + 20.
    strip.SetTabOverlap(6);
    strip.SetTabIndex(2);
    strip.UpdateLayout();
    const QImage image = shot();
    const int start = strip.TabRect(2).left();
    EXPECT_EQ(image.pixel(start + 3, 12), Rgb(kUnselected));  // tab 1 lies over the selected tab 2
    EXPECT_EQ(image.pixel(start + 20, 12), Rgb(kSelected));
}

TEST_F(Painting, CaptionsOnVerticalStripsAreRotatedAndAcceleratorsUnderlined)
{
    for (TVelmTabPosition position : {pRight, pLeft}) {
        TvelmTabset tabs;
        tabs.resize(26, 300);
        tabs.SetTabPosition(position);
        tabs.SetBackgroundColor(kBack);
        // The fixed width keeps the rectangles the same when the caption changes from "W&M" to
        // "WM", so the pictures can be compared pixel by pixel.
        tabs.OnMeasureTab = [](TvelmTabset*, int, int& width) { width = 40; };
        for (const char* caption : {"x", "W&M", "W"}) {
            TTabCollectionItem* tab = tabs.TabItems()->Add();
            tab->SetCaption(QString::fromLatin1(caption));
            tab->SetTextColor(kInk);
        }
        tabs.UpdateLayout();
        const QRect r1 = tabs.TabRect(1), r2 = tabs.TabRect(2);
        QImage with = tabs.grab().toImage();
        const QRect ink = InkBox(with, r1);
        // Turned text is taller than wide. Tab 1 is not selected, so no focus frame can disturb
        // the measurement.
        EXPECT_GT(ink.height(), ink.width()) << position;
        tabs.TabItems()->Items(1)->SetCaption(QStringLiteral("WM"));
        EXPECT_EQ(InkBox(tabs.grab().toImage(), r1), ink) << "the & is not drawn";
        EXPECT_EQ(tabs.grab().toImage().copy(r1), with.copy(r1)) << position;

        // one letter stays upright: compare with the letter drawn by hand
        QImage upright(with.size(), QImage::Format_ARGB32_Premultiplied);
        upright.fill(Qt::white);
        QPainter painter(&upright);
        painter.setFont(tabs.font());
        painter.setPen(ToQColor(kInk));
        // Follows paintTabContent: the margin of 2, 2 more for pRight, then 3 for an upright
        // letter. With r2.left() = 0 that is 7 for pRight and 5 for pLeft.
        const int left = r2.left() + 2 + (position == pRight ? 2 : 0) + 3;
        const QRect area = position == pRight ? QRect(left, r2.top() + 2, r2.width(), r2.height())
                                              : QRect(left, r2.top(), r2.width(), r2.height() - 2);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("W"));
        painter.end();
        // Only the ink's bounds are compared, since the backgrounds of the two images differ.
        EXPECT_EQ(InkBox(with, r2), InkBox(upright, r2)) << position;
    }
    // on a horizontal strip "&" underlines the letter after it
    fixedTabs(tsClassic, pTop, {"Go", ""});
    strip.TabItems()->Items(0)->SetTextColor(kInk);
    const QRect r = strip.TabRect(0);
    const QImage plain = shot();
    strip.TabItems()->Items(0)->SetCaption(QStringLiteral("&Go"));
    const QImage underlined = shot();
    const QRect plainInk = InkBox(plain, r), lineInk = InkBox(underlined, r);
    // "Go" has no descender, so ink below its lowest row must come from the underline.
    EXPECT_GT(lineInk.bottom(), plainInk.bottom());
    // Counts ink in the lowest row; four pixels or more indicate a line and not a stray dot of a
    // glyph.
    int run = 0;
    for (int x = r.left(); x < right(r); ++x)
        if (qRed(underlined.pixel(x, lineInk.bottom())) > 160 && qGreen(underlined.pixel(x, lineInk.bottom())) < 120)
            ++run;
    EXPECT_GE(run, 4);
}

TEST_F(Painting, TheStripCloseButtonIsThinWithoutShowCloseAndThickWithIt)
{
    fixedTabs(tsClassic, pTop, {"", ""});
    strip.SetCloseButtonAt(cbTabSet);
    // The same origin as in DrawSetCloseButton for a horizontal strip: with a width of 400, l is
    // 386.
    const int l = strip.width() - 14, b = 15;
    const QRgb cross = Rgb(SystemColorReference(COLOR_3DDKSHADOW));
    QImage image = shot();
    EXPECT_EQ(image.pixel(l + 3, b - 3), cross);     // a stroke of the thin cross
    EXPECT_NE(image.pixel(l + 2, b - 3), cross);     // an extra stroke is missing
    // Tab 0 is the selected one, and its ShowClose decides whether the cross gets the extra
    // strokes.
    strip.TabItems()->Items(0)->SetShowClose(true);
    image = shot();
    EXPECT_EQ(image.pixel(l + 2, b - 3), cross);
    EXPECT_EQ(image.pixel(l + 2, b - 9), cross);
    // Checked after two shots, as painting writes this flag too and must not have set it by
    // itself.
    EXPECT_FALSE(strip.SetCloseDown());
    press(QPoint(l + 5, b - 5));
    ASSERT_TRUE(strip.SetCloseDown());
    image = shot();
    // The pressed frame is black in the left column, 385 on this strip, and white in the right
    // one, 397.
    EXPECT_EQ(image.pixel(strip.width() - 15, 8), Rgb(clBlack));
    EXPECT_EQ(image.pixel(strip.width() - 3, 8), Rgb(RGBColor(255, 255, 255)));
}

}  // namespace
