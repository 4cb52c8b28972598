// The quick-search bars' shared widgets (see quick_search_bar.h).
#include "sections/finance/frame/quick_search_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// Builds the parts the quick-search bars share: a button that opens a menu of choices, and a
// filter that offers search keys to a callback. The caller fills the menu returned through Menu.
// The menu belongs to the button and the button to the bar, so Qt deletes them together.
// TQuickSearchKeys takes effect once installed as an event filter on a widget.
QToolButton* AddQuickSearchChooser(QToolBar* Bar, const char* Name, const QString& Hint, QMenu*& Menu,
                                   bool ReadsAsLink)
{
    auto* button = new QToolButton(Bar);
    button->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty())
        button->setToolTip(Hint);
    button->setPopupMode(QToolButton::InstantPopup);
    // Its caption is the choice made: a picture goes beside it, never instead.
    button->setProperty("ShowsChoice", true);
    if (ReadsAsLink) {
        button->setAutoRaise(true);
        QFont font = button->font();
        font.setUnderline(true);
        button->setFont(font);
    }
    Menu = new QMenu(button);
    button->setMenu(Menu);
    Bar->addWidget(button);
    return button;
}

TQuickSearchKeys::TQuickSearchKeys(QObject* Parent, std::function<bool(int Key)> OnKey)
    : QObject(Parent), FOnKey(std::move(OnKey))
{
}

bool TQuickSearchKeys::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress && FOnKey) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // Returning true stops the key press from reaching the widget. When the callback answers
        // false, the key continues on its normal way, so Down can still move a cursor.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3 || key == Qt::Key_Down) && FOnKey(key))
            return true;
    }
    return QObject::eventFilter(Watched, Event);
}
