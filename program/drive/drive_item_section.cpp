// The verbs the item-section windows' driver commands share (see
// drive_item_section.h).
#include "program/drive/drive_item_section.h"

#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_navigator.h"

#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/finance/frame/item_section_form.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QTextBrowser>
#include <QTreeView>

// Carries out text commands on an item-section window and answers through Context.
// RunItemSectionCommand rejects a null window, splits the argument with SplitDriveVerb and hands
// the parts to runVerb, which drives the window's own tree, list, tabs and actions. The state
// printed afterwards is mostly read back from the window, so a line such as SELECTED or VIEW tells
// what the window ended up with and not what was asked for. PrintItemEntries stands apart from
// that path and only reads the list's model.
void PrintItemEntries(TDriveContext& Context, TItemSectionForm& Window)
{
    const QAbstractItemModel* model = Window.List->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts{QStringLiteral("ENTRY %1").arg(model->index(row, 0).data(kItemIdRole).toInt())};
        // Column 0 gives only the id, through its role. Hidden columns are left out without a
        // placeholder, so a text's position in the line depends on which columns are shown.
        for (int column = 1; column < model->columnCount(); ++column)
            if (!Window.List->isColumnHidden(column))
                texts << model->index(row, column).data().toString();
        Context.Print(texts.join(QLatin1Char('\t')));
    }
}

// Only the first space splits: "  select 12  14 " gives "select" and "12  14", the inner blanks
// kept. A lone "card" gives an empty Rest.
void SplitDriveVerb(const QString& Argument, QString& Verb, QString& Rest)
{
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    Verb = blank < 0 ? trimmed : trimmed.left(blank);
    Rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
}

namespace {

// True means the verb was recognised, even if it failed through Context.Fail; false is kept for an
// unknown verb.
bool runVerb(TDriveContext& Context, TItemSectionForm& Window, const TDriveItemSection& Section, const QString& Verb,
             const QString& Rest)
{
    const QString command = QString::fromLatin1(Section.Command);
    const auto update = [&Window] { Window.UpdateFrameActions(); };
    if (Verb == QStringLiteral("add-folder")) {
        if (Rest.isEmpty()) {
            Context.Fail(command + QStringLiteral(": a folder needs a name"));
            return true;
        }
        TNavNode* node = AddNamedFolder(Context, *Window.NavTree, Window.actNavAddFolder, update, Rest, Section.Command);
        if (node)
            Context.Print(QStringLiteral("FOLDER %1").arg(node->Data()->Id));
    } else if (Verb == QStringLiteral("select-folder")) {
        TNavNode* node = NodeOfPath(*Window.NavTree, Rest);
        if (!node) {
            Context.Fail(command + QStringLiteral(": no folder \"%1\"").arg(Rest));
            return true;
        }
        Window.NavTree->FocusAndSelect(node);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SELECTED %1").arg(node->Data()->Id));
    } else if (Verb == QStringLiteral("select")) {
        QItemSelection selection;
        int first = -1;
        QAbstractItemModel* model = Window.List->model();
        for (const QString& word : Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A word that is no number converts to 0 and is looked up as id 0. An unlisted id
            // returns before the window is touched, so a bad list leaves the selection as it was.
            const int row = Section.RowOfId(word.toInt());
            if (row < 0) {
                Context.Fail(command + QStringLiteral(": no %1 %2 in the list").arg(QLatin1String(Section.ItemWord), word));
                return true;
            }
            if (first < 0)
                first = row;
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        }
        if (first < 0) {
            Context.Fail(command + QStringLiteral(" select needs ids"));
            return true;
        }
        // Focus goes first, to the row of the first id named rather than the topmost one. The
        // Select flag then adds the collected rows without clearing and without moving the current
        // index.
        Window.FocusAndSelectRow(first);
        Window.List->selectionModel()->select(selection, QItemSelectionModel::Select);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SELECTED %1").arg(Window.SelectedItemIds().size()));
    } else if (Verb == QStringLiteral("view")) {
        if (Rest != QStringLiteral("cards") && Rest != QStringLiteral("list")) {
            Context.Fail(command + QStringLiteral(" view needs cards or list"));
            return true;
        }
        // Visibility is tested below, so the actions must be brought up to date first. A hidden
        // action is not run, and the VIEW line still reports the view in force.
        Window.UpdateFrameActions();
        QAction* action = Rest == QStringLiteral("cards") ? Window.actCardView : Window.actListView;
        if (action->isVisible())
            RunWindowAction(Context, action, update);
        Context.Print(QStringLiteral("VIEW %1").arg(Window.CardViewShown() ? QStringLiteral("cards") : QStringLiteral("list")));
    } else if (Verb == QStringLiteral("comments")) {
        // What the record card shows: the current item while the list holds it.
        if (Window.ListedCurrentItemId() <= 0 || !Window.CommentsEditor || !Window.CommentsEditor->rve) {
            Context.Fail(command + QStringLiteral(" comments needs a current %1").arg(QLatin1String(Section.ItemWord)));
            return true;
        }
        Window.RecordTabs->SetTabIndex(1);
        Section.ShowPreview(Window.ListedCurrentItemId());
        TvelmRichViewEdit* editor = Window.CommentsEditor->rve;
        // Selecting everything first makes the inserted text replace the old comments instead of
        // joining them.
        editor->selectAll();
        editor->insertText(Rest);
        // The flag is raised before the save action runs and read again after it: still set prints
        // "unsaved", cleared prints "saved".
        Window.CommentsEditor->setIsModified(true);
        RunWindowAction(Context, Window.actSaveComments, update);
        Context.Print(QStringLiteral("COMMENTS %1").arg(Window.CommentsEditor->IsModified() ? QStringLiteral("unsaved")
                                                                                             : QStringLiteral("saved")));
    } else if (Verb == QStringLiteral("card")) {
        Window.RecordTabs->SetTabIndex(0);
        Section.ShowPreview(Window.ListedCurrentItemId());
        // Blank lines of the details text are dropped and the others trimmed, so the output does
        // not keep the card's spacing.
        for (const QString& line : Window.DetailsView->toPlainText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                Context.Print(QStringLiteral("CARD ") + line.trimmed());
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool RunItemSectionCommand(TDriveContext& Context, TItemSectionForm* Window, const TDriveItemSection& Section,
                           const QString& Argument, QString& Verb, QString& Rest)
{
    // Checked before the split, so Verb and Rest keep the caller's values here. Both %1 marks take
    // the same word: "bookmarks: the bookmarks window is not open".
    if (!Window) {
        Context.Fail(QStringLiteral("%1: the %1 window is not open").arg(QLatin1String(Section.Command)));
        return true;
    }
    SplitDriveVerb(Argument, Verb, Rest);
    return runVerb(Context, *Window, Section, Verb, Rest);
}
