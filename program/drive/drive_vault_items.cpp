// The driver's vault item commands (see drive.h), on the open vault window:
//   vault select ID[,ID...]     those items selected in the list, the first
//                               focused; "SELECTED n"
//   vault new                   "Add Password": a new editor; "EDITOR new"
//   vault new-item TYPE COLUMN=VALUE...
//                               a new editor, type code TYPE chosen, each box
//                               of its page filled by its column's name
//                               ("Name" the name box; a value in double
//                               quotes may hold blanks, "\n" is a line
//                               break, dates are day counts), then saved:
//                               "EDITOR saved ID" or "EDITOR not-saved"
//   vault edit ID               item ID selected, "Edit Password"; "EDITOR
//                               edit ID" or "EDITOR none"
//   vault delete                "Delete Password" on the selected items
//   vault move FOLDER-ID        "Move to..." with the chooser answered FOLDER-ID
//                               (as "choosefolder" answers it)
//   vault flag ID               the Flag button's flag ID on the selected items
//   vault colour RRGGBB         "Change Password Color..." with the colour
//                               dialog answered RRGGBB (hexadecimal)
//   vault copy user|password    the copy command; "CLIPBOARD secret lines=N
//                               chars=M" (the values themselves are not printed)
//   vault card                  the details view's text: "CARD" and its lines
//   vault comments TEXT         TEXT typed into the comments tab, then saved:
//                               "COMMENTS saved" or "COMMENTS not-saved"
// And the "editor" commands on the newest vault item editor:
//   editor set NAME TEXT        the box of column NAME on the shown page
//                               ("Name" the name box), or the control of
//                               that object name
//   editor type CODE            the type menu's choice
//   editor page N               record tab N (0 details, 1 notes)
//   editor save                 "EDITOR saved ID" or "EDITOR not-saved"
//   editor close                "EDITOR closed" or "EDITOR open"
//   editor show                 "CAPTION", "TYPE", "FOLDER", "FLAG" and one
//                               "FIELD column=text" per box of the shown page
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_vault_items.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_item_form.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_list_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>

