// The task editor window (see task_editor_form.h).
#include "sections/tasks/editor/task_editor_form.h"

#include "app/datamodule/dm.h"
#include "app/dialogs/category_menu.h"
#include "app/dialogs/edit_category_list.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/task_pad_host.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "foundation/winutils/tree_nodes.h"
#include "foundation/folders/folders.h"
#include "platform/sound/sound_player.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/tasks/window/tasks_form.h"
#include "app/choosers/choose_folder_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Builds the task editing window and moves one task between its controls and the database.
// LoadTask or InitNewTask fills the controls. Later changes either just mark the window modified
// or, for status, percent, reminder and task dates, pass through a TaskRecord: RecordFromControls
// reads the controls, the record applies its rule and showRuleValues writes the result back.
// FLoading and FApplying mute the handlers during such writes. SaveTask stores the record and
// afterSave brings other windows up to date. An FTaskId below 0 is a new task, and
// FDatabaseIdentity ties the id to its database.
const QString kSettingsSection = u"TaskEditorForm"_s;
const QString kNoteLayout = u"TaskEditorFormNoteEdit"_s;
// An attachment's path and extra text ride on column 0 of its row under these roles. The visible
// columns hold text derived from the path, so Attachments reads from here and not from them.
constexpr int kPathRole = Qt::UserRole;
constexpr int kExtraRole = Qt::UserRole + 1;

// Editors delete themselves on close, so they are held by QPointer, which turns null by itself
// when its form goes. The static inside the function is built at the first call, whatever order
// other static objects start in.
QList<QPointer<TTaskEditorForm>>& madeEditors()
{
    static QList<QPointer<TTaskEditorForm>> editors;
    return editors;
}

QIcon smallIcon(int Index)
{
    // Index 0 counts as no picture, like a negative one or one past the end of the list; the
    // caller then gets a null icon.
    if (!dm || !dm->ImageListSmall || Index <= 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// A single "&" in a menu or button caption marks a shortcut letter, so "R&D" has to be given as
// "R&&D" to be seen whole. The result is for display and must not be read back as the value.
QString menuText(QString Text) { return Text.replace(u"&"_s, u"&&"_s); }

QLineEdit* makeEdit(QWidget* Parent, const char* Name, int Width, const QString& Hint = {})
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    // Typing stops at the column's width and a paste is cut there, so the
    // post never meets an overlong text.
    edit->setMaxLength(Width);
    edit->setPlaceholderText(Hint);
    return edit;
}

QToolButton* makeToolButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = {})
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setText(Text);
    button->setToolTip(Hint.isEmpty() ? Text : Hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Returns the button and hands its menu back through Menu. The button owns the menu, so the two go
// together, and the button's text doubles as the display of the current choice.
QToolButton* makeMenuButton(QWidget* Parent, const char* Name, const QString& Text, QMenu*& Menu)
{
    QToolButton* button = makeToolButton(Parent, Name, Text);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Menu = new QMenu(button);
    button->setMenu(Menu);
    return button;
}

QPushButton* makeButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = {})
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(QLatin1String(Name));
    if (!Hint.isEmpty())
        button->setToolTip(Hint);
    return button;
}

// The item has no handler; picking it just closes the menu.
void addCancelItem(QMenu* Menu)
{
    Menu->addSeparator();
    Menu->addAction(u"Cancel"_s);
}

// The options are separate flags, so the order of the tests decides if more than one is set: due
// date before start date before best guess. With none set the mode is Custom.
TTaskAlarmMode alarmMode(const TAppOptions& Options)
{
    if (Options.TaskAlarmAsDueDate)
        return TTaskAlarmMode::AsDueDate;
    if (Options.TaskAlarmAsStartDate)
        return TTaskAlarmMode::AsStartDate;
    if (Options.TaskAlarmBestGuess)
        return TTaskAlarmMode::BestGuess;
    return TTaskAlarmMode::Custom;
}

// The inverse of timeFromDay: 09:00 is 32400000 of 86400000 milliseconds and gives 0.375.
double timeOfDay(const QTime& Time) { return Time.msecsSinceStartOfDay() / 86400000.0; }

QTime timeFromDay(double Value)
{
    // floor keeps the fraction from 0 up to 1 for a negative value as well: -0.25 gives 0.75.
    const double fraction = Value - std::floor(Value);
    // Rounds to whole seconds, since a binary fraction seldom hits one exactly: 0.375 gives 32400
    // and so 09:00. A fraction that rounds up to 86400 is wrapped to midnight by the remainder,
    // because a QTime cannot hold a full day.
    return QTime::fromMSecsSinceStartOfDay(int(std::lround(fraction * 86400.0)) % 86400 * 1000);
}

} // namespace

// ---- Creation.

TTaskEditorForm::TTaskEditorForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    setObjectName(u"TaskEditorForm"_s);
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // Closing deletes the form, so a pointer kept beyond that has to be one that notices, such as
    // the QPointer entries of madeEditors.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(u"Add/Edit Task"_s);
    setMinimumSize(697, 500);
    resize(720, 560);
    FSubjectBack = ThemePalette.Window;
    FSubjectText = ThemePalette.WindowText;
    // buildControls fills the member pointers that connectHandlers dereferences, so it goes first.
    // The settings come after the default size, which a stored size may then replace.
    buildControls();
    connectHandlers();
    loadEditorSettings();
    if (dm)
        dm->ApplyLookToForm(this);
    SelectTab(0);
    refreshReminderControls();
    RefreshAttachmentCommands();
}

// The focus can still move while the child widgets are being destroyed, and the handler would then
// reach into a form half taken down. Cutting the connection first prevents that.
TTaskEditorForm::~TTaskEditorForm() { disconnect(FFocusConnection); }

void TTaskEditorForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(buildHeader());

    Tabs = new TvelmTabset(this);
    Tabs->setObjectName(u"TabSet1"_s);
    // The tabs share their indexes with the pages added below: 0 details, 1 other details, 2
    // attachments, 3 links. focusChanged and the hiding of tab 3 for a new task count on this
    // order, so both lists have to change together.
    for (const char* caption : {"&Task Details and Comments", "&Other Details", "&Attachments", "Related &Links"})
        Tabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    Tabs->SetTabStyle(tsSingleSlant);
    Tabs->setFixedHeight(24);
    layout->addWidget(Tabs);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(u"Pages"_s);
    Pages->addWidget(buildDetailsPage());
    Pages->addWidget(buildOtherPage());
    Pages->addWidget(buildAttachmentsPage());
    Pages->addWidget(buildLinksPage());
    layout->addWidget(Pages, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(u"Reference"_s, this));
    cbxContact = makeEdit(this, "cbxContact", kTaskFreeTextWidth);
    footer->addWidget(cbxContact, 1);
    cbxPrivate = new QCheckBox(u"Private"_s, this);
    cbxPrivate->setObjectName(u"cbxPrivate"_s);
    footer->addWidget(cbxPrivate);
    footer->addSpacing(12);
    ButtonHelp = makeButton(this, "ButtonHelp", u"&Help"_s);
    TeButton1 = makeButton(this, "TeButton1", u"&Save"_s);
    SetSaveButton(TeButton1);
    TeButton2 = makeButton(this, "TeButton2", u"&Cancel"_s);
    footer->addWidget(ButtonHelp);
    footer->addWidget(TeButton1);
    footer->addWidget(TeButton2);
    layout->addLayout(footer);
}

