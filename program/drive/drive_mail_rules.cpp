// The driver's mail rules commands (see drive.h), on the rules window as the
// data module's "Mailer Message Rules..." makes it (the rules loaded anew),
// kept open offscreen from the first command to "mailrules close"; its
// questions are answered with "answer", the folder chooser with
// "choosefolder":
//   mailrules open              the window made anew
//   mailrules list              "RULE <position> on|off <name>" per row, "*"
//                               after the position of the current rule
//   mailrules select NAME       the row of NAME made current
//   mailrules add|edit|save|cancel|delete|up|down   the window's commands
//   mailrules name TEXT         the rule name typed
//   mailrules match all|any
//   mailrules condition add     "Add New Condition"
//   mailrules condition ROW field|match|value TEXT   a cell (rows from 1)
//                               edited through its in-place editor
//   mailrules condition ROW delete|up|down
//   mailrules target inbox|spam|deleted|folder   a move button
//   mailrules choosefolder      "Choose Folder..." (answer it first)
//   mailrules flag NAME         a marker chosen from the flag menu
//   mailrules flagmenu          "FLAGMENU <item>" per item ("-" a
//                               separator), "default" after the default one
//   mailrules alert on|off, mailrules colour BGR|default
//   mailrules switch NAME on|off   the row's check box
//   mailrules checking on|off   the window sees a mail check run (or not)
//   mailrules state             "RULES mode=<0|1|2> current=<index>
//                               modified=<0|1> enabled=<action names>"
//   mailrules details           "DETAIL <what> <value>" for the controls
//   mailrules close             "RULES closed", or "RULES open" when the
//                               window stays
// A NAME or TEXT may be written in double quotes.
#include "program/drive/drive.h"
#include "program/drive/drive_tool_window.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/edits/mf_edits.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_rules_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

using mail::TRulesCommand;

// Holds the one rules window that successive commands share. A QPointer turns null by itself when
// the window is destroyed, whoever deletes it, so a later command finds no dangling pointer here.
// It is handed out by reference so that the stored pointer itself, not a copy, reaches
// DriveToolWindow.
QPointer<TMailRulesForm>& openRulesWindow()
{
    static QPointer<TMailRulesForm> window;
    return window;
}

// The condition passed on is whether the rules table is open. Its && chain tests dm and EmailRules
// before using them, so a program without either yields false instead of a null access. Callers
// must check the result for null before using the window.
TMailRulesForm* rulesWindow(TDriveContext& Context, bool Fresh)
{
    return DriveToolWindow(Context, openRulesWindow(), QStringLiteral("TMailRulesForm"),
                           dm && dm->EmailRules && dm->EmailRules->GetActive(), QStringLiteral("mailrules"), Fresh);
}

std::pair<QString, QString> rulesWord(const QString& Text) { return DriveFirstWord(Text); }

// Trims the text, then removes one pair of enclosing double quotes. Blanks inside the quotes
// survive, so "  Big news " in quotes keeps them, while the same text unquoted becomes Big news.
// The size check matters for a lone quote character, which both starts and ends with a quote: it
// is returned as it is. Quotes further inside are left alone.
QString rulesText(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) && trimmed.endsWith(QLatin1Char('"')))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

// Runs a window command through its QAction, as a menu or button would, so the enabled state
// counts. UpdateControls comes first because that state may be stale after earlier commands
// changed the window. A disabled action is printed and not treated as a failed command, so a
// script can test for it; the result is false then and true once the action was triggered.
bool runRulesCommand(TDriveContext& Context, TMailRulesForm& Window, TRulesCommand Command)
{
    Window.UpdateControls();
    QAction* action = Window.Action(Command);
    if (!action->isEnabled()) {
        Context.Print(QStringLiteral("RULES disabled %1").arg(action->objectName()));
        return false;
    }
    action->trigger();
    QApplication::processEvents();
    return true;
}

