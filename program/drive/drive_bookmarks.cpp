// The driver's bookmarks commands (see drive.h), on the open bookmarks window:
//   bookmarks add-folder NAME         "Add New Folder" beside the focused folder,
//                                     NAME typed into its caption; "FOLDER <id>"
//   bookmarks select-folder PATH      the folder of PATH ("URLs and Internet
//                                     Bookmarks/Work") selected; "SELECTED <id>"
//   bookmarks select ID...            those bookmarks selected, the first focused
//   bookmarks view cards|list         "Card View" or "List View"
//   bookmarks layout 0|1|2            that layout ("LAYOUT <n>")
//   bookmarks search FIELD OP TEXT    Find First: FIELD any, comments or a column
//                                     number; OP contains, starts, ends or regexpr;
//   bookmarks search next             Find Next; both print "FOUND <id>" or
//                                     "NOT FOUND"
//   bookmarks rate N                  the selected bookmarks rated N
//   bookmarks flag ID                 the selected bookmarks flagged ID (0 clears)
//   bookmarks colour RRGGBB           the selected bookmarks coloured
//   bookmarks comments TEXT           TEXT as the current bookmark's comments,
//                                     then "Save"
//   bookmarks card                    the details view's text
//   bookmarks import KIND             File > Import: KIND csv, ie (a folder of
//                                     shortcut files), mozilla, opera or tidelo;
//                                     the file or folder from "file" (the CSV
//                                     dialog as "csv" answers it, the Tidelo
//                                     password from "password"); then
//                                     "IMPORTED folders=<n> bookmarks=<n>",
//                                     "FOCUSED <id> expanded=<0|1>" and the
//                                     tree's paths below the top folder, one
//                                     "FOLDER <path>" a line
//   bookmarks list                    "BOOKMARKS folder=<id> view=cards|list
//                                     layout=<n> current=<id> comments=<text>",
//                                     then one line per entry in list order:
//                                     "ENTRY <id>" and the shown texts, tab-separated
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_bookmark_commands.h"
#include "program/drive/drive_item_section.h"
#include "program/drive/drive_navigator.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/vault/bookmarks/bookmark_entries.h"
#include "sections/vault/bookmarks/bookmark_imports.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmarks_form.h"
#include "foundation/controls/tabset/tabset.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTreeView>

namespace {

TBookmarksForm* bookmarksWindow() { return dm ? dynamic_cast<TBookmarksForm*>(dm->SectionWindow(10)) : nullptr; }

void printBookmarks(TDriveContext& Context, TBookmarksForm& Window)
{
    // The stored comments of the current bookmark, as plain text.
    QString comments;
    if (dm->Bookmarks && dm->Bookmarks->GetActive() && Window.CurrentItemId() > 0 &&
        dm->Bookmarks->Locate("id", TVariant::FromInteger(Window.CurrentItemId())))
        comments = BookmarkPlainComments(dm->Bookmarks->GetWideMemo("Comments")).simplified();
    const TNavNode* folder = Window.NavTree->FocusedNode();
    Context.Print(QStringLiteral("BOOKMARKS folder=%1 view=%2 layout=%3 current=%4 comments=%5")
                      .arg(folder && folder->Data() ? folder->Data()->Id : 0)
                      .arg(Window.CardViewShown() ? QStringLiteral("cards") : QStringLiteral("list"))
                      .arg(Window.CurrentLayout())
                      .arg(Window.CurrentItemId())
                      .arg(comments));
    PrintItemEntries(Context, Window);
}

void printFound(TDriveContext& Context, TBookmarksForm& Window)
{
    const QModelIndex current = Window.List->currentIndex();
    const auto* entry = current.isValid() ? Window.Model()->EntryAt(current.row()) : nullptr;
    Context.Print(entry && Window.List->selectionModel()->isRowSelected(current.row(), QModelIndex())
                      ? QStringLiteral("FOUND %1").arg(entry->Id)
                      : QStringLiteral("NOT FOUND"));
}

// "any", "comments" or a column number; -3 for anything else.
int searchField(const QString& Word)
{
    if (Word == QStringLiteral("any"))
        return kQuickSearchAnyColumn;
    if (Word == QStringLiteral("comments"))
        return kQuickSearchComments;
    bool ok = false;
    const int column = Word.toInt(&ok);
    return ok && column >= 0 && column < kBookmarkColumnCount ? column : -3;
}

void runImport(TDriveContext& Context, TBookmarksForm& Window, const QString& Kind)
{
    const struct {
        const char* Kind;
        QAction* TBookmarksForm::*Action;
    } kinds[] = {{"csv", &TBookmarksForm::actImportBookmarksCSV},
                 {"ie", &TBookmarksForm::actImportIEFavorites},
                 {"mozilla", &TBookmarksForm::actImportMozilla},
                 {"opera", &TBookmarksForm::actImportOpera},
                 {"tidelo", &TBookmarksForm::actImportTidelo}};
    QAction* action = nullptr;
    for (const auto& each : kinds)
        if (Kind == QLatin1String(each.Kind))
            action = Window.*each.Action;
    if (!action)
        return Context.Fail(QStringLiteral("bookmarks import needs csv, ie, mozilla, opera or tidelo"));
    Window.UpdateFrameActions();
    if (!action->isEnabled())
        return Context.Print(QStringLiteral("IMPORT disabled"));
    action->trigger();
    QApplication::processEvents();
    Context.Print(QStringLiteral("IMPORTED folders=%1 bookmarks=%2")
                      .arg(Window.LastImport().Folders)
                      .arg(Window.LastImport().Bookmarks));
    if (TNavNode* focused = Window.NavTree->FocusedNode())
        Context.Print(QStringLiteral("FOCUSED %1 expanded=%2")
                          .arg(focused->Data() ? focused->Data()->Id : 0)
                          .arg(Window.NavTree->IsExpanded(focused) ? 1 : 0));
    if (TNavNode* top = Window.NavTree->Model()->FirstRoot())
        PrintFolderPaths(Context, *Window.NavTree, top, top->Data()->Name);
}

}  // namespace