QWidget* TTaskEditorForm::buildHeader()
{
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(u"pnlHeader"_s);
    pnlHeader->setAutoFillBackground(true);
    auto* grid = new QGridLayout(pnlHeader);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    auto* subjectRow = new QHBoxLayout;
    edtSubject = makeEdit(pnlHeader, "edtSubject", kTaskSubjectWidth, u"Subject"_s);
    edtSubject->setAutoFillBackground(true);
    subjectRow->addWidget(edtSubject, 1);
    bSubjectTextColor = makeToolButton(pnlHeader, "bSubjectTextColor", u"A"_s, u"Change Text Color"_s);
    bSubjectBackColor = makeToolButton(pnlHeader, "bSubjectBackColor", u"\u25a0"_s, u"Change Background Color"_s);
    TeButton5 = makeToolButton(pnlHeader, "TeButton5", u"B"_s, u"Bold"_s);
    TeButton6 = makeToolButton(pnlHeader, "TeButton6", u"I"_s, u"Italic"_s);
    TeButton7 = makeToolButton(pnlHeader, "TeButton7", u"S"_s, u"Strike-through"_s);
    TeButton8 = makeToolButton(pnlHeader, "TeButton8", u"\u21ba"_s, u"Reset Font Style and Color"_s);
    // The small format buttons are for the mouse: Tab goes from the subject
    // straight to the next field.
    for (QToolButton* button : {bSubjectTextColor, bSubjectBackColor, TeButton5, TeButton6, TeButton7, TeButton8}) {
        button->setFocusPolicy(Qt::NoFocus);
        subjectRow->addWidget(button);
    }
    grid->addWidget(new QLabel(u"Subject"_s, pnlHeader), 0, 0);
    grid->addLayout(subjectRow, 0, 1, 1, 5);

    auto label = [this](const QString& Text) { return new QLabel(Text, pnlHeader); };
    // The menu buttons of the header show names, while the ids that are saved sit in FResourceID,
    // FFlagId, FTypeId and FCategoryId. A new choice therefore has to change both the member and
    // the caption.
    cbUser = makeMenuButton(pnlHeader, "cbUser", u"Choose User Resource"_s, UserMenu);
    grid->addWidget(label(u"Resource"_s), 1, 0);
    grid->addWidget(cbUser, 1, 1);

    auto* parentRow = new QHBoxLayout;
    ebParentID = makeButton(pnlHeader, "ebParentID", u"Optional Parent Task"_s, u"Optionally, choose a Parent Task"_s);
    ebParentID->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnClearParent = makeButton(pnlHeader, "btnClearParent", u"Clear Parent"_s);
    parentRow->addWidget(ebParentID, 1);
    parentRow->addWidget(btnClearParent);
    grid->addWidget(label(u"Parent Task"_s), 1, 2);
    grid->addLayout(parentRow, 1, 3, 1, 3);

    auto* flagRow = new QHBoxLayout;
    cbFlagMarker = makeMenuButton(pnlHeader, "cbFlagMarker", u"Not Flagged"_s, FlagMenu);
    btnEditFlagMarkers = makeButton(pnlHeader, "btnEditFlagMarkers", u"..."_s, u"Edit Flag Markers"_s);
    flagRow->addWidget(cbFlagMarker, 1);
    flagRow->addWidget(btnEditFlagMarkers);
    grid->addWidget(label(u"Flag"_s), 2, 0);
    grid->addLayout(flagRow, 2, 1);

    eb_ItemFolder = makeButton(pnlHeader, "eb_ItemFolder", u"Choose Folder"_s);
    grid->addWidget(label(u"Folder"_s), 2, 2);
    grid->addWidget(eb_ItemFolder, 2, 3);

    cbPriority = makeMenuButton(pnlHeader, "cbPriority", u"Normal"_s, PriorityMenu);
    grid->addWidget(label(u"Priority"_s), 2, 4);
    grid->addWidget(cbPriority, 2, 5);

    auto* typeRow = new QHBoxLayout;
    cbType = makeMenuButton(pnlHeader, "cbType", u"Choose Type"_s, TypeMenu);
    btnEditTypes = makeButton(pnlHeader, "btnEditTypes", u"..."_s, u"Edit Types"_s);
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(btnEditTypes);
    grid->addWidget(label(u"Type"_s), 3, 0);
    grid->addLayout(typeRow, 3, 1);

    auto* classRow = new QHBoxLayout;
    cbClass = makeMenuButton(pnlHeader, "cbClass", u"Choose Category"_s, CategoryMenu);
    btnEditCategories = makeButton(pnlHeader, "btnEditCategories", u"..."_s, u"Edit Task Category Classes"_s);
    classRow->addWidget(cbClass, 1);
    classRow->addWidget(btnEditCategories);
    grid->addWidget(label(u"Category"_s), 3, 2);
    grid->addLayout(classRow, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    return pnlHeader;
}

QWidget* TTaskEditorForm::buildDetailsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"tsDetails"_s);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* groups = new QHBoxLayout;

    auto* dates = new QGroupBox(u" Task Dates "_s, page);
    dates->setObjectName(u"gbTaskDates"_s);
    auto* datesGrid = new QGridLayout(dates);
    // Each entry holds the address of a member pointer, so the loop below can create a box and
    // store it in its member in one step. A further date box needs an entry here, a handler in
    // connectHandlers and a line in RecordFromControls.
    const struct {
        TTaskDateBox** box;
        const char* name;
        const char* caption;
    } dateBoxes[] = {{&dtStartDate, "dtStartDate", "Start Date"},
                     {&dtDueDate, "dtDueDate", "Due Date"},
                     {&dtLastActivityDate, "dtLastActivityDate", "Last Activity"},
                     {&dtReviewDate, "dtReviewDate", "Review"},
                     {&dtCompletedDate, "dtCompletedDate", "Completed"}};
    int row = 0;
    for (const auto& date : dateBoxes) {
        *date.box = new TTaskDateBox(dates, QLatin1String(date.name), false);
        datesGrid->addWidget(new QLabel(QLatin1String(date.caption), dates), row, 0);
        datesGrid->addWidget(*date.box, row++, 1);
    }
    groups->addWidget(dates, 3);

    auto* status = new QGroupBox(u" Status of Task "_s, page);
    status->setObjectName(u"gbStatus"_s);
    auto* statusLayout = new QVBoxLayout(status);
    TeRadioButton2 = new QRadioButton(u"Task is Closed"_s, status);
    TeRadioButton2->setObjectName(u"TeRadioButton2"_s);
    TeRadioButton1 = new QRadioButton(u"Task is Open"_s, status);
    TeRadioButton1->setObjectName(u"TeRadioButton1"_s);
    // Both radio buttons have the group box as their parent, so Qt keeps them exclusive: checking
    // one clears the other. That is why the code elsewhere checks the wanted one and leaves the
    // other alone.
    TeRadioButton1->setChecked(true);
    statusLayout->addWidget(TeRadioButton2);
    statusLayout->addWidget(TeRadioButton1);
    cbStatus = makeMenuButton(status, "cbStatus", u"Choose Status"_s, StatusMenu);
    statusLayout->addWidget(cbStatus);
    auto* percentRow = new QHBoxLayout;
    spinComplete = new QSpinBox(status);
    spinComplete->setObjectName(u"spinComplete"_s);
    spinComplete->setRange(0, 100);
    btnPercentMenu = new QToolButton(status);
    btnPercentMenu->setObjectName(u"btnPercentMenu"_s);
    btnPercentMenu->setText(u"%"_s);
    btnPercentMenu->setPopupMode(QToolButton::InstantPopup);
    PercentMenu = new QMenu(btnPercentMenu);
    // Runs from 100 down to 0 in steps of ten, eleven items in all. The handler takes percent by
    // value, as the loop is long over when an item is picked.
    for (int percent = 100; percent >= 0; percent -= 10)
        connect(PercentMenu->addAction(u"%1 %"_s.arg(percent)), &QAction::triggered, this,
                [this, percent] { SetPercent(percent); });
    btnPercentMenu->setMenu(PercentMenu);
    percentRow->addWidget(spinComplete, 1);
    percentRow->addWidget(btnPercentMenu);
    percentRow->addWidget(new QLabel(u"Complete %"_s, status));
    statusLayout->addLayout(percentRow);
    statusLayout->addStretch(1);
    groups->addWidget(status, 2);

    auto* reminder = new QGroupBox(u" Reminder Alarm "_s, page);
    reminder->setObjectName(u"gbReminder"_s);
    auto* reminderGrid = new QGridLayout(reminder);
    cbxReminder = new QCheckBox(u"Show Reminder Alarm at:"_s, reminder);
    cbxReminder->setObjectName(u"cbxReminder"_s);
    reminderGrid->addWidget(cbxReminder, 0, 0, 1, 2);
    // This box holds the day alone. The time of day sits in teStart, and the record carries the
    // two apart as ReminderDay and ReminderTime.
    deStart = new TTaskDateBox(reminder, u"deStart"_s, true);
    teStart = new QTimeEdit(reminder);
    teStart->setObjectName(u"teStart"_s);
    reminderGrid->addWidget(deStart, 1, 0);
    reminderGrid->addWidget(teStart, 1, 1);
    cbSoundFile = makeMenuButton(reminder, "cbSoundFile", u"Choose Sound"_s, SoundMenu);
    btnChooseSoundFile = makeButton(reminder, "btnChooseSoundFile", u"..."_s, u"Choose Sound File from Disk"_s);
    btnAlarmFile = makeButton(reminder, "btnAlarmFile", u"\u25b6"_s, u"Play Selected Sound"_s);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(cbSoundFile, 1);
    soundRow->addWidget(btnChooseSoundFile);
    soundRow->addWidget(btnAlarmFile);
    reminderGrid->addLayout(soundRow, 2, 0, 1, 2);
    reminderGrid->addWidget(new QLabel(u"Custom/Tickle"_s, reminder), 3, 0, 1, 2);
    dtTickleDate = new TTaskDateBox(reminder, u"dtTickleDate"_s, false);
    reminderGrid->addWidget(dtTickleDate, 4, 0, 1, 2);
    groups->addWidget(reminder, 3);
    layout->addLayout(groups);

    MsgPanel = new QLabel(page);
    MsgPanel->setObjectName(u"MsgPanel"_s);
    MsgPanel->setAutoFillBackground(true);
    QPalette tip = MsgPanel->palette();
    tip.setColor(QPalette::Window, ToQColor(ThemePalette.InfoBk));
    tip.setColor(QPalette::WindowText, ToQColor(ThemePalette.InfoText));
    MsgPanel->setPalette(tip);
    // Stays hidden until refreshDueLine has something to show; DueLineText reads the hidden state
    // as an empty line.
    MsgPanel->hide();
    layout->addWidget(MsgPanel);

    PanelRVE = new QWidget(page);
    PanelRVE->setObjectName(u"PanelRVE"_s);
    PanelRVE->setMinimumHeight(120);
    layout->addWidget(PanelRVE, 1);
    // The notes editor is built inside PanelRVE. FormCloseQuery saves its layout under the same
    // kNoteLayout name, so the two uses have to agree.
    NoteEditor = EmbedNoteEditor(PanelRVE, kNoteLayout, SetUpCommentsEditor);
    NoteEditor->setObjectName(u"NoteEditor"_s);
    return page;
}

