// The rules of the mail window's record tabs that need no window: the
// caption of the related-links tab for a number of links, and where the tab
// strip sits for each choice of "Record Tabs Position". The window
// (mails_form_links.cpp) applies them.
#pragma once

#include <QString>

// "All &Related Links" without links, else "All &Related Links (n)".
QString MailLinksTabCaption(int LinkCount);

// The strip's panel and the strip inside it for a position (0 top, 1
// bottom, 2 left, 3 right; anything else is taken as top).
struct TRecordTabsPlacement {
    bool Horizontal = true;    // the panel runs along the top or bottom edge
    int PanelSize = 24;        // its height (horizontal) or width
    int StripSize = 19;        // the strip's height (horizontal) or width
    int StripLeft = 2;         // the strip's offset inside the panel
    int StripTop = 4;
    bool ToolbarVisible = true;
};
TRecordTabsPlacement RecordTabsPlacement(int Position);
