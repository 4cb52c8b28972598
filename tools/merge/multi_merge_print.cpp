// The mail-merge window of multi_merge_print.h.
#include "tools/merge/multi_merge_print.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db_table.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richwrappers/rv_print_preview.h"
#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/native/rich_native.h"
#include "tools/importexport/record_scope.h"
#include "tools/importexport/wizard_rules.h"
#include "tools/merge/merge_fields.h"
#include "tools/merge/merge_range.h"
#include "tools/merge/merge_values.h"
#include "app/printing/print_prev.h"
#include "app/printing/window_placement.h"
#include "tools/search/search_rows.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Builds the mail-merge window, shows a sample of the template and makes the merged copies.
// LoadTemplate reads a note into arve and fills it from the current contact, ApplyLayout has
// RVPrint1 break it into pages, and rvpp shows them. Paper and orientation live on the module's
// printer, the other choices in the controls, saved per tab under FTab. FLoading holds back the
// layout handlers while code sets controls. On first show the printer lists come first, then the
// settings, then the template. PrintMerged does not use arve but merges the file afresh for each
// contact.
const QString kWindowSection = QStringLiteral("MultiMergePrint");
const QString kNoPrinter = QStringLiteral(
    "A default printer must be defined first. Please consult the Windows help on setting up a default printer.");
constexpr int kMaxMarginMM = 200;
// Margins that leave less than this of the paper (millimetres, either way)
// would set each word on a page of its own: nothing is printed then.
constexpr double kLeastPrintableMM = 5;
constexpr int kContactsSection = 2;
constexpr int kContactItemType = 602;

QString paperSourceName(QPrinter::PaperSource Source)
{
    switch (Source) {
    case QPrinter::OnlyOne: return QStringLiteral("Only One");
    case QPrinter::Lower: return QStringLiteral("Lower Tray");
    case QPrinter::Middle: return QStringLiteral("Middle Tray");
    case QPrinter::Manual: return QStringLiteral("Manual Feed");
    case QPrinter::Envelope: return QStringLiteral("Envelope");
    case QPrinter::EnvelopeManual: return QStringLiteral("Envelope, Manual Feed");
    case QPrinter::Auto: return QStringLiteral("Automatically Select");
    case QPrinter::Tractor: return QStringLiteral("Tractor Feed");
    case QPrinter::SmallFormat: return QStringLiteral("Small Format");
    case QPrinter::LargeFormat: return QStringLiteral("Large Format");
    case QPrinter::LargeCapacity: return QStringLiteral("Large Capacity");
    case QPrinter::Cassette: return QStringLiteral("Cassette");
    case QPrinter::FormSource: return QStringLiteral("Form Source");
    // Upper has no case of its own and takes its label here, as does any source not listed above.
    default: return QStringLiteral("Upper Tray");
    }
}

// The paper sizes the printer offers; every size Qt knows for the PDF
// output, which takes any.
QList<QPageSize> offeredPageSizes(const QPrinter& Printer)
{
    if (Printer.outputFormat() == QPrinter::NativeFormat) {
        const QPrinterInfo info(Printer);
        // A printer that is unknown or reports no sizes falls through to the full list, so the
        // paper list is not left empty.
        if (!info.isNull() && !info.supportedPageSizes().isEmpty())
            return info.supportedPageSizes();
    }
    QList<QPageSize> sizes;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
        if (id != int(QPageSize::Custom))
            sizes << QPageSize(QPageSize::PageSizeId(id));
    return sizes;
}

QSpinBox* marginEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QSpinBox(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    // The spin box clamps what it is given, so a stored margin of 250 shows, and is later saved,
    // as 200.
    edit->setRange(0, kMaxMarginMM);
    edit->setSuffix(QStringLiteral(" mm"));
    return edit;
}

QPushButton* button(QWidget* Parent, const char* Name, const QString& Caption, const QString& Hint = {})
{
    auto* result = new QPushButton(Caption, Parent);
    result->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty())
        result->setToolTip(Hint);
    return result;
}

QRadioButton* radio(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* result = new QRadioButton(Caption, Parent);
    result->setObjectName(QString::fromLatin1(Name));
    return result;
}

}  // namespace

TMultiMergePrint::TMultiMergePrint(Tdm& Module, const QString& SettingsFile)
    : QWidget(nullptr, Qt::Window), FModule(Module), FSettingsFile(SettingsFile)
{
    setObjectName(QStringLiteral("TMultiMergePrint"));
    // The window deletes itself when closed, so it has to be created with new, and a pointer to it
    // is not valid after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print Address Labels and Letters"));
    makeWindow();
    makePreviewCommands();
    // PrintMerged lends this same handler to its preview, so the progress of the real copies also
    // appears in this window's status line.
    RVPrint1.onProgress = [this](PrintStage Stage, int Page) {
        StatusBarCaption->setText(printProgressText(Stage, Page));
    };
    rvpp->setPrint(&RVPrint1);
    rvpp->onPageChanged = [this] { UpdateStatus(); };
    // The filter sits on the application because tooltip events go to the single child widgets,
    // not to the window; the destructor takes it off again.
    qApp->installEventFilter(this);
    readPlacement();
    UpdateStatus();
}

