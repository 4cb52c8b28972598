// TGenericCategoriesForm: the types and categories editor, one window for
// any of the nine lookup lists (appointment, task, planner event, finance
// and resource types and categories). It shows the list's entries in their
// order, each row with its colour swatch in colour mode or its flag picture
// otherwise, and lets the user add, rename in place, recolour, move and
// delete them; "&Save" writes everything back through TCategoryList, whose
// rules (positions, hidden entries, rows gone meanwhile) it leaves to that
// class. EditCategoryList (edit_category_list.h) prepares and shows it.
#pragma once

#include "app/dialogs/category_list.h"
#include "foundation/forms/win_magnet_form.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCategoryEditorHost;
class TVelmDBTable;
class TvelmPanel;

class TGenericCategoriesForm : public TWinMagnetForm {
public:
    // The window's parent is the window active now.
    explicit TGenericCategoriesForm(TCategoryEditorHost& Host);

    // What EditCategoryList sets before LoadEntries.
    TVelmDBTable* Table = nullptr;
    bool ColorMode = false;
    bool IconMode = false;

    // Reads the table's list (the table's own name, one of the nine), focuses
    // the first entry and shows the buttons the signed-in user's rights for
    // that list allow. The engine's errors reach the caller.
    void LoadEntries();
    // The entries as edited so far.
    const TCategoryList& Entries() const { return FList; }
    // The list index of the focused row, -1 when none.
    int FocusedEntry() const;
    // Focuses the row of list index Index.
    void FocusEntry(int Index);

    // The handlers of the buttons, by their form names.
    void TeButton1Click();  // save
    void TeButton3Click();  // add
    void TeButton4Click();  // rename
    void TeButton5Click();  // delete
    void TeButton6Click();  // colour (or icon)
    void TeButton7Click();  // up
    void TeButton8Click();  // down
    void ButtonHelpClick();

    // The controls, by their form names.
    TvelmPanel* HdrHlpPanel;
    QLabel* HdrHlpTitle;
    QLabel* HdrHlpText;
    QLabel* HdrHlpImage_appcat;
    QLabel* Image_AppType;
    QLabel* Image1_PlanCat;
    QLabel* Image1_TaskCat;
    QLabel* Image1_TaskType;
    QTreeWidget* vstFlags;
    QPushButton* TeButton3;
    QPushButton* TeButton4;
    QPushButton* TeButton5;
    QPushButton* TeButton6;
    QPushButton* TeButton7;
    QPushButton* TeButton8;
    QPushButton* ButtonHelp;
    QPushButton* TeButton1;
    QPushButton* TeButton2;

    // The header picture of Picture, the others hidden.
    void ShowPicture(TCategoryPicture Picture);
    // The colour or icon button's caption and hint.
    void SetColorButton(const QString& Caption, const QString& Hint);

private:
    void rebuildRows(int FocusIndex);
    void vstFlagsChange();
    void vstFlagsNewText(QTreeWidgetItem* Item);

    TCategoryEditorHost& FHost;
    TCategoryList FList;
    bool FRebuilding = false;
};
