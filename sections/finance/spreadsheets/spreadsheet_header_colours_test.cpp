// The pane's header painter in the theme palette's colours, painted into a
// picture: the corner in the face colour, a selected header in the
// selection colour with its caption in the selected-text colour, the others
// in a gradient from the face lightened by 12 to the face darkened by 12,
// each framed in the shadow colour.
#include "platform/spreadsheet/grid/sheet_header_view.h"

#include "foundation/controls/palette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using zentavo::spreadsheet::SheetHeaderPainter;
using zentavo::spreadsheet::TvelmHeaderPainter;

QImage painted(const SheetHeaderPainter::Cell& Cell)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    TvelmHeaderPainter().paintHeaderCell(&painter, Cell);
    return image;
}

SheetHeaderPainter::Cell headerCell(SheetHeaderPainter::Kind Kind, bool Selected, const QString& Caption = {})
{
    SheetHeaderPainter::Cell cell;
    cell.kind = Kind;
    cell.index = 3;
    cell.rect = QRect(5, 5, 50, 30);
    cell.selected = Selected;
    cell.caption = Caption;
    return cell;
}

TEST(SpreadsheetHeaderColours, FollowTheThemePalette)
{
    const QColor face = ToQColor(ThemePalette.BtnFace);
    const QColor shadow = ToQColor(ThemePalette.BtnShadow);
    const QImage corner = painted(headerCell(SheetHeaderPainter::Kind::Corner, false));
    EXPECT_EQ(corner.pixelColor(30, 20), face);
    EXPECT_EQ(corner.pixelColor(5, 20), shadow);
    EXPECT_EQ(corner.pixelColor(54, 20), shadow);
    EXPECT_EQ(corner.pixelColor(2, 2), QColor(Qt::magenta));

    const QImage selected = painted(headerCell(SheetHeaderPainter::Kind::Column, true));
    EXPECT_EQ(selected.pixelColor(30, 20), ToQColor(ThemePalette.Highlight));
    EXPECT_EQ(selected.pixelColor(30, 5), shadow);

    const QImage plain = painted(headerCell(SheetHeaderPainter::Kind::Row, false));
    const QColor top = plain.pixelColor(30, 6), bottom = plain.pixelColor(30, 33);
    const QColor lighter = ToQColor(ShiftColor(ThemePalette.BtnFace, 12));
    const QColor darker = ToQColor(ShiftColor(ThemePalette.BtnFace, -12));
    EXPECT_NEAR(top.red(), lighter.red(), 2);
    EXPECT_NEAR(bottom.red(), darker.red(), 2);
    EXPECT_NEAR(top.green(), lighter.green(), 2);
    EXPECT_NEAR(bottom.blue(), darker.blue(), 2);

    // Captions: the selected-text colour on a selected header.
    const QImage captioned = painted(headerCell(SheetHeaderPainter::Kind::Column, true, QStringLiteral("WWW")));
    bool textColour = false;
    for (int x = 6; x < 54 && !textColour; ++x)
        for (int y = 6; y < 34 && !textColour; ++y)
            textColour = captioned.pixelColor(x, y) == ToQColor(ThemePalette.HighlightText);
    EXPECT_TRUE(textColour);
}

TEST(SpreadsheetHeaderColours, TheFirstRowAndColumnReachTowardsTheCorner)
{
    SheetHeaderPainter::Cell first = headerCell(SheetHeaderPainter::Kind::Row, false);
    first.index = 0;
    EXPECT_EQ(painted(first).pixelColor(4, 20), ToQColor(ThemePalette.BtnShadow));
    SheetHeaderPainter::Cell column = headerCell(SheetHeaderPainter::Kind::Column, false);
    column.index = 0;
    EXPECT_EQ(painted(column).pixelColor(30, 4), ToQColor(ThemePalette.BtnShadow));
    EXPECT_EQ(painted(headerCell(SheetHeaderPainter::Kind::Column, false)).pixelColor(30, 4), QColor(Qt::magenta));
}

}  // namespace
