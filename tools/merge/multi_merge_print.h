// TMultiMergePrint ("Print Address Labels and Letters"): prints one copy of
// a template document per contact, the template's fields replaced by the
// contact's data (merge_fields.h, merge_values.h). The template is a
// single-note document the user writes in the single-note window. The
// window shows a live preview of the template merged with the contact the
// Contacts table stands on, sets margins, orientation, paper size and
// source, chooses the contacts (merge_range.h) and builds the merged
// document in the print preview, one copy per page, to preview or print.
//
// Two tabs, "&Address Labels" and "&Letters and Documents", keep settings
// of their own (merge_settings.h); an address label is a template the size
// of one label, printed one label per page on label paper.
//
// The contacts window's "Address Labels and Letters" makes the window
// through the tool window registry under "TMultiMergePrint"; it is modeless,
// one at a time, and frees itself when closed. Its placement lives in
// section "MultiMergePrint" of the settings file.
#pragma once

#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/print/rich_print.h"
#include "tools/merge/merge_settings.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QToolBar;
class Tdm;
class TvelmRVPrintPreview;

class TMultiMergePrint : public QWidget {
public:
    // SettingsFile holds section "MultiMergePrint" and the tabs' sections.
    TMultiMergePrint(Tdm& Module, const QString& SettingsFile);
    // A window still open when it goes keeps its settings as a closed one
    // does.
    ~TMultiMergePrint() override;

    // ---- Operations.
    // False for an empty name, a missing file or one that does not load as
    // a note document (the sample then stays empty and the template
    // unchanged); otherwise the sample is the file merged with the current
    // contact (MergeSample) and FileName is the template.
    bool LoadTemplate(const QString& FileName);
    // With the main database connected: the sample merged with the
    // Contacts table's current row, normalised.
    void MergeSample();
    // The margins of the spin edits onto RVPrint1, the sample paginated,
    // the preview's first page, UpdateStatus.
    void ApplyLayout();
    // The printer's paper sizes and sources into the lists (its current ones
    // chosen) and its orientation onto the radio buttons.
    void FillPrinterLists();
    // The chosen orientation, paper and source onto the printer, then
    // ApplyLayout.
    void ApplyPaper();
    // Zoom and page label, the template button's caption and hint, and the
    // commands that depend on the template and the page.
    void UpdateStatus();
    // "Print Preview..." (False) and "Print..." (True) after their checks:
    // the merged copies of the chosen contacts in the print preview, shown
    // or printed. Answers how many copies were built (0 after a message;
    // margins that leave less than 5 mm of the paper either way get one).
    int PrintMerged(bool Print);
    // The two buttons as the user presses them: first the printer check.
    void PrintPreviewClick();
    void PrintClick();
    // "Choose": the open dialog of note documents, then LoadTemplate and
    // ApplyLayout.
    void ChooseClick();
    // The contacts the chosen range takes, or an empty list after telling
    // the user why there are none.
    std::vector<int> ChosenContactIds();

    // The tab's settings to and from the controls and the settings file.
    void LoadTabSettings();
    void SaveTabSettings();
    int CurrentTab() const { return FTab; }
    void SetCurrentTab(int Tab);
    TMergeRange Range() const;
    void SetRange(TMergeRange Range);
    PrintMargins Margins() const;
    const QString& TemplateFile() const { return FTemplateFile; }
    // The sample as merged (arve) and the pages of it.
    const RichDocument& Sample() const { return arve; }
    RichPrint RVPrint1;

    // ---- Controls.
    QTabBar* RecordTabs;
    TvelmRVPrintPreview* rvpp;
    QPushButton *btnChoose, *btnNewZtNote, *btnRefresh, *btnEdit, *btnFilesExplorer, *cbFileName;
    QSpinBox *seLeftMargin, *seRightMargin, *seTopMargin, *seBottomMargin;
    QRadioButton *rbPortrait, *rbLandscape;
    QComboBox *cmbSize, *cmbSource;
    QRadioButton *rbInFolder, *rbOnlySelected, *rbAllContacts, *rbUseQuery;
    QPushButton* btnSearch;
    QToolBar* PreviewToolbar;
    QMenu* PreviewMenu;
    QAction *actFirst, *actLast, *actPrevious, *actNext, *actZoomIn, *actZoomOut, *act100, *actBestFit;
    QLabel* SpTBXLabelItem1;
    QPushButton *btnHelp, *btnClose, *btnPrintPreview, *btnPrint, *btnPrinterSettings;
    QLabel* StatusBarCaption;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void makeWindow();
    void makePreviewCommands();
    void tabChanged(int Tab);
    void zoomBy(int Step);
    // The tab's values as the controls show them.
    TMergeTabSettings tabSettings() const;
    void readPlacement();
    void writePlacement();

    Tdm& FModule;
    QString FSettingsFile;
    int FTab = 0;
    QString FTemplateFile;  // the template loaded last
    QString FOpenFilename;  // the tab's stored template
    RichDocument arve;      // the sample shown
    QHBoxLayout* PreviewBar = nullptr;  // the toolbar and the zoom and page label
    bool FShownOnce = false;
    bool FSaved = false;  // written by the close
    bool FLoading = false;
};

// Registers the window under "TMultiMergePrint" with the tool window
// registry, on the program's settings file.
void RegisterMultiMergePrint();
