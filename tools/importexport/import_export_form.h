// TImportExportForm, the "Import / Export" wizard: a header text over a
// stack of pages with Back, Next and "&Close". Every stage has a step
// number; ShowStep turns one into a page, a header, the targets of Back and
// Next and the page's lists (the step table of wizard_steps.h). The export
// page writes records to CSV and mail files (file_export.h); the import
// page reads CSV and vCard files, mail files (mail_file_import.h) and the
// older note product's files; the Outlook and Pocket PC roads say plainly
// that this program cannot travel them. The data module runs the window modally through the
// tool-window registry ("TImportExportForm"); windows that open it at a
// road's step go through Tdm::ShowImportExportAt.
#pragma once

#include "app/datamodule/import_export_wizard.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/mail/import/mail_file_import.h"
#include "tools/importexport/vcard_import.h"
#include "tools/importexport/wizard_rules.h"
#include "tools/importexport/wizard_steps.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QCheckBox;
class QPushButton;
class QDateEdit;
class QWidget;
class TNavigatorTree;
class Tdm;

class TImportExportForm : public TWinMagnetForm, public TImportExportWizard {
public:
    explicit TImportExportForm(Tdm& Module, QWidget* Owner = nullptr);
    ~TImportExportForm() override;

    // Shows the page of Step by the step table. A step the table does not
    // list only sets CurrentStep and disables Back and Next. A step of the
    // Outlook or device roads shows the start page and tells the user that
    // this system has no such road.
    void ShowStep(int Step) override;

    // The wizard's state.
    int CurrentStep = 0;
    int BackStep = -1;
    int NextStep = -1;
    int FolderKind = 0;

    // Rebuilds the format list for the current step and selects the first.
    void FillExportFormats();
    // The program-side trees by FolderKind.
    void FillFolderTree(TNavigatorTree* Tree);
    void FillImportFolderTree();
    void FillExportFolderTree();
    // The export page's Browse and Start.
    void BrowseExportFile();
    void StartExport();
    // Writes the kind's records of the chosen range as CSV into FileName;
    // the number of rows. The engine's and the file's errors reach the
    // caller.
    int ExportTableToCsv(int ItemType, const QString& FileName);
    // The range's appointments or tasks as an iCalendar file; their number.
    int ExportCalendarFile(const TExportKind& Kind, const QString& FileName);

    // The import page's Browse and Start.
    void BrowseImportFile();
    void StartImport();
    // Adds every card of FileName as a contact of FolderId; the number
    // added (LastImportSkipped: the cards skipped).
    int ImportVCardFile(const QString& FileName, int FolderId);
    // The mail files of the mail kind into FolderId: a single message
    // (True when stored), a folder file and a mailbox (the messages stored
    // and skipped); each stored message raises the folder's count.
    bool ImportEmlFile(int FolderId, const QString& FileName);
    TMailImportCount ImportDbxFile(int FolderId, const QString& FileName);
    TMailImportCount ImportMboxFile(int FolderId, const QString& FileName);
    // The older note product's data or book file as notebooks and notes
    // under FolderId, through the notes window's importer; True when the
    // whole file was read.
    bool ImportPlennickFile(const QString& FileName, int FolderId);
    // The records the last Start imported (-1 before any), and the cards
    // of a vCard file or the messages it skipped.
    int LastImportCount = -1;
    int LastImportSkipped = 0;
    // The last vCard import, for its report.
    TVCardImportResult LastVCardResult;
    // The result of the CSV dialog the last Start showed (0 none).
    int LastCsvResult = 0;
    // Runs the CSV dialog of a Start; tests and the probe answer it.
    std::function<int(class TImportCSVForm&)> CsvDialogRunner;

    // Focuses the format entry of Index (1-based); False when the list has
    // none.
    bool SelectExportFormat(int Index);
    // The records or messages the last Start wrote (-1 before any).
    int LastExportCount = -1;

