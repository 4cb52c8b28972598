// The vault window and its lock password on a database of the MariaDB test
// server in ANSI_QUOTES mode (label mysql) beside the same on a local file:
// the same items list for every folder and jump tab with their secrets
// deciphered, and the lock password is stored hashed, an older plain one
// rewritten at its first good entry and left alone by a wrong one.
#include "sections/vault/passwords/passwords_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "app/users/password_forms.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/vault/passwords/vault_item_form.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "app/navigator/choose_item_folder_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/note_edit_form.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/vault/passwords/vault_lock_password.h"
#include "sections/vault/passwords/vault_secrets.h"
#include "sections/vault/passwords/keplar/keplar_test_files.h"
#include "sections/vault/passwords/keplar_import.h"
#include "sections/vault/passwords/vault_imports.h"
#include "app/csv/csv_import_form.h"
#include "sections/finance/frame/item_section_folder_cases.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <stdexcept>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Three scenario functions each drive the vault through a given Tdm and write what they observe
// into a transcript of strings. The tests pass one to RunOnBothEngines, which fills a local and a
// server transcript; the local one is pinned to exact values and the server one is then compared
// with it line by line. Anything that may differ between two runs, such as a creation time or a
// marker id, therefore has to stay out of the transcript or be reduced to a yes or no. The
// position of an entry matters too, because the tests address entries by index.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    // Answers every message box with No while this object lives, so no box waits for a user during
    // the run.
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    TVelmDB& db = *Module.Zentv;
    // The call takes no database, so the keys are not tied to this Module. They are dropped at
    // both ends of a scenario so that neither engine's run starts with keys left by the other.
    vault::ForgetVaultKeys();
    Module.StartAdministratorSession();
    // An older database's plain lock password.
    schema::WriteDBValue(db, QStringLiteral("vltps"), QStringLiteral("old"));
    // The entry differs from the stored text in the case of one letter, so a comparison that
    // ignores case would show up here. It has to come before the right entry, which replaces the
    // plain text being checked.
    transcript << QStringLiteral("wrong %1").arg(vault::VerifyVaultPassword(db, QStringLiteral("olD")));
    QString stored;
    schema::ReadDBValue(db, 1, QStringLiteral("vltps"), stored);
    transcript << QStringLiteral("kept %1").arg(stored);
    // This good entry has the side effect under test: the value read back next is no longer "old"
    // but a hash.
    transcript << QStringLiteral("right %1").arg(vault::VerifyVaultPassword(db, QStringLiteral("old")));
    schema::ReadDBValue(db, 1, QStringLiteral("vltps"), stored);
    transcript << QStringLiteral("hashed %1").arg(users::IsHashedPassword(stored.toStdString()));
    // The same password is now checked against the hash instead of the plain text, which is a
    // different path from the first good entry.
    transcript << QStringLiteral("again %1").arg(vault::VerifyVaultPassword(db, QStringLiteral("old")));

    const int top = Module.AddFolder(0, 1200, QString(), 0, 0, 24, QStringLiteral("Vault"));
    std::vector<int> folders;
    for (const char* name : {"Bank", "Web", "Work"})
        folders.push_back(Module.AddFolder(top, 1201, QString(), 1, 0, 25, QString::fromLatin1(name)));
    // The six starts repeat every six items and the folders every three, so each start stays in
    // one folder: "B" and "C" in Bank, "1" and "7" in Web, "Z" and "A" in Work. With 24 items that
    // makes four per start and eight per folder.
    const char* starts[] = {"B", "1", "Z", "C", "7", "A"};
    for (int n = 0; n < 24; ++n) {
        TVelmDBTable& table = *Module.Vault;
        table.Append();
        table.SetAsInteger("FolderId", folders[size_t(n % 3)]);
        table.SetAsWideString("Name", QStringLiteral("%1 item %2").arg(QString::fromLatin1(starts[n % 6])).arg(n));
        // Types run through 0, 10, 20 up to 60 and then begin again: item 8 gets (8 % 7) * 10 =
        // 10.
        table.SetAsInteger("ItemType", (n % 7) * 10);
        // The column name is an input of the enciphering, and whoever deciphers the text passes
        // the same name.
        table.SetWideMemo("Password", vault::VaultEncipher(db, QStringLiteral("pw%1").arg(n), QStringLiteral("Password")));
        table.Post();
    }
    TPasswordsForm window;
    // The window lives on the stack, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // The module holds a bare pointer to this local window. It is registered before the section
    // tree is set up and has to be cleared before the function returns.
    Module.SectionWindows[11] = &window;
    Module.SetUpSectionTree(11, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    window.edPass->setText(QStringLiteral("old"));
    // Calls the access panel's handler directly with the right password in the box; the transcript
    // then expects "locked 0".
    window.velmButton1Click();
    transcript << QStringLiteral("locked %1").arg(window.Locked());
    // Adds one entry per listing case, six in all. The lambda is called to read the list as it
    // stands, as texts like "B item 0=pw0".
    transcript << ListRowsOfFolderCases(Module, window, top, folders, [&window] {
        QStringList rows;
        // Listed with stars, the passwords are read when first needed.
        window.Model()->EnsureListSecrets();
        for (int row = 0; row < window.Model()->Count(); ++row)
            rows << window.Model()->EntryAt(row)->Name + QLatin1Char('=') + window.Model()->EntryAt(row)->Password;
        return rows;
    });
    // Cleared while the window still exists, so the module is not left pointing at a destroyed
    // object.
    Module.SectionWindows[11] = nullptr;
    vault::ForgetVaultKeys();
    return transcript;
}