ZT_DRIVE_COMMAND(bookmarks)
{
    TBookmarksForm* window = bookmarksWindow();
    QString verb, rest;
    const TDriveItemSection section{"bookmarks", "bookmark", [window](int Id) { return window->Model()->RowOfId(Id); },
                                    [window](int Id) { window->ShowBookmarkPreview(Id); }};
    if (RunItemSectionCommand(Context, window, section, Argument, verb, rest))
        return;
    if (verb == QStringLiteral("layout")) {
        bool ok = false;
        const int layout = rest.toInt(&ok);
        if (!ok || layout < 0 || layout > 2)
            return Context.Fail(QStringLiteral("bookmarks layout needs 0, 1 or 2"));
        window->SetLayout(layout, true);
        QApplication::processEvents();
        Context.Print(QStringLiteral("LAYOUT %1").arg(window->CurrentLayout()));
    } else if (verb == QStringLiteral("search")) {
        if (rest == QStringLiteral("next")) {
            window->QuickSearch(true);
            return printFound(Context, *window);
        }
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int field = words.size() >= 3 ? searchField(words[0]) : -3;
        const QStringList operators{QStringLiteral("starts"), QStringLiteral("contains"), QStringLiteral("ends"),
                                    QStringLiteral("regexpr")};
        const int op = words.size() >= 3 ? int(operators.indexOf(words[1])) : -1;
        if (field == -3 || op < 0)
            return Context.Fail(QStringLiteral("bookmarks search needs FIELD OPERATOR TEXT or next"));
        window->ChooseQuickSearchField(field);
        if (field != kQuickSearchComments)
            window->ChooseQuickSearchOperator(TQuickSearchOperator(op));
        window->edQuickSearchTerm->setText(words.mid(2).join(QLatin1Char(' ')));
        window->QuickSearch(false);
        printFound(Context, *window);
    } else if (verb == QStringLiteral("rate") || verb == QStringLiteral("flag") || verb == QStringLiteral("colour")) {
        bool ok = false;
        const int value = verb == QStringLiteral("colour") ? rest.toInt(&ok, 16) : rest.toInt(&ok);
        if (!ok)
            return Context.Fail(QStringLiteral("bookmarks %1 needs a value").arg(verb));
        window->UpdateFrameActions();
        if (verb == QStringLiteral("rate"))
            window->SetRatingOfSelected(value);
        else if (verb == QStringLiteral("flag"))
            window->FlagMarkerClick(value);
        else  // RRGGBB to the platform's colour value (red in the low byte)
            window->SetColorOfSelected(int(RGBColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)));
        Context.Print(QStringLiteral("%1 %2 on %3").arg(verb.toUpper(), rest).arg(window->SelectedItemIds().size()));
    } else if (verb == QStringLiteral("list")) {
        printBookmarks(Context, *window);
    } else if (verb == QStringLiteral("import")) {
        runImport(Context, *window, rest);
    } else if (RunBookmarkCommand(Context, *window, verb, rest, [&](const QString& Ids) {
                   QString selectVerb, selectRest;
                   RunItemSectionCommand(Context, window, section, QStringLiteral("select ") + Ids, selectVerb,
                                         selectRest);
                   return Context.ExitCode == 0 && !window->SelectedItemIds().empty();
               })) {
        return;
    } else {
        Context.Fail(QStringLiteral("bookmarks: unknown command \"%1\"").arg(verb));
    }
}
