// The rules of the block and line pages (see mindmap_panels.h).
#include "sections/mindmaps/mindmap_panels.h"

#include "platform/canvas/mindscape_model.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_commands.h"

#include <cmath>

// The style codes with their captions. The tag is what ApplyBorderStyle packs into BorderWidth, so
// renumbering a row would change how blocks already stored are read. BorderStyleBoxCaption finds a
// row by its tag and not by its position. The menu and box captions differ in places: tag 1 is
// "Small Dotted" in the menu and "Small Dots" in the box. The array length is fixed here and in
// the header, so a new style needs both raised.
const std::array<TBorderStyleItem, 16> kBorderStyleItems{{
    {"No Border", -1, "None"},
    {"Single Line", 0, "Single Line"},
    {"Small Dotted", 1, "Small Dots"},
    {"Medium Dotted", 2, "Medium Dots"},
    {"Long Dashes", 3, "Long Dashes"},
    {"Dots and Dashes", 4, "Dots and Dashes"},
    {"Inset", 5, "Inset"},
    {"Raised", 6, "Raised"},
    {"Circle", 7, "Circle"},
    {"Triangle (Up)", 8, "Triangle"},
    {"Rounded Rectangle", 9, "Round Rect"},
    {"Ellipse", 10, "Ellipse"},
    {"Diamond", 11, "Diamond"},
    {"Triangle (Down)", 12, nullptr},
    {"Triangle (Left)", 13, nullptr},
    {"Triangle (Right)", 14, nullptr},
}};

namespace {

// Cuts toward zero without rounding: 12.9 gives 12.
int truncated(double Value)
{
    return static_cast<int>(std::trunc(Value));
}

// Change gets each block by reference, so what it writes lands in the canvas's own block. An empty
// selection list means no change at all.
template <class TChange>
void forSelected(TMindscapeModel& Canvas, TChange Change)
{
    for (TmmObjectBase* cell : SelectedCells(Canvas))
        Change(*cell);
}

// The same walk in the order SelectedFromLast gives; the three title setters use it, the others go
// through forSelected.
template <class TChange>
void forSelectedFromLast(TMindscapeModel& Canvas, TChange Change)
{
    for (TmmObjectBase* cell : SelectedFromLast(Canvas))
        Change(*cell);
}

void setEditorMargin(TmmObjectBase& Cell, TBlockSpin Spin, int Value)
{
    if (!Cell.Editor())
        return;
    // A copy of all the document's fields is changed in one place and set back whole, so the other
    // three margins survive.
    DocumentFields fields = Cell.Editor()->document().fields;
    switch (Spin) {
    case TBlockSpin::TopMargin: fields.topMargin = Value; break;
    case TBlockSpin::BottomMargin: fields.bottomMargin = Value; break;
    case TBlockSpin::LeftMargin: fields.leftMargin = Value; break;
    case TBlockSpin::RightMargin: fields.rightMargin = Value; break;
    // Leaves before the fields are set, so a spin that is no margin does not format the document
    // again.
    default: return;
    }
    // Setting the fields formats the document again.
    Cell.Editor()->setDocumentFields(fields);
}

}  // namespace

// For 0x00050803 this gives 3 lines, BorderStyleCode gives 8 ("Triangle (Up)") and BorderOffset
// gives 5.
int BorderLines(std::uint32_t Packed)
{
    return static_cast<int>(Packed & 0xFFu);
}

// The result is 0 to 255 and cannot be -1, which is why "no border" is kept in the block's
// BorderVisible and not in this byte.
int BorderStyleCode(std::uint32_t Packed)
{
    return static_cast<int>((Packed >> 8) & 0xFFu);
}

int BorderOffset(std::uint32_t Packed)
{
    return static_cast<int>((Packed >> 16) & 0xFFu);
}

std::uint32_t WithBorderByte(std::uint32_t Packed, int Byte, int Value)
{
    const int shift = 8 * Byte;
    // The byte is emptied first, then filled: byte 1 of 0x00050803 set to 10 goes through
    // 0x00050003 to 0x00050A03. Byte must be 0 to 3, since a shift by 32 is undefined. The mask on
    // Value keeps a larger or negative number out of the neighbouring bytes.
    return (Packed & ~(0xFFu << shift)) | ((static_cast<std::uint32_t>(Value) & 0xFFu) << shift);
}