QWidget* TTaskEditorForm::buildOtherPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"tsOther"_s);
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(u"<b>Extra Information</b><br>Other task related information where the data cannot be "
                               u"placed anywhere else."_s,
                               page);
    heading->setObjectName(u"lblOtherHeading"_s);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    const struct {
        QLineEdit** edit;
        const char* name;
        const char* caption;
    } edits[] = {{&edWorkTime, "edWorkTime", "Estimated Total Work Time"},
                 {&edTimeSpent, "edTimeSpent", "Actual Time Spent"},
                 {&edMileageRequired, "edMileageRequired", "Mileage Required"},
                 {&edMileageOccurred, "edMileageOccurred", "Mileage Occurred"},
                 {&edBilling, "edBilling", "Billing Information"},
                 {&edCompanies, "edCompanies", "Organizations/Businesses"},
                 {&edIndividuals, "edIndividuals", "Individuals"}};
    int row = 0;
    for (const auto& edit : edits) {
        *edit.edit = makeEdit(page, edit.name, kTaskFreeTextWidth);
        grid->addWidget(new QLabel(QLatin1String(edit.caption), page), row, 0);
        grid->addWidget(*edit.edit, row++, 1);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

QWidget* TTaskEditorForm::buildAttachmentsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"tsAttachments"_s);
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(u"<b>Attachments</b><br>Links to task related files contained on your storage media."_s,
                               page);
    heading->setObjectName(u"lblAttachmentsHeading"_s);
    layout->addWidget(heading);
    auto* toolbar = new QToolBar(page);
    toolbar->setObjectName(u"tbAttachments"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actAttachAdd = toolbar->addAction(u"Add"_s);
    actAttachRemove = toolbar->addAction(u"Remove"_s);
    actAttachOpen = toolbar->addAction(u"Open"_s);
    actAttachUp = toolbar->addAction(u"Move Up"_s);
    actAttachDown = toolbar->addAction(u"Move Down"_s);
    layout->addWidget(toolbar);
    vstExtra = new QTreeWidget(page);
    vstExtra->setObjectName(u"vstExtra"_s);
    vstExtra->setColumnCount(4);
    // Column 1 has no heading and gets no text; the number is in column 0, the file name in 2 and
    // the folder in 3.
    vstExtra->setHeaderLabels({u"Num"_s, QString(), u"Filename"_s, u"Folder"_s});
    vstExtra->setRootIsDecorated(false);
    // Several rows can be selected at once. AttachRemove deletes the whole selection, while
    // opening and moving work on the current row.
    vstExtra->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstExtra->setColumnWidth(0, 40);
    vstExtra->setColumnWidth(1, 20);
    vstExtra->setColumnWidth(2, 220);
    // Key presses in the list pass through eventFilter, which ties Insert, Delete and Enter to the
    // attachment commands.
    vstExtra->installEventFilter(this);
    QPalette palette = vstExtra->palette();
    palette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vstExtra->setPalette(palette);
    layout->addWidget(vstExtra, 1);
    return page;
}

QWidget* TTaskEditorForm::buildLinksPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"tsLinks"_s);
    auto* layout = new QVBoxLayout(page);
    auto* toolbar = new QToolBar(page);
    toolbar->setObjectName(u"tbTaskLinks"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actAddLink = toolbar->addAction(u"Add Link"_s);
    actRemoveLink = toolbar->addAction(u"Remove Link"_s);
    layout->addWidget(toolbar);
    vstTaskLinks = new TRelatedLinksList(page);
    vstTaskLinks->setObjectName(u"vstTaskLinks"_s);
    if (dm)
        dm->SetUpRelatedLinksList(vstTaskLinks);
    layout->addWidget(vstTaskLinks, 1);
    return page;
}

void TTaskEditorForm::connectHandlers()
{
    Tabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        // Painting is held back during the change of page, so the switch shows in one step. A
        // NewTab below 0 shows the first page.
        setUpdatesEnabled(false);
        Pages->setCurrentIndex(std::max(0, NewTab));
        setUpdatesEnabled(true);
    };
    // textChanged is sent for setText as well as for typing, so filling these boxes depends on
    // FLoading to keep the task from being marked as modified.
    for (QLineEdit* edit : {edtSubject, cbxContact, edWorkTime, edTimeSpent, edMileageRequired, edMileageOccurred,
                            edBilling, edCompanies, edIndividuals})
        connect(edit, &QLineEdit::textChanged, this, &TTaskEditorForm::plainChanged);
    // clicked is sent for the user's clicks and not for setChecked, unlike timeChanged below,
    // which also follows a setTime from the code.
    connect(cbxPrivate, &QCheckBox::clicked, this, &TTaskEditorForm::plainChanged);
    connect(teStart, &QTimeEdit::timeChanged, this, &TTaskEditorForm::plainChanged);
    for (TTaskDateBox* box : {deStart, dtTickleDate, dtCompletedDate})
        box->OnChange = [this] { plainChanged(); };
    // These four run the record's date rule, which may change other values. The three boxes above
    // just mark the task as modified.
    for (TTaskDateBox* box : {dtStartDate, dtDueDate, dtLastActivityDate, dtReviewDate})
        box->OnChange = [this] { taskDateChanged(); };
    connect(cbxReminder, &QCheckBox::clicked, this, [this](bool Checked) { ReminderClicked(Checked); });
    connect(TeRadioButton2, &QRadioButton::clicked, this, [this] { ClosedOpenClicked(true); });
    connect(TeRadioButton1, &QRadioButton::clicked, this, [this] { ClosedOpenClicked(false); });
    connect(spinComplete, &QSpinBox::valueChanged, this, [this](int Value) {
        // valueChanged is also sent when showRuleValues sets the box; without this test the result
        // of a rule would start the percent rule again.
        if (!FApplying)
            SetPercent(Value);
    });
    for (const QString& status : TaskEditorStatusTexts())
        connect(StatusMenu->addAction(smallIcon(TaskEditorStatusImage(status)), status), &QAction::triggered, this,
                [this, status] { ChooseStatus(status); });
    // The empty entry stands for a separator, which sets "Normal" apart from the three others.
    for (const char* priority : {"Urgent", "Important", "Low", "", "Normal"}) {
        if (!*priority) {
            PriorityMenu->addSeparator();
            continue;
        }
        const QString text = QString::fromLatin1(priority);
        connect(PriorityMenu->addAction(smallIcon(TaskEditorPriorityImage(text)), text), &QAction::triggered, this,
                [this, text] { ChoosePriority(text); });
    }
    // These menus are filled again each time they open, because their entries come from the
    // database, the loaded resources or the sound history, which can change while the window is
    // up. Status and priority have a set list and are filled once above.
    connect(UserMenu, &QMenu::aboutToShow, this, &TTaskEditorForm::FillUserMenu);
    connect(FlagMenu, &QMenu::aboutToShow, this, &TTaskEditorForm::FillFlagMenu);
    connect(TypeMenu, &QMenu::aboutToShow, this, [this] { FillTypeMenu(false); });
    connect(CategoryMenu, &QMenu::aboutToShow, this, [this] { FillTypeMenu(true); });
    connect(SoundMenu, &QMenu::aboutToShow, this, &TTaskEditorForm::FillSoundMenu);
    connect(ebParentID, &QPushButton::clicked, this, &TTaskEditorForm::ChooseParentClick);
    connect(btnClearParent, &QPushButton::clicked, this, &TTaskEditorForm::ClearParent);
    connect(btnEditFlagMarkers, &QPushButton::clicked, this, [] {
        if (dm && dm->FlagMarkers && dm->FlagMarkers->GetActive() && dm->actLaunchFlagMarkers)
            dm->actLaunchFlagMarkers->trigger();
    });
    connect(eb_ItemFolder, &QPushButton::clicked, this, &TTaskEditorForm::ChooseFolderClick);
    connect(btnEditTypes, &QPushButton::clicked, this, [this] { EditTypesClick(false); });
    connect(btnEditCategories, &QPushButton::clicked, this, [this] { EditTypesClick(true); });
    connect(bSubjectTextColor, &QToolButton::clicked, this, [this] { ChangeSubjectColor(false); });
    connect(bSubjectBackColor, &QToolButton::clicked, this, [this] { ChangeSubjectColor(true); });
    connect(TeButton5, &QToolButton::clicked, this, [this] { ToggleSubjectStyle(u'B'); });
    connect(TeButton6, &QToolButton::clicked, this, [this] { ToggleSubjectStyle(u'I'); });
    connect(TeButton7, &QToolButton::clicked, this, [this] { ToggleSubjectStyle(u'S'); });
    connect(TeButton8, &QToolButton::clicked, this, &TTaskEditorForm::ResetSubjectLook);
    connect(btnChooseSoundFile, &QPushButton::clicked, this, &TTaskEditorForm::ChooseSoundFromDisk);
    connect(btnAlarmFile, &QPushButton::clicked, this, &TTaskEditorForm::PlaySelectedSound);
    connect(actAttachAdd, &QAction::triggered, this, &TTaskEditorForm::AttachAdd);
    connect(actAttachRemove, &QAction::triggered, this, &TTaskEditorForm::AttachRemove);
    connect(actAttachOpen, &QAction::triggered, this, &TTaskEditorForm::AttachOpen);
    connect(actAttachUp, &QAction::triggered, this, [this] { AttachMove(true); });
    connect(actAttachDown, &QAction::triggered, this, [this] { AttachMove(false); });
    connect(vstExtra, &QTreeWidget::itemDoubleClicked, this, &TTaskEditorForm::AttachOpen);
    connect(vstExtra, &QTreeWidget::currentItemChanged, this, &TTaskEditorForm::RefreshAttachmentCommands);
    connect(vstExtra, &QTreeWidget::itemSelectionChanged, this, &TTaskEditorForm::RefreshAttachmentCommands);
    connect(actAddLink, &QAction::triggered, this, &TTaskEditorForm::AddLinkClick);
    connect(actRemoveLink, &QAction::triggered, this, &TTaskEditorForm::RemoveLinkClick);
    // The remove command follows the focused row of the list. It stays off for a task without an
    // id, which has no links of its own yet.
    connect(vstTaskLinks->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        actRemoveLink->setEnabled(FTaskId > 0 && vstTaskLinks->FocusedRow());
    });
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kTaskEditorHelpTopic)); });
    connect(TeButton1, &QPushButton::clicked, this, &TTaskEditorForm::SaveClick);
    // Cancel takes the ordinary way of closing, so the question about unsaved changes in
    // FormCloseQuery is asked here too.
    connect(TeButton2, &QPushButton::clicked, this, &QWidget::close);
    // The signal is the application's, so focus changes in other windows arrive as well and
    // focusChanged has to sort them out. The handle is kept for the destructor.
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* Now) { focusChanged(Now); });
}

// ---- Loading and preparing.