TMultiMergePrint::~TMultiMergePrint()
{
    // A window still open when the program ends keeps its choices as a
    // closed one does.
    if (FShownOnce && !FSaved) {
        writePlacement();
        // No exception may leave a destructor, and a dialog has no place while the program ends,
        // so a failure only goes to the log.
        try {
            SaveMergeTabSettings(FSettingsFile, FTab, tabSettings());
        } catch (const std::exception& error) {
            qWarning("The settings of the labels and letters were not written: %s", error.what());
        }
    }
    qApp->removeEventFilter(this);
    // rvpp is a child widget, deleted by QWidget's destructor after RVPrint1 is gone; without this
    // it would keep a pointer to a destroyed object in between.
    rvpp->setPrint(nullptr);
    RVPrint1.onProgress = nullptr;
}

// Creates the controls from top to bottom and connects them at the end. The fields filled here are
// used unchecked by the other methods, and PreviewBar is kept because makePreviewCommands adds the
// zoom label to it.
void TMultiMergePrint::makeWindow()
{
    resize(1100, 700);
    auto* outer = new QVBoxLayout(this);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    auto* headerLayout = new QVBoxLayout(header);
    auto* title = new QLabel(QStringLiteral("Multi-Printing Address Labels and Letters"), header);
    title->setObjectName(QStringLiteral("HeaderTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    auto* text = new QLabel(QStringLiteral("Select Address Labels or Letters and Documents to print multiple documents "
                                           "based on data from your selected records in the database."),
                            header);
    text->setObjectName(QStringLiteral("HeaderText"));
    text->setWordWrap(true);
    headerLayout->addWidget(title);
    headerLayout->addWidget(text);
    outer->addWidget(header);

    RecordTabs = new QTabBar(this);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->addTab(QStringLiteral("&Address Labels"));
    RecordTabs->addTab(QStringLiteral("&Letters and Documents"));
    outer->addWidget(RecordTabs);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left);

    auto* templateGroup = new QGroupBox(QStringLiteral(" Select a Template File "), this);
    templateGroup->setObjectName(QStringLiteral("gbTemplate"));
    auto* templateLayout = new QGridLayout(templateGroup);
    btnChoose = button(templateGroup, "btnChoose", QStringLiteral("Choose"),
                       QStringLiteral("Choose and Open an existing Template"));
    btnNewZtNote = button(templateGroup, "btnNewZtNote", QStringLiteral("Create New ZtNote"));
    btnRefresh = button(templateGroup, "btnRefresh", QStringLiteral("Refresh"), QStringLiteral("Reload the Selected Template"));
    btnEdit = button(templateGroup, "btnEdit", QStringLiteral("Edit"), QStringLiteral("Open and Edit This Note Template"));
    btnFilesExplorer = button(templateGroup, "btnFilesExplorer", QStringLiteral("Files Explorer"));
    cbFileName = button(templateGroup, "cbFileName", QStringLiteral("Choose Template"));
    templateLayout->addWidget(cbFileName, 0, 0, 1, 3);
    templateLayout->addWidget(btnChoose, 1, 0);
    templateLayout->addWidget(btnRefresh, 1, 1);
    templateLayout->addWidget(btnEdit, 1, 2);
    templateLayout->addWidget(btnNewZtNote, 2, 0, 1, 2);
    templateLayout->addWidget(btnFilesExplorer, 2, 2);
    left->addWidget(templateGroup);

    auto* layoutGroup = new QGroupBox(QStringLiteral(" Layout Options "), this);
    layoutGroup->setObjectName(QStringLiteral("gbLayout"));
    auto* layoutGrid = new QGridLayout(layoutGroup);
    seLeftMargin = marginEdit(layoutGroup, "seLeftMargin");
    seRightMargin = marginEdit(layoutGroup, "seRightMargin");
    seTopMargin = marginEdit(layoutGroup, "seTopMargin");
    seBottomMargin = marginEdit(layoutGroup, "seBottomMargin");
    const std::pair<QSpinBox*, const char*> margins[] = {{seLeftMargin, "Left Margin"},
                                                         {seRightMargin, "Right Margin"},
                                                         {seTopMargin, "Top Margin"},
                                                         {seBottomMargin, "Bottom Margin"}};
    int row = 0;
    for (const auto& [edit, caption] : margins) {
        // This stays in force for a tab that has no margin stored, since LoadTabSettings touches
        // only the values it finds.
        edit->setValue(10);
        auto* label = new QLabel(QString::fromLatin1(caption), layoutGroup);
        label->setBuddy(edit);
        layoutGrid->addWidget(label, row, 0);
        layoutGrid->addWidget(edit, row++, 1);
    }
    rbPortrait = radio(layoutGroup, "rbPortrait", QStringLiteral("Portrait"));
    rbLandscape = radio(layoutGroup, "rbLandscape", QStringLiteral("Landscape"));
    rbPortrait->setChecked(true);
    // Orientation and range each get a button group of their own, so choosing in one set never
    // clears the other.
    auto* orientation = new QButtonGroup(layoutGroup);
    orientation->addButton(rbPortrait);
    orientation->addButton(rbLandscape);
    layoutGrid->addWidget(rbPortrait, row, 0);
    layoutGrid->addWidget(rbLandscape, row++, 1);
    cmbSize = new QComboBox(layoutGroup);
    cmbSize->setObjectName(QStringLiteral("cmbSize"));
    cmbSource = new QComboBox(layoutGroup);
    cmbSource->setObjectName(QStringLiteral("cmbSource"));
    auto* sizeLabel = new QLabel(QStringLiteral("Paper Size"), layoutGroup);
    sizeLabel->setBuddy(cmbSize);
    auto* sourceLabel = new QLabel(QStringLiteral("Paper Source"), layoutGroup);
    sourceLabel->setBuddy(cmbSource);
    layoutGrid->addWidget(sizeLabel, row, 0);
    layoutGrid->addWidget(cmbSize, row++, 1);
    layoutGrid->addWidget(sourceLabel, row, 0);
    layoutGrid->addWidget(cmbSource, row++, 1);
    left->addWidget(layoutGroup);

    auto* rangeGroup = new QGroupBox(QStringLiteral(" Choose Range of Database Records "), this);
    rangeGroup->setObjectName(QStringLiteral("gbRange"));
    auto* rangeLayout = new QVBoxLayout(rangeGroup);
    rbInFolder = radio(rangeGroup, "rbInFolder", QStringLiteral("All Contacts in Selected Folder"));
    rbOnlySelected = radio(rangeGroup, "rbOnlySelected", QStringLiteral("Only Selected Contacts"));
    rbAllContacts = radio(rangeGroup, "rbAllContacts", QStringLiteral("All Contacts"));
    rbUseQuery = radio(rangeGroup, "rbUseQuery", QStringLiteral("Use Results of Database Search"));
    // The same choice that Range falls back to.
    rbOnlySelected->setChecked(true);
    auto* rangeButtons = new QButtonGroup(rangeGroup);
    for (QRadioButton* choice : {rbInFolder, rbOnlySelected, rbAllContacts, rbUseQuery}) {
        rangeButtons->addButton(choice);
        rangeLayout->addWidget(choice);
    }
    btnSearch = button(rangeGroup, "btnSearch", QStringLiteral("Database Search..."), QStringLiteral("Launch Database Search"));
    rangeLayout->addWidget(btnSearch);
    left->addWidget(rangeGroup);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    PreviewToolbar = new QToolBar(QStringLiteral("Preview Toolbar"), this);
    PreviewToolbar->setObjectName(QStringLiteral("PreviewToolbar"));
    PreviewBar = new QHBoxLayout;
    PreviewBar->addWidget(PreviewToolbar, 1);
    right->addLayout(PreviewBar);
    rvpp = new TvelmRVPrintPreview(this);
    rvpp->setObjectName(QStringLiteral("rvpp"));
    rvpp->setBackgroundColor(ThemePalette.BtnShadow);
    rvpp->setPageBorderColor(ThemePalette.DkShadow3D);
    rvpp->setPageBorderWidth(1);
    rvpp->setPageShadowColor(ThemePalette.DkShadow3D);
    // Without this policy Qt does not send customContextMenuRequested, on which the preview menu
    // depends.
    rvpp->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(rvpp, 1);

    auto* buttons = new QHBoxLayout;
    btnHelp = button(this, "btnHelp", QStringLiteral("&Help"));
    btnPrinterSettings = button(this, "btnPrinterSettings", QStringLiteral("Printer Settings..."));
    btnPrintPreview = button(this, "btnPrintPreview", QStringLiteral("Print Preview..."));
    btnPrint = button(this, "btnPrint", QStringLiteral("Print..."));
    btnClose = button(this, "btnClose", QStringLiteral("&Close"));
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    for (QPushButton* item : {btnPrinterSettings, btnPrintPreview, btnPrint, btnClose})
        buttons->addWidget(item);
    outer->addLayout(buttons);
    StatusBarCaption = new QLabel(this);
    StatusBarCaption->setObjectName(QStringLiteral("StatusBarCaption"));
    outer->addWidget(StatusBarCaption);

    // Connected only now, after the tabs were added and the starting values set: those changes
    // would otherwise run the handlers before rvpp and the printer lists are ready.
    connect(RecordTabs, &QTabBar::currentChanged, this, [this](int Tab) { tabChanged(Tab); });
    connect(btnChoose, &QPushButton::clicked, this, [this] { ChooseClick(); });
    connect(cbFileName, &QPushButton::clicked, this, [this] { ChooseClick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        // A file that has gone or cannot be opened leaves arve untouched, so the sample already
        // shown is laid out again.
        LoadTemplate(FTemplateFile);
        ApplyLayout();
    });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        if (!FTemplateFile.isEmpty())
            FModule.MRUZtNotesClick(FTemplateFile);
    });
    connect(btnNewZtNote, &QPushButton::clicked, this, [this] {
        if (FModule.actNewZtNote)
            FModule.actNewZtNote->trigger();
    });
    connect(btnFilesExplorer, &QPushButton::clicked, this, [this] {
        if (FModule.actLaunchFilesExplorer)
            FModule.actLaunchFilesExplorer->trigger();
    });
    connect(btnSearch, &QPushButton::clicked, this, [this] { FModule.actLaunchQuerySearcherExecute(); });
    // While FLoading is set the handler does nothing; LoadTabSettings can then change all four
    // margins and lay the pages out once.
    for (QSpinBox* edit : {seLeftMargin, seRightMargin, seTopMargin, seBottomMargin})
        connect(edit, &QSpinBox::valueChanged, this, [this] {
            if (!FLoading)
                ApplyLayout();
        });
    for (QRadioButton* choice : {rbPortrait, rbLandscape})
        connect(choice, &QRadioButton::toggled, this, [this](bool On) {
            // Switching orientation sends toggled twice, once from the button going off and once
            // from the one going on. Testing On lets a single one through, so the pages are
            // formatted once.
            if (On && !FLoading)
                ApplyPaper();
        });
    connect(cmbSize, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading)
            ApplyPaper();
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Mailing Address Labels and Letters")); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // A plain QWidget does not close on Escape as a QDialog does, hence the shortcut.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    connect(btnPrintPreview, &QPushButton::clicked, this, [this] { PrintPreviewClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(btnPrinterSettings, &QPushButton::clicked, this, [this] {
        if (!FModule.PrinterSetupDialog1.Execute(FModule.Printer(), this))
            return;
        // The dialog has changed the printer itself, so the lists are read back from it.
        // ApplyLayout is enough afterwards, as ApplyPaper would only write the same values to the
        // printer again.
        FillPrinterLists();
        ApplyLayout();
        UpdateStatus();
    });
}

