// The home tests' data module: a fresh local template with the rows of
// home_fixture.h, its calendar slice installed, the clock at the fixture's
// morning, signed in as the boss; the window and the panels read it.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "sections/calendar/data/calendar_data.h"
#include "tools/home/home_fixture.h"
#include "tools/home/home_form.h"
#include "tools/home/home_panels.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// Gives each test its own database file in a temporary folder, an open data module on it and a
// signed-in user. SetUp starts the engine, writes the template, opens the module, adds the rows
// through it and signs in last; TearDown undoes this in reverse. Tests change
// module->DatabaseState and then call panel().
class HomeDashboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        // Set before the engine and the module start, so the program's home folder is the test's
        // own.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        SetTestClock(home_fixture::kNow);
        THomeForm::KeyringAnswers() = [](QString&) { return false; };
        ruv::StartDatabaseEngine();
        file = (dir.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file);
        open();
        rows = home_fixture::WriteRows(*module->Zentv);
        home_fixture::PostAppointments(*module);
        signIn("boss");
    }
    void TearDown() override
    {
        // The module holds an open connection, so it goes before the engine stops.
        close();
        ruv::StopDatabaseEngine();
        ClearTestClock();
    }
    void open()
    {
        module = std::make_unique<Tdm>();
        InstallCalendarData(*module);
        TVelmDB& db = *module->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        module->SetMainDatabase(QString::fromStdString(file), QStringLiteral("Zentv"));
        ASSERT_TRUE(module->OpenTables());
    }
    void close()
    {
        // No module exists when SetUp ended early.
        if (!module)
            return;
        // Session, tables, connection, module: each is closed while what it relies on still
        // exists.
        module->EndUserSession();
        for (TVelmDBTable* table : module->ZentvTables())
            table->SetActive(false);
        module->Zentv->SetConnected(false);
        module.reset();
    }
    void signIn(const char* Name)
    {
        module->EndUserSession();
        ASSERT_TRUE(module->SignIn(QString::fromLatin1(Name), QStringLiteral("pw"))) << Name;
    }
    // The panel of Letter as the signed-in user sees it.
    home::THomeCard panel(char Letter)
    {
        // The context is built anew at each call, so it shows the current user and options. Letter
        // must be one that HomePanelKindOf knows, as its result is dereferenced.
        return home::BuildHomePanel(*home::HomePanelKindOf(QLatin1Char(Letter)), THomeForm::DashboardContext(*module));
    }

    // Declared first and so destroyed last, after the members that use files in it.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::string file;
    std::unique_ptr<Tdm> module;
    home_fixture::TRows rows;
};
