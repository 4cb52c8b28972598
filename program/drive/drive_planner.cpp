// The driver's planner commands (see drive.h), on the open planner window
// (section 7):
//   planner folder NAME       "Add Sub Folder" under the selected node (the
//                             root when none), NAME typed into its caption
//   planner new NAME          "Add a New Planner" under the selected node, likewise
//   planner select PATH       the node of PATH ("Projects/2026", the root's
//                             name may be left out) selected, which shows it
//   planner add FIRST LAST TYPE DESCRIPTION [CATEGORY]
//                             the mouse dragged across the day cells FIRST to
//                             LAST (YYYY-MM-DD); the event dialog that opens
//                             prints "EVENTDIALOG start=... end=... type=N"
//                             and is answered with TYPE, DESCRIPTION (in double
//                             quotes when it has blanks) and the category
//                             CATEGORY of the drop-down, then OK; prints
//                             "ADDED id=N" ("ADDED none" when nothing opened)
//   planner drag DESCRIPTION DAYS  the event's bar dragged DAYS days on
//   planner stretch DESCRIPTION start|end DAYS  that end of the bar dragged
//   planner view N            the "Planner Layout" item of view N
//   planner next, planner previous  "Next Period View", "Previous Period View"
//   planner legend N          a click on the legend's cell of type N
//   planner delete DESCRIPTION  the event selected and "Delete Selected Event"
//   planner list              "VIEW view year first count", then one line per
//                             item: "ITEM link tag start end type caption"
//                             (the end exclusive, as stored)
//   planner overlay tasks|appointments|alldayonly on|off
//                             the overlay's switch ticked or unticked as its
//                             menu item does; prints "OVERLAY name on|off"
//   planner filter CATEGORY|all  the category filter's entry chosen
//                             ("all": "All Items"); prints "FILTER caption"
//                             and the entries "FILTERMENU a|b|..."
//   planner colours gridcolour N VALUE | type N VALUE
//                             "Edit Planner Colors and Types" with grid colour
//                             N (0 .. 7 in the dialog's order) or event type
//                             N's back colour (0 .. 14) chosen as VALUE, then
//                             OK; prints "COLOURS ok"
//   planner blocks            one line "BLOCK id title" per block of the
//                             folder view, in order
//   planner card              the preview card's HTML after the replacement,
//                             one "CARD line" per line
//   planner pick CAPTION      the item of that caption selected as a click
//                             does: "PICKED link current=<event id>"
//   planner span FIRST LAST   the day cells FIRST to LAST selected
//   planner goto item|date    "Go To Item" or "Go To Date In Calendar":
//                             "GOTO section=<code> task=<current task id>"
//   planner print PDF-FILE    "Print Preview Planner", and in the preview
//                             "print" with the print dialog answered by the
//                             PDF file
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_navigator.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "foundation/winutils/print_dialogs.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/planner/planner_colors_dialog.h"
#include "sections/planner/planner_data.h"
#include "sections/planner/planner_event_form.h"
#include "sections/planner/planner_form.h"
#include "sections/planner/planner_legend.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

TPlannerForm* plannerForm()
{
    return dm ? dynamic_cast<TPlannerForm*>(dm->SectionWindow(7)) : nullptr;
}

QString plannerDay(TDateTime Day)
{
    const DateParts parts = DecodeDate(Day);
    return QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day);
}

bool readDay(const QString& Text, TDateTime& Day)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(Text);
    return match.hasMatch() &&
           TryEncodeDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), Day);
}

// The words of a line; a word in double quotes may hold blanks.
QStringList plannerWords(const QString& Text)
{
    QStringList words;
    static const QRegularExpression word(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    for (auto it = word.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words << (match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2));
    }
    return words;
}

TYearPlannerItem* itemCaptioned(TPlannerForm& Window, const QString& Caption)
{
    for (int i = 0; i < Window.SPPlannerSource1.Count(); ++i)
        if (Window.SPPlannerSource1.Item(i)->Caption == Caption)
            return Window.SPPlannerSource1.Item(i);
    return nullptr;
}