void TMultiMergePrint::makePreviewCommands()
{
    PreviewMenu = new QMenu(this);
    PreviewMenu->setObjectName(QStringLiteral("PreviewMenu"));
    // Makes one action and puts it in both the toolbar and the menu, so enabling or disabling it
    // in UpdateStatus shows in both places. Run is copied into the handler, as the argument is
    // gone by the time the action is triggered.
    auto command = [this](QAction*& Action, const char* Name, const QString& Caption, auto Run) {
        Action = new QAction(Caption, this);
        Action->setObjectName(QString::fromLatin1(Name));
        connect(Action, &QAction::triggered, this, [this, Run] {
            Run();
            // A change of zoom is no change of page, so the label is refreshed after each command
            // instead of relying on onPageChanged.
            UpdateStatus();
        });
        PreviewToolbar->addAction(Action);
        PreviewMenu->addAction(Action);
    };
    command(actFirst, "actFirst", QStringLiteral("First"), [this] { rvpp->firstPage(); });
    command(actPrevious, "actPrevious", QStringLiteral("Previous"), [this] { rvpp->previousPage(); });
    command(actNext, "actNext", QStringLiteral("Next"), [this] { rvpp->nextPage(); });
    command(actLast, "actLast", QStringLiteral("Last"), [this] { rvpp->lastPage(); });
    PreviewToolbar->addSeparator();
    PreviewMenu->addSeparator();
    command(actZoomIn, "actZoomIn", QStringLiteral("Zoom In"), [this] { zoomBy(5); });
    command(actZoomOut, "actZoomOut", QStringLiteral("Zoom Out"), [this] { zoomBy(-5); });
    command(act100, "act100", QStringLiteral("100%"), [this] { rvpp->setZoomPercent(100); });
    command(actBestFit, "actBestFit", QStringLiteral("Best Fit"), [this] { rvpp->setWholePage(true); });
    SpTBXLabelItem1 = new QLabel(this);
    SpTBXLabelItem1->setObjectName(QStringLiteral("SpTBXLabelItem1"));
    PreviewBar->addWidget(SpTBXLabelItem1);
    connect(rvpp, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PreviewMenu->popup(rvpp->mapToGlobal(At)); });
}

