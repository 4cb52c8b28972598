// The "Document Statistics" window; see document_statistics_form.h.
#include "sections/notes/editor/document_statistics_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_spelling.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/view/rich_view.h"
#include "platform/spelling/spell_checker.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDensityHint =
    "Measure of the proportion of content (lexical) words over the total words.\r\n"
    "Texts with a lower density are more easily understood.";

// The figures in the order the tab shows them.
const char* const kFigureCaptions[] = {
    "Total Word Count", "Total Unique Words", "Number of Sentences", "Avg Words per Sentence",
    "Lexical Density", "Gunning-Fog Index", "Paragraphs", "Characters", "Chars (no space)", "Hyperlinks",
    "Images", "Horizontal Lines", "Annotations", "Other Objects", "Flesch-Kincaid grade level",
    "Flesch Reading Ease",
};

// A gauge takes the truncated figure, kept inside its range.
void setGauge(QProgressBar* Gauge, double Value)
{
    // 59.635 shows as 59. The range is applied while the value is still a double, because
    // converting one that does not fit an int is undefined. It is needed at all because
    // QProgressBar ignores a value outside its range and would keep the old one: a grade of -15.59
    // must show as 0.
    const double truncated = std::trunc(Value);
    Gauge->setValue(int(std::clamp(truncated, double(Gauge->minimum()), double(Gauge->maximum()))));
}

}  // namespace

TDocumentStatisticsForm::TDocumentStatisticsForm(RichView* Editor, SpellChecker* Spell, QWidget* Owner)
    : TWinMagnetForm(Owner), FEditor(Editor), FAnalysis(std::make_unique<TDocumentAnalysis>())
{
    setObjectName(QStringLiteral("DocumentStatisticsForm"));
    setWindowTitle(QStringLiteral("Document Statistics"));
    setModal(true);
    // The checker and the common words must be in place before buildWordListTab, which disables
    // the filters that have nothing to work with.
    FAnalysis->Spelling = Spell;
    FCommon.Load(TCommonWords::DefaultFileName());

    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    auto* statistics = new QWidget(Tabs);
    auto* words = new QWidget(Tabs);
    Tabs->addTab(statistics, QStringLiteral("Statistics"));
    Tabs->addTab(words, QStringLiteral("Word List"));
    buildStatisticsTab(statistics);
    buildWordListTab(words);
    layout->addWidget(Tabs);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // reject is virtual, so the button reaches this class's own version and closing during a scan
    // only asks the scan to stop.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Enter closes the window; the list's buttons act only when pressed.
    btnClose->setDefault(true);
    // Push buttons in a dialog are auto-default, so a focused one would take Enter from Close. The
    // three buttons exist only once buildWordListTab has run.
    for (QPushButton* button : {btnCopy, btnCopyLines, btnSelectAll})
        button->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar, 1);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    resize(560, 460);
}

TDocumentStatisticsForm::~TDocumentStatisticsForm() = default;

void TDocumentStatisticsForm::buildStatisticsTab(QWidget* Page)
{
    auto* grid = new QGridLayout(Page);
    int row = 0;
    for (const char* caption : kFigureCaptions) {
        const QString text = QString::fromLatin1(caption);
        auto* name = new QLabel(text, Page);
        auto* value = new QLabel(Page);
        // The object name is the caption's letters alone: "Chars (no space)" becomes
        // "lblCharsnospace".
        value->setObjectName(QStringLiteral("lbl") + QString(text).remove(QRegularExpression(QStringLiteral("[^A-Za-z]"))));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (text == QLatin1String("Lexical Density")) {
            name->setToolTip(QString::fromLatin1(kDensityHint));
            value->setToolTip(QString::fromLatin1(kDensityHint));
        }
        grid->addWidget(name, row, 0);
        grid->addWidget(value, row, 1);
        // The caption is the key by which showFigures and FigureText find the label again, so its
        // text must be the same in all three places.
        FValueLabels[text] = value;
        ++row;
    }
    // Each row points to the member that receives the new gauge and gives the gauge's maximum.
    // setGauge later reads that range back from the gauge, so a limit is changed only here.
    const struct {
        QProgressBar** gauge;
        const char* name;
        const char* caption;
        int maximum;
    } gauges[] = {{&gaugeDensity, "gaugeDensity", "Lexical Density", 100},
                  {&gaugeFog, "gaugeFog", "Gunning-Fog Index", 22},
                  {&gaugeGrade, "gaugeGrade", "Flesch-Kincaid grade level", 12},
                  {&gaugeEase, "gaugeEase", "Flesch Reading Ease", 100}};
    int gaugeRow = 0;
    for (const auto& gauge : gauges) {
        *gauge.gauge = new QProgressBar(Page);
        (*gauge.gauge)->setObjectName(QString::fromLatin1(gauge.name));
        (*gauge.gauge)->setRange(0, gauge.maximum);
        (*gauge.gauge)->setFormat(QStringLiteral("%v"));
        (*gauge.gauge)->setValue(0);
        // A caption and its bar take two grid rows, so the four gauges fill rows 0 to 7 of the
        // third column, beside the figures.
        grid->addWidget(new QLabel(QString::fromLatin1(gauge.caption), Page), gaugeRow * 2, 2);
        grid->addWidget(*gauge.gauge, gaugeRow * 2 + 1, 2);
        ++gaugeRow;
    }
    grid->setColumnStretch(2, 1);
    // After the loop row is the first unused row. Giving it the stretch keeps the figures together
    // at the top when the window grows.
    grid->setRowStretch(row, 1);
}