bool cellCentre(TYearPlanner& Grid, TDateTime Day, QPoint& Point)
{
    int row = 0, column = 0;
    if (!Grid.Layout().CellOfDay(Day, row, column))
        return false;
    Point = Grid.Layout().CellRect(row, column).center();
    return true;
}

void mouseDrag(TYearPlanner& Grid, const QPoint& From, const QPoint& To)
{
    Grid.window()->activateWindow();
    QTest::mousePress(&Grid, Qt::LeftButton, {}, From);
    QTest::mouseMove(&Grid, To);
    QTest::mouseRelease(&Grid, Qt::LeftButton, {}, To);
    QApplication::processEvents();
}

// Drags a grip of Item's bars (its body's middle, its start, its finish) to
// the cell DAYS days from the day under the grip.
bool dragItem(TDriveContext& Context, TPlannerForm& Window, TYearPlannerItem& Item, TYearPlannerPart Part, int Days)
{
    TYearPlanner& grid = *Window.PlannerGrid;
    const int index = Window.SPPlannerSource1.IndexOf(&Item);
    const TYearPlannerBar* chosen = nullptr;
    for (const TYearPlannerBar& bar : grid.Layout().Bars()) {
        if (bar.Item != index)
            continue;
        if (Part == TYearPlannerPart::FinishEnd ? bar.HasFinish
                                                : (Part == TYearPlannerPart::StartEnd ? bar.HasStart : !chosen))
            chosen = &bar;
    }
    if (!chosen) {
        Context.Fail(QStringLiteral("planner: \"%1\" is not shown").arg(Item.Caption));
        return false;
    }
    QPoint from = chosen->Rect.center();
    if (Part == TYearPlannerPart::StartEnd)
        from.setX(chosen->Rect.left() + 1);
    else if (Part == TYearPlannerPart::FinishEnd)
        from.setX(chosen->Rect.right() - 1);
    TDateTime day = -1, next = -1;
    grid.Layout().DaysAt(from, day, next);
    QPoint to;
    if (day < 0 || !cellCentre(grid, day + Days, to)) {
        Context.Fail(QStringLiteral("planner: the day %1 days on is not shown").arg(Days));
        return false;
    }
    mouseDrag(grid, from, to);
    return true;
}

void printItems(TDriveContext& Context, TPlannerForm& Window)
{
    const TYearPlanner& grid = *Window.PlannerGrid;
    Context.Print(QStringLiteral("VIEW %1 %2 %3 %4")
                      .arg(grid.View())
                      .arg(grid.Year())
                      .arg(grid.FirstMonth())
                      .arg(grid.MonthCount()));
    for (int i = 0; i < Window.SPPlannerSource1.Count(); ++i) {
        const TYearPlannerItem* item = Window.SPPlannerSource1.Item(i);
        Context.Print(QStringLiteral("ITEM %1 %2 %3 %4 %5 %6")
                          .arg(item->Link)
                          .arg(item->Tag)
                          .arg(plannerDay(item->Start), plannerDay(std::ceil(item->End - 1e-9)))
                          .arg(item->Type)
                          .arg(item->Caption));
    }
}

