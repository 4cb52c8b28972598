// Shared by the editor window's tests: a private settings folder, a data
// module (the settings the window reads, its colour table and image lists),
// a note editor in a host window and Python for the independent checks.
#pragma once

#include "app/datamodule/dm.h"
#include "engine/components/session.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// What Python prints for Script run with Arguments, trimmed.
inline QString EditorPython(const QString& Script, const QStringList& Arguments = {})
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Script} + Arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// How many pixels of Picture inside Place are dark (text drawn there).
inline int DarkPixels(const QImage& Picture, const QRect& Place)
{
    int dark = 0;
    const QRect inside = Place.intersected(Picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(Picture.pixel(x, y)) < 128;
    return dark;
}

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        UseProgramResources(ZentavoArtwork());
        ruv::StartDatabaseEngine();
        // The control classes documents may hold, as the program registers
        // them at start.
        TBaseRichEditForm::RegisterDocumentClasses();
        module = std::make_unique<Tdm>();
        // The spelling thread is not what these tests look at.
        module->Options.SpellAsYouType = false;
    }
    void TearDown() override
    {
        module.reset();
        ruv::StopDatabaseEngine();
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
};

// The same with a note editor embedded in a shown host, as the notes window
// holds one.
class NoteEditorHostTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        host.resize(700, 400);
        editor = EmbedNoteEditor(&host, QStringLiteral("NotesForm"));
        host.show();
    }

    QWidget host;
    TNoteEditForm* editor = nullptr;
};
