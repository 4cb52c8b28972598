// The cards of the business-card grid and their lines: TcgCellObject (one
// card: header, body, picture, notes, lines, border, shadow and its place in
// content coordinates) and TcgCellData (one line of a card). The grid
// (cardgrid_model.h) makes the cards and owns them; a card owns its lines and
// link records. Colours named colour32 here are ARGB values with the alpha in
// the top byte; a line's BackColor is a colour of the palette's packed kind.
//
// Every card takes its Number from one counter shared by all grids of the
// program; creating or clearing any grid starts it again.
#pragma once

#include "foundation/controls/palette.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TVelmPngImageList;

using TColor32 = std::uint32_t;  // ARGB, alpha in the top byte

// A rectangle with its right and bottom edges exclusive.
struct TcgRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TcgRect&, const TcgRect&) = default;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// A font as the cards keep it: family, size in points, bold, and colour
// (a palette colour).
struct TcgFont {
    QString Name;
    int Size = 8;
    bool Bold = false;
    TColor Color = SystemColorReference(COLOR_WINDOWTEXT);
};

// The interface font and size of the palette, not bold.
TcgFont InterfaceFont();

// One line of a card.
struct TcgCellData {
    int Key = 0;
    int Kind = 0;  // 0 and 2 text (2 marks a line for the owner), 1 hyperlink; others are not shown
    TColor32 TextColor = 0xFF7F007Fu;
    TColor BackColor = clNone;  // a rectangle behind the line unless clNone or 0
    int Reserved1 = 1;
    TVelmPngImageList* Images = nullptr;  // not owned
    int ImageIndex = -1;
    QString Name;
    QString Text;  // shown; for hyperlinks also the target
    int Reserved2 = 0;
    TColor32 Reserved3 = 0xFF7F007Fu;
    int Reserved4 = 1;
    QString Hint;
    int LineTop = 0;     // set while painting: offset from the card's top
    int LineHeight = 0;  // set while painting
    bool Separator = false;
    bool SingleLine = false;
    int SpaceAfter = 0;
    TColor32 SeparatorColor = 0xFF000000u;
};

// A link record of a card; the grid keeps them for the owner and frees them
// with the card.
struct TcghyperlinkLink {
    QString Caption;
    QString Target;
};

class TcgCellObject {
public:
    // A card with the start values of its fields; Number := card counter + 1.
    TcgCellObject();
    virtual ~TcgCellObject() = default;
    TcgCellObject(const TcgCellObject&) = delete;
    TcgCellObject& operator=(const TcgCellObject&) = delete;

    int Number = 0;
    bool Selected = false;
    bool Dragging = false;
    bool Visible = true;
    QString ID;
    QString Caption;
    QString Notes;
    QString Data;
    TColor32 BorderColor = 0xFF000000u;
    int BorderWidth = 2;
    bool ShowBorder = true;
    bool Expanded = true;
    bool ShowHeader = true;
    bool ShowFooter = false;
    TColor32 HeaderColor = 0xFFFFFF00u;
    TColor32 FooterColor = 0xFFBFBFBFu;
    TColor32 BodyColor = 0xFFFFFFFFu;
    int Tag = 0;
    int HeaderImageIndex = 0;
    TVelmPngImageList* HeaderImages = nullptr;  // not owned
    int HeaderImageIndex2 = -1;
    TVelmPngImageList* HeaderImages2 = nullptr;  // not owned
    TVelmPngImageList* LineImages = nullptr;     // not owned
    TcgFont CaptionFont;
    TcgFont TextFont;
    int PicturePosition = 0;  // 0 top-left, 1 top-right, 2 top centre, 3 bottom centre
    bool ShowPicture = false;
    bool Collapsed = false;
    int Top = 0, Left = 0, Width = 100, Height = 75;
    int MinWidth = 20, MinHeight = 20;
    bool AutoSized = false;
    bool ShowShadow = false;
    int ShadowOffsetX = 15, ShadowOffsetY = 15, ShadowAlpha = 128;
    TColor32 ShadowColor = 0xFF7F7F7Fu;
    int ShadowBlur = 10;
    std::vector<std::unique_ptr<TcghyperlinkLink>> Links;
    std::vector<std::unique_ptr<TcgCellData>> Lines;
    // False for a card made without its notes and lines: the grid's
    // FillCell gives them just before the card is first measured or painted.
    bool Filled = true;
    // The blurred shadow, (Width + 50) x (Height + 50), made on the first
    // paint with a shadow and made again when the card's size has changed.
    QImage ShadowCache;
    QImage Picture;
    int HeaderHeight = 0;  // set while painting

    // A new line with the start values and Key, or nullptr when the card
    // already has a line with that key (the card keeps the new line).
    TcgCellData* AddCellData(int Key);
    // The line with Key, or nullptr.
    TcgCellData* FindCellData(int Key) const;

    TcgRect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
    // Toggles Expanded and Collapsed together.
    void ToggleExpanded();
};

// The program-wide card counter.
int CardCounter();
void ResetCardCounter();