void addEventByDrag(TDriveContext& Context, TPlannerForm& Window, const QStringList& Words)
{
    TDateTime first = 0, last = 0;
    bool typeOk = false;
    const int type = Words.value(3).toInt(&typeOk);
    if (Words.size() < 5 || !readDay(Words[1], first) || !readDay(Words[2], last) || !typeOk)
        return Context.Fail(QStringLiteral("planner add needs FIRST LAST TYPE DESCRIPTION [CATEGORY]"));
    const QString description = Words[4];
    const QString category = Words.value(5);
    QPoint from, to;
    if (!cellCentre(*Window.PlannerGrid, first, from) || !cellCentre(*Window.PlannerGrid, last, to))
        return Context.Fail(QStringLiteral("planner add: the days are not shown"));
    bool opened = false, accepted = false;
    QString problem;
    TPlannerEventForm::SetPresenter([&](TPlannerEventForm& Form) {
        opened = true;
        Context.Print(QStringLiteral("EVENTDIALOG start=%1 end=%2 type=%3")
                          .arg(plannerDay(Form.StartDay()), plannerDay(Form.EndDay()))
                          .arg(Form.EventType()));
        Form.SetDescription(description);
        Form.SetEventType(type);
        if (!category.isEmpty()) {
            Form.BuildCategoryMenu();
            QAction* entry = nullptr;
            for (QAction* action : Form.CategoryMenu->actions())
                if (action->data().isValid() && action->text() == CategoryCaption(category))
                    entry = action;
            if (!entry) {
                problem = QStringLiteral("planner add: no category \"%1\"").arg(category);
                Form.TeButton2Click();
                return;
            }
            entry->trigger();
        }
        Form.TeButton1Click();
        accepted = !Form.isVisible();
    });
    mouseDrag(*Window.PlannerGrid, from, to);
    TPlannerEventForm::SetPresenter(nullptr);
    if (!problem.isEmpty())
        return Context.Fail(problem);
    if (!opened || !accepted) {
        Context.Print(QStringLiteral("ADDED none"));
        return;
    }
    Context.Print(QStringLiteral("ADDED id=%1").arg(dm->DatabaseState.CurrentPlannerEventDBId));
}

}  // namespace

