// The driver's tasks commands (see drive.h), on the open tasks window:
//   tasks todo SUBJECT        "Add Todo" (Ctrl+Q), SUBJECT typed into the
//                             subject's in-place editor and Return pressed
//   tasks subtodo SUBJECT     "Add Sub-Todo" under the selected row, likewise
//   tasks mark KIND SUBJECT   the row of SUBJECT selected and KIND run: closed
//                             (Ctrl+D), open (Ctrl+O), completed, notstarted,
//                             inprogress, waitingsomeone, waitingsomething,
//                             deferred ("Set Selected Tasks...")
//   tasks select SUBJECT      the row of SUBJECT selected (Ctrl adds to the
//                             selection with "tasks select +SUBJECT")
//   tasks delete SUBJECT      the row selected and "Delete Selected Tasks"
//   tasks tab all|open|completed|closed
//   tasks status NAME on|off  a status item (notstarted, inprogress, ...)
//   tasks due month|week|today|all
//   tasks overdue on|off, tasks nodue on|off, tasks highlight on|off
//   tasks group COLUMN|hierarchy, tasks sort COLUMN asc|desc (a column by
//                             number or caption)
//   tasks drop SUBJECT        the selected rows dropped onto SUBJECT's row
//   tasks edit SUBJECT NEW    NEW typed over SUBJECT's subject in place
//   tasks collapse, tasks expand  all rows
//   tasks flag SUBJECT NAME   the row selected and the flag marker NAME chosen
//                             in the Flag drop-down ("none": "Clear All
//                             Assigned Flags")
//   tasks color back|text SUBJECT RRGGBB  "Change Background Color" / "Change
//                             Text Color", the colour dialog answered RRGGBB
//   tasks style bold|italic|strike|reset SUBJECT  "Bold", "Italic",
//                             "Strike-Through", "Reset Style"
//   tasks schedule due|start SUBJECT N  the row selected and the cell of N
//                             days clicked in its schedule palette
//   tasks export FILE         "Export List of Tasks...", the save dialog
//                             answered with FILE
//   tasks import FILE         "Import from File...", the open dialog answered
//                             with FILE; runs after this command, so the script
//                             answers the CSV dialog with "csvimport" while it
//                             is open; "TASKS import closed" once it is gone
//   tasks outlook import|export  "Import from Outlook..." / "Export Tasks to
//                             Outlook...", run after this command as above;
//                             "TASKS outlook closed" once it has answered
//   tasks layout              "LAYOUT nav=W navshrunken=0|1 det=H detshrunken=0|1"
//   tasks list                one line per row, indented two blanks a level:
//                             the subject (a group row: its text and count),
//                             then " | " and each visible column's text; then
//                             "COUNTS items notstarted inprogress completed
//                             waitingsomeone waitingsomething deferred overdue"
//   tasks rows                "ROWS read=<task rows read, any level>
//                             whole=0|1": a long list is read a page at a
//                             time
//   tasks read-all            the rows not read yet read, as for work on
//                             every row
//   tasks card SUBJECT        the row selected and the "Task &Details" tab
//                             shown: the card's HTML as made from the
//                             template, line by line
//   tasks comments SUBJECT TEXT  the row selected, the "&Comments" tab shown,
//                             TEXT typed into the comments and "Save" run
//   tasks find first|next FIELD contains|starts|ends|regexpr TEXT  the quick
//                             search (FIELD any, comments or a column's
//                             caption such as Subject): "FOUND subject" for a
//                             hit; the messages print as dialogs
// A SUBJECT may be written in double quotes; a subject no row shows fails.
// A SUBJECT of * keeps the rows selected with "tasks select", so one
// command changes them all.
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/tasks/details/task_quick_search.h"
#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_tree.h"
#include "sections/tasks/window/task_date_palette.h"
#include "sections/tasks/window/task_list_model.h"
#include "sections/tasks/window/tasks_form.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

TTasksForm* tasksWindow() { return dm ? dynamic_cast<TTasksForm*>(dm->SectionWindow(3)) : nullptr; }

