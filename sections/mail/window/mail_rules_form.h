// TMailRulesForm ("Mail Message Rules"): the mail rules of the open
// database listed with their on-off boxes, added, edited in place, moved,
// switched and deleted. The data module's "Mailer Message Rules..." loads
// the rules and shows the window modally, then frees it; the window works on
// the data module's rule list through TMailRulesEditor
// (mail_rules_form_editor.h), which decides every command and writes every
// kept change at once, so closing saves nothing but the window's own
// settings (section "MailRules"). Main thread only.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "sections/mail/window/mail_rules_form_editor.h"

#include <QAbstractTableModel>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TColorChoiceButton;
class TMFComboEdit;
class TMFEdit;
class TVSTEditDelegate;
class TVSTEditor;

// The conditions list's rows: the conditions the editor's details hold,
// four columns ("Num", "Field to Match", "Match Type", "Matching Value"),
// each cell on its shade; the three right of "Num" editable while a rule
// is added or edited.
class TMailRuleConditionsModel : public QAbstractTableModel {
public:
    explicit TMailRuleConditionsModel(mail::TMailRulesEditor& Editor, QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // An accepted in-place edit: the entry's position as the field code or
    // match type, or the text as the value.
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    // The rows taken again from the editor.
    void Reload();

    // Called after an accepted edit.
    std::function<void()> OnEdited;

private:
    mail::TMailRulesEditor& FEditor;
};

class TMailRulesForm : public TWinMagnetForm {
public:
    explicit TMailRulesForm(QWidget* Owner = nullptr);
    ~TMailRulesForm() override;

    mail::TMailRulesEditor& Editor() { return *FEditor; }

    // ---- The commands, as the buttons, menus and shortcuts run them.
    void actAddNewRuleExecute();
    void actEditRuleExecute();
    void actDeleteRuleExecute();
    void actMoveExecute(bool Up);
    void actAddConditionExecute();
    void actDeleteConditionExecute();
    void actMoveConditionExecute(bool Up);
    void actSaveRuleExecute();
    void actCancelRuleExecute();
    // "Choose Folder...": the data module's folder chooser on the mail folders.
    void tbiMoveToFolderClick();
    // The flag menu rebuilt: "Flag Markers", the markers (the chosen one the
    // default item), "Cancel".
    void FillFlagMenu();
    // A rule's check box.
    void SwitchRule(int Index, bool Active);
    // Ends an in-place edit of the conditions list, keeping its text.
    void EndConditionEdit();
    // Every control and action brought in line with the editor.
    void UpdateControls();
    // The question on closing; the settings are written in any case.
    bool FormCloseQuery();

    QAction* Action(mail::TRulesCommand Command) const { return FActions[size_t(Command)]; }

    QTreeWidget* vstRules;
    QLineEdit* edName;
    QRadioButton *rbMatchAll, *rbMatchAny;
    QTreeView* vstConditions;
    TMailRuleConditionsModel* ConditionsModel;
    TVSTEditDelegate* ConditionsDelegate;
    TVSTEditor* VSTEditor1;
    TMFEdit* ValueEditor;
    TMFComboEdit* ListEditor;
    QCheckBox* cbMarkWithFlag;
    QToolButton* tbiFlagMarker;
    QMenu* FlagMenu;
    QRadioButton *rbMoveToInbox, *rbMoveToSpam, *rbMoveToDeleted, *rbMoveToFolder;
    QToolButton* tbiMoveToFolder;
    QCheckBox* cbShowInAlertBox;
    QCheckBox* cbSetColorTo;
    TColorChoiceButton* cpColor;
    QGroupBox *gbDetails, *gbConditions, *gbActions;
    QMenu *pmRules, *pmConditions;
    QToolButton *btnHelp, *btnClose;

protected:
    void done(int Result) override;

private:
    void buildControls();
    void buildActions();
    void connectControls();
    void fillRulesList();
    void showDetails();
    void setDetailsEnabled(bool Enabled);
    void focusConditionsCell(int Row, int Column, bool Edit);
    std::vector<int> selectedConditionRows() const;
    std::shared_ptr<class TVSTEditorLink> createConditionEditor(const QModelIndex& Index);
    void writeSettings();

    std::unique_ptr<mail::TMailRulesEditor> FEditor;
    std::vector<mail::TMailRuleData> FNoRules;
    std::array<QAction*, mail::kRulesCommandCount> FActions{};
    bool FSyncing = false;
};

// Registers TMailRulesForm as the window of the data module's
// "Mailer Message Rules...": made with the rules loaded anew (while no mail
// check runs), shown modally and freed by the data module.
void RegisterMailRulesWindow();
