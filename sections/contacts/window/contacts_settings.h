// The contacts window's settings (section "Contacts" of the settings file)
// as plain values: the window reads them at creation and writes them when it
// is asked to close. Reading takes each key only when it is present, so a
// missing key keeps the value the window had. The placement keys are read
// and written only for a window with a border ("Top", "Left", "Width" and
// "Height" also only while it is not maximized); a collapsed pane's size is
// written only while it is not collapsed, so the stored size is the one it
// restores to.
#pragma once

#include "sections/contacts/window/contact_columns.h"
#include "sections/finance/frame/quick_search.h"

#include <QString>

#include <array>

class TvelmRegistry;

inline constexpr int kContactLinkColumnCount = 3;

struct TContactsColumnLayout {
    int Width = 50;
    int Position = 0;
    bool Visible = true;
};

struct TContactsSettings {
    TContactsSettings();

    // Placement (only for a window with a border).
    bool HasBorder = false;
    bool Maximized = false;
    int Top = 0, Left = 0, Width = 0, Height = 0;

    bool AlternateListViewRowColors = true;
    bool SectionHeaderVisible = true;
    bool StatusBarVisible = true;
    int FlagMarkerTag = 1;  // "TBXSubmenuItem31.tag"
    int RecordTabsIndex = 0;
    bool CardViewShowImage = true;
    bool ShowBusinessAddress = true, ShowHomeAddress = false, ShowOtherAddress = false;
    int SortDirection = 0;  // 0 ascending
    int SortColumn = 1;
    std::array<TContactsColumnLayout, kContactColumnCount> Columns;
    int MarginLeft = 10, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
    int SpacingH = 10, SpacingV = 10;
    int CardWidth = 200;
    int ArrangementLayout = 1;
    int LinksSortDirection = 0, LinksSortColumn = 0;
    std::array<TContactsColumnLayout, kContactLinkColumnCount> LinkColumns;
    bool RecordPaneShrunken = false;
    int RecordPaneHeight = 162;
    bool NavigatorShrunken = false;
    int NavigatorWidth = 189;
    // The quick search: the history, the term, the operator and the column
    // with their captions.
    TQuickSearchHistory SearchHistory;
    QString SearchTerm;
    int SearchOperator = 1;
    QString SearchOperatorCaption = QStringLiteral("Contains");
    int SearchField = 1;
    QString SearchFieldCaption = QStringLiteral("File As");

    // Section "Contacts" of Registry; True when the section exists.
    bool Load(TvelmRegistry& Registry);
    // Writes every key into section "Contacts" (the caller saves the file).
    void Save(TvelmRegistry& Registry) const;
};

// The settings section's name.
extern const char* const kContactsSettingsSection;