TTaskThemeColors TTaskEditorForm::themeColors() const { return {ThemePalette.Window, ThemePalette.WindowText}; }

TTaskEditorSettings TTaskEditorForm::RuleSettings() const
{
    TTaskEditorSettings settings;
    if (!dm)
        return settings;
    // The options are read anew at each call, so a change made in the program's options reaches an
    // open editor with the next rule that runs.
    settings.AutoStartDate = dm->Options.TaskAutoStartDate;
    settings.AutoClosedOnComplete = dm->Options.TaskAutoClosedOnComplete;
    settings.AlarmMode = alarmMode(dm->Options);
    settings.DefReminderTime = dm->Options.DefTaskReminderTime;
    return settings;
}

// Fills the window from the row FTaskId, which has to be set beforehand. It answers false for a
// new task and for a row that cannot be loaded; in the second case the window closes as well.
bool TTaskEditorForm::LoadTask()
{
    if (FTaskId < 0)
        return false;
    Tabs->TabItems()->Items(3)->SetVisible(true);
    TaskRecord record;
    if (!dm || !LoadTaskRecord(*dm, FTaskId, record, themeColors())) {
        // Cleared before close, or FormCloseQuery could ask about changes to a task that was not
        // even shown.
        FModified = false;
        close();
        return false;
    }
    FLoading = true;
    fillControls(record);
    // The task's own sound joins the history, so the sound menu can offer it even when its file
    // lies outside the sound folder.
    if (!record.AlarmFileName.isEmpty())
        SoundHistory.Add(record.AlarmFileName);
    if (dm)
        dm->ShowRelatedLinks(vstTaskLinks, FTaskId, ltTask);
    actAddLink->setEnabled(FTaskId > 0);
    actRemoveLink->setEnabled(false);
    FLoading = false;
    FModified = false;
    // Taken again at each load, because FTaskId means something only together with the database
    // the row was read from.
    FDatabaseIdentity = dm->OpenDatabaseIdentity();
    // The refresh inside fillControls ran before FSoundPath was set, so the play button needs this
    // second one to match the loaded sound.
    refreshReminderControls();
    return true;
}

bool TTaskEditorForm::HoldsRecord(int Id) const
{
    // The id alone is not enough: another database can have a different task under the same
    // number.
    return FTaskId == Id && dm && FDatabaseIdentity == dm->OpenDatabaseIdentity();
}

void TTaskEditorForm::fillControls(const TaskRecord& Record)
{
    // Raised here and left raised; LoadTask lowers it when the links have been loaded as well.
    // Another caller would have to do the same, or the handlers stay mute.
    FLoading = true;
    setUserButton(Record.ResourceID);
    FFolderId = Record.FolderId;
    setFolderCaption();
    FFlagId = Record.Flag;
    setFlagCaption();
    FParentId = Record.ParentId;
    setParentCaption();
    showRuleValues(Record);
    dtLastActivityDate->SetValue(Record.LastActivityDate);
    dtReviewDate->SetValue(Record.ReviewDate);
    dtTickleDate->SetValue(Record.TickleDate);
    FTypeId = Record.GenericType;
    FCategoryId = Record.GenericCategory;
    setTypeCaptions();
    FSoundPath = Record.AlarmFileName;
    cbSoundFile->setText(FSoundPath.isEmpty() ? u"Choose Sound"_s : SoundCaption(FSoundPath));
    teStart->setTime(timeFromDay(Record.ReminderTime));
    vstExtra->clear();
    for (const TTaskAttachment& attachment : Record.Attachments)
        appendAttachment(attachment);
    renumberAttachments();
    edtSubject->setText(Record.Subject);
    cbxContact->setText(Record.Contact);
    cbxPrivate->setChecked(Record.Private);
    setSubjectLook(Record.BackColor, Record.FontColor, Record.FontStyle);
    if (!Record.Notes.isEmpty())
        NoteEditor->LoadFromXMLString(Record.Notes.toStdString());
    setPriorityButton(Record.Priority);
    edWorkTime->setText(Record.WorkTime);
    edTimeSpent->setText(Record.TimeSpent);
    edMileageRequired->setText(Record.MileageRequired);
    edMileageOccurred->setText(Record.MileageOccurred);
    edBilling->setText(Record.Billing);
    edCompanies->setText(Record.Companies);
    edIndividuals->setText(Record.Individuals);
    // The loaded notes are the starting point and not an edit, so the notes editor's own mark is
    // cleared after the last control is filled.
    NoteEditor->setIsModified(false);
}

// The values the rules change, shown without running the handlers again.
void TTaskEditorForm::showRuleValues(const TaskRecord& Record)
{
    // The earlier value is put back at the end instead of false, so a call made while FApplying is
    // already raised does not lower it for the outer code.
    const bool applying = FApplying;
    FApplying = true;
    dtStartDate->SetValue(Record.StartDate);
    dtDueDate->SetValue(Record.DueDate);
    dtCompletedDate->SetValue(Record.CompletedDate);
    setStatusButton(Record.Status);
    spinComplete->setValue(Record.PercentComplete);
    (Record.Done ? TeRadioButton2 : TeRadioButton1)->setChecked(true);
    cbxReminder->setChecked(Record.Reminder);
    deStart->SetValue(Record.ReminderDay);
    // The lock travels as a property of the box, from where RecordFromControls and
    // refreshReminderControls read it. It has to be set before the refresh at the end of this
    // method.
    deStart->setProperty("locked", Record.ReminderDayLocked);
    FApplying = applying;
    refreshReminderControls();
}

void TTaskEditorForm::InitNewTask()
{
    // -1 marks a task without a row. SaveTask then passes FPendingLink along with the record, and
    // the link commands stay off.
    FTaskId = -1;
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // Related links need a saved row to belong to, so their tab is hidden here and shown again by
    // LoadTask.
    Tabs->TabItems()->Items(3)->SetVisible(false);
    actAddLink->setEnabled(false);
    actRemoveLink->setEnabled(false);
    FLoading = true;
    // The user: the last one chosen here, else the first of the list.
    if (dm && !dm->CalendarResources.empty()) {
        // FLastUser was read from the settings and may name a resource that is gone by now; the
        // search then gives null and the first resource of the list is taken.
        const Tdm::TdvResData* user = FLastUser.isEmpty() ? nullptr : dm->FindResourceData(FLastUser);
        setUserButton(user ? user->ResourceID : dm->CalendarResources.front().ResourceID);
    }
    // With no remembered folder FFolderId is left alone, and SaveTask asks for one if it is still
    // not above 0.
    if (dm && dm->DatabaseState.LastTaskFolderId > 0)
        SetChosenFolder(dm->DatabaseState.LastTaskFolderId);
    TaskRecord record;
    // InitNew works out the starting values under the user's options. showRuleValues, the priority
    // button and the reminder time then carry them to the controls.
    record.InitNew(RuleSettings(), Today());
    showRuleValues(record);
    setPriorityButton(record.Priority);
    FFlagId = 0;
    setFlagCaption();
    teStart->setTime(timeFromDay(record.ReminderTime));
    // The preset parent may have been deleted since it was chosen, so its row is looked up before
    // the id is taken over.
    if (FParentPresetId != 0 && dm && TaskRowExists(*dm, FParentPresetId)) {
        FParentId = FParentPresetId;
        setParentCaption();
    }
    if (!FSeedText.isEmpty()) {
        // The pair stands first in the pattern, so a Windows line end splits the text once and not
        // twice.
        static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
        QStringList lines = FSeedText.split(lineBreak);
        // takeFirst removes the subject from the list and leaves the notes for the loop below:
        // "Buy paint\nwhite\n2 cans" gives the subject "Buy paint" and two lines of notes. A seed
        // of one line leaves the notes untouched.
        edtSubject->setText(lines.takeFirst().left(kTaskSubjectWidth));
        QString notes;
        for (const QString& line : lines)
            notes += line + u"\r\n"_s;
        if (!notes.isEmpty())
            NoteEditor->LoadFromXMLString(notes.toStdString());
    }
    NoteEditor->setIsModified(false);
    FLoading = false;
    // Preset and seeded values are not the user's changes, so closing the window straight away
    // asks no question.
    FModified = false;
}

// ---- The values and the rules.

TaskRecord TTaskEditorForm::RecordFromControls() const
{
    // Gathers the controls and the F members into a fresh record. The notes are left out, and
    // SaveTask adds them itself, because the rules that also use this record have no need of them.
    TaskRecord r;
    r.Id = FTaskId;
    r.FolderId = FFolderId;
    r.ResourceID = FResourceID;
    r.Flag = FFlagId;
    r.ParentId = FParentId;
    r.Subject = edtSubject->text();
    r.Contact = cbxContact->text();
    r.Private = cbxPrivate->isChecked();
    r.StartDate = dtStartDate->Value();
    r.DueDate = dtDueDate->Value();
    r.CompletedDate = dtCompletedDate->Value();
    r.LastActivityDate = dtLastActivityDate->Value();
    r.ReviewDate = dtReviewDate->Value();
    r.TickleDate = dtTickleDate->Value();
    // The status is read from the property and not from the caption, in which menuText may have
    // doubled an "&".
    r.Status = cbStatus->property("status").toString();
    r.PercentComplete = spinComplete->value();
    r.Priority = cbPriority->text();
    r.Done = TeRadioButton2->isChecked();
    r.Reminder = cbxReminder->isChecked();
    r.ReminderDay = deStart->Value();
    r.ReminderTime = timeOfDay(teStart->time());
    r.ReminderDayLocked = deStart->property("locked").toBool();
    r.AlarmFileName = FSoundPath;
    r.Attachments = Attachments();
    r.WorkTime = edWorkTime->text();
    r.TimeSpent = edTimeSpent->text();
    r.MileageRequired = edMileageRequired->text();
    r.MileageOccurred = edMileageOccurred->text();
    r.Billing = edBilling->text();
    r.Companies = edCompanies->text();
    r.Individuals = edIndividuals->text();
    r.GenericType = FTypeId;
    r.GenericCategory = FCategoryId;
    r.BackColor = FSubjectBack;
    r.FontColor = FSubjectText;
    r.FontStyle = FSubjectStyle;
    // pointSize is -1 for a font that is sized in pixels; the record then gets 8.
    r.FontSize = edtSubject->font().pointSize() > 0 ? edtSubject->font().pointSize() : 8;
    return r;
}