// Compares whole names, with upper and lower case distinct, and gives the first match when two
// rules share a name. Rows count from 0; -1 means no such rule, and callers must test for it
// before asking for the item.
int rowOfRule(TMailRulesForm& Window, const QString& Name)
{
    for (int row = 0; row < Window.vstRules->topLevelItemCount(); ++row)
        if (Window.vstRules->topLevelItem(row)->text(0) == Name)
            return row;
    return -1;
}

void printState(TDriveContext& Context, TMailRulesForm& Window)
{
    Window.UpdateControls();
    QStringList enabled;
    // Casts each number below kRulesCommandCount to a command, which relies on the enumerators
    // running from 0 without gaps. A new command therefore shows up here as soon as the count
    // covers it. With nothing enabled the printed line ends in "enabled=".
    for (int i = 0; i < mail::kRulesCommandCount; ++i)
        if (Window.Action(TRulesCommand(i))->isEnabled())
            enabled << Window.Action(TRulesCommand(i))->objectName();
    Context.Print(QStringLiteral("RULES mode=%1 current=%2 modified=%3 enabled=%4")
                      .arg(Window.Editor().Mode())
                      .arg(Window.Editor().CurrentIndex())
                      .arg(Window.Editor().Modified() ? 1 : 0)
                      .arg(enabled.join(QLatin1Char(','))));
}

// Reads the values from the controls and the conditions model, not from the stored rule, so what
// is printed includes edits that have not been saved.
void printDetails(TDriveContext& Context, TMailRulesForm& Window)
{
    Context.Print(QStringLiteral("DETAIL name ") + Window.edName->text());
    Context.Print(QStringLiteral("DETAIL match ") + (Window.rbMatchAny->isChecked() ? "any" : "all"));
    for (int row = 0; row < Window.ConditionsModel->rowCount(); ++row) {
        QStringList cells;
        // Four columns are read, from 0 to 3. Columns 1, 2 and 3 are the ones conditionCommand
        // edits as field, match and value.
        for (int column = 0; column < 4; ++column)
            cells << Window.ConditionsModel->index(row, column).data().toString();
        Context.Print(QStringLiteral("DETAIL condition ") + cells.join(QStringLiteral(" | ")));
    }
    const std::pair<QRadioButton*, const char*> targets[] = {{Window.rbMoveToInbox, "inbox"},
                                                             {Window.rbMoveToSpam, "spam"},
                                                             {Window.rbMoveToDeleted, "deleted"},
                                                             {Window.rbMoveToFolder, "folder"}};
    // Prints a line only for a checked button, so no target line appears when none is checked. The
    // folder button's text is added whichever target is chosen, not just for "folder".
    for (const auto& [button, name] : targets)
        if (button->isChecked())
            Context.Print(QStringLiteral("DETAIL target %1 %2").arg(name, Window.tbiMoveToFolder->text()));
    Context.Print(QStringLiteral("DETAIL flag %1 %2")
                      .arg(Window.cbMarkWithFlag->isChecked() ? "on" : "off", Window.tbiFlagMarker->text()));
    Context.Print(QStringLiteral("DETAIL alert ") + (Window.cbShowInAlertBox->isChecked() ? "on" : "off"));
    // The colour is hexadecimal, padded with zeros to eight digits: 255 is printed as 000000ff. It
    // follows "on" or "off", so a colour is shown even while its check box is clear.
    Context.Print(QStringLiteral("DETAIL colour %1 %2")
                      .arg(Window.cbSetColorTo->isChecked() ? "on" : "off")
                      .arg(Window.cpColor->Color(), 8, 16, QLatin1Char('0')));
}

