// The "Customize Home Page" dialog (see custom_home_page_form.h): its five
// pages, filled from the data module and stored back on OK.
#include "tools/home/custom_home_page_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "tools/home/home_form.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Names the settings section for both readPlacement and writePlacement. A changed name loses the
// places saved so far.
const QString kPlacementSection = QStringLiteral("CustomHomePageForm");
const QString kHelpTopic = QStringLiteral("Changing The Home Page");
// This text and the next one are handed both to the file chooser and to the check on OK, so the
// two speak of the picture by the same name.
const QString kSideWhat = QStringLiteral("side logo image");
const QString kBackgroundWhat = QStringLiteral("data background image");
constexpr int kTaskFolderTop = 300;
constexpr int kTaskFolder = 301;
constexpr int kAnyCategoryImage = 138;

// Set at the end of the constructor and cleared by the destructor. It does not own the dialog and
// is null while there is none.
TCustomHomePageForm* shownForm = nullptr;

// The box is made without a parent. It gets one, and with it an owner, when it is added to the
// layout of a group box.
QCheckBox* checkBox(const QString& Name, const QString& Caption)
{
    auto* box = new QCheckBox(Caption);
    box->setObjectName(Name);
    return box;
}

QComboBox* dateChooser(const QString& Name, int Value)
{
    auto* chooser = new QComboBox;
    chooser->setObjectName(Name);
    chooser->addItems(home::DateRangeTexts());
    // The row number is the stored kind itself. A value outside the list selects no row, and
    // chosenKind then hands the stored value back on OK, so a stored -1 is still -1 after saving.
    chooser->setCurrentIndex(Value >= 0 && Value < chooser->count() ? Value : -1);
    return chooser;
}

// The kind a date-range chooser shows, or Stored when it shows none (a
// stored kind outside the list stays as it was).
int chosenKind(const QComboBox* Chooser, int Stored)
{
    return Chooser->currentIndex() >= 0 ? Chooser->currentIndex() : Stored;
}

QPushButton* menuChooser(const QString& Name)
{
    auto* chooser = new QPushButton;
    chooser->setObjectName(Name);
    // setMenu does not take ownership, so the menu is made a child of the button and goes when the
    // button goes.
    chooser->setMenu(new QMenu(chooser));
    return chooser;
}

QPushButton* button(const QString& Name, const QString& Caption)
{
    auto* made = new QPushButton(Caption);
    made->setObjectName(Name);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would take the Enter key from OK.
    made->setAutoDefault(false);
    return made;
}

// A missing list or an index outside it gives an empty icon, so callers may pass -1 for an entry
// without a picture.
QIcon listIcon(TVelmPngImageList* Images, int Index)
{
    return Images && Index >= 0 && Index < Images->Count() ? Images->Icon(Index) : QIcon();
}

// Null without a data module, and also when section 0 has no window or one of another type.
// Callers have to check the result.
THomeForm* homeWindow()
{
    return dm ? dynamic_cast<THomeForm*>(dm->SectionWindow(0)) : nullptr;
}

// A list painted in the window colour, every other row a little darker.
void paintList(QListWidget* List)
{
    QPalette palette = List->palette();
    const QColor window = ToQColor(ThemePalette.Window);
    palette.setColor(QPalette::Base, window);
    // The factor is worked out in whole numbers: 8 * 100 / 255 is 3, so the other rows are drawn
    // with darker(103), about three percent below the window colour.
    palette.setColor(QPalette::AlternateBase, window.darker(100 + 8 * 100 / 255));
    List->setPalette(palette);
    List->setAlternatingRowColors(true);
}

}  // namespace

// The pointer is valid only while that dialog lives, and null when there is none.
TCustomHomePageForm* TCustomHomePageForm::Shown() { return shownForm; }