void TDocumentStatisticsForm::buildWordListTab(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    vst = new QTreeWidget(Page);
    vst->setObjectName(QStringLiteral("vst"));
    vst->setRootIsDecorated(false);
    vst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vst->setHeaderLabels({QStringLiteral("Word"), QStringLiteral("Count"), QStringLiteral("Word Length"),
                          QStringLiteral("Syllables")});
    const int widths[] = {225, 100, 75, 70};
    for (int column = 0; column < 4; ++column)
        vst->setColumnWidth(column, widths[column]);
    for (int column = 1; column < 4; ++column)
        vst->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // The header only takes clicks and shows an arrow; the widget's own sorting stays off.
    // WordListRows puts the rows in order, and CopySelected needs item n to be FRows[n], which a
    // sort inside the widget would break.
    vst->header()->setSectionsClickable(true);
    vst->header()->setSortIndicatorShown(true);
    vst->header()->setSortIndicator(int(FSortColumn), Qt::DescendingOrder);
    connect(vst->header(), &QHeaderView::sectionClicked, this, [this](int Column) { SortByColumn(Column); });
    layout->addWidget(vst, 1);

    lblUnlisted = new QLabel(Page);
    lblUnlisted->setObjectName(QStringLiteral("lblUnlisted"));
    // Stays hidden until showFigures finds words too long for the list.
    lblUnlisted->hide();
    layout->addWidget(lblUnlisted);

    cbHideCommon = new QCheckBox(QStringLiteral("&Hide Common Words eg: the, it, is"), Page);
    cbHideMisspelled = new QCheckBox(QStringLiteral("H&ide Misspelled Words"), Page);
    cbHideSingle = new QCheckBox(QStringLiteral("Hid&e Single Syllables"), Page);
    cbHideCommon->setObjectName(QStringLiteral("cbHideCommon"));
    cbHideMisspelled->setObjectName(QStringLiteral("cbHideMisspelled"));
    cbHideSingle->setObjectName(QStringLiteral("cbHideSingle"));
    if (FCommon.IsEmpty()) {
        // Without the list the filter has nothing to hide: say so.
        cbHideCommon->setEnabled(false);
        cbHideCommon->setToolTip(QStringLiteral("The list of common words (%1) is missing.")
                                     .arg(TCommonWords::DefaultFileName()));
    }
    // The pointer is tested first, since the window can be made without a checker. A checker
    // without an open dictionary disables the box as well.
    if (!FAnalysis->Spelling || !FAnalysis->Spelling->isOpen()) {
        cbHideMisspelled->setEnabled(false);
        cbHideMisspelled->setToolTip(QStringLiteral("No spelling dictionary is available."));
    }
    auto* filters = new QHBoxLayout;
    for (QCheckBox* box : {cbHideCommon, cbHideMisspelled, cbHideSingle}) {
        filters->addWidget(box);
        // A change of filter rebuilds the rows from FEntries; the document is not scanned again.
        connect(box, &QCheckBox::toggled, this, [this] { FillWordList(); });
    }
    filters->addStretch();
    layout->addLayout(filters);

    btnCopy = new QPushButton(QStringLiteral("Cop&y"), Page);
    btnCopy->setProperty("tag", 0);
    btnCopyLines = new QPushButton(QStringLiteral("Copy as &lines"), Page);
    btnCopyLines->setProperty("tag", 1);
    btnSelectAll = new QPushButton(QStringLiteral("Select &All"), Page);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopyLines->setObjectName(QStringLiteral("btnCopyLines"));
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopySelected(false); });
    connect(btnCopyLines, &QPushButton::clicked, this, [this] { CopySelected(true); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { vst->selectAll(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnCopyLines);
    buttons->addWidget(btnSelectAll);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void TDocumentStatisticsForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // A window gets a show event each time it is shown again; only the first one starts the
    // analysis.
    if (FStarted)
        return;
    FStarted = true;
    // The window paints first, then the analysis runs.
    QTimer::singleShot(0, this, [this] {
        // Paints at once, because the scan that follows keeps the event loop busy.
        repaint();
        // AnalyseDocument may already have been called directly before the timer fired; the work
        // is then not done twice.
        if (!FAnalysed)
            AnalyseDocument();
    });
}

void TDocumentStatisticsForm::reject()
{
    // Close during the scan stops it; the window goes once the scan returned.
    if (FRunning) {
        // The Progress callback returns False once this is set, AnalyseText leaves its loop, and
        // AnalyseDocument closes the window at its end. Closing right here would end the dialog
        // while the scan below on the stack still uses it.
        FStopped = true;
        return;
    }
    TWinMagnetForm::reject();
}

void TDocumentStatisticsForm::AnalyseDocument()
{
    // The callback runs the event loop during the scan, so a second call could arrive before the
    // first has finished.
    if (FRunning)
        return;
    FRunning = true;
    FStopped = false;
    // Without an editor nothing is scanned, and the steps below show zero figures and an empty
    // list.
    if (FEditor) {
        FAnalysis->Progress = [this](int Position, int Length) {
            if (!ProgressBar->isVisible()) {
                // The bar counts in hundreds of characters: a text of 25,000 gives a range of 0 to
                // 250 and stops at 100 and 200. The first call comes at position 10,000, so a
                // shorter text never shows the bar. The lower bound of 1 avoids the range 0 to 0,
                // which Qt draws as a busy indicator.
                ProgressBar->setRange(0, std::max(1, Length / 100));
                ProgressBar->show();
            }
            ProgressBar->setValue(Position / 100);
            // Lets the bar repaint and a click on Close arrive; reject then sets FStopped, which
            // the next line returns.
            QApplication::processEvents();
            return !FStopped;
        };
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            FAnalysis->Analyse(FEditor->document());
        } catch (const std::exception& error) {
            // The word table failed: the figures counted so far stay.
            QApplication::restoreOverrideCursor();
            // Qt keeps override cursors on a stack. The wait cursor is taken off so that the
            // message has the normal one, then put back, so that the single restore after the try
            // block fits both paths.
            DynaMessOK(mkError, QString::fromUtf8(error.what()));
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        QApplication::restoreOverrideCursor();
        // The callback belongs to this run and captures the window, so it is not left behind in
        // the analysis.
        FAnalysis->Progress = {};
    }
    ProgressBar->hide();
    // The caption is empty when no document was analysed, and the plain title stays.
    setWindowTitle(FAnalysis->StylesCaption().isEmpty() ? QStringLiteral("Document Statistics")
                                                        : FAnalysis->StylesCaption());
    // FillWordList works from this copy, so it must be filled before that call, and later sorting
    // and filtering need no table access.
    FEntries = FAnalysis->Entries();
    showFigures();
    FillWordList();
    FRunning = false;
    FAnalysed = true;
    // The request to close was held back by reject while the scan ran and is carried out now that
    // FRunning is off.
    if (FStopped)
        TWinMagnetForm::reject();
}

void TDocumentStatisticsForm::showFigures()
{
    const TDocumentFigures& figures = FAnalysis->Figures();
    const std::pair<const char*, QString> texts[] = {
        {"Total Word Count", CountLabelText(figures.Words)},
        {"Total Unique Words", CountLabelText(figures.UniqueWords)},
        {"Number of Sentences", CountLabelText(figures.Sentences)},
        {"Avg Words per Sentence", RealLabelText(figures.WordsPerSentence)},
        {"Lexical Density", PercentLabelText(figures.LexicalDensity)},
        {"Gunning-Fog Index", RealLabelText(figures.FogIndex)},
        {"Paragraphs", CountLabelText(figures.Paragraphs)},
        {"Characters", CountLabelText(figures.Characters)},
        {"Chars (no space)", CountLabelText(figures.NonSpaceCharacters)},
        {"Hyperlinks", CountLabelText(figures.Hyperlinks)},
        {"Images", CountLabelText(figures.Images)},
        {"Horizontal Lines", CountLabelText(figures.HorizontalLines)},
        {"Annotations", CountLabelText(figures.Annotations)},
        {"Other Objects", CountLabelText(figures.OtherObjects)},
        {"Flesch-Kincaid grade level", RealLabelText(figures.KincaidGrade)},
        {"Flesch Reading Ease", RealLabelText(figures.ReadingEase)},
    };
    // The captions must match kFigureCaptions letter for letter: an unknown one would make
    // operator[] add a null label, and setText would be called on it.
    for (const auto& [caption, text] : texts)
        FValueLabels[QString::fromLatin1(caption)]->setText(text);
    setGauge(gaugeDensity, figures.LexicalDensity);
    setGauge(gaugeFog, figures.FogIndex);
    setGauge(gaugeGrade, figures.KincaidGrade);
    setGauge(gaugeEase, figures.ReadingEase);
    // Without this note the word list would seem to disagree with the total word count. The label
    // is hidden again when a later analysis finds no such words.
    if (figures.UnlistedLongWords > 0) {
        lblUnlisted->setText(QStringLiteral("%1 words longer than %2 characters are counted but not listed.")
                                 .arg(figures.UnlistedLongWords)
                                 .arg(kLongestListedWord));
        lblUnlisted->show();
    } else {
        lblUnlisted->hide();
    }
}

QString TDocumentStatisticsForm::FigureText(const QString& Caption) const
{
    // Uses find, since operator[] would add an entry and is not allowed on a const map. An unknown
    // caption gives an empty text.
    const auto found = FValueLabels.find(Caption);
    return found == FValueLabels.end() ? QString() : found->second->text();
}

void TDocumentStatisticsForm::FillWordList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TWordFilter filter;
    filter.HideCommon = cbHideCommon->isChecked();
    filter.HideMisspelled = cbHideMisspelled->isChecked();
    filter.HideSingleSyllables = cbHideSingle->isChecked();
    // Item n of the tree is made from FRows[n]; CopySelected relies on the two staying in step.
    FRows = WordListRows(FEntries, filter, FCommon, FSortColumn, FDescending);
    // The total of the whole document, not of the rows shown, so a word's percentage does not
    // change with the filters.
    const int totalWords = FAnalysis->Figures().Words;
    // Keeps the tree from repainting while it is emptied and filled. clear deletes the old items,
    // so the selection is lost with each refill.
    vst->setUpdatesEnabled(false);
    vst->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(FRows.size()));
    for (const TWordEntry& row : FRows) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < 4; ++column) {
            // The cast relies on TWordColumn's values 0 to 3 being the order of the header's
            // labels.
            item->setText(column, WordCellText(row, TWordColumn(column), totalWords));
            if (column > 0)
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            // Misspelled words in blue, else common words in red (the
            // selection's own colours win while a row is selected).
            if (row.Misspelled)
                item->setForeground(column, QColor(Qt::blue));
            else if (FCommon.Contains(row.Word))
                item->setForeground(column, QColor(Qt::red));
        }
        items << item;
    }
    // Adding all items in one call spares the tree an update for each row; the tree owns them from
    // here on.
    vst->addTopLevelItems(items);
    vst->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TDocumentStatisticsForm::SortByColumn(int Column)
{
    // Only 0 to 3 are values of TWordColumn, which the casts below need.
    if (Column < 0 || Column > 3)
        return;
    // The same column again turns the order round; another column starts ascending. Two clicks on
    // Count after sorting by Word thus put the most frequent words on top.
    if (TWordColumn(Column) == FSortColumn) {
        FDescending = !FDescending;
    } else {
        FSortColumn = TWordColumn(Column);
        FDescending = false;
    }
    // Set explicitly so that the arrow shows FDescending, whatever state the header's own handling
    // of the click left it in.
    vst->header()->setSortIndicator(Column, FDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    FillWordList();
}

QString TDocumentStatisticsForm::CopySelected(bool AsLines)
{
    std::vector<TWordEntry> selected;
    // Walks the rows from top to bottom, so the words are copied in the order shown and not in the
    // order they were selected. The size test keeps the index inside FRows.
    for (int index = 0; index < vst->topLevelItemCount(); ++index)
        if (vst->topLevelItem(index)->isSelected() && size_t(index) < FRows.size())
            selected.push_back(FRows[size_t(index)]);
    const QString text = JoinWords(selected, AsLines);
    // With nothing selected the clipboard keeps what it held.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
    return text;
}

void InstallDocumentStatistics(Tdm& Module)
{
    // The outlet captures Module by reference and is stored in Module itself, so the module must
    // stay where it is while the outlet can be called.
    Module.ShowDocumentStatisticsOutlet = [&Module](RichView* Editor) {
        // Declared outside the try so that exec runs after it: only a failure to build the window
        // is reported as one. The window is destroyed when the outlet returns.
        std::unique_ptr<TDocumentStatisticsForm> form;
        try {
            form = std::make_unique<TDocumentStatisticsForm>(Editor, &DmSpelling(Module).rvSpell(),
                                                             QApplication::activeWindow());
        } catch (const std::exception& error) {
            // The engine could not give the window its word table.
            DynaMessOK(mkError, QString::fromUtf8(error.what()));
            return;
        }
        form->exec();
    };
}