// A tag that is not in the table and a row without a box caption end the same way, with Shown
// returned: tag 5 gives "Inset", tag 12 leaves the box as it was.
QString BorderStyleBoxCaption(int Tag, const QString& Shown)
{
    for (const TBorderStyleItem& item : kBorderStyleItems)
        if (item.Tag == Tag)
            return item.BoxCaption ? QString::fromLatin1(item.BoxCaption) : Shown;
    return Shown;
}

TBlockPanelValues BlockPanelValuesOf(const TmmObjectBase& Cell)
{
    TBlockPanelValues values;
    values.ImageIndex = Cell.ImageIndex;
    values.Title = Cell.TitleText;
    values.TitleVisible = Cell.TitleVisible;
    values.ShadowVisible = Cell.ShadowVisible;
    // The inverse of SetSelectedShadowSharpness: a blur of 8 shows as 24, and 24 set again stores
    // 8. Both places must use the same 32.
    values.Sharpness = 32 - Cell.ShadowBlur;
    values.Opacity = Cell.ShadowIntensity;
    // A hidden border still has a style code in its packed value; BorderVisible decides first, so
    // the page shows "No Border" for it.
    values.StyleTag = Cell.BorderVisible ? BorderStyleCode(Cell.BorderWidth) : -1;
    // The page's BorderWidth is the line count alone, while the block's field of that name is the
    // packed value.
    values.BorderWidth = BorderLines(Cell.BorderWidth);
    values.BorderOffset = BorderOffset(Cell.BorderWidth);
    values.Top = Cell.Top;
    values.Left = Cell.Left;
    values.Width = Cell.Width;
    values.Height = Cell.Height;
    return values;
}

void ApplyBlockSpin(TMindscapeModel& Canvas, TBlockSpin Spin, double Value)
{
    const int value = truncated(Value);
    // The limits are tested on the typed Value and the truncated one is stored: a border width of
    // 254.5 is below 255 and stores 254. Width and height are tested against each block's own
    // minimum, so one typed number can change some selected blocks and leave others as they were.
    forSelected(Canvas, [&](TmmObjectBase& Cell) {
        switch (Spin) {
        case TBlockSpin::BorderWidth:
        case TBlockSpin::BorderOffset:
            if (Value > 0 && Value < 255)
                Cell.BorderWidth = WithBorderByte(Cell.BorderWidth, Spin == TBlockSpin::BorderWidth ? 0 : 2, value);
            break;
        case TBlockSpin::Width:
            if (Value > Cell.MinWidth && Value < 4000) {
                Cell.Width = value;
                // A new size makes the cached shadow stale. Moving the block by Top or Left,
                // below, leaves the cache valid.
                Cell.ShadowCacheValid = false;
                Canvas.ConnectorPointsValid = false;
            }
            break;
        case TBlockSpin::Height:
            if (Value > Cell.MinHeight && Value < 4000) {
                Cell.Height = value;
                Cell.ShadowCacheValid = false;
                Canvas.ConnectorPointsValid = false;
            }
            break;
        case TBlockSpin::Top:
        case TBlockSpin::Left:
            // Zero is taken here, unlike in the cases above, so a block can sit at the canvas's
            // edge.
            if (Value >= 0) {
                (Spin == TBlockSpin::Top ? Cell.Top : Cell.Left) = value;
                Canvas.ConnectorPointsValid = false;
            }
            break;
        // The four margins end here; they belong to the block's editor document and not to the
        // block itself.
        default:
            setEditorMargin(Cell, Spin, value);
            break;
        }
    });
}

void ApplyBorderStyle(TMindscapeModel& Canvas, int Tag)
{
    forSelected(Canvas, [Tag](TmmObjectBase& Cell) {
        if (Tag < 0) {
            // Only the flag changes. The style code, lines and offset stay in BorderWidth under
            // the hidden border.
            Cell.BorderVisible = false;
            return;
        }
        Cell.BorderVisible = true;
        // Byte 1 alone is replaced, so choosing "Ellipse" (10) keeps the line count in byte 0 and
        // the offset in byte 2.
        Cell.BorderWidth = WithBorderByte(Cell.BorderWidth, 1, Tag);
    });
}

void SetSelectedShadowVisible(TMindscapeModel& Canvas, bool Visible)
{
    forSelected(Canvas, [Visible](TmmObjectBase& Cell) {
        Cell.ShadowVisible = Visible;
        Cell.ShadowCacheValid = false;
    });
}

void SetSelectedShadowSharpness(TMindscapeModel& Canvas, int Sharpness)
{
    forSelected(Canvas, [Sharpness](TmmObjectBase& Cell) {
        Cell.ShadowBlur = 32 - Sharpness;
        Cell.ShadowCacheValid = false;
    });
}