void TMultiMergePrint::zoomBy(int Step)
{
    const int zoom = rvpp->zoomPercent();
    // The limit is tested before the step: at 495 a step in asks for 500, and the next one does
    // nothing.
    if ((Step > 0 && zoom < 500) || (Step < 0 && zoom > 10))
        rvpp->setZoomPercent(zoom + Step);
}

// ---- Template and sample

bool TMultiMergePrint::LoadTemplate(const QString& FileName)
{
    // Up to the point where the file is open, a failure changes nothing: the sample and the
    // template's name stay as they were.
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // From here the old sample is given up. A file that opens but does not parse leaves arve
    // empty, while FTemplateFile changes only on success.
    arve.reset();
    RichDocument loaded;
    if (!loadRichNative(file.readAll(), loaded))
        return false;
    arve = std::move(loaded);
    // The sample's fields are replaced by values in memory only. arve therefore no longer serves
    // as a template, which is why PrintMerged goes back to the file.
    MergeSample();
    // Stored as a full path, so the saved setting does not depend on the working directory of the
    // next run.
    FTemplateFile = QFileInfo(FileName).absoluteFilePath();
    return true;
}

// Fills arve from the row the Contacts table stands on, without moving it. With no connection the
// fields stay in the sample as the template has them.
void TMultiMergePrint::MergeSample()
{
    if (!FModule.Connected())
        return;
    const TVelmDBTable* contacts = FModule.Contacts.get();
    // Taken once, so a time that appears twice in the sample reads the same in both places.
    const TDateTime now = Now();
    MergeDocument(arve, [contacts, now](const QString& Field) { return MergeFieldValue(contacts, Field, now); });
}