// The editor's save, the comments save and the item commands.
QStringList runItemScenario(Tdm& Module)
{
    QStringList transcript;
    // Yes lets the confirmations go through, among them the one for deleting an item at the end.
    TScopedDynaMessPresenter answerYes([](TteDynaMess&) { return int(mrYesSlot); });
    TVelmDB& db = *Module.Zentv;
    vault::ForgetVaultKeys();
    Module.StartAdministratorSession();
    // No lock password is set in this scenario, and Yes to the offer of one would open the
    // password dialog, so the offer is switched off.
    Module.Options.ConfirmVaultPasswordIsNeeded = false;
    // Keeps the window on Bank after the move. The count recorded then is 2, the items left in
    // Bank; had the list followed the item to Web it would be 1.
    Module.Options.FocuseDestinationFolderAfterDD = false;
    // The keys are opened before the first save, since the editor enciphers what it stores.
    EXPECT_TRUE(vault::VaultKeysFor(db).OpenWithPassword(vault::SecretOf(QStringLiteral("keypass"))));
    const int top = Module.AddFolder(0, 1200, QString(), 0, 0, 24, QStringLiteral("Vault"));
    const int bank = Module.AddFolder(top, 1201, QString(), 1, 0, 25, QStringLiteral("Bank"));
    const int web = Module.AddFolder(top, 1201, QString(), 2, 0, 25, QStringLiteral("Web"));
    Module.DatabaseState.LastPasswordFolderId = bank;
    TPasswordsForm window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[11] = &window;
    Module.SetUpSectionTree(11, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    Module.SelectNodeById(window.NavTree, bank);
    QApplication::processEvents();
    // Three items through the editor.
    std::vector<int> ids;
    const struct {
        int Type;
        const char* Name;
        const char* UserName;
        const char* Password;
    } items[] = {{40, "Visa", "4111", "пароль"}, {0, "Mail", "ann", ""}, {70, "Shop", "bob", "s3cret"}};
    // "Mail" has no password on purpose: it covers the empty value both in the stored columns and
    // in the copy command.
    for (const auto& each : items) {
        TVaultItemForm editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.InitNew();
        editor.ChooseType(each.Type);
        editor.edName->setText(QString::fromLatin1(each.Name));
        editor.SetBoxText(editor.Page(), QStringLiteral("UserName"), QString::fromLatin1(each.UserName));
        editor.SetBoxText(editor.Page(), QStringLiteral("Password"), QString::fromUtf8(each.Password));
        editor.SetBoxText(editor.Page(), QStringLiteral("Field04"), QStringLiteral("https://x.example"));
        transcript << QStringLiteral("saved %1").arg(editor.SaveItem());
        // Read after SaveItem, when the new record has its id. The ids stay in the order Visa,
        // Mail, Shop, and later steps pick items by that position.
        ids.push_back(editor.ItemId);
    }
    // Describes a record as name, type, whether it lies in Web, colour and whether it has a flag,
    // then two fields for each secret column. A record that cannot be found gives "gone", which is
    // how the deletion is proved.
    const auto row = [&](int Id) {
        if (!Module.Vault->Locate("id", TVariant::FromInteger(Id)))
            return QStringLiteral("gone");
        QStringList texts{Module.Vault->GetAsWideString("Name"), QString::number(Module.Vault->GetAsInteger("ItemType")),
                          QString::number(Module.Vault->GetAsInteger("FolderId") == web),
                          QString::number(Module.Vault->GetAsInteger("flag5")),
                          QString::number(Module.Vault->GetAsInteger("flag1") > 0)};
        for (const char* column : {"UserName", "Password", "Field04", "Notes"}) {
            const QString stored = ReadVaultColumn(*Module.Vault, column);
            const QString plain = vault::VaultDecipher(db, stored, QString::fromLatin1(column));
            // The first field of each pair is 1 when the stored text is empty or carries the
            // cipher prefix, so a secret stored in plain gives 0. The second is the deciphered
            // text, except that Notes is reduced to whether it contains the typed word, because
            // the editor saves more than bare text.
            texts << QString::number(stored.isEmpty() || stored.startsWith(QLatin1String("ztps1:")))
                  << (QLatin1String(column) == QLatin1String("Notes") ? QString::number(plain.contains(QStringLiteral("Note")))
                                                                      : plain);
        }
        return texts.join(QLatin1Char('|'));
    };
    // The comments of the first, through the window's tab.
    const auto select = [&](std::vector<int> Ids) {
        // Cleared by hand because the flags used below add to the selection and do not replace it.
        window.List->selectionModel()->clear();
        for (size_t i = 0; i < Ids.size(); ++i) {
            // The row is looked up by id each time, as the list is sorted and its rows do not
            // follow the order of creation. The first id also becomes the current item; the others
            // are just selected.
            const QModelIndex index = window.Model()->index(window.Model()->RowOfId(Ids[i]), 0);
            const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
            if (i == 0)
                window.List->selectionModel()->setCurrentIndex(index, flags);
            else
                window.List->selectionModel()->select(index, flags);
        }
        QApplication::processEvents();
        // A disabled QAction ignores trigger(), so the actions are brought up to date with the new
        // selection before a command is run.
        window.UpdateFrameActions();
    };
    // The comments tab is brought up before the item is selected, so the editor is in use when
    // text goes into it.
    window.RecordTabs->SetTabIndex(1);
    select({ids[0]});
    window.CommentsEditor->rve->insertText(QStringLiteral("Note"));
    // Refreshed again because the text has changed since the selection was made, and saving
    // depends on that change. The saved text is later found in the column Notes.
    window.UpdateFrameActions();
    window.actSaveComments->trigger();
    transcript << QStringLiteral("comments modified %1").arg(window.CommentsEditor->IsModified());
    // Colour and flag all three with the middle one failing, move the first, copy the passwords.
    Module.RunColorDialog = [](int32_t& Color) {
        // Stands in for the colour dialog. The value 0x445566 is 4478310 in decimal, the number
        // expected in flag5 of "Visa".
        Color = 0x445566;
        return true;
    };
    Module.FlagMarkers->Append();
    Module.FlagMarkers->SetAsWideString("Name", QStringLiteral("Urgent"));
    Module.FlagMarkers->Post();
    // The id is known after Post. It goes to FlagMarkerClick, while the transcript records just
    // whether flag1 is above 0.
    const int flag = int(Module.FlagMarkers->GetLastAutoIncValue("id"));
    // Makes the write of "Mail" fail in both the colour and the flag command. The hook refers to
    // the local ids and is taken off before the move and the deletion.
    window.BeforeItemPost = [&](int Id) {
        if (Id == ids[1])
            throw std::runtime_error("refused");
    };
    select(ids);
    window.actChangeColorOfPassword->trigger();
    window.FlagMarkerClick(flag);
    window.BeforeItemPost = nullptr;
    window.actCopyPlainPasswords->trigger();
    transcript << QApplication::clipboard()->text();
    // Plays the user in the folder dialog: shows it, finds the node of Web, selects it and presses
    // OK. If the node is missing the dialog counts as rejected, nothing moves, and the count
    // recorded afterwards gives the failure away.
    Module.RunChooseFolderDialog = [web](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* node = WalkNavigatorNodes(*form.vst, true, [web](TNavNode* Node) { return Node->Data()->Id == web; });
        if (!node)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(node);
        form.btnOK->click();
        return form.result();
    };
    select({ids[0]});
    window.actMovePasswords->trigger();
    transcript << QStringLiteral("listed %1").arg(window.Model()->Count());
    // "Shop" is deleted last, after the copy command has used its password.
    select({ids[2]});
    window.actDeletePassword->trigger();
    for (int id : ids)
        transcript << row(id);
    Module.SectionWindows[11] = nullptr;
    vault::ForgetVaultKeys();
    return transcript;
}

// Both imports: a Keplar file's folders and items, then a CSV file's rows
// in the current folder, with the secrets read back.
QStringList runImportScenario(Tdm& Module)
{
    QStringList transcript;
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    TVelmDB& db = *Module.Zentv;
    vault::ForgetVaultKeys();
    Module.StartAdministratorSession();
    EXPECT_TRUE(vault::VaultKeysFor(db).OpenWithPassword(vault::SecretOf(QStringLiteral("keypass"))));
    const int top = MakeVaultFolders(Module);
    // Read right after the folders are made. This folder receives the CSV rows, and leaving it out
    // of the first query keeps the two imports apart.
    const int general = Module.DatabaseState.LastPasswordFolderId;
    // Has to be the same text as the one given to KeplarFile below, or the file could not be read
    // with the keys from the options.
    Module.Options.KeplarKeyText = QStringLiteral("Server-KeyText16");
    QTemporaryDir dir;
    using keplar::testing::TTestEntry;
    TTestEntry giro;
    giro.Type = 30;
    // A single byte, not UTF-8; the import has to turn it into "é".
    giro.Name = "Giro \xe9";
    giro.UserName = "Current";
    giro.Password = "12345678";
    // A quarter is exact in binary, so the date comes back as 45000.25 even when printed with 17
    // digits.
    giro.Created = 45000.25;
    giro.Expiry = 1;
    // Five different values show which one lands in flag5: the last, 4.
    giro.Flags = {0, 1, 2, 3, 4};
    giro.Notes = "Notes";
    // Differs from the first entry in having Comments and no Notes, so a mix-up of the two columns
    // would be seen.
    TTestEntry web = giro;
    web.Type = 70;
    web.Name = "Forum";
    web.Notes.clear();
    web.Comments = "odd";
    // The third value of each folder is its depth. "D" has depth 2 right after "C" at 0, so it
    // skips a level: the report lists no folder for it, yet its entry is imported as the third
    // item.
    const std::vector<std::uint8_t> bytes = keplar::testing::KeplarFile(
        3, "Server-KeyText16", "", {{"A", -1, 0, {giro}}, {"B", -1, 1, {web}}, {"C", -1, 0, {}}, {"D", -1, 2, {giro}}});
    const QString kpf = dir.path() + QStringLiteral("/server.kpf");
    QFile out(kpf);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closed before the import opens the path, so that all bytes are on disk.
    out.close();
    // The callback that could supply a password declines, so the import has to manage with the
    // keys from the options.
    const TKeplarImportReport report =
        ImportKeplarPasswords(Module, kpf, KeplarKeysOf(Module.Options), [](ruv::TSecureBuffer&, const QString&) {
            return false;
        });
    transcript << QStringLiteral("keplar %1 items %2").arg(int(report.Result)).arg(report.Items);
    for (const auto& folder : report.Folders)
        transcript << QStringLiteral("folder %1 %2").arg(folder.Depth).arg(folder.Name);
    // Gathers the ids first and closes the query before moving the Vault table to each record.
    // Ordering by id gives both engines the same sequence.
    const auto rows = [&](const QString& Where) {
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText(("SELECT id FROM Vault WHERE " + Where.toStdString() + " ORDER BY id").c_str());
        query.Open();
        std::vector<int> ids;
        for (query.First(); !query.GetEof(); query.Next())
            ids.push_back(query.GetAsInteger("id"));
        query.Close();
        QStringList texts;
        for (int id : ids) {
            EXPECT_TRUE(Module.Vault->Locate("id", TVariant::FromInteger(id)));
            QStringList row{Module.Vault->GetAsWideString("Name"), QString::number(Module.Vault->GetAsInteger("ItemType")),
                            QString::number(Module.Vault->GetAsDateTime("CreationDate"), 'g', 17),
                            QString::number(Module.Vault->GetAsDateTime("ExpiryDate")),
                            QString::number(Module.Vault->GetAsInteger("flag5"))};
            for (const char* column : {"UserName", "Password", "Notes", "Comments"}) {
                const QString stored = ReadVaultColumn(*Module.Vault, column);
                row << QString::number(stored.isEmpty() || stored.startsWith(QLatin1String("ztps1:")))
                    << vault::VaultDecipher(db, stored, QString::fromLatin1(column));
            }
            texts << row.join(QLatin1Char('|'));
        }
        return texts;
    };
    transcript << rows(QStringLiteral("FolderId <> %1").arg(general));
    // The CSV dialog into the current folder.
    const QString csv = dir.path() + QStringLiteral("/vault.csv");
    QFile file(csv);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The second line tests two things: "ë" as a single byte, and a quoted field whose comma must
    // not start a new column.
    file.write("Site,Login,Secret\r\nMail box,zo\xeb,\"pass, with comma\"\r\n");
    file.close();
    // Comes before the dialog imports anything; the rows read back afterwards must hold the login
    // and the secret enciphered.
    RegisterVaultCsvProtectors();
    {
        TImportCSVForm form(Module);
        for (const char* field : kVaultCsvFields)
            form.AddField(QString::fromLatin1(field), QString::fromLatin1(field), 0);
        form.TargetTable = Module.Vault.get();
        // Built after the fields are added, because the mapping below goes through the entries of
        // this menu.
        form.BuildFieldMenu();
        form.FileName = csv;
        form.FolderId = general;
        form.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const std::pair<int, const char*> map[] = {{0, "Name"}, {1, "UserName"}, {2, "Password"}};
        for (const auto& [column, name] : map) {
            // Setting the column and triggering the entry replaces a click on the header and a
            // choice from its menu: column 0 becomes Name, 1 UserName and 2 Password.
            form.ClickedColumn = column;
            if (QAction* entry = form.FieldMenuEntry(form.FieldIndexOf(QString::fromLatin1(name))))
                entry->trigger();
        }
        form.btnOK->click();
        transcript << QStringLiteral("csv %1").arg(form.ImportedCount());
    }
    QStringList csvRows = rows(QStringLiteral("FolderId = %1").arg(general));
    // The import stamps its rows with the moment they were made.
    for (QString& row : csvRows)
        row = row.section(QLatin1Char('|'), 0, 1) + QLatin1Char('|') + row.section(QLatin1Char('|'), 3);
    transcript << csvRows;
    transcript << QStringLiteral("top %1").arg(top > 0);
    vault::ForgetVaultKeys();
    return transcript;
}

// Ten entries: the report line, three folders, three Keplar rows, the CSV count, one CSV row and
// the folder check.
TEST(VaultWindowMySQL, TheImportsMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    const auto noKeyring = [](ScopedEnvironment& Environment, const QString& Folder) {
        Environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Folder.toStdString() + "/no-bus");
    };
    // A fatal failure inside a helper ends just that helper, so this macro is needed to stop the
    // test before it compares half-filled transcripts.
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runImportScenario, local, server, true, noKeyring));
    ASSERT_EQ(local.size(), 10) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], QStringLiteral("keplar 0 items 3"));
    EXPECT_EQ(local.mid(1, 3), (QStringList{"folder 0 A", "folder 1 B", "folder 0 C"}));
    // Read as name, type, creation date, expiry date and flag5, then a pair for each of UserName,
    // Password, Notes and Comments. The last pair is "1" with an empty text, as an empty column
    // passes the cipher check.
    EXPECT_EQ(local[4], QStringLiteral("Giro é|30|45000.25|0|4|1|Current|1|12345678|1|Notes|1|"));
    EXPECT_EQ(local[5], QStringLiteral("Forum|70|45000.25|0|4|1|Current|1|12345678|1||1|odd"));
    EXPECT_EQ(local[6], local[4]);
    EXPECT_EQ(local[7], QStringLiteral("csv 1"));
    EXPECT_TRUE(local[8].startsWith(QStringLiteral("Mail box|0|0|"))) << local[8].toStdString();
    EXPECT_TRUE(local[8].endsWith(QStringLiteral("|1|zoë|1|pass, with comma|1||1|"))) << local[8].toStdString();
    EXPECT_EQ(local[9], QStringLiteral("top 1"));
    // Bounded by both lists, so a shorter server transcript still shows its differing lines before
    // the sizes are compared.
    for (qsizetype i = 0; i < local.size() && i < server.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
    EXPECT_EQ(server.size(), local.size());
}