void SetSelectedShadowOpacity(TMindscapeModel& Canvas, int Opacity)
{
    forSelected(Canvas, [Opacity](TmmObjectBase& Cell) {
        Cell.ShadowIntensity = Opacity;
        Cell.ShadowCacheValid = false;
    });
}

void SetSelectedShadowColor(TMindscapeModel& Canvas, TColor32 Color)
{
    forSelected(Canvas, [Color](TmmObjectBase& Cell) {
        Cell.ShadowColor = Color;
        Cell.ShadowCacheValid = false;
    });
}

void SetSelectedBorderColor(TMindscapeModel& Canvas, TColor32 Color)
{
    forSelected(Canvas, [Color](TmmObjectBase& Cell) { Cell.BorderColor = Color; });
}

void SetSelectedTitleColor(TMindscapeModel& Canvas, TColor32 Color)
{
    forSelectedFromLast(Canvas, [Color](TmmObjectBase& Cell) { Cell.TitleFont.Color = Color; });
}

void SetSelectedTitleBackground(TMindscapeModel& Canvas, TColor32 Color)
{
    forSelectedFromLast(Canvas, [Color](TmmObjectBase& Cell) { Cell.TitleBackground = Color; });
}

// Replaces the whole font, its colour included, so a colour set before by SetSelectedTitleColor is
// lost unless Font carries it.
void SetSelectedTitleFont(TMindscapeModel& Canvas, const TmmFont& Font)
{
    forSelectedFromLast(Canvas, [&Font](TmmObjectBase& Cell) { Cell.TitleFont = Font; });
}

// ---- The "Line" page

QString AnchorCaption(int Tag)
{
    static const char* const captions[] = {"Top", "Bottom", "Left", "Right"};
    return Tag >= 0 && Tag < 4 ? QString::fromLatin1(captions[Tag]) : QStringLiteral("Automatic");
}

// Tag 2 gives "Always connect to Left of cell".
QString AnchorItemCaption(int Tag)
{
    return Tag < 0 ? QStringLiteral("Automatic") : QStringLiteral("Always connect to %1 of cell").arg(AnchorCaption(Tag));
}

QString ArrowTypeCaption(int Tag)
{
    static const char* const captions[] = {"None", "Arrow", "Circle", "Square"};
    return Tag >= 0 && Tag < 4 ? QString::fromLatin1(captions[Tag]) : QStringLiteral("None");
}

TLinePanelValues LinePanelValuesOf(const TmmConnector& Connector)
{
    TLinePanelValues values;
    values.LineColor = Connector.LineColor;
    values.ConnectorType = Connector.ConnectorType;
    values.StartArrowType = Connector.FromArrowHeadType;
    values.EndArrowType = Connector.ToArrowHeadType;
    // The stored side counts only while its flag is set; without it the page shows -1, whatever
    // iFromPos still holds.
    values.StartAnchor = Connector.StaticFromPos ? Connector.iFromPos : -1;
    values.EndAnchor = Connector.StaticToPos ? Connector.iToPos : -1;
    values.StartHeadSize = Connector.FromArrowHeadSize;
    values.StartTailSize = Connector.FromArrowHeadTailSize;
    values.EndHeadSize = Connector.ToArrowHeadSize;
    values.EndTailSize = Connector.ToArrowHeadTailSize;
    return values;
}

bool ApplyLineSpin(TmmConnector& Connector, TLineSpin Spin, double Value)
{
    // Written as a negated test so that a NaN is refused too. Nothing is changed when False is
    // returned.
    if (!(Value > 0))
        return false;
    const int value = truncated(Value);
    switch (Spin) {
    case TLineSpin::StartHeadSize: Connector.FromArrowHeadSize = value; break;
    case TLineSpin::StartTailSize: Connector.FromArrowHeadTailSize = value; break;
    case TLineSpin::EndHeadSize: Connector.ToArrowHeadSize = value; break;
    case TLineSpin::EndTailSize: Connector.ToArrowHeadTailSize = value; break;
    }
    return true;
}

// Going back to automatic clears only the flag. After Tag 3 and then Tag -1, StaticFromPos is
// false and iFromPos is still 3, which LinePanelValuesOf reports as -1.
void ApplyAnchor(TmmConnector& Connector, bool Start, int Tag)
{
    bool& fixed = Start ? Connector.StaticFromPos : Connector.StaticToPos;
    fixed = Tag >= 0;
    if (Tag >= 0)
        (Start ? Connector.iFromPos : Connector.iToPos) = Tag;
}