// Paper and margins have to reach RVPrint1 before format, and rvpp is refreshed after it, since
// its pages come from that result. The view returns to the first page because the new layout may
// have fewer pages than the one before.
void TMultiMergePrint::ApplyLayout()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RVPrint1.setPageLayout(FModule.Printer().pageLayout());
    RVPrint1.setMargins(Margins());
    RVPrint1.format(arve);
    rvpp->refresh();
    rvpp->firstPage();
    QApplication::restoreOverrideCursor();
    UpdateStatus();
}

PrintMargins TMultiMergePrint::Margins() const
{
    // The values go by position: left, right, top, bottom. Qt's own margin types use left, top,
    // right, bottom, so the two must not be mixed up.
    return {double(seLeftMargin->value()), double(seRightMargin->value()), double(seTopMargin->value()),
            double(seBottomMargin->value())};
}

void TMultiMergePrint::FillPrinterLists()
{
    QPrinter& printer = FModule.Printer();
    // Clearing and refilling the combo boxes changes their current index. Without the flag the
    // handler would run ApplyPaper and set the printer to the first size listed, before its own
    // size is reached.
    FLoading = true;
    cmbSize->clear();
    cmbSource->clear();
    const QPageSize current = printer.pageLayout().pageSize();
    for (const QPageSize& size : offeredPageSizes(printer)) {
        // The text is what the settings store and look for; the id kept with it is what ApplyPaper
        // gives the printer.
        cmbSize->addItem(size.name(), int(size.id()));
        // If the printer's size is not among those offered, the first entry stays current, as Qt
        // selects it when the empty list gets its first item.
        if (size.id() == current.id())
            cmbSize->setCurrentIndex(cmbSize->count() - 1);
    }
    // Qt names no printer's bins; these are the sources a printer takes.
    const QPrinter::PaperSource sources[] = {QPrinter::Auto,          QPrinter::Upper,    QPrinter::Lower,
                                             QPrinter::Middle,        QPrinter::Manual,   QPrinter::Envelope,
                                             QPrinter::EnvelopeManual, QPrinter::Tractor, QPrinter::LargeCapacity,
                                             QPrinter::Cassette,      QPrinter::FormSource};
    for (QPrinter::PaperSource source : sources) {
        cmbSource->addItem(paperSourceName(source), int(source));
        if (source == printer.paperSource())
            cmbSource->setCurrentIndex(cmbSource->count() - 1);
    }
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? rbLandscape : rbPortrait)->setChecked(true);
    // The flag is cleared, not put back to its earlier state, so a caller that had set it would
    // lose its hold. showEvent sets its own only after this method returns.
    FLoading = false;
}

// Carries the paper controls over to the printer and lays the pages out for it. The printer is the
// module's, not the window's, so what is set here is also what PrintMerged measures its margins
// against.
void TMultiMergePrint::ApplyPaper()
{
    QPrinter& printer = FModule.Printer();
    // The index is -1 while the list is empty; the printer then keeps the size it has.
    if (cmbSize->currentIndex() >= 0)
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(cmbSize->currentData().toInt())));
    printer.setPageOrientation(rbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (cmbSource->currentIndex() >= 0)
        printer.setPaperSource(QPrinter::PaperSource(cmbSource->currentData().toInt()));
    ApplyLayout();
}

void TMultiMergePrint::UpdateStatus()
{
    const int pages = rvpp->pageCount();
    const int page = rvpp->currentPage();
    // Pages count from 1: on page 1 of 3, First and Previous are off while Next and Last are on.
    SpTBXLabelItem1->setText(QStringLiteral("Zoom: %1%   Page %2 of %3").arg(rvpp->zoomPercent()).arg(page).arg(pages));
    if (FTemplateFile.isEmpty()) {
        cbFileName->setText(QStringLiteral("Choose Template"));
        cbFileName->setToolTip(QString());
    } else {
        // Only the last suffix is dropped: "Label.v2.ztn" shows as "Label.v2". A name of more than
        // 20 characters is cut to 20 and three dots, and the tooltip keeps the full path.
        QString name = QFileInfo(FTemplateFile).completeBaseName();
        if (name.size() > 20)
            name = name.left(20) + QStringLiteral("...");
        cbFileName->setText(name);
        cbFileName->setToolTip(FTemplateFile);
    }
    // The action may be null in the module; the click handlers test for it again before they
    // trigger it.
    btnNewZtNote->setEnabled(FModule.actNewZtNote != nullptr);
    btnFilesExplorer->setEnabled(FModule.actLaunchFilesExplorer != nullptr);
    btnEdit->setEnabled(!FTemplateFile.isEmpty());
    btnRefresh->setEnabled(!FTemplateFile.isEmpty());
    actFirst->setEnabled(page > 1);
    actPrevious->setEnabled(page > 1);
    actNext->setEnabled(page < pages);
    actLast->setEnabled(page < pages);
}

