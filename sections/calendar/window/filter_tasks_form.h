// TFilterTasks: the "Task's List Filter" dialog, where the task pad's named
// filters of a calendar resource are made, renamed, deleted and edited.
// The tree lists the resource (or every resource), the group "Calendar Task
// List Filters" and its filters; the controls show the focused filter, and
// every change is written to "FilterSettings.ini" at once (TTaskFilterFile),
// so OK only reports which filter was loaded last and Cancel undoes nothing.
// The task pad opens it modally (calendar_task_pad.h); its place is kept
// in the section "FilterTasksForm" of the main settings file.
#pragma once

#include "app/settings/database_state.h"
#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTaskFilterFile;

// The record of a tree node.
struct TFilterTreeItem {
    int Number = -1;  // -1 resource, 1000 the group, 1 .. 999 a filter
    QString Caption;
    QString ResourceID;
    int ImageIndex = -1;
    int Section = 0;  // 1 on group and filter nodes
};

class TFilterTasks : public TWinMagnetForm {
public:
    explicit TFilterTasks(QWidget* Owner = nullptr);
    ~TFilterTasks() override;

    // Set before FormShow: the filter to focus, the resource listed (every
    // one with AllResources) and whether the list group shows.
    int SelectedFilter = 0;
    QString ResourceID;
    bool ShowListFilters = true;
    bool AllResources = true;

    // The showing: the tree loaded, the selected filter focused.
    void FormShow();
    void LoadFilterTree();
    // The focused node's filter into the controls (filter nodes only).
    void LoadFilter();
    // The controls into the focused filter's section (filter nodes only).
    void SaveToFilterProps();
    void LoadPlacement();
    void SavePlacement();

    // The commands: "&New", "&Rename" (Text: the new caption), "&Delete", OK.
    void actAddFilterExecute();
    bool RenameFocused(const QString& Text);
    void actDeleteFilterExecute();
    void TeButton1Click();
    void UpdateFilterActions();

    // A control changed as a user changes it (the driver and tests): a date
    // list's kind, a status box, the Type, Category, Priority or Folder value.
    void SetDateKind(int Index, int Kind);
    void SetStatus(int Index, bool On);
    void SetGenericType(int Id);
    void SetGenericCategory(int Id);
    void SetPriority(int Value);
    void SetFolder(int FolderId);

    // The focused node's record; null without one.
    const TFilterTreeItem* FocusedNode() const;
    bool FocusNode(int Number, const QString& ResourceID);

    QTreeWidget* vstResources = nullptr;
    QLabel* Explanation = nullptr;
    std::array<QToolButton*, 7> DateButtons{};
    std::array<QCheckBox*, 8> StatusBoxes{};
    QToolButton *cbFolder = nullptr, *cbGenericType = nullptr, *cbGenericCategory = nullptr, *cbPriority = nullptr;
    QAction *actAddFilter = nullptr, *actDeleteFilter = nullptr, *actRename = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    // The record being edited.
    TTaskFilterProps Props;

private:
    void enableFilterControls(bool Enabled);
    void showValues();
    void buildTypeMenu(QMenu* Menu, bool Categories);
    QTreeWidgetItem* addNode(QTreeWidgetItem* Parent, const TFilterTreeItem& Node);
    TFilterTreeItem nodeOf(const QTreeWidgetItem* Item) const;
    QString typeName(bool Categories, int Id) const;

    std::unique_ptr<TTaskFilterFile> FFile;
    bool Loading = false;
};
