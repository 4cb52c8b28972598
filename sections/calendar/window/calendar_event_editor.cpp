// The appointment editor: its controls, loading and posting, the layout, the
// times and their rules, saving, cancelling and deleting, the settings and
// the modal run (see calendar_event_editor.h). Its menus, sounds,
// attachments and the conflict panel are in calendar_event_editor_choices.cpp.
#include "sections/calendar/window/calendar_event_editor.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "base/dataset/streams.h"
#include "foundation/folders/folders.h"
#include "foundation/utils/locale_dates.h"
#include "platform/scheduler/recurrence_dialog.h"
#include "platform/scheduler/recurrence_text.h"
#include "platform/scheduler/reminder_leads.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_series.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One function shared by every editor, returned by reference so that SetPresenter can assign it
// and Run can test and call it. It starts empty, which makes Run open the dialog modally.
std::function<void(TCalendarEventEditor&)>& editorPresenter()
{
    static std::function<void(TCalendarEventEditor&)> value;
    return value;
}

// Settings section for the window's place and the recent sounds; loadSettings and saveSettings
// must use the same one.
const char* const kCalEventEditorSection = "CalEventEditor";
// Name under which the embedded note editor keeps its own layout, apart from the section above.
const char* const kCalEventNoteLayout = "CalEventEditorNoteEdit";
// The index is the state's number, and kShowAsColors must follow the same order: state 2 is "Busy"
// with the colour (30, 80, 200).
const char* const kShowAsCaptions[] = {"Free", "Tentative", "Busy", "Out Of Office"};
// The state icons: the platform's colours for each "Show As" state.
const QColor kShowAsColors[] = {QColor(255, 255, 255), QColor(160, 190, 255), QColor(30, 80, 200), QColor(140, 40, 140)};

// State indexes the colour table unchecked, so it must be 0 to 3.
QIcon showAsIcon(int State)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x62, 0x62, 0x62));
    painter.setBrush(kShowAsColors[State]);
    painter.drawRect(2, 2, 11, 11);
    return QIcon(pixmap);
}

QDate editorDate(TDateTime Value)
{
    const DateParts parts = DecodeDate(Value);
    return QDate(parts.year, parts.month, parts.day);
}

// Keeps hours, minutes and seconds; any milliseconds are dropped.
QTime editorTime(TDateTime Value)
{
    const TimeParts parts = DecodeTime(Value);
    return QTime(parts.hour, parts.minute, parts.second);
}

// Gives midnight at the start of the day; the time of day is kept apart, in editorTimeOfDay.
TDateTime editorDay(const QDate& Date)
{
    return EncodeDate(Date.year(), Date.month(), Date.day());
}

// Gives the time as a fraction of a day, so 09:00 is 0.375.
TDateTime editorTimeOfDay(const QTime& Time)
{
    return EncodeTime(Time.hour(), Time.minute(), Time.second(), 0);
}

// Hands the new menu back through Menu. It is empty here and gets its entries from the aboutToShow
// handlers. The button is its parent, so the two are deleted together.
QToolButton* editorMenuButton(QWidget* Parent, const char* Name, const QString& Text, QMenu*& Menu)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setText(Text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once, since the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Menu = new QMenu(button);
    button->setMenu(Menu);
    return button;
}

QToolButton* editorLookButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setText(Text);
    button->setToolTip(Hint);
    return button;
}

QPushButton* editorButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = {})
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(QLatin1String(Name));
    if (!Hint.isEmpty())
        button->setToolTip(Hint);
    return button;
}

}  // namespace

// Applies to every editor run afterwards, until it is replaced; an empty function brings back the
// modal dialog.
void TCalendarEventEditor::SetPresenter(std::function<void(TCalendarEventEditor&)> Presenter)
{
    editorPresenter() = std::move(Presenter);
}

// The order matters: the controls exist before the handlers are connected, and both come before
// LoadEventData, which fills the controls under FLoading so that the handlers ignore it.
TCalendarEventEditor::TCalendarEventEditor(TSchedulerEditRequest& Request, QWidget* Owner)
    : TWinMagnetForm(Owner), FRequest(Request)
{
    setObjectName(QStringLiteral("TCalendarEventEditor"));
    setModal(true);
    setFixedWidth(667);
    resize(667, 600);
    FIsNew = Request.IsNew();
    // A working copy. Changes stay in it and in the controls until saveEvent writes to the
    // storage, so closing without saving leaves the stored event as it was.
    FEvent = FIsNew ? Request.NewEvent->Data() : Request.Event->Data();
    // True while a recurring series is edited as a whole; it decides what updateLayout shows and
    // how the values are posted.
    FWholeSeries = FEvent.EventType == etPattern;
    buildControls();
    connectHandlers();
    // The data module may be absent; the methods here test dm before they use it.
    if (dm)
        dm->ApplyLookToForm(this);
    // The stored sound list has to be restored before LoadEventData adds this event's own sound to
    // it.
    loadSettings();
    NoteEditor->LoadLayout(QLatin1String(kCalEventNoteLayout));
    LoadEventData();
}

TCalendarEventEditor::~TCalendarEventEditor() = default;

// ---- Initialisation.

