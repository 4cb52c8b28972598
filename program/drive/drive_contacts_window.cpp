// The driver's contacts commands (see drive.h), on the open contacts window:
//   contacts add-folder NAME      "Add New Folder" beside the focused folder,
//                                 NAME typed into its caption editor; prints
//                                 "FOLDER <id>"
//   contacts add-sub-folder NAME  "Add New Sub Folder" under it, likewise
//   contacts select ID...         the list entries of those contact ids
//                                 selected, the first focused (folders are
//                                 selected with "select ID")
//   contacts delete               "Delete Contact" on the selected entries
//   contacts move FOLDER-ID       "Move to..." with the folder chooser
//                                 answered by that folder
//   contacts view cards|list      "Card View" or "List View"
//   contacts sort COLUMN [desc]   the list sorted by a column (number or
//                                 caption), ascending unless "desc"
//   contacts option NAME on|off   show-image, alternate-rows, business-address,
//                                 home-address, other-address, vertical,
//                                 focus-destination ("FocuseDestinationFolderAfterDD");
//                                 and NAME NUMBER for the card spacing items
//                                 spacing-h, spacing-v, margin-top,
//                                 margin-left, margin-right, margin-bottom,
//                                 card-size
//   contacts list                 "CONTACTS folder=<id> view=cards|list
//                                 sort=<column> asc|desc current=<id>
//                                 spacing=<h>,<v> margins=<t>,<l>,<r>,<b>
//                                 card=<width>", then one line per entry in
//                                 list order: "ENTRY <id>" and the texts of
//                                 the shown columns, tab-separated; then
//                                 "CARD <left> <top> <width> <height>"
//                                 (a selected card ends with " selected")
//   contacts preview              the details view's plain text, one
//                                 "PREVIEW <line>" per line
//   contacts tab N                record tab N (0 details, 1 comments, 2 links)
//   contacts letter N             letter tab N (0 "ALL", 1 "123", 2..27 A..Z)
//   contacts find first|next COLUMN OPERATOR TERM
//                                 the quick search: COLUMN a column number,
//                                 "any" or "comments"; OPERATOR starts,
//                                 contains, ends or regexpr; prints
//                                 "FOUND <id>" or "FOUND none"
//   contacts flag ID              the flag marker (0 clears) on the selected
//                                 entries
//   contacts new-flag NAME        "Create a New Flag Marker:" with NAME;
//                                 prints "FLAG <id>"
//   contacts colour VALUE|none    "Change Contacts Card Color..." answered
//                                 with the colour VALUE (decimal or 0x...),
//                                 or clNone
//   contacts print details|comments preview|print
//                                 the four printing commands (answer the
//                                 preview with "preview", the print dialog
//                                 with "printto")
//   contacts export-vcard FILE    "Export Contact to vCard file..." on the
//                                 selected entries, the save dialog answered
//                                 with FILE
//   contacts import FILTER FILE   "Import from File...", the open dialog
//                                 answered with FILE under filter FILTER (1
//                                 comma-separated, 2 tab-separated, 3 vCard);
//                                 runs after this command, so the script
//                                 answers the CSV dialog with "csvimport"
//                                 while it is open; "CONTACTS import closed"
//                                 once the command is done
//   contacts export-list FILE     "Export Contacts List", the save dialog
//                                 answered with FILE
//   contacts rows                 "ROWS read=<entries read> whole=0|1": a
//                                 long list is read a page at a time
//   contacts read-all             the entries not read yet read, as for work
//                                 on every row
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/cardgrid/contact_grid.h"
#include "platform/richtext/document/document_text.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contacts_form.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

TContactsForm* contactsWindow() { return dm ? dynamic_cast<TContactsForm*>(dm->SectionWindow(2)) : nullptr; }

std::pair<QString, QString> splitWord(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {trimmed, QString()};
    return {trimmed.left(blank), trimmed.mid(blank + 1).trimmed()};
}

void runContactsAction(TDriveContext& Context, TContactsForm& Window, QAction* Action)
{
    RunWindowAction(Context, Action, [&Window] { Window.UpdateContactActions(); });
}