void TTaskEditorForm::ChooseStatus(const QString& Status)
{
    if (FLoading)
        return;
    // The pattern shared by the rule handlers: read a full record from the controls, let the
    // record change whatever the rule touches, and show it again. The rules need no knowledge of
    // the controls this way.
    TaskRecord record = RecordFromControls();
    record.ChooseStatus(Status, RuleSettings(), Today());
    showRuleValues(record);
    // showRuleValues may have switched the open and closed buttons, and the controls that are off
    // for a closed task have to follow them.
    refreshOpenClosedControls();
    setModified();
}

void TTaskEditorForm::SetPercent(int Percent)
{
    if (FLoading)
        return;
    TaskRecord record = RecordFromControls();
    // The percent menu ends here as well as the spin box. After a menu pick the spin box still
    // shows the earlier number, so the new one is passed on its own and not taken from the record.
    record.SetPercent(Percent, Today());
    showRuleValues(record);
    setModified();
}

void TTaskEditorForm::ReminderClicked(bool Checked)
{
    if (FLoading || FApplying)
        return;
    // After a click the check box already agrees with Checked, but a direct call may find it
    // different. It is brought in line first, because RecordFromControls reads it.
    if (cbxReminder->isChecked() != Checked) {
        FApplying = true;
        cbxReminder->setChecked(Checked);
        FApplying = false;
    }
    TaskRecord record = RecordFromControls();
    record.SetReminderChecked(Checked, RuleSettings(), Today());
    showRuleValues(record);
    setModified();
}

// Sets the open or closed state and runs no rule of the record, so percent, status and dates keep
// their values here, unlike in ChooseStatus.
void TTaskEditorForm::ClosedOpenClicked(bool Closed)
{
    if (FLoading)
        return;
    (Closed ? TeRadioButton2 : TeRadioButton1)->setChecked(true);
    setModified();
    // From now on the due line is kept up to date. Before the user first changes this state or a
    // task date, refreshDueLine does nothing.
    FDueLineActive = true;
    refreshOpenClosedControls();
    refreshDueLine();
}

void TTaskEditorForm::ChoosePriority(const QString& Priority)
{
    setPriorityButton(Priority);
    if (!FLoading)
        setModified();
}

void TTaskEditorForm::plainChanged()
{
    // Signals sent while a task is loaded or a rule writes its result are not the user's work;
    // without this test an untouched task would count as modified.
    if (FLoading || FApplying)
        return;
    setModified();
    refreshReminderControls();
}

void TTaskEditorForm::taskDateChanged()
{
    if (FLoading || FApplying)
        return;
    TaskRecord record = RecordFromControls();
    record.TaskDateChanged(RuleSettings(), Today());
    showRuleValues(record);
    FDueLineActive = true;
    // Comes after showRuleValues, because the line is worked out from the controls as the rule has
    // left them.
    refreshDueLine();
    setModified();
}

// isHidden asks about the label's own state. isVisible would also be false while the window or the
// label's tab page is out of sight.
QString TTaskEditorForm::DueLineText() const { return MsgPanel->isHidden() ? QString() : MsgPanel->text(); }

void TTaskEditorForm::refreshDueLine()
{
    if (!FDueLineActive)
        return;
    const QString line = RecordFromControls().DueLine(Today());
    MsgPanel->setText(line);
    // An empty line hides the panel, so it takes no room in the layout.
    MsgPanel->setVisible(!line.isEmpty());
}

void TTaskEditorForm::refreshReminderControls()
{
    const bool on = cbxReminder->isChecked();
    // The box is enabled before SetEditable, which asks isEnabled for its button; in the other
    // order, ticking the reminder would leave that button off. A locked day can be seen but not
    // typed in.
    deStart->setEnabled(on);
    deStart->SetEditable(on && !deStart->property("locked").toBool());
    teStart->setEnabled(on);
    cbSoundFile->setEnabled(on);
    btnChooseSoundFile->setEnabled(on);
    // The play button also needs a chosen sound, so code that changes FSoundPath has to call this
    // method afterwards.
    btnAlarmFile->setEnabled(on && !FSoundPath.isEmpty());
}

void TTaskEditorForm::refreshOpenClosedControls()
{
    const bool open = TeRadioButton1->isChecked();
    // The radio buttons are not in this list, since a closed task could otherwise not be opened
    // again. The element type is spelled out because the entries are of different widget classes
    // and none could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{dtStartDate, dtDueDate, dtCompletedDate, spinComplete,
                                                            btnPercentMenu, cbStatus, cbxReminder, dtLastActivityDate,
                                                            dtReviewDate, dtTickleDate})
        control->setEnabled(open);
}

// ---- The header's captions.

void TTaskEditorForm::setUserButton(const QString& ResourceId)
{
    // An empty or unknown id gives null, which clears FResourceID and puts the prompt back on the
    // button.
    const Tdm::TdvResData* user = dm && !ResourceId.isEmpty() ? dm->FindResourceData(ResourceId) : nullptr;
    if (!user) {
        FResourceID.clear();
        cbUser->setText(u"Choose User Resource"_s);
        cbUser->setIcon({});
        return;
    }
    FResourceID = user->ResourceID;
    cbUser->setText(menuText(user->Caption));
    if (dm->ImageListUsers && user->ImageIndex >= 0 && user->ImageIndex < dm->ImageListUsers->Count())
        cbUser->setIcon(dm->ImageListUsers->Icon(user->ImageIndex));
}

void TTaskEditorForm::setFolderCaption()
{
    QString name;
    if (dm && FFolderId > 0)
        dm->GetFolderName(FFolderId, name);
    // When no name is found the prompt is shown, but FFolderId keeps its value. The flag, parent,
    // type and category captions below work the same way: they show an id and do not change it.
    eb_ItemFolder->setText(name.isEmpty() ? u"Choose Folder"_s : name);
}

void TTaskEditorForm::setFlagCaption()
{
    QString name;
    if (dm && FFlagId > 0)
        dm->GetFlagName(FFlagId, true, name);
    cbFlagMarker->setText(FFlagId > 0 && !name.isEmpty() ? name : u"Not Flagged"_s);
    // Cleared first, as the picture of the earlier flag would otherwise stay when the new one has
    // none.
    cbFlagMarker->setIcon({});
    if (dm && FFlagId > 0) {
        const int image = dm->GetFlagImageIndex(FFlagId);
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            cbFlagMarker->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
}

void TTaskEditorForm::setParentCaption()
{
    const QString subject = dm && FParentId > 0 ? TaskSubjectOf(*dm, FParentId) : QString();
    ebParentID->setText(subject.isEmpty() ? u"Optional Parent Task"_s : menuText(subject));
}

void TTaskEditorForm::setTypeCaptions()
{
    QString type, category;
    if (dm && FTypeId > 0)
        dm->GetTypeName(dm->TaskTypes.get(), FTypeId, type, true);
    if (dm && FCategoryId > 0)
        dm->GetTypeName(dm->TaskCategories.get(), FCategoryId, category, true);
    cbType->setText(FTypeId > 0 && !type.isEmpty() ? type : u"Choose Type"_s);
    cbClass->setText(FCategoryId > 0 && !category.isEmpty() ? category : u"Choose Category"_s);
}

void TTaskEditorForm::setStatusButton(const QString& Status)
{
    cbStatus->setProperty("status", Status);
    cbStatus->setText(menuText(Status));
    cbStatus->setIcon(smallIcon(TaskEditorStatusImage(Status)));
}

void TTaskEditorForm::setPriorityButton(const QString& Priority)
{
    // Put on the button unchanged, because RecordFromControls reads the priority back from this
    // very text.
    cbPriority->setText(Priority);
    cbPriority->setIcon(smallIcon(TaskEditorPriorityImage(Priority)));
}

// ---- The header's choices.

void TTaskEditorForm::FillUserMenu()
{
    // clear deletes the actions the menu owns, and the connections made at the last opening go
    // with them.
    UserMenu->clear();
    if (dm)
        for (const Tdm::TdvResData& user : dm->CalendarResources) {
            QAction* item = UserMenu->addAction(menuText(user.Caption));
            item->setToolTip(user.ResourceID);
            if (dm->ImageListUsers && user.ImageIndex >= 0 && user.ImageIndex < dm->ImageListUsers->Count())
                item->setIcon(dm->ImageListUsers->Icon(user.ImageIndex));
            // The default action is drawn with emphasis, which marks the current user in the list.
            if (user.ResourceID == FResourceID)
                UserMenu->setDefaultAction(item);
            // The handler keeps a copy of the id, as it runs long after the loop and the resource
            // list may have been loaded again by then.
            const QString id = user.ResourceID;
            connect(item, &QAction::triggered, this, [this, id] { ChooseUser(id); });
        }
    addCancelItem(UserMenu);
}

void TTaskEditorForm::ChooseUser(const QString& ResourceId)
{
    setUserButton(ResourceId);
    setModified();
}

void TTaskEditorForm::ChooseParentClick()
{
    if (!dm)
        return;
    TChooseFolderForm chooser(*dm);
    chooser.AllowTasks = true;
    chooser.LockToSection(300);
    chooser.SetHeading(u"Choose a Parent Task"_s);
    // RunParentChooser, when set, takes the place of the modal dialog: it gets the prepared
    // chooser and gives back the dialog's result.
    const int result = RunParentChooser ? RunParentChooser(chooser) : chooser.exec();
    // The row is looked up once more because the chosen task can be deleted while the dialog is
    // open.
    if (result != QDialog::Accepted || chooser.SelectedType != 302 || !TaskRowExists(*dm, chooser.SelectedId))
        return;
    SetChosenParent(chooser.SelectedId);
}

// Refuses the task itself and its descendants, leaving the present parent in place and returning
// false. With task 4 under this one and 5 under 4, neither 4 nor 5 can become its parent.
bool TTaskEditorForm::SetChosenParent(int TaskId)
{
    if (TaskId == FTaskId) {
        DynaMessOK(mkError, u"This task cannot be the same as the selected parent task."_s);
        return false;
    }
    // A sub-task of this task as its parent would make a cycle that every
    // later walk of parents runs into.
    if (dm && IsTaskDescendant(*dm, FTaskId, TaskId)) {
        DynaMessOK(mkError, u"This task cannot have one of its own sub-tasks as its parent task."_s);
        return false;
    }
    FParentId = TaskId;
    setParentCaption();
    setModified();
    return true;
}

void TTaskEditorForm::ClearParent()
{
    FParentId = 0;
    ebParentID->setText(u"Optional Parent Task"_s);
    setModified();
}

void TTaskEditorForm::FillFlagMenu()
{
    // The first entry is an action of the data module. clear deletes just what the menu owns, so
    // that action survives and can be added again.
    FlagMenu->clear();
    if (dm && dm->actLaunchFlagMarkers)
        FlagMenu->addAction(dm->actLaunchFlagMarkers);
    FlagMenu->addSeparator();
    connect(FlagMenu->addAction(u"Not Flagged"_s), &QAction::triggered, this, [this] { ChooseFlag(0); });
    if (dm && dm->Connected()) {
        try {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                // The query moves on to the next marker, so the id is copied out and the handler
                // keeps its own copy.
                const int id = query.GetAsInteger("id");
                QString caption = menuText(query.GetAsWideString("Name"));
                if (query.GetAsInteger("ShowOnHomePage") != 0)
                    caption += u" [On Home Page]"_s;
                QAction* item = FlagMenu->addAction(caption);
                const int image = dm->GetFlagImageIndex(id);
                if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
                    item->setIcon(dm->ImageListFlagMarkers->Icon(image));
                if (id == FFlagId)
                    FlagMenu->setDefaultAction(item);
                connect(item, &QAction::triggered, this, [this, id] { ChooseFlag(id); });
            }
        } catch (const std::exception& failure) {
            // After the message the menu still opens, with the markers read so far and the Cancel
            // item added below.
            DynaMessOK(mkError, QString::fromUtf8(failure.what()));
        }
    }
    addCancelItem(FlagMenu);
}

