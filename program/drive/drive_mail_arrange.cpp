// The driver's commands of the mail window's quick search, cards and panel
// arrangements (see drive.h), on the open mail window:
//   mailsearch field any|message|CAPTION  the field chooser; "FIELD caption"
//                                 and "MATCH caption enabled|disabled"
//   mailsearch match starts|contains|ends|regexpr  "MATCH caption ..."
//   mailsearch find TERM          "Find First" with TERM (dialogs answered by
//                                 "answer"); "FOUND subject" or "FOUND none"
//   mailsearch next               "Find Next Match"; as above
//   mailsearch paste TEXT         TEXT on the clipboard, "Paste and Search"
//   mailsearch history            "HISTORY n" and "ENTRY text" per entry
//   mailsearch pick N             history entry N chosen; as "find"
//   mailsearch clearhistory       "Clear Search History"; "HISTORY 0"
//   mailsearch selection          "PREVIEWSELECTION text" of the preview
//   mailcards view card|list      "Card View" / "List View"; "VIEW cards|list"
//   mailcards showpart on|off     "Show Part of Message"; "SHOWPART on|off"
//   mailcards arrange vertical|horizontal  the card arrangement
//   mailcards spacing H V T L R B SIZE  the seven layout spin edits
//   mailcards list                "CARD title|excerpt|selected 0|1|colour RRGGBB"
//                                 per card in order, "CARDS n"
//   mailcards select SUBJECT|...  those cards selected as a user clicks them;
//                                 "ROWS subject|..." of the list's selection
//   mailcards rows SUBJECT|...    those list rows selected; "CARDSELECTED
//                                 title|..." of the selected cards
//   maillayout horizontal|vertical  SetPanelsLayout; then as "sizes"
//   maillayout nav|details|both|full  the four toggles; then as "sizes"
//   maillayout sizes              "PANELS layout=0|1 nav=W list=N preview=N
//                                 attachments=N full=0|1"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace arrangeDrive {

// Subject of the current list row. The word "none" is also what "paste" and "pick" compare with to
// decide that nothing was found.
QString currentSubject(TMailsForm& Window)
{
    const mail::TMailNodeData* row = Window.ListModel()->RowAt(Window.vstMailsList->currentIndex());
    return row ? row->Subject : QStringLiteral("none");
}

// Caption and state are read from the menu item itself, so the line shows what the window
// displays, not what the command asked for.
void printMatch(TDriveContext& Context, TMailsForm& Window)
{
    Context.Print(QStringLiteral("MATCH %1 %2")
                      .arg(Window.smiQuickSearchOperator->text(),
                           Window.smiQuickSearchOperator->isEnabled() ? QStringLiteral("enabled")
                                                                      : QStringLiteral("disabled")));
}

// Pending events are handled first, so a selection change still in the queue reaches the list
// before the current row is read. When Found is false the current row is ignored, even if an
// earlier match is still selected.
void printFound(TDriveContext& Context, TMailsForm& Window, bool Found)
{
    QApplication::processEvents();
    Context.Print(QStringLiteral("FOUND %1").arg(Found ? currentSubject(Window) : QStringLiteral("none")));
}

// Reports the sizes after pending layout events have run; read earlier, they could still be those
// from before the change. Navigation and list are given as 0 while their panel is hidden, whatever
// the splitter remembers.
void printSizes(TDriveContext& Context, TMailsForm& Window)
{
    QApplication::processEvents();
    const QList<int> det = Window.SplitterMailsDet->sizes();
    // The position of the attachments is looked up, not assumed, so it may change within its
    // splitter. If the widget is not in the splitter the index is -1, and value() then yields 0.
    const int at = Window.SplitterAttachments->indexOf(Window.vstAttachments);
    Context.Print(QStringLiteral("PANELS layout=%1 nav=%2 list=%3 preview=%4 attachments=%5 full=%6")
                      .arg(Window.PanelLayoutStyle())
                      .arg(Window.PanelMailsNav->isVisible() ? Window.SplitterMails->sizes().value(0) : 0)
                      .arg(Window.PanelMailCards->isVisible() ? det.value(0) : 0)
                      .arg(det.value(1))
                      .arg(Window.SplitterAttachments->sizes().value(at))
                      .arg(Window.MessageInFull() ? 1 : 0));
}

// Exact, case-sensitive search from the top. With two mails of the same subject the upper one is
// taken; -1 means no such row, and callers must check for it before using RowAt.
int cardRowOfSubject(TMailsForm& Window, const QString& Subject)
{
    TMailListModel* model = Window.ListModel();
    for (int i = 0; i < model->Count(); ++i)
        if (model->RowAt(i)->Subject == Subject)
            return i;
    return -1;
}

