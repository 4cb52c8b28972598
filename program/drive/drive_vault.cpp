// The driver's vault commands (see drive.h), on the open vault window:
//   vault unlock PASSWORD       PASSWORD typed into the access panel, Enter
//   vault lock                  "Lock Vault"
//   vault password NEW [OLD]    "Set or Change Vault Password" through the
//                               real dialog: OLD as the existing password,
//                               NEW twice; "-" stands for an empty text
//   vault stars on|off          "Show Passwords as Stars"
//   vault view cards|list       "Card View" or "List View"
//   vault select-folder PATH    the folder of PATH ("Vault/Bank") selected
//   vault add-folder NAME       "Add New Folder" beside the focused folder,
//                               NAME typed into its caption; "FOLDER <id>"
//   vault list                  "LOCKED" alone while the access panel is
//                               up; else one line per entry in list order:
//                               "ENTRY <id>" and the shown texts, tab-separated
//   vault import keplar         File > Import > "Import from Keplar..." (the
//                               file and the password from "file" and
//                               "password"), then
//                               "FOLDERS" and the folder tree's paths below
//                               the top folder, one "FOLDER <path>" a line
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_navigator.h"
#include "program/drive/drive_vault_items.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/dialogs/passwd_change_form.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_list_model.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace {

TPasswordsForm* vaultWindow() { return dm ? dynamic_cast<TPasswordsForm*>(dm->SectionWindow(11)) : nullptr; }

QString dashIsEmpty(const QString& Text) { return Text == QStringLiteral("-") ? QString() : Text; }

void runVaultAction(TDriveContext& Context, TPasswordsForm& Window, QAction* Action)
{
    RunWindowAction(Context, Action, [&Window] { Window.UpdateFrameActions(); });
}

void printList(TDriveContext& Context, TPasswordsForm& Window)
{
    if (Window.Locked()) {
        Context.Print(QStringLiteral("LOCKED"));
        return;
    }
    TVaultListModel* model = Window.Model();
    QTreeView* list = Window.List;
    for (int row = 0; row < model->Count(); ++row) {
        QStringList texts{QStringLiteral("ENTRY %1").arg(model->EntryAt(row)->Id)};
        for (int column = 1; column < model->columnCount(); ++column)
            if (!list->isColumnHidden(column))
                texts << model->index(row, column).data().toString();
        Context.Print(texts.join(QLatin1Char('\t')));
    }
}

}  // namespace

ZT_DRIVE_COMMAND(vault)
{
    TPasswordsForm* window = vaultWindow();
    if (!window)
        return Context.Fail(QStringLiteral("vault: the vault window is not open"));
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? trimmed : trimmed.left(blank);
    const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    if (verb == QStringLiteral("unlock")) {
        window->edPass->setFocus();
        window->edPass->setText(rest);
        QTest::keyClick(window->edPass, Qt::Key_Return);
        QApplication::processEvents();
        Context.Print(window->Locked() ? QStringLiteral("VAULT locked") : QStringLiteral("VAULT open"));
    } else if (verb == QStringLiteral("lock")) {
        runVaultAction(Context, *window, window->actLockVault);
        Context.Print(window->Locked() ? QStringLiteral("VAULT locked") : QStringLiteral("VAULT open"));
    } else if (verb == QStringLiteral("password")) {
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            return Context.Fail(QStringLiteral("vault password needs NEW [OLD]"));
        const QString fresh = dashIsEmpty(words[0]);
        const QString old = words.size() > 1 ? dashIsEmpty(words[1]) : QString();
        const TPasswdChangePresenter previous =
            SetPasswdChangePresenter([&Context, fresh, old](TPasswdChangeForm& Form) {
                Context.Print(QStringLiteral("PASSWORD DIALOG: %1").arg(Form.windowTitle()));
                Form.TeEdit1->setText(old);
                Form.TeEdit2->setText(fresh);
                Form.TeEdit3->setText(fresh);
                return Form.OKClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
        runVaultAction(Context, *window, window->actChangeVaultPassword);
        SetPasswdChangePresenter(previous);
    } else if (verb == QStringLiteral("stars")) {
        if (rest != QStringLiteral("on") && rest != QStringLiteral("off"))
            return Context.Fail(QStringLiteral("vault stars needs on or off"));
        if (window->StarsShown() != (rest == QStringLiteral("on")))
            runVaultAction(Context, *window, window->actHidePasswords);
        Context.Print(QStringLiteral("STARS %1").arg(window->StarsShown() ? QStringLiteral("on") : QStringLiteral("off")));
    } else if (verb == QStringLiteral("view")) {
        if (rest != QStringLiteral("cards") && rest != QStringLiteral("list"))
            return Context.Fail(QStringLiteral("vault view needs cards or list"));
        window->UpdateFrameActions();
        QAction* action = rest == QStringLiteral("cards") ? window->actCardView : window->actListView;
        if (action->isVisible())
            runVaultAction(Context, *window, action);
        Context.Print(QStringLiteral("VIEW %1").arg(window->CardViewShown() ? QStringLiteral("cards") : QStringLiteral("list")));
    } else if (verb == QStringLiteral("select-folder")) {
        TNavNode* node = NodeOfPath(*window->NavTree, rest);
        if (!node)
            return Context.Fail(QStringLiteral("vault: no folder \"%1\"").arg(rest));
        window->NavTree->FocusAndSelect(node);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SELECTED %1").arg(node->Data()->Id));
    } else if (verb == QStringLiteral("add-folder")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("vault: a folder needs a name"));
        TNavNode* node = AddNamedFolder(Context, *window->NavTree, window->actNavAddFolder,
                                        [window] { window->UpdateFrameActions(); }, rest, "vault");
        if (!node)
            return;
        Context.Print(QStringLiteral("FOLDER %1").arg(node->Data()->Id));
    } else if (verb == QStringLiteral("list")) {
        printList(Context, *window);
    } else if (verb == QStringLiteral("import")) {
        if (rest != QStringLiteral("keplar"))
            return Context.Fail(QStringLiteral("vault import needs keplar"));
        runVaultAction(Context, *window, window->SpTBXItem38);
        Context.Print(QStringLiteral("FOLDERS"));
        if (TNavNode* top = window->NavTree->Model()->FirstRoot())
            PrintFolderPaths(Context, *window->NavTree, top, top->Data()->Name);
    } else if (RunVaultItemCommand(Context, *window, verb, rest)) {
        return;
    } else {
        Context.Fail(QStringLiteral("vault: unknown command \"%1\"").arg(verb));
    }
}