void addFolder(TDriveContext& Context, TContactsForm& Window, QAction* Action, const QString& Name)
{
    if (Name.isEmpty())
        return Context.Fail(QStringLiteral("contacts: a folder needs a name"));
    TNavigatorTree* tree = Window.vstContactsTree;
    tree->setFocus();
    if (!tree->FocusedNode())
        if (TNavNode* top = tree->Model()->FirstRoot())
            tree->FocusAndSelect(top);
    runContactsAction(Context, Window, Action);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(tree->NodeEditor());
    TNavNode* node = tree->FocusedNode();
    if (!editor || !node || !node->Data())
        return Context.Fail(QStringLiteral("contacts: no folder caption editor opened"));
    editor->selectAll();
    DriveTypeText(editor, Name);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    Context.Print(QStringLiteral("FOLDER %1").arg(node->Data()->Id));
}

int columnOf(const QString& Text)
{
    bool number = false;
    const int value = Text.toInt(&number);
    if (number)
        return value >= 0 && value < kContactColumnCount ? value : -1;
    for (int column = 0; column < kContactColumnCount; ++column)
        if (QString::fromLatin1(ContactColumnInfo(column).Caption).compare(Text, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

void printList(TDriveContext& Context, TContactsForm& Window)
{
    TContactEntriesModel* model = Window.ListModel();
    TvelmContactGrid* grid = Window.ContactGrid;
    Context.Print(QStringLiteral("CONTACTS folder=%1 view=%2 sort=%3 %4 current=%5 spacing=%6,%7 "
                                 "margins=%8,%9,%10,%11 card=%12")
                      .arg(dm->DatabaseState.LastContactFolderId)
                      .arg(Window.CardViewShown() ? QStringLiteral("cards") : QStringLiteral("list"))
                      .arg(model->SortColumn())
                      .arg(model->SortAscending() ? QStringLiteral("asc") : QStringLiteral("desc"))
                      .arg(dm->DatabaseState.CurrentContactID)
                      .arg(grid->SpacingH)
                      .arg(grid->SpacingV)
                      .arg(grid->MarginTop)
                      .arg(grid->MarginLeft)
                      .arg(grid->MarginRight)
                      .arg(grid->MarginBottom)
                      .arg(grid->DefCellWidth));
    QHeaderView* header = Window.vstContactsList->header();
    for (int row = 0; row < model->Count(); ++row) {
        QStringList texts{QStringLiteral("ENTRY %1").arg(model->EntryAt(row)->Id)};
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!Window.vstContactsList->isColumnHidden(column))
                texts << ContactCellText(*model->EntryAt(row), column, model->FlagName);
        }
        Context.Print(texts.join(QLatin1Char('\t')));
        if (const TcgCellObject* card = model->EntryAt(row)->Card)
            Context.Print(QStringLiteral("CARD %1 %2 %3 %4%5")
                              .arg(card->Left)
                              .arg(card->Top)
                              .arg(card->Width)
                              .arg(card->Height)
                              .arg(card->Selected ? QStringLiteral(" selected") : QString()));
    }
}

void setOption(TDriveContext& Context, TContactsForm& Window, const QString& Argument)
{
    const auto [name, value] = splitWord(Argument);
    const char* spins[] = {"spacing-h", "spacing-v", "margin-top", "margin-left", "margin-right", "margin-bottom",
                           "card-size"};
    for (size_t i = 0; i < Window.CardSpacingEdits.size(); ++i)
        if (name == QLatin1String(spins[i])) {
            bool ok = false;
            const int number = value.toInt(&ok);
            if (!ok)
                return Context.Fail(QStringLiteral("contacts: %1 needs a number").arg(name));
            Window.CardSpacingEdits[i]->setValue(number);
            QApplication::processEvents();
            return;
        }
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return Context.Fail(QStringLiteral("contacts: \"%1\" is neither on nor off").arg(value));
    const bool on = value == QLatin1String("on");
    if (name == QLatin1String("focus-destination")) {
        dm->Options.FocuseDestinationFolderAfterDD = on;
        return;
    }
    const std::pair<const char*, QAction*> toggles[] = {
        {"show-image", Window.actCardViewShowImage},       {"alternate-rows", Window.actAlternateListViewRowColors},
        {"business-address", Window.SpTBXItem81},          {"home-address", Window.SpTBXItem85},
        {"other-address", Window.SpTBXItem82},
    };
    for (const auto& [toggle, action] : toggles)
        if (name == QLatin1String(toggle)) {
            if (action->isChecked() != on)
                action->trigger();
            QApplication::processEvents();
            return;
        }
    if (name == QLatin1String("vertical")) {
        Window.UpdateContactActions();
        (on ? Window.actCardViewArrangeVertical : Window.actCardViewArrangeHorizontal)->trigger();
        QApplication::processEvents();
        return;
    }
    Context.Fail(QStringLiteral("contacts: no option \"%1\"").arg(name));
}

void find(TDriveContext& Context, TContactsForm& Window, const QString& Argument)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 4 || (words[0] != QLatin1String("first") && words[0] != QLatin1String("next")))
        return Context.Fail(QStringLiteral("contacts find needs first|next COLUMN OPERATOR TERM"));
    int field = kQuickSearchAnyColumn;
    if (words[1] == QLatin1String("comments"))
        field = kQuickSearchComments;
    else if (words[1] != QLatin1String("any") && (field = columnOf(words[1])) < 0)
        return Context.Fail(QStringLiteral("contacts: no column \"%1\"").arg(words[1]));
    const std::pair<const char*, TQuickSearchOperator> operators[] = {
        {"starts", TQuickSearchOperator::StartsWith},
        {"contains", TQuickSearchOperator::Contains},
        {"ends", TQuickSearchOperator::EndsWith},
        {"regexpr", TQuickSearchOperator::RegExpr},
    };
    const auto op = std::find_if(std::begin(operators), std::end(operators),
                                 [&](const auto& Each) { return words[2] == QLatin1String(Each.first); });
    if (op == std::end(operators))
        return Context.Fail(QStringLiteral("contacts: no operator \"%1\"").arg(words[2]));
    Window.GridSearchFieldClick(field);
    if (field != kQuickSearchComments)
        Window.GridSearchOperatorTypeClick(op->second);
    Window.edQuickSearchTerm->setText(words.mid(3).join(QLatin1Char(' ')));
    (words[0] == QLatin1String("next") ? Window.tbiFindNextQuickSearch : Window.tbiFindQuickSearch)->trigger();
    QApplication::processEvents();
    const QModelIndex focused = Window.vstContactsList->currentIndex();
    const TContactNodeData* entry = Window.ListModel()->EntryOf(focused);
    const bool selected = focused.isValid() && Window.vstContactsList->selectionModel()->isSelected(focused);
    Context.Print(entry && selected ? QStringLiteral("FOUND %1").arg(entry->Id) : QStringLiteral("FOUND none"));
}

