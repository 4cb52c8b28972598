// Mind-map cells ("note blocks") and the connector records a cell owns for
// every line that leaves it: fields with their values after construction,
// the hit regions the canvas uses for every mouse decision, the cell
// identifiers and the one program-wide InternalId counter.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class RichDocument;
class TMindscapeModel;
class TVelmRVE;

using TColor32 = std::uint32_t;  // ARGB, alpha in the top byte

struct TmmFont {
    QString Name;
    int Size = 8;
    int Style = 0;    // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    int Charset = 1;  // default character set
    TColor32 Color = 0xFF000000u;
};

// The platform default font of new cells.
TmmFont DefaultCellFont();

struct TmmPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TmmPoint&, const TmmPoint&) = default;
};

struct TmmConnector {
    int LinkToId = 0;
    int LinkType = 0;
    TColor32 LineColor = 0;
    int LineWidth = 0;
    int ConnectorType = 0;  // 0 Line, 2 Curve, 3 Swoosh, 4 Dart, 5 Rounded
    bool StaticFromPos = false;
    TmmPoint FromPos;
    int iFromPos = 0;  // 0 top, 1 bottom, 2 left, 3 right
    bool StaticToPos = false;
    TmmPoint ToPos;
    int iToPos = 0;
    int ToArrowHeadSize = 0, ToArrowHeadTailSize = 0, ToArrowHeadType = 0;  // 0 none 1 arrow 2 circle 3 square
    TColor32 ToArrowColor = 0;
    int FromArrowHeadSize = 0, FromArrowHeadTailSize = 0, FromArrowHeadType = 0;
    TColor32 FromArrowColor = 0;
};

// Kept for the stored form; no operation fills the list.
struct TmmhyperlinkLink {
    int Value1 = 0, Value2 = 0, Value3 = 0;
    QString Text1, Text2;
};

// The one counter that numbers new cells, shared by every canvas.
extern int InternalIdCounter;

// Raises InternalIdCounter to Id when it is below (a loader giving stored ids).
void RaiseInternalIdCounter(int Id);
// Sets InternalIdCounter back to 0 (a new or cleared canvas) and counts the
// resets: a canvas holding cells checks its ids against the counter again
// only after one.
void ResetInternalIdCounter();
int InternalIdCounterResets();

// A new random GUID in registry text form without braces: 36 upper-case
// hexadecimal digits and hyphens.
QString NewCellID();

// Hit region codes of TmmObjectBase::HitTest.
enum TmmHitRegion : int {
    hrOutside = 0, hrBody = 1, hrSizeTop = 3, hrSizeLeft = 5, hrSizeRight = 6,
    hrSizeBottom = 8, hrFooter = 10, hrConnectHandle = 11, hrShadow = 13,
};

class TmmObjectBase {
public:
    // Takes the next InternalIdCounter value and a new CellID.
    TmmObjectBase();
    // Frees the editor with the rest of the cell.
    ~TmmObjectBase();
    TmmObjectBase(const TmmObjectBase&) = delete;
    TmmObjectBase& operator=(const TmmObjectBase&) = delete;