    // The page now shown.
    TWizardPage CurrentPage() const;
    // The radio button of a choice page by its object name, or null.
    QRadioButton* ChoiceButton(const QString& Name) const;

    // ---- Controls (named as the pages name them).
    QLabel* HeaderLabel = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QAction* actBeginImport = nullptr;
    QAction* actBeginExport = nullptr;
    QAction* actBeginSyncOutlook = nullptr;
    QAction* actBeginSyncPPC = nullptr;
    QAction* actBack = nullptr;
    QAction* actNext = nullptr;
    QAction* actHelp = nullptr;
    QPushButton* bClose = nullptr;
    // Outlook and device pages.
    QTreeWidget* vstOutlook = nullptr;
    QTreeWidget* vstOutlookExport = nullptr;
    TNavigatorTree* vstDO = nullptr;
    TNavigatorTree* vstDOexport = nullptr;
    TNavigatorTree* vstPPC = nullptr;
    TNavigatorTree* vstPPCexport = nullptr;
    QWidget* PanelOutlookProgress = nullptr;
    QWidget* PanelOutlookExportProgress = nullptr;
    QWidget* Paneldates = nullptr;
    QDateEdit* dtFromExport = nullptr;
    QDateEdit* dtToExport = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* StartButtonExport = nullptr;
    // File import page.
    QLineEdit* edFile = nullptr;
    QToolButton* eb_ItemFolder = nullptr;
    QToolBar* SpTBXToolbar4 = nullptr;
    QToolButton* cbUserImportFile = nullptr;
    QProgressBar* ProgressBarImportFile = nullptr;
    QPushButton* velmButton2 = nullptr;
    QPushButton* velmButton3 = nullptr;
    // File export page.
    QLineEdit* edExportFile = nullptr;
    QPushButton* velmButton5 = nullptr;
    QToolButton* eb_ItemExportFolder = nullptr;
    QRadioButton* rbExportSpecificFolder = nullptr;
    QRadioButton* rbExportAllRecords = nullptr;
    QRadioButton* rbExportSelectedRecords = nullptr;
    QRadioButton* rbExportShownRecords = nullptr;
    QToolBar* SpTBXToolbar3 = nullptr;
    QToolButton* cbUser = nullptr;
    QTreeWidget* vstExportFormat = nullptr;
    QProgressBar* ProgressBarExport = nullptr;
    QPushButton* velmButton4 = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;

private:
    void buildPages();
    QWidget* buildBeginPage();
    QWidget* buildFinishedPage();
    QWidget* buildChoicePage(TChoicePage Page);
    QWidget* buildOutlookFolderPage(bool Export);
    QWidget* buildDevicePage(bool Export);
    QWidget* buildImportFilePage();
    QWidget* buildExportFilePage();
    void updateActions();
    void nextClicked();
    void prepare(const TStepEntry& Entry);
    void prepareExportPage();
    void prepareImportPage();
    void chooseFolder(QToolButton* Item, bool ExportPage);
    void setFolderItem(QToolButton* Item, int FolderId);
    void rebuildResourceMenu(QToolButton* Chooser);
    void presetResource(QToolButton* Chooser);
    void formatChosen();
    void unavailable(const QString& Text);
    void refreshSectionAfterImport(int Section);
    TMailImportProgress mailProgress(const QString& Label);
    void tellMailImported(const TMailImportCount& Count);
    void readSettings();
    void writeSettings();
    TListState listState(int Section, std::vector<int>* Selected, std::vector<int>* Shown) const;
    TChoicePage choicePageOf(TWizardPage Page) const;

    Tdm& FModule;
    std::vector<QRadioButton*> FChoiceButtons[4];
    std::unique_ptr<class TWizardTreeHandlers> FTreeHandlers;
    bool FSettingsWritten = false;
};

// Registers the wizard and the device window with the tool-window registry
// ("TImportExportForm", "TPocketPCInfoForm") for the data module dm.
void RegisterImportExportWindows();