// The mask drops the top byte, and the result is padded to six digits: 0xFF00A0C8 becomes
// "00A0C8".
QString hexColour(TColor32 Colour)
{
    return QStringLiteral("%1").arg(Colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace arrangeDrive

// Splits the argument into a verb and the rest, then works the controls and handlers of the open
// window and prints what they show afterwards. Failures with a return leave the command before
// anything is printed for that verb.
ZT_DRIVE_COMMAND(mailsearch)
{
    using namespace arrangeDrive;
    TMailsForm* window = MailsForm();
    if (!window)
        return Context.Fail(QStringLiteral("mailsearch: the mail window is not open"));
    // Only the first space separates, so a search term or a column caption may itself contain
    // spaces.
    const QString verb = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("field")) {
        // -100 marks "no field matched". Columns count from 0, and the two named constants must
        // stay different from this value, or a valid field would be refused.
        int field = -100;
        if (rest == QLatin1String("any"))
            field = mail::kMailSearchAnyColumn;
        else if (rest == QLatin1String("message"))
            field = mail::kMailSearchMessage;
        else
            for (int column = 0; column < mail::kMailColumnCount; ++column)
                if (mail::MailColumnCaption(column) == rest)
                    field = column;
        if (field == -100)
            return Context.Fail(QStringLiteral("mailsearch field: no field \"%1\"").arg(rest));
        // The match line is printed too, because the state of the operator menu is to be seen
        // together with the chosen field.
        window->GridSearchFieldClick(field);
        Context.Print(QStringLiteral("FIELD %1").arg(window->cbQuickSearchField->text()));
        printMatch(Context, *window);
    } else if (verb == QLatin1String("match")) {
        // The position in this list is cast straight to the operator type: "ends" is at 2 and
        // becomes TQuickSearchOperator(2). The order must therefore follow the values of that
        // enumeration.
        const QStringList names{QStringLiteral("starts"), QStringLiteral("contains"), QStringLiteral("ends"),
                                QStringLiteral("regexpr")};
        const int op = int(names.indexOf(rest));
        if (op < 0)
            return Context.Fail(QStringLiteral("mailsearch match: starts, contains, ends or regexpr"));
        // A user cannot choose from a disabled menu, so the driver does not either; the printed
        // line then ends in "disabled" and the script goes on without an error.
        if (window->smiQuickSearchOperator->isEnabled())
            window->GridSearchOperatorTypeClick(TQuickSearchOperator(op));
        printMatch(Context, *window);
    } else if (verb == QLatin1String("find")) {
        // The term goes into the edit field first, since the search call is given only where to
        // start, not what to look for.
        window->edQuickSearchTerm->setText(rest);
        printFound(Context, *window, window->tbiFindQuickSearchClick(mail::TMailSearchStart::First));
    } else if (verb == QLatin1String("next")) {
        // Searches on with the term left in the edit field by an earlier command.
        printFound(Context, *window, window->tbiFindQuickSearchClick(mail::TMailSearchStart::Next));
    } else if (verb == QLatin1String("paste")) {
        // The clipboard has to be filled before the action is triggered. Triggering returns no
        // result, so whether something was found is judged from the current row.
        QApplication::clipboard()->setText(rest);
        window->tbiQSPasteAndSearch->trigger();
        printFound(Context, *window, currentSubject(*window) != QLatin1String("none"));
    } else if (verb == QLatin1String("history")) {
        Context.Print(QStringLiteral("HISTORY %1").arg(window->QuickSearchHistory.Entries().size()));
        for (const QString& entry : window->QuickSearchHistory.Entries())
            Context.Print(QStringLiteral("ENTRY ") + entry);
    } else if (verb == QLatin1String("pick")) {
        // Entries are numbered from 0: with three entries, 0 to 2 are accepted and 3 is refused.
        // The check comes before the list is indexed.
        const int n = rest.toInt();
        if (n < 0 || n >= window->QuickSearchHistory.Entries().size())
            return Context.Fail(QStringLiteral("mailsearch pick: no entry %1").arg(rest));
        window->MRUQuickSearchClick(window->QuickSearchHistory.Entries()[n]);
        // Prints the term now in the edit field, which shows whether the choice from the history
        // arrived there.
        Context.Print(QStringLiteral("TERM ") + window->edQuickSearchTerm->text());
        printFound(Context, *window, currentSubject(*window) != QLatin1String("none"));
    } else if (verb == QLatin1String("clearhistory")) {
        window->tbiQSClearSearchHistory->trigger();
        // The count is read again from the history after the action, so the printed 0 is a result
        // and not a fixed text.
        Context.Print(QStringLiteral("HISTORY %1").arg(window->QuickSearchHistory.Entries().size()));
    } else if (verb == QLatin1String("selection")) {
        Context.Print(QStringLiteral("PREVIEWSELECTION ") + window->rvMail->selectedText());
    } else {
        Context.Fail(QStringLiteral("mailsearch: unknown command \"%1\"").arg(verb));
    }
}

// Needs the data module besides the window, because the helper below has it refresh the actions
// before one is used. Most verbs change something through the window's own controls and then read
// the outcome back from the grid or the list.
ZT_DRIVE_COMMAND(mailcards)
{
    using namespace arrangeDrive;
    TMailsForm* window = MailsForm();
    if (!window || !dm)
        return Context.Fail(QStringLiteral("mailcards: the mail window is not open"));
    const QString verb = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    TvelmContactGrid* grid = window->MailCardGrid();
    // The actions are refreshed first, as the enabled state could otherwise date from before the
    // last command. A disabled action is reported and not triggered; the calling branch still
    // prints its own line, which then shows the unchanged state.
    auto trigger = [&](QAction* Action) {
        dm->UpdateActions();
        if (!Action->isEnabled()) {
            Context.Print(QStringLiteral("ACTION %1 disabled").arg(Action->objectName()));
            return false;
        }
        Action->trigger();
        QApplication::processEvents();
        return true;
    };
    if (verb == QLatin1String("view")) {
        // Any word other than "card" selects the list view.
        trigger(rest == QLatin1String("card") ? window->actCardView : window->actListView);
        Context.Print(QStringLiteral("VIEW %1").arg(window->ListViewMode() == 0 ? QStringLiteral("cards")
                                                                               : QStringLiteral("list")));
    } else if (verb == QLatin1String("showpart")) {
        // The action flips its state, so it is triggered only when the state differs from the
        // wanted one. "showpart on" with the box already checked triggers nothing and just prints
        // the state.
        if (window->actCardViewShowMessage->isChecked() != (rest == QLatin1String("on")))
            trigger(window->actCardViewShowMessage);
        Context.Print(QStringLiteral("SHOWPART %1").arg(window->actCardViewShowMessage->isChecked()
                                                            ? QStringLiteral("on")
                                                            : QStringLiteral("off")));
    } else if (verb == QLatin1String("arrange")) {
        TCardViewCommands* cards = window->CardViewCommands();
        // Any word other than "horizontal" selects the vertical arrangement.
        trigger(rest == QLatin1String("horizontal") ? cards->actCardViewArrangeHorizontal
                                                    : cards->actCardViewArrangeVertical);
        Context.Print(QStringLiteral("ARRANGE %1").arg(grid->Orientation));
    } else if (verb == QLatin1String("spacing")) {
        // Repeated spaces between the numbers are ignored, but exactly seven values must remain.
        // The count is checked before the loop, which indexes both lists up to 6.
        const QStringList values = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (values.size() != 7)
            return Context.Fail(QStringLiteral("mailcards spacing: seven numbers"));
        // The values go in by position, so the spin edits must be in the order the command names
        // them: H, V, T, L, R, B, SIZE.
        for (int i = 0; i < 7; ++i)
            window->CardViewCommands()->SpinEdits[size_t(i)]->setValue(values[i].toInt());
        // Read from the grid and not from the spin edits, so the line proves that the values were
        // passed on. "spacing 5 6 1 2 3 4 200" gives the same seven numbers back if the grid took
        // them all as they are.
        Context.Print(QStringLiteral("SPACING %1 %2 %3 %4 %5 %6 %7")
                          .arg(grid->SpacingH)
                          .arg(grid->SpacingV)
                          .arg(grid->MarginTop)
                          .arg(grid->MarginLeft)
                          .arg(grid->MarginRight)
                          .arg(grid->MarginBottom)
                          .arg(grid->DefCellWidth));
    } else if (verb == QLatin1String("list")) {
        // The excerpt is copied before the replacement, which would otherwise change the card's
        // own text. Each CRLF is written as a visible \n, so it does not break the output line of
        // a card.
        for (const auto& card : grid->Cells)
            Context.Print(QStringLiteral("CARD %1|%2|selected %3|colour %4")
                              .arg(card->Caption, QString(card->Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\\n")))
                              .arg(card->Selected ? 1 : 0)
                              .arg(hexColour(card->BodyColor)));
        Context.Print(QStringLiteral("CARDS %1").arg(grid->Cells.size()));
    } else if (verb == QLatin1String("select")) {
        // All subjects are turned into ids before the grid is touched. One unknown subject ends
        // the command with the selection as it was.
        std::vector<int> ids;
        for (const QString& subject : rest.split(QLatin1Char('|'))) {
            const int row = cardRowOfSubject(*window, subject.trimmed());
            if (row < 0)
                return Context.Fail(QStringLiteral("mailcards select: no card \"%1\"").arg(subject));
            ids.push_back(window->ListModel()->RowAt(row)->Id);
        }
        TcgCellObject* first = mail::SelectCardsOf(*grid, ids);
        // Focus is set directly on the grid, so the change handler is called by hand afterwards;
        // it is optional and therefore tested first. The rows read below depend on the list having
        // followed the cards.
        grid->FocusedCell = first;
        if (grid->OnFocusedCellChanged)
            grid->OnFocusedCellChanged(*grid);
        // Lets queued updates finish before the list selection is read.
        QApplication::processEvents();
        QStringList rows;
        TMailListModel* model = window->ListModel();
        // Rows are collected from top to bottom, so the printed order is that of the list and not
        // that of the command's argument.
        for (int i = 0; i < model->Count(); ++i)
            if (window->vstMailsList->selectionModel()->isRowSelected(i, {}))
                rows << model->RowAt(i)->Subject;
        Context.Print(QStringLiteral("ROWS ") + rows.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("rows")) {
        // The selection is gathered here first and applied in one go below, so an unknown subject
        // leaves the list unchanged.
        QItemSelection selection;
        TMailListModel* model = window->ListModel();
        int first = -1;
        for (const QString& subject : rest.split(QLatin1Char('|'))) {
            const int row = cardRowOfSubject(*window, subject.trimmed());
            if (row < 0)
                return Context.Fail(QStringLiteral("mailcards rows: no row \"%1\"").arg(subject));
            // Remembers the row of the first subject named, which need not be the topmost; it
            // becomes the current row.
            if (first < 0)
                first = row;
            // Covers the columns from the first to the last, because a row counts as selected only
            // when its whole width is.
            selection.select(model->index(row, 0), model->index(row, mail::kMailColumnCount - 1));
        }
        // NoUpdate moves the current row without touching the selection. The next call then
        // replaces the old selection as a whole, so several rows can be selected while one of them
        // is current.
        window->vstMailsList->selectionModel()->setCurrentIndex(model->index(first, mail::mcSubject),
                                                               QItemSelectionModel::NoUpdate);
        window->vstMailsList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        QStringList titles;
        // The cards are read after pending events have run, in grid order; a selection that did
        // not reach them gives an empty list after the word CARDSELECTED.
        for (const auto& card : grid->Cells)
            if (card->Selected)
                titles << card->Caption;
        Context.Print(QStringLiteral("CARDSELECTED ") + titles.join(QLatin1Char('|')));
    } else {
        Context.Fail(QStringLiteral("mailcards: unknown command \"%1\"").arg(verb));
    }
}

// The whole argument is one word that picks an action, and each accepted word ends with the PANELS
// line, so a script sees the effect of a change without asking for it separately.
ZT_DRIVE_COMMAND(maillayout)
{
    using namespace arrangeDrive;
    TMailsForm* window = MailsForm();
    if (!window || !dm)
        return Context.Fail(QStringLiteral("maillayout: the mail window is not open"));
    const QString verb = Argument.trimmed();
    // Words without an action give null, and so does "sizes"; the next check tells them apart.
    QAction* action = verb == QLatin1String("horizontal") ? window->actLayoutHorz
                      : verb == QLatin1String("vertical") ? window->actLayoutVert
                      : verb == QLatin1String("nav")      ? window->actTogglePanel_Nav
                      : verb == QLatin1String("details")  ? window->actTogglePanel_Details
                      : verb == QLatin1String("both")     ? window->actTogglePanel_Both
                      : verb == QLatin1String("full")     ? window->actTogglePanel_DetailsFull
                                                          : nullptr;
    // "sizes" is the only word allowed to go on without an action.
    if (!action && verb != QLatin1String("sizes"))
        return Context.Fail(QStringLiteral("maillayout: horizontal, vertical, nav, details, both, full or sizes"));
    if (action) {
        // The enabled state is brought up to date before it is tested. A disabled action is named
        // in the output and the sizes still follow, so the script carries on.
        dm->UpdateActions();
        if (!action->isEnabled())
            Context.Print(QStringLiteral("ACTION %1 disabled").arg(action->objectName()));
        else
            action->trigger();
    }
    printSizes(Context, *window);
}