void TMultiMergePrint::ChooseClick()
{
    const QString file = FModule.ChooseZtNoteToOpen();
    if (file.isEmpty())
        return;
    if (!LoadTemplate(file))
        DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(file));
    // Laid out after a failure too, since LoadTemplate may already have emptied arve and the old
    // pages must not stay on view.
    ApplyLayout();
}

// ---- Tabs and settings

void TMultiMergePrint::SetCurrentTab(int Tab)
{
    // The work is done by tabChanged, which the tab bar's signal calls; choosing the tab already
    // shown sends no signal and does nothing.
    RecordTabs->setCurrentIndex(Tab);
}

TMergeRange TMultiMergePrint::Range() const
{
    if (rbInFolder->isChecked())
        return TMergeRange::InFolder;
    if (rbAllContacts->isChecked())
        return TMergeRange::AllContacts;
    if (rbUseQuery->isChecked())
        return TMergeRange::UseQuery;
    return TMergeRange::OnlySelected;
}

void TMultiMergePrint::SetRange(TMergeRange Range)
{
    // Checking one button clears the others through their group. No handler is connected to these
    // buttons, because the range affects neither the sample nor its layout.
    switch (Range) {
    case TMergeRange::InFolder: rbInFolder->setChecked(true); break;
    case TMergeRange::OnlySelected: rbOnlySelected->setChecked(true); break;
    case TMergeRange::AllContacts: rbAllContacts->setChecked(true); break;
    case TMergeRange::UseQuery: rbUseQuery->setChecked(true); break;
    }
}

// Moves the stored values of FTab into the controls, so FTab has to be set and cmbSize filled
// beforehand. The template is only noted in FOpenFilename; loading it is left to the caller.
void TMultiMergePrint::LoadTabSettings()
{
    const TMergeTabSettings settings = LoadMergeTabSettings(FSettingsFile, FTab);
    // Each control would otherwise lay the pages out by itself; with the flag set, the single
    // ApplyPaper at the end does it for all of them.
    FLoading = true;
    const std::pair<QSpinBox*, std::optional<int>> margins[] = {{seLeftMargin, settings.LeftMargin},
                                                                {seRightMargin, settings.RightMargin},
                                                                {seTopMargin, settings.TopMargin},
                                                                {seBottomMargin, settings.BottomMargin}};
    for (const auto& [edit, value] : margins)
        if (value)
            edit->setValue(*value);
    if (settings.Range)
        SetRange(*settings.Range);
    if (settings.OpenFilename)
        FOpenFilename = *settings.OpenFilename;
    if (settings.PaperSize) {
        const int index = cmbSize->findText(*settings.PaperSize);
        // A paper the present printer does not offer is not found, and the size already chosen
        // stays.
        if (index >= 0)
            cmbSize->setCurrentIndex(index);
    }
    if (settings.Landscape)
        (*settings.Landscape ? rbLandscape : rbPortrait)->setChecked(true);
    FLoading = false;
    // The tab's paper and orientation go to the printer, so the pages shown
    // are the pages printed.
    ApplyPaper();
}

// Sets every value, so a save replaces all of the tab's keys. With no template loaded an empty
// name is stored, which LoadTemplate turns down at its first test the next time.
TMergeTabSettings TMultiMergePrint::tabSettings() const
{
    TMergeTabSettings settings;
    settings.LeftMargin = seLeftMargin->value();
    settings.RightMargin = seRightMargin->value();
    settings.TopMargin = seTopMargin->value();
    settings.BottomMargin = seBottomMargin->value();
    settings.Range = Range();
    settings.OpenFilename = FTemplateFile;
    settings.PaperSize = cmbSize->currentText();
    settings.Landscape = rbLandscape->isChecked();
    return settings;
}

