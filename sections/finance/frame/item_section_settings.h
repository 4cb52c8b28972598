// The settings of an item-section window (its own section of the settings
// file: "Resources", "Finance", "Passwords" or "Bookmarks") as plain values.
// The window reads them at creation and writes them when it is asked to
// close; reading takes each key only when it is present, so a missing key
// keeps the value as designed. The placement keys are read only while the
// window has a border, and written (where the window writes them at all)
// only then; a collapsed panel's size is written only while it is open, so
// the stored size is the one it restores to.
#pragma once

#include "sections/finance/frame/list_layout.h"

#include <QString>

class TvelmRegistry;

// The key names that differ between the windows.
struct TItemSectionSettingsNames {
    QString Section;            // "Passwords"
    QString ListPrefix;         // "vstPasswordsList"
    QString LinksPrefix;        // "vstPasswordLinks"
    QString NavSplitter;        // "SplitterPasswords"
    QString NavPanel;           // "PanelPasswordsNav"
    QString DetSplitter;        // "SplitterPasswordsDet"
    QString DetPanel;           // "PanelPasswordsDet"
    QString GridPrefix;         // "CardView" or "PasswordGrid."
    bool HasThumbnails = false; // "CardViewShowImage"
    bool WritesPlacement = false;
};

struct TItemSectionSettings {
    bool HasBorder = false;
    bool Maximized = false;
    bool Minimized = false;  // written: placement only while neither
    int Top = 0, Left = 0, Width = 0, Height = 0;
    bool SectionHeaderVisible = true;
    bool StatusBarVisible = true;
    int FlagMarkerTag = 1;  // "TBXSubmenuItem31.tag"
    int RecordTabsIndex = 0;
    bool CardViewShowImage = true;
    TListLayout List;
    TListLayout Links;
    bool DetShrunken = false;
    int DetHeight = 162;
    bool NavShrunken = false;
    int NavWidth = 189;
    int MarginLeft = 10, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
    int SpacingH = 10, SpacingV = 10;
    int CardWidth = 100;
    int ArrangementLayout = 1;

    // Reads the window's section; True when it exists.
    bool Load(TvelmRegistry& Registry, const TItemSectionSettingsNames& Names);
    // Writes every key (the placement only as Names says) into the open or
    // made section; the caller saves the file.
    void Save(TvelmRegistry& Registry, const TItemSectionSettingsNames& Names) const;
};