void printPreview(TDriveContext& Context, TContactsForm& Window)
{
    const QString text = plainText(Window.rveContact->document());
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        Context.Print(QStringLiteral("PREVIEW ") + line);
}

void setColour(TDriveContext& Context, TContactsForm& Window, const QString& Value)
{
    bool ok = Value == QLatin1String("none");
    const int32_t colour = ok ? int32_t(clNone) : int32_t(Value.toLongLong(&ok, 0));
    if (!ok)
        return Context.Fail(QStringLiteral("contacts colour needs a number or none"));
    auto previous = dm->RunColorDialog;
    dm->RunColorDialog = [colour](int32_t& Color) {
        Color = colour;
        return true;
    };
    runContactsAction(Context, Window, Window.actChangeColorOfContact);
    dm->RunColorDialog = previous;
}

void print(TDriveContext& Context, TContactsForm& Window, const QString& Argument)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 2 || (words[0] != QLatin1String("details") && words[0] != QLatin1String("comments")) ||
        (words[1] != QLatin1String("preview") && words[1] != QLatin1String("print")))
        return Context.Fail(QStringLiteral("contacts print needs details|comments preview|print"));
    const bool details = words[0] == QLatin1String("details");
    const bool preview = words[1] == QLatin1String("preview");
    QAction* action = details ? (preview ? Window.actPrintPreviewContactDetails : Window.actPrintContactDetails)
                              : (preview ? Window.actPrintPreviewContactComments : Window.actPrintContactComments);
    runContactsAction(Context, Window, action);
}

