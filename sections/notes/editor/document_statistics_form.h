// TDocumentStatisticsForm: the modal "Document Statistics" window of "Word
// Count and Statistics". Its "Statistics" tab shows the counts and the four
// readability figures with their gauges, its "Word List" tab the distinct
// words with their counts, lengths and syllables, three filters and the copy
// commands. The figures come from TDocumentAnalysis (document_statistics.h);
// the analysis runs once, right after the window shows, with a progress bar
// that "&Close" stops.
//
// InstallDocumentStatistics gives the data module its
// Tdm::ShowDocumentStatistics. Main thread only.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "sections/notes/editor/document_statistics.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class RichView;
class SpellChecker;
class Tdm;

class TDocumentStatisticsForm : public TWinMagnetForm {
public:
    // Editor's document is counted; Spell marks misspelled words (none
    // when null).
    TDocumentStatisticsForm(RichView* Editor, SpellChecker* Spell, QWidget* Owner = nullptr);
    ~TDocumentStatisticsForm() override;

    // AnalyseDocument: every figure counted again, the labels, gauges and
    // word list filled. Runs by itself once the window shows.
    void AnalyseDocument();
    bool Analysed() const { return FAnalysed; }
    // The word list filled again from the word table by the filters and the
    // header's sort.
    void FillWordList();
    // A click on header Column: sorts by it, a second click flips the order.
    void SortByColumn(int Column);
    // "Cop&y" (AsLines false) and "Copy as &lines": the selected words on the
    // clipboard; the text put there (empty: nothing was).
    QString CopySelected(bool AsLines);

    const TDocumentFigures& Figures() const { return FAnalysis->Figures(); }
    // The value label beside a caption ("Total Word Count", ...).
    QString FigureText(const QString& Caption) const;
    // The rows the list shows now, in order.
    const std::vector<TWordEntry>& Rows() const { return FRows; }

    QTabWidget* Tabs = nullptr;
    QTreeWidget* vst = nullptr;
    QCheckBox *cbHideCommon = nullptr, *cbHideMisspelled = nullptr, *cbHideSingle = nullptr;
    QPushButton *btnCopy = nullptr, *btnCopyLines = nullptr, *btnSelectAll = nullptr, *btnClose = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QProgressBar *gaugeDensity = nullptr, *gaugeFog = nullptr, *gaugeGrade = nullptr, *gaugeEase = nullptr;
    QLabel* lblUnlisted = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void reject() override;

private:
    void buildStatisticsTab(QWidget* Page);
    void buildWordListTab(QWidget* Page);
    void showFigures();

    RichView* FEditor = nullptr;
    std::unique_ptr<TDocumentAnalysis> FAnalysis;
    TCommonWords FCommon;
    std::vector<TWordEntry> FEntries, FRows;
    std::map<QString, QLabel*> FValueLabels;
    TWordColumn FSortColumn = TWordColumn::Count;
    bool FDescending = true;
    bool FStarted = false, FRunning = false, FStopped = false, FAnalysed = false;
};

// Tdm::ShowDocumentStatistics for Module: the window on an editor with the
// module's spell checker, shown modally and freed.
void InstallDocumentStatistics(Tdm& Module);
