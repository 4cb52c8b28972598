// The mail window's panel arrangements as plain rules: the sizes the two
// layouts give the list, the preview and the attachments list, the sizes a
// collapsed panel takes when it comes back, and what "Toggle Message In
// Full" remembers and gives back. TMailsForm applies them to its splitters
// (mails_form_layout.cpp).
#pragma once

namespace mail {

// FPanelLayoutStyle.
inline constexpr int kLayoutHorizontal = 0;  // the preview below the list
inline constexpr int kLayoutVertical = 1;    // the preview right of the list
// Splitter handles of both layouts.
inline constexpr int kLayoutSplitterSize = 6;
// A panel restored smaller than this gets its minimum back.
inline constexpr int kRestoreMinimum = 50;

struct TMailPanelSizes {
    int List = 0;         // the list's height (horizontal) or width (vertical)
    int Preview = 0;      // the preview's, along the same axis
    int Attachments = 0;  // the attachments list's width (horizontal) or height (vertical)
};

// Extent: the middle panel's height (horizontal) or width (vertical).
// PreviewWidth: the preview's width in the horizontal layout; NavHeight:
// the navigator splitter's height in the vertical one.
TMailPanelSizes MailPanelSizes(int Style, int Extent, int PreviewWidth, int NavHeight);

// The navigator's width after a restore (a quarter of the window when it
// came back narrower than kRestoreMinimum).
int RestoredNavigatorWidth(int Width, int WindowWidth);
// The preview's height after a restore (half the window when lower).
int RestoredPreviewHeight(int Height, int WindowHeight);
// The list's width (vertical) or the preview's height (horizontal) when
// "Toggle Message In Full" gives the panels back: the remembered size when
// above 9, else a third of the window's.
int RestoredFullToggleSize(int Remembered, int WindowExtent);

// What "Toggle Navigator and Message Panel" does given which are collapsed.
enum class TBothToggle { CollapseBoth, RestoreBoth, Nothing };
TBothToggle BothToggleOf(bool NavigatorCollapsed, bool PreviewCollapsed);

}  // namespace mail