QString unquoted(QString Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

// The first word and the rest of the line.
std::pair<QString, QString> split(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {trimmed, QString()};
    return {trimmed.left(blank), trimmed.mid(blank + 1).trimmed()};
}

// A quoted first argument and the rest ("a b" c), else the first word.
std::pair<QString, QString> splitQuoted(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        if (close > 0)
            return {trimmed.mid(1, close - 1), trimmed.mid(close + 1).trimmed()};
    }
    return split(trimmed);
}

int columnOf(const QString& Text)
{
    bool number = false;
    const int value = Text.toInt(&number);
    if (number)
        return value >= 0 && value < kTaskColumnCount ? value : -1;
    for (int column = 0; column < kTaskColumnCount; ++column)
        if (TaskColumnMenuCaption(column).compare(Text, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

QModelIndex rowOfSubject(TTasksForm& Window, const QString& Subject)
{
    TTaskRow* row = Window.ListModel()->Tree().Walk(
        [&Subject](TTaskRow* Row) { return !Row->Data.IsGroup() && Row->Data.Subject == Subject; });
    return Window.ListModel()->IndexOf(row);
}

bool selectSubject(TDriveContext& Context, TTasksForm& Window, const QString& Subject, bool Add = false)
{
    if (Subject == QLatin1String("*")) {
        // The rows chosen with "tasks select" stay selected.
        if (!Window.vstTasksList->selectionModel()->hasSelection()) {
            Context.Fail(QStringLiteral("tasks: no row is selected"));
            return false;
        }
        Window.vstTasksList->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QModelIndex index = rowOfSubject(Window, Subject);
    if (!index.isValid()) {
        Context.Fail(QStringLiteral("tasks: no row shows \"%1\"").arg(Subject));
        return false;
    }
    QTreeView* list = Window.vstTasksList;
    list->setFocus(Qt::OtherFocusReason);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        list->expand(up);
    list->scrollTo(index);
    list->selectionModel()->setCurrentIndex(
        index, (Add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
    QApplication::processEvents();
    return true;
}

// Runs Action as its key or menu would: its update first.
void run(TDriveContext& Context, TTasksForm& Window, QAction* Action)
{
    RunWindowAction(Context, Action, [&Window] { Window.UpdateTaskActions(); });
}

// Types Text into the open in-place editor and commits it with Return.
void typeIntoEditor(TDriveContext& Context, const QString& Text)
{
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !qobject_cast<QTreeView*>(editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr)) {
        Context.Fail(QStringLiteral("tasks: no subject editor is open"));
        return;
    }
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    DriveTypeText(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
}

bool onOff(TDriveContext& Context, const QString& Text, bool& Value)
{
    if (Text == QLatin1String("on") || Text == QLatin1String("off")) {
        Value = Text == QLatin1String("on");
        return true;
    }
    Context.Fail(QStringLiteral("tasks: \"%1\" is neither on nor off").arg(Text));
    return false;
}

void setChecked(QAction* Action, bool Checked)
{
    if (Action->isChecked() != Checked)
        Action->trigger();
    QApplication::processEvents();
}

void printRows(TDriveContext& Context, TTasksForm& Window, const QModelIndex& Parent, int Depth)
{
    TTaskListModel* model = Window.ListModel();
    QHeaderView* header = Window.vstTasksList->header();
    for (int r = 0; r < model->rowCount(Parent); ++r) {
        const QModelIndex first = model->index(r, 0, Parent);
        TTaskRow* row = model->RowAt(first);
        QString line = QString(Depth * 2, QLatin1Char(' '));
        if (row->Data.IsGroup()) {
            const QModelIndex group = model->index(r, model->GroupColumn(), Parent);
            line += group.data(Qt::DisplayRole).toString().trimmed() + QLatin1Char(' ') +
                    group.data(kTaskGroupCountRole).toString();
        } else {
            line += row->Data.Subject;
        }
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (Window.vstTasksList->isColumnHidden(column))
                continue;
            line += QStringLiteral(" | ") + model->index(r, column, Parent).data(Qt::DisplayRole).toString().trimmed();
        }
        Context.Print(line);
        if (Window.vstTasksList->isExpanded(first))
            printRows(Context, Window, first, Depth + 1);
    }
}

// The flag item of Name in the Flag drop-down or its "More..." levels.
QAction* flagItem(QMenu* Menu, const QString& Name)
{
    for (QAction* action : Menu->actions()) {
        if (QMenu* more = action->menu())
            if (QAction* found = flagItem(more, Name))
                return found;
        QString caption = action->text();
        caption.remove(QStringLiteral(" [On Home Page]"));
        if (action->data().isValid() && caption.replace(QStringLiteral("&&"), QStringLiteral("&")).trimmed() == Name)
            return action;
    }
    return nullptr;
}

const char* const kStatusNames[] = {"notstarted", "inprogress", "completed", "waitingsomeone", "waitingsomething",
                                    "deferred"};

}  // namespace

ZT_DRIVE_COMMAND(tasks)
{
    TTasksForm* window = tasksWindow();
    if (!window)
        return Context.Fail(QStringLiteral("tasks: the tasks window is not open"));
    const auto [command, rest] = split(Argument);
    if (command == QLatin1String("todo") || command == QLatin1String("subtodo")) {
        run(Context, *window, command == QLatin1String("todo") ? window->actAddTodo : window->actAddSubTodo);
        typeIntoEditor(Context, unquoted(rest));
        Context.Print(QStringLiteral("TODO %1").arg(dm->DatabaseState.CurrentTaskID));
    } else if (command == QLatin1String("select")) {
        QString subject = unquoted(rest);
        const bool add = subject.startsWith(QLatin1Char('+'));
        if (add)
            subject = unquoted(subject.mid(1));
        if (selectSubject(Context, *window, subject, add))
            Context.Print(QStringLiteral("SELECTED %1").arg(subject));
    } else if (command == QLatin1String("mark")) {
        const auto [kind, subject] = split(rest);
        if (!selectSubject(Context, *window, unquoted(subject)))
            return;
        if (kind == QLatin1String("closed"))
            return run(Context, *window, window->actMarkAsClosed);
        if (kind == QLatin1String("open"))
            return run(Context, *window, window->actMarkAsOpen);
        for (int i = 0; i < 6; ++i)
            if (kind == QLatin1String(kStatusNames[i])) {
                // The menu's kinds: 0 completed, 1 not started, 2 in progress, ...
                const int order[] = {1, 2, 0, 3, 4, 5};
                return run(Context, *window, window->TBXSubmenuItem38->actions()[order[i]]);
            }
        Context.Fail(QStringLiteral("tasks mark: unknown kind \"%1\"").arg(kind));
    } else if (command == QLatin1String("delete")) {
        if (selectSubject(Context, *window, unquoted(rest)))
            run(Context, *window, window->actTaskDelete);
    } else if (command == QLatin1String("tab")) {
        const QStringList tabs = {QStringLiteral("all"), QStringLiteral("open"), QStringLiteral("completed"),
                                  QStringLiteral("closed")};
        const int tab = int(tabs.indexOf(rest));
        if (tab < 0)
            return Context.Fail(QStringLiteral("tasks tab: unknown tab \"%1\"").arg(rest));
        window->TaskTabs->SetTabIndex(tab);
        QApplication::processEvents();
        Context.Print(QStringLiteral("TAB %1 statusitems=%2").arg(tab).arg(window->smfStatus[0]->isEnabled() ? 1 : 0));
    } else if (command == QLatin1String("status")) {
        const auto [name, state] = split(rest);
        bool on = false;
        if (!onOff(Context, state, on))
            return;
        for (int i = 0; i < 6; ++i)
            if (name == QLatin1String(kStatusNames[i])) {
                if (!window->smfStatus[size_t(i)]->isEnabled())
                    return Context.Print(QStringLiteral("STATUS %1 disabled").arg(name));
                setChecked(window->smfStatus[size_t(i)], on);
                return Context.Print(QStringLiteral("STATUS %1 %2").arg(name, state));
            }
        Context.Fail(QStringLiteral("tasks status: unknown status \"%1\"").arg(name));
    } else if (command == QLatin1String("due")) {
        const QStringList items = {QStringLiteral("month"), QStringLiteral("week"), QStringLiteral("today"),
                                   QStringLiteral("all")};
        const int item = int(items.indexOf(rest));
        if (item < 0)
            return Context.Fail(QStringLiteral("tasks due: unknown item \"%1\"").arg(rest));
        window->tbiDue[size_t(item)]->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("DUE %1").arg(rest));
    } else if (command == QLatin1String("overdue") || command == QLatin1String("nodue") ||
               command == QLatin1String("highlight")) {
        bool on = false;
        if (!onOff(Context, rest, on))
            return;
        setChecked(command == QLatin1String("overdue")  ? window->tbiIncludeOverdueTasks
                   : command == QLatin1String("nodue") ? window->tbiIncludeTasksNoDueDate
                                                       : window->tbiHighlightOverdueTasks,
                   on);
        Context.Print(QStringLiteral("%1 %2").arg(command.toUpper(), rest));
    } else if (command == QLatin1String("group")) {
        const QString name = unquoted(rest);
        const int column = name == QLatin1String("hierarchy") ? -1 : columnOf(name);
        if (column < 0 && name != QLatin1String("hierarchy"))
            return Context.Fail(QStringLiteral("tasks group: unknown column \"%1\"").arg(name));
        // The menu is rebuilt as it opens.
        emit window->smGroupBy->aboutToShow();
        window->smGroupBy->actions()[column < 0 ? 0 : column + 2]->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("GROUP %1").arg(column));
    } else if (command == QLatin1String("sort")) {
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '));
        const QString direction = rest.mid(blank + 1);
        const int column = columnOf(unquoted(rest.left(blank)));
        if (blank < 0 || column < 0 || (direction != QLatin1String("asc") && direction != QLatin1String("desc")))
            return Context.Fail(QStringLiteral("tasks sort: needs a column and asc or desc"));
        window->SortBy(column, direction == QLatin1String("asc"));
        Context.Print(QStringLiteral("SORT %1 %2").arg(column).arg(direction));
    } else if (command == QLatin1String("drop")) {
        const QModelIndex target = rowOfSubject(*window, unquoted(rest));
        if (!target.isValid())
            return Context.Fail(QStringLiteral("tasks drop: no row shows \"%1\"").arg(rest));
        TTaskListModel* model = window->ListModel();
        QModelIndexList dragged;
        for (const QModelIndex& index : window->vstTasksList->selectionModel()->selectedRows(0))
            dragged << index;
        std::unique_ptr<QMimeData> data(model->mimeData(dragged));
        model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, target);
        QApplication::processEvents();
        Context.Print(QStringLiteral("DROPPED %1").arg(dragged.size()));
    } else if (command == QLatin1String("edit")) {
        const auto [subject, text] = splitQuoted(rest);
        if (!selectSubject(Context, *window, subject))
            return;
        run(Context, *window, window->actEditSubject);
        typeIntoEditor(Context, unquoted(text));
    } else if (command == QLatin1String("collapse") || command == QLatin1String("expand")) {
        (command == QLatin1String("collapse") ? window->tbiCollapseAllTasks : window->tbiExpandAllTasks)->trigger();
        QApplication::processEvents();
        Context.Print(command.toUpper());
    } else if (command == QLatin1String("layout")) {
        Context.Print(QStringLiteral("LAYOUT nav=%1 navshrunken=%2 det=%3 detshrunken=%4")
                          .arg(window->PanelTasksNav->width())
                          .arg(window->SplitterTasks->Shrunken() ? 1 : 0)
                          .arg(window->PanelTasksDet->height())
                          .arg(window->SplitterTasksDet->Shrunken() ? 1 : 0));
    } else if (command == QLatin1String("list")) {
        printRows(Context, *window, QModelIndex(), 0);
        const TTaskCounters& c = window->Counters();
        Context.Print(QStringLiteral("COUNTS %1 %2 %3 %4 %5 %6 %7 %8")
                          .arg(c.Items)
                          .arg(c.Statuses[0])
                          .arg(c.Statuses[1])
                          .arg(c.Statuses[2])
                          .arg(c.Statuses[3])
                          .arg(c.Statuses[4])
                          .arg(c.Statuses[5])
                          .arg(c.Overdue));
    } else if (command == QLatin1String("rows")) {
        int read = 0;
        window->ListModel()->Tree().Walk([&read](TTaskRow*) {
            ++read;
            return false;
        });
        Context.Print(QStringLiteral("ROWS read=%1 whole=%2").arg(read).arg(window->ListReadWhole() ? 1 : 0));
    } else if (command == QLatin1String("read-all")) {
        window->LoadWholeList();
        Context.Print(QStringLiteral("READ whole=%1").arg(window->ListReadWhole() ? 1 : 0));
    } else if (command == QLatin1String("flag")) {
        const auto [subject, name] = splitQuoted(rest);
        if (name.isEmpty() || !selectSubject(Context, *window, subject))
            return Context.Fail(QStringLiteral("tasks flag needs a subject and a flag name"));
        emit window->tbcFlagMenu->aboutToShow();
        const QString flag = unquoted(name);
        QAction* item = flag == QLatin1String("none")
                            ? window->tbcFlagMenu->findChild<QAction*>(QStringLiteral("tbiClearAssignedFlags"))
                            : flagItem(window->tbcFlagMenu, flag);
        if (!item)
            return Context.Fail(QStringLiteral("tasks flag: the drop-down offers no \"%1\"").arg(flag));
        item->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("FLAGGED %1 %2").arg(subject).arg(item->data().toInt()));
    } else if (command == QLatin1String("color")) {
        const auto [which, more] = split(rest);
        const qsizetype blank = more.lastIndexOf(QLatin1Char(' '));
        bool ok = false;
        const uint rgb = more.mid(blank + 1).toUInt(&ok, 16);
        if ((which != QLatin1String("back") && which != QLatin1String("text")) || blank < 0 || !ok)
            return Context.Fail(QStringLiteral("tasks color needs back or text, a subject and RRGGBB"));
        if (!selectSubject(Context, *window, unquoted(more.left(blank))))
            return;
        // The colour value keeps red in its low byte.
        const int32_t color = int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        auto previous = dm->RunColorDialog;
        dm->RunColorDialog = [color](int32_t& Color) {
            Color = color;
            return true;
        };
        run(Context, *window, which == QLatin1String("back") ? window->smiBackColor : window->smiTextColor);
        dm->RunColorDialog = previous;
    } else if (command == QLatin1String("style")) {
        const auto [which, subject] = split(rest);
        QAction* item = which == QLatin1String("bold")     ? window->smiBold
                        : which == QLatin1String("italic") ? window->smiItalic
                        : which == QLatin1String("strike") ? window->smiStrikeOut
                        : which == QLatin1String("reset")  ? window->smiResetStyle
                                                           : nullptr;
        if (!item)
            return Context.Fail(QStringLiteral("tasks style: unknown style \"%1\"").arg(which));
        if (selectSubject(Context, *window, unquoted(subject)))
            run(Context, *window, item);
    } else if (command == QLatin1String("schedule")) {
        const auto [which, more] = split(rest);
        const qsizetype blank = more.lastIndexOf(QLatin1Char(' '));
        bool ok = false;
        const int days = more.mid(blank + 1).toInt(&ok);
        if ((which != QLatin1String("due") && which != QLatin1String("start")) || blank < 0 || !ok || days < 1 ||
            days > TTaskDatePalette::kColumns * TTaskDatePalette::kRows)
            return Context.Fail(QStringLiteral("tasks schedule needs due or start, a subject and 1 to 28 days"));
        if (!selectSubject(Context, *window, unquoted(more.left(blank))))
            return;
        const bool due = which == QLatin1String("due");
        emit (due ? window->SpTBXSubmenuItem24 : window->SpTBXSubmenuItem25)->aboutToShow();
        TTaskDatePalette* palette = due ? window->TBXToolPalette1 : window->TBXToolPalette2;
        const QPoint cell(1 + ((days - 1) % TTaskDatePalette::kColumns) * TTaskDatePalette::kCellWidth + 4,
                          1 + ((days - 1) / TTaskDatePalette::kColumns) * TTaskDatePalette::kCellHeight + 4);
        Context.Print(QStringLiteral("SCHEDULE %1 %2").arg(which, palette->CellHint(days)));
        QTest::mouseClick(palette, Qt::LeftButton, {}, cell);
        QApplication::processEvents();
    } else if (command == QLatin1String("export")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("tasks export needs a file"));
        const size_t queued = Context.Files.size();
        Context.Files.push_back(unquoted(rest));
        run(Context, *window, window->actExportListofTasks);
        // An export that asked for no file leaves no answer behind.
        if (Context.Files.size() > queued)
            Context.Files.pop_back();
    } else if (command == QLatin1String("import")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("tasks import needs a file"));
        Context.Files.push_back(unquoted(rest));
        QTimer::singleShot(0, window, [&Context, window] {
            const size_t queued = Context.Files.size();
            window->SpTBXItem71->trigger();
            // An import that asked for no file leaves no answer behind.
            if (Context.Files.size() == queued && !Context.Files.empty())
                Context.Files.pop_back();
            Context.Print(QStringLiteral("TASKS import closed"));
        });
    } else if (command == QLatin1String("outlook")) {
        if (rest != QLatin1String("import") && rest != QLatin1String("export"))
            return Context.Fail(QStringLiteral("tasks outlook needs import or export"));
        QAction* item = rest == QLatin1String("import") ? window->SpTBXItem72 : window->SpTBXItem125;
        QTimer::singleShot(0, window, [&Context, item] {
            item->trigger();
            Context.Print(QStringLiteral("TASKS outlook closed"));
        });
    } else if (command == QLatin1String("card")) {
        window->RecordTabs->SetTabIndex(0);
        if (!selectSubject(Context, *window, unquoted(rest)))
            return;
        for (const QString& line : window->CardHtml().split(QLatin1Char('\n')))
            Context.Print(line);
    } else if (command == QLatin1String("comments")) {
        const auto [subject, text] = splitQuoted(rest);
        window->RecordTabs->SetTabIndex(1);
        if (!selectSubject(Context, *window, subject))
            return;
        TvelmRichViewEdit* editor = window->GetCommentsEditor();
        if (!editor || editor->isReadOnly())
            return Context.Fail(QStringLiteral("tasks comments: the comments cannot be edited"));
        editor->setFocus(Qt::OtherFocusReason);
        DriveTypeText(editor, unquoted(text));
        QApplication::processEvents();
        run(Context, *window, window->actSaveComments);
    } else if (command == QLatin1String("find")) {
        const auto [which, more] = split(rest);
        const auto [field, tail] = splitQuoted(more);
        const auto [how, text] = split(tail);
        const int column = field == QLatin1String("any")        ? TTaskSearchRules::AnyColumn
                           : field == QLatin1String("comments") ? TTaskSearchRules::Comments
                                                                : columnOf(field);
        const std::pair<const char*, TQuickSearchOperator> operators[] = {
            {"contains", TQuickSearchOperator::Contains},
            {"starts", TQuickSearchOperator::StartsWith},
            {"ends", TQuickSearchOperator::EndsWith},
            {"regexpr", TQuickSearchOperator::RegExpr},
        };
        const auto op = std::find_if(std::begin(operators), std::end(operators),
                                     [&how](const auto& Each) { return how == QLatin1String(Each.first); });
        const bool known = field == QLatin1String("any") || field == QLatin1String("comments") || column >= 0;
        if ((which != QLatin1String("first") && which != QLatin1String("next")) || !known ||
            op == std::end(operators) || text.isEmpty())
            return Context.Fail(QStringLiteral("tasks find needs first or next, a field, an operator and a text"));
        window->SearchFieldItemClick(column);
        if (column != TTaskSearchRules::Comments)
            window->ChooseSearchOperator(op->second);
        window->cbTaskGridFieldsSearchTerm->setText(unquoted(text));
        if (window->QuickSearch(which == QLatin1String("next"))) {
            TTaskRow* row = window->ListModel()->RowAt(window->vstTasksList->currentIndex());
            Context.Print(QStringLiteral("FOUND ") + (row ? row->Data.Subject : QString()));
        }
    } else {
        Context.Fail(QStringLiteral("tasks: unknown command \"%1\"").arg(command));
    }
}