namespace {

TVaultItemForm* newestVaultEditor()
{
    const QList<TVaultItemForm*> editors = OpenVaultItemEditors();
    for (auto it = editors.rbegin(); it != editors.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

QString lineBreaks(QString Text) { return Text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n")); }

// "COLUMN=VALUE" pairs; a value may be in double quotes.
QList<QPair<QString, QString>> columnValues(const QString& Text)
{
    QList<QPair<QString, QString>> pairs;
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(?:\"([^\"]*)\"|(\\S*))"));
    for (auto it = pair.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pairs.append({match.captured(1), match.capturedStart(2) >= 0 ? match.captured(2) : match.captured(3)});
    }
    return pairs;
}

bool setVaultBox(TVaultItemForm& Editor, const QString& Name, const QString& Text)
{
    if (Name == QLatin1String("Name")) {
        Editor.edName->setText(Text);
        emit Editor.edName->textEdited(Text);
        return true;
    }
    if (Editor.SetBoxText(Editor.Page(), Name, lineBreaks(Text)))
        return true;
    if (auto* edit = Editor.findChild<QLineEdit*>(Name)) {
        edit->setText(Text);
        return true;
    }
    if (auto* memo = Editor.findChild<QPlainTextEdit*>(Name)) {
        memo->setPlainText(lineBreaks(Text));
        return true;
    }
    return false;
}

// Saves through "&Save" as the user would: the editor closes when it wrote.
void saveVaultEditor(TDriveContext& Context, TVaultItemForm& Editor)
{
    QPointer<TVaultItemForm> guard(&Editor);
    Editor.btnSave->click();
    // The id is read before the editor closes and goes: a new item has it
    // only from its write.
    const int id = Editor.ItemId;
    QApplication::processEvents();
    const bool saved = guard.isNull() || !guard->isVisible();
    Context.Print(saved ? QStringLiteral("EDITOR saved %1").arg(id) : QStringLiteral("EDITOR not-saved"));
}

void showVaultEditor(TDriveContext& Context, TVaultItemForm& Editor)
{
    Context.Print(QStringLiteral("CAPTION %1").arg(Editor.windowTitle()));
    Context.Print(QStringLiteral("TYPE %1 %2").arg(Editor.TypeCode()).arg(Editor.SpTBXSubmenuItem1->text()));
    Context.Print(QStringLiteral("FOLDER %1 %2").arg(Editor.FolderId()).arg(Editor.eb_ItemFolder->text()));
    Context.Print(QStringLiteral("FLAG %1 %2").arg(Editor.FlagId()).arg(Editor.TBXSubmenuItem31->text()));
    Context.Print(QStringLiteral("FIELD Name=%1").arg(Editor.edName->text()));
    for (const TVaultBox& box : VaultPageBoxes(Editor.Page())) {
        const QString column = QString::fromLatin1(box.Column);
        QString text = Editor.BoxText(Editor.Page(), column);
        if (auto* edit = qobject_cast<QLineEdit*>(Editor.Box(Editor.Page(), column)))
            text = edit->displayText();
        Context.Print(QStringLiteral("FIELD %1=%2").arg(column, text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))));
    }
}

bool vaultEditorCommand(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)
{
    TVaultItemForm* editor = newestVaultEditor();
    if (!editor || (OnlyWhenActive && QApplication::activeWindow() != editor))
        return false;
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("set")) {
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        if (!setVaultBox(*editor, name, rest.section(QLatin1Char(' '), 1)))
            Context.Fail(QStringLiteral("editor set: no box or control %1").arg(name));
    } else if (command == QLatin1String("type")) {
        editor->ChooseType(rest.trimmed().toInt());
    } else if (command == QLatin1String("page")) {
        editor->SelectRecordTab(rest.trimmed().toInt());
    } else if (command == QLatin1String("save")) {
        saveVaultEditor(Context, *editor);
    } else if (command == QLatin1String("close")) {
        QPointer<TVaultItemForm> guard(editor);
        editor->close();
        QApplication::processEvents();
        Context.Print(guard.isNull() || !guard->isVisible() ? QStringLiteral("EDITOR closed") : QStringLiteral("EDITOR open"));
    } else if (command == QLatin1String("show")) {
        showVaultEditor(Context, *editor);
    } else {
        Context.Fail(QStringLiteral("editor: unknown command ") + command);
    }
    QApplication::processEvents();
    return true;
}

[[maybe_unused]] const bool vaultEditorRegistered = RegisterDriveEditorHandler(vaultEditorCommand);

bool selectVaultItems(TPasswordsForm& Window, const QString& Ids)
{
    QTreeView* list = Window.List;
    list->selectionModel()->clear();
    bool first = true;
    for (const QString& text : Ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int row = Window.Model()->RowOfId(text.trimmed().toInt());
        if (row < 0)
            return false;
        const QModelIndex index = Window.Model()->index(row, 0);
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        if (first)
            list->selectionModel()->setCurrentIndex(index, flags);
        else
            list->selectionModel()->select(index, flags);
        first = false;
    }
    QApplication::processEvents();
    Window.UpdateFrameActions();
    return !first;
}

}  // namespace

