// A data module with a database for the vault window's tests: the
// program's pictures, a private settings folder, no keyring (the tests hold
// the database's vault key themselves unless they say otherwise), the
// administrator session, the test clock, and the window wired to the data
// module as ShowSection wires it.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "sections/vault/passwords/vault_lock_password.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Answers every message dialog with Answer and keeps its text.
struct Messages {
    std::vector<QString> Texts;
    int Answer = mrYesSlot;
    bool TickDontShow = false;
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& Dialog) {
        Texts.push_back(Dialog.MessageLabel->text());
        if (TickDontShow && Dialog.cbdaa)
            Dialog.cbdaa->setChecked(true);
        return Answer;
    }};
};

class VaultWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        // No Secret Service answers here: the tests never reach the user's keyring.
        environment_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path().toStdString() + "/no-bus");
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/vault.zt3").toStdString();
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module_, file_));
        module_->Options.ConfirmDeleteItem = true;
        module_->Options.VaultLockAlways = true;
        module_->Options.VaultLockTimed = false;
        module_->MonotonicSeconds = [this] { return clock_; };
        vault::ForgetVaultKeys();
    }
    void TearDown() override
    {
        delete window_;
        module_.reset();
        vault::ForgetVaultKeys();
        ClearTestClock();
        ruv::StopDatabaseEngine();
    }
    TVelmDB& db() { return *module_->Zentv; }
    // A window as the data module makes one, shown.
    TPasswordsForm* open()
    {
        delete window_;
        window_ = new TPasswordsForm;
        ShowTestSectionWindow(*module_, 11, window_, QSize(1100, 720), true);
        return window_;
    }
    // The vault's top folder, made as the window makes it when there is none.
    int topFolder()
    {
        const int id = module_->GetFolderIdByType(1200);
        return id ? id : module_->AddFolder(0, 1200, QString(), 0, 0, 24, QStringLiteral("Vault"));
    }
    int folder(int Parent, const char* Name, int Order = 0)
    {
        return AddTestFolder(*module_, 1201, Parent, Name, Order);
    }
    // A vault item; its secret columns go through VaultEncipher. The key
    // is made for the test (no keyring) unless one is held already.
    int item(int Folder, const QString& Name, int Type, const std::function<void(TVelmDBTable&)>& More = {})
    {
        TVelmDBTable& table = *module_->Vault;
        table.Append();
        table.SetAsInteger("FolderId", Folder);
        table.SetAsWideString("Name", Name);
        table.SetAsInteger("ItemType", Type);
        if (More)
            More(table);
        table.Post();
        return int(table.GetLastAutoIncValue("id"));
    }
    void secret(TVelmDBTable& Row, const char* Column, const QString& Plain)
    {
        // The secret columns are wide memos.
        Row.SetWideMemo(Column, vault::VaultEncipher(db(), Plain, QString::fromLatin1(Column)));
    }
    // Holds a fresh vault key for the database (wrapped under Password).
    void makeKey(const QString& Password = QStringLiteral("keypass"))
    {
        ASSERT_TRUE(vault::VaultKeysFor(db()).OpenWithPassword(vault::SecretOf(Password)));
    }
    void show(int FolderId)
    {
        module_->SelectNodeById(window_->NavTree, FolderId);
        QApplication::processEvents();
    }
    TVaultListModel& model() { return *window_->Model(); }
    // A signed-in user who holds only Rights (and "Access Vault").
    void restrictTo(std::initializer_list<int> Rights)
    {
        module_->CurrentUser.IsAdministrator = false;
        module_->CurrentUser.Permissions = QByteArray(308, '\0');
        module_->CurrentUser.Permissions[3 + 11] = 1;
        for (int right : Rights)
            module_->CurrentUser.Permissions[3 + right] = 1;
    }
    std::vector<QString> column(int Column)
    {
        std::vector<QString> texts;
        for (int row = 0; row < model().Count(); ++row)
            texts.push_back(model().index(row, Column).data().toString());
        return texts;
    }

    // A message no test answers is cancelled, never left waiting.
    TScopedDynaMessPresenter quiet_{[](TteDynaMess&) { return int(mrNoSlot); }};
    std::int64_t clock_ = 100000;
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
    TPasswordsForm* window_ = nullptr;
};