// Edits a cell the way a user does, by opening the in-place editor, filling it and ending the
// edit, so that the window's own handling of the value runs. Row counts from 0 here, hence the + 1
// in the message. Column 3 uses the text editor, the other columns the list editor.
void editConditionCell(TDriveContext& Context, TMailRulesForm& Window, int Row, int Column, const QString& Text)
{
    const QModelIndex cell = Window.ConditionsModel->index(Row, Column);
    if (!cell.isValid())
        return Context.Fail(QStringLiteral("mailrules condition: no row %1").arg(Row + 1));
    // Ends an edit that an earlier command may have left open, before the current cell moves. That
    // includes the early returns below, which leave without reaching the closing call at the end.
    Window.EndConditionEdit();
    Window.vstConditions->setCurrentIndex(cell);
    Window.vstConditions->edit(cell);
    // Lets the view put up its editor before the visibility checks below. An editor that is still
    // hidden after this means the cell does not accept edits at present, and the command fails
    // instead of writing to a control nobody sees.
    QApplication::processEvents();
    if (Column == 3) {
        if (!Window.ValueEditor->isVisible())
            return Context.Fail(QStringLiteral("mailrules condition: the value cannot be edited now"));
        Window.ValueEditor->setText(Text);
    } else {
        if (!Window.ListEditor->isVisible())
            return Context.Fail(QStringLiteral("mailrules condition: the cell cannot be edited now"));
        // The text must be an entry of the list. It is looked up before anything is set, so an
        // unknown one fails with the list's choice unchanged.
        const int entry = Window.ListEditor->findText(Text);
        if (entry < 0)
            return Context.Fail(QStringLiteral("mailrules condition: no entry \"%1\"").arg(Text));
        Window.ListEditor->setCurrentIndex(entry);
    }
    Window.EndConditionEdit();
    QApplication::processEvents();
}

// Splits into three paths: "add" takes no row, field, match and value go to the cell editor, and
// delete, up and down act on the row that is made current first.
void conditionCommand(TDriveContext& Context, TMailRulesForm& Window, const QString& Rest)
{
    const auto [first, more] = rulesWord(Rest);
    if (first == QLatin1String("add")) {
        runRulesCommand(Context, Window, TRulesCommand::AddCondition);
        // Closes any editor that adding the condition opened, so the next command starts with no
        // edit in progress.
        Window.EndConditionEdit();
        return;
    }
    bool ok = false;
    // Script rows count from 1 and model rows from 0. With three conditions, 1 to 3 become 0 to 2,
    // while 0 becomes -1 and 4 becomes 3, and both are refused below. A word that is not a number
    // clears ok.
    const int row = first.toInt(&ok) - 1;
    if (!ok || row < 0 || row >= Window.ConditionsModel->rowCount())
        return Context.Fail(QStringLiteral("mailrules condition needs add or a row number"));
    const auto [what, value] = rulesWord(more);
    const QString text = rulesText(value);
    if (what == QLatin1String("field"))
        return editConditionCell(Context, Window, row, 1, text);
    if (what == QLatin1String("match"))
        return editConditionCell(Context, Window, row, 2, text);
    if (what == QLatin1String("value"))
        return editConditionCell(Context, Window, row, 3, text);
    // The condition commands take no row of their own and work on the current one, so the open
    // edit is ended and the wanted row made current and selected as a whole before one is
    // triggered. This happens before the word is checked, so an unknown command still moves the
    // current row.
    Window.EndConditionEdit();
    const QModelIndex cell = Window.ConditionsModel->index(row, 1);
    Window.vstConditions->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                                      QItemSelectionModel::Rows);
    QApplication::processEvents();
    if (what == QLatin1String("delete"))
        runRulesCommand(Context, Window, TRulesCommand::DeleteCondition);
    else if (what == QLatin1String("up"))
        runRulesCommand(Context, Window, TRulesCommand::MoveConditionUp);
    else if (what == QLatin1String("down"))
        runRulesCommand(Context, Window, TRulesCommand::MoveConditionDown);
    else
        Context.Fail(QStringLiteral("mailrules condition: unknown command \"%1\"").arg(what));
}