// The order matters: the choices exist before the pages are built, since the builders read filter
// values from them, and the pages exist before the saved tab is selected and the controls are
// filled.
TCustomHomePageForm::TCustomHomePageForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("CustomHomePageForm"));
    setWindowTitle(QStringLiteral("Customize Home Page"));
    setModal(true);
    // Held until fill() is done. Setting a check box sends its signal as if the user had clicked,
    // and the handlers would write to the choices while they are still being shown.
    FLoading = true;
    // Edits gather in this object and reach dm->DatabaseState only through Store() on OK. Without
    // a data module it starts from default options and each permission asked for is refused.
    FChoices = std::make_unique<home::THomePageChoices>(
        dm ? dm->DatabaseState : TDatabaseStateOptions{},
        [](int Permission) { return dm && dm->HasPermission(Permission); });

    TePageControl1 = new QTabWidget;
    TePageControl1->setObjectName(QStringLiteral("TePageControl1"));
    // The Style page has to stay first, as pictureUsable() brings it up by index 0. The last tab
    // is saved by its index too, so a new order would make saved settings open another page.
    TePageControl1->addTab(buildStylePage(), QStringLiteral(" &Style "));
    TePageControl1->addTab(buildAppointmentsPage(), QStringLiteral(" &Appointments "));
    TePageControl1->addTab(buildTasksPage(), QStringLiteral(" &Tasks "));
    TePageControl1->addTab(buildFlaggedPage(), QStringLiteral(" &Flagged "));
    TePageControl1->addTab(buildLastAddedPage(), QStringLiteral(" &Last Added "));

    TeButton1 = new QPushButton(QStringLiteral("&OK"));
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    // Enter anywhere in the dialog presses OK, since the other buttons made through button() have
    // given up auto-default.
    TeButton1->setDefault(true);
    TeButton2 = button(QStringLiteral("TeButton2"), QStringLiteral("&Cancel"));
    ButtonHelp = button(QStringLiteral("ButtonHelp"), QStringLiteral("&Help"));
    connect(TeButton1, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    // reject() ends in done(), so the window's place and tab are saved on Cancel as well.
    connect(TeButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(TeButton1);
    buttons->addWidget(TeButton2);
    buttons->addWidget(ButtonHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TePageControl1);
    layout->addLayout(buttons);
    // Only the position and the tab are restored, so the dialog opens at this size each time.
    resize(517, 507);

    // Comes after the tabs are added, because the saved tab number is checked against their count.
    readPlacement();
    fill();
    FLoading = false;
    // Published last, so that Shown() does not hand out a dialog that is only half filled.
    shownForm = this;
}

TCustomHomePageForm::~TCustomHomePageForm()
{
    // If another dialog has been built since, the pointer belongs to that one and has to stay.
    if (shownForm == this)
        shownForm = nullptr;
}

// Builds and connects the controls only. Their values come from fill().
QWidget* TCustomHomePageForm::buildStylePage()
{
    auto* page = new QWidget;
    auto* visuals = new QGroupBox(QStringLiteral(" Visuals "));
    cbTopHeader = checkBox(QStringLiteral("cbTopHeader"), QStringLiteral("Show graphical top header"));
    cbShowQuoteImagePanel = checkBox(QStringLiteral("cbShowQuoteImagePanel"),
                                     QStringLiteral("Show left panel containing Quote of Day and Image"));
    cbHideHomePanelsIfZeroItems = checkBox(QStringLiteral("cbHideHomePanelsIfZeroItems"),
                                           QStringLiteral("Hide a data panel if it contains no items"));
    TeCheckBox3 = checkBox(QStringLiteral("TeCheckBox3"), QStringLiteral("Show a random quote from Quotes and Phrases"));
    // Kept hidden: the columns are chosen below.
    cbSingleColumnHomePanels = checkBox(QStringLiteral("cbSingleColumnHomePanels"),
                                        QStringLiteral("Show data panels in a single column"));
    // Kept in the page (so the dialog owns it) but never shown.
    cbSingleColumnHomePanels->setParent(visuals);
    // A child that is not explicitly hidden would appear together with its parent, at the corner
    // of the group since no layout places it. Neither fill() nor collect() touches this box.
    cbSingleColumnHomePanels->hide();
    auto* visualsLayout = new QVBoxLayout(visuals);
    for (QCheckBox* box : {cbTopHeader, cbShowQuoteImagePanel, cbHideHomePanelsIfZeroItems, TeCheckBox3})
        visualsLayout->addWidget(box);

    auto* images = new QGroupBox(QStringLiteral(" Home Page Images "));
    cbShowHomePageImage = checkBox(QStringLiteral("cbShowHomePageImage"), QStringLiteral("Show side logo image"));
    TeSEdit1 = new QLineEdit;
    TeSEdit1->setObjectName(QStringLiteral("TeSEdit1"));
    TeButton3 = button(QStringLiteral("TeButton3"), QStringLiteral("&Open..."));
    // The two radio buttons exclude each other because they end up with the same parent, the
    // images group. collect() therefore needs to look at the second one only.
    TeRadioButton1 = new QRadioButton(QStringLiteral("Show above \"Quote of the Day\""));
    TeRadioButton1->setObjectName(QStringLiteral("TeRadioButton1"));
    TeRadioButton2 = new QRadioButton(QStringLiteral("Show below \"Quote of the Day\""));
    TeRadioButton2->setObjectName(QStringLiteral("TeRadioButton2"));
    cbShowBackgroundImage = checkBox(QStringLiteral("cbShowBackgroundImage"), QStringLiteral("Show data background image"));
    edBackgroundImage = new QLineEdit;
    edBackgroundImage->setObjectName(QStringLiteral("edBackgroundImage"));
    velmButton3 = button(QStringLiteral("velmButton3"), QStringLiteral("O&pen..."));
    cbBackgroundImageAlign = new QComboBox;
    cbBackgroundImageAlign->setObjectName(QStringLiteral("cbBackgroundImageAlign"));
    // The order of these texts is the stored format: collect() saves the row number as
    // CustomHomePageImage2Align.
    cbBackgroundImageAlign->addItems(home::BackgroundLayoutTexts());
    connect(TeButton3, &QPushButton::clicked, this, [this] { TeButton3Click(); });
    connect(velmButton3, &QPushButton::clicked, this, [this] { velmButton3Click(); });
    auto* imagesLayout = new QGridLayout(images);
    imagesLayout->addWidget(cbShowHomePageImage, 0, 0, 1, 2);
    imagesLayout->addWidget(TeSEdit1, 1, 0);
    imagesLayout->addWidget(TeButton3, 1, 1);
    auto* align = new QHBoxLayout;
    align->addWidget(TeRadioButton1);
    align->addWidget(TeRadioButton2);
    imagesLayout->addLayout(align, 2, 0, 1, 2);
    imagesLayout->addWidget(cbShowBackgroundImage, 3, 0, 1, 2);
    imagesLayout->addWidget(edBackgroundImage, 4, 0);
    imagesLayout->addWidget(velmButton3, 4, 1);
    imagesLayout->addWidget(cbBackgroundImageAlign, 5, 0);

    auto* panels = new QGroupBox(QStringLiteral(" Data Panels "));
    vstPanels = new QListWidget;
    vstPanels->setObjectName(QStringLiteral("vstPanels"));
    // Rows can be dragged within this list only, and the default action below makes a drop move
    // the row and not copy it.
    vstPanels->setDragDropMode(QAbstractItemView::InternalMove);
    vstPanels->setDefaultDropAction(Qt::MoveAction);
    paintList(vstPanels);
    // A dropped entry lands before or after its target; the list's order
    // is the panels' order from then on.
    connect(vstPanels->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        // Each row carries its panel letter as user data, so reading the rows from top to bottom
        // gives the new order. With rows A, B and C, dragging C to the top gives "CAB".
        QString letters;
        for (int row = 0; row < vstPanels->count(); ++row)
            letters += vstPanels->item(row)->data(Qt::UserRole).toChar();
        // The list already shows the new order, so it is not filled again. Filling it does not
        // send rowsMoved, so fillPanels() does not come back here.
        FChoices->SetPanels(letters);
    });
    velmButton1 = button(QStringLiteral("velmButton1"), QStringLiteral("Move &Up"));
    velmButton2 = button(QStringLiteral("velmButton2"), QStringLiteral("Move &Down"));
    connect(velmButton1, &QPushButton::clicked, this, [this] { velmButton1Click(); });
    connect(velmButton2, &QPushButton::clicked, this, [this] { velmButton2Click(); });
    speDataColumns = new QSpinBox;
    speDataColumns->setObjectName(QStringLiteral("speDataColumns"));
    // The spin box holds any value to this range. A stored 0 is shown as 1, and OK then saves 1.
    speDataColumns->setRange(1, 20);
    auto* columnsLabel = new QLabel(QStringLiteral("Num of &Columns:"));
    // The underlined letter of a label works only through its buddy: Alt+C puts the focus in the
    // spin box.
    columnsLabel->setBuddy(speDataColumns);
    auto* side = new QVBoxLayout;
    side->addWidget(velmButton1);
    side->addWidget(velmButton2);
    side->addStretch();
    side->addWidget(columnsLabel);
    side->addWidget(speDataColumns);
    auto* panelsLayout = new QHBoxLayout(panels);
    panelsLayout->addWidget(vstPanels, 1);
    panelsLayout->addLayout(side);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(visuals);
    layout->addWidget(images);
    layout->addWidget(panels, 1);
    return page;
}