// Runs Action with FILE as the answer of the file dialog it asks; an answer
// it did not take is dropped again.
void contactsWithFile(TDriveContext& Context, TContactsForm& Window, QAction* Action, const QString& File)
{
    if (File.isEmpty())
        return Context.Fail(QStringLiteral("contacts: \"%1\" needs a file").arg(Action->text()));
    const size_t queued = Context.Files.size();
    Context.Files.push_back(File);
    runContactsAction(Context, Window, Action);
    if (Context.Files.size() > queued)
        Context.Files.pop_back();
}

void contactsImportFile(TDriveContext& Context, TContactsForm& Window, const QString& Argument)
{
    const auto [filterText, file] = splitWord(Argument);
    bool ok = false;
    const int filter = filterText.toInt(&ok);
    if (!ok || filter < 1 || filter > 3 || file.isEmpty())
        return Context.Fail(QStringLiteral("contacts import needs a filter (1, 2 or 3) and a file"));
    Context.Files.push_back(file);
    QTimer::singleShot(0, &Window, [&Context, window = &Window, filter] {
        const size_t queued = Context.Files.size();
        // The script's answer names the file; the filter it was chosen under
        // is set on top of it.
        const TFileDialogPresenter answer = SetFileDialogPresenter({});
        SetFileDialogPresenter([answer, filter](TFileDialog& Dialog) {
            if (!answer || !answer(Dialog))
                return false;
            Dialog.FilterIndex = filter;
            return true;
        });
        runContactsAction(Context, *window, window->SpTBXItem75);
        SetFileDialogPresenter(answer);
        if (Context.Files.size() == queued && !Context.Files.empty())
            Context.Files.pop_back();
        Context.Print(QStringLiteral("CONTACTS import closed"));
    });
}

}  // namespace

