// TChooseFolderForm: the modal "Choose an item" dialog with which the
// program lets the user pick a folder, a document or one record of any
// section: the section buttons the user's rights allow, the section's
// folder tree (a month navigator for appointments), the records of the
// selected folder, a preview and a quick find. Callers create it, set the
// public fields they need, run it and read the choice; LockToSection fixes
// it to one section, and address mode lists contacts with check boxes whose
// addresses CollectCheckedAddresses gives back. Its state is kept in
// section "ChooseFolderForm" of the settings file.
#pragma once

#include "app/navigator/navigator_handlers.h"
#include "foundation/forms/win_magnet_form.h"
#include "app/choosers/chooser_tables.h"

#include <QDate>

#include <array>
#include <memory>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class RichView;
class Tdm;
class TChooseFolderHost;
class TNavigatorTree;
class TNavNode;
struct TChooserRow;

class TChooseFolderForm : public TWinMagnetForm, public TNavigatorHandlers {
public:
    // The dialog's parent is the window active now.
    explicit TChooseFolderForm(Tdm& Module);
    ~TChooseFolderForm() override;

    // ---- What callers set and read.
    int SectionCode = 0;
    int SelectedId = -1;
    int SelectedType = -1;
    QString SelectedName;
    int SelectedImageIndex = -1;
    std::array<int, kChooserSlotCount> LastFolderIds;
    bool AllowAppointments = false, AllowContacts = false, AllowJournals = false, AllowMindscape = false,
         AllowScribe = false, AllowTasks = false, AllowPlanners = false, AllowZire = false, AllowMailer = false,
         AllowResources = false, AllowFinance = false;
    bool NetworkNameMode = false;
    bool AddressMode = false;
    bool AllowEmptySelection = false;
    // The recipients' address list text, read and written in address mode.
    QString Addresses;

    // Hides the section buttons and shows the section of Code.
    void LockToSection(int Code);
    // The chosen node's internal link; empty when its kind has none or its
    // row is gone.
    void GetSelectedLink(QString& Link);
    // Addresses := the recipients of the original text the dialog did not
    // list, then the addresses of the checked rows in list order.
    void CollectCheckedAddresses();
    // Sets the heading above the instruction ("Item Linking" at first).
    void SetHeading(const QString& Text);
    // Selects the section of Code as its button does.
    void ChooseSection(int Code);
    // Runs the quick find (First from the first node, else after the focused
    // one); False (after the message) when nothing matched.
    bool FindNode(bool First);

    // ---- The controls, by their form names.
    QLabel* lbHeading;
    QLabel* lbHeader;
    QToolBar* SectionBar;
    std::array<QToolButton*, kChooserSectionCount> SectionButtons;
    QStackedWidget* TreeStack;
    TNavigatorTree* vst;
    QCalendarWidget* DateNavigator;
    QSplitter* S1;  // tree | list and preview
    QSplitter* S2;  // list over preview
    QTreeWidget* vstListView;
    QWidget* PreviewPanel;
    QToolBar* PreviewBar;
    QAction* TBXItem8;  // "Preview Text Only"
    QAction* TBXItem9;  // "Formatted Preview"
    QPlainTextEdit* MemoPreview;
    RichView* Preview;
    QComboBox* cbSearchIn;
    QComboBox* cbOperator;
    QLineEdit* edSearchTerm;
    QPushButton* btnFindFirst;
    QPushButton* btnFindNext;
    QPushButton* ButtonHelp;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // TNavigatorHandlers for the folder tree (painting goes to the module's).
    void vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeGetText(TNavigatorTree* Tree, TNavNode* Node, bool Static, QString& Text) override;
    void vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected, QFont& Font,
                                  QColor& Color) override;
    int vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font) override;
    int vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind) override;
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                        const QRect& CellRect) override;
    int vstPlannersTreeCompareNodes(TNavigatorTree* Tree, const TNavNode* A, const TNavNode* B) override;
    void vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeChange(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeEditing(TNavigatorTree* Tree, TNavNode* Node, bool& Allowed) override;
    void vstPlannersTreeNewText(TNavigatorTree* Tree, TNavNode* Node, const QString& NewText) override;

protected:
    // Every way of closing writes the settings.
    void done(int Result) override;
    // The stored splitter sizes need the window's laid-out size.
    void showEvent(QShowEvent* Event) override;

private:
    bool* allowFlag(int Code);
    void ShowSectionTree();
    void UpdateSectionButtons();
    void FillSearchFields();
    void updateFindControls();
    bool findInTree(bool First, const QString& Term, int Operator);
    bool findInList(bool First, const QString& Term, int Operator);
    void FillItemList(int NodeType, int NodeId);
    void addListRow(const TChooserRow& Row);
    void clearList(bool Hide);
    void showList();
    void vstListViewChange();
    void ShowDocumentPreview(int Type, int Id);
    void clearPreview(bool Hide);
    void setPreviewMode(bool TextOnly);
    void DateNavigatorPeriodChanged();
    void DateNavigatorSelectionChanged();
    void markAppointmentDays();
    bool qualifies(const class TSchedulerEvent& Event) const;
    void clearSelection();
    void LoadSettings();
    void SaveSettings();
    void ApplySplitterSizes();

    Tdm& FModule;
    std::unique_ptr<TChooseFolderHost> FHost;
    QStringList FListedAddresses;  // of every contact row listed in address mode
    QDate FRangeStart, FRangeEnd;   // the navigator's selected days
    // The splitters as stored: a collapsed panel keeps its stored size
    // (-1: none stored) for when it is opened again.
    bool FTreeShrunken = false, FListShrunken = false;
    int FTreeWidth = -1, FListHeight = -1;
    bool FSplittersApplied = false, FListSizeApplied = false;
};
