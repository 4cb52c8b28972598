// The driver's "pictures" command (see drive.h): what a user sees as
// pictures in the shown window, each traced back to the program picture it
// came from, so a check can tell a themed icon from a drawing, a picture the
// role map leaves unused, or a button with no picture at all.
//
//   pictures [all] [WINDOW]
//     PICTURE <place> "<text>" <source> <resource> <picture> | <role>
//       place    toolbar:NAME/ACTION, menu:TITLE, tree:NAME, header:NAME or minibar
//       source   theme, composed, drawn or unused (a program picture, by its
//                role map), desktop (an icon the desktop theme gave by
//                name), other (a picture of the user's content: a page's
//                icon, a contact's photo), empty (a toolbar button without
//                a picture, or one that shows its caption alone)
//     PICTURES window=NAME total=N theme=N composed=N drawn=N unused=N desktop=N other=N empty=N
//   Trees and lists show their first 60 rows (expanded ones included);
//   "all" lists every row. WINDOW names a shown top-level window by its
//   object name ("SettingsForm", "FormProgress") or class, or "minibar";
//   pictures a widget paints itself (a header) are listed as header:NAME
//   with the picture's name as their text; without WINDOW the shown window
//   ("screenshot" takes the same).
#include "program/drive/drive.h"

#include "foundation/controls/program_resources.h"
#include "tools/minibar/small_main.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

struct TPictureReport {
    TDriveContext& Context;
    QMap<QString, int> Counts{};
    int Total = 0;
    int RowLimit = 60;

    void add(const QString& Place, const QString& Text, const QString& Source, const TProgramResource* Resource)
    {
        ++Total;
        ++Counts[Source];
        QString caption = Text;
        caption.remove(QLatin1Char('&'));
        caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
        Context.Print(QStringLiteral("PICTURE %1 \"%2\" %3 %4 %5 | %6")
                          .arg(Place, caption, Source,
                               Resource ? QString::fromLatin1(Resource->Name) : QStringLiteral("-"),
                               Resource ? QString::fromUtf8(Resource->Picture) : QStringLiteral("-"),
                               Resource ? QString::fromUtf8(Resource->Role) : QString()));
    }

    void addIcon(const QString& Place, const QString& Text, const QIcon& Icon)
    {
        if (Icon.isNull())
            return add(Place, Text, QStringLiteral("empty"), nullptr);
        if (const TProgramResource* resource = PictureOriginOf(Icon.cacheKey()))
            return add(Place, Text, QString::fromLatin1(resource->Source), resource);
        add(Place, Text, Icon.name().isEmpty() ? QStringLiteral("other") : QStringLiteral("desktop"), nullptr);
    }

    void addMenu(const QString& Place, QMenu* Menu, int Depth)
    {
        if (!Menu || Depth > 4)
            return;
        for (QAction* action : Menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            // A menu entry without a picture is the desktop's rule, not a gap.
            if (!action->icon().isNull())
                addIcon(Place, action->text(), action->icon());
            if (action->menu())
                addMenu(Place + QLatin1Char('/') + QString(action->text()).remove(QLatin1Char('&')), action->menu(),
                        Depth + 1);
        }
    }