// Unlike the check boxes, the date choosers get their stored values right here, which is why
// fill() does not mention them.
QWidget* TCustomHomePageForm::buildAppointmentsPage()
{
    const TAppointmentFilterProps& filter = FChoices->Values.Home_AppointmentFilterProps;
    auto* page = new QWidget;
    auto* appointments = new QGroupBox(QStringLiteral(" Appointments "));
    TeCheckBox2 = checkBox(QStringLiteral("TeCheckBox2"), QStringLiteral("Show Appointments Due"));
    TeCheckBox6 = checkBox(QStringLiteral("TeCheckBox6"), QStringLiteral("Include Past Appointments"));
    cbEventDuration = checkBox(QStringLiteral("cbEventDuration"), QStringLiteral("Show Duration of Appointment"));
    TeCheckBox10 = checkBox(QStringLiteral("TeCheckBox10"), QStringLiteral("Show Name of Resource"));
    cbShowHomeAppsFilterDesc = checkBox(QStringLiteral("cbShowHomeAppsFilterDesc"), QStringLiteral("Show Date Range"));
    cbHomeUseAppTextColor = checkBox(QStringLiteral("cbHomeUseAppTextColor"), QStringLiteral("Use Text Color of Event"));
    cbHomeUseAppBackColor = checkBox(QStringLiteral("cbHomeUseAppBackColor"), QStringLiteral("Use Event's Back Color"));
    auto* appointmentsLayout = new QGridLayout(appointments);
    appointmentsLayout->addWidget(TeCheckBox2, 0, 0, 1, 2);
    const QList<QCheckBox*> boxes{TeCheckBox6, cbEventDuration, TeCheckBox10, cbShowHomeAppsFilterDesc,
                                  cbHomeUseAppTextColor, cbHomeUseAppBackColor};
    // Two boxes to a row below the main one: box 3 lands in row 2, column 1, and box 5 in row 3,
    // column 1.
    for (int i = 0; i < boxes.size(); ++i)
        appointmentsLayout->addWidget(boxes[i], 1 + i / 2, i % 2);
    connect(TeCheckBox2, &QCheckBox::toggled, this, [this](bool On) {
        if (FLoading)
            return;
        // The choice is passed on at once, not on OK, because the panels on the Style page depend
        // on it. They are then drawn again with the current row kept.
        FChoices->SetShowAppointmentsDue(On);
        fillPanels(-1);
    });

    auto* range = new QGroupBox(QStringLiteral(" Date Range "));
    cbAppStartDate = dateChooser(QStringLiteral("cbAppStartDate"), filter.StartDate);
    cbAppEndDate = dateChooser(QStringLiteral("cbAppEndDate"), filter.EndDate);
    cbAppReminderDate = dateChooser(QStringLiteral("cbAppReminderDate"), filter.ReminderDate);
    // Kept in the group (so the dialog owns them) but never shown.
    for (QComboBox* hidden : {cbAppEndDate, cbAppReminderDate}) {
        // Both choosers still hold their stored kinds and collect() reads them back, so these two
        // filter values survive an OK although nobody can see them. Dropping the controls means
        // changing collect() too.
        hidden->setParent(range);
        hidden->hide();
    }
    auto* rangeLayout = new QFormLayout(range);
    rangeLayout->addRow(QStringLiteral("Start Date"), cbAppStartDate);

    auto* status = new QGroupBox(QStringLiteral(" Status of \"Show As\" "));
    cbStatusFree = checkBox(QStringLiteral("cbStatusFree"), QStringLiteral("Free"));
    cbStatusTentative = checkBox(QStringLiteral("cbStatusTentative"), QStringLiteral("Tentative"));
    cbStatusBusy = checkBox(QStringLiteral("cbStatusBusy"), QStringLiteral("Busy"));
    cbStatusOutOfOffice = checkBox(QStringLiteral("cbStatusOutOfOffice"), QStringLiteral("Out Of Office"));
    auto* statusLayout = new QHBoxLayout(status);
    for (QCheckBox* box : {cbStatusFree, cbStatusTentative, cbStatusBusy, cbStatusOutOfOffice})
        statusLayout->addWidget(box);

    auto* other = new QGroupBox(QStringLiteral(" Other Properties "));
    cbAppGenericType = menuChooser(QStringLiteral("cbAppGenericType"));
    cbAppGenericCategory = menuChooser(QStringLiteral("cbAppGenericCategory"));
    auto* otherLayout = new QFormLayout(other);
    otherLayout->addRow(QStringLiteral("Type"), cbAppGenericType);
    otherLayout->addRow(QStringLiteral("Category"), cbAppGenericCategory);
    // The handlers below keep a reference to this member of FChoices and write to it long after
    // this method has returned. FChoices must therefore not be replaced while the dialog lives.
    TAppointmentFilterProps& values = FChoices->Values.Home_AppointmentFilterProps;
    // The menu is filled each time it is about to open, so it lists the types as they stand in the
    // database at that moment.
    connect(cbAppGenericType->menu(), &QMenu::aboutToShow, this, [this, &values] {
        typeMenu(cbAppGenericType, dm ? dm->AppTypes.get() : nullptr, "AppTypes", false, values.GenericType);
    });
    // Works like the type menu above, but with the category table, the category wording and the
    // category field.
    connect(cbAppGenericCategory->menu(), &QMenu::aboutToShow, this, [this, &values] {
        typeMenu(cbAppGenericCategory, dm ? dm->AppCategories.get() : nullptr, "AppCategories", true,
                 values.GenericCategory);
    });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(appointments);
    layout->addWidget(range);
    layout->addWidget(status);
    layout->addWidget(other);
    layout->addStretch();
    return page;
}