void TTaskEditorForm::ChooseFlag(int FlagId)
{
    // 0 stands for no flag, so a negative id is taken as 0. ChooseType and ChooseCategory do the
    // same with theirs.
    FFlagId = std::max(0, FlagId);
    setFlagCaption();
    setModified();
}

void TTaskEditorForm::ChooseFolderClick()
{
    if (!dm)
        return;
    const int chosen = dm->ChooseFolder(300, -1, 301);
    if (chosen >= 0) {
        SetChosenFolder(chosen);
        setModified();
    }
}

// Leaves the modified mark alone, because InitNewTask and SaveTask use this method too;
// ChooseFolderClick sets the mark itself.
void TTaskEditorForm::SetChosenFolder(int FolderId)
{
    FFolderId = FolderId;
    setFolderCaption();
}

void TTaskEditorForm::FillTypeMenu(bool Categories)
{
    // One description serves both menus: Categories picks the table, the captions, the current id
    // and the method that takes the choice. Without a connection a null database is handed to
    // FillCategoryMenu along with it.
    TCategoryMenu list;
    list.Table = Categories ? "TaskCategories" : "TaskTypes";
    list.EditIcon = smallIcon(138);
    list.EditCaption = Categories ? u"Add or Edit Task Categories"_s : u"Add or Edit Task Types"_s;
    list.Edit = [this, Categories] { EditTypesClick(Categories); };
    list.CurrentId = Categories ? FCategoryId : FTypeId;
    list.Choose = [this, Categories](int Id) { Categories ? ChooseCategory(Id) : ChooseType(Id); };
    FillCategoryMenu(Categories ? *CategoryMenu : *TypeMenu, dm && dm->Connected() ? dm->Zentv.get() : nullptr, list);
}

void TTaskEditorForm::ChooseType(int TypeId)
{
    FTypeId = std::max(0, TypeId);
    setTypeCaptions();
    setModified();
}

void TTaskEditorForm::ChooseCategory(int CategoryId)
{
    FCategoryId = std::max(0, CategoryId);
    setTypeCaptions();
    setModified();
}

void TTaskEditorForm::EditTypesClick(bool Categories)
{
    if (!dm)
        return;
    const bool saved = Categories ? EditCategoryList(dm->TaskCategories.get(), u"Task Categories"_s, true, false)
                                  : EditCategoryList(dm->TaskTypes.get(), u"Task Types"_s, true, false);
    // A saved edit may have renamed the current type or category, so both captions are looked up
    // again. The task's ids are as before, and it is not marked as modified.
    if (saved)
        setTypeCaptions();
}

void TTaskEditorForm::ChangeSubjectColor(bool Background)
{
    if (!dm)
        return;
    // color goes into the dialog as the starting colour and holds the chosen one afterwards; a
    // dialog that is not accepted returns before either member changes.
    auto color = int32_t(ResolveColor(Background ? FSubjectBack : FSubjectText));
    if (!dm->ExecuteColorDialog(color, this))
        return;
    if (Background)
        FSubjectBack = TColor(color);
    else
        FSubjectText = TColor(color);
    applySubjectLook();
    setModified();
}

void TTaskEditorForm::ToggleSubjectStyle(QChar Letter)
{
    if (FSubjectStyle.contains(Letter))
        FSubjectStyle.remove(Letter);
    else
        FSubjectStyle += Letter;
    applySubjectLook();
    setModified();
}

void TTaskEditorForm::ResetSubjectLook()
{
    setSubjectLook(ThemePalette.Window, ThemePalette.WindowText, QString());
    setModified();
}

void TTaskEditorForm::setSubjectLook(TColor Back, TColor Text, const QString& Style)
{
    FSubjectBack = Back;
    FSubjectText = Text;
    // Stored in the order B, U, I, S whatever order it came in.
    FSubjectStyle.clear();
    // Letters other than these four are dropped and small ones are accepted, so "sxb" becomes
    // "BS".
    for (QChar letter : {u'B', u'U', u'I', u'S'})
        if (Style.contains(letter, Qt::CaseInsensitive))
            FSubjectStyle += letter;
    applySubjectLook();
}

void TTaskEditorForm::applySubjectLook()
{
    QString ordered;
    // ToggleSubjectStyle adds its letter at the end, so the order is restored here: B toggled onto
    // "S" gives "SB", which is stored as "BS". One look therefore has one spelling.
    for (QChar letter : {u'B', u'U', u'I', u'S'})
        if (FSubjectStyle.contains(letter))
            ordered += letter;
    FSubjectStyle = ordered;
    QPalette palette = edtSubject->palette();
    palette.setColor(QPalette::Base, ToQColor(FSubjectBack));
    palette.setColor(QPalette::Text, ToQColor(FSubjectText));
    edtSubject->setPalette(palette);
    QFont font = edtSubject->font();
    font.setBold(FSubjectStyle.contains(u'B'));
    font.setUnderline(FSubjectStyle.contains(u'U'));
    font.setItalic(FSubjectStyle.contains(u'I'));
    font.setStrikeOut(FSubjectStyle.contains(u'S'));
    edtSubject->setFont(font);
}

// ---- Sounds.

void TTaskEditorForm::FillSoundMenu()
{
    SoundMenu->clear();
    connect(SoundMenu->addAction(smallIcon(169), u"Choose a Sound File..."_s), &QAction::triggered, this,
            &TTaskEditorForm::ChooseSoundFromDisk);
    connect(SoundMenu->addAction(u"No Sound"_s), &QAction::triggered, this, &TTaskEditorForm::NoSound);
    SoundMenu->addSeparator();
    // The caption is what SoundCaption makes of the path, so the full path is kept in the tooltip,
    // in the item's data and in the handler's own copy.
    auto addSound = [this](const QString& Path) {
        QAction* item = SoundMenu->addAction(menuText(SoundCaption(Path)));
        item->setToolTip(Path);
        item->setData(Path);
        connect(item, &QAction::triggered, this, [this, Path] { ChooseSound(Path, true); });
    };
    for (const QString& path : SoundHistory.Entries())
        addSound(path);
    for (const QString& path : SoundFolderFiles(ProgramFolder() + u"/Sounds"_s, SoundHistory.Entries()))
        addSound(path);
    SoundMenu->addSeparator();
    connect(SoundMenu->addAction(u"Clear History"_s), &QAction::triggered, this, &TTaskEditorForm::ClearSoundHistory);
    addCancelItem(SoundMenu);
}

void TTaskEditorForm::ChooseSound(const QString& Path, bool Play)
{
    // An empty path is not a way to take the sound off; NoSound does that.
    if (Path.isEmpty())
        return;
    FSoundPath = Path;
    cbSoundFile->setText(SoundCaption(Path));
    SoundHistory.Add(Path);
    // Comes after FSoundPath is set, because the state of the play button is worked out from it.
    refreshReminderControls();
    setModified();
    // A sound picked from the menu is played if the option allows it. ChooseSoundFromDisk passes
    // false for Play, so a sound chosen there stays silent.
    if (Play && dm && dm->Options.PlayPreviewSound)
        PlaySoundFile(Path);
}

