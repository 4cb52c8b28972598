// The rules of the mind maps window's two property pages, without the
// pages: what the "Block" page shows of a block and what each of its
// controls changes in the selected blocks (the packed BorderWidth, the
// border style menu, the size, position, shadow and title handlers), and
// the same for the "Line" page and the focused connector. The window
// (mindscape_form_panels.cpp) builds the controls, fills them from these
// values, marks the change and refreshes; the tests call the rules on a
// canvas model.
#pragma once

#include "platform/canvas/mindmap_cell.h"

#include <QString>

#include <array>
#include <cstdint>

class TMindscapeModel;

// ---- BorderWidth: byte 0 lines, byte 1 style code, byte 2 offset, byte 3 kept.

int BorderLines(std::uint32_t Packed);
int BorderStyleCode(std::uint32_t Packed);
int BorderOffset(std::uint32_t Packed);
// Packed with byte Byte (0-3) set to Value's low eight bits.
std::uint32_t WithBorderByte(std::uint32_t Packed, int Byte, int Value);

// One item of the border style menu: its caption, tag (the stored style
// code, -1 for no border) and the caption the style box then shows (null:
// the box keeps what it showed).
struct TBorderStyleItem {
    const char* Item;
    int Tag;
    const char* BoxCaption;
};
extern const std::array<TBorderStyleItem, 16> kBorderStyleItems;
// The style box's caption after tag Tag was shown or chosen; Shown for the
// three triangles that have no caption of their own.
QString BorderStyleBoxCaption(int Tag, const QString& Shown);

// ---- The "Block" page

// What the page shows of a stored block.
struct TBlockPanelValues {
    int ImageIndex = -1;
    QString Title;
    bool TitleVisible = true;
    bool ShadowVisible = false;
    int Sharpness = 0;  // 32 - ShadowBlur
    int Opacity = 0;    // ShadowIntensity
    int StyleTag = -1;  // byte 1 of BorderWidth, or -1 without a visible border
    int BorderWidth = 0, BorderOffset = 0;
    int Top = 0, Left = 0, Width = 0, Height = 0;
};
TBlockPanelValues BlockPanelValuesOf(const TmmObjectBase& Cell);

// The ten spin boxes of the page.
enum class TBlockSpin {
    BorderWidth, BorderOffset, Top, Left, Width, Height, TopMargin, BottomMargin, LeftMargin, RightMargin
};
// Value typed into Spin, for every selected block: border width and offset
// only strictly between 0 and 255; width only strictly between MinWidth and
// 4000 (height likewise with MinHeight), clearing the shadow cache; top and
// left only at 0 or more; margins go to the blocks' editors (reformatted).
// Values are truncated. ConnectorPointsValid is cleared by geometry.
void ApplyBlockSpin(TMindscapeModel& Canvas, TBlockSpin Spin, double Value);
// Border style item Tag on every selected block: -1 hides the border, any
// other tag shows it with that style code (lines and offset kept).
void ApplyBorderStyle(TMindscapeModel& Canvas, int Tag);
// Every selected block's shadow shown or removed, its cache cleared.
void SetSelectedShadowVisible(TMindscapeModel& Canvas, bool Visible);
// Every selected block's ShadowBlur := 32 - Sharpness (Sharpness set), or
// ShadowIntensity := Opacity (Opacity set); the cache cleared.
void SetSelectedShadowSharpness(TMindscapeModel& Canvas, int Sharpness);
void SetSelectedShadowOpacity(TMindscapeModel& Canvas, int Opacity);
void SetSelectedShadowColor(TMindscapeModel& Canvas, TColor32 Color);
// Colours of the selected blocks, from the last to the first.
void SetSelectedBorderColor(TMindscapeModel& Canvas, TColor32 Color);
void SetSelectedTitleColor(TMindscapeModel& Canvas, TColor32 Color);
void SetSelectedTitleBackground(TMindscapeModel& Canvas, TColor32 Color);
void SetSelectedTitleFont(TMindscapeModel& Canvas, const TmmFont& Font);

// ---- The "Line" page

// The connector types of the five shape radios, in their order.
inline constexpr std::array<int, 5> kConnectorShapes{0, 2, 3, 4, 5};
inline constexpr std::array<const char*, 5> kConnectorShapeCaptions{"Line", "Curve", "Swoosh", "Dart", "Rounded"};
// "Automatic" (-1), "Top", "Bottom", "Left", "Right" (0-3).
QString AnchorCaption(int Tag);
// The anchor menus' items: "Automatic" and "Always connect to ... of cell".
QString AnchorItemCaption(int Tag);
// "None", "Arrow", "Circle", "Square" (0-3).
QString ArrowTypeCaption(int Tag);

struct TLinePanelValues {
    TColor32 LineColor = 0;
    int ConnectorType = 0;
    int StartArrowType = 0, EndArrowType = 0;
    int StartAnchor = -1, EndAnchor = -1;  // -1 automatic, else the fixed side
    int StartHeadSize = 0, StartTailSize = 0, EndHeadSize = 0, EndTailSize = 0;
};
TLinePanelValues LinePanelValuesOf(const TmmConnector& Connector);

enum class TLineSpin { StartHeadSize, StartTailSize, EndHeadSize, EndTailSize };
// Only values above 0 are taken (truncated); True when taken.
bool ApplyLineSpin(TmmConnector& Connector, TLineSpin Spin, double Value);
// Anchor item Tag on the start (Start) or end: below 0 the side is chosen
// automatically again, else it is fixed to Tag.
void ApplyAnchor(TmmConnector& Connector, bool Start, int Tag);
