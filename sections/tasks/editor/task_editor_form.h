// TTaskEditorForm ("Add/Edit Task"): the window in which one task is created
// or changed, from anywhere in the program (the tasks list, the data
// module's "Add New Task", "Add SubTask", "Add Linked Task" and "Edit Task",
// the calendar). It is modeless and free-standing (its own taskbar entry,
// no maximise button), frees itself when closed, and several may be open at
// once; the item editors' registry (app/sections/item_editor.h) keeps at
// most one per task.
//
// The window is thin: the values and the rules between them are
// task_record.h's, the row's reading and writing task_store.h's, the sound
// history task_sounds.h's. Filling the controls runs under FLoading, when no
// handler applies a rule or marks a change.
//
// Settings: section "TaskEditorForm" (placement, "Maximized", the sound
// history, "LastUser"); the notes editor's layout under
// "TaskEditorFormNoteEdit".
#pragma once

#include "app/sections/item_editor.h"
#include "foundation/forms/unsaved_editor.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/tasks/editor/task_record.h"
#include "sections/tasks/editor/task_sounds.h"
#include "sections/tasks/editor/task_store.h"

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTimeEdit;
class TNoteEditForm;
class TRelatedLinksList;
class TTaskDateBox;
class TvelmTabset;
class TChooseFolderForm;

class TTaskEditorForm : public TWinMagnetForm, public TItemEditor, public TUnsavedEditor {
public:
    // FormCreate: the controls, the notes editor, the tab strip's colours,
    // the settings of section "TaskEditorForm".
    explicit TTaskEditorForm(QWidget* Owner = nullptr);
    ~TTaskEditorForm() override;

    // ---- The task's fields (set by the caller before LoadTask or
    // InitNewTask).
    int FTaskId = -1;
    int FParentPresetId = 0;
    TItemLinkRequest FPendingLink;
    QString FLastUser;
    bool FModified = false;
    bool FLoading = false;

    // ---- The item editors' interface.
    int RecordId() const override { return FTaskId; }
    // Its task, and only while the database the editor was prepared on is
    // the open one: after a close the same id is another database's row.
    bool HoldsRecord(int Id) const override;
    void SetRecordId(int Id) override { FTaskId = Id; }
    void InitNewItem() override { InitNewTask(); }
    void LoadItem() override { LoadTask(); }
    void SetLinkRequest(const TItemLinkRequest& Request) override { FPendingLink = Request; }
    void SetSeedText(const QString& Text) override { FSeedText = Text; }
    void SetParentTask(int TaskId) override { FParentPresetId = TaskId > 0 ? TaskId : 0; }
    bool Modified() const override { return FModified; }
    // Escape's question (TWinMagnetForm) asks on the editor's own mark.
    bool HasUnsavedInput() const override { return Modified(); }
    void SetModified(bool Value) override { FModified = Value; }
    bool HasUnsavedChanges() const override { return FModified; }

    // ---- Loading, preparing and saving.
    // Fills the editor from the row of FTaskId; a row that is gone closes
    // the window (False). Nothing for a negative FTaskId.
    bool LoadTask();
    // A new task from the defaults, the user, the last folder, the parent
    // preset and the seed text.
    void InitNewTask();
    // The Save button: a reminder in the past is refused; otherwise the task
    // is saved and the window closes. Whenever nothing was written the
    // window stays open with its changes.
    void SaveClick();
    // Writes the task and tells the rest of the program; True when a row was
    // written.
    bool SaveTask();
    // The close query: False keeps the window open.
    bool FormCloseQuery();

    // ---- The editor's values and the rules while typing.
    TaskRecord RecordFromControls() const;
    TTaskEditorSettings RuleSettings() const;
    void ChooseStatus(const QString& Status);
    void SetPercent(int Percent);
    void ReminderClicked(bool Checked);
    void ClosedOpenClicked(bool Closed);
    void ChoosePriority(const QString& Priority);
    // The due line as shown (empty: hidden).
    QString DueLineText() const;

    // ---- The header's choices.
    void ChooseUser(const QString& ResourceId);
    void ChooseParentClick();
    // The chosen task as parent; False (after its error) for the task itself
    // or one of its own sub-tasks.
    bool SetChosenParent(int TaskId);
    void ClearParent();
    int ParentId() const { return FParentId; }
    void ChooseFlag(int FlagId);
    void ChooseFolderClick();
    void SetChosenFolder(int FolderId);
    void ChooseType(int TypeId);
    void ChooseCategory(int CategoryId);
    void EditTypesClick(bool Categories);
    void ChangeSubjectColor(bool Background);
    void ToggleSubjectStyle(QChar Letter);
    void ResetSubjectLook();
    // The popups rebuilt as they open.
    void FillUserMenu();
    void FillFlagMenu();
    void FillTypeMenu(bool Categories);
    void FillSoundMenu();

    // ---- Sounds.
    TTaskSoundHistory SoundHistory;
    QString SoundPath() const { return FSoundPath; }
    // A sound from the history, the folder or the disk: shown, on top of the
    // history, played with Play when "PlayPreviewSound" is on.
    void ChooseSound(const QString& Path, bool Play);
    void NoSound();
    void ChooseSoundFromDisk();
    void PlaySelectedSound();
    void ClearSoundHistory();

    // ---- Attachments.
    std::vector<TTaskAttachment> Attachments() const;
    void AttachAdd();
    void AttachRemove();
    void AttachOpen();
    void AttachMove(bool Up);
    void RefreshAttachmentCommands();

    // ---- Related links.
    void AddLinkClick();
    void RemoveLinkClick();