void TCalendarEventEditor::buildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addWidget(buildCaptionPanel());
    column->addWidget(buildTimesPanel());
    column->addWidget(buildReminderPanel());

    // The tab set draws the captions alone. The pages are in the stack below, and connectHandlers
    // links the two by index.
    Tabs = new TvelmTabset(this);
    Tabs->setObjectName(QStringLiteral("TabSet1"));
    for (const char* caption : {"&Event Details and Comments", "&Attachments"})
        Tabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    Tabs->SetTabStyle(tsSingleSlant);
    Tabs->SetBackgroundColor(ThemePalette.BtnFace);
    Tabs->SetSelectedColor(ThemePalette.Window);
    Tabs->SetUnselectedColor(ThemePalette.BtnFace);
    Tabs->SetTextColor(ThemePalette.WindowText);
    Tabs->SetTabBorderColor(ThemePalette.BtnShadow);
    Tabs->setFixedHeight(24);
    column->addWidget(Tabs);
    // The stack must exist before buildAttachmentsPage, which makes its page a child of it. Pages
    // are added in the order of the tabs: notes are 0, attachments 1.
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    pnlNotes = new QWidget(Pages);
    pnlNotes->setObjectName(QStringLiteral("pnlNotes"));
    pnlNotes->setMinimumHeight(180);
    Pages->addWidget(pnlNotes);
    Pages->addWidget(buildAttachmentsPage());
    column->addWidget(Pages, 1);
    // The note editor fills the notes panel: no border, its side splitter
    // shrunk, no ruler and no table toolbar.
    NoteEditor = EmbedNoteEditor(pnlNotes, QString(), [](TNoteEditForm& Editor) {
        Editor.EditorFormat = 0;
        // Parts of the note editor may be missing, so the splitter and the table toolbar are
        // tested before use.
        if (Editor.ExSplitter3)
            Editor.ExSplitter3->SetShrunken(true);
        Editor.SetRulerVisible(false);
        if (Editor.tbrveTable)
            Editor.tbrveTable->hide();
    });
    NoteEditor->setObjectName(QStringLiteral("NoteEditor"));

    auto* buttons = new QHBoxLayout;
    btnDelete = editorButton(this, "btnDelete", QStringLiteral("&Delete"));
    btnEditRecurrence = editorButton(this, "btnEditRecurrence", QStringLiteral("&Edit Recurrence"));
    btnSave = editorButton(this, "btnSave", QStringLiteral("&Save"));
    // Its Cancel asks the appointment's own question, which Escape leads to.
    SetSaveButton(btnSave, false);
    btnCancel = editorButton(this, "btnCancel", QStringLiteral("Cancel"));
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnEditRecurrence);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
}

// Lays out a grid of two pairs of columns, caption and control; the control columns 1 and 3 share
// the spare width. The subject's row spans the last three columns.
QWidget* TCalendarEventEditor::buildCaptionPanel()
{
    pnlCaption = new QWidget(this);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    pnlCaption->setAutoFillBackground(true);
    QPalette colours = pnlCaption->palette();
    colours.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    colours.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    pnlCaption->setPalette(colours);
    auto* grid = new QGridLayout(pnlCaption);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    auto label = [this](const QString& Text) { return new QLabel(Text, pnlCaption); };

    auto* subjectRow = new QHBoxLayout;
    teSubject = new QLineEdit(pnlCaption);
    teSubject->setObjectName(QStringLiteral("teSubject"));
    teSubject->setAutoFillBackground(true);
    subjectRow->addWidget(teSubject, 1);
    btnTextColor = editorLookButton(pnlCaption, "btnTextColor", QStringLiteral("A"), QStringLiteral("Change Text Color"));
    btnBackColor = editorLookButton(pnlCaption, "btnBackColor", QStringLiteral("\u25a0"), QStringLiteral("Change Background Color"));
    btnBold = editorLookButton(pnlCaption, "btnBold", QStringLiteral("B"), QStringLiteral("Bold"));
    btnItalic = editorLookButton(pnlCaption, "btnItalic", QStringLiteral("I"), QStringLiteral("Italic"));
    btnStrikeOut = editorLookButton(pnlCaption, "btnStrikeOut", QStringLiteral("S"), QStringLiteral("Strike-through"));
    btnResetLook = editorLookButton(pnlCaption, "btnResetLook", QStringLiteral("\u21ba"), QStringLiteral("Reset Font Style and Color"));
    for (QToolButton* button : {btnTextColor, btnBackColor, btnBold, btnItalic, btnStrikeOut, btnResetLook})
        subjectRow->addWidget(button);
    grid->addWidget(label(QStringLiteral("Subject")), 0, 0);
    grid->addLayout(subjectRow, 0, 1, 1, 3);

    teLocation = new QLineEdit(pnlCaption);
    teLocation->setObjectName(QStringLiteral("teLocation"));
    grid->addWidget(label(QStringLiteral("Location")), 1, 0);
    grid->addWidget(teLocation, 1, 1);
    cbShowTimeAs = new QComboBox(pnlCaption);
    cbShowTimeAs->setObjectName(QStringLiteral("cbShowTimeAs"));
    // Each entry carries its state as data. LoadEventData selects by index and ShownValues reads
    // the data, so entries must be added in the order of the states, from 0.
    for (int state = 0; state < 4; ++state)
        cbShowTimeAs->addItem(showAsIcon(state), QLatin1String(kShowAsCaptions[state]), state);
    grid->addWidget(label(QStringLiteral("Show As")), 1, 2);
    grid->addWidget(cbShowTimeAs, 1, 3);

    // A menu button with its "..." editor button, captioned in the grid.
    auto addChoice = [&](int Row, int Column, const QString& Caption, QToolButton* Choice, QPushButton* Editor) {
        auto* row = new QHBoxLayout;
        row->addWidget(Choice, 1);
        row->addWidget(Editor);
        grid->addWidget(label(Caption), Row, Column);
        grid->addLayout(row, Row, Column + 1);
    };
    // The call sets TypeMenu as well as returning the button; the category, flag and resource
    // menus below are made the same way.
    cbType = editorMenuButton(pnlCaption, "cbType", QStringLiteral("Choose Type"), TypeMenu);
    btnEditTypes = editorButton(pnlCaption, "btnEditTypes", QStringLiteral("..."), QStringLiteral("Add or Edit Appointment Types"));
    addChoice(2, 0, QStringLiteral("Type"), cbType, btnEditTypes);
    cbClass = editorMenuButton(pnlCaption, "cbClass", QStringLiteral("Choose Category"), CategoryMenu);
    btnEditCategories = editorButton(pnlCaption, "btnEditCategories", QStringLiteral("..."),
                                     QStringLiteral("Add or Edit Appointment Categories"));
    addChoice(2, 2, QStringLiteral("Categ"), cbClass, btnEditCategories);
    cbFlagMarker = editorMenuButton(pnlCaption, "cbFlagMarker", QStringLiteral("Not Flagged"), FlagMenu);
    btnEditFlagMarkers = editorButton(pnlCaption, "btnEditFlagMarkers", QStringLiteral("..."), QStringLiteral("Edit Flag Markers"));
    addChoice(3, 0, QStringLiteral("Flag"), cbFlagMarker, btnEditFlagMarkers);
    cbUser = editorMenuButton(pnlCaption, "cbUser", QStringLiteral("Choose Resource"), UserMenu);
    grid->addWidget(label(QStringLiteral("Resource")), 3, 2);
    grid->addWidget(cbUser, 3, 3);

    cbxContact = new QLineEdit(pnlCaption);
    cbxContact->setObjectName(QStringLiteral("cbxContact"));
    grid->addWidget(label(QStringLiteral("Ref")), 4, 0);
    grid->addWidget(cbxContact, 4, 1);
    // A panel of its own, so that updateLayout can hide the caption and the button together when
    // there are no resources to show.
    pnlResources = new QWidget(pnlCaption);
    pnlResources->setObjectName(QStringLiteral("pnlResources"));
    auto* resourcesRow = new QHBoxLayout(pnlResources);
    resourcesRow->setContentsMargins(0, 0, 0, 0);
    resourcesRow->addWidget(new QLabel(QStringLiteral("Resource(s):"), pnlResources));
    cbResources = editorMenuButton(pnlResources, "cbResources", QString(), ResourcesMenu);
    resourcesRow->addWidget(cbResources, 1);
    grid->addWidget(pnlResources, 4, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return pnlCaption;
}

QWidget* TCalendarEventEditor::buildTimesPanel()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a data module the 24-hour form is used: half past two in the afternoon shows as
    // 14:30, otherwise as 2:30 PM.
    const QString timeFormat = !dm || dm->Options.CalUse24HourFormat ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP");
    // The time panel; a series shows its pattern's description instead.
    pnlTimes = new QWidget(panel);
    pnlTimes->setObjectName(QStringLiteral("pnlTimes"));
    // The date and time makers use pnlTimes as the parent, so it has to be created before they are
    // called.
    auto makeDate = [this](const char* name) {
        auto* edit = new QDateEdit(pnlTimes);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(ShortDateFieldFormat());
        return edit;
    };
    auto makeTime = [this, &timeFormat](const char* name) {
        auto* edit = new QTimeEdit(pnlTimes);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(timeFormat);
        return edit;
    };
    deStart = makeDate("deStart");
    teStart = makeTime("teStart");
    deEnd = makeDate("deEnd");
    teEnd = makeTime("teEnd");
    cbAllDayEvent = new QCheckBox(QStringLiteral("All day event"), pnlTimes);
    cbAllDayEvent->setObjectName(QStringLiteral("cbAllDayEvent"));
    auto* times = new QGridLayout(pnlTimes);
    times->setContentsMargins(6, 0, 6, 0);
    times->addWidget(new QLabel(QStringLiteral("Start"), pnlTimes), 0, 0);
    times->addWidget(deStart, 0, 1);
    times->addWidget(teStart, 0, 2);
    times->addWidget(cbAllDayEvent, 0, 3);
    times->addWidget(new QLabel(QStringLiteral("End"), pnlTimes), 1, 0);
    times->addWidget(deEnd, 1, 1);
    times->addWidget(teEnd, 1, 2);
    times->setColumnStretch(4, 1);
    layout->addWidget(pnlTimes);
    lbRecurrence = new QLabel(panel);
    lbRecurrence->setObjectName(QStringLiteral("lbRecurrence"));
    lbRecurrence->setWordWrap(true);
    layout->addWidget(lbRecurrence);

    pnlInformation = new QWidget(panel);
    pnlInformation->setObjectName(QStringLiteral("pnlInformation"));
    pnlInformation->setAutoFillBackground(true);
    QPalette colours = pnlInformation->palette();
    colours.setColor(QPalette::Window, ToQColor(ThemePalette.InfoBk));
    colours.setColor(QPalette::WindowText, ToQColor(ThemePalette.InfoText));
    pnlInformation->setPalette(colours);
    auto* information = new QHBoxLayout(pnlInformation);
    information->setContentsMargins(6, 2, 6, 2);
    lbInformation = new QLabel(QStringLiteral("Conflicts with another event in your schedule."), pnlInformation);
    lbInformation->setObjectName(QStringLiteral("lbInformation"));
    btnFindAvailableTime = editorButton(pnlInformation, "btnFindAvailableTime", QStringLiteral("Find available time"));
    information->addWidget(lbInformation, 1);
    information->addWidget(btnFindAvailableTime);
    // Starts hidden, so no conflict is announced before the event's times are loaded.
    pnlInformation->hide();
    layout->addWidget(pnlInformation);
    return panel;
}

