// The appointment editor (see calendar_event_editor.h).
#include "sections/calendar/window/calendar_event_editor.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/dataset/streams.h"
#include "platform/folders/folders.h"
#include "platform/scheduler/recurrence_dialog.h"
#include "platform/scheduler/recurrence_text.h"
#include "platform/scheduler/reminder_leads.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_series.h"
#include "sections/notes/editor/rich_document_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

std::function<void(TCalendarEventEditor&)>& presenter()
{
    static std::function<void(TCalendarEventEditor&)> value;
    return value;
}

const char* const kEditorSection = "CalEventEditor";
const char* const kStateCaptions[] = {"Free", "Tentative", "Busy", "Out Of Office"};
// The state icons: the platform's colours for each "Show As" state.
const QColor kStateColors[] = {QColor(255, 255, 255), QColor(160, 190, 255), QColor(30, 80, 200), QColor(140, 40, 140)};

QIcon stateIcon(int State)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x62, 0x62, 0x62));
    painter.setBrush(kStateColors[State]);
    painter.drawRect(2, 2, 11, 11);
    return QIcon(pixmap);
}

QDate dateOf(TDateTime Value)
{
    const DateParts parts = DecodeDate(Value);
    return QDate(parts.year, parts.month, parts.day);
}

QTime timeOf(TDateTime Value)
{
    const TimeParts parts = DecodeTime(Value);
    return QTime(parts.hour, parts.minute, parts.second);
}

TDateTime fromDate(const QDate& Date)
{
    return EncodeDate(Date.year(), Date.month(), Date.day());
}

TDateTime fromTime(const QTime& Time)
{
    return EncodeTime(Time.hour(), Time.minute(), Time.second(), 0);
}

bool defaultStateFor(bool AllDay, int State)
{
    return State == (AllDay ? tlsFree : tlsBusy);
}

}  // namespace

void TCalendarEventEditor::SetPresenter(std::function<void(TCalendarEventEditor&)> Presenter)
{
    presenter() = std::move(Presenter);
}

TCalendarEventEditor::TCalendarEventEditor(TSchedulerEditRequest& Request, QWidget* Owner)
    : TWinMagnetForm(Owner), FRequest(Request)
{
    setObjectName(QStringLiteral("TCalendarEventEditor"));
    setModal(true);
    setFixedWidth(667);
    FIsNew = Request.IsNew();
    FValues = FIsNew ? Request.NewEvent->Data() : Request.Event->Data();
    FWholeSeries = FValues.EventType == etPattern;
    buildControls();
    LoadEventData();
    loadSettings();
}

TCalendarEventEditor::~TCalendarEventEditor() = default;