void TTaskEditorForm::NoSound()
{
    FSoundPath.clear();
    cbSoundFile->setText(u"Choose Sound"_s);
    refreshReminderControls();
    setModified();
}

void TTaskEditorForm::ChooseSoundFromDisk()
{
    if (!dm)
        return;
    // The dialog belongs to the data module and is shared, with the values of its last use still
    // in it. Title, filter, start folder and file name are therefore set again before it runs.
    TFileDialog& dialog = dm->od;
    dialog.Title = u"Velm Zentavo  - Choose a sound file"_s;
    dialog.Filter = u"Sound files (*.wav)|*.wav"_s;
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.InitialDir = ProgramFolder() + u"/Sounds"_s;
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    ChooseSound(dialog.FileName, false);
}

void TTaskEditorForm::PlaySelectedSound()
{
    if (!FSoundPath.isEmpty())
        PlaySoundFile(FSoundPath);
}

// Empties the list alone. The task keeps its sound in FSoundPath, and the stored entries go when
// saveEditorSettings next runs.
void TTaskEditorForm::ClearSoundHistory() { SoundHistory.Clear(); }

// ---- Attachments.

std::vector<TTaskAttachment> TTaskEditorForm::Attachments() const
{
    std::vector<TTaskAttachment> attachments;
    // The order of the rows is the order of the saved attachments; this loop is what makes a move
    // up or down count.
    for (int i = 0; i < vstExtra->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = vstExtra->topLevelItem(i);
        attachments.push_back({item->data(0, kPathRole).toString(), item->data(0, kExtraRole).toString()});
    }
    return attachments;
}

void TTaskEditorForm::appendAttachment(const TTaskAttachment& Attachment)
{
    auto* item = new QTreeWidgetItem(vstExtra);
    item->setData(0, kPathRole, Attachment.Path);
    item->setData(0, kExtraRole, Attachment.Extra);
    // The path is split for display only; the data on column 0 keeps it whole for saving and
    // opening.
    const QFileInfo file(Attachment.Path);
    item->setText(2, Attachment.Path.isEmpty() ? QString() : file.fileName());
    item->setText(3, Attachment.Path.isEmpty() ? QString() : QDir::toNativeSeparators(file.path()));
    item->setToolTip(2, Attachment.Path);
}

void TTaskEditorForm::renumberAttachments()
{
    // The number and the stripe both depend on a row's position, so adding, removing and moving a
    // row each call this method. Index 0 is shown as 1 and gets the grey stripe.
    const QColor even(0xEE, 0xEE, 0xEE);
    for (int i = 0; i < vstExtra->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = vstExtra->topLevelItem(i);
        item->setText(0, QString::number(i + 1));
        for (int column = 0; column < 4; ++column)
            item->setBackground(column, i % 2 == 0 ? even : QColor(Qt::white));
        // Gives the number cell its own colour on the odd indexes, that is on the rows numbered 2,
        // 4 and so on, after the loop above has made the whole row white.
        if (i % 2 == 1)
            item->setBackground(0, ToQColor(ThemePalette.BtnFace));
    }
    RefreshAttachmentCommands();
}

void TTaskEditorForm::RefreshAttachmentCommands()
{
    QTreeWidgetItem* current = vstExtra->currentItem();
    // A row can be current without being selected, for instance after a Ctrl click has taken it
    // out of the selection; opening and removing ask for both.
    const bool focused = current && !vstExtra->selectedItems().isEmpty();
    actAttachOpen->setEnabled(focused);
    actAttachRemove->setEnabled(focused);
    const int row = current ? vstExtra->indexOfTopLevelItem(current) : -1;
    actAttachUp->setEnabled(row > 0);
    // A move needs a neighbour on that side: of three rows, index 0 cannot go up and index 2
    // cannot go down.
    actAttachDown->setEnabled(row >= 0 && row < vstExtra->topLevelItemCount() - 1);
}

void TTaskEditorForm::AttachAdd()
{
    if (!dm)
        return;
    // Unlike ChooseSoundFromDisk this sets no start folder, so the shared dialog opens where it
    // was last left.
    TFileDialog& dialog = dm->od;
    dialog.Title = u"Velm Zentavo  - Directly Attach a File"_s;
    dialog.Filter = u"All Files (*.*)|*.*"_s;
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    appendAttachment({QFileInfo(dialog.FileName).absoluteFilePath(), QString()});
    // appendAttachment adds at the end, so the last row is the new one.
    QTreeWidgetItem* item = vstExtra->topLevelItem(vstExtra->topLevelItemCount() - 1);
    renumberAttachments();
    // The earlier selection is dropped so that a Remove straight afterwards concerns the new row
    // alone.
    vstExtra->clearSelection();
    vstExtra->setCurrentItem(item);
    item->setSelected(true);
    vstExtra->scrollToItem(item);
    setModified();
}

void TTaskEditorForm::AttachRemove()
{
    // The Delete key comes here through eventFilter even while the toolbar's command is disabled,
    // so the same condition is tested again.
    if (!vstExtra->currentItem() || vstExtra->selectedItems().isEmpty())
        return;
    if (DynaMessYesNo(mkWarning, u"Are you sure you want to remove the selected item from the list?"_s) != mrYesSlot)
        return;
    // The row to go to next has to be worked out while the rows about to be deleted are still in
    // the tree.
    QTreeWidgetItem* next = GetNodeAfterDeletion(vstExtra);
    // Deleting a QTreeWidgetItem also takes it out of its tree. selectedItems returned a list of
    // its own, which does not change while the rows go.
    qDeleteAll(vstExtra->selectedItems());
    renumberAttachments();
    if (next) {
        vstExtra->setCurrentItem(next);
        next->setSelected(true);
    }
    setModified();
}

void TTaskEditorForm::AttachOpen()
{
    QTreeWidgetItem* item = vstExtra->currentItem();
    const QString path = item ? item->data(0, kPathRole).toString() : QString();
    // Through the link launcher: programs, scripts and desktop entries are
    // refused, and other files are asked about first.
    if (!path.trimmed().isEmpty())
        LaunchLink(path, true);
}

void TTaskEditorForm::AttachMove(bool Up)
{
    QTreeWidgetItem* item = vstExtra->currentItem();
    // Numbers, stripes and the modified mark change only when the row has really moved.
    if (item && MoveTreeNode(vstExtra, item, Up)) {
        renumberAttachments();
        // The moved row is made current again, so that a repeated Move Up or Move Down keeps
        // working on the same attachment.
        vstExtra->setCurrentItem(item);
        setModified();
    }
}

// ---- Related links.

void TTaskEditorForm::AddLinkClick()
{
    // A link needs a saved task to belong to. It is not a field of the TaskRecord, so the task is
    // not marked as modified here.
    if (FTaskId > 0 && dm && dm->ChooseAndLinkItem(ltTask, FTaskId))
        dm->RefreshAllRelatedLinks();
}

void TTaskEditorForm::RemoveLinkClick()
{
    if (FTaskId <= 0 || !dm || !vstTaskLinks->FocusedRow())
        return;
    // The data module's "Remove Link" on this list: the question tied to
    // "ConfirmDeleteItem", the Links row deleted, every list reloaded.
    dm->pmLinksListPopup(vstTaskLinks);
    // The call above names the list the command works on, so it has to come first.
    dm->tbiOpenSelectedItemClick(2);
}

// ---- Tabs.

void TTaskEditorForm::SelectTab(int Index) { Tabs->SetTabIndex(Index); }

int TTaskEditorForm::CurrentTab() const { return Tabs->TabIndex(); }

void TTaskEditorForm::focusChanged(QWidget* Now)
{
    // The signal covers the whole application: a null Now means that the focus has left it, and a
    // control of another window is not this form's concern.
    if (!Now || Now->window() != this)
        return;
    // Climbs from the focused control towards the form, since the focus mostly lands on an inner
    // editor, and stops at the first container that tells the tab. Renaming one of these group
    // boxes or the page would quietly end the switch to its tab.
    for (QWidget* up = Now; up && up != this; up = up->parentWidget()) {
        const QString name = up->objectName();
        if (name == u"gbTaskDates"_s || name == u"gbReminder"_s) {
            if (CurrentTab() != 0)
                SelectTab(0);
            return;
        }
        if (name == u"tsOther"_s) {
            if (CurrentTab() != 1)
                SelectTab(1);
            return;
        }
        if (up == vstExtra) {
            if (CurrentTab() != 2)
                SelectTab(2);
            return;
        }
    }
}

// ---- Saving.

void TTaskEditorForm::SaveClick()
{
    if (cbxReminder->isChecked()) {
        const TaskRecord values = RecordFromControls();
        // A moment before the present is refused and the window stays open; one exactly equal to
        // it passes. The test belongs to the Save button, so a direct call of SaveTask does not
        // make it.
        if (Now() > values.ReminderMoment()) {
            DynaMessOK(mkError, u"You cannot set a reminder that occurs in the past."_s);
            return;
        }
    }
    // Only a written task closes the window: a cancelled folder choice, a
    // refused "save as new" or a failed write keep what the user typed.
    if (SaveTask())
        close();
}