QWidget* TCustomHomePageForm::buildTasksPage()
{
    // Read while building: the seven date choosers below take their stored kinds from it at once.
    const TTaskFilterProps& filter = FChoices->Values.Home_TaskFilterProps;
    auto* page = new QWidget;
    auto* tasks = new QGroupBox(QStringLiteral(" Tasks "));
    TeCheckBox9 = checkBox(QStringLiteral("TeCheckBox9"), QStringLiteral("Show Tasks Due"));
    cbTasksTimeDue = checkBox(QStringLiteral("cbTasksTimeDue"), QStringLiteral("Show When Duration"));
    cbHomePageTasksIncludeOverdueItems = checkBox(QStringLiteral("cbHomePageTasksIncludeOverdueItems"),
                                                  QStringLiteral("Always Include Overdue"));
    cbShowHomeTasksFilterDesc = checkBox(QStringLiteral("cbShowHomeTasksFilterDesc"), QStringLiteral("Show Date Range"));
    cbHomeUseTasksTextColor = checkBox(QStringLiteral("cbHomeUseTasksTextColor"), QStringLiteral("Use Text Color of Task"));
    cbHomeUseTasksBackColor = checkBox(QStringLiteral("cbHomeUseTasksBackColor"), QStringLiteral("Use Task's Back Color"));
    auto* tasksLayout = new QGridLayout(tasks);
    tasksLayout->addWidget(TeCheckBox9, 0, 0, 1, 2);
    const QList<QCheckBox*> boxes{cbTasksTimeDue, cbHomePageTasksIncludeOverdueItems, cbShowHomeTasksFilterDesc,
                                  cbHomeUseTasksTextColor, cbHomeUseTasksBackColor};
    // Same two-column grid as on the Appointments page: the fifth box, i = 4, lands in row 3,
    // column 0.
    for (int i = 0; i < boxes.size(); ++i)
        tasksLayout->addWidget(boxes[i], 1 + i / 2, i % 2);
    connect(TeCheckBox9, &QCheckBox::toggled, this, [this](bool On) {
        if (FLoading)
            return;
        // As with appointments due, the change goes straight to the choices so that the panel list
        // can follow it while the dialog is open.
        FChoices->SetShowTasksDue(On);
        fillPanels(-1);
    });

    auto* range = new QGroupBox(QStringLiteral(" Date Range "));
    cbDueDate = dateChooser(QStringLiteral("cbDueDate"), filter.DueDate);
    cbStartDate = dateChooser(QStringLiteral("cbStartDate"), filter.StartDate);
    cbCompletedDate = dateChooser(QStringLiteral("cbCompletedDate"), filter.CompletedDate);
    cbReviewDate = dateChooser(QStringLiteral("cbReviewDate"), filter.ReviewDate);
    cbCustomDate = dateChooser(QStringLiteral("cbCustomDate"), filter.CustomDate);
    cbLastActivityDate = dateChooser(QStringLiteral("cbLastActivityDate"), filter.LastActivityDate);
    cbReminderDate = dateChooser(QStringLiteral("cbReminderDate"), filter.ReminderDate);
    auto* rangeLayout = new QFormLayout(range);
    rangeLayout->addRow(QStringLiteral("Due Date"), cbDueDate);
    rangeLayout->addRow(QStringLiteral("Start Date"), cbStartDate);
    rangeLayout->addRow(QStringLiteral("Completed Date"), cbCompletedDate);
    rangeLayout->addRow(QStringLiteral("Review Date"), cbReviewDate);
    rangeLayout->addRow(QStringLiteral("Custom Date"), cbCustomDate);
    rangeLayout->addRow(QStringLiteral("Last Activity Date"), cbLastActivityDate);
    rangeLayout->addRow(QStringLiteral("Reminder Date"), cbReminderDate);

    auto* status = new QGroupBox(QStringLiteral(" Status "));
    cbStatusOpen = checkBox(QStringLiteral("cbStatusOpen"), QStringLiteral("Open"));
    cbStatusClosed = checkBox(QStringLiteral("cbStatusClosed"), QStringLiteral("Closed"));
    cbStatusCompleted = checkBox(QStringLiteral("cbStatusCompleted"), QStringLiteral("Completed"));
    cbStatusInProgress = checkBox(QStringLiteral("cbStatusInProgress"), QStringLiteral("In Progress"));
    cbStatusWaitingSomeone = checkBox(QStringLiteral("cbStatusWaitingSomeone"), QStringLiteral("Waiting For Someone"));
    cbStatusWaitingSomething = checkBox(QStringLiteral("cbStatusWaitingSomething"),
                                        QStringLiteral("Waiting For Something"));
    cbStatusDeferred = checkBox(QStringLiteral("cbStatusDeferred"), QStringLiteral("Deferred"));
    cbStatusNotStarted = checkBox(QStringLiteral("cbStatusNotStarted"), QStringLiteral("Not Started"));
    auto* statusLayout = new QGridLayout(status);
    // The order here only places the boxes. collect() reads each of them by its own field, so they
    // may be moved freely.
    const QList<QCheckBox*> states{cbStatusOpen,           cbStatusClosed,           cbStatusCompleted,
                                   cbStatusInProgress,     cbStatusWaitingSomeone,   cbStatusWaitingSomething,
                                   cbStatusDeferred,       cbStatusNotStarted};
    for (int i = 0; i < states.size(); ++i)
        statusLayout->addWidget(states[i], i / 2, i % 2);

    auto* other = new QGroupBox(QStringLiteral(" Other Properties "));
    cbFolderId = menuChooser(QStringLiteral("cbFolderId"));
    cbGenericType = menuChooser(QStringLiteral("cbGenericType"));
    cbGenericCategory = menuChooser(QStringLiteral("cbGenericCategory"));
    cbPriority = menuChooser(QStringLiteral("cbPriority"));
    cbShowTasksUserNameOnHomePage = checkBox(QStringLiteral("cbShowTasksUserNameOnHomePage"),
                                             QStringLiteral("Show Name of Resource"));
    auto* otherLayout = new QFormLayout(other);
    otherLayout->addRow(QStringLiteral("Folder"), cbFolderId);
    otherLayout->addRow(QStringLiteral("Type"), cbGenericType);
    otherLayout->addRow(QStringLiteral("Category"), cbGenericCategory);
    otherLayout->addRow(QStringLiteral("Priority"), cbPriority);
    otherLayout->addRow(cbShowTasksUserNameOnHomePage);

    TTaskFilterProps& values = FChoices->Values.Home_TaskFilterProps;
    // This menu has two fixed entries and is built once, while the type and category menus are
    // rebuilt on each opening.
    QMenu* folders = cbFolderId->menu();
    QAction* choose = folders->addAction(QStringLiteral("Choose Folder..."));
    choose->setObjectName(QStringLiteral("SpTBXItem7"));
    connect(choose, &QAction::triggered, this, [this, &values] {
        if (!dm)
            return;
        const int folder = dm->ChooseFolder(kTaskFolderTop, values.FolderId, kTaskFolder);
        // A negative result leaves the filter alone. It has to be told apart from 0, which is a
        // real value here and means any folder.
        if (folder < 0)
            return;
        // Written directly to the choices, as are type, category and priority. collect() has
        // nothing to read for these four, since their buttons hold only a caption.
        values.FolderId = folder;
        showFolderText();
    });
    QAction* any = folders->addAction(QStringLiteral("Any Folder (depends on permissions)"));
    any->setObjectName(QStringLiteral("SpTBXItem2"));
    connect(any, &QAction::triggered, this, [this, &values] {
        // Zero stands for any folder, and showFolderText() then puts "Any" on the button.
        values.FolderId = 0;
        showFolderText();
    });
    connect(cbGenericType->menu(), &QMenu::aboutToShow, this, [this, &values] {
        typeMenu(cbGenericType, dm ? dm->TaskTypes.get() : nullptr, "TaskTypes", false, values.GenericType);
    });
    connect(cbGenericCategory->menu(), &QMenu::aboutToShow, this, [this, &values] {
        typeMenu(cbGenericCategory, dm ? dm->TaskCategories.get() : nullptr, "TaskCategories", true,
                 values.GenericCategory);
    });
    // The menu order, not the numeric order: the second entry stores priority 4. The image table
    // below runs in step with it, and the loop counts to five, so a new priority needs both tables
    // and the loop changed.
    static const int kPriorityItems[] = {0, 4, 2, 3, 1};
    static const int kPriorityImages[] = {-1, 488, 486, 487, 104};
    for (int i = 0; i < 5; ++i) {
        // A constant of its own for each round, which the handler copies. Capturing i by reference
        // would leave the handlers with a dead variable.
        const int priority = kPriorityItems[i];
        // The first entry has image -1, for which listIcon() gives an empty icon.
        QAction* item = cbPriority->menu()->addAction(listIcon(dm ? dm->ImageListSmall : nullptr, kPriorityImages[i]),
                                                      home::PriorityText(priority));
        connect(item, &QAction::triggered, this, [this, &values, priority] {
            // The value and the caption are set together, because the button's text is not read
            // back on OK.
            values.Priority = priority;
            cbPriority->setText(home::PriorityText(priority));
        });
    }

    auto* layout = new QVBoxLayout(page);
    auto* columns = new QHBoxLayout;
    columns->addWidget(range);
    auto* right = new QVBoxLayout;
    right->addWidget(status);
    right->addWidget(other);
    columns->addLayout(right);
    layout->addWidget(tasks);
    layout->addLayout(columns);
    layout->addStretch();
    return page;
}

