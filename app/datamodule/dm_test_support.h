// A data module of its own for each test: the program's pictures, a private
// settings folder (ZENTAVO_HOME) and a fresh Tdm.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/forms/section/base_sub_form.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"

#include <QApplication>
#include <QSize>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

class TdmTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        module = std::make_unique<Tdm>();
    }
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
};

// Connects Module to the local database File (made already, from the
// schema template say), opens its tables and signs the administrator in.
// REQUIRES: the engine runs (ruv::StartDatabaseEngine).
// The permission bits of File as Python's os.stat reads them ("0o600"), or
// "missing".
inline std::string FileModeOf(const QString& File)
{
    const ProgramResult result = RunProgram(
        {"/usr/bin/python3", "-c",
         "import os, sys\nprint(oct(os.stat(sys.argv[1]).st_mode & 0o777) if os.path.exists(sys.argv[1]) else 'missing', end='')",
         File.toStdString()});
    return result.output;
}

inline ::testing::AssertionResult OpenLocalTestDatabase(Tdm& Module, const std::string& File)
{
    TVelmDB& db = *Module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(File);
    db.SetConnected(true);
    if (!Module.OpenTables())
        return ::testing::AssertionFailure() << "the tables of " << File << " did not open";
    Module.StartAdministratorSession();
    return ::testing::AssertionSuccess();
}

// Puts Window in Module's place for the section code Section as ShowSection
// does (kept when closed, its navigator tree set up; the current section
// first when MakeCurrent), then shows it at Size.
inline void ShowTestSectionWindow(Tdm& Module, int Section, TBaseSubForm* Window, const QSize& Size,
                                  bool MakeCurrent)
{
    Window->setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[size_t(Section)] = Window;
    if (MakeCurrent)
        Module.SetCurrentSection(Section);
    Module.SetUpSectionTree(Section, Window);
    Window->resize(Size);
    Window->show();
    QApplication::processEvents();
}

// A row of Module's Folders: a folder of FolderType named Name under
// Parent at Order; its id.
inline int AddTestFolder(Tdm& Module, int FolderType, int Parent, const char* Name, int Order = 0)
{
    TVelmDBTable& folders = *Module.Folders;
    folders.Append();
    folders.SetAsInteger("ParentId", Parent);
    folders.SetAsInteger("FolderType", FolderType);
    folders.SetAsWideString("Name", QString::fromUtf8(Name));
    folders.SetAsInteger("order", Order);
    folders.Post();
    return int(folders.GetLastAutoIncValue("id"));
}