QWidget* TCalendarEventEditor::buildReminderPanel()
{
    auto* group = new QGroupBox(QStringLiteral(" &Reminder "), this);
    group->setObjectName(QStringLiteral("gbReminder"));
    pnlReminder = group;
    auto* row = new QHBoxLayout(group);
    cbReminder = new QCheckBox(QStringLiteral("Reminder:"), group);
    cbReminder->setObjectName(QStringLiteral("cbReminder"));
    cbReminderMinutesBeforeStart = new QComboBox(group);
    cbReminderMinutesBeforeStart->setObjectName(QStringLiteral("cbReminderMinutesBeforeStart"));
    // A lead can be typed freely, and NoInsert keeps it out of the list. For that reason the lead
    // is read back from the text through ReminderMinutesFromText, not from the chosen entry.
    cbReminderMinutesBeforeStart->setEditable(true);
    cbReminderMinutesBeforeStart->setInsertPolicy(QComboBox::NoInsert);
    for (int minutes : StandardReminderLeads())
        cbReminderMinutesBeforeStart->addItem(ReminderMinutesText(minutes), minutes);
    cbSoundFile = editorMenuButton(group, "cbSoundFile", QStringLiteral("Choose Sound"), SoundMenu);
    btnPlaySound = editorButton(group, "btnPlaySound", QStringLiteral("\u25b6"), QStringLiteral("Play Selected Sound"));
    row->addWidget(cbReminder);
    row->addWidget(cbReminderMinutesBeforeStart);
    row->addSpacing(12);
    row->addWidget(cbSoundFile, 1);
    row->addWidget(btnPlaySound);
    return group;
}