    int InternalId = 0;
    bool Selected = false, Moving = false, Locked = false, Visible = false;
    int RecordId = -1;
    QString CellID;
    QString TitleText, DescriptionText, CommentsText;
    TColor32 BorderColor = 0;
    std::uint32_t BorderWidth = 0;  // byte 0 lines, byte 1 style, byte 2 gap
    bool BorderVisible = false, DescriptionVisible = true, TitleVisible = true, FooterVisible = false;
    bool ShowImage = true, ShowIcon = true;
    TColor32 TitleBackground = 0, FooterBackground = 0, BodyBackground = 0;
    int BodyBackgroundAlpha = 0;
    int IconImageIndex = -1, ImageIndex = -1;
    TmmFont TitleFont, DescriptionFont;
    int BackImageStyle = 0;
    bool ShowBackImage = false;
    int Top = 0, Left = 0, Width = 0, Height = 0;
    int MinWidth = 20, MinHeight = 20;
    int GroupIndex = 0;
    bool ShadowCacheValid = false, ShadowVisible = false;
    int ShadowOffsetX = 15, ShadowOffsetY = 15, ShadowIntensity = 128;
    TColor32 ShadowColor = 0xFF7F7F7Fu;
    int ShadowBlur = 10;
    void* EditorOwner = nullptr;
    TMindscapeModel* Zurezuvid = nullptr;
    // The hidden rich-text editor of the description, owned by the cell (its
    // window parent is the canvas), made the first time it is asked for;
    // nullptr when the cell has none.
    TVelmRVE* Editor();
    // The editor once made; never makes one.
    TVelmRVE* MadeEditor() const { return FEditor; }
    // True when the cell has an editor or makes one when asked.
    bool HasEditor() const { return FEditor != nullptr || FEditorWanted; }
    // The description's document: the editor's, or until the editor is
    // made the one the cell keeps for it (as a new editor would hold it);
    // nullptr when the cell has no editor.
    RichDocument* Description();
    // The editor's own colour (not its document's back colour), kept until
    // the editor is made.
    std::uint32_t EditorColor() const;
    void SetEditorColor(std::uint32_t Color);
    // The description as it is stored, for a cell that has or makes an
    // editor: read into the document only when the document is first
    // wanted (Description(), Editor()), through the canvas's
    // OnReadDescription. A map of many blocks reads only the descriptions
    // it shows.
    void SetStoredDescription(const QString& Text);
    // The stored text while it is still what the description would be
    // saved as as far as the cell knows: its document unread, or read and
    // changed by nothing but an editor (the caller compares an editor's
    // document); nullptr otherwise.
    const QString* StoredDescription() const { return FHasStored ? &FStored : nullptr; }
    // Sets the stored text after a save wrote Text, or forgets it (nullptr).
    void KeepStoredDescription(const QString* Text);
    // True while the stored text waits to be read into the document.
    bool DescriptionPending() const { return FPending; }
    std::vector<std::unique_ptr<TmmConnector>> Connectors;
    std::vector<TmmhyperlinkLink> Hyperlinks;
    int TitleHeight = 0;
    // Made without the texts that only its picture shows: the canvas's
    // FillCells gives them just before the cell is first drawn in view.
    bool Unfilled = false;
    // The picture drawn in the body by BackImageStyle when ShowBackImage.
    QImage BackImage;
    // DrawShadow's blurred shadow, valid while ShadowCacheValid.
    QImage ShadowBitmap;

    // Gap of the border (byte 2 of BorderWidth).
    int BorderGap() const { return static_cast<int>((BorderWidth >> 16) & 0xFF); }

    // A new connector to TargetId styled from the canvas's DefConnector_
    // fields (all zero without a canvas), appended; nullptr when one to that
    // target exists already.
    TmmConnector* AddConnector(int TargetId);
    // Removes and frees Connector, searched from the end; unknown ones are ignored.
    void DeleteConnector(const TmmConnector* Connector);
    bool HasConnectorTo(int TargetId) const;
    // Region code at (X, Y) in canvas coordinates (TmmHitRegion).
    int HitTest(int X, int Y) const;
    // With both EditorOwner and a canvas that has a window: the cell gets an
    // editor, parented to the canvas, hidden, both scroll bars, no border,
    // margins 2, the canvas's DefaultCell_BodyBackground as its colour and
    // the canvas's popup menu. A cell keeps the editor it has. The widget
    // itself is made when first asked for (Editor()); the canvas's
    // OnEditorMade hears of it.
    void CreateEditor();
    // Kept for the map loader; does nothing.
    bool FitEditor() { return false; }

private:
    TVelmRVE* FEditor = nullptr;
    bool FEditorWanted = false;
    // The description and the editor's colour until the editor is made.
    std::unique_ptr<RichDocument> FDescription;
    std::uint32_t FEditorColor = 0;
    // The stored description (SetStoredDescription) and whether it still
    // waits to be read.
    QString FStored;
    bool FHasStored = false;
    bool FPending = false;
};
