// The embedded editor: layouts kept per host section (checked with Python's
// configparser on the settings file), the collapsed tool panel's width, the
// embedding steps, edits marking the window modified, and a read-only editor.
#include "sections/notes/editor/note_edit_form.h"

#include "engine/base/test_support.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/folders/folders.h"
#include "foundation/controls/palette.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QToolBar>

namespace {

// Embeds editors through EmbedNoteEditor in a plain host widget and checks them from two sides:
// what SaveLayout leaves in the settings file, read by a separate Python process, and what a newly
// embedded editor takes up from that file. SetUp points ZENTAVO_HOME at the fixture's own folder
// before a test body runs, so the editors load and save their layouts there. The later tests drive
// the editor itself: the Busy flag, the read-only state and the two font boxes. Editors not
// deleted by a test go with the host widget, their parent.
class NoteEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(folder_.File("home")));
        // The variable belongs to the whole process, so it is set again for each test to follow
        // that test's folder_.
        qputenv("ZENTAVO_HOME", QByteArray::fromStdString(folder_.File("home")));
    }
    // A value of the settings file as Python reads it.
    static QString iniValue(const QString& section, const QString& key)
    {
        // strict=False accepts repeated sections and keys. optionxform=str keeps the case of keys;
        // without it both sides are lower-cased and a wrongly cased key would still be found. The
        // fallback makes a missing key differ from an empty value.
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "p=configparser.RawConfigParser(strict=False)\n"
            "p.optionxform=str\n"
            "p.read(sys.argv[1],encoding='utf-8')\n"
            "print(p.get(sys.argv[2],sys.argv[3],fallback='<none>'))\n");
        QProcess python;
        // Section and key travel as separate arguments without a shell, so the backslash in
        // "NotesForm\Toolbar_tbrveTable" needs no quoting.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), script, MainSettingsFile(), section, key});
        // Waits at most 30 seconds. If Python does not start, the result is an empty string, which
        // matches none of the values expected below, so the test fails and does not hang.
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }
    ruv::testsupport::ScratchFolder folder_;
};

TEST_F(NoteEditor, TwoSectionsKeepTwoLayoutsAndACollapsedPanelRestoresItsWidth)
{
    QWidget host;
    host.resize(700, 400);
    host.show();
    {
        TNoteEditForm* first = EmbedNoteEditor(&host, QStringLiteral("NotesForm"));
        first->SetToolsPanelWidth(240);
        // The first save runs with the panel open and stores 240. The save after SetShrunken(true)
        // must leave that width alone.
        first->SaveLayout(QStringLiteral("NotesForm"));
        first->ExSplitter3->SetShrunken(true);
        first->SetRulerVisible(false);
        first->tbrveTable->hide();
        first->MRUTemplates = {QStringLiteral("/t/a.rvf"), QStringLiteral("/t/b.rvf")};
        first->SaveLayout(QStringLiteral("NotesForm"));
        TNoteEditForm* second = EmbedNoteEditor(&host, QStringLiteral("ContactEditorComments"));
        second->SetToolsPanelWidth(150);
        second->MRUTemplates = {QStringLiteral("/t/c.rvf")};
        second->SaveLayout(QStringLiteral("ContactEditorComments"));
        // Both editors are destroyed, so what the next ones show under the same sections can come
        // only from the settings file.
        delete first;
        delete second;
    }
    EXPECT_EQ(iniValue("NotesForm", "PanelRichTools.width"), "240");
    EXPECT_EQ(iniValue("NotesForm", "Splitter.shrunken"), "1");
    EXPECT_EQ(iniValue("NotesForm", "Ruler.visible"), "0");
    EXPECT_EQ(iniValue("NotesForm", "MRUTemplates.Count"), "2");
    EXPECT_EQ(iniValue("NotesForm", "MRUTemplates0"), "/t/a.rvf");
    EXPECT_EQ(iniValue("NotesForm\\Toolbar_tbrveTable", "Visible"), "0");
    EXPECT_EQ(iniValue("ContactEditorComments", "PanelRichTools.width"), "150");
    EXPECT_EQ(iniValue("ContactEditorComments", "MRUTemplates0"), "/t/c.rvf");

    TNoteEditForm* notes = EmbedNoteEditor(&host, QStringLiteral("NotesForm"));
    EXPECT_TRUE(notes->ExSplitter3->Shrunken());
    EXPECT_FALSE(notes->RulerVisible());
    // isHidden reports the toolbar's own setting, whatever the state of the windows around it;
    // isVisible would also depend on its parents.
    EXPECT_TRUE(notes->tbrveTable->isHidden());
    EXPECT_EQ(notes->MRUTemplates, QStringList({"/t/a.rvf", "/t/b.rvf"}));
    // Saving again while collapsed keeps the stored width.
    notes->SaveLayout(QStringLiteral("NotesForm"));
    EXPECT_EQ(iniValue("NotesForm", "PanelRichTools.width"), "240");
    // Opening the panel uses the width that LoadLayout handed over while it was collapsed: 240
    // stored, collapsed on loading, 240 again here.
    notes->ExSplitter3->SetShrunken(false);
    EXPECT_EQ(notes->PanelRichTools->width(), 240);
    TNoteEditForm* contacts = EmbedNoteEditor(&host, QStringLiteral("ContactEditorComments"));
    EXPECT_FALSE(contacts->ExSplitter3->Shrunken());
    EXPECT_EQ(contacts->ToolsPanelWidth(), 150);
    EXPECT_EQ(contacts->MRUTemplates, QStringList({"/t/c.rvf"}));
    // The embedded editor follows its host's size.
    host.resize(800, 500);
    // The host went from 700 by 400 to 800 by 500, so the editor must now cover (0, 0, 800, 500).
    EXPECT_EQ(contacts->geometry(), host.rect());
    EXPECT_EQ(contacts->windowTitle(), QStringLiteral("Note Editor"));
    EXPECT_FALSE(contacts->isWindow());
}