bool RunVaultItemCommand(TDriveContext& Context, TPasswordsForm& Window, const QString& Verb, const QString& Rest)
{
    const auto run = [&](QAction* Action) { RunWindowAction(Context, Action, [&Window] { Window.UpdateFrameActions(); }); };
    if (Verb == QLatin1String("select")) {
        if (!selectVaultItems(Window, Rest))
            Context.Fail(QStringLiteral("vault select: no listed item among %1").arg(Rest));
        else
            Context.Print(QStringLiteral("SELECTED %1").arg(Window.SelectedItemIds().size()));
    } else if (Verb == QLatin1String("new")) {
        run(Window.actAddPassword);
        Context.Print(newestVaultEditor() ? QStringLiteral("EDITOR new") : QStringLiteral("EDITOR none"));
    } else if (Verb == QLatin1String("new-item")) {
        const int type = Rest.section(QLatin1Char(' '), 0, 0).toInt();
        run(Window.actAddPassword);
        TVaultItemForm* editor = newestVaultEditor();
        if (!editor) {
            Context.Fail(QStringLiteral("vault new-item: no editor opened"));
            return true;
        }
        editor->ChooseType(type);
        for (const auto& [column, value] : columnValues(Rest.section(QLatin1Char(' '), 1)))
            if (!setVaultBox(*editor, column, value)) {
                Context.Fail(QStringLiteral("vault new-item: no box for %1 on this page").arg(column));
                return true;
            }
        saveVaultEditor(Context, *editor);
    } else if (Verb == QLatin1String("edit")) {
        if (!selectVaultItems(Window, Rest)) {
            Context.Fail(QStringLiteral("vault edit: item %1 is not listed").arg(Rest));
            return true;
        }
        run(Window.actEditPassword);
        TVaultItemForm* editor = newestVaultEditor();
        Context.Print(editor && editor->ItemId == Rest.trimmed().toInt() ? QStringLiteral("EDITOR edit %1").arg(Rest.trimmed())
                                                                          : QStringLiteral("EDITOR none"));
    } else if (Verb == QLatin1String("delete")) {
        run(Window.actDeletePassword);
    } else if (Verb == QLatin1String("move")) {
        // The chooser is answered as the "choosefolder" command answers it.
        const TDriveHandler choose = FindDriveCommand(QStringLiteral("choosefolder"));
        if (!choose) {
            Context.Fail(QStringLiteral("vault move: the folder chooser cannot be answered"));
            return true;
        }
        choose(Context, Rest.trimmed());
        run(Window.actMovePasswords);
    } else if (Verb == QLatin1String("flag")) {
        Window.UpdateFrameActions();
        Window.FlagMarkerClick(Rest.trimmed().toInt());
        QApplication::processEvents();
        Context.Print(QStringLiteral("FLAGGED %1").arg(Window.SelectedItemIds().size()));
    } else if (Verb == QLatin1String("colour")) {
        bool ok = false;
        const uint rgb = Rest.trimmed().toUInt(&ok, 16);
        if (!ok) {
            Context.Fail(QStringLiteral("vault colour needs RRGGBB"));
            return true;
        }
        const auto previous = dm->RunColorDialog;
        dm->RunColorDialog = [rgb](int32_t& Color) {
            Color = int32_t(RGBColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
            return true;
        };
        run(Window.actChangeColorOfPassword);
        dm->RunColorDialog = previous;
    } else if (Verb == QLatin1String("copy")) {
        if (Rest != QLatin1String("user") && Rest != QLatin1String("password")) {
            Context.Fail(QStringLiteral("vault copy needs user or password"));
            return true;
        }
        QApplication::clipboard()->clear();
        run(Rest == QLatin1String("user") ? Window.actCopyPlainUsernames : Window.actCopyPlainPasswords);
        const QString text = QApplication::clipboard()->text();
        Context.Print(QStringLiteral("CLIPBOARD secret lines=%1 chars=%2")
                          .arg(text.isEmpty() ? 0 : text.count(QStringLiteral("\r\n")) + 1)
                          .arg(text.size()));
    } else if (Verb == QLatin1String("card")) {
        Window.RecordTabs->SetTabIndex(0);
        QApplication::processEvents();
        Context.Print(QStringLiteral("CARD"));
        for (const QString& line : Window.CardText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                Context.Print(line.trimmed());
    } else if (Verb == QLatin1String("comments")) {
        Window.RecordTabs->SetTabIndex(1);
        QApplication::processEvents();
        TNoteEditForm* comments = Window.CommentsEditor;
        if (!comments || !comments->rve || comments->rve->isReadOnly()) {
            Context.Print(QStringLiteral("COMMENTS not-saved"));
            return true;
        }
        comments->rve->insertText(Rest);
        Window.UpdateFrameActions();
        const bool allowed = Window.actSaveComments && Window.actSaveComments->isEnabled();
        if (allowed)
            Window.actSaveComments->trigger();
        QApplication::processEvents();
        Context.Print(allowed && !comments->IsModified() ? QStringLiteral("COMMENTS saved")
                                                          : QStringLiteral("COMMENTS not-saved"));
    } else {
        return false;
    }
    return true;
}
