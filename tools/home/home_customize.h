// The rules of the "Customize Home Page" dialog without a window: the panel
// letters of PanelBlocks with their titles and pictures, the two check lists
// of sections whose flagged and last-added panels are shown, the panel list
// and its order, the working copy of the home page's choices and what OK
// stores of it, the flag markers whose items count as flagged, and the check
// of a chosen picture file with the picture open dialog that uses it. TCustomHomePageForm (custom_home_page_form.h)
// shows these and calls them; the tests need no screen.
#pragma once

#include "app/settings/database_state.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TVelmDB;
class TVelmDBTable;

namespace home {

// One letter of PanelBlocks: the panel's title in the dialog's panel list
// and its picture in the data module's folder pictures.
struct TPanelLetterInfo {
    char Letter;
    const char* Title;
    int Image;
};
// The panel of Letter (case-sensitive), or null for a letter that stands
// for no panel.
const TPanelLetterInfo* PanelLetterInfo(QChar Letter);

// An entry of " Which Data To Show " or " Which Data To Include ": a
// section, its picture, the panel letter it stands for and whether it is
// ticked.
struct TDataEntry {
    QString Text;
    int Image = -1;
    QChar Letter;
    bool Checked = false;
};

// A flag marker of " Which Flags To Show ": ticked when its items count as
// flagged on the home page; OnHomePage is what the table holds.
struct TFlagEntry {
    int Id = 0;
    QString Name;
    int Image = -1;
    bool OnHomePage = false;
    bool Checked = false;
};

// The date-range kinds a chooser offers: their texts, in kind order (0 ..
// 17).
QStringList DateRangeTexts();
// The priority chooser's text for 0 .. 4 ("Any", "Normal", "Important",
// "Low", "Urgent"); "Any" for any other value.
QString PriorityText(int Priority);
// The background layouts 0 .. 3 ("Tiled", "Fixed Tiled", "Centered",
// "Stretched").
QStringList BackgroundLayoutTexts();

class THomePageChoices {
public:
    // The choices of State for a user who holds the section permissions
    // HasPermission answers (the data lists leave out the sections the user
    // may not open).
    THomePageChoices(const TDatabaseStateOptions& State, const std::function<bool(int Permission)>& HasPermission);

    // The working copy of the home page's options the dialog edits. Its
    // PanelBlocks is not used: the panel list below holds the panels.
    TDatabaseStateOptions Values;

    // The panel list: one letter per entry, in list order.
    const QString& Panels() const { return FPanels; }
    QStringList PanelTitles() const;
    // The order the user gave the list (drag and drop); letters that stand
    // for no panel are dropped.
    void SetPanels(const QString& Letters);

    // "Show Appointments Due", "Show Tasks Due" and the two data lists.
    bool ShowAppointmentsDue() const { return FAppointmentsDue; }
    bool ShowTasksDue() const { return FTasksDue; }
    const std::vector<TDataEntry>& Flagged() const { return FFlagged; }
    const std::vector<TDataEntry>& LastAdded() const { return FLastAdded; }
    // Each change of these builds the panel list again in the fixed order
    // (appointments and tasks due, then the flagged panels, then the
    // last-added ones), so an order chosen before is replaced.
    void SetShowAppointmentsDue(bool Shown);
    void SetShowTasksDue(bool Shown);
    void SetFlaggedChecked(int Index, bool Checked);
    void SetLastAddedChecked(int Index, bool Checked);

    // "Move Up" and "Move Down" of the entry at Index; the entry's new
    // index (Index itself when it cannot move).
    int MovePanelUp(int Index);
    int MovePanelDown(int Index);

    // OK: the dialog's choices into State, the panel list as its
    // PanelBlocks; the sub-folder choice of the task filter always off. A
    // number of last-added items outside 0 .. 1000 leaves the stored one
    // (and the panels' item counts) as they are.
    void Store(TDatabaseStateOptions& State) const;

private:
    void rebuildPanels();

    QString FPanels;
    bool FAppointmentsDue = false;
    bool FTasksDue = false;
    std::vector<TDataEntry> FFlagged;
    std::vector<TDataEntry> FLastAdded;
};

// The flag markers in their order ("SELECT * FROM FlagMarkers ORDER BY
// Position;"), each ticked as its ShowOnHomePage says, its picture from
// Image. The engine's errors reach the caller.
std::vector<TFlagEntry> ReadFlagEntries(TVelmDB& Database, const std::function<int(int FlagId)>& Image);
// Writes ShowOnHomePage of every entry whose tick differs from what the
// table held; a row gone meanwhile is skipped. The number of rows that could
// not be written (a server that refused the change). The local engine's
// errors reach the caller.
int StoreFlagEntries(TVelmDBTable& FlagMarkers, const std::vector<TFlagEntry>& Entries);

// What is wrong with File as a home page picture, or empty when it can be
// shown: missing, a folder (allowed for the side picture only, when it holds
// a picture file), too large, or no picture that can be read. What names
// the picture in the message ("side logo image").
QString PictureFileProblem(const QString& File, const QString& What, bool FolderAllowed);

// The picture open dialog ("Open Picture", starting in InitialDir): the
// chosen file, or empty when cancelled or when the file cannot be shown as
// the picture What names (PictureFileProblem's message is then said in the
// common message dialog). FolderAllowed is passed on to the check only: the
// dialog itself chooses files.
QString ChoosePictureFile(const QString& InitialDir, const QString& What, bool FolderAllowed);

}  // namespace home
