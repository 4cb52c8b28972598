// What the mail-merge window keeps of each of its two tabs (0 "Address
// Labels", 1 "Letters and Documents") in the settings file, section
// "MultiMergePrint" followed by the tab's index: the margins, the range of
// contacts, the template, the paper and the orientation. A value missing
// from the file stays unset, so the window leaves that control as it is.
#pragma once

#include <QString>

#include <optional>

enum class TMergeRange { InFolder, OnlySelected, AllContacts, UseQuery };

struct TMergeTabSettings {
    // Margins in whole millimetres.
    std::optional<int> LeftMargin, RightMargin, TopMargin, BottomMargin;
    std::optional<TMergeRange> Range;
    std::optional<QString> OpenFilename;  // the template's full path
    std::optional<QString> PaperSize;     // the paper's name as the list shows it
    std::optional<bool> Landscape;
};

// "MultiMergePrint0" and "MultiMergePrint1".
QString MergeTabSection(int Tab);

// The tab's values as the file holds them.
TMergeTabSettings LoadMergeTabSettings(const QString& SettingsFile, int Tab);
// Writes every value that is set (the file written at once). Throws what
// the settings file throws when it cannot be written.
void SaveMergeTabSettings(const QString& SettingsFile, int Tab, const TMergeTabSettings& Settings);
