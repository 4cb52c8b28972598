// The keyboard of every window beside what each form does itself: the Tab
// chain as a user walks it, a date field as one Tab stop (its day, month and
// year are reached with the arrow keys, not with Tab), and an empty date
// field whose calendar opens on today's month instead of the zero date.
// TWinMagnetForm installs the application-wide filter with its first form.
#pragma once

#include <QList>

#include <initializer_list>

class QWidget;

// Installs the filter on the application once; later calls do nothing.
void InstallDialogKeys();

// Whether Widget is a stop of its window's Tab chain: it takes focus by Tab,
// is shown and enabled, and lends its focus to no other widget.
bool IsTabStop(const QWidget& Widget);
// The Tab stops of Window in the order Tab walks them, from its first.
QList<QWidget*> TabStops(QWidget& Window);

// Puts the widgets into the Tab chain one after the other, in the order
// given (null entries left out); the rest of the chain keeps its order.
void SetTabChain(std::initializer_list<QWidget*> Widgets);
