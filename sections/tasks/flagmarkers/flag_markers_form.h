// TFlagMarkersForm: the modal "Flag Markers" dialog in which the user adds,
// renames, reorders, re-iconises and deletes the flag markers every section
// shares. The rows and their save are TFlagMarkerList's; the window shows
// them (hidden rows kept as hidden items, so an item's place is its row's
// index), enables its buttons by the signed-in user's rights and the
// selection, and asks before it drops unsaved changes.
//
// "&Save" writes everything in one transaction of the data module: on a
// failure the transaction is rolled back, the user is told and the dialog
// stays open with its rows; after a good save the data module's flag
// pictures and flag cache are rebuilt and the dialog ends with 6 (OK).
//
// The data module's "Flag Markers" action opens it, through the window
// registry (RegisterFlagMarkersEditor), while FlagMarkers is open.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "sections/tasks/flagmarkers/flag_marker_list.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvelmPanel;

class TFlagMarkersForm : public TWinMagnetForm {
public:
    explicit TFlagMarkersForm(QWidget* Owner = nullptr);

    // Reads the markers from the data module's database and shows the
    // buttons the user's rights allow. The engine's errors reach the caller.
    void LoadFlags();
    const TFlagMarkerList& Flags() const { return FList; }
    // The row index of the focused item, -1 when none.
    int FocusedRow() const;
    // Focuses and selects the item of row Index alone.
    void FocusRow(int Index);
    // The row indexes of the selected items.
    std::vector<int> SelectedRows() const;

    // The commands, by their buttons.
    void AddClick();
    void RenameClick();
    void DeleteClick();
    void ChangeIconClick();
    void UpClick();
    void DownClick();
    void HelpClick();
    // True when the markers were written (the dialog then closes).
    bool SaveClick();
    // Cancel and the close box: asks while there are unsaved changes.
    void reject() override;

    bool FModified = false;

    TvelmPanel* HdrHlpPanel;
    QLabel* HdrHlpTitle;
    QLabel* HdrHlpText;
    QTreeWidget* vstFlags;
    QPushButton *btnAdd, *btnRename, *btnDelete, *btnChangeIcon, *btnUp, *btnDown;
    QPushButton *btnHelp, *btnSave, *btnCancel;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void rebuildRows(int FocusIndex);
    void selectionChanged();
    void nameEdited(QTreeWidgetItem* Item);
    void setModified();
    void commitOpenEditor();

    TFlagMarkerList FList;
    bool FRebuilding = false;
    bool FCentred = false;
};

// Registers the dialog as the window "TFlagMarkersForm"; once at start.
void RegisterFlagMarkersEditor();