QWidget* TCustomHomePageForm::buildFlaggedPage()
{
    auto* page = new QWidget;
    auto* data = new QGroupBox(QStringLiteral(" Which Data To Show "));
    vstFlaggedData = new QListWidget;
    vstFlaggedData->setObjectName(QStringLiteral("vstFlaggedData"));
    paintList(vstFlaggedData);
    (new QVBoxLayout(data))->addWidget(vstFlaggedData);
    auto* flags = new QGroupBox(QStringLiteral(" Which Flags To Show "));
    vstFlags = new QListWidget;
    vstFlags->setObjectName(QStringLiteral("vstFlags"));
    paintList(vstFlags);
    TeButton4 = button(QStringLiteral("TeButton4"), QStringLiteral("&Edit Flag Markers"));
    connect(TeButton4, &QPushButton::clicked, this, [this] { TeButton4Click(); });
    auto* flagsLayout = new QVBoxLayout(flags);
    flagsLayout->addWidget(vstFlags);
    flagsLayout->addWidget(TeButton4, 0, Qt::AlignRight);
    // This list and the one on the Last Added page share dataChecked(), which tells them apart by
    // the list pointer passed in.
    connect(vstFlaggedData, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* Item) { dataChecked(vstFlaggedData, Item); });
    connect(vstFlags, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        const int row = vstFlags->row(Item);
        // The row number is the index into FFlags, so both have to be filled in the same order.
        // The FLoading test keeps out the signals fillFlags() causes, and the bounds keep out a
        // row of -1 for an item that is not in the list.
        if (!FLoading && row >= 0 && row < int(FFlags.size()))
            FFlags[size_t(row)].Checked = Item->checkState() == Qt::Checked;
    });
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(data);
    layout->addWidget(flags);
    return page;
}

QWidget* TCustomHomePageForm::buildLastAddedPage()
{
    auto* page = new QWidget;
    auto* data = new QGroupBox(QStringLiteral(" Which Data To Include "));
    vstLastAdded = new QListWidget;
    vstLastAdded->setObjectName(QStringLiteral("vstLastAdded"));
    paintList(vstLastAdded);
    (new QVBoxLayout(data))->addWidget(vstLastAdded);
    // Ticking a kind of data goes through dataChecked() to the choices and on to the panel list on
    // the Style page.
    connect(vstLastAdded, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* Item) { dataChecked(vstLastAdded, Item); });
    TeSpinEdit1 = new QSpinBox;
    TeSpinEdit1->setObjectName(QStringLiteral("TeSpinEdit1"));
    // Zero is allowed. A stored number above 100 is shown as 100, and OK then saves 100.
    TeSpinEdit1->setRange(0, 100);
    auto* label = new QLabel(QStringLiteral("Maximum &number of items:"));
    label->setBuddy(TeSpinEdit1);
    auto* count = new QHBoxLayout;
    count->addWidget(label);
    count->addWidget(TeSpinEdit1);
    count->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(data);
    layout->addLayout(count);
    return page;
}

// Needs all five pages built and FLoading set. It only copies from the choices to the controls;
// collect() is its counterpart and has to be kept in step when an option is added.
void TCustomHomePageForm::fill()
{
    const TDatabaseStateOptions& v = FChoices->Values;
    cbHideHomePanelsIfZeroItems->setChecked(v.HideHomePanelsIfZeroItems);
    TeCheckBox3->setChecked(v.ShowPhraseOnHomePage);
    cbShowHomePageImage->setChecked(v.ShowHomePageImage);
    TeSEdit1->setText(v.CustomHomePageImage);
    (v.CustomHomePageImageAlign == 1 ? TeRadioButton2 : TeRadioButton1)->setChecked(true);
    cbShowBackgroundImage->setChecked(v.ShowHomePageImage2);
    edBackgroundImage->setText(v.CustomHomePageImage2);
    // A stored layout outside 0 to 3 selects row 1, so a stored 7 is shown as row 1 and saved as 1
    // on OK.
    cbBackgroundImageAlign->setCurrentIndex(
        v.CustomHomePageImage2Align >= 0 && v.CustomHomePageImage2Align <= 3 ? v.CustomHomePageImage2Align : 1);
    speDataColumns->setValue(v.HomePanelsDataColumns);

    TeCheckBox6->setChecked(v.ShowAppsIncludePastDueOnHomePage);
    cbEventDuration->setChecked(v.ShowAppointmentsDurationOnHomePage);
    TeCheckBox10->setChecked(v.ShowAppointmentsUserNameOnHomePage);
    cbShowHomeAppsFilterDesc->setChecked(v.ShowHomeAppsFilterDesc);
    cbHomeUseAppTextColor->setChecked(v.HomeUseAppTextColor);
    cbHomeUseAppBackColor->setChecked(v.HomeUseAppBackColor);
    const TAppointmentFilterProps& a = v.Home_AppointmentFilterProps;
    cbStatusFree->setChecked(a.StatusFree);
    cbStatusTentative->setChecked(a.StatusTentative);
    cbStatusBusy->setChecked(a.StatusBusy);
    cbStatusOutOfOffice->setChecked(a.StatusOutOfOffice);
    // The button shows a name while the choices hold an id, so the name is looked up here and
    // again after each pick.
    showTypeText(cbAppGenericType, dm ? dm->AppTypes.get() : nullptr, a.GenericType);
    showTypeText(cbAppGenericCategory, dm ? dm->AppCategories.get() : nullptr, a.GenericCategory);

    cbTasksTimeDue->setChecked(v.ShowTasksTimeDueOnHomePage);
    cbHomePageTasksIncludeOverdueItems->setChecked(v.HomePageTasksIncludeOverdueItems);
    cbShowHomeTasksFilterDesc->setChecked(v.ShowHomeTasksFilterDesc);
    cbHomeUseTasksTextColor->setChecked(v.HomeUseTasksTextColor);
    cbHomeUseTasksBackColor->setChecked(v.HomeUseTasksBackColor);
    cbShowTasksUserNameOnHomePage->setChecked(v.ShowTasksUserNameOnHomePage);
    const TTaskFilterProps& t = v.Home_TaskFilterProps;
    cbStatusOpen->setChecked(t.StatusOpen);
    cbStatusClosed->setChecked(t.StatusClosed);
    cbStatusCompleted->setChecked(t.StatusCompleted);
    cbStatusInProgress->setChecked(t.StatusInProgress);
    cbStatusWaitingSomeone->setChecked(t.StatusWaitingSomeone);
    cbStatusWaitingSomething->setChecked(t.StatusWaitingSomething);
    cbStatusDeferred->setChecked(t.StatusDeferred);
    cbStatusNotStarted->setChecked(t.StatusNotStarted);
    showFolderText();
    showTypeText(cbGenericType, dm ? dm->TaskTypes.get() : nullptr, t.GenericType);
    showTypeText(cbGenericCategory, dm ? dm->TaskCategories.get() : nullptr, t.GenericCategory);
    cbPriority->setText(home::PriorityText(t.Priority));
    TeSpinEdit1->setValue(v.NumOfLastItemsOnHomePage);

    // The header and the left panel are the home window's own.
    if (THomeForm* home = homeWindow()) {
        // isHidden() looks only at whether the header itself was hidden. isVisible() would also be
        // false when the whole home window is out of sight, and the box would be cleared wrongly.
        cbTopHeader->setChecked(!home->pbHomeHead()->isHidden());
        // The window keeps the opposite sense, shrunken, so the value is turned round here and
        // again on OK.
        cbShowQuoteImagePanel->setChecked(!home->SidePanelShrunken());
    } else {
        // Without a home window there is no state to show. TeButton1Click() uses this disabled
        // state to know that the two boxes mean nothing.
        cbTopHeader->setEnabled(false);
        cbShowQuoteImagePanel->setEnabled(false);
    }

    fillDataList(vstFlaggedData, FChoices->Flagged());
    fillFlags();
    fillDataList(vstLastAdded, FChoices->LastAdded());
    // The value comes from the choices and is not written back, as the toggled handler returns
    // while FLoading is set.
    TeCheckBox9->setChecked(FChoices->ShowTasksDue());
    TeCheckBox2->setChecked(FChoices->ShowAppointmentsDue());
    // Starts on the first row; later refills mostly pass -1 to keep the user's row.
    fillPanels(0);
}