// Answers true only after the row has been written. The other ways out leave the modified mark as
// it was, so closing the window afterwards still asks about unsaved changes.
bool TTaskEditorForm::SaveTask()
{
    if (!dm || !dm->Connected()) {
        DynaMessOK(mkError, u"Unable to save this record because the database has been closed."_s);
        return false;
    }
    // Its id and folder belong to the database it came from.
    if (FDatabaseIdentity != dm->OpenDatabaseIdentity()) {
        DynaMessOK(mkError, u"Unable to save this record because the database it came from has been closed."_s);
        return false;
    }
    // A task is not saved without a folder. The answer goes into FFolderId, so a save that fails
    // later on does not ask for it again.
    if (FFolderId <= 0) {
        const int chosen = dm->ChooseFolder(300, -1, 301);
        if (chosen <= 0)
            return false;
        SetChosenFolder(chosen);
    }
    TaskRecord record = RecordFromControls();
    NoteEditor->SaveToXMLString(record.Notes);
    // A pending link is meant for the row a new task is about to get; a task that already has one
    // sends an empty request.
    TItemLinkRequest link = FTaskId < 0 ? FPendingLink : TItemLinkRequest{};
    QString error;
    TTaskSaveResult result = SaveTaskRecord(*dm, record, link, themeColors(), error);
    // The row was deleted meanwhile (a lost connection fails instead, so it
    // is never taken for a deleted row).
    if (result == TTaskSaveResult::RowGone) {
        if (DynaMessCustom2(mkWarning,
                            u"Unable to save this Task because it no longer exists in the database. Would you like to "
                            u"save it as a new record?"_s,
                            {}, u"&Save as New Task"_s, u"&Cancel"_s)
            != mrYesSlot)
            return false;
        // From here on this is a new task: with both ids at -1 the second attempt asks for a new
        // row, and the pending link goes with it. Should that attempt fail, FTaskId stays at -1
        // and the next save starts as for a new task.
        FTaskId = -1;
        record.Id = -1;
        link = FPendingLink;
        result = SaveTaskRecord(*dm, record, link, themeColors(), error);
    }
    // Read after the retry, which may have turned an existing task into a new one, and before
    // FTaskId takes the id of the saved row.
    const bool newRow = FTaskId < 0;
    switch (result) {
    case TTaskSaveResult::NotConnected:
        DynaMessOK(mkError, u"Unable to save this record because the database has been closed."_s);
        return false;
    case TTaskSaveResult::RowGone:
        DynaMessOK(mkError, u"Unable to save this Task because it no longer exists in the database."_s);
        return false;
    case TTaskSaveResult::Failed:
        DynaMessOK(mkError, error);
        return false;
    case TTaskSaveResult::Saved: break;
    }
    // For a new task this is the id its row was given. A second save from the same window then
    // updates that row and does not add another.
    FTaskId = record.Id;
    // The request went along with the new row, so it is emptied to keep a later save from handing
    // it in again.
    if (newRow)
        FPendingLink = {};
    FModified = false;
    NoteEditor->setIsModified(false);
    afterSave(newRow);
    return true;
}

void TTaskEditorForm::afterSave(bool IsNew)
{
    // dynamic_cast gives null for a section window that is not open or is of another kind, and the
    // step is then skipped. The calendar window below is treated the same way.
    if (auto* tasks = dynamic_cast<TTasksForm*>(dm->SectionWindow(3))) {
        if (IsNew) {
            // The focused folder is activated again before SelectTask, so that the list can hold
            // the new row by the time it is looked for.
            if (TNavigatorTree* tree = tasks->NavigatorTree())
                dm->ActivateNavigatorNode(tree, tree->FocusedNode());
            tasks->SelectTask(FTaskId);
        } else {
            tasks->RefreshTaskList();
        }
    }
    if (auto* calendar = dynamic_cast<TTaskPadHost*>(dm->SectionWindow(1))) {
        calendar->FillTaskPad();
        if (QAbstractItemView* pad = calendar->TaskPad())
            dm->LocateTaskNode(pad, FTaskId);
    }
    // Dates and reminders may have changed with any save, so both are loaded again for new and
    // existing tasks alike.
    dm->LoadTaskReminders();
    dm->LoadTasksIntoScheduler();
}

// ---- Window events.

void TTaskEditorForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // A show event also comes when a minimised window is restored. The rest must run once only,
    // because clearing FModified later would drop the mark of unsaved work.
    if (FShown)
        return;
    FShown = true;
    QPalette header = pnlHeader->palette();
    header.setColor(QPalette::Window, ToQColor(ShiftColor(ThemePalette.BtnFace, 16)));
    pnlHeader->setPalette(header);
    ApplyRecordTabColors(*Tabs);
    teStart->setDisplayFormat(dm && !dm->Options.TaskUse24HourFormat ? u"hh:mm AP"_s : u"HH:mm"_s);
    edtSubject->setFocus();
    // The steps above may send change signals that are not the user's, so the mark is cleared
    // after them.
    FModified = false;
}

// The title bar's button, Cancel and a successful Save all arrive here. Ignoring the event keeps
// the window open and, with it, the form alive.
void TTaskEditorForm::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    TWinMagnetForm::closeEvent(Event);
}

bool TTaskEditorForm::FormCloseQuery()
{
    // The first button, "Cancel Changes", gives mrYesSlot and lets the window close; another
    // answer keeps it open with its values.
    if (FModified
        && DynaMessCustom2(mkWarning, u"This task hasn't been saved. Are you sure you want to cancel any changes?"_s,
                           {}, u"&Cancel Changes"_s, u"Do &Not Cancel"_s)
               != mrYesSlot)
        return false;
    // Lowered so that a further close event does not ask the same question again.
    FModified = false;
    saveEditorSettings();
    try {
        NoteEditor->SaveLayout(kNoteLayout);
    } catch (const std::exception& failure) {
        // A layout that cannot be saved is logged and does not hold the window open, as the
        // question about changes is already settled.
        qWarning("The task editor's notes layout was not saved: %s", failure.what());
    }
    return true;
}

bool TTaskEditorForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vstExtra && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Returning true ends the key press here, so the list does not act on it as well; other
        // keys go on to the base class.
        switch (key->key()) {
        case Qt::Key_Insert: AttachAdd(); return true;
        case Qt::Key_Delete: AttachRemove(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: AttachOpen(); return true;
        default: break;
        }
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// ---- Settings.

void TTaskEditorForm::loadEditorSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        // The section is opened with false here and with true when saving. Before the first save
        // there is nothing to read, and the constructor's defaults stay.
        if (!registry.OpenKey(kSettingsSection, false) || !registry.KeyExists(kSettingsSection))
            return;
        if (registry.ValueExists(u"Maximized"_s) && registry.ReadBool(u"Maximized"_s)) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            // Each value is tested by itself, so a partly stored place changes just the parts it
            // has. moveTop and moveLeft keep the size, where setTop and setLeft would stretch the
            // rectangle.
            QRect place = geometry();
            if (registry.ValueExists(u"Top"_s))
                place.moveTop(registry.ReadInteger(u"Top"_s));
            if (registry.ValueExists(u"Left"_s))
                place.moveLeft(registry.ReadInteger(u"Left"_s));
            // A stored width below the window's minimum is raised to it: with the minimum of 697,
            // a stored 300 gives 697. The height is treated likewise.
            if (registry.ValueExists(u"Width"_s))
                place.setWidth(std::max(minimumWidth(), registry.ReadInteger(u"Width"_s)));
            if (registry.ValueExists(u"Height"_s))
                place.setHeight(std::max(minimumHeight(), registry.ReadInteger(u"Height"_s)));
            setGeometry(place);
        }
        QStringList stored;
        const int count = registry.ReadInteger(u"mruAlarms.Count"_s);
        // The limit of 1000 bounds the loop whatever count the settings hold.
        for (int i = 0; i < count && i < 1000; ++i)
            stored << registry.ReadString(u"mruAlarm%1"_s.arg(i));
        SoundHistory.Restore(stored, [](const QString& Path) { return QFileInfo(Path).isFile(); });
        FLastUser = registry.ReadString(u"LastUser"_s);
    } catch (const std::exception& failure) {
        // A failure is logged and the window opens with whatever was read before it.
        qWarning("The task editor's settings were not read: %s", failure.what());
    }
}

void TTaskEditorForm::saveEditorSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kSettingsSection, true))
            return;
        registry.WriteBool(u"Maximized"_s, isMaximized());
        // Place and size are written in the normal state only, so a maximised or minimised window
        // leaves the last normal place in the settings.
        if (windowState() == Qt::WindowNoState) {
            registry.WriteInteger(u"Top"_s, y());
            registry.WriteInteger(u"Left"_s, x());
            registry.WriteInteger(u"Width"_s, width());
            registry.WriteInteger(u"Height"_s, height());
        }
        // The old count is read before it is overwritten below, because the clean-up of leftover
        // entries needs it.
        const int old = registry.ReadInteger(u"mruAlarms.Count"_s);
        // Counts the entries really written, so a skipped empty path leaves no gap in the
        // numbering that the load relies on.
        int n = 0;
        for (const QString& path : SoundHistory.Entries())
            if (!path.isEmpty())
                registry.WriteString(u"mruAlarm%1"_s.arg(n++), path);
        // Removes what a longer list has left behind: with 5 entries stored and 3 written now,
        // mruAlarm3 and mruAlarm4 are deleted.
        for (int i = n; i < old && i < 1000; ++i)
            registry.DeleteValue(u"mruAlarm%1"_s.arg(i));
        registry.WriteInteger(u"mruAlarms.Count"_s, n);
        // The user shown at closing time; loadEditorSettings reads it into FLastUser, and
        // InitNewTask offers it for the next new task.
        registry.WriteString(u"LastUser"_s, FResourceID);
    } catch (const std::exception& failure) {
        qWarning("The task editor's settings were not saved: %s", failure.what());
    }
}

// ---- Registration.

QList<TTaskEditorForm*> OpenTaskEditors()
{
    QList<TTaskEditorForm*> editors;
    // Closed editors have turned null in the list and are passed over. The plain pointers returned
    // are good only until their windows close, so a caller should use them at once.
    for (const QPointer<TTaskEditorForm>& editor : madeEditors())
        if (editor)
            editors << editor.data();
    return editors;
}

void RegisterTaskEditor()
{
    RegisterItemEditor(u"TTaskEditorForm"_s, [] {
        auto* editor = new TTaskEditorForm;
        // Drops the entries of editors closed since the last call, so the list does not grow with
        // each window that is opened.
        madeEditors().removeAll(nullptr);
        madeEditors() << editor;
        return editor;
    });
}
