// TvelmTabset: the program's tab strip (record tabs above detail panes, letter
// jump bars, filter bars, editors' tab rows). It holds no pages: the owning
// window reacts to OnChange and shows the matching panel. Tabs live in a
// collection (TabItems); only visible tabs are displayed, in a display order
// of their own, and TabIndex is a position in that order. The strip selects,
// scrolls (with its TScroller), closes and drags tabs and tells its window
// through its events.
//
// Until the drawing styles come, a paint runs the layout step and outlines
// each displayed tab with its caption.
#pragma once

#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/scroller.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class TVelmPngImageList;
class TvelmTabset;
class TTabCollection;

constexpr TColor clBlack = 0x000000u;
constexpr TColor clGray = 0x808080u;

enum TGradientDirection { gdVertical, gdHorizontal };
enum TVelmTabStyle { tsClassic, tsDotNet, tsSingleSlant, tsRightRoundedEdge };
enum TVelmTabPosition { pLeft, pRight, pTop, pBottom };
enum TShowScroller { ssAuto, ssAlways };
enum TCloseButtonPos { cbTabs, cbTabSet };

// Raised by MoveTo with a position beyond the visible tabs ("Invalid Index")
// and by a TabHeight the strip cannot take.
class ETabSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One tab.
class TTabCollectionItem {
public:
    TTabCollectionItem(const TTabCollectionItem&) = delete;
    TTabCollectionItem& operator=(const TTabCollectionItem&) = delete;

    // Position in the collection.
    int Index() const;
    // Position in the display order, -1 while hidden.
    int TabPos() const;

    void SetCaption(const QString& Value);
    QString Caption() const { return FCaption; }
    void SetVisible(bool Value);
    bool Visible() const { return FVisible; }
    void SetShowClose(bool Value);
    bool ShowClose() const { return FShowClose; }
    void SetImageIndex(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetTextColor(TColor Value);
    TColor TextColor() const { return FTextColor; }
    void SetTabColor(TColor Value);
    TColor TabColor() const { return FTabColor; }
    void SetTabColorTo(TColor Value);
    TColor TabColorTo() const { return FTabColorTo; }
    void SetTabGradientDirection(TGradientDirection Value);
    TGradientDirection TabGradientDirection() const { return FTabGradientDirection; }
    void SetHoverGradientDirection(TGradientDirection Value);
    TGradientDirection HoverGradientDirection() const { return FHoverGradientDirection; }
    int Tag = 0;

    // Copies the published values of Source (the display lists are not touched).
    void Assign(const TTabCollectionItem& Source);

    // Moves this visible tab to display position NewPos. False (nothing done)
    // for its own position or a hidden tab. Throws ETabSetError("Invalid Index")
    // when NewPos is at or beyond the number of visible tabs.
    bool MoveTo(int NewPos);

private:
    friend class TTabCollection;
    explicit TTabCollectionItem(TTabCollection* collection);
    void repaint() const;

    TTabCollection* FCollection;
    QString FCaption;
    bool FVisible = true;
    bool FShowClose = false;
    TColor FTextColor = clBlack;
    TColor FTabColor = clWindow;
    TColor FTabColorTo = clNone;
    TGradientDirection FTabGradientDirection = gdVertical;
    TGradientDirection FHoverGradientDirection = gdVertical;
    int FImageIndex = 0;
};

// The tabs of one strip.
class TTabCollection {
public:
    explicit TTabCollection(TvelmTabset* tabset) : FTabset(tabset) {}
    ~TTabCollection();
    TTabCollection(const TTabCollection&) = delete;
    TTabCollection& operator=(const TTabCollection&) = delete;

    // Appends a tab at the end of the display order and selects position 0.
    TTabCollectionItem* Add();
    // Destroys the tab at collection index Index.
    void Delete(int Index);
    // Destroys every tab.
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TTabCollectionItem* Items(int Index) const { return FItems[static_cast<size_t>(Index)].get(); }
    TvelmTabset* Tabset() const { return FTabset; }

private:
    TvelmTabset* FTabset;
    std::vector<std::unique_ptr<TTabCollectionItem>> FItems;
};

// The inner margins of a tab's content.
class TTabMargin {
public:
    explicit TTabMargin(TvelmTabset* tabset) : FTabset(tabset) {}
    void SetLeftMargin(int Value);
    int LeftMargin() const { return FLeft; }
    void SetTopMargin(int Value);
    int TopMargin() const { return FTop; }
    void SetRightMargin(int Value);
    int RightMargin() const { return FRight; }
    // Copies the three values without telling the strip.
    void Assign(const TTabMargin& Source);

private:
    void changed();
    TvelmTabset* FTabset;
    int FLeft = 2, FTop = 2, FRight = 0;
};

class TvelmTabset : public QWidget {
public:
    explicit TvelmTabset(QWidget* parent = nullptr);  // 185 x 21
    ~TvelmTabset() override;

    TTabCollection* TabItems() const { return FTabItems.get(); }
    TTabMargin* TabMargin() const { return FTabMargin.get(); }
    void SetTabMargin(const TTabMargin* Value);
    TScroller* Scroller() const { return FScroller; }

