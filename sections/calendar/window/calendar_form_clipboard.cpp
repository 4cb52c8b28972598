// The calendar window's cut, copy and paste of appointments and its
// "Calendar Search" bar with "Find First" and "Find Next" (see
// calendar_form.h). The clipboard form is the scheduler's
// (scheduler_clipboard.h); the search rules are calendar_find.h's. Cutting
// needs "Edit Appointments" and pasting "Add Appointments"; copying needs no
// right. Without its right a command runs without effect.
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/window/calendar_commands.h"
#include "sections/calendar/window/calendar_find.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>

#include <cmath>

namespace {

// Enter in the search text runs "Find First".
class TFindOnEnter : public QObject {
public:
    TFindOnEnter(QObject* Parent, QAction* Find) : QObject(Parent), FFind(Find) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (FFind->isEnabled())
                    FFind->trigger();
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QAction* FFind;
};

// Cut, copy and paste keys pressed in the scheduler run the window's commands.
class TEditKeys : public QObject {
public:
    TEditKeys(QObject* Parent, std::vector<std::pair<QKeySequence::StandardKey, QAction*>> Keys)
        : QObject(Parent), FKeys(std::move(Keys))
    {
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const bool press = Event->type() == QEvent::KeyPress;
        if (press || Event->type() == QEvent::ShortcutOverride)
            for (const auto& [key, action] : FKeys)
                if (static_cast<QKeyEvent*>(Event)->matches(key)) {
                    // The scheduler claims the key from the window's shortcuts.
                    Event->accept();
                    if (press && action->isEnabled())
                        action->trigger();
                    return true;
                }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::vector<std::pair<QKeySequence::StandardKey, QAction*>> FKeys;
};

// The selected events that are appointments: the commands work on those alone.
std::vector<TSchedulerEvent*> selectedAppointments(const TSchedulerControl& Control)
{
    std::vector<TSchedulerEvent*> events;
    for (TSchedulerEvent* event : Control.SelectedEvents())
        if (event->ItemKind() == ckAppointment)
            events.push_back(event);
    return events;
}

}  // namespace

void TCalendarForm::makeEditCommands()
{
    actCutAppointment = makeAction("actCutAppointment", QStringLiteral("Cut Appointment"));
    actCopyAppointment = makeAction("actCopyAppointment", QStringLiteral("Copy Appointment"));
    actPasteAppointment = makeAction("actPasteAppointment", QStringLiteral("Paste Appointment"));
    actFindFirst = makeAction("actFindFirst", QStringLiteral("Find First"), QKeySequence(QStringLiteral("Ctrl+F3")));
    actFindNext = makeAction("actFindNext", QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3));
    actFindFirst->setProperty("Tag", 0);
    actFindNext->setProperty("Tag", 1);
    // Kept without a command of their own.
    actFirstAppointment = makeAction("actFirstAppointment", QStringLiteral("First Appointment"));
    actLastAppointment = makeAction("actLastAppointment", QStringLiteral("Last Appointment"));
    actFirstAppointment->setVisible(false);
    actLastAppointment->setVisible(false);
    // The usual keys while the scheduler has the focus.
    cxScheduler1->installEventFilter(new TEditKeys(
        this, {{QKeySequence::Cut, actCutAppointment}, {QKeySequence::Copy, actCopyAppointment}, {QKeySequence::Paste, actPasteAppointment}}));

    connect(actCutAppointment, &QAction::triggered, this, [this] {
        if (rights().Edit)
            cxScheduler1->CutEvents(selectedAppointments(*cxScheduler1));
        UpdateCalendarActions();
    });
    connect(actCopyAppointment, &QAction::triggered, this, [this] {
        cxScheduler1->CopyEvents(selectedAppointments(*cxScheduler1));
        UpdateCalendarActions();
    });
    connect(actPasteAppointment, &QAction::triggered, this, [this] {
        if (rights().Add && dm && dm->Connected())
            cxScheduler1->PasteEvents();
        UpdateCalendarActions();
    });
    // A pasted event is a new appointment; anything else on the clipboard is left.
    cxScheduler1->OnPasteEvent = [](TSchedulerEventData& Values) { return Values.Extension.ItemKind == ckAppointment; };
    connect(actFindFirst, &QAction::triggered, this, [this] { FindAppointmentExecute(0); });
    connect(actFindNext, &QAction::triggered, this, [this] { FindAppointmentExecute(1); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateEditCommands(); });
    // The commands follow the event selection as it changes.
    cxScheduler1->OnEventSelectionChanged = [this, before = cxScheduler1->OnEventSelectionChanged] {
        if (before)
            before();
        if (actCutAppointment)
            UpdateEditCommands();
    };

