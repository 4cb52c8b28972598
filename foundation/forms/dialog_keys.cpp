// The application-wide keys of dialog_keys.h.
#include "foundation/forms/dialog_keys.h"

#include "base/datetime/datetime.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPointer>

namespace {

// The date field a Tab press in Target belongs to (its own line edit is the
// focused widget), or null.
QDateTimeEdit* dateFieldOf(QObject* Target)
{
    for (QObject* object = Target; object; object = object->parent()) {
        if (auto* field = qobject_cast<QDateTimeEdit*>(object))
            return field;
        // The climb ends at a window, so a key pressed inside a field's calendar popup finds no
        // field here and keeps its usual meaning.
        if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow())
            return nullptr;
    }
    return nullptr;
}

QWidget* nextStop(QWidget& From, bool Forward)
{
    QWidget* window = From.window();
    QList<QWidget*> stops = TabStops(*window);
    if (stops.isEmpty())
        return nullptr;
    QWidget* from = &From;
    // A widget that lends its focus is never a stop itself, so the search starts from the end of
    // the proxy chain and then climbs to the nearest ancestor that is one.
    while (from->focusProxy())
        from = from->focusProxy();
    while (from && !stops.contains(from) && from != window)
        from = from->parentWidget();
    const qsizetype at = stops.indexOf(from);
    // Reached when the climb ended at the window or ran out of parents; the first stop is then
    // taken in both directions.
    if (at < 0)
        return stops.first();
    const qsizetype count = stops.size();
    // Adding count - 1 steps back without a negative index: with 4 stops, going back from 0 gives
    // 3 % 4 = 3, and going forward from 3 gives 4 % 4 = 0.
    return stops[(at + (Forward ? 1 : count - 1)) % count];
}

class TDialogKeysFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress)
            return tabOutOfDateField(Watched, static_cast<QKeyEvent*>(Event));
        if (Event->type() == QEvent::Show)
            openEmptyDateOnToday(Watched);
        return false;
    }

private:
    static bool tabOutOfDateField(QObject* Watched, QKeyEvent* Key)
    {
        if (Key->key() != Qt::Key_Tab && Key->key() != Qt::Key_Backtab)
            return false;
        if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        QDateTimeEdit* field = dateFieldOf(Watched);
        if (!field || field->calendarWidget() == Watched)
            return false;
        // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go backward.
        const bool forward = Key->key() == Qt::Key_Tab && !(Key->modifiers() & Qt::ShiftModifier);
        auto* focused = qobject_cast<QWidget*>(Watched);
        if (QWidget* next = nextStop(focused ? *focused : *field, forward)) {
            // The reason matters to the receiver: a line edit, for one, selects its text when
            // focus comes by Tab.
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // True swallows the key, so the field does not also move to its next section.
            return true;
        }
        return false;
    }

    // The calendar popup of an empty date field (its value the minimum, the
    // form of "no date") shows today's month.
    static void openEmptyDateOnToday(QObject* Watched)
    {
        auto* popup = qobject_cast<QWidget*>(Watched);
        if (!popup || popup->windowType() != Qt::Popup)
            return;
        auto* field = qobject_cast<QDateTimeEdit*>(popup->parentWidget());
        if (!field || !field->calendarPopup() || field->date() > field->minimumDate())
            return;
        // After the show: the field puts its own date into the calendar as
        // the popup opens.
        QPointer<QCalendarWidget> calendar = field->calendarWidget();
        // The queued call can run after the popup's field is gone, hence the guarded pointer and
        // qApp as the context.
        QMetaObject::invokeMethod(
            qApp,
            [calendar] {
                if (!calendar)
                    return;
                // The program's clock, which tests set, says what today is.
                const QDate today = QDate(1899, 12, 30).addDays(qint64(Today()));
                // Turns the page only; no date is selected, so the field stays empty.
                calendar->setCurrentPage(today.year(), today.month());
            },
            Qt::QueuedConnection);
    }
};

} // namespace

void InstallDialogKeys()
{
    static bool installed = false;
    // Without an application the flag stays false, so a later call can still install the filter.
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new TDialogKeysFilter(qApp));
}

bool IsTabStop(const QWidget& Widget)
{
    // isVisible() also needs shown ancestors, so TabStops is empty for a window not yet shown.
    return (Widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && Widget.isEnabled() && Widget.isVisible() &&
           !Widget.focusProxy() && !Widget.isWindow();
}

QList<QWidget*> TabStops(QWidget& Window)
{
    QList<QWidget*> stops;
    QWidget* widget = &Window;
    // The focus chain is a ring, so the walk is over when it comes back to Window.
    while ((widget = widget->nextInFocusChain()) != &Window && widget) {
        if (widget->window() == &Window && IsTabStop(*widget) && !stops.contains(widget))
            stops << widget;
    }
    return stops;
}

void SetTabChain(std::initializer_list<QWidget*> Widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : Widgets) {
        if (!widget)
            continue;
        // A null entry leaves previous as it was: {a, null, c} links a directly to c.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