QWidget* TCalendarEventEditor::buildAttachmentsPage()
{
    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("tsAttachments"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* heading = new QLabel(QStringLiteral("Links to appointment related files contained on your storage media."), page);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* toolbar = new QToolBar(page);
    toolbar->setObjectName(QStringLiteral("tbAttachments"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // These actions do nothing until connectHandlers connects them.
    actAttachAdd = toolbar->addAction(QStringLiteral("Add"));
    actAttachRemove = toolbar->addAction(QStringLiteral("Remove"));
    actAttachOpen = toolbar->addAction(QStringLiteral("Open"));
    actAttachUp = toolbar->addAction(QStringLiteral("Move Up"));
    actAttachDown = toolbar->addAction(QStringLiteral("Move Down"));
    layout->addWidget(toolbar);
    vstExtra = new QTreeWidget(page);
    vstExtra->setObjectName(QStringLiteral("vstExtra"));
    // Column 1 has no heading and is just wide enough for an icon; the file name is column 2 and
    // the folder column 3, which code that reads the rows relies on.
    vstExtra->setColumnCount(4);
    vstExtra->setHeaderLabels({QStringLiteral("Num"), QString(), QStringLiteral("Filename"), QStringLiteral("Folder")});
    vstExtra->setRootIsDecorated(false);
    vstExtra->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstExtra->setColumnWidth(0, 40);
    vstExtra->setColumnWidth(1, 22);
    vstExtra->setColumnWidth(2, 220);
    QPalette colours = vstExtra->palette();
    colours.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    colours.setColor(QPalette::Text, ToQColor(ThemePalette.WindowText));
    vstExtra->setPalette(colours);
    // The editor's event filter sees the tree's events before the tree does.
    vstExtra->installEventFilter(this);
    layout->addWidget(vstExtra, 1);
    return page;
}

// Setters called from code signal just as the user's edits do, so the handlers that record changes
// test FLoading, directly or in the method they call. Code that fills controls must set it first.
void TCalendarEventEditor::connectHandlers()
{
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnEditRecurrence, &QPushButton::clicked, this, [this] { EditRecurrence(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(btnFindAvailableTime, &QPushButton::clicked, this, [this] { FindAvailableTime(); });
    connect(teSubject, &QLineEdit::textChanged, this, [this] {
        UpdateCaption();
        changed();
    });
    connect(teLocation, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(cbxContact, &QLineEdit::textChanged, this, [this] { changed(); });
    // "Show As" goes to timesChanged, so a new state repeats the conflict check as a new time
    // does.
    connect(cbShowTimeAs, &QComboBox::currentIndexChanged, this, [this] { timesChanged(); });
    // The start date has its own handler because it moves the end date too.
    connect(deStart, &QDateEdit::dateChanged, this, [this] { startDateChanged(); });
    connect(teStart, &QTimeEdit::timeChanged, this, [this] { timesChanged(); });
    connect(deEnd, &QDateEdit::dateChanged, this, [this] { timesChanged(); });
    connect(teEnd, &QTimeEdit::timeChanged, this, [this] { timesChanged(); });
    connect(cbAllDayEvent, &QCheckBox::toggled, this, [this](bool On) { allDayToggled(On); });
    connect(cbReminder, &QCheckBox::toggled, this, [this](bool On) {
        cbReminderMinutesBeforeStart->setEnabled(On);
        changed();
    });
    connect(cbReminderMinutesBeforeStart, &QComboBox::currentTextChanged, this, [this] { changed(); });
    // Checks a typed lead when the field is left or Enter is pressed. With the reminder off the
    // text doesn't matter, and saveEvent repeats the check for a save that comes without leaving
    // the field.
    connect(cbReminderMinutesBeforeStart->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!FLoading && cbReminder->isChecked())
            ValidateReminderLead();
    });
    // The menus are filled anew each time they open, so types, categories and flags changed in
    // between appear in them.
    connect(TypeMenu, &QMenu::aboutToShow, this, [this] { FillTypeMenu(false); });
    connect(CategoryMenu, &QMenu::aboutToShow, this, [this] { FillTypeMenu(true); });
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { FillFlagMenu(); });
    connect(UserMenu, &QMenu::aboutToShow, this, [this] { FillResourceMenu(); });
    connect(ResourcesMenu, &QMenu::aboutToShow, this, [this] { FillResourcesList(); });
    connect(SoundMenu, &QMenu::aboutToShow, this, [this] { FillSoundMenu(); });
    connect(btnEditTypes, &QPushButton::clicked, this, [this] { EditTypes(false); });
    connect(btnEditCategories, &QPushButton::clicked, this, [this] { EditTypes(true); });
    connect(btnEditFlagMarkers, &QPushButton::clicked, this, [this] { EditFlagMarkers(); });
    connect(btnPlaySound, &QPushButton::clicked, this, [this] { PlaySelectedSound(); });
    connect(btnTextColor, &QToolButton::clicked, this, [this] { ChangeSubjectColor(false); });
    connect(btnBackColor, &QToolButton::clicked, this, [this] { ChangeSubjectColor(true); });
    connect(btnBold, &QToolButton::clicked, this, [this] { ToggleSubjectStyle(QLatin1Char('B')); });
    connect(btnItalic, &QToolButton::clicked, this, [this] { ToggleSubjectStyle(QLatin1Char('I')); });
    connect(btnStrikeOut, &QToolButton::clicked, this, [this] { ToggleSubjectStyle(QLatin1Char('S')); });
    connect(btnResetLook, &QToolButton::clicked, this, [this] { ResetSubjectLook(); });
    connect(actAttachAdd, &QAction::triggered, this, [this] { AttachAdd(); });
    connect(actAttachRemove, &QAction::triggered, this, [this] { AttachRemove(); });
    connect(actAttachOpen, &QAction::triggered, this, [this] { AttachOpen(); });
    connect(actAttachUp, &QAction::triggered, this, [this] { AttachMove(true); });
    connect(actAttachDown, &QAction::triggered, this, [this] { AttachMove(false); });
    connect(vstExtra, &QTreeWidget::itemDoubleClicked, this, [this] { AttachOpen(); });
    connect(vstExtra, &QTreeWidget::currentItemChanged, this, [this] { RefreshAttachmentCommands(); });
    connect(vstExtra, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshAttachmentCommands(); });
    // With no tab selected the index is negative; the first page is then shown.
    Tabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { Pages->setCurrentIndex(std::max(0, NewTab)); };
}

// ---- Loading and posting.

void TCalendarEventEditor::setResource(const QString& ResourceID)
{
    // An id that the data module doesn't know is stored as empty, and the button falls back to
    // "Choose Resource". When the storage has resources, resourceAccepted then refuses to save
    // until one is chosen.
    const Tdm::TdvResData* data = dm ? dm->FindResourceData(ResourceID) : nullptr;
    FValues.ResourceID = data ? ResourceID : QString();
    // The id is kept on the button itself; ShownValues and resourceAccepted read it from this
    // property.
    cbUser->setProperty("ResourceID", FValues.ResourceID);
    cbUser->setToolTip(FValues.ResourceID);
    cbUser->setText(data ? data->Caption : QStringLiteral("Choose Resource"));
    // An image index outside the list gives an empty icon. A found resource implies that dm is
    // set, so it needs no test of its own here.
    cbUser->setIcon(data && dm->ImageListUsers && data->ImageIndex >= 0 && data->ImageIndex < dm->ImageListUsers->Count()
                        ? dm->ImageListUsers->Icon(data->ImageIndex)
                        : QIcon());
    TSchedulerStorage* storage = FRequest.Storage;
    // Looks the resource up in the storage's own list, which can lack it even when the data module
    // knows it; the text is then left empty.
    const int index = storage ? storage->Resources().IndexOf(FValues.ResourceID) : -1;
    cbResources->setText(index >= 0 ? storage->Resources().Item(index).Name : QString());
}

// Callers set FLoading first, because each of these setters signals a change.
void TCalendarEventEditor::setTimes(TDateTime Start, TDateTime Finish, bool AllDay)
{
    deStart->setDate(editorDate(Start));
    teStart->setTime(editorTime(Start));
    // An all-day event finishes at midnight after its last day, so one day is taken off for
    // display. An event from 3 March 00:00 to 4 March 00:00 shows 3 March as both start and end.
    deEnd->setDate(editorDate(AllDay ? Finish - 1 : Finish));
    teEnd->setTime(editorTime(Finish));
    cbAllDayEvent->setChecked(AllDay);
    // Set here because allDayToggled returns early during loading and would leave the old value.
    FLastAllDay = AllDay;
    // Taken from the dates shown, after the all-day correction; startDateChanged uses it to move
    // the end date.
    FDurationDays = deStart->date().daysTo(deEnd->date());
}

void TCalendarEventEditor::loadNotes(const QString& Message)
{
    // The stored XML form, else plain text (kept as UTF-16, so no letter
    // is lost); neither marks the notes changed.
    if (Message.startsWith(QLatin1String("<?xml"))) {
        NoteEditor->LoadFromXMLStringClean(Message.toStdString());
    } else if (!Message.isEmpty()) {
        // Begins with the byte order mark FF FE, and each unit follows low byte first: the euro
        // sign U+20AC becomes AC 20. Letters made of two units go through as a pair.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        for (QChar c : Message) {
            bytes.push_back(static_cast<uint8_t>(c.unicode() & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c.unicode() >> 8));
        }
        TMemoryStream stream(std::move(bytes));
        NoteEditor->LoadFromStream(&stream);
    } else {
        // Empty text is loaded as well, so that notes from an earlier load don't remain.
        NoteEditor->LoadFromXMLString(std::string());
    }
    // Modified and PostEventData both go by this flag, so it must be clear once the stored text is
    // shown.
    NoteEditor->setIsModified(false);
}

void TCalendarEventEditor::LoadEventData()
{
    // Held while the controls are filled. Without it each setter would count as an edit, and
    // setting the start date would move the end date.
    FLoading = true;
    try {
        // The fallback resource is the current user's, else the storage's first, else none.
        QString fallback = dm ? dm->CurrentUser.ResourceID : QString();
        if (fallback.isEmpty() && FRequest.Storage && FRequest.Storage->Resources().Count() > 0)
            fallback = FRequest.Storage->Resources().Item(0).ResourceID;
        // The seed text goes to new events alone; an existing event gets an empty one.
        FValues.Load(FEvent, fallback, FIsNew && dm ? dm->NewItemSeedText : QString(), TAppointmentTheme::Current());
        teSubject->setText(FValues.Subject);
        teLocation->setText(FValues.Location);
        setResource(FValues.ResourceID);
        setTypeCaptions();
        setFlagCaption();
        // The event's own sound joins the history, which is the list of recent sounds kept in the
        // settings.
        if (!FValues.AlarmFile.isEmpty())
            SoundHistory.Add(FValues.AlarmFile);
        setSoundCaption();
        showAttachments();
        loadNotes(FValues.Notes);
        applySubjectLook();
        cbxContact->setText(FValues.Contact);
        setTimes(FEvent.Start, FEvent.Finish, FValues.AllDay);
        // The state serves as the index, which holds because the entries were added in the order
        // of the states.
        cbShowTimeAs->setCurrentIndex(FValues.State);
        cbReminder->setChecked(FValues.Reminder);
        cbReminderMinutesBeforeStart->setCurrentText(ReminderMinutesText(FValues.ReminderMinutes));
        // Set directly, since the check box doesn't signal when its state stays the same, and the
        // handler that enables the field would then not run.
        cbReminderMinutesBeforeStart->setEnabled(FValues.Reminder);
        btnDelete->setEnabled(!FIsNew && FRequest.AllowDelete);
    } catch (const std::exception& failure) {
        // After a failure the editor stays open with what was filled in so far, and the steps
        // after the catch still run.
        FLoading = false;
        DynaMessOK(mkError, QStringLiteral("Can't load data\r\n") + QString::fromUtf8(failure.what()));
    }
    FLoading = false;
    FillResourcesList();
    updateLayout();
    UpdateCaption();
    // Cleared as the last step, so the editor starts out as unchanged.
    FModified = false;
}

// Begins with the loaded values and replaces those that have a plain control. What is kept in
// FValues directly passes through as it is, and the notes are left to PostEventData. Nothing in
// the editor changes, so the times can be checked with it at any moment.
TAppointmentValues TCalendarEventEditor::ShownValues() const
{
    TAppointmentValues values = FValues;
    values.Subject = teSubject->text();
    values.Location = teLocation->text();
    values.Contact = cbxContact->text();
    values.ResourceID = cbUser->property("ResourceID").toString();
    values.State = cbShowTimeAs->currentData().toInt();
    values.AllDay = cbAllDayEvent->isChecked();
    values.StartDay = editorDay(deStart->date());
    values.StartTime = editorTimeOfDay(teStart->time());
    values.EndDay = editorDay(deEnd->date());
    values.EndTime = editorTimeOfDay(teEnd->time());
    values.Reminder = cbReminder->isChecked();
    // Text that isn't a valid lead leaves the loaded minutes in place; saveEvent therefore checks
    // the text before it gets here.
    if (const std::optional<int> minutes = ReminderMinutesFromText(cbReminderMinutesBeforeStart->currentText()))
        values.ReminderMinutes = *minutes;
    values.Attachments = Attachments();
    return values;
}

void TCalendarEventEditor::PostEventData(TSchedulerEventData& Values)
{
    try {
        TAppointmentValues values = ShownValues();
        // Untouched notes are posted as they were loaded, so stored plain text isn't turned into
        // XML by a save. Seeded notes are written too, although loadNotes has cleared the editor's
        // modified flag.
        if (NoteEditor->IsModified() || values.NotesSeeded) {
            QString xml;
            NoteEditor->SaveToXMLString(xml);
            values.Notes = xml;
        }
        values.Post(Values, FWholeSeries, FIsNew, TAppointmentTheme::Current());
    } catch (const std::exception& failure) {
        DynaMessOK(mkError, QStringLiteral("Can't post data\r\n") + QString::fromUtf8(failure.what()));
    }
    // If the storage then refuses the change, the editor still counts as changed and Cancel asks;
    // a successful save clears the flag.
    FModified = true;
}

void TCalendarEventEditor::UpdateCaption()
{
    const QString subject = teSubject->text();
    setWindowTitle(QStringLiteral("Event - ") + (subject.isEmpty() ? QStringLiteral("Untitled") : subject));
}

bool TCalendarEventEditor::ValidateTimes()
{
    const TAppointmentValues values = ShownValues();
    // Equal times pass, so an appointment may have no length.
    if (values.Finish() >= values.Start())
        return true;
    DynaMessOK(mkWarning, QStringLiteral("The end date you entered occurs before the start date."));
    deEnd->setFocus();
    return false;
}

// On success the text is rewritten in the standard wording for its minutes; on failure it is left
// for the user to correct and the field gets the focus.
bool TCalendarEventEditor::ValidateReminderLead()
{
    const std::optional<int> minutes = ReminderMinutesFromText(cbReminderMinutesBeforeStart->currentText());
    if (!minutes) {
        DynaMessOK(mkError, QStringLiteral("You must enter a valid number."));
        cbReminderMinutesBeforeStart->setFocus();
        return false;
    }
    // The earlier value is put back, not simply false, so a call made during loading doesn't end
    // the loading early. The rewritten text itself doesn't count as an edit.
    const bool loading = FLoading;
    FLoading = true;
    cbReminderMinutesBeforeStart->setCurrentText(ReminderMinutesText(*minutes));
    FLoading = loading;
    return true;
}

// ---- Changes.

bool TCalendarEventEditor::Modified() const
{
    // Typing in the notes doesn't go through changed(), so the note editor's own flag is asked as
    // well.
    return FModified || (NoteEditor && NoteEditor->IsModified());
}

void TCalendarEventEditor::changed()
{
    if (!FLoading)
        FModified = true;
}

void TCalendarEventEditor::timesChanged()
{
    if (FLoading)
        return;
    changed();
    CheckIntersection();
}

// Moves the end date along by FDurationDays, the count taken by setTimes or by the last call here.
// An event loaded as 3 to 5 March has 2, so a start on 10 March gives an end on 12 March.
void TCalendarEventEditor::startDateChanged()
{
    if (FLoading)
        return;
    // Keeps the end date's own signal from running timesChanged in between; it runs once, at the
    // end, when both dates are set.
    FLoading = true;
    deEnd->setDate(deStart->date().addDays(static_cast<qint64>(FDurationDays)));
    FLoading = false;
    // Read back from the controls, since a date edit can limit the date it is given.
    FDurationDays = deStart->date().daysTo(deEnd->date());
    timesChanged();
}

void TCalendarEventEditor::allDayToggled(bool On)
{
    if (FLoading)
        return;
    // A scratch object that carries just the all-day mode and the state, so that SetAllDay can
    // work out the state for the new mode. The previous mode comes from FLastAllDay, because the
    // check box has already changed.
    TAppointmentValues values;
    values.AllDay = FLastAllDay;
    values.State = cbShowTimeAs->currentData().toInt();
    values.SetAllDay(On);
    // The combo box would otherwise call timesChanged; updateLayout below makes the conflict check
    // once the new mode is in place.
    FLoading = true;
    cbShowTimeAs->setCurrentIndex(values.State);
    FLoading = false;
    FLastAllDay = On;
    changed();
    updateLayout();
}

// Brings the visible parts in line with the event's current form; called after loading, after the
// all-day switch and after the recurrence dialog. It ends with the conflict check, so callers
// don't need one.
void TCalendarEventEditor::updateLayout()
{
    pnlResources->setVisible(HasResources());
    TSchedulerStorage* storage = FRequest.Storage;
    // Without a storage there is no reminder setting to ask, and the panel is shown.
    pnlReminder->setVisible(!storage || storage->Reminders().Active());
    teStart->setVisible(!cbAllDayEvent->isChecked());
    teEnd->setVisible(!cbAllDayEvent->isChecked());
    pnlTimes->setVisible(!FWholeSeries);
    lbRecurrence->setVisible(FWholeSeries);
    if (FWholeSeries) {
        // Writes hours and minutes with two digits each, so five past nine gives 09:05.
        const auto clock = [](TDateTime Value) {
            const TimeParts t = DecodeTime(Value);
            return QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
        };
        QString text = QStringLiteral("Recurrence: occurs ") + RecurrencePatternText(FEvent.Recurrence);
        text += FEvent.AllDay() ? QStringLiteral(" for the whole day")
                                : QStringLiteral(" from ") + clock(FEvent.Start) + QStringLiteral(" to ") + clock(FEvent.Finish);
        lbRecurrence->setText(text);
    }
    CheckIntersection();
}

void TCalendarEventEditor::EditRecurrence()
{
    TSchedulerStorage* storage = FRequest.Storage;
    if (!storage)
        return;
    // An occurrence edited alone hands the recurrence to its series.
    if (!FIsNew && FRequest.Event && !FWholeSeries) {
        if (TSchedulerEvent* pattern = SeriesPatternOf(*storage, *FRequest.Event)) {
            // From here on the request points at the series, so saveEvent changes the series and
            // not the occurrence. If no pattern is found, the occurrence itself is used further
            // down.
            FRequest.Event = pattern;
            const TSchedulerEventData series = pattern->Data();
            // Only what makes the event a series is taken over: its recurrence, times, links and
            // reminder data. The subject and the other values in the controls stay as shown.
            FEvent.Recurrence = series.Recurrence;
            FEvent.EventType = series.EventType;
            FEvent.Start = series.Start;
            FEvent.Finish = series.Finish;
            FEvent.ParentID = series.ParentID;
            FEvent.RecurrenceIndex = series.RecurrenceIndex;
            FEvent.ReminderDate = series.ReminderDate;
            FEvent.Extension = series.Extension;
            FEvent.SetAllDay(series.AllDay());
            FWholeSeries = true;
        }
    }
    // The dialog works on this copy, so FEvent isn't touched by a cancelled dialog.
    TSchedulerEventData values = FEvent;
    // A single event may have unsaved times in the controls, and the dialog should start from
    // those. For a series the time controls are hidden and FEvent already holds the times.
    if (!FWholeSeries) {
        const TAppointmentValues shown = ShownValues();
        values.Start = shown.Start();
        values.Finish = shown.Finish();
        values.SetAllDay(shown.AllDay);
    }
    TRecurrenceDialog dialog(values, storage->StartOfWeek(), this);
    const TRecurrenceDialogResult result = dialog.Run();
    dialog.Apply(values);
    // Apply has changed just the local copy, which is dropped here. The layout is still refreshed,
    // because the step from an occurrence to its series may already have happened above.
    if (result == TRecurrenceDialogResult::Cancelled) {
        updateLayout();
        return;
    }
    FEvent.Recurrence = values.Recurrence;
    FEvent.EventType = values.EventType;
    FEvent.ParentID = values.ParentID;
    FEvent.RecurrenceIndex = values.RecurrenceIndex;
    FEvent.Start = values.Start;
    FEvent.Finish = values.Finish;
    FEvent.SetAllDay(values.AllDay());
    // The dialog may also take the recurrence away; the event then is a single one again and
    // updateLayout brings the time controls back.
    FWholeSeries = values.EventType == etPattern;
    const bool loading = FLoading;
    // Setting the times would otherwise run the change handlers for each control; the change is
    // recorded once, by FModified below.
    FLoading = true;
    setTimes(values.Start, values.Finish, values.AllDay());
    FLoading = loading;
    updateLayout();
    FModified = true;
}

// ---- Saving, deleting, cancelling.

bool TCalendarEventEditor::resourceAccepted(const QString& Message)
{
    // A database without calendar resources (a new one) saves the
    // appointment without one; it is shown, and reminds, every user.
    if (!FRequest.Storage || FRequest.Storage->Resources().Count() == 0)
        return true;
    // The property is empty when setResource didn't know the id, so nothing is found and the
    // caller's message is shown.
    if (dm && dm->FindResourceData(cbUser->property("ResourceID").toString()))
        return true;
    DynaMessOK(mkError, Message);
    return false;
}

// Returns false with the editor still open when a check fails or the storage doesn't take the
// change; Save and Cancel close the dialog only after true.
bool TCalendarEventEditor::saveEvent()
{
    // Must come before the values are collected, because ShownValues keeps the old minutes when
    // the text can't be read. With the reminder off the text isn't checked.
    if (cbReminder->isChecked() && !ValidateReminderLead())
        return false;
    if (!ValidateTimes())
        return false;
    // A fresh copy, so an attempt that fails leaves FEvent ready for the next one.
    TSchedulerEventData values = FEvent;
    PostEventData(values);
    TSchedulerStorage* storage = FRequest.Storage;
    // Each way out from here needs its own EndUpdate; the early return below has one.
    storage->BeginUpdate();
    if (FIsNew) {
        // The series' reminder has to be in the values before they are copied into the new event
        // and posted.
        if (values.EventType == etPattern)
            storage->StartSeriesReminder(values);
        FRequest.NewEvent->NewData() = values;
        // The new event is handed over to the storage here, and the request keeps the posted one
        // instead.
        FRequest.Posted = storage->PostEvent(std::move(FRequest.NewEvent));
        // Stays -1 when the storage returned no event.
        FSavedItemId = FRequest.Posted ? FRequest.Posted->ItemId() : -1;
    } else if (!storage->ModifyEvent(FRequest.Event, values)) {
        // A series change the user called off keeps the editor open.
        storage->EndUpdate();
        return false;
    }
    storage->EndUpdate();
    FResult = TSchedulerEditResult::Saved;
    // Both flags that Modified reads are cleared, so nothing asks about changes after a save.
    FModified = false;
    NoteEditor->setIsModified(false);
    return true;
}

void TCalendarEventEditor::Save()
{
    // Save can also be called without the button, so a disabled button has to stop it here as
    // well.
    if (!btnSave->isEnabled())
        return;
    if (!resourceAccepted(QStringLiteral("You must choose a Calendar Resource to assign this appointment to. If you "
                                         "don't have a Resource, then please add one in the Resources Section.")))
        return;
    if (!saveEvent())
        return;
    // Reached once the event is stored; a refused save returns earlier and leaves the settings
    // alone.
    saveSettings();
    done(QDialog::Accepted);
}

void TCalendarEventEditor::Delete()
{
    // Repeats the rule that disables the button, for calls that don't come from it.
    if (FIsNew || !FRequest.AllowDelete)
        return;
    const int answer = DynaMessThreeButtons(mkConfirmation, QStringLiteral("Delete this appointment?"), {},
                                            QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete"),
                                            QStringLiteral("&Cancel"));
    if (answer != 6)
        return;
    // Nothing is removed here: the result tells the caller of Run that the user chose to delete.
    FResult = TSchedulerEditResult::Deleted;
    saveSettings();
    // The dialog's own code is not read by Run, which returns FResult.
    done(QDialog::Rejected);
}

void TCalendarEventEditor::Cancel()
{
    // A conflict that disables "&Save" leaves nothing to save: Cancel closes.
    if (Modified() && btnSave->isEnabled()) {
        const int answer = DynaMessThreeButtons(
            mkConfirmation, QStringLiteral("This appointment has changed. Do you want to save the changes?"), {},
            QStringLiteral("&Save Changes"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
        // Answer 2 keeps the editor open and 6 saves first; any other answer closes without
        // saving.
        if (answer == 2)
            return;
        if (answer == 6) {
            // A missing resource or a failed save keeps the editor open, so the changes aren't
            // lost. After a successful one FResult is already Saved, although the dialog closes as
            // rejected.
            if (!resourceAccepted(QStringLiteral("You must choose a Resource to assign this appointment to.")) || !saveEvent())
                return;
        }
    }
    saveSettings();
    done(QDialog::Rejected);
}

// QDialog calls this for Escape and for closing the window, so those ways out ask about unsaved
// changes too. Cancel ends with done(), which doesn't lead back here.
void TCalendarEventEditor::reject()
{
    Cancel();
}

// ---- Showing and settings.

void TCalendarEventEditor::setInitialFocus()
{
    // A new event starts at the subject and an existing one in its notes; the start date takes the
    // focus when neither can.
    if (FIsNew && teSubject->isEnabled())
        teSubject->setFocus();
    else if (NoteEditor->rve && NoteEditor->rve->isEnabled())
        NoteEditor->rve->setFocus();
    else
        deStart->setFocus();
}

void TCalendarEventEditor::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    setInitialFocus();
}

void TCalendarEventEditor::loadSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    // The key is opened without creating it. When nothing has been stored yet, the size from the
    // constructor stays and the sound list is empty.
    if (!registry.OpenKey(QLatin1String(kCalEventEditorSection), false)
        || !registry.KeyExists(QLatin1String(kCalEventEditorSection)))
        return;
    QRect place = geometry();
    if (registry.ValueExists(QStringLiteral("Left")))
        place.moveLeft(registry.ReadInteger(QStringLiteral("Left")));
    if (registry.ValueExists(QStringLiteral("Top")))
        place.moveTop(registry.ReadInteger(QStringLiteral("Top")));
    // A stored height below 200 is raised to 200. The width isn't stored, since it is fixed.
    if (registry.ValueExists(QStringLiteral("Height")))
        place.setHeight(std::max(200, registry.ReadInteger(QStringLiteral("Height"))));
    setGeometry(place);
    QStringList stored;
    // A missing count means no sounds, and a count above kTaskSoundHistoryMax is cut to it, so the
    // loop's length doesn't depend on the settings file alone.
    const int count = registry.ValueExists(QStringLiteral("mruAlarms.Count")) ? registry.ReadInteger(QStringLiteral("mruAlarms.Count")) : 0;
    for (int n = 0; n < std::min(count, kTaskSoundHistoryMax); ++n)
        stored << registry.ReadString(QStringLiteral("mruAlarm%1").arg(n)).trimmed();
    // The function lets the history find out whether a sound's file still exists.
    SoundHistory.Restore(stored, [](const QString& Path) { return QFileInfo::exists(Path); });
}

void TCalendarEventEditor::saveSettings()
{
    // A failure is logged and not passed on, because the callers close the dialog right after this
    // and a settings error must not prevent that.
    try {
        NoteEditor->SaveLayout(QLatin1String(kCalEventNoteLayout));
        TvelmRegistry registry(MainSettingsFile());
        // Unlike in loadSettings, the section is created when it doesn't exist.
        if (!registry.OpenKey(QLatin1String(kCalEventEditorSection), true))
            return;
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.WriteInteger(QStringLiteral("Height"), height());
        const QStringList& sounds = SoundHistory.Entries();
        // Entries of a longer list written before stay behind unread.
        registry.WriteInteger(QStringLiteral("mruAlarms.Count"), int(sounds.size()));
        for (int n = 0; n < sounds.size(); ++n)
            registry.WriteString(QStringLiteral("mruAlarm%1").arg(n), sounds[n]);
    } catch (const std::exception& error) {
        qWarning("The appointment editor's settings were not saved: %s", error.what());
    }
}

TSchedulerEditResult TCalendarEventEditor::Run()
{
    // First activation: an event made as recurring asks for its pattern at once.
    const bool askPattern = FIsNew && FEvent.EventType == etPattern;
    // When the recurrence dialog leaves an event that isn't a series, the type is set to a plain
    // appointment.
    const auto firstActivation = [this] {
        EditRecurrence();
        if (!FWholeSeries)
            FEvent.EventType = etNone;
    };
    // The presenter works on a visible editor without a modal loop and may call Save, Delete or
    // Cancel itself. If it closes nothing, the editor is hidden here.
    if (editorPresenter()) {
        show();
        if (askPattern)
            firstActivation();
        editorPresenter()(*this);
        if (isVisible())
            hide();
    } else {
        // The timer fires once exec() has started its loop, so the recurrence dialog opens over
        // the editor. Calling it directly would show the dialog before the editor.
        if (askPattern)
            QTimer::singleShot(0, this, firstActivation);
        exec();
    }
    return FResult;
}

TSchedulerEditResult RunCalendarEventEditor(TSchedulerEditRequest& Request)
{
    // Settled before the editor is made, because its constructor copies the event that the request
    // points at. A new event has no series to choose from.
    if (!Request.IsNew() && Request.Storage && Request.Event) {
        switch (AskOccurrenceOrSeries(*Request.Storage, *Request.Event)) {
        case TSeriesChoice::Cancel:
            return TSchedulerEditResult::Cancelled;
        case TSeriesChoice::Series:
            // With the pattern in its place the constructor finds etPattern and edits the whole
            // series.
            Request.Event = SeriesPatternOf(*Request.Storage, *Request.Event);
            break;
        case TSeriesChoice::Occurrence:
            break;
        }
    }
    // The editor lives just for this call; what the caller needs afterwards is in the request and
    // the returned result.
    TCalendarEventEditor editor(Request);
    return editor.Run();
}