ZT_DRIVE_COMMAND(contacts)
{
    TContactsForm* window = contactsWindow();
    if (!window)
        return Context.Fail(QStringLiteral("contacts: the contacts window is not open"));
    const auto [command, rest] = splitWord(Argument);
    if (command == QLatin1String("add-folder"))
        return addFolder(Context, *window, window->actNavAddFolder, rest);
    if (command == QLatin1String("add-sub-folder"))
        return addFolder(Context, *window, window->actNavAddSubFolder, rest);
    if (command == QLatin1String("select")) {
        std::vector<int> rows;
        for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int id = word.toInt(&ok);
            const int row = ok ? window->ListModel()->RowOfId(id) : -1;
            if (row < 0)
                return Context.Fail(QStringLiteral("contacts: no entry shows contact \"%1\"").arg(word));
            rows.push_back(row);
        }
        if (rows.empty())
            return Context.Fail(QStringLiteral("contacts select needs contact ids"));
        QTreeView* list = window->vstContactsList;
        TContactEntriesModel* model = window->ListModel();
        QItemSelection selection;
        for (int row : rows)
            selection.select(model->index(row, 0), model->index(row, kContactColumnCount - 1));
        list->selectionModel()->setCurrentIndex(model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        list->scrollTo(model->index(rows.front(), 0));
        QApplication::processEvents();
        Context.Print(QStringLiteral("CURRENT %1").arg(dm->DatabaseState.CurrentContactID));
        return;
    }
    if (command == QLatin1String("delete"))
        return runContactsAction(Context, *window, window->actDeleteContact);
    if (command == QLatin1String("move")) {
        bool ok = false;
        const int target = rest.toInt(&ok);
        if (!ok)
            return Context.Fail(QStringLiteral("contacts move needs a folder id"));
        auto previous = dm->RunChooseFolderDialog;
        bool found = false;
        dm->RunChooseFolderDialog = [target, &found](QDialog& Dialog) {
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            QApplication::processEvents();
            TNavNode* node = WalkNavigatorNodes(*form.vst, true, [target](TNavNode* Node) {
                return Node->Data() && Node->Data()->Id == target;
            });
            if (!node)
                return int(QDialog::Rejected);
            found = true;
            form.vst->FocusAndSelect(node);
            form.accept();
            return form.result();
        };
        runContactsAction(Context, *window, window->actMoveContacts);
        dm->RunChooseFolderDialog = previous;
        if (!found)
            return Context.Fail(QStringLiteral("contacts: the chooser shows no folder %1").arg(target));
        return;
    }
    if (command == QLatin1String("view")) {
        if (rest != QLatin1String("cards") && rest != QLatin1String("list"))
            return Context.Fail(QStringLiteral("contacts view needs cards or list"));
        return runContactsAction(Context, *window, rest == QLatin1String("cards") ? window->actCardView
                                                                                  : window->actListView);
    }
    if (command == QLatin1String("sort")) {
        QString columnText = rest;
        bool ascending = true;
        if (columnText.endsWith(QLatin1String(" desc"))) {
            ascending = false;
            columnText.chop(5);
        }
        const int column = columnOf(columnText.trimmed());
        if (column < 0)
            return Context.Fail(QStringLiteral("contacts: no column \"%1\"").arg(columnText));
        window->SortBy(column, ascending);
        QApplication::processEvents();
        return;
    }
    if (command == QLatin1String("option"))
        return setOption(Context, *window, rest);
    if (command == QLatin1String("list"))
        return printList(Context, *window);
    if (command == QLatin1String("rows")) {
        Context.Print(QStringLiteral("ROWS read=%1 whole=%2")
                          .arg(window->ListModel()->Count())
                          .arg(window->WholeListLoaded() ? 1 : 0));
        return;
    }
    if (command == QLatin1String("read-all")) {
        window->LoadWholeList();
        return;
    }
    if (command == QLatin1String("preview"))
        return printPreview(Context, *window);
    if (command == QLatin1String("tab") || command == QLatin1String("letter")) {
        bool ok = false;
        const int index = rest.toInt(&ok);
        TvelmTabset* tabs = command == QLatin1String("tab") ? window->RecordTabs : window->ContactJumpBar;
        if (!ok || index < 0 || index >= tabs->TabItems()->Count())
            return Context.Fail(QStringLiteral("contacts %1 needs a tab number").arg(command));
        tabs->SetTabIndex(index);
        QApplication::processEvents();
        return;
    }
    if (command == QLatin1String("find"))
        return find(Context, *window, rest);
    if (command == QLatin1String("flag")) {
        bool ok = false;
        const int flag = rest.toInt(&ok);
        if (!ok)
            return Context.Fail(QStringLiteral("contacts flag needs a flag marker id"));
        window->FlagMarkerClick(flag);
        QApplication::processEvents();
        return;
    }
    if (command == QLatin1String("new-flag")) {
        if (!window->CreateFlagMarker(rest))
            return Context.Fail(QStringLiteral("contacts: no flag marker was made"));
        Context.Print(QStringLiteral("FLAG %1").arg(dm->PendingFlagId));
        return;
    }
    if (command == QLatin1String("colour"))
        return setColour(Context, *window, rest);
    if (command == QLatin1String("print"))
        return print(Context, *window, rest);
    if (command == QLatin1String("export-vcard"))
        return contactsWithFile(Context, *window, window->SpTBXItem76, rest);
    if (command == QLatin1String("export-list"))
        return contactsWithFile(Context, *window, window->actExportContactsList, rest);
    if (command == QLatin1String("import"))
        return contactsImportFile(Context, *window, rest);
    Context.Fail(QStringLiteral("contacts: no command \"%1\"").arg(command));
}