    // Selection: see the rules in the source. -1 = none.
    void SetTabIndex(int Value);
    int TabIndex() const { return FTabIndex; }
    // The number of displayed tabs from FirstIndex (rebuilt at each layout).
    int VisibleTabs() const { return FVisibleTabs; }
    int FirstIndex() const { return FFirstIndex; }
    // Number of visible tabs.
    int TabCount() const { return static_cast<int>(FTabs.size()); }
    // The display text at a display position, and the collection index of that tab.
    QString DisplayText(int Position) const { return FTabs.value(Position); }
    int TabMap(int Position) const { return FTabMap.value(Position, -1); }
    // The selected tab, or null.
    TTabCollectionItem* SelectedTab() const;

    // Selects the next (or previous) tab, wrapping; nothing with fewer than two tabs.
    void SelectNext(bool Forward);
    // FirstIndex := Value when it is a display position; repaints.
    void SetFirstIndex(int Value);
    // The tab's measured width at display position Position.
    int GetTabWidth(int Position);
    // Lays out display positions from From between Start and Limit; returns
    // how many fit. Each entry of the layout is (start along the strip, width).
    int LayoutTabs(int Start, int Limit, int From);
    // The layout step of a paint: the range, the scroller and VisibleTabs.
    void UpdateLayout();
    // Scrolls so that the selected tab is displayed.
    void MakeTabVisible();
    // The displayed slot (0 = the tab at FirstIndex) under the point, or -1.
    int TabAtPoint(int X, int Y) const;
    bool CanChange(int Position);
    bool IsOnTabCloseButton(int Position, int X, int Y) const;
    bool IsOnSetCloseButton(int X, int Y) const;
    // Closes the selected tab, asking OnCanClose first.
    void CloseSelectedTab();
    // Rebuilds every display text from its caption (close-button room included).
    void RefreshCaptions();
    // The tab's rectangle of displayed slot Slot.
    QRect TabRect(int Slot) const;
    // (start, width) of displayed slot Slot.
    std::pair<int, int> SlotLayout(int Slot) const;
    // A dialog character (an accelerator): selects the tab whose "&" letter it
    // is, while the strip can take the focus. True when a tab took it.
    bool DialogChar(QChar Char);
    // The platform's drop: the selected tab moves to the tab under (X, Y).
    void DragDrop(QObject* Source, int X, int Y);