// Picks the marker by triggering its menu item, after refilling the menu so that it reflects the
// present markers. The first matching item wins, and the function returns right after it.
void chooseFlag(TDriveContext& Context, TMailRulesForm& Window, const QString& Name)
{
    Window.FillFlagMenu();
    QString shown = Name;
    // A single & in a menu text marks a shortcut letter, so a literal one is written twice: the
    // marker "R&D" is looked for as "R&&D". The comparison below also accepts the home page
    // suffix, so a script gives the bare marker name in both cases.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (QAction* item : Window.FlagMenu->actions())
        if (item->text() == shown || item->text() == shown + QStringLiteral(" [On Home Page]")) {
            item->trigger();
            QApplication::processEvents();
            return;
        }
    Context.Fail(QStringLiteral("mailrules flag: no marker \"%1\"").arg(Name));
}

}  // namespace

// Each command first gets the shared window, made anew just for "open". Verbs that map straight to
// a window command are served from a table, the rest by the chain after it. Failures return at
// once, while the other branches of the chain end in the event processing at the bottom, so that
// their effects have settled before the next command.
ZT_DRIVE_COMMAND(mailrules)
{
    const auto [verb, rest] = rulesWord(Argument);
    TMailRulesForm* window = rulesWindow(Context, verb == QLatin1String("open"));
    if (!window)
        return;
    using C = TRulesCommand;
    const std::pair<const char*, C> commands[] = {{"add", C::AddNewRule}, {"edit", C::EditRule},
                                                  {"save", C::SaveRule},  {"cancel", C::CancelRule},
                                                  {"delete", C::DeleteRule}, {"up", C::MoveUp},
                                                  {"down", C::MoveDown}};
    for (const auto& [name, command] : commands)
        if (verb == QLatin1String(name)) {
            // The state is printed even if the action was disabled, so such a verb gives the
            // "RULES disabled" line followed by an unchanged state.
            runRulesCommand(Context, *window, command);
            return printState(Context, *window);
        }
    if (verb == QLatin1String("open")) {
        printState(Context, *window);
    } else if (verb == QLatin1String("list")) {
        // Compares the tree row with the editor's current index, which relies on the tree showing
        // the rules in the editor's order. The second rule, if current and switched on, is printed
        // as "RULE 2* on" and its name.
        for (int row = 0; row < window->vstRules->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = window->vstRules->topLevelItem(row);
            Context.Print(QStringLiteral("RULE %1%2 %3 %4")
                              .arg(row + 1)
                              .arg(row == window->Editor().CurrentIndex() ? "*" : "")
                              .arg(item->checkState(0) == Qt::Checked ? "on" : "off", item->text(0)));
        }
    } else if (verb == QLatin1String("select")) {
        const int row = rowOfRule(*window, rulesText(rest));
        if (row < 0)
            return Context.Fail(QStringLiteral("mailrules select: no rule \"%1\"").arg(rulesText(rest)));
        window->vstRules->setCurrentItem(window->vstRules->topLevelItem(row));
    } else if (verb == QLatin1String("name")) {
        window->edName->setText(rulesText(rest));
    } else if (verb == QLatin1String("match")) {
        (rest == QLatin1String("any") ? window->rbMatchAny : window->rbMatchAll)->setChecked(true);
    } else if (verb == QLatin1String("condition")) {
        conditionCommand(Context, *window, rest);
    } else if (verb == QLatin1String("target")) {
        const std::pair<const char*, QRadioButton*> targets[] = {{"inbox", window->rbMoveToInbox},
                                                                 {"spam", window->rbMoveToSpam},
                                                                 {"deleted", window->rbMoveToDeleted},
                                                                 {"folder", window->rbMoveToFolder}};
        // Records whether a word matched, since the loop has no other way to tell an unknown
        // target from a button that was already checked.
        bool found = false;
        for (const auto& [name, button] : targets)
            if (rest == QLatin1String(name)) {
                button->setChecked(true);
                found = true;
            }
        if (!found)
            return Context.Fail(QStringLiteral("mailrules target: inbox, spam, deleted or folder"));
    } else if (verb == QLatin1String("choosefolder")) {
        window->tbiMoveToFolderClick();
    } else if (verb == QLatin1String("flag")) {
        chooseFlag(Context, *window, rulesText(rest));
    } else if (verb == QLatin1String("flagmenu")) {
        window->FillFlagMenu();
        // Item texts are printed as the menu holds them, so an & in a marker name appears doubled
        // here, although "mailrules flag" takes it single.
        for (QAction* item : window->FlagMenu->actions())
            Context.Print(QStringLiteral("FLAGMENU ") + (item->isSeparator() ? QStringLiteral("-") : item->text()) +
                          (item == window->FlagMenu->defaultAction() ? QStringLiteral(" default") : QString()));
    } else if (verb == QLatin1String("alert")) {
        // Any word other than "on" clears the box; nothing is reported for a misspelt one. The
        // match command is just as lenient, taking all but "any" as "all".
        window->cbShowInAlertBox->setChecked(rest == QLatin1String("on"));
    } else if (verb == QLatin1String("colour")) {
        if (rest == QLatin1String("default")) {
            window->cpColor->ChooseAutomatic();
        } else {
            bool ok = false;
            // Parsed as an unsigned hexadecimal number, so "ff0000" gives 16711680. A bad number
            // returns before the dialog hook below is touched.
            const int32_t colour = int32_t(rest.toUInt(&ok, 16));
            if (!ok)
                return Context.Fail(QStringLiteral("mailrules colour: a hexadecimal colour or default"));
            // Replaces the data module's colour dialog with one that supplies the scripted colour
            // and reports acceptance, so the button's own code for choosing a colour runs without
            // a dialog on screen. The hook belongs to the shared data module, so the previous one
            // must be put back right after the call, or later colour choices would all get this
            // value.
            auto previous = dm->RunColorDialog;
            dm->RunColorDialog = [colour](int32_t& Colour) {
                Colour = colour;
                return true;
            };
            window->cpColor->ChooseMoreColor();
            dm->RunColorDialog = previous;
        }
    } else if (verb == QLatin1String("switch")) {
        const auto [name, state] = rulesWord(rest);
        const int row = rowOfRule(*window, name);
        // Name and state are both checked before the item is touched: row -1 would give a null
        // item, and a misspelt state must not be taken for "off".
        if (row < 0 || (state != QLatin1String("on") && state != QLatin1String("off")))
            return Context.Fail(QStringLiteral("mailrules switch needs a rule's name and on or off"));
        window->vstRules->topLevelItem(row)->setCheckState(0, state == QLatin1String("on") ? Qt::Checked
                                                                                             : Qt::Unchecked);
    } else if (verb == QLatin1String("checking")) {
        // Replaces the function the rules editor asks whether a mail check is running. "on" makes
        // it answer yes without a real check. Any other word puts in the real query, which looks
        // up the mail slice anew at each call and answers no when there is no data module or
        // slice. The state is printed afterwards because the enabled commands may depend on the
        // answer.
        if (rest == QLatin1String("on"))
            window->Editor().SetMailCheckProbe([] { return true; });
        else
            window->Editor().SetMailCheckProbe([] {
                const mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
                return slice && slice->MailCheckRunning();
            });
        printState(Context, *window);
    } else if (verb == QLatin1String("state")) {
        printState(Context, *window);
    } else if (verb == QLatin1String("details")) {
        printDetails(Context, *window);
    } else if (verb == QLatin1String("close")) {
        // The window may refuse to close, so its visibility decides what is reported. It is
        // deleted just when it has really gone, and that clears the shared QPointer, so the next
        // command cannot reach the old window. The window must not be used after this branch.
        window->close();
        QApplication::processEvents();
        const bool open = window->isVisible();
        Context.Print(open ? QStringLiteral("RULES open") : QStringLiteral("RULES closed"));
        if (!open)
            delete window;
    } else {
        Context.Fail(QStringLiteral("mailrules: unknown command \"%1\"").arg(verb));
    }
    QApplication::processEvents();
}