// Nine entries: three saves, the comments state, the copied passwords, the count after the move,
// and one line for each item.
TEST(VaultWindowMySQL, TheEditorCommentsAndCommandsMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    const auto noKeyring = [](ScopedEnvironment& Environment, const QString& Folder) {
        Environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Folder.toStdString() + "/no-bus");
    };
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runItemScenario, local, server, true, noKeyring));
    ASSERT_EQ(local.size(), 9) << local.join('\n').toStdString();
    EXPECT_EQ(local.mid(0, 3), (QStringList{"saved 1", "saved 1", "saved 1"}));
    EXPECT_EQ(local[3], QStringLiteral("comments modified 0"));
    // In list order: "Shop" before "Visa"; "Mail" has none.
    EXPECT_EQ(local[4], QStringLiteral("s3cret\r\nпароль"));
    EXPECT_EQ(local[5], QStringLiteral("listed 2"));
    EXPECT_TRUE(local[6].startsWith(QStringLiteral("Visa|40|1|4478310|1|"))) << local[6].toStdString();
    EXPECT_TRUE(local[6].contains(QStringLiteral("|1|пароль|"))) << local[6].toStdString();
    EXPECT_TRUE(local[6].endsWith(QStringLiteral("|1|1"))) << local[6].toStdString();
    // The refused item has neither the new colour nor a flag, and it is still in Bank, hence the 0
    // in third place.
    EXPECT_TRUE(local[7].startsWith(QStringLiteral("Mail|0|0|536870911|0|"))) << local[7].toStdString();
    EXPECT_EQ(local[8], QStringLiteral("gone"));
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
}