    // The search bar, in the bottom dock.
    tbQuickSearch = new QToolBar(QStringLiteral("Calendar Search"), this);
    tbQuickSearch->setObjectName(QStringLiteral("tbQuickSearch"));
    tbQuickSearch->setProperty("Tag", 1);
    tbQuickSearch->setAllowedAreas(Qt::AllToolBarAreas);
    auto* label = new QLabel(QStringLiteral("&Search"), tbQuickSearch);
    tbQuickSearch->addWidget(label);
    cbAppSearchField = new QComboBox(tbQuickSearch);
    cbAppSearchField->setObjectName(QStringLiteral("cbAppSearchField"));
    cbAppSearchField->addItems({QStringLiteral("Subject"), QStringLiteral("Comments")});
    cbAppSearchField->setCurrentIndex(std::clamp(Kept.SearchField, 0, 1));
    tbQuickSearch->addWidget(cbAppSearchField);
    cbAppSearchOperator = new QComboBox(tbQuickSearch);
    cbAppSearchOperator->setObjectName(QStringLiteral("cbAppSearchOperator"));
    cbAppSearchOperator->addItems({QStringLiteral("Starts with"), QStringLiteral("Contains"), QStringLiteral("Ends with")});
    cbAppSearchOperator->setCurrentIndex(std::clamp(Kept.SearchOperator, 0, 2));
    tbQuickSearch->addWidget(cbAppSearchOperator);
    cbAppFieldsSearchTerm = new QLineEdit(tbQuickSearch);
    cbAppFieldsSearchTerm->setObjectName(QStringLiteral("cbAppFieldsSearchTerm"));
    cbAppFieldsSearchTerm->setMinimumWidth(140);
    cbAppFieldsSearchTerm->setText(Kept.SearchTerm);
    cbAppFieldsSearchTerm->installEventFilter(new TFindOnEnter(this, actFindFirst));
    label->setBuddy(cbAppFieldsSearchTerm);
    tbQuickSearch->addWidget(cbAppFieldsSearchTerm);
    tbQuickSearch->addActions({actFindFirst, actFindNext});
    connect(cbAppSearchField, &QComboBox::currentIndexChanged, this, [this](int Index) { Kept.SearchField = Index; });
    connect(cbAppSearchOperator, &QComboBox::currentIndexChanged, this, [this](int Index) { Kept.SearchOperator = Index; });
    connect(cbAppFieldsSearchTerm, &QLineEdit::textChanged, this, [this](const QString& Text) {
        Kept.SearchTerm = Text;
        UpdateEditCommands();
    });
    if (MainWindow())
        MainWindow()->addToolBar(Qt::BottomToolBarArea, tbQuickSearch);
    TvelmRegistry registry(MainSettingsFile());
    RestoreToolbarPlace(registry, tbQuickSearch);
    if (FAppToolbar)
        FAppToolbar->addActions({actCutAppointment, actCopyAppointment, actPasteAppointment});
}

void TCalendarForm::UpdateEditCommands()
{
    const bool selected = !cxScheduler1->SelectedEvents().empty();
    actCutAppointment->setEnabled(selected);
    actCopyAppointment->setEnabled(selected);
    actPasteAppointment->setEnabled(TSchedulerControl::CanPaste());
    const bool term = cbAppFieldsSearchTerm && !cbAppFieldsSearchTerm->text().isEmpty();
    actFindFirst->setEnabled(term);
    actFindNext->setEnabled(term);
}

bool TCalendarForm::FindAppointmentExecute(int Tag)
{
    TSchedulerStorage* storage = cxScheduler1->Storage();
    const QString term = cbAppFieldsSearchTerm ? cbAppFieldsSearchTerm->text() : QString();
    if (!dm || !dm->Connected() || !storage || term.isEmpty())
        return false;
    const TFindRange range =
        AppFindRange(Tag == 1, DateNavigator->FirstDate(), DateNavigator->LastDate(), cxScheduler1->FirstSelectedDay());
    // The search covers what the view shows of the range, overlays too.
    storage->EnsureRange(range.From, range.To, true);
    // Only events that start in the range: one begun before it is behind
    // the search already (so "Find Next" never stands still on it).
    std::vector<TSchedulerEvent*> events;
    std::vector<TFindCandidate> candidates;
    for (TSchedulerEvent* event : storage->EventsBetween(range.From, range.To)) {
        if (event->Start() < range.From - 1e-9)
            continue;
        events.push_back(event);
        candidates.push_back({event->Caption(), event->Data().Message, event->Start()});
    }
    const auto found = FindAppointment(candidates, static_cast<TAppSearchField>(cbAppSearchField->currentIndex()), term,
                                       static_cast<TAppSearchOperator>(cbAppSearchOperator->currentIndex()));
    if (!found) {
        DynaMessOK(mkInformation, QLatin1String(kNoMatchMessage));
        return false;
    }
    // The found day alone, and the match among the events shown on it.
    const TSchedulerEvent* match = events[*found];
    const TDateTime day = std::floor(match->Start());
    const int id = match->ItemId(), kind = match->ItemKind();
    cxScheduler1->ClearEventSelection();
    cxScheduler1->ShowDays(day, 1);
    if (dm)
        dm->CalendarDate = day;
    LocateItem(day, id, kind);
    UpdateCalendarActions();
    return true;
}
