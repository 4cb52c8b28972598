// Section windows for the data module's tests: a recording window (each call
// the data module makes is noted, in one log shared by all of them), factories
// registered for some codes and removed again, and a data module with the
// database template open in a private folder.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/link_windows.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/section/base_sub_form.h"
#include "testing/support/scoped_environment.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// A single-note window that only notes the files it is asked to load.
class TRecordingNoteWindow : public QWidget, public TSingleNoteWindow {
public:
    explicit TRecordingNoteWindow(QStringList& Loaded) : FLoaded(Loaded) {}
    bool LoadFromFile(const QString& FileName) override
    {
        FLoaded << FileName;
        return true;
    }

private:
    QStringList& FLoaded;
};

class TRecordingSection : public TBaseSubForm, public TSectionWindow {
public:
    TRecordingSection(int Code, QStringList& Log) : code(Code), log(Log)
    {
        actLockVault = new QAction(QStringLiteral("Lock"), this);
        actLockVault->setObjectName(QStringLiteral("actLockVault"));
        connect(actLockVault, &QAction::triggered, this, [this] { ++locks; });
        userName = new QLineEdit(PanelBodyBack());
        userName->setObjectName(QStringLiteral("sapUserName"));
        PanelBodyBack()->layout()->addWidget(userName);
        userName->setVisible(code == 0);
    }
    int SectionCode() const override { return code; }
    void UpdateLook() override { log << QStringLiteral("look %1").arg(code); }
    void SetJournalMode(bool Journal) override { journalModes.push_back(Journal); }
    void ShowSignInPanel() override { log << QStringLiteral("show sign-in %1").arg(code); }
    void HideSignInPanel() override { log << QStringLiteral("hide sign-in %1").arg(code); }
    void RebuildHomePage() override { log << QStringLiteral("rebuild %1").arg(code); }
    void RefreshHomePage() override { log << QStringLiteral("refresh %1").arg(code); }
    QWidget* CardGrid() const override { return cardGrid; }
    QWidget* SignInUserName() const override { return code == 0 ? userName : nullptr; }

    int code;
    QStringList& log;
    QAction* actLockVault;
    QLineEdit* userName;
    QWidget* cardGrid = nullptr;
    int locks = 0;
    bool refuseClose = false;
    std::vector<bool> journalModes;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
        else
            TBaseSubForm::closeEvent(event);
    }
};

// Registers recording windows for Codes while it lives.
class TRecordingRegistrations {
public:
    TRecordingRegistrations(std::vector<int> Codes, QStringList& Log) : codes_(std::move(Codes))
    {
        for (int code : codes_)
            RegisterSectionWindow(code, [&Log](int Code) -> TBaseSubForm* { return new TRecordingSection(Code, Log); });
    }
    ~TRecordingRegistrations()
    {
        for (int code : codes_)
            RegisterSectionWindow(code, {});
    }

private:
    std::vector<int> codes_;
};

// A data module with a new database open (the template written as DatabaseName
// in a private folder) and nobody signed in.
class TdmSectionsBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        file = (dir.path() + "/new").toStdString();
        schema::WriteTemplate(file);
        MakeModule();
    }
    void TearDown() override
    {
        module.reset();
        ruv::StopDatabaseEngine();
    }
    void MakeModule()
    {
        module = std::make_unique<Tdm>();
        module->MonotonicSeconds = [this] { return clock; };
    }
    void OpenDatabase()
    {
        TVelmDB& db = *module->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        module->SetMainDatabase(QString::fromStdString(file), QString());
        ASSERT_TRUE(module->OpenTables());
        module->UserSignedIn = false;
    }
    // Signs in a user holding exactly Permissions.
    void SignIn(const std::vector<int>& Permissions)
    {
        module->UserSignedIn = true;
        module->CurrentUser.Permissions = QByteArray(308, '\0');
        for (int p : Permissions)
            module->CurrentUser.Permissions[3 + p] = 1;
    }
    TRecordingSection* Recording(int Code) const
    {
        return dynamic_cast<TRecordingSection*>(module->SectionWindow(Code));
    }
    // The section codes whose windows are visible.
    std::vector<int> VisibleWindows() const
    {
        std::vector<int> codes;
        for (int code = 0; code < 14; ++code)
            if (TBaseSubForm* window = module->SectionWindow(code); window && window->isVisible())
                codes.push_back(code);
        return codes;
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::string file;
    std::unique_ptr<Tdm> module;
    qint64 clock = 100000;
    QStringList log;
};
