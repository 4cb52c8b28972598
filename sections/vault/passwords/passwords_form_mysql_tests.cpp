// The vault window and its lock password on a database of the MariaDB test
// server in ANSI_QUOTES mode (label mysql) beside the same on a local file:
// the same items list for every folder and jump tab with their secrets
// deciphered, and the lock password is stored hashed, an older plain one
// rewritten at its first good entry and left alone by a wrong one.
#include "sections/vault/passwords/passwords_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "app/users/password_forms.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "sections/vault/passwords/vault_lock_password.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    TVelmDB& db = *Module.Zentv;
    vault::ForgetVaultKeys();
    Module.StartAdministratorSession();
    // An older database's plain lock password.
    schema::WriteDBValue(db, QStringLiteral("vltps"), QStringLiteral("old"));
    transcript << QStringLiteral("wrong %1").arg(vault::VerifyVaultPassword(db, QStringLiteral("olD")));
    QString stored;
    schema::ReadDBValue(db, 1, QStringLiteral("vltps"), stored);
    transcript << QStringLiteral("kept %1").arg(stored);
    transcript << QStringLiteral("right %1").arg(vault::VerifyVaultPassword(db, QStringLiteral("old")));
    schema::ReadDBValue(db, 1, QStringLiteral("vltps"), stored);
    transcript << QStringLiteral("hashed %1").arg(users::IsHashedPassword(stored.toStdString()));
    transcript << QStringLiteral("again %1").arg(vault::VerifyVaultPassword(db, QStringLiteral("old")));

    const int top = Module.AddFolder(0, 1200, QString(), 0, 0, 24, QStringLiteral("Vault"));
    std::vector<int> folders;
    for (const char* name : {"Bank", "Web", "Work"})
        folders.push_back(Module.AddFolder(top, 1201, QString(), 1, 0, 25, QString::fromLatin1(name)));
    const char* starts[] = {"B", "1", "Z", "C", "7", "A"};
    for (int n = 0; n < 24; ++n) {
        TVelmDBTable& table = *Module.Vault;
        table.Append();
        table.SetAsInteger("FolderId", folders[size_t(n % 3)]);
        table.SetAsWideString("Name", QStringLiteral("%1 item %2").arg(QString::fromLatin1(starts[n % 6])).arg(n));
        table.SetAsInteger("ItemType", (n % 7) * 10);
        table.SetWideMemo("Password", vault::VaultEncipher(db, QStringLiteral("pw%1").arg(n), QStringLiteral("Password")));
        table.Post();
    }
    TPasswordsForm window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[11] = &window;
    Module.SetUpSectionTree(11, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    window.edPass->setText(QStringLiteral("old"));
    window.velmButton1Click();
    transcript << QStringLiteral("locked %1").arg(window.Locked());
    TNavigatorTree* tree = window.NavTree;
    const struct {
        int Focused;
        std::vector<int> Selected;
        int Jump;
    } cases[] = {{-1, {}, 0}, {0, {}, 0}, {1, {2}, 0}, {-1, {}, 1}, {-1, {}, 3}, {2, {}, 3}};
    for (const auto& c : cases) {
        window.SetJumpBarIndex(0);
        Module.SelectNodeById(tree, c.Focused < 0 ? top : folders[size_t(c.Focused)]);
        for (int index : c.Selected)
            tree->selectionModel()->select(tree->IndexOf(Module.FindNodeById(tree, folders[size_t(index)])),
                                           QItemSelectionModel::Select);
        window.SetJumpBarIndex(c.Jump);
        QApplication::processEvents();
        QStringList rows;
        for (int row = 0; row < window.Model()->Count(); ++row)
            rows << window.Model()->EntryAt(row)->Name + QLatin1Char('=') + window.Model()->EntryAt(row)->Password;
        transcript << rows.join(QLatin1Char(','));
    }
    Module.SectionWindows[11] = nullptr;
    vault::ForgetVaultKeys();
    return transcript;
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
    ASSERT_EQ(local.size(), 12);
    EXPECT_EQ(local[0], QStringLiteral("wrong 0"));
    EXPECT_EQ(local[1], QStringLiteral("kept old"));
    EXPECT_EQ(local[2], QStringLiteral("right 1"));
    EXPECT_EQ(local[3], QStringLiteral("hashed 1"));
    EXPECT_EQ(local[4], QStringLiteral("again 1"));
    EXPECT_EQ(local[5], QStringLiteral("locked 0"));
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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int status = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return status;
}