void TCalendarEventEditor::buildControls()
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    teSubject = new QLineEdit(this);
    teSubject->setObjectName(QStringLiteral("teSubject"));
    form->addRow(QStringLiteral("Subject"), teSubject);
    teLocation = new QLineEdit(this);
    teLocation->setObjectName(QStringLiteral("teLocation"));
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(teLocation, 1);
    locationRow->addWidget(new QLabel(QStringLiteral("Show As"), this));
    cbShowTimeAs = new QComboBox(this);
    cbShowTimeAs->setObjectName(QStringLiteral("cbShowTimeAs"));
    for (int state = 0; state < 4; ++state)
        cbShowTimeAs->addItem(stateIcon(state), QLatin1String(kStateCaptions[state]), state);
    locationRow->addWidget(cbShowTimeAs);
    form->addRow(QStringLiteral("Location"), locationRow);

    cbUser = new QToolButton(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setPopupMode(QToolButton::InstantPopup);
    cbUser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cbUser->setMenu(new QMenu(cbUser));
    connect(cbUser->menu(), &QMenu::aboutToShow, this, [this] { fillResourceMenu(); });
    form->addRow(QStringLiteral("Resource"), cbUser);

    const QString timeFormat = !dm || dm->Options.CalUse24HourFormat ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP");
    auto makeDate = [this](const char* name) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("ddd yyyy-MM-dd"));
        return edit;
    };
    auto makeTime = [this, &timeFormat](const char* name) {
        auto* edit = new QTimeEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(timeFormat);
        return edit;
    };
    deStart = makeDate("deStart");
    teStart = makeTime("teStart");
    deEnd = makeDate("deEnd");
    teEnd = makeTime("teEnd");
    cbAllDayEvent = new QCheckBox(QStringLiteral("All day event"), this);
    cbAllDayEvent->setObjectName(QStringLiteral("cbAllDayEvent"));
    // The time panel; a series shows its pattern's description instead.
    pnlTimes = new QWidget(this);
    pnlTimes->setObjectName(QStringLiteral("pnlTimes"));
    auto* times = new QFormLayout(pnlTimes);
    times->setContentsMargins(0, 0, 0, 0);
    for (QWidget* edit : std::initializer_list<QWidget*>{deStart, teStart, deEnd, teEnd, cbAllDayEvent})
        edit->setParent(pnlTimes);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(deStart);
    startRow->addWidget(teStart);
    startRow->addWidget(cbAllDayEvent);
    startRow->addStretch();
    times->addRow(QStringLiteral("Start"), startRow);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(deEnd);
    endRow->addWidget(teEnd);
    endRow->addStretch();
    times->addRow(QStringLiteral("End"), endRow);
    form->addRow(pnlTimes);
    lbRecurrence = new QLabel(this);
    lbRecurrence->setObjectName(QStringLiteral("lbRecurrence"));
    lbRecurrence->setWordWrap(true);
    form->addRow(lbRecurrence);

    auto* reminderGroup = new QGroupBox(QStringLiteral(" &Reminder "), this);
    reminderGroup->setObjectName(QStringLiteral("gbReminder"));
    auto* reminderRow = new QHBoxLayout(reminderGroup);
    cbReminder = new QCheckBox(QStringLiteral("Reminder:"), reminderGroup);
    cbReminder->setObjectName(QStringLiteral("cbReminder"));
    cbReminderMinutesBeforeStart = new QComboBox(reminderGroup);
    cbReminderMinutesBeforeStart->setObjectName(QStringLiteral("cbReminderMinutesBeforeStart"));
    cbReminderMinutesBeforeStart->setEditable(true);
    cbReminderMinutesBeforeStart->setInsertPolicy(QComboBox::NoInsert);
    for (int minutes : StandardReminderLeads())
        cbReminderMinutesBeforeStart->addItem(ReminderMinutesText(minutes), minutes);
    reminderRow->addWidget(cbReminder);
    reminderRow->addWidget(cbReminderMinutesBeforeStart);
    reminderRow->addStretch();
    column->addWidget(reminderGroup);

    NotesEditor = new TvelmRichViewEdit(this);
    NotesEditor->setObjectName(QStringLiteral("NotesEditor"));
    NotesEditor->setMinimumHeight(160);
    column->addWidget(NotesEditor, 1);
    FNotes = std::make_unique<TRichDocumentStore>(
        *NotesEditor, [this] { return FNotesModified; }, [this](bool Value) { FNotesModified = Value; });
    NotesEditor->onChange = [this] {
        if (FLoading)
            return;
        FNotesModified = true;
        changed();
    };

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnEditRecurrence = new QPushButton(QStringLiteral("&Edit Recurrence"), this);
    btnEditRecurrence->setObjectName(QStringLiteral("btnEditRecurrence"));
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnEditRecurrence);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnEditRecurrence, &QPushButton::clicked, this, [this] { EditRecurrence(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(teSubject, &QLineEdit::textChanged, this, [this] {
        UpdateCaption();
        changed();
    });
    connect(teLocation, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(cbShowTimeAs, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(deStart, &QDateEdit::dateChanged, this, [this] { startDateChanged(); });
    connect(teStart, &QTimeEdit::timeChanged, this, [this] { changed(); });
    connect(deEnd, &QDateEdit::dateChanged, this, [this] { changed(); });
    connect(teEnd, &QTimeEdit::timeChanged, this, [this] { changed(); });
    connect(cbAllDayEvent, &QCheckBox::toggled, this, [this](bool On) { allDayToggled(On); });
    connect(cbReminder, &QCheckBox::toggled, this, [this](bool On) {
        cbReminderMinutesBeforeStart->setEnabled(On);
        changed();
    });
    connect(cbReminderMinutesBeforeStart, &QComboBox::currentTextChanged, this, [this] { changed(); });
    connect(cbReminderMinutesBeforeStart->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!FLoading && cbReminder->isChecked())
            ValidateReminderLead();
    });
}

// ---- Loading and posting.

void TCalendarEventEditor::setResource(const QString& ResourceID)
{
    const Tdm::TdvResData* data = dm ? dm->FindResourceData(ResourceID) : nullptr;
    cbUser->setProperty("ResourceID", data ? ResourceID : QString());
    cbUser->setToolTip(data ? ResourceID : QString());
    cbUser->setText(data ? data->Caption : QStringLiteral("Choose Resource"));
    cbUser->setIcon(data && dm && dm->ImageListUsers && data->ImageIndex >= 0 ? dm->ImageListUsers->Icon(data->ImageIndex) : QIcon());
}

void TCalendarEventEditor::fillResourceMenu()
{
    QMenu* menu = cbUser->menu();
    menu->clear();
    if (!dm)
        return;
    const QString current = cbUser->property("ResourceID").toString();
    for (const Tdm::TdvResData& data : dm->CalendarResources) {
        QAction* item = menu->addAction(data.Caption);
        item->setToolTip(data.ResourceID);
        if (dm->ImageListUsers && data.ImageIndex >= 0)
            item->setIcon(dm->ImageListUsers->Icon(data.ImageIndex));
        if (data.ResourceID == current) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        const QString id = data.ResourceID;
        connect(item, &QAction::triggered, this, [this, id] {
            setResource(id);
            changed();
        });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cancel"));
}

void TCalendarEventEditor::setTimes(TDateTime Start, TDateTime Finish, bool AllDay)
{
    deStart->setDate(dateOf(Start));
    teStart->setTime(timeOf(Start));
    deEnd->setDate(dateOf(AllDay ? Finish - 1 : Finish));
    teEnd->setTime(timeOf(Finish));
    cbAllDayEvent->setChecked(AllDay);
    FLastAllDay = AllDay;
    FDurationDays = deStart->date().daysTo(deEnd->date());
}

void TCalendarEventEditor::LoadEventData()
{
    FLoading = true;
    teSubject->setText(FValues.Caption);
    teLocation->setText(FValues.Location);
    QString resource = FValues.ResourceID;
    if (resource.isEmpty() && dm)
        resource = dm->CurrentUser.ResourceID;
    if (resource.isEmpty() && FRequest.Storage && FRequest.Storage->Resources().Count() > 0)
        resource = FRequest.Storage->Resources().Item(0).ResourceID;
    setResource(resource);
    setTimes(FValues.Start, FValues.Finish, FValues.AllDay());
    cbShowTimeAs->setCurrentIndex(std::clamp(FValues.State, 0, 3));
    cbReminder->setChecked(FValues.Reminder());
    cbReminderMinutesBeforeStart->setCurrentText(ReminderMinutesText(FValues.ReminderMinutesBeforeStart));
    cbReminderMinutesBeforeStart->setEnabled(FValues.Reminder());
    // The notes: the stored XML form, else plain text; neither marks them changed.
    const QString& message = FValues.Message;
    if (message.startsWith(QLatin1String("<?xml"))) {
        FNotes->LoadFromXMLStringClean(message.toStdString());
    } else if (!message.isEmpty()) {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        for (QChar c : message) {
            bytes.push_back(static_cast<uint8_t>(c.unicode() & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c.unicode() >> 8));
        }
        TMemoryStream stream(std::move(bytes));
        FNotes->LoadFromStream(&stream);
    } else {
        FNotes->Reset();
    }
    FNotesModified = false;
    updateLayout();
    UpdateCaption();
    btnDelete->setEnabled(!FIsNew && FRequest.AllowDelete);
    FLoading = false;
    FModified = false;
}

TDateTime TCalendarEventEditor::startValue() const
{
    return fromDate(deStart->date()) + (cbAllDayEvent->isChecked() ? 0 : fromTime(teStart->time()));
}

TDateTime TCalendarEventEditor::endValue() const
{
    return cbAllDayEvent->isChecked() ? fromDate(deEnd->date()) + 1 : fromDate(deEnd->date()) + fromTime(teEnd->time());
}

void TCalendarEventEditor::PostEventData(TSchedulerEventData& Values)
{
    Values.Caption = teSubject->text();
    Values.Location = teLocation->text();
    // A series' times are its pattern's, set by the recurrence dialog.
    if (!FWholeSeries) {
        Values.Finish = endValue();
        Values.SetAllDay(cbAllDayEvent->isChecked());
    }
    Values.State = cbShowTimeAs->currentData().toInt();
    Values.Extension.ItemKind = ekAppointment;
    if (FNotesModified) {
        QString xml;
        FNotes->SaveToXMLString(xml);
        Values.Message = xml;
    }
    Values.ResourceID = cbUser->property("ResourceID").toString();
    Values.SetReminder(cbReminder->isChecked());
    if (const std::optional<int> minutes = ReminderMinutesFromText(cbReminderMinutesBeforeStart->currentText()))
        Values.ReminderMinutesBeforeStart = *minutes;
    // A new start or lead moves the reminder date with them; an untouched
    // event keeps the one it has (a snoozed reminder stays snoozed).
    const TDateTime start = FWholeSeries ? FValues.Start : startValue();
    if (start != FValues.Start || Values.ReminderMinutesBeforeStart != FValues.ReminderMinutesBeforeStart || FIsNew)
        Values.SetStart(start);
    else
        Values.Start = start;
}

void TCalendarEventEditor::UpdateCaption()
{
    const QString subject = teSubject->text();
    setWindowTitle(QStringLiteral("Event - ") + (subject.isEmpty() ? QStringLiteral("Untitled") : subject));
}

bool TCalendarEventEditor::ValidateTimes()
{
    if (endValue() >= startValue())
        return true;
    DynaMessOK(mkWarning, QStringLiteral("The end date you entered occurs before the start date."));
    deEnd->setFocus();
    return false;
}

bool TCalendarEventEditor::ValidateReminderLead()
{
    const std::optional<int> minutes = ReminderMinutesFromText(cbReminderMinutesBeforeStart->currentText());
    if (!minutes) {
        DynaMessOK(mkError, QStringLiteral("You must enter a valid number."));
        cbReminderMinutesBeforeStart->setFocus();
        return false;
    }
    const bool loading = FLoading;
    FLoading = true;
    cbReminderMinutesBeforeStart->setCurrentText(ReminderMinutesText(*minutes));
    FLoading = loading;
    return true;
}

// ---- Changes.

void TCalendarEventEditor::changed()
{
    if (!FLoading)
        FModified = true;
}

void TCalendarEventEditor::startDateChanged()
{
    if (FLoading)
        return;
    FLoading = true;
    deEnd->setDate(deStart->date().addDays(static_cast<qint64>(FDurationDays)));
    FLoading = false;
    FDurationDays = deStart->date().daysTo(deEnd->date());
    changed();
}

void TCalendarEventEditor::allDayToggled(bool On)
{
    if (FLoading)
        return;
    if (defaultStateFor(FLastAllDay, cbShowTimeAs->currentData().toInt()))
        cbShowTimeAs->setCurrentIndex(On ? tlsFree : tlsBusy);
    FLastAllDay = On;
    updateLayout();
    changed();
}

void TCalendarEventEditor::updateLayout()
{
    teStart->setVisible(!cbAllDayEvent->isChecked());
    teEnd->setVisible(!cbAllDayEvent->isChecked());
    pnlTimes->setVisible(!FWholeSeries);
    lbRecurrence->setVisible(FWholeSeries);
    if (!FWholeSeries)
        return;
    const auto clock = [](TDateTime Value) {
        const TimeParts t = DecodeTime(Value);
        return QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
    };
    QString text = QStringLiteral("Recurrence: occurs ") + RecurrencePatternText(FValues.Recurrence);
    text += FValues.AllDay() ? QStringLiteral(" for the whole day")
                             : QStringLiteral(" from ") + clock(FValues.Start) + QStringLiteral(" to ") + clock(FValues.Finish);
    lbRecurrence->setText(text);
}

void TCalendarEventEditor::EditRecurrence()
{
    TSchedulerStorage* storage = FRequest.Storage;
    if (!storage)
        return;
    // An occurrence edited alone hands the recurrence to its series.
    if (!FIsNew && FRequest.Event && !FWholeSeries) {
        if (TSchedulerEvent* pattern = SeriesPatternOf(*storage, *FRequest.Event)) {
            FRequest.Event = pattern;
            const TSchedulerEventData series = pattern->Data();
            FValues.Recurrence = series.Recurrence;
            FValues.EventType = series.EventType;
            FValues.Start = series.Start;
            FValues.Finish = series.Finish;
            FValues.ParentID = series.ParentID;
            FValues.RecurrenceIndex = series.RecurrenceIndex;
            FValues.ReminderDate = series.ReminderDate;
            FValues.Extension = series.Extension;
            FValues.SetAllDay(series.AllDay());
            FWholeSeries = true;
        }
    }
    TSchedulerEventData values = FValues;
    if (!FWholeSeries) {
        values.Start = startValue();
        values.Finish = endValue();
        values.SetAllDay(cbAllDayEvent->isChecked());
    }
    TRecurrenceDialog dialog(values, storage->StartOfWeek(), this);
    const TRecurrenceDialogResult result = dialog.Run();
    dialog.Apply(values);
    if (result == TRecurrenceDialogResult::Cancelled) {
        updateLayout();
        return;
    }
    FValues.Recurrence = values.Recurrence;
    FValues.EventType = values.EventType;
    FValues.ParentID = values.ParentID;
    FValues.RecurrenceIndex = values.RecurrenceIndex;
    FValues.Start = values.Start;
    FValues.Finish = values.Finish;
    FValues.SetAllDay(values.AllDay());
    FWholeSeries = values.EventType == etPattern;
    const bool loading = FLoading;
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
    if (dm && dm->FindResourceData(cbUser->property("ResourceID").toString()))
        return true;
    DynaMessOK(mkError, Message);
    return false;
}

bool TCalendarEventEditor::saveEvent()
{
    if (cbReminder->isChecked() && !ValidateReminderLead())
        return false;
    if (!ValidateTimes())
        return false;
    TSchedulerEventData values = FValues;
    PostEventData(values);
    TSchedulerStorage* storage = FRequest.Storage;
    storage->BeginUpdate();
    if (FIsNew) {
        if (values.EventType == etPattern)
            storage->StartSeriesReminder(values);
        FRequest.NewEvent->NewData() = values;
        FRequest.Posted = storage->PostEvent(std::move(FRequest.NewEvent));
        FSavedItemId = FRequest.Posted ? FRequest.Posted->ItemId() : -1;
    } else if (!storage->ModifyEvent(FRequest.Event, values)) {
        // A series change the user called off keeps the editor open.
        storage->EndUpdate();
        return false;
    }
    storage->EndUpdate();
    FResult = TSchedulerEditResult::Saved;
    FModified = false;
    return true;
}

void TCalendarEventEditor::Save()
{
    if (!resourceAccepted(QStringLiteral("You must choose a Calendar Resource to assign this appointment to. If you "
                                         "don't have a Resource, then please add one in the Resources Section.")))
        return;
    if (!saveEvent())
        return;
    saveSettings();
    done(QDialog::Accepted);
}

void TCalendarEventEditor::Delete()
{
    if (FIsNew || !FRequest.AllowDelete)
        return;
    const int answer = DynaMessThreeButtons(mkConfirmation, QStringLiteral("Delete this appointment?"), {},
                                            QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete"),
                                            QStringLiteral("&Cancel"));
    if (answer != 6)
        return;
    FResult = TSchedulerEditResult::Deleted;
    saveSettings();
    done(QDialog::Rejected);
}

void TCalendarEventEditor::Cancel()
{
    if (FModified || FNotesModified) {
        const int answer = DynaMessThreeButtons(
            mkConfirmation, QStringLiteral("This appointment has changed. Do you want to save the changes?"), {},
            QStringLiteral("&Save Changes"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
        if (answer == 2)
            return;
        if (answer == 6) {
            if (!resourceAccepted(QStringLiteral("You must choose a Resource to assign this appointment to.")) || !saveEvent())
                return;
        }
    }
    saveSettings();
    done(QDialog::Rejected);
}

void TCalendarEventEditor::reject()
{
    Cancel();
}

// ---- Showing and settings.

void TCalendarEventEditor::setInitialFocus()
{
    if (FIsNew && teSubject->isEnabled())
        teSubject->setFocus();
    else if (NotesEditor->isEnabled())
        NotesEditor->setFocus();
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
    if (!registry.OpenKey(QLatin1String(kEditorSection), false) || !registry.KeyExists(QLatin1String(kEditorSection)))
        return;
    QRect place = geometry();
    if (registry.ValueExists(QStringLiteral("Left")))
        place.moveLeft(registry.ReadInteger(QStringLiteral("Left")));
    if (registry.ValueExists(QStringLiteral("Top")))
        place.moveTop(registry.ReadInteger(QStringLiteral("Top")));
    if (registry.ValueExists(QStringLiteral("Height")))
        place.setHeight(std::max(200, registry.ReadInteger(QStringLiteral("Height"))));
    setGeometry(place);
}

void TCalendarEventEditor::saveSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QLatin1String(kEditorSection), true))
            return;
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.WriteInteger(QStringLiteral("Height"), height());
    } catch (const std::exception& error) {
        qWarning("The appointment editor's settings were not saved: %s", error.what());
    }
}

TSchedulerEditResult TCalendarEventEditor::Run()
{
    // First activation: an event made as recurring asks for its pattern at once.
    const bool askPattern = FIsNew && FValues.EventType == etPattern;
    const auto firstActivation = [this] {
        EditRecurrence();
        if (!FWholeSeries)
            FValues.EventType = etNone;
    };
    if (presenter()) {
        show();
        if (askPattern)
            firstActivation();
        presenter()(*this);
        if (isVisible())
            hide();
    } else {
        if (askPattern)
            QTimer::singleShot(0, this, firstActivation);
        exec();
    }
    return FResult;
}

TSchedulerEditResult RunCalendarEventEditor(TSchedulerEditRequest& Request)
{
    if (!Request.IsNew() && Request.Storage && Request.Event) {
        switch (AskOccurrenceOrSeries(*Request.Storage, *Request.Event)) {
        case TSeriesChoice::Cancel:
            return TSchedulerEditResult::Cancelled;
        case TSeriesChoice::Series:
            Request.Event = SeriesPatternOf(*Request.Storage, *Request.Event);
            break;
        case TSeriesChoice::Occurrence:
            break;
        }
    }
    TCalendarEventEditor editor(Request);
    return editor.Run();
}
