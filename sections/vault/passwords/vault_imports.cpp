// The vault window's imports (see vault_imports.h and keplar_import.h).
#include "sections/vault/passwords/vault_imports.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "sections/vault/passwords/keplar_import.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_secrets.h"
#include "app/csv/csv_import_form.h"
#include "app/csv/csv_row_writer.h"
#include "app/csv/import_file_choice.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>

// Runs the vault window's two import commands and adds their menu; each command checks MayImport
// itself when it is chosen. The CSV path takes a file, makes sure the secret columns will be
// enciphered, and hands the shared dialog the table, fields and current folder. The Keplar path
// reads the file through ImportKeplarFile and then rebuilds the navigator tree. FKeplarAdded
// carries from that method to its click handler whether folders or items were added, which can be
// so even when the import failed.
void RegisterVaultCsvProtectors()
{
    for (const QString& column : vault::VaultSecretColumns())
        RegisterCsvSecretProtector(QStringLiteral("Vault"), column, [column](Tdm& Module, const QString& Plain) {
            return vault::VaultEncipher(*Module.Zentv, Plain, column);
        });
}

void TPasswordsForm::buildImportCommands(QAction* Before)
{
    smImport = new QMenu(QStringLiteral("Import"), this);
    smImport->setObjectName(QStringLiteral("smImport"));
    SpTBXItem37 = smImport->addAction(QStringLiteral("Import from CSV..."));
    SpTBXItem37->setObjectName(QStringLiteral("SpTBXItem37"));
    SpTBXItem38 = smImport->addAction(QStringLiteral("Import from Keplar..."));
    SpTBXItem38->setObjectName(QStringLiteral("SpTBXItem38"));
    connect(SpTBXItem37, &QAction::triggered, this, [this] { SpTBXItem37Click(); });
    connect(SpTBXItem38, &QAction::triggered, this, [this] { SpTBXItem38Click(); });
    smFile->insertMenu(Before, smImport);
    smFile->insertSeparator(Before);
    connect(smImport, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
}

// The pointer tests come before the uses they guard, so this can be asked with no database open.
// Both rights are needed; one alone is refused.
bool TPasswordsForm::MayImport() const
{
    return !Locked() && dm && dm->Connected() && dm->Vault && dm->Vault->GetActive() && dm->Folders &&
           dm->Folders->GetActive() && dm->HasPermission(kAddVault) && dm->HasPermission(kVaultImportRight);
}

void TPasswordsForm::SpTBXItem37Click()
{
    if (!MayImport())
        return;
    // Filter indexes count from 1, so a remembered 0 becomes 1 while a 2 stays 2.
    const int filterIndex = dm->Options.LastImportFilterIndex > 0 ? dm->Options.LastImportFilterIndex : 1;
    if (!ChooseImportFile(*dm, QString::fromLatin1(kImportCsvTitle), QStringLiteral("Comma Separated Values|*.csv"),
                          filterIndex))
        return;
    dm->Options.LastImportFilterIndex = dm->od.FilterIndex;
    repaint();
    RegisterVaultCsvProtectors();
    int result = 0;
    {
        TImportCSVForm form(*dm, nullptr);
        for (const char* field : kVaultCsvFields)
            form.AddField(QString::fromLatin1(field), QString::fromLatin1(field), 0);
        // The table first, so the menu offers only what can be stored.
        form.TargetTable = dm->Vault.get();
        form.BuildFieldMenu();
        form.FileName = dm->od.FileName;
        form.FolderId = dm->DatabaseState.LastPasswordFolderId;
        result = form.exec();
    }
    if (result == 1 && NavTree->FocusedNode())
        dm->ActivateNavigatorNode(NavTree, NavTree->FocusedNode());
}

void TPasswordsForm::SpTBXItem38Click()
{
    if (!MayImport())
        return;
    if (!ChooseImportFile(*dm, QString::fromLatin1(kImportKeplarTitle), QStringLiteral("Keplar Passwords file|*.kpf"), 1))
        return;
    repaint();
    QString path;
    // The path is taken before the import because InitNavigatorTree rebuilds the tree below, and
    // only the path can find the place again.
    dm->GetNodePath(NavTree, NavTree->FocusedNode(), path);
    bool read = false;
    {
        TImportBusyCursor busy;
        read = ImportKeplarFile(dm->od.FileName);
    }
    // A file that ended early keeps what it added: the tree shows that too.
    if (!read && !FKeplarAdded)
        return;
    TImportBusyCursor busy;
    InitNavigatorTree();
    dm->RestoreNodePath(NavTree, path);
    // Comes after the path is restored, so the current vault folder has the last say on what is
    // selected.
    dm->SelectNodeById(NavTree, dm->DatabaseState.LastPasswordFolderId);
    if (!NavTree->FocusedNode())
        if (TNavNode* first = NavTree->Model()->FirstRoot())
            NavTree->SetExpanded(first, true);
    if (TNavNode* focused = NavTree->FocusedNode())
        NavTree->SetExpanded(focused, true);
}

// Returns true only for a complete import. A file that fails after three items returns false but
// leaves FKeplarAdded true, and the click handler then still refreshes the tree.
bool TPasswordsForm::ImportKeplarFile(const QString& FileName)
{
    FKeplarAdded = false;
    if (!MayImport())
        return false;
    const TKeplarImportReport report = ImportKeplarPasswords(
        *dm, FileName, KeplarKeysOf(dm->Options), [](ruv::TSecureBuffer& Typed, const QString& Name) {
            // The busy cursor is lifted while the password box waits for the user, and likewise
            // for the message below.
            return TImportBusyCursor::Lifted(
                [&] { return AskPassword(Typed, QString::fromLatin1(kKeplarPasswordCaption), Name); });
        });
    FKeplarAdded = report.Items > 0 || !report.Folders.empty();
    if (!report.Message.isEmpty())
        TImportBusyCursor::Lifted([&] { return DynaMessOK(mkError, report.Message); });
    return report.Result == TKeplarImportResult::Imported;
}