ZT_DRIVE_COMMAND(planner)
{
    TPlannerForm* window = plannerForm();
    if (!window || !window->isVisible())
        return Context.Fail(QStringLiteral("planner: the planner window is not shown (run \"section 7\" first)"));
    const QStringList words = plannerWords(Argument);
    const QString command = words.value(0);
    const QString rest = Argument.trimmed().mid(command.size()).trimmed();
    TNavigatorTree& tree = *window->vstPlannersTree;
    const auto update = [window] { window->UpdateNavigatorActions(); };
    const auto updatePlanner = [window] { window->UpdatePlannerActions(); };
    if (command == QLatin1String("folder") || command == QLatin1String("new")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("planner %1 needs a name").arg(command));
        QAction* action = command == QLatin1String("folder") ? window->actNavAddSubFolder : window->actNavAddNewPlanner;
        TNavNode* node = AddNamedFolder(Context, tree, action, update, rest, "planner");
        if (!node)
            return;
        dm->LoadAndSelectNodeById(&tree, node->Data()->Id);
        QApplication::processEvents();
        Context.Print(QStringLiteral("PLANNER %1 id=%2 name=%3")
                          .arg(command == QLatin1String("folder") ? QStringLiteral("folder") : QStringLiteral("planner"))
                          .arg(node->Data()->Id)
                          .arg(node->Data()->Name));
    } else if (command == QLatin1String("select")) {
        TNavNode* root = tree.Model()->FirstRoot();
        QString path = rest;
        if (root && root->Data() && !path.startsWith(root->Data()->Name))
            path = root->Data()->Name + QLatin1Char('/') + path;
        TNavNode* node = NodeOfPath(tree, path);
        if (!node)
            return Context.Fail(QStringLiteral("planner select: no node \"%1\"").arg(rest));
        dm->LoadAndSelectNodeById(&tree, node->Data()->Id);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SELECTED id=%1 type=%2").arg(node->Data()->Id).arg(node->Data()->FolderType));
    } else if (command == QLatin1String("add")) {
        addEventByDrag(Context, *window, words);
    } else if (command == QLatin1String("drag") || command == QLatin1String("stretch")) {
        const bool stretch = command == QLatin1String("stretch");
        bool ok = false;
        const int days = words.value(stretch ? 3 : 2).toInt(&ok);
        const QString end = words.value(2);
        if (!ok || words.size() != (stretch ? 4 : 3) ||
            (stretch && end != QLatin1String("start") && end != QLatin1String("end")))
            return Context.Fail(stretch ? QStringLiteral("planner stretch needs DESCRIPTION start|end DAYS")
                                        : QStringLiteral("planner drag needs DESCRIPTION DAYS"));
        TYearPlannerItem* item = itemCaptioned(*window, words[1]);
        if (!item)
            return Context.Fail(QStringLiteral("planner: no event \"%1\"").arg(words[1]));
        const TYearPlannerPart part = !stretch                       ? TYearPlannerPart::Body
                                      : end == QLatin1String("start") ? TYearPlannerPart::StartEnd
                                                                      : TYearPlannerPart::FinishEnd;
        if (dragItem(Context, *window, *item, part, days))
            Context.Print(QStringLiteral("MOVED %1 %2").arg(plannerDay(item->Start), plannerDay(std::ceil(item->End - 1e-9))));
    } else if (command == QLatin1String("view")) {
        bool ok = false;
        const int view = rest.toInt(&ok);
        if (!ok || view < 0 || view > 18)
            return Context.Fail(QStringLiteral("planner view needs 0 .. 18"));
        RunWindowAction(Context, window->LayoutActions[size_t(view)], updatePlanner);
    } else if (command == QLatin1String("next")) {
        RunWindowAction(Context, window->actNextPeriodView, updatePlanner);
    } else if (command == QLatin1String("previous")) {
        RunWindowAction(Context, window->actPreviousPeriodView, updatePlanner);
    } else if (command == QLatin1String("legend")) {
        bool ok = false;
        const int type = rest.toInt(&ok);
        if (!ok || type < 0 || type >= kPlannerTypeCount)
            return Context.Fail(QStringLiteral("planner legend needs 0 .. 14"));
        const QRect cell = PlannerLegendCell(window->pb->width(), window->pb->height(), type);
        QTest::mouseClick(window->pb, Qt::LeftButton, {}, cell.center());
        Context.Print(QStringLiteral("LEGEND %1").arg(window->LegendType()));
    } else if (command == QLatin1String("delete")) {
        TYearPlannerItem* item = itemCaptioned(*window, rest);
        if (!item)
            return Context.Fail(QStringLiteral("planner: no event \"%1\"").arg(rest));
        window->PlannerGrid->SelectItem(item);
        RunWindowAction(Context, window->actDeleteEvent, updatePlanner);
    } else if (command == QLatin1String("list")) {
        printItems(Context, *window);
    } else if (command == QLatin1String("colours")) {
        bool numberOk = false, valueOk = false;
        const QString kind = words.value(1);
        const int number = words.value(2).toInt(&numberOk);
        const qlonglong value = words.value(3).toLongLong(&valueOk);
        const bool grid = kind == QLatin1String("gridcolour");
        if (words.size() != 4 || !numberOk || !valueOk || (!grid && kind != QLatin1String("type")) || number < 0 ||
            number > (grid ? 7 : 14))
            return Context.Fail(QStringLiteral("planner colours needs gridcolour 0..7 VALUE or type 0..14 VALUE"));
        bool opened = false;
        TfrmPlannerColors::SetPresenter([&](TfrmPlannerColors& Dialog) {
            opened = true;
            Dialog.ChoosePickerColor(grid ? 31 + number : 1 + number, TColor(uint32_t(value)));
            Dialog.OKClick();
        });
        RunWindowAction(Context, window->actCustomizePlanner, updatePlanner);
        TfrmPlannerColors::SetPresenter(nullptr);
        Context.Print(opened ? QStringLiteral("COLOURS ok") : QStringLiteral("COLOURS none"));
    } else if (command == QLatin1String("pick")) {
        TYearPlannerItem* item = itemCaptioned(*window, rest);
        if (!item)
            return Context.Fail(QStringLiteral("planner: no item \"%1\"").arg(rest));
        window->PlannerGrid->SelectItem(item);
        QApplication::processEvents();
        Context.Print(QStringLiteral("PICKED %1 current=%2").arg(item->Link).arg(dm->DatabaseState.CurrentPlannerEventDBId));
    } else if (command == QLatin1String("span")) {
        TDateTime first = 0, last = 0;
        if (words.size() != 3 || !readDay(words[1], first) || !readDay(words[2], last))
            return Context.Fail(QStringLiteral("planner span needs FIRST LAST"));
        window->PlannerGrid->SelectSpan(first, last + 1);
        Context.Print(QStringLiteral("SPAN %1 %2").arg(plannerDay(window->PlannerGrid->SelectionStart()),
                                                       plannerDay(window->PlannerGrid->SelectionEnd())));
    } else if (command == QLatin1String("goto")) {
        const bool item = rest == QLatin1String("item");
        if (!item && rest != QLatin1String("date"))
            return Context.Fail(QStringLiteral("planner goto needs item or date"));
        RunWindowAction(Context, item ? window->actGoToItem : window->actGoToCalendarDate, updatePlanner);
        QApplication::processEvents();
        Context.Print(QStringLiteral("GOTO section=%1 task=%2").arg(dm->CurrentSection()).arg(dm->DatabaseState.CurrentTaskID));
    } else if (command == QLatin1String("blocks")) {
        for (const auto& [id, title] : window->FolderBlocks())
            Context.Print(QStringLiteral("BLOCK %1 %2").arg(id).arg(title));
    } else if (command == QLatin1String("card")) {
        for (const QString& line : window->CardHtml().split(QLatin1Char('\n')))
            Context.Print(QStringLiteral("CARD ") + line);
    } else if (command == QLatin1String("print")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("planner print needs a PDF file"));
        FindDriveCommand(QStringLiteral("printto"))(Context, rest);
        FindDriveCommand(QStringLiteral("preview"))(Context, QStringLiteral("status|print"));
        RunWindowAction(Context, window->actPrintPreview, updatePlanner);
        SetPrintDialogPresenter(nullptr);
    } else if (command == QLatin1String("overlay")) {
        const QString which = words.value(1), state = words.value(2);
        QAction* action = which == QLatin1String("tasks")          ? window->actOverlayTasks
                          : which == QLatin1String("appointments") ? window->actOverlayAppointments
                          : which == QLatin1String("alldayonly")   ? window->actOverlayAppAllDayOnly
                                                                   : nullptr;
        if (!action || words.size() != 3 || (state != QLatin1String("on") && state != QLatin1String("off")))
            return Context.Fail(QStringLiteral("planner overlay needs tasks|appointments|alldayonly on|off"));
        window->UpdatePlannerActions();
        if (action->isChecked() != (state == QLatin1String("on")))
            RunWindowAction(Context, action, updatePlanner);
        Context.Print(QStringLiteral("OVERLAY %1 %2").arg(which, action->isChecked() ? "on" : "off"));
    } else if (command == QLatin1String("filter")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("planner filter needs CATEGORY or all"));
        const QString caption = rest == QLatin1String("all") ? QStringLiteral("All Items") : rest;
        QAction* entry = nullptr;
        for (QAction* action : window->smCatFilter->actions())
            if (!action->isSeparator() && action->text() == caption)
                entry = action;
        if (!entry)
            return Context.Fail(QStringLiteral("planner filter: no entry \"%1\"").arg(caption));
        entry->trigger();
        QApplication::processEvents();
        QStringList entries;
        for (QAction* action : window->smCatFilter->actions())
            if (!action->isSeparator())
                entries << action->text();
        Context.Print(QStringLiteral("FILTER %1").arg(window->smCatFilter->title()));
        Context.Print(QStringLiteral("FILTERMENU ") + entries.join(QLatin1Char('|')));
    } else {
        Context.Fail(QStringLiteral("planner: unknown command \"%1\"").arg(command));
    }
}
