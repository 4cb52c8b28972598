// The panel arrangement rules (see mails_form_layout.h).
#include "sections/mail/window/mails_form_layout.h"

namespace mail {

// The preview takes what the halving leaves, so both always add up to Extent: 601 gives 300 and
// 301. The divisions round down, and each style ignores the measure it does not need.
TMailPanelSizes MailPanelSizes(int Style, int Extent, int PreviewWidth, int NavHeight)
{
    TMailPanelSizes sizes;
    const int half = Extent / 2;
    sizes.List = half;
    sizes.Preview = Extent - half;
    sizes.Attachments = Style == kLayoutHorizontal ? PreviewWidth / 4 : NavHeight / 5;
    return sizes;
}

int RestoredNavigatorWidth(int Width, int WindowWidth)
{
    return Width < kRestoreMinimum ? WindowWidth / 4 : Width;
}

int RestoredPreviewHeight(int Height, int WindowHeight)
{
    return Height < kRestoreMinimum ? WindowHeight / 2 : Height;
}

int RestoredFullToggleSize(int Remembered, int WindowExtent)
{
    // The limit is exclusive: 10 is kept, while 9 in a window of 900 gives 300.
    return Remembered > 9 ? Remembered : WindowExtent / 3;
}

TBothToggle BothToggleOf(bool NavigatorCollapsed, bool PreviewCollapsed)
{
    if (!NavigatorCollapsed && !PreviewCollapsed)
        return TBothToggle::CollapseBoth;
    if (NavigatorCollapsed && PreviewCollapsed)
        return TBothToggle::RestoreBoth;
    // Exactly one panel is collapsed here.
    return TBothToggle::Nothing;
}

}  // namespace mail
