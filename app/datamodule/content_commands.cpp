// The content commands' plain rules (see content_commands.h).
#include "app/datamodule/content_commands.h"

#include "platform/richtext/edit/rich_edit.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

QString ReplySubjectFromContent(const QString& Subject)
{
    // The colon is part of the match: "Fwd: re: plans" is kept, but "Reply needed" gets the
    // prefix.
    if (Subject.contains(QLatin1String("Re:"), Qt::CaseInsensitive))
        return Subject;
    return QStringLiteral("Re: ") + Subject;
}

void FillListHeaderMenu(QMenu& Menu, const std::vector<TListHeaderColumn>& Columns,
                        const std::function<void(int Column)>& OnClick)
{
    Menu.clear();
    QMenu* level = &Menu;
    // Counts the check items the current level can still take.
    int room = kHeaderMenuTopItems;
    for (size_t column = 0; column < Columns.size(); ++column) {
        // Tested before a column is added, so a submenu opens only when there is a column to put
        // in it: 19 columns make no "More...", 45 make levels of 19, 20 and 6.
        if (room == 0) {
            level->addSeparator();
            level = level->addMenu(QStringLiteral("More..."));
            room = kHeaderMenuMoreItems;
        }
        const TListHeaderColumn& entry = Columns[column];
        QAction* item = level->addAction(entry.Caption);
        item->setCheckable(true);
        item->setChecked(entry.Visible);
        item->setToolTip(entry.Hint);
        item->setStatusTip(entry.Hint);
        item->setData(int(column));
        const int index = int(column);
        // The handler runs after this function has returned, so it holds copies of OnClick and the
        // index. Menu as the context object ends the connection when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, &Menu, [OnClick, index] {
            // Calling an empty std::function would throw, so a menu without a handler ignores the
            // click.
            if (OnClick)
                OnClick(index);
        });
        --room;
    }
    // Added to Menu and not to level, which may by now be a nested submenu.
    Menu.addSeparator();
    Menu.addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("HeaderMenuCancel"));
}

namespace {

// Null gives false, as qobject_cast passes null through. A combo box counts only while its text
// can be typed.
bool isEditBox(const QWidget* Focus)
{
    return qobject_cast<const QLineEdit*>(Focus) || qobject_cast<const QTextEdit*>(Focus) ||
           qobject_cast<const QPlainTextEdit*>(Focus) || qobject_cast<const QAbstractSpinBox*>(Focus) ||
           (qobject_cast<const QComboBox*>(Focus) && static_cast<const QComboBox*>(Focus)->isEditable());
}

bool insideBrowser(const QWidget* Focus)
{
    // The walk starts at the focused widget itself, so the window counts as well as what it
    // contains.
    for (const QWidget* widget = Focus; widget; widget = widget->parentWidget())
        if (widget->objectName() == QLatin1String("BrowserForm"))
            return true;
    return false;
}

}  // namespace

RichView* FocusedRichView(const QWidget* Focus)
{
    // Finding the view changes nothing of the widget.
    auto* widget = const_cast<QWidget*>(Focus);
    if (auto* view = dynamic_cast<RichView*>(widget))
        return view;
    // The focus can sit on the viewport, whose direct parent is the view; no ancestor further up
    // is tried.
    return widget ? dynamic_cast<RichView*>(widget->parentWidget()) : nullptr;
}

RichEdit* FocusedRichEdit(const QWidget* Focus) { return dynamic_cast<RichEdit*>(FocusedRichView(Focus)); }

bool GenCopyAllowed(const QWidget* Focus) { return Focus != nullptr; }

bool GenPasteAllowed(const QWidget* Focus, bool ClipboardHasText)
{
    if (!Focus)
        return false;
    // Decided before the edit box rule because these take a paste even when the clipboard holds no
    // text.
    if (FocusedRichEdit(Focus) || insideBrowser(Focus))
        return true;
    return isEditBox(Focus) && ClipboardHasText;
}