// Rebuilds the list from the panel letters in the choices. Current is the row to select
// afterwards, and a negative one means the row that is current now.
void TCustomHomePageForm::fillPanels(int Current)
{
    // Has to be read before clear(), after which the list has no current row.
    const int keep = Current >= 0 ? Current : vstPanels->currentRow();
    vstPanels->clear();
    const QString& letters = FChoices->Panels();
    for (const QChar letter : letters) {
        const home::TPanelLetterInfo* info = home::PanelLetterInfo(letter);
        auto* item = new QListWidgetItem(listIcon(dm ? dm->ImageListFolders : nullptr, info->Image),
                                         QString::fromLatin1(info->Title), vstPanels);
        // The letter is what identifies the row. The handler for moved rows puts the panel order
        // together from it and not from the title.
        item->setData(Qt::UserRole, letter);
        // Without the drop flag a row cannot be dropped onto another, only between rows, so a drag
        // changes the order and does not overwrite an entry.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    // The list may have become shorter, so the row is held to its bounds: row 6 of a list that now
    // has 4 rows becomes row 3. The test for an empty list comes first because clamp needs its
    // upper bound not to be below the lower one.
    if (vstPanels->count() > 0)
        vstPanels->setCurrentRow(std::clamp(keep, 0, vstPanels->count() - 1));
}

// Adds the rows in the order of Entries, since dataChecked() passes the row number on as the
// entry's index. Sorting the list would tick the wrong entry.
void TCustomHomePageForm::fillDataList(QListWidget* List, const std::vector<home::TDataEntry>& Entries)
{
    // The old value is put back at the end and not simply set to false, because the constructor
    // calls this through fill() and still needs the flag afterwards.
    const bool loading = FLoading;
    FLoading = true;
    List->clear();
    for (const home::TDataEntry& entry : Entries) {
        auto* item = new QListWidgetItem(listIcon(dm ? dm->ImageListFolders : nullptr, entry.Image), entry.Text, List);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The item is already in the list, so this sends itemChanged. FLoading stops dataChecked()
        // from taking it for a click.
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    if (List->count() > 0)
        List->setCurrentRow(0);
    FLoading = loading;
}

// Called by fill() and again after the flag editor has closed. It reads the entries anew from the
// database, so ticks made in between give way to the stored ones.
void TCustomHomePageForm::fillFlags()
{
    const bool loading = FLoading;
    FLoading = true;
    // Emptied together with the list, so that a read that throws leaves both empty and still in
    // step.
    FFlags.clear();
    vstFlags->clear();
    if (dm && dm->Zentv) {
        try {
            // FFlags is assigned only once the whole read has succeeded. A failure is reported and
            // the dialog goes on with an empty flag list.
            FFlags = home::ReadFlagEntries(*dm->Zentv, [](int FlagId) { return dm->GetFlagImageIndex(FlagId); });
        } catch (const std::exception& e) {
            DynaMessOK(mkError, QStringLiteral("The flag markers could not be read.\n\n") + QString::fromUtf8(e.what()));
        }
    }
    // One row for each entry and in the same order, which is what lets the tick handler use the
    // row as an index.
    for (const home::TFlagEntry& entry : FFlags) {
        auto* item = new QListWidgetItem(listIcon(dm ? dm->ImageListFlagMarkers : nullptr, entry.Image), entry.Name,
                                         vstFlags);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    if (vstFlags->count() > 0)
        vstFlags->setCurrentRow(0);
    FLoading = loading;
}

// A tick goes to the choices and the panel list is then rebuilt from them, so both pages agree
// before OK is pressed.
void TCustomHomePageForm::dataChecked(QListWidget* List, QListWidgetItem* Item)
{
    if (FLoading)
        return;
    const int row = List->row(Item);
    const bool checked = Item->checkState() == Qt::Checked;
    // Anything that is not the flagged list counts as the last added list, so a third list would
    // need its own branch.
    if (List == vstFlaggedData)
        FChoices->SetFlaggedChecked(row, checked);
    else
        FChoices->SetLastAddedChecked(row, checked);
    fillPanels(-1);
}

// Sets the caption only; storing the value is up to the caller. An id of 0 or less is shown as
// "Any", and so is one for which no name is found.
void TCustomHomePageForm::showTypeText(QPushButton* Chooser, TVelmDBTable* Table, int Value)
{
    QString name;
    if (Value > 0 && dm)
        dm->GetTypeName(Table, Value, name, true);
    Chooser->setText(Value > 0 && !name.isEmpty() ? name : QStringLiteral("Any"));
}

void TCustomHomePageForm::showFolderText()
{
    const int folder = FChoices->Values.Home_TaskFilterProps.FolderId;
    QString name;
    if (folder > 0 && dm)
        dm->GetFolderName(folder, name);
    // A single & in a button's text marks the next letter as a shortcut and vanishes, so it is
    // doubled: "R&D" is set as "R&&D" and shows as "R&D".
    cbFolderId->setText(folder > 0 && !name.isEmpty() ? QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"))
                                                      : QStringLiteral("Any"));
}

// Rebuilds a type or category menu just before it opens. Value is the filter field in the choices:
// it decides which entry is marked, and a pick writes to it.
void TCustomHomePageForm::typeMenu(QPushButton* Chooser, TVelmDBTable* Table, const char* TableName, bool Category,
                                   int& Value)
{
    QMenu* menu = Chooser->menu();
    // Removes the entries of the last opening together with their handlers. Without it the list
    // would grow each time the menu is opened.
    menu->clear();
    // The handlers run after this method has returned, so they hold copies of the pointers. Value
    // is held by reference, which works because it refers to a field in FChoices and not to a
    // local variable.
    const auto choose = [this, Chooser, Table, &Value](int Id) {
        Value = Id;
        showTypeText(Chooser, Table, Id);
    };
    QAction* any = menu->addAction(Category ? QStringLiteral("Any Category") : QStringLiteral("Any Type"));
    if (Category)
        any->setIcon(listIcon(dm ? dm->ImageListSmall : nullptr, kAnyCategoryImage));
    // Zero is the stored value for any type or category, matching the test in showTypeText().
    connect(any, &QAction::triggered, this, [choose] { choose(0); });
    // The default action is drawn in bold, which is how the menu shows the current choice.
    if (Value <= 0)
        menu->setDefaultAction(any);
    menu->addSeparator();
    // Without an open database the menu still opens, with just the "any" entry and Cancel.
    if (dm && dm->Zentv) {
        try {
            TVelmDBQuery query(dm->Zentv.get());
            // The table name is joined into the statement as it is, so it must stay one of the
            // fixed names the callers pass and must not come from input.
            query.GetSQL()->SetText(std::string("SELECT * FROM ") + TableName + " ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                // Copied into the handler, since the query has moved on and is gone by the time an
                // entry is picked.
                const int id = query.GetAsInteger("id");
                // Each entry gets a small square in its own colour as its icon.
                QPixmap swatch(12, 12);
                swatch.fill(ToQColor(TColor(query.GetAsInteger("Color"))));
                // The & is doubled for the same reason as in showFolderText(): menus also read a
                // single one as a shortcut mark.
                QAction* item = menu->addAction(QIcon(swatch), query.GetAsWideString("Name").replace(
                                                                   QLatin1Char('&'), QStringLiteral("&&")));
                connect(item, &QAction::triggered, this, [choose, id] { choose(id); });
                if (id == Value)
                    menu->setDefaultAction(item);
            }
            query.Close();
        } catch (const std::exception& e) {
            // Entries added before the error stay in the menu, and Cancel is still put below them.
            DynaMessOK(mkError, QStringLiteral("The list could not be read.\n\n") + QString::fromUtf8(e.what()));
        }
    }
    menu->addSeparator();
    // Has no handler on purpose of the menu itself: picking it closes the menu and leaves the
    // value as it was.
    menu->addAction(QStringLiteral("Cancel"));
}

void TCustomHomePageForm::velmButton1Click()
{
    // The choices do the move and answer with the row to select. The list is then rebuilt from
    // them and not changed in place, so it cannot drift from the stored order.
    const int row = FChoices->MovePanelUp(vstPanels->currentRow());
    fillPanels(row);
    // Rebuilding the list loses its scroll position, so the moved row is brought back into view.
    vstPanels->scrollToItem(vstPanels->currentItem());
}

void TCustomHomePageForm::velmButton2Click()
{
    // The same path as moving up: change the choices, rebuild the list, then select and show the
    // row that came back.
    const int row = FChoices->MovePanelDown(vstPanels->currentRow());
    fillPanels(row);
    vstPanels->scrollToItem(vstPanels->currentItem());
}

// Shared by both Open buttons. It changes only the text field; the path reaches the options when
// collect() runs.
void TCustomHomePageForm::choosePicture(QLineEdit* File, const QString& What, bool FolderAllowed)
{
    // The chooser starts in the folder of the picture named now, so "/pics/logo.png" opens
    // "/pics". With an empty field it starts in the folder last used for pictures.
    const QString current = File->text().trimmed();
    // A chosen file that cannot be shown is said at once; the choice before
    // it stays.
    const QString chosen = home::ChoosePictureFile(
        !current.isEmpty() ? QFileInfo(current).absolutePath() : (dm ? dm->Options.LastOpenPicturePath : QString()),
        What, FolderAllowed);
    // An empty answer means nothing was chosen, and the field keeps its text.
    if (!chosen.isEmpty())
        File->setText(chosen);
}

void TCustomHomePageForm::TeButton3Click()
{
    // The side logo may be a folder while the background below may not. TeButton1Click() passes
    // the same two flags to its checks, and they have to agree, or a path accepted here would be
    // refused on OK.
    choosePicture(TeSEdit1, kSideWhat, true);
}

void TCustomHomePageForm::velmButton3Click() { choosePicture(edBackgroundImage, kBackgroundWhat, false); }

void TCustomHomePageForm::TeButton4Click()
{
    // Editing needs the flag marker table to be open; otherwise the button does nothing.
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive())
        return;
    std::unique_ptr<QWidget> window(MakeToolWindow(QStringLiteral("TFlagMarkersForm")));
    // Covers two cases with one test: no window was made, or it is not a dialog that can be run.
    // The unique_ptr frees the window either way.
    auto* editor = dynamic_cast<QDialog*>(window.get());
    if (!editor) {
        DynaMessOK(mkInformation, QStringLiteral("The flag markers editor is not available in this version of Zentavo yet."));
        return;
    }
    const int result = editor->exec();
    // The editor is destroyed before the flags are read again; its result has been copied by then.
    window.reset();
    // Two results count as saved. After any other the list stands as it is, with the ticks made in
    // this dialog.
    if (result == QDialog::Accepted || result == mrYesSlot)
        fillFlags();
}

void TCustomHomePageForm::ButtonHelpClick()
{
    if (dm && dm->HelpOutlet)
        dm->HelpOutlet(kHelpTopic);
}

// True when OK may go on. It runs before anything is collected, so a refusal leaves the choices
// and the stored options unchanged.
bool TCustomHomePageForm::pictureUsable(QCheckBox* Shown, QLineEdit* File, const QString& What, bool FolderAllowed)
{
    const QString file = File->text().trimmed();
    // A picture that is switched off is not checked, so an old path that no longer works does not
    // keep the dialog from closing.
    if (!Shown->isChecked() || file.isEmpty())
        return true;
    const QString problem = home::PictureFileProblem(file, What, FolderAllowed);
    if (problem.isEmpty())
        return true;
    // The field is on the Style page, which may be behind another tab. It has to be in front
    // before the field can usefully take the focus.
    TePageControl1->setCurrentIndex(0);
    DynaMessOK(mkError, problem);
    File->setFocus();
    // With the text selected, typing replaces the bad path.
    File->selectAll();
    return false;
}

// Copies the controls into the choices. The panel order, the ticked data, the folder, the types,
// the categories and the priority are missing here because their handlers have already written
// them.
void TCustomHomePageForm::collect()
{
    TDatabaseStateOptions& v = FChoices->Values;
    TTaskFilterProps& t = v.Home_TaskFilterProps;
    // The old value is passed along so that a chooser with no row selected leaves it as it was.
    t.DueDate = chosenKind(cbDueDate, t.DueDate);
    t.StartDate = chosenKind(cbStartDate, t.StartDate);
    t.CompletedDate = chosenKind(cbCompletedDate, t.CompletedDate);
    t.ReviewDate = chosenKind(cbReviewDate, t.ReviewDate);
    t.CustomDate = chosenKind(cbCustomDate, t.CustomDate);
    t.LastActivityDate = chosenKind(cbLastActivityDate, t.LastActivityDate);
    t.ReminderDate = chosenKind(cbReminderDate, t.ReminderDate);
    t.StatusOpen = cbStatusOpen->isChecked();
    t.StatusClosed = cbStatusClosed->isChecked();
    t.StatusCompleted = cbStatusCompleted->isChecked();
    t.StatusInProgress = cbStatusInProgress->isChecked();
    t.StatusWaitingSomeone = cbStatusWaitingSomeone->isChecked();
    t.StatusWaitingSomething = cbStatusWaitingSomething->isChecked();
    t.StatusDeferred = cbStatusDeferred->isChecked();
    t.StatusNotStarted = cbStatusNotStarted->isChecked();
    TAppointmentFilterProps& a = v.Home_AppointmentFilterProps;
    a.StartDate = chosenKind(cbAppStartDate, a.StartDate);
    // This chooser and the reminder one below are hidden, so their values normally come back just
    // as they were loaded.
    a.EndDate = chosenKind(cbAppEndDate, a.EndDate);
    a.ReminderDate = chosenKind(cbAppReminderDate, a.ReminderDate);
    a.StatusFree = cbStatusFree->isChecked();
    a.StatusTentative = cbStatusTentative->isChecked();
    a.StatusBusy = cbStatusBusy->isChecked();
    a.StatusOutOfOffice = cbStatusOutOfOffice->isChecked();
    v.ShowHomePageImage = cbShowHomePageImage->isChecked();
    // Trimmed like the text that pictureUsable() checked, so the path that is stored is the path
    // that was tested.
    v.CustomHomePageImage = TeSEdit1->text().trimmed();
    // Only 1 means below the quote. A stored value other than 1 was shown as above and is now
    // saved as 0.
    v.CustomHomePageImageAlign = TeRadioButton2->isChecked() ? 1 : 0;
    v.ShowHomePageImage2 = cbShowBackgroundImage->isChecked();
    v.CustomHomePageImage2 = edBackgroundImage->text().trimmed();
    v.CustomHomePageImage2Align = cbBackgroundImageAlign->currentIndex();
    v.HideHomePanelsIfZeroItems = cbHideHomePanelsIfZeroItems->isChecked();
    v.ShowPhraseOnHomePage = TeCheckBox3->isChecked();
    v.HomePanelsDataColumns = speDataColumns->value();
    v.ShowAppsIncludePastDueOnHomePage = TeCheckBox6->isChecked();
    v.ShowAppointmentsDurationOnHomePage = cbEventDuration->isChecked();
    v.ShowAppointmentsUserNameOnHomePage = TeCheckBox10->isChecked();
    v.ShowHomeAppsFilterDesc = cbShowHomeAppsFilterDesc->isChecked();
    v.HomeUseAppTextColor = cbHomeUseAppTextColor->isChecked();
    v.HomeUseAppBackColor = cbHomeUseAppBackColor->isChecked();
    v.ShowTasksTimeDueOnHomePage = cbTasksTimeDue->isChecked();
    v.ShowTasksUserNameOnHomePage = cbShowTasksUserNameOnHomePage->isChecked();
    v.HomePageTasksIncludeOverdueItems = cbHomePageTasksIncludeOverdueItems->isChecked();
    v.ShowHomeTasksFilterDesc = cbShowHomeTasksFilterDesc->isChecked();
    v.HomeUseTasksTextColor = cbHomeUseTasksTextColor->isChecked();
    v.HomeUseTasksBackColor = cbHomeUseTasksBackColor->isChecked();
    v.NumOfLastItemsOnHomePage = TeSpinEdit1->value();
}

// Checks first, then collects, stores, applies and reloads. It returns false, with the dialog
// still open, only when a picture is refused; the first problem ends the checks, so just one
// message appears.
bool TCustomHomePageForm::TeButton1Click()
{
    if (!pictureUsable(cbShowHomePageImage, TeSEdit1, kSideWhat, true) ||
        !pictureUsable(cbShowBackgroundImage, edBackgroundImage, kBackgroundWhat, false))
        return false;
    collect();
    if (dm) {
        // Must follow collect(), which brings the controls' values into the choices.
        FChoices->Store(dm->DatabaseState);
        // The boxes were disabled if there was no home window when the dialog was filled. Their
        // state would then be meaningless, even if a window has turned up since.
        if (THomeForm* home = homeWindow(); home && cbTopHeader->isEnabled()) {
            home->SetHeaderShown(cbTopHeader->isChecked());
            home->SetSidePanelShrunken(!cbShowQuoteImagePanel->isChecked());
        }
        if (dm->FlagMarkers && dm->FlagMarkers->GetActive()) {
            // The other options are already stored at this point, so trouble with the flags is
            // reported and does not stop the reload or keep the dialog open.
            try {
                // A positive result tells that some entries were not saved, while a failure of the
                // whole step arrives as an exception.
                if (home::StoreFlagEntries(*dm->FlagMarkers, FFlags) > 0)
                    DynaMessOK(mkError, QStringLiteral("Some flag markers' home page choices could not be saved."));
            } catch (const std::exception& e) {
                DynaMessOK(mkError, QStringLiteral("The flag markers' home page choices could not be saved.\n\n") +
                                        QString::fromUtf8(e.what()));
            }
        }
        // Comes after all the stores, so the page is drawn from the new options and flags.
        dm->ReloadHomePage();
    }
    // Reached without a data module as well; the dialog then closes as accepted with nothing
    // stored. accept() leads to done(), which saves the window's place.
    accept();
    return true;
}

void TCustomHomePageForm::readPlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    // Opened without creating it. If the section does not exist yet, the default place and the
    // first tab stand.
    if (!registry.OpenKey(kPlacementSection, false))
        return;
    // Starts from the present position, so if only one coordinate is stored the other keeps its
    // value.
    QPoint place = pos();
    if (registry.ValueExists(QStringLiteral("Top")))
        place.setY(registry.ReadInteger(QStringLiteral("Top")));
    if (registry.ValueExists(QStringLiteral("Left")))
        place.setX(registry.ReadInteger(QStringLiteral("Left")));
    // A dialog that has been moved explicitly is no longer placed by Qt when it is shown, so
    // move() is left out when nothing is stored.
    if (registry.ValueExists(QStringLiteral("Top")) || registry.ValueExists(QStringLiteral("Left")))
        move(place);
    const int tab = registry.ValueExists(QStringLiteral("LastTab")) ? registry.ReadInteger(QStringLiteral("LastTab")) : 0;
    // A tab number from the settings may not fit the pages: with five tabs, a stored 9 or -1 opens
    // the first.
    TePageControl1->setCurrentIndex(tab >= 0 && tab < TePageControl1->count() ? tab : 0);
    registry.CloseKey();
}

void TCustomHomePageForm::writePlacement()
{
    // Runs while the dialog is closing. An exception let out of here would keep done() from
    // finishing.
    try {
        TvelmRegistry registry(MainSettingsFile());
        // Here the section is created if needed, unlike in readPlacement().
        if (!registry.OpenKey(kPlacementSection, true))
            return;
        // The position of a maximized or minimized window is not one to come back to, so the last
        // normal one is left in the settings. The tab is saved in either case.
        if (!isMaximized() && !isMinimized()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
        }
        registry.WriteInteger(QStringLiteral("LastTab"), TePageControl1->currentIndex());
        registry.CloseKey();
    } catch (const std::exception& e) {
        // The window's place is not worth a message.
        qWarning("The home page dialog's place could not be saved: %s", e.what());
    }
}

// OK, Cancel and closing the window all end here, which makes it the one place to save from.
void TCustomHomePageForm::done(int Result)
{
    // Done first, while the window still has its position and state on the screen.
    writePlacement();
    TWinMagnetForm::done(Result);
}

void InstallHomePageCustomization(Tdm& Module)
{
    // The hook keeps a reference to the module it is stored in. The form itself works through the
    // global dm and not through Module.
    Module.CustomizeHomePage = [&Module] {
        // Asked on each call and not when the hook is installed, since a user may sign in or out
        // in between.
        if (!Module.SignedIn()) {
            DynaMessOK(mkError, QStringLiteral("Customization of the home page is only available when there's a "
                                               "database open and available."));
            return;
        }
        // Lives on the stack: by the time the hook returns, the form is destroyed and Shown() no
        // longer points to it.
        TCustomHomePageForm form(QApplication::activeWindow());
        // A runner that has been set receives the form already filled and takes the place of
        // exec(). Its result is not used, as the form's own OK handler does the storing.
        if (RunCustomHomePageDialog())
            RunCustomHomePageDialog()(form);
        else
            form.exec();
    };
}

// Returns a reference to one shared function that is empty until someone assigns to it. What is
// assigned stays in force for later dialogs until it is replaced or cleared.
std::function<int(QDialog&)>& RunCustomHomePageDialog()
{
    static std::function<int(QDialog&)> runner;
    return runner;
}