    // Properties with their defaults; each setter stores and repaints as needed.
    void SetTabStyle(TVelmTabStyle Value);
    TVelmTabStyle TabStyle() const { return FTabStyle; }
    void SetTabPosition(TVelmTabPosition Value);
    TVelmTabPosition TabPosition() const { return FTabPosition; }
    // Throws ETabSetError for a height the metrics cannot take; the old value stays.
    void SetTabHeight(int Value);
    int TabHeight() const { return FTabHeight; }
    int TabExtent() const { return FTabExtent; }
    void SetStartMargin(int Value);
    int StartMargin() const { return FStartMargin; }
    void SetEndMargin(int Value);
    int EndMargin() const { return FEndMargin; }
    void SetTabOverlap(int Value);  // 0..15
    int TabOverlap() const { return FTabOverlap; }
    void SetLowerSelected(int Value);
    int LowerSelected() const { return FLowerSelected; }
    void SetAutoScroll(bool Value);
    bool AutoScroll() const { return FAutoScroll; }
    void SetShowScroller(TShowScroller Value);
    TShowScroller ShowScroller() const { return FShowScroller; }
    void SetCloseButtonAt(TCloseButtonPos Value);
    TCloseButtonPos CloseButtonAt() const { return FCloseButtonAt; }
    bool TabRearrange = false;
    bool ShowFocus = false;
    void SetSoftTop(bool Value);
    bool SoftTop() const { return FSoftTop; }
    void SetImages(TVelmPngImageList* Value);
    TVelmPngImageList* Images() const;
    void SetBackgroundColor(TColor Value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetSelectedColor(TColor Value);
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColorTo(TColor Value);
    TColor SelectedColorTo() const { return FSelectedColorTo; }
    void SetUnselectedColor(TColor Value);
    TColor UnselectedColor() const { return FUnselectedColor; }
    void SetUnSelectedColorTo(TColor Value);
    TColor UnSelectedColorTo() const { return FUnSelectedColorTo; }
    void SetTextColor(TColor Value);
    TColor TextColor() const { return FTextColor; }
    void SetTabBorderColor(TColor Value);
    TColor TabBorderColor() const { return FTabBorderColor; }
    void SetGradientDirection(TGradientDirection Value);
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    // Stored without a repaint.
    TColor TabHoverColor = clNone;
    TColor TabHoverColorTo = clNone;
    TColor TabHoverBorder = clNone;
    TGradientDirection HoverGradientDirection = gdVertical;
    // Skin pictures; tabs are drawn from TabBackGround when it is not empty.
    void SetTabBackGround(const QImage& Value);
    void SetTabBackGroundSelected(const QImage& Value);
    const QImage& TabBackGround() const { return FTabBackGround; }

    // Mouse state, for the painting.
    // Drawing routines of the strip. Rectangles keep Qt's meaning (right() and
    // bottom() inside); the shapes follow the strip's pixel rules.
    // DrawTabShape: on Canvas (over what its image holds), the tab outline with one rounded corner (Kind 2 top right,
    // Kind 1 bottom right) filled in Fill and outlined in Border, anti-aliased,
    // then a two-colour band along its page side.
    static void DrawTabShape(QPainter& Canvas, const QRect& Rect, TColor Fill, int Kind, TColor Border);
    // The 12 x 11 close box of the tab drawn at TabRect in the given look.
    enum TCloseLook { clkNormal, clkHot, clkPressed };
    void DrawTabCloseButton(QPainter& Canvas, const QRect& TabRect, bool Selected, TCloseLook Look) const;
    QRect TabCloseBox(const QRect& TabRect, bool Selected) const;
    // The strip's single close button at its end; thin when disabled. Drawing
    // it unpressed clears SetCloseDown(), pressed sets it.
    void DrawSetCloseButton(QPainter& Canvas, bool Enabled, bool Pressed);

    int HoverIndex() const { return FHoverIndex; }
    bool CloseHot() const { return FCloseHot; }
    bool SetCloseDown() const { return FSetCloseDown; }

    std::function<void(TvelmTabset* Sender, int NewTab, bool& AllowChange)> OnChange;
    std::function<void(TvelmTabset* Sender, int TabIndex)> OnTabClose;
    std::function<void(TvelmTabset* Sender, int TabIndex, bool& CanClose)> OnCanClose;
    std::function<void(TvelmTabset* Sender, int FromPos, int ToPos)> OnTabMoved;
    std::function<void(TvelmTabset* Sender, int Index, int& TabWidth)> OnMeasureTab;
    std::function<void(TvelmTabset* Sender)> OnClick;

protected:
    // Raises OnMeasureTab.
    virtual void MeasureTab(int Index, int& TabWidth);
    // Starts the platform's drag of the selected tab (a drag inside the strip).
    virtual void StartTabDrag();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TTabCollectionItem;
    friend class TTabCollection;
    friend class TTabMargin;

    // The display lists and their reactions.
    void listAdd(const QString& Text, int CollectionIndex);
    void listInsert(int Position, const QString& Text, int CollectionIndex);
    void listDelete(int Position);
    void rebuildMetrics(int tabHeight);
    bool horizontal() const { return FTabPosition == pTop || FTabPosition == pBottom; }
    int length() const { return horizontal() ? width() : height(); }
    int scrollerLength() const { return horizontal() ? FScroller->width() : FScroller->height(); }
    int measuredWidth(int Position, bool oneCharacterRule);
    void repaint() { update(); }
    void grabAccelerators();
    void paintTab(QPainter& Canvas, int Slot, bool SkinnedSelected);
    void paintTabContent(QPainter& Canvas, const QRect& R, const TTabCollectionItem* Tab, bool Selected,
                         int FocusRightInset);
    void paintBaseLine(QPainter& Canvas);
    template <class T>
    void setAndRepaint(T& field, T value);

    std::unique_ptr<TTabCollection> FTabItems;
    std::unique_ptr<TTabMargin> FTabMargin;
    TScroller* FScroller;
    QStringList FTabs;
    QVector<int> FTabMap;
    QVector<std::pair<int, int>> FLayout;
    int FTabIndex = -1;
    int FFirstIndex = 0;
    int FVisibleTabs = 0;
    int FTabExtent = 20;
    int FHoverIndex = -1;
    bool FCloseHot = false;
    bool FCloseDown = false;
    bool FSetCloseDown = false;
    bool FResized = false;
    bool FDragArmed = false;
    bool FDestroying = false;
    QPoint FPressPoint;
    QVector<int> FShortcutIds;

    TVelmTabStyle FTabStyle = tsClassic;
    TVelmTabPosition FTabPosition = pTop;
    int FTabHeight = 20;
    int FStartMargin = 5;
    int FEndMargin = 5;
    int FTabOverlap = 0;
    int FLowerSelected = 2;
    bool FAutoScroll = true;
    TShowScroller FShowScroller = ssAlways;
    TCloseButtonPos FCloseButtonAt = cbTabs;
    bool FSoftTop = false;
    QPointer<TVelmPngImageList> FImages;
    TColor FBackgroundColor = clBtnFace;
    TColor FSelectedColor = clBtnFace;
    TColor FSelectedColorTo = clNone;
    TColor FUnselectedColor = clWindow;
    TColor FUnSelectedColorTo = clNone;
    TColor FTextColor = clBlack;
    TColor FTabBorderColor = clGray;
    TGradientDirection FGradientDirection = gdVertical;
    QImage FTabBackGround;
    QImage FTabBackGroundSelected;
};

// The record tabs of the editor windows in the theme's colours: the strip in
// the face colour lowered by 32 a channel, the borders the strip lowered by
// 64, the selected tab in the window colour, the others in the face colour,
// the text in the window text colour.
void ApplyRecordTabColors(TvelmTabset& Tabs);