    void addRows(const QString& Place, QAbstractItemView* View, const QModelIndex& Parent, int& Rows)
    {
        QAbstractItemModel* model = View->model();
        auto* tree = qobject_cast<QTreeView*>(View);
        for (int row = 0; row < model->rowCount(Parent) && Rows < RowLimit; ++row, ++Rows) {
            for (int column = 0; column < model->columnCount(Parent); ++column) {
                if (tree && tree->isColumnHidden(column))
                    continue;
                const QModelIndex index = model->index(row, column, Parent);
                const QVariant decoration = index.data(Qt::DecorationRole);
                if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
                    addIcon(Place, index.data(Qt::DisplayRole).toString(), decoration.value<QIcon>());
                else if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull())
                    add(Place, index.data(Qt::DisplayRole).toString(), QStringLiteral("other"), nullptr);
            }
            const QModelIndex first = model->index(row, 0, Parent);
            if (tree && tree->isExpanded(first))
                addRows(Place, View, first, Rows);
        }
    }

    void addWindow(QWidget* Window)
    {
        for (QToolBar* toolbar : Window->findChildren<QToolBar*>()) {
            if (!toolbar->isVisible())
                continue;
            for (QAction* action : toolbar->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
                if (!button || !button->isVisible())
                    continue;  // edits and boxes on a toolbar are not pictures
                // A button on a toolbar through a widget action shows its own
                // text and goes by its own name.
                const QString name = action->objectName().isEmpty() ? button->objectName() : action->objectName();
                // A button that shows its caption alone shows no picture,
                // whatever picture it holds.
                addIcon(QStringLiteral("toolbar:%1/%2").arg(toolbar->objectName(), name),
                        action->text().isEmpty() ? button->text() : action->text(),
                        button->toolButtonStyle() == Qt::ToolButtonTextOnly ? QIcon() : button->icon());
            }
        }
        for (QMenuBar* bar : Window->findChildren<QMenuBar*>()) {
            if (!bar->isVisible())
                continue;
            for (QAction* title : bar->actions())
                if (title->menu() && title->isVisible())
                    addMenu(QStringLiteral("menu:") + QString(title->text()).remove(QLatin1Char('&')), title->menu(), 0);
        }
        for (QAbstractItemView* view : Window->findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->model() || qobject_cast<QMenu*>(view->window()))
                continue;
            int rows = 0;
            addRows(QStringLiteral("tree:") + view->objectName(), view, view->rootIndex(), rows);
        }
        // Pictures a widget shows itself (a painted header, a page of the
        // program's own), as it names them.
        QList<QWidget*> showers = Window->findChildren<QWidget*>();
        showers.prepend(Window);
        for (QWidget* shower : showers) {
            if (!shower->isVisible())
                continue;
            for (const TProgramPictureName& picture : MarkedProgramPictures(shower)) {
                const TProgramResource* resource = FindProgramResourceEntry(picture.Type, picture.Name);
                add(QStringLiteral("header:") + shower->objectName(), picture.Name,
                    resource ? QString::fromLatin1(resource->Source) : QStringLiteral("empty"), resource);
            }
        }
        for (QLabel* label : Window->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->pixmap().isNull() || !MarkedProgramPictures(label).isEmpty())
                continue;
            add(QStringLiteral("header:") + label->objectName(), label->text(), QStringLiteral("other"), nullptr);
        }
    }

    void addMiniBar(TSmallMain* Bar)
    {
        for (const minibar::TvFormObj& button : Bar->Bar.Buttons()) {
            if (button.ImageNormal < 0)
                continue;
            const QString name = NumberedResourceName(QStringLiteral("MiniBar_"), button.ImageNormal);
            const TProgramResource* resource = FindProgramResourceEntry(QStringLiteral("PNGICON"), name);
            add(QStringLiteral("minibar"), button.Hint.section(QLatin1Char('|'), 0, 0),
                resource ? QString::fromLatin1(resource->Source) : QStringLiteral("empty"), resource);
        }
    }
};

}  // namespace

ZT_DRIVE_COMMAND(pictures)
{
    QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool all = !words.isEmpty() && words.front() == QLatin1String("all");
    if (all)
        words.removeFirst();
    if (words.size() > 1)
        return Context.Fail(QStringLiteral("pictures takes [all] [WINDOW], not \"%1\"").arg(Argument));
    QWidget* window = nullptr;
    if (words.isEmpty())
        window = DriveShownWindow(Context);
    else if (words.front() == QLatin1String("minibar"))
        window = Context.MainForm();
    else
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (top->objectName() == words.front() ||
                                     QLatin1String(top->metaObject()->className()) == words.front()))
                window = top;
    if (!window)
        return Context.Fail(QStringLiteral("pictures: no window \"%1\" is shown").arg(words.value(0)));
    TPictureReport report{Context};
    if (all)
        report.RowLimit = 1 << 30;
    if (window == Context.MainForm())
        report.addMiniBar(Context.MainForm());
    else
        report.addWindow(window);
    QString line = QStringLiteral("PICTURES window=%1 total=%2").arg(window->objectName()).arg(report.Total);
    for (const char* source : {"theme", "composed", "drawn", "unused", "desktop", "other", "empty"})
        line += QStringLiteral(" %1=%2").arg(QLatin1String(source)).arg(report.Counts.value(QLatin1String(source)));
    Context.Print(line);
}