TEST(VaultWindowMySQL, ListsAndLockPasswordMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    // No Secret Service answers here: the tests never reach the user's keyring.
    const auto noKeyring = [](ScopedEnvironment& Environment, const QString& Folder) {
        Environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Folder.toStdString() + "/no-bus");
    };
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true, noKeyring));
    // Twelve entries: five from the lock password, the lock state and six listings.
    ASSERT_EQ(local.size(), 12);
    EXPECT_EQ(local[0], QStringLiteral("wrong 0"));
    EXPECT_EQ(local[1], QStringLiteral("kept old"));
    EXPECT_EQ(local[2], QStringLiteral("right 1"));
    EXPECT_EQ(local[3], QStringLiteral("hashed 1"));
    EXPECT_EQ(local[4], QStringLiteral("again 1"));
    EXPECT_EQ(local[5], QStringLiteral("locked 0"));
    // The sizes follow from the sample: 24 for everything, 8 for one folder, 16 for two. Splitting
    // at commas counts rows because no name or password contains one.
    EXPECT_EQ(local[6].split(QLatin1Char(',')).size(), 24);
    EXPECT_EQ(local[7].split(QLatin1Char(',')).size(), 8);
    EXPECT_EQ(local[8].split(QLatin1Char(',')).size(), 16);
    EXPECT_EQ(local[9].split(QLatin1Char(',')).size(), 8);   // "1" and "7"
    EXPECT_EQ(local[10].split(QLatin1Char(',')).size(), 4);  // "B"
    EXPECT_TRUE(local[6].contains(QStringLiteral("B item 0=pw0"))) << local[6].toStdString();
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
