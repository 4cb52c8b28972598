// The driver's journals commands (see drive.h), on the journals window
// (section 5, which must be open). Dates are written "yyyy-mm-dd".
//   journals view 0|1|2     the "Show" item of that mode; "JOURNALS view <mode>"
//   journals select-days DATE...  the navigator's selection set to the days
//                        (as a user's Ctrl-clicks leave it); "JOURNALS selected <n>"
//   journals goto DATE|today  the date typed into the date box and "Go To
//                        Date", or "Go To Today"; "JOURNALS date <day> first=<day> last=<day>"
//   journals add-page NAME  "Add A New Journal" on the focused node, the page
//                        named NAME; "JOURNALS added <id>"
//   journals drop-on DATE   the focused node dropped on that day of the
//                        navigator (outside any day when it is not shown);
//                        "JOURNALS moved <id>" or "JOURNALS not-moved"
//   journals marks       one "MARK <day>" per marked day, in date order
//   journals range       "RANGE <GetJournalRangeText>" and "STATUS <status text>"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/edits/velm_edit.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/scheduler/date_navigator.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>

#include <algorithm>
#include <optional>

namespace {

std::optional<TDateTime> journalDay(const QString& Text)
{
    const QDate date = QDate::fromString(Text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return EncodeDate(date.year(), date.month(), date.day());
}

QString journalDayText(TDateTime Day)
{
    const DateParts parts = DecodeDate(Day);
    return QDate(parts.year, parts.month, parts.day).toString(Qt::ISODate);
}

}  // namespace

ZT_DRIVE_COMMAND(journals)
{
    auto* window = dm ? dynamic_cast<TNotesAndJournalsForm*>(dm->SectionWindow(5)) : nullptr;
    if (!window || !window->JournalMode())
        return Context.Fail(QStringLiteral("journals: the journals window is not open"));
    const QString command = Argument.trimmed().section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.trimmed().section(QLatin1Char(' '), 1).trimmed();
    TDateNavigator& navigator = *window->DateNavigator();
    if (command == QLatin1String("view")) {
        bool ok = false;
        const int mode = rest.toInt(&ok);
        if (!ok || mode < 0 || mode > 2)
            return Context.Fail(QStringLiteral("journals view needs 0, 1 or 2"));
        window->ShowItems[mode]->trigger();
        Context.Print(QStringLiteral("JOURNALS view %1").arg(window->JournalViewMode()));
    } else if (command == QLatin1String("select-days")) {
        std::vector<TDateTime> days;
        for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const std::optional<TDateTime> day = journalDay(word);
            if (!day)
                return Context.Fail(QStringLiteral("journals select-days: \"%1\" is no yyyy-mm-dd date").arg(word));
            days.push_back(*day);
        }
        navigator.SetSelection(days);
        Context.Print(QStringLiteral("JOURNALS selected %1").arg(navigator.Model().Selection().size()));
    } else if (command == QLatin1String("goto")) {
        if (rest == QLatin1String("today")) {
            window->actGoToToday->trigger();
        } else {
            const std::optional<TDateTime> day = journalDay(rest);
            if (!day)
                return Context.Fail(QStringLiteral("journals goto needs a yyyy-mm-dd date or today"));
            window->edDateFrom->setAsdate(*day);
            window->actGoToDate->trigger();
        }
        Context.Print(QStringLiteral("JOURNALS date %1 first=%2 last=%3")
                          .arg(journalDayText(navigator.Date()), journalDayText(navigator.FirstDate()),
                               journalDayText(navigator.LastDate())));
    } else if (command == QLatin1String("add-page")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("journals add-page needs a name"));
        window->vstNJTree->setFocus();
        window->UpdateNavigatorActions();
        TNavNode* node = window->AddNavigatorNode(TNotesAdd::Note, rest);
        if (!node || !node->HasData())
            return Context.Fail(QStringLiteral("journals add-page: nothing was added"));
        Context.Print(QStringLiteral("JOURNALS added %1").arg(node->Data()->Id));
    } else if (command == QLatin1String("drop-on")) {
        const std::optional<TDateTime> day = journalDay(rest);
        if (!day)
            return Context.Fail(QStringLiteral("journals drop-on needs a yyyy-mm-dd date"));
        const TNavNode* node = window->vstNJTree->FocusedNode();
        const int id = node && node->HasData() ? node->Data()->Id : -1;
        const QRect cell = navigator.Model().DayRectOf(*day);
        const QPoint at = cell.isEmpty() ? QPoint(0, 0) : cell.center();
        const bool moved = window->DropOnJournalDate(window->vstNJTree, at);
        QApplication::processEvents();
        Context.Print(moved ? QStringLiteral("JOURNALS moved %1").arg(id) : QStringLiteral("JOURNALS not-moved"));
    } else if (command == QLatin1String("marks")) {
        std::vector<TDateTime> marks = navigator.Model().Marked();
        std::sort(marks.begin(), marks.end());
        for (TDateTime day : marks)
            Context.Print(QStringLiteral("MARK %1").arg(journalDayText(day)));
    } else if (command == QLatin1String("range")) {
        QString text;
        window->GetJournalRangeText(text);
        Context.Print(QStringLiteral("RANGE %1").arg(text));
        Context.Print(QStringLiteral("STATUS %1").arg(window->StatusBarCaption()->text()));
    } else {
        Context.Fail(QStringLiteral("journals: unknown command \"%1\"").arg(command));
    }
}