void TMultiMergePrint::SaveTabSettings()
{
    // The failure is reported and goes no further, so neither closing the window nor changing the
    // tab is stopped by a settings file that cannot be written.
    try {
        SaveMergeTabSettings(FSettingsFile, FTab, tabSettings());
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The settings of the labels and letters could not be saved: %1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
}

void TMultiMergePrint::tabChanged(int Tab)
{
    // Ignores the change showEvent makes under FLoading, a repeat of the present tab, and the -1 a
    // tab bar reports when it has no current tab.
    if (FLoading || Tab == FTab || Tab < 0)
        return;
    // The order matters: the controls still show the old tab, so they are saved while FTab names
    // it. With FTab moved first, the old tab's margins and template would land in the new tab's
    // section.
    SaveTabSettings();
    FTab = Tab;
    LoadTabSettings();
    if (!LoadTemplate(FOpenFilename)) {
        // Without a usable template the new tab starts empty; otherwise the last tab's document
        // and name could stay and be saved under this one.
        arve.reset();
        FTemplateFile.clear();
    }
    // LoadTabSettings laid out the pages before the new template was read, so they are formatted
    // once more.
    ApplyLayout();
}

void TMultiMergePrint::readPlacement()
{
    TvelmRegistry registry(FSettingsFile);
    // The placement belongs to the window as a whole and has the section without a number, beside
    // the tabs' "MultiMergePrint0" and "MultiMergePrint1". Without that section the size given in
    // makeWindow stays.
    if (registry.OpenKey(kWindowSection, false))
        ReadWindowPlacement(*this, registry);
}

void TMultiMergePrint::writePlacement()
{
    TvelmRegistry registry(FSettingsFile);
    if (!registry.OpenKey(kWindowSection, true))
        return;
    WriteWindowPlacement(*this, registry);
    // A lost placement is a small matter, so it goes to the log, while SaveTabSettings tells the
    // user.
    try {
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The placement of the labels and letters window was not written: %s", error.what());
    }
}

void TMultiMergePrint::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Qt sends this event each time the window is shown again; loading a second time would throw
    // away choices not yet saved.
    if (FShownOnce)
        return;
    FShownOnce = true;
    // Comes before the settings, because LoadTabSettings looks for the stored paper in this list.
    FillPrinterLists();
    // tabChanged must not run here: it would save the controls' starting values over the stored
    // ones. FTab is therefore set by hand below.
    FLoading = true;
    RecordTabs->setCurrentIndex(0);
    FLoading = false;
    FTab = 0;
    LoadTabSettings();
    // The result may be ignored: FTemplateFile is still empty at this point, so after a failure
    // the window simply asks for a template.
    LoadTemplate(FOpenFilename);
    ApplyLayout();
}

void TMultiMergePrint::closeEvent(QCloseEvent* Event)
{
    writePlacement();
    SaveTabSettings();
    // Set before the window is deleted by its close attribute, so the destructor does not write
    // everything a second time.
    FSaved = true;
    QWidget::closeEvent(Event);
}

bool TMultiMergePrint::eventFilter(QObject* Watched, QEvent* Event)
{
    // Returning true swallows the tooltip. This is limited to the window and its children, since
    // the filter sees the events of the whole application; isAncestorOf does not count the window
    // itself, hence the separate comparison.
    if (Event->type() == QEvent::ToolTip && !FModule.Options.showhints) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---- Printing

void TMultiMergePrint::PrintPreviewClick()
{
    // The check sits in the button handlers and not in PrintMerged, so code that calls PrintMerged
    // directly can print to a PDF file with no printer installed.
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, kNoPrinter);
        return;
    }
    PrintMerged(false);
}

void TMultiMergePrint::PrintClick()
{
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, kNoPrinter);
        return;
    }
    PrintMerged(true);
}

// Answers the ids for the chosen range in the order their source shows them. Each way to an empty
// result has shown its own message already, so the caller stops without another one. Errors of the
// database engine pass through to PrintMerged.
std::vector<int> TMultiMergePrint::ChosenContactIds()
{
    const TMergeRange range = Range();
    if (range == TMergeRange::UseQuery) {
        QWidget* search = FModule.QuerySearcher;
        if (!search) {
            DynaMessOK(mkError, QStringLiteral("You must run the Database Search first to get records to use."));
            return {};
        }
        auto* grid = search->findChild<QTableView*>(QStringLiteral("vst"));
        // The grid is found by its object name and its model by type; if either does not match,
        // this counts as an empty result and gets the same message.
        auto* results = grid ? dynamic_cast<TSearchResultModel*>(grid->model()) : nullptr;
        const std::vector<int> ids = results ? SearchResultIds(*results) : std::vector<int>{};
        if (ids.empty())
            DynaMessOK(mkError, QStringLiteral("There are no records in the results list of the Database Search to "
                                               "use. Switch to Search By Field, then search for some Contacts."));
        return ids;
    }
    if (range == TMergeRange::AllContacts) {
        if (!FModule.Connected() || !FModule.Zentv) {
            DynaMessOK(mkError, QStringLiteral("Open a database first to get contacts to use."));
            return {};
        }
        // Read from the database and not from a window, so the user's scope has to be applied here
        // for this range to leave out folders the user may not see.
        const std::vector<int> ids = AllContactIds(
            *FModule.Zentv, TRecordScope(*FModule.Zentv, *ExportKindOfItemType(kContactItemType), ExportViewerOf(FModule)));
        if (ids.empty())
            DynaMessOK(mkInformation, QStringLiteral("There are no contacts in this database to print."));
        return ids;
    }
    auto* contacts = dynamic_cast<TSectionWindow*>(FModule.SectionWindows[kContactsSection].data());
    // A section that is not open gives a null pointer, and dynamic_cast passes null on, so one
    // test of list covers both cases.
    QAbstractItemView* list = contacts ? contacts->ItemList() : nullptr;
    if (!list) {
        DynaMessOK(mkError, QStringLiteral("You must open the Contacts Section first to get records to use."));
        return {};
    }
    const bool selected = range == TMergeRange::OnlySelected;
    const std::vector<int> ids = ListContactIds(*list, selected);
    if (ids.empty())
        DynaMessOK(mkInformation, selected ? QStringLiteral("No contacts are selected in the Contacts Section. Select "
                                                            "the contacts to print first.")
                                           : QStringLiteral("The selected folder holds no contacts to print."));
    return ids;
}