TEST_F(NoteEditor, EditsMarkTheWindowModifiedUnlessBusyAndReadOnlyRefusesTyping)
{
    QWidget host;
    host.resize(600, 300);
    TNoteEditForm* editor = EmbedNoteEditor(&host, QStringLiteral("NotesForm"));
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->rve->document().style.textStyles[0].name, QStringLiteral("Normal"));
    // Busy stands for changes the program makes itself: the text goes in, but the window must not
    // count as modified.
    editor->Busy = true;
    editor->rve->insertText(QStringLiteral("scan"));
    EXPECT_FALSE(editor->IsModified());
    editor->Busy = false;
    editor->rve->insertText(QStringLiteral(" typed"));
    EXPECT_TRUE(editor->IsModified());

    // Cleared here so that the check at the end starts from False and not from the typing above.
    editor->setIsModified(false);
    editor->rve->setReadOnly(true);
    editor->SyncFontBoxes();
    EXPECT_FALSE(editor->cbFontName->isEnabled());
    int changes = 0;
    // Assigning onChange replaces the handler the slot held, so from here on the counter is what
    // shows whether typing caused a change event.
    editor->rve->onChange = [&] { ++changes; };
    host.show();
    editor->rve->setFocus();
    QTest::keyClicks(editor->rve, QStringLiteral("xyz"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(editor->IsModified());
}

TEST_F(NoteEditor, FontBoxesApplyAChosenNameAndSize)
{
    QWidget host;
    host.resize(600, 300);
    TNoteEditForm* editor = EmbedNoteEditor(&host, QStringLiteral("NotesForm"));
    editor->rve->insertText(QStringLiteral("word"));
    editor->rve->selectAll();
    editor->ApplyFontSize(QStringLiteral("14"));
    // A reference into the live document, so styles added by the calls to ApplyFontSize are seen
    // through it. The style number is asked for again each time because a new size can give the
    // selection another style.
    const StyleSheet& sheet = editor->rve->document().style;
    EXPECT_EQ(sheet.textStyles[size_t(editor->rve->selectionTextStyle())].size, 14);
    // Text that is no number does not keep the former 14: the size falls to 8.
    editor->ApplyFontSize(QStringLiteral("big"));
    EXPECT_EQ(sheet.textStyles[size_t(editor->rve->selectionTextStyle())].size, 8);
}

// The font box names the face the caret's text is drawn in, as a plain
// family, and the size box its size.
TEST_F(NoteEditor, FontBoxesShowTheDrawnFamilyAndSizeOfANewNote)
{
    QWidget host;
    host.resize(600, 300);
    TNoteEditForm* editor = EmbedNoteEditor(&host, QStringLiteral("NotesForm"));
    editor->SyncFontBoxes();
    const StyleSheet& sheet = editor->rve->document().style;
    // A negative style number is raised to 0, since converted to size_t it would index far outside
    // the list.
    const TextStyle& style = sheet.textStyles[size_t(std::max(0, editor->rve->currentTextStyle()))];
    EXPECT_EQ(editor->cbFontName->currentText(), MapFontFamily(style.fontName)) << style.fontName.toStdString();
    // QFontInfo names the family the font system really matched, so this fails when the mapped
    // name is merely a request for a font that is not installed.
    EXPECT_EQ(editor->cbFontName->currentText(), QFontInfo(QFont(MapFontFamily(style.fontName))).family());
    EXPECT_EQ(editor->cbFontSize->currentText(), QString::number(style.size));
    // Qt writes a family offered by several foundries as "Name [Foundry]". The box must list plain
    // families, so no entry may end in a bracket.
    for (int i = 0; i < editor->cbFontName->count(); ++i)
        EXPECT_FALSE(editor->cbFontName->itemText(i).endsWith(QLatin1Char(']')))
            << editor->cbFontName->itemText(i).toStdString();
}

}  // namespace