    // ---- Tabs: 0 details, 1 other details, 2 attachments, 3 related links.
    void SelectTab(int Index);
    int CurrentTab() const;

    // ---- Controls (object names are the control names).
    QWidget* pnlHeader = nullptr;
    QLineEdit* edtSubject = nullptr;
    QToolButton *bSubjectTextColor = nullptr, *bSubjectBackColor = nullptr, *TeButton5 = nullptr,
                *TeButton6 = nullptr, *TeButton7 = nullptr, *TeButton8 = nullptr;
    QToolButton *cbUser = nullptr, *cbFlagMarker = nullptr, *cbType = nullptr, *cbClass = nullptr,
                *cbPriority = nullptr, *cbStatus = nullptr, *cbSoundFile = nullptr;
    QPushButton *ebParentID = nullptr, *btnClearParent = nullptr, *btnEditFlagMarkers = nullptr,
                *eb_ItemFolder = nullptr, *btnEditTypes = nullptr, *btnEditCategories = nullptr;
    TvelmTabset* Tabs = nullptr;
    QStackedWidget* Pages = nullptr;
    TTaskDateBox *dtStartDate = nullptr, *dtDueDate = nullptr, *dtLastActivityDate = nullptr,
                 *dtReviewDate = nullptr, *dtCompletedDate = nullptr, *dtTickleDate = nullptr, *deStart = nullptr;
    QRadioButton *TeRadioButton2 = nullptr, *TeRadioButton1 = nullptr;
    QSpinBox* spinComplete = nullptr;
    QToolButton* btnPercentMenu = nullptr;
    QCheckBox* cbxReminder = nullptr;
    QTimeEdit* teStart = nullptr;
    QPushButton *btnChooseSoundFile = nullptr, *btnAlarmFile = nullptr;
    QLabel* MsgPanel = nullptr;
    QWidget* PanelRVE = nullptr;
    TNoteEditForm* NoteEditor = nullptr;
    QLineEdit *edWorkTime = nullptr, *edTimeSpent = nullptr, *edMileageRequired = nullptr,
              *edMileageOccurred = nullptr, *edBilling = nullptr, *edCompanies = nullptr, *edIndividuals = nullptr;
    QTreeWidget* vstExtra = nullptr;
    QAction *actAttachAdd = nullptr, *actAttachRemove = nullptr, *actAttachOpen = nullptr, *actAttachUp = nullptr,
            *actAttachDown = nullptr;
    TRelatedLinksList* vstTaskLinks = nullptr;
    QAction *actAddLink = nullptr, *actRemoveLink = nullptr;
    QLineEdit* cbxContact = nullptr;
    QCheckBox* cbxPrivate = nullptr;
    QPushButton *ButtonHelp = nullptr, *TeButton1 = nullptr, *TeButton2 = nullptr;
    QMenu *UserMenu = nullptr, *FlagMenu = nullptr, *TypeMenu = nullptr, *CategoryMenu = nullptr,
          *PriorityMenu = nullptr, *StatusMenu = nullptr, *SoundMenu = nullptr, *PercentMenu = nullptr;

    // Where the window asks for the parent task; tests and the driver
    // answer it. Empty: the real chooser.
    std::function<int(TChooseFolderForm&)> RunParentChooser;

protected:
    void DiscardUnsavedInput() override { SetModified(false); }
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildControls();
    QWidget* buildHeader();
    QWidget* buildDetailsPage();
    QWidget* buildOtherPage();
    QWidget* buildAttachmentsPage();
    QWidget* buildLinksPage();
    void connectHandlers();
    void fillControls(const TaskRecord& Record);
    void showRuleValues(const TaskRecord& Record);
    void plainChanged();
    void taskDateChanged();
    void refreshReminderControls();
    void refreshOpenClosedControls();
    void refreshDueLine();
    void applySubjectLook();
    void setSubjectLook(TColor Back, TColor Text, const QString& Style);
    void setFolderCaption();
    void setTypeCaptions();
    void setParentCaption();
    void setFlagCaption();
    void setStatusButton(const QString& Status);
    void setPriorityButton(const QString& Priority);
    void setUserButton(const QString& ResourceId);
    void appendAttachment(const TTaskAttachment& Attachment);
    void renumberAttachments();
    void afterSave(bool IsNew);
    void loadEditorSettings();
    void saveEditorSettings();
    void focusChanged(QWidget* Now);
    TTaskThemeColors themeColors() const;
    void setModified() { FModified = true; }

    QString FSeedText;
    QString FResourceID;
    int FParentId = 0;
    int FFlagId = 0;
    int FFolderId = 0;
    // Tdm::OpenDatabaseIdentity when the task was prepared or loaded.
    QString FDatabaseIdentity;
    int FTypeId = 0;
    int FCategoryId = 0;
    QString FSoundPath;
    TColor FSubjectBack = 0, FSubjectText = 0;
    QString FSubjectStyle;
    bool FShown = false;
    bool FApplying = false;
    // The due line and the open/closed enabling follow the user's changes
    // only: loading leaves both as they are.
    bool FDueLineActive = false;
    QMetaObject::Connection FFocusConnection;
};

// The help topic of the "&Help" button.
inline constexpr const char* kTaskEditorHelpTopic = "Managing Tasks";

// Once at program start: the task editor in the item editors' registry
// under "TTaskEditorForm", so every command that edits or adds a task opens
// it.
void RegisterTaskEditor();
// The task editors still open, oldest first.
QList<TTaskEditorForm*> OpenTaskEditors();