// Makes one copy per chosen contact, collects them in the document of a preview and then prints or
// shows it. Whatever can be refused is tested before the preview exists, and 0 is returned then.
// Otherwise the result is the number of copies that hold something, whatever the user does in the
// dialogs afterwards.
int TMultiMergePrint::PrintMerged(bool Print)
{
    if (FTemplateFile.isEmpty()) {
        DynaMessOK(mkInformation, QStringLiteral("Choose a template to print first."));
        return 0;
    }
    const PrintMargins margins = Margins();
    // The rectangle follows the orientation. A6 upright is 105 x 148 mm: margins of 8 leave 89 x
    // 132 and pass, while 50 on the left and 52 on the right leave 3 and are refused.
    const QSizeF paper = FModule.Printer().pageLayout().fullRect(QPageLayout::Millimeter).size();
    if (paper.width() - margins.left - margins.right < kLeastPrintableMM ||
        paper.height() - margins.top - margins.bottom < kLeastPrintableMM) {
        DynaMessOK(mkWarning, QStringLiteral("The margins leave no room to print on paper of %1 x %2 mm. Make them "
                                             "smaller first.")
                                  .arg(qRound(paper.width()))
                                  .arg(qRound(paper.height())));
        return 0;
    }
    std::vector<int> ids;
    try {
        ids = ChosenContactIds();
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return 0;
    }
    if (ids.empty())
        return 0;
    // Read anew, so changes saved since the template was loaded are in the copies. The bytes are
    // read once here and parsed again for each contact.
    QFile file(FTemplateFile);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    TVelmDBTable* contacts = FModule.Contacts.get();
    if (!looksLikeNative(bytes) || !contacts || !contacts->GetActive()) {
        DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(FTemplateFile));
        return 0;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The mark lasts until this method returns and so covers the preview dialog as well.
    TPrintPreviewOpenMark mark(FModule);
    TPrintPrev preview(this, FModule);
    preview.HeaderText.clear();
    preview.FooterText.clear();
    preview.ReportTitle.clear();
    RichDocument& target = preview.prve->document();
    target.clear();
    int copies = 0;
    QString failure;
    // One moment for the whole run, so the first and the last copy carry the same time however
    // long the merge takes.
    const TDateTime now = Now();
    // Many contacts take a while: the copies so far stay when the user stops.
    QProgressDialog progress(QStringLiteral("Merging the template with the contacts..."), QStringLiteral("&Stop"), 0,
                             int(ids.size()), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    try {
        for (size_t i = 0; i < ids.size(); ++i) {
            // For a modal dialog setValue also handles waiting events, so a click on Stop is
            // noticed by the test that follows.
            progress.setValue(int(i));
            if (progress.wasCanceled())
                break;
            const int id = ids[i];
            // A contact deleted since the list was made is passed over and the others go on.
            if (!contacts->Locate("id", TVariant::FromInteger(id)))
                continue;
            RichDocument prvesource;
            // The same bytes would fail for each further contact too, so the loop ends instead of
            // going on.
            if (!loadRichNative(bytes, prvesource))
                break;
            MergeDocument(prvesource,
                          [contacts, now](const QString& Field) { return MergeFieldValue(contacts, Field, now); });
            // Counted before the document is moved away. A copy left with no items after the merge
            // does not count.
            if (!prvesource.items.isEmpty())
                ++copies;
            AppendPrintPart(target, std::move(prvesource));
        }
    } catch (const std::exception& error) {
        // The copies made so far are still shown.
        failure = QString::fromLocal8Bit(error.what());
    }
    // Closes the progress dialog, also after an error or an early stop, so it does not stay above
    // the preview.
    progress.reset();
    // The contacts window stays on the contact it shows.
    if (const int current = FModule.CurrentContactID(); current > 0) {
        try {
            contacts->Locate("id", TVariant::FromInteger(current));
        } catch (const std::exception& error) {
            qWarning("The current contact could not be found again: %s", error.what());
        }
    }
    preview.RVPrint1.onProgress = RVPrint1.onProgress;
    // The margins and the filled document must be in place before FormatPages, which works out the
    // pages from them.
    preview.RVPrint1.setMargins(margins);
    preview.FormatPages();
    // Put back before any dialog opens, as the user would otherwise work in it under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    preview.SetShowHints(FModule.Options.showhints);
    preview.BindPreview();
    preview.TBItem1Click();
    // Told before printing starts or the preview opens, so the user knows the set is incomplete
    // when deciding what to do with it.
    if (!failure.isEmpty())
        DynaMessOK(mkError, QStringLiteral("Not every copy could be made: %1").arg(failure));
    // When printing, the preview is not run as a dialog; it only holds the pages for its own print
    // command.
    if (Print)
        preview.TBItem8Click();
    else
        preview.exec();
    return copies;
}

// Enters the window in the tool window registry under its class name. The function stored there
// reads dm when it is called, not now, so registering may come before the data module exists; a
// call without one gives null.
void RegisterMultiMergePrint()
{
    RegisterToolWindow(QStringLiteral("TMultiMergePrint"), []() -> QWidget* {
        if (!dm)
            return nullptr;
        return new TMultiMergePrint(*dm, MainSettingsFile());
    });
}
