// The single-note window over a private settings folder and a data module:
// saving through Save As with the window's place in the file (read back by
// the independent reader of the native form), the save question and its
// failures, the recent list's clicks, and the windows recorded at exit and
// reopened at the next start.
#include "sections/notes/ztnote/ztnote_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/app_options.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/document/document_text.h"

#include <QApplication>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>

#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// Runs each test against a real data module and real windows, with the two kinds of modal dialog
// replaced by scripted queues. A test pushes the button results into answers and the paths into
// files, acts on a window, then reads what was asked from messages and titles. An empty queue
// counts as Cancel, so a question nobody expected refuses the action instead of blocking the run.
// Windows come from the module, which also holds the recent list and the list of open notes, so
// the tests check both sides. Anything queued must be pushed before the call that opens the
// dialog.
class ZtNoteWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders are redirected before the engine and the module exist, because the module
        // reads its settings as it is made. Later tests look for ZentavoSettings.ini directly in
        // this folder.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        UseProgramResources(ZentavoArtwork());
        ruv::StartDatabaseEngine();
        module = std::make_unique<Tdm>();
        // The class name must be registered before any window is asked for, and the installation
        // needs a finished module, so these two calls stand on either side of the order the header
        // demands.
        RegisterZtNoteWindows();
        InstallZtNoteWindows(*module);
        // Stands in for the user at every message box: the text is recorded first, then the next
        // queued answer is returned. With no answer left the result is Cancel, which keeps a
        // modified window open.
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            return answers.isEmpty() ? mrCancelSlot : answers.takeFirst();
        });
        // Returning false is a cancelled file dialog, so a test that wants a Save As to be
        // abandoned simply leaves files empty. The presenter that was set before is kept and put
        // back in TearDown.
        previousFiles = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            titles << Dialog.Title;
            if (files.isEmpty())
                return false;
            Dialog.FileName = files.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        // All note windows are collected first, hidden ones too, unlike in windows(). Guarded
        // pointers are used because deleting one window may take another with it; such an entry is
        // then null and is skipped.
        std::vector<QPointer<TZtNoteForm>> notes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window))
                notes.emplace_back(note);
        for (QPointer<TZtNoteForm>& note : notes)
            if (note) {
                // Deleting a widget sends no close event, so the save question is not reached
                // here; the flag is cleared as well so that leftover typed text does not count as
                // a pending change.
                note->setIsModified(false);
                delete note.data();
            }
        // Both dialog presenters hold lambdas that capture the fixture, so they are withdrawn
        // before it is destroyed. The module goes only after the windows that use it, and the
        // database engine last.
        SetFileDialogPresenter(previousFiles);
        presenter.reset();
        // Puts an empty factory under the class name, so that the one registered in SetUp does not
        // stay behind for whatever runs next in this process.
        RegisterToolWindow(kSingleNoteWindowClass, {});
        module.reset();
        ruv::StopDatabaseEngine();
    }
    // Gives null when the module made no window or one of another class, which is why some tests
    // assert on the result before using it.
    TZtNoteForm* newWindow() { return dynamic_cast<TZtNoteForm*>(module->NewZtNoteWindow()); }
    // Inserts straight into the editor, one character per call, rather than sending key events.
    // The event loop then runs once so that posted updates are done before the test looks at the
    // caption or the actions.
    static void type(TZtNoteForm* Note, const QString& Text)
    {
        Note->rve->setFocus();
        for (QChar c : Text)
            Note->rve->insertText(QString(c));
        QApplication::processEvents();
    }
    // Joins the text of all document items without any separator, so a formatting change inside a
    // line does not show in the result, and neither does a paragraph break.
    static QString text(TZtNoteForm* Note)
    {
        QString all;
        const RichItems& items = Note->rve->document().items;
        for (int i = 0; i < items.count(); ++i)
            all += items[i].text;
        return all;
    }
    // Counts visible windows only, so a closed but not yet deleted one is left out. The order is
    // that of Qt's top-level list and says nothing about age; tests that need an order sort the
    // result or look at the names.
    std::vector<TZtNoteForm*> windows() const
    {
        std::vector<TZtNoteForm*> found;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window); note && note->isVisible())
                found.push_back(note);
        return found;
    }
    // An unreadable or missing file gives the same empty array as an empty one.
    QByteArray bytesOf(const QString& Path) const
    {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared first and therefore destroyed last, so the folder still exists while the other
    // members are torn down.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    TFileDialogPresenter previousFiles;
    // messages and titles only grow unless a test clears them, while files and answers are
    // consumed from the front.
    QStringList messages, titles, files;
    QList<int> answers;
};

TEST_F(ZtNoteWindow, ANewNoteIsSavedThroughSaveAsWithTheWindowsPlaceAndOpensAgain)
{
    TZtNoteForm* note = newWindow();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), "ZtNote - untitled.ztn");
    EXPECT_FALSE(note->actSave->isEnabled());
    // This sets the area inside the window frame, whereas the file is expected to hold the frame's
    // own position and size, hence frameGeometry below.
    note->setGeometry(40, 60, 520, 410);
    type(note, "Hello");
    EXPECT_EQ(note->windowTitle(), "ZtNote - untitled.ztn (Has Changed) ");
    EXPECT_TRUE(note->actSave->isEnabled());

    const QString file = dir.path() + "/letter.ztn";
    files << file;
    // The document is still untitled, so Save takes the Save As path and uses up the queued file
    // name; the dialog title recorded next proves it.
    note->actSave->trigger();
    EXPECT_EQ(titles, QStringList{"Velm Zentavo  - Save ZtNote"});
    EXPECT_EQ(note->windowTitle(), "ZtNote - letter.ztn");
    EXPECT_FALSE(note->IsModified());
    EXPECT_EQ(module->Options.MRUZtNotes.Items().value(0), file);

    // Reading the file with a separate Python program keeps a mistake shared by the program's own
    // writer and reader from passing unnoticed.
    const ProgramResult read = RunProgram(
        {"/usr/bin/python3", ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py", file.toStdString()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(read.output)).object();
    const QRect place = note->frameGeometry();
    // Arrays compare in order, so the four properties must come as left, top, width, height. If
    // the platform places the window as asked and adds no frame, they are WL=40, WT=60, WW=520 and
    // WH=410.
    EXPECT_EQ(json.value("properties").toArray(),
              (QJsonArray{QStringLiteral("WL=%1").arg(place.left()), QStringLiteral("WT=%1").arg(place.top()),
                          QStringLiteral("WW=%1").arg(place.width()), QStringLiteral("WH=%1").arg(place.height())}));
    EXPECT_TRUE(QString::fromStdString(read.output).contains("Hello"));

    // What the window shows: its toolbars, the ruler and the text, a word
    // of it bold.
    note->rve->toggleFontFlag(FontFlag::Bold);
    // This text is added after the save and is never written. The reopened window must therefore
    // show just "Hello", which proves that its content came from the file.
    note->rve->insertText(QStringLiteral(" Bold"));
    note->rve->toggleFontFlag(FontFlag::Bold);
    note->rve->insertText(QStringLiteral(" and plain."));
    note->SetRulerVisible(true);
    note->show();
    QApplication::processEvents();
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    const QImage shot = note->grab().toImage();
    EXPECT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/ztnote-window.png"));
    EXPECT_TRUE(note->tbZtNote->isVisible());
    EXPECT_TRUE(note->RVRuler1->isVisible());

    // From the recent list, in a window of its own.
    delete note;
    // No window shows the file any more, so the click has to open a new one instead of reloading.
    module->MRUZtNotesClick(module->Options.MRUZtNotes.Items().value(0));
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->windowTitle(), "ZtNote - letter.ztn");
    EXPECT_EQ(text(windows()[0]), "Hello");
}

TEST_F(ZtNoteWindow, TheSaveQuestionKeepsTheTextUnlessTheSaveHappened)
{
    TZtNoteForm* note = newWindow();
    type(note, "Draft");
    // "Save", then a cancelled Save As: the window stays open and modified.
    answers << mrYesSlot;
    // The answer is "Save", but files is empty, so the file dialog that follows is cancelled. That
    // failed save must travel back through the save question and make close() refuse.
    EXPECT_FALSE(note->close());
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->IsModified());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Do you want to save changes to: untitled.ztn");
    // "Cancel" too.
    answers << mrCancelSlot;
    EXPECT_FALSE(note->close());
    // A write that fails (the file size limit) keeps the old file and the window.
    const QString file = dir.path() + "/kept.ztn";
    files << file;
    ASSERT_TRUE(note->actSaveAsExecute());
    const QByteArray saved = bytesOf(file);
    // Makes the document far larger than the 512 bytes allowed below, so the next write is bound
    // to fail.
    note->rve->insertText(QString(20000, QChar('x')));
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays as it was, which is what allows an
    // ordinary process to raise the soft one again afterwards.
    small.rlim_cur = 512;
    // Going over the limit normally raises a signal that ends the process. With the signal
    // ignored, the write returns an error instead, and that is the case the save has to handle.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    messages.clear();
    const bool written = note->actSaveExecute();
    // Restored before any expectation is checked, because the limit holds for the whole process
    // and would also hit other files written by the test run.
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written);
    // Equal bytes show that the failed attempt never touched the destination, as promised by
    // writing through a temporary file.
    EXPECT_EQ(bytesOf(file), saved);
    EXPECT_TRUE(note->IsModified());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The ZtNote could not be saved to")) << messages[0].toStdString();
    // "Do Not Save" lets it go.
    answers << mrNoSlot;
    EXPECT_TRUE(note->close());
}

TEST_F(ZtNoteWindow, TheRecentListReloadsEveryWindowOfTheFileAndOffersToDropMissingOnes)
{
    const QString file = dir.path() + "/shared.ztn";
    TZtNoteForm* first = newWindow();
    type(first, "One");
    files << file;
    ASSERT_TRUE(first->actSaveExecute());
    TZtNoteForm* second = newWindow();
    ASSERT_TRUE(second->LoadFromFile(file));
    type(second, " more");
    type(first, " edited");
    // The window already has a file name, so this save opens no dialog and needs no entry in
    // files.
    ASSERT_TRUE(first->actSaveExecute());
    // The modified second window asks first; "Do Not Save" reloads it.
    answers << mrNoSlot;
    // One click serves both windows: the first has no unsaved changes and reloads without a
    // question, the second uses the queued answer. The single recorded message below confirms
    // this.
    module->MRUZtNotesClick(file);
    EXPECT_EQ(windows().size(), 2u);
    EXPECT_EQ(text(first), "One edited");
    EXPECT_EQ(text(second), "One edited");
    EXPECT_EQ(messages, QStringList{"Do you want to save changes to: shared.ztn"});

    // A file that is gone: the question, and "Remove from List" drops it.
    QFile::remove(file);
    messages.clear();
    answers << mrYesSlot;
    // The Yes slot means "Remove from List" in this dialog; in the save question the same slot
    // means "Save". The existing windows of the file do not stop the question.
    module->MRUZtNotesClick(file);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("This ZtNote cannot be found. Would you like to remove it from the Recently Opened "
                                     "List?"));
    EXPECT_FALSE(module->Options.MRUZtNotes.Items().contains(file));
}

TEST_F(ZtNoteWindow, OpenWindowsAreRecordedNewestFirstWithoutUntitledOnesAndReopened)
{
    const QString older = dir.path() + "/older.ztn", newer = dir.path() + "/newer.ztn";
    // The loop order decides the ages: the window for newer.ztn is made second, gets the higher
    // creation number and must be reported first.
    for (const QString& file : {older, newer}) {
        TZtNoteForm* note = newWindow();
        type(note, "x");
        files << file;
        ASSERT_TRUE(note->actSaveExecute());
    }
    windows();  // both shown
    TZtNoteForm* untitled = newWindow();
    ASSERT_NE(untitled, nullptr);
    // Only this window is maximised, so the report has one entry without a placement and one with
    // it. The untitled window stays open and visible, yet must not be listed.
    for (TZtNoteForm* note : windows())
        if (note->OpenFilename() == newer)
            note->showMaximized();
    QApplication::processEvents();
    const std::vector<TOpenZtNote> open = module->OpenZtNotes();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].FileName, newer);
    EXPECT_FALSE(open[0].HasPlacement);
    EXPECT_EQ(open[1].FileName, older);
    EXPECT_TRUE(open[1].HasPlacement);

    for (TZtNoteForm* note : windows())
        delete note;
    // Handing the report back and installing a second time plays the next program start without
    // making a new module.
    module->ZtNotesToReopen = open;
    InstallZtNoteWindows(*module);
    ASSERT_EQ(windows().size(), 2u);
    QStringList reopened;
    for (TZtNoteForm* note : windows())
        reopened << note->OpenFilename();
    // The windows come in no fixed order, so the names are sorted; "newer" comes before "older"
    // alphabetically, which has nothing to do with their age.
    reopened.sort();
    EXPECT_EQ(reopened, (QStringList{newer, older}));
}

TEST_F(ZtNoteWindow, AlwaysOnTopIsEveryWindowsAtOnce)
{
    TZtNoteForm* a = newWindow();
    TZtNoteForm* b = newWindow();
    // Triggered on one window only. The shared option, the other window's flag and the other
    // window's menu check must all follow.
    a->actAlwaysOnTop->trigger();
    EXPECT_TRUE(module->Options.ZtNoteAlwaysOnTop);
    EXPECT_TRUE(a->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(b->actAlwaysOnTop->isChecked());
    b->actAlwaysOnTop->trigger();
    EXPECT_FALSE(a->windowFlags() & Qt::WindowStaysOnTopHint);
    // A window made while it is on starts on top.
    a->actAlwaysOnTop->trigger();
    EXPECT_TRUE(newWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    // The settings window's change reaches a window through its interface,
    // its own item included.
    static_cast<TSingleNoteWindow*>(b)->SetAlwaysOnTop(false);
    EXPECT_FALSE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(b->actAlwaysOnTop->isChecked());
}

// A small note file of Text, written as the program writes them.
void writeNote(const QString& Path, const QString& Text)
{
    // Never shown, so windows() does not count it. The bytes are written directly rather than
    // through a save, which leaves the recent list and the file dialog queue untouched.
    TZtNoteForm maker;
    maker.rve->insertText(Text);
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saveRichNative(maker.rve->document()));
    maker.setIsModified(false);
}

// The menu as text: captions, "-" for separators, "Name>" for submenus.
QStringList entries(QMenu* Menu)
{
    // A submenu's entry is recognised by its action having a menu, and separators are tested first
    // because they carry no useful caption.
    QStringList texts;
    for (QAction* action : Menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-")
                                        : action->menu() ? action->text() + QStringLiteral(">") : action->text());
    return texts;
}

TEST_F(ZtNoteWindow, TheFolderMenuListsNotesByNameAndReadsSubFoldersOnlyWhenOpened)
{
    QMenu menu;
    // With no notes yet, only the fixed entries appear.
    module->FillZtNotesFilesMenu(&menu);
    EXPECT_EQ(entries(&menu), (QStringList{"Files Explorer", "-", "-", "Cancel"}))
        << entries(&menu).join('|').toStdString();

    const QString folder = module->ZtNotesFolder();
    // The names are chosen for sorting and captions. A plain character comparison would put "R&D"
    // before "b", but the expected order is A, b, c, R&D, so case is ignored. The ampersand must
    // be doubled in the caption, or Qt would take it as a shortcut mark.
    for (const char* name : {"b.ztn", "A.ztn", "c.ztn", "R&D.ztn"})
        writeNote(folder + "/" + name, name);
    // Has another extension and so must not turn up in the menu.
    QFile other(folder + "/readme.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_TRUE(QDir(folder).mkpath("Trips"));
    writeNote(folder + "/Trips/Oslo.ztn", "Fjord");
    const QString received = module->ZtNotesReceivedFolder();
    // The same menu is filled a second time, so the expected list also shows that the old entries
    // are replaced and not added to.
    module->FillZtNotesFilesMenu(&menu);
    EXPECT_EQ(entries(&menu), (QStringList{"Files Explorer", "-", "A", "b", "c", "R&&D", "-", "Received Notes>",
                                           "Trips>", "-", "Cancel"}));
    // Positions follow the list above: 2 is "A", 7 is "Received Notes" and 8 is "Trips". The full
    // path travels in the Hint property because the caption has lost folder and extension.
    EXPECT_EQ(menu.actions()[2]->property("Hint").toString(), folder + "/A.ztn");
    QMenu* trips = menu.actions()[8]->menu();
    QMenu* inbox = menu.actions()[7]->menu();
    EXPECT_EQ(trips->property("Hint").toString(), folder + "/Trips");
    EXPECT_EQ(inbox->property("Hint").toString(), received);
    EXPECT_EQ(inbox->menuAction()->property("Image").toString(), "received");
    EXPECT_EQ(trips->menuAction()->property("Image").toString(), "folder");
    EXPECT_FALSE(inbox->icon().isNull());
    // Read only as it opens.
    EXPECT_TRUE(trips->actions().isEmpty());
    // Emitting the signal by hand does what opening the submenu would do, without showing a popup.
    emit trips->aboutToShow();
    EXPECT_EQ(entries(trips), (QStringList{"Files Explorer", "-", "Oslo", "-", "Cancel"}));

    // A file chosen opens in a window of its own.
    trips->actions()[2]->trigger();
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->OpenFilename(), folder + "/Trips/Oslo.ztn");
    EXPECT_EQ(text(windows()[0]), "Fjord");

    // The section windows' entries are submenus of the same kind.
    QAction* sectionReceived = module->Action("betbimReceivedNotes");
    ASSERT_NE(sectionReceived, nullptr);
    ASSERT_NE(sectionReceived->menu(), nullptr);
    writeNote(received + "/From Ann.ztn", "Hello");
    emit sectionReceived->menu()->aboutToShow();
    EXPECT_EQ(entries(sectionReceived->menu()), (QStringList{"Files Explorer", "-", "From Ann", "-", "Cancel"}));
    QAction* sectionFolder = module->Action("betbimOpenZtNote");
    ASSERT_NE(sectionFolder, nullptr);
    emit sectionFolder->menu()->aboutToShow();
    EXPECT_EQ(entries(sectionFolder->menu()), entries(&menu));
    QAction* recent = module->Action("MRUZtNotes");
    ASSERT_NE(recent, nullptr);
    emit recent->menu()->aboutToShow();
    // Shown without folder and extension, as the settings say by default.
    EXPECT_EQ(entries(recent->menu()).value(0), "Oslo");
}

TEST_F(ZtNoteWindow, TheRecentListAsksEveryModifiedWindowAndForgetsAMissingFileInTheSettings)
{
    const QString file = dir.path() + "/shared.ztn";
    writeNote(file, "Start");
    module->MRUZtNotesClick(file);
    ASSERT_EQ(windows().size(), 1u);
    TZtNoteForm* first = windows()[0];
    TZtNoteForm* second = newWindow();
    ASSERT_TRUE(second->LoadFromFile(file));
    type(first, " one");
    type(second, " two");
    // "Cancel" for the first window keeps it as it is; "Do Not Save" for the
    // second reloads it. No third window.
    answers << mrCancelSlot << mrNoSlot;
    // The two answers go to the windows in the order they are asked, which the test does not rely
    // on; it finds out afterwards which one kept its changes.
    module->MRUZtNotesClick(file);
    EXPECT_EQ(windows().size(), 2u);
    EXPECT_EQ(messages.size(), 2);
    // Whichever was asked first kept its text; the other shows the file.
    TZtNoteForm* kept = first->IsModified() ? first : second;
    TZtNoteForm* reloaded = kept == first ? second : first;
    EXPECT_TRUE(kept->IsModified());
    EXPECT_TRUE(text(kept).contains(kept == first ? "one" : "two"));
    EXPECT_FALSE(reloaded->IsModified());
    EXPECT_EQ(text(reloaded), "Start");

    // Gone: "Do Not Remove" keeps the entry, "Remove from List" drops it,
    // also from the settings file.
    const QString gone = dir.path() + "/gone.ztn";
    // A newly added path goes to the front, so gone.ztn is expected as number 0 and the shared
    // file moves behind it.
    module->Options.MRUZtNotes.Add(gone);
    module->SaveSettings();
    const std::string settings = (dir.path() + "/ZentavoSettings.ini").toStdString();
    EXPECT_EQ(PythonIniValue(settings, "App", "MRUZtNotes.Count"), "2");
    EXPECT_EQ(PythonIniValue(settings, "App", "MRUZtNotes0"), gone.toStdString());
    messages.clear();
    answers << mrNoSlot;
    module->MRUZtNotesClick(gone);
    EXPECT_TRUE(module->Options.MRUZtNotes.Items().contains(gone));
    answers << mrYesSlot;
    module->MRUZtNotesClick(gone);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], gone + "\r\n\r\nThis ZtNote cannot be found. Would you like to remove it from the Recently "
                                  "Opened List?");
    // The removal is checked in the file after saving again: the count drops from 2 to 1 and the
    // shared file moves up to number 0, so no gap remains in the numbering.
    module->SaveSettings();
    EXPECT_EQ(PythonIniValue(settings, "App", "MRUZtNotes.Count"), "1");
    EXPECT_EQ(PythonIniValue(settings, "App", "MRUZtNotes0"), file.toStdString());
}

TEST_F(ZtNoteWindow, ToolbarCaptionsAndPictureSizesFollowTheOptionsMenuAndAreKept)
{
    TZtNoteForm* note = newWindow();
    const struct {
        int mode;
        Qt::ToolButtonStyle style;
    } cases[] = {{0, Qt::ToolButtonTextUnderIcon}, {1, Qt::ToolButtonTextBesideIcon}, {2, Qt::ToolButtonIconOnly}};
    for (const auto& c : cases) {
        module->SetToolbarCaptionMode(note->tbZtNote, c.mode);
        // The style is read from the button inside the toolbar, since that is what the user sees,
        // and not from the toolbar's own setting.
        auto* button = qobject_cast<QToolButton*>(note->tbZtNote->widgetForAction(note->actSave));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), c.style) << c.mode;
    }
    // The size and caption items act on the toolbar that the menu was last opened on, so this call
    // must come before each trigger meant for a different toolbar.
    note->pmToolbarOptionsPopup(note->tbZtNote);
    EXPECT_TRUE(note->tbiMediumIcons->isChecked());
    note->tbiLargeIcons->trigger();
    EXPECT_EQ(note->tbZtNote->iconSize(), QSize(32, 32));
    note->pmToolbarOptionsPopup(note->tbrveParagraph);
    note->tbiSmallIcons->trigger();
    // Reopened on the first toolbar after the other one was made small: the check marks must show
    // this toolbar's 32 pixels and not the last size chosen.
    note->pmToolbarOptionsPopup(note->tbZtNote);
    EXPECT_TRUE(note->tbiLargeIcons->isChecked());
    EXPECT_FALSE(note->tbiMediumIcons->isChecked());
    note->tbiHideCaptions->trigger();
    EXPECT_EQ(note->tbZtNote->toolButtonStyle(), Qt::ToolButtonIconOnly);
    note->tbrveTable->hide();
    // The layout has to be in the settings file by the time the window has closed; the next window
    // made then starts from those values.
    ASSERT_TRUE(note->close());
    const std::string settings = RichEditorSettingsFile().toStdString();
    EXPECT_EQ(PythonIniValue(settings, "ZtNoteForm_ToolbarOptions", "tbZtNote_ImageSize"), "32");
    EXPECT_EQ(PythonIniValue(settings, "ZtNoteForm_ToolbarOptions", "tbrveParagraph_ImageSize"), "16");
    EXPECT_EQ(PythonIniValue(settings, "ZtNoteForm_Toolbar_tbrveTable", "Visible"), "0");
    TZtNoteForm* again = newWindow();
    EXPECT_EQ(again->tbZtNote->iconSize(), QSize(32, 32));
    EXPECT_EQ(again->tbrveParagraph->iconSize(), QSize(16, 16));
    EXPECT_TRUE(again->tbrveTable->isHidden());
}

TEST_F(ZtNoteWindow, TextIsPastedIntoTheFocusedEditControlOnly)
{
    QWidget form;
    auto* line = new QLineEdit(&form);
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    button->move(0, 40);
    form.show();
    // Qt reports a focus widget only for an active window, so the form is activated explicitly
    // before the focus is set.
    QApplication::setActiveWindow(&form);
    line->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), line);
    EXPECT_TRUE(module->IsEditControlFocused());
    // Empty text is refused even though an edit control has the focus, so the result says whether
    // something was pasted and not just whether it could be.
    EXPECT_FALSE(module->PasteTextToFocusedControl(QString()));
    EXPECT_TRUE(module->PasteTextToFocusedControl(QStringLiteral("Kind regards")));
    QApplication::processEvents();
    EXPECT_EQ(line->text(), "Kind regards");
    button->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(module->IsEditControlFocused());
    EXPECT_FALSE(module->PasteTextToFocusedControl(QStringLiteral("x")));
    // The rich-text editor of a single-note window.
    TZtNoteForm* note = newWindow();
    QApplication::setActiveWindow(note);
    note->rve->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(module->IsEditControlFocused());
    EXPECT_TRUE(module->PasteTextToFocusedControl(QStringLiteral("Dear Ann")));
    QApplication::processEvents();
    EXPECT_EQ(text(note), "Dear Ann");
}

TEST_F(ZtNoteWindow, AMaximisedWindowIsNamedWithoutBoundsAtExitAndOpensMaximisedAgain)
{
    const QString file = dir.path() + "/wide.ztn";
    writeNote(file, "Wide");
    // An earlier run left bounds for the first entry.
    module->Options.MRUZtNotes.Clear();
    module->MRUZtNotesClick(file);
    ASSERT_EQ(windows().size(), 1u);
    module->SaveSettings();
    const std::string settings = (dir.path() + "/ZentavoSettings.ini").toStdString();
    // This first save must leave real bounds behind. Otherwise their absence after the maximised
    // save would not prove that old keys are removed.
    EXPECT_EQ(PythonIniValue(settings, "App", "OpenZtNotes1.Maximized"), "0");
    EXPECT_NE(PythonIniValue(settings, "App", "OpenZtNotes1.Width"), "<none>");
    windows()[0]->showMaximized();
    ASSERT_NE(newWindow(), nullptr);  // untitled: not named
    QApplication::processEvents();
    module->SaveSettings();
    // The untitled window is open too, so a count of 1 shows that it was skipped. Numbering of
    // open notes starts at 1, unlike that of the recent list.
    EXPECT_EQ(PythonIniValue(settings, "App", "OpenZtNotes.Count"), "1");
    EXPECT_EQ(PythonIniValue(settings, "App", "OpenZtNotes1"), file.toStdString());
    EXPECT_EQ(PythonIniValue(settings, "App", "OpenZtNotes1.Maximized"), "1");
    for (const char* bound : {".Top", ".Left", ".Width", ".Height"})
        EXPECT_EQ(PythonIniValue(settings, "App", std::string("OpenZtNotes1") + bound), "<none>") << bound;

    // The next start: the data module reads the settings as it is made.
    for (TZtNoteForm* note : windows()) {
        note->setIsModified(false);
        delete note;
    }
    presenter.reset();
    // The old module is destroyed before the new one is built; a direct assignment would construct
    // the second while the first still existed.
    module.reset();
    module = std::make_unique<Tdm>();
    presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return mrCancelSlot;
    });
    InstallZtNoteWindows(*module);
    QApplication::processEvents();
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->OpenFilename(), file);
    EXPECT_TRUE(windows()[0]->isMaximized());
}

} // namespace

namespace {

// A note from another computer: an unregistered control stays an inert
// placeholder and a link to a program starts nothing when clicked; a note
// sent as plain text shows its text.
TEST_F(ZtNoteWindow, AReceivedNoteIsOnlyShown)
{
    RichDocument doc;
    // Two text styles: number 0 stays plain and number 1 is the hyperlink. The text item below
    // refers to the second by its index, and its tag holds the link target.
    doc.style.textStyles.resize(2);
    doc.style.textStyles[1].hyperlink = true;
    int link = doc.items.append(RichItem::makeText(QStringLiteral("Run me now please"), 1), true, 0);
    doc.items[link].tag = QStringLiteral("file:///bin/sh");
    doc.items.append(RichItem::makeControl(QStringLiteral("TShellRunner"), QStringLiteral("Runner1"), 40, 20,
                                           {{QStringLiteral("Command"), QByteArray("/bin/sh -c id")}}),
                     true, 0);
    const QString received = module->ZtNotesReceivedFolder();
    QFile file(received + "/Gift.ztn");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saveRichNative(doc));
    file.close();
    QStringList launched;
    // Replaces the launching of links with a recorder, so anything that would have been started
    // ends up in the list and nothing really runs.
    module->LaunchLinkOutlet = [&](const QString& Link) { launched << Link; };
    module->MRUZtNotesClick(received + "/Gift.ztn");
    ASSERT_EQ(windows().size(), 1u);
    TZtNoteForm* note = windows().front();
    const RichDocument& shown = note->rve->document();
    ASSERT_EQ(shown.items.count(), 2);
    EXPECT_EQ(shown.items[1].kind, ItemKind::Control);
    EXPECT_TRUE(shown.items[1].control.isPlaceholder());
    QCoreApplication::processEvents();
    const QPoint onLink(14, 10);
    // Confirms that the chosen point lies on the link. Without this check, clicks landing beside
    // it would also launch nothing and the test would pass for the wrong reason.
    ASSERT_EQ(note->rve->jumpTarget(note->rve->itemAt(onLink)), "file:///bin/sh");
    // Both ways of clicking are tried, with and without Ctrl. Only one message is expected for the
    // pair.
    QTest::mouseClick(note->rve->viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    QTest::mouseClick(note->rve->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QCoreApplication::processEvents();
    EXPECT_TRUE(launched.isEmpty()) << launched.join(",").toStdString();
    // The Ctrl+click was refused and said so.
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].contains("Links never start programs")) << messages[0].toStdString();
    messages.clear();
    note->close();

    QFile plain(received + "/Words.ztn");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // These bytes are bare text and not the native form. Opening them must still succeed, without
    // any message.
    plain.write("First line\r\nSecond line");
    plain.close();
    module->MRUZtNotesClick(received + "/Words.ztn");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    bool found = false;
    for (TZtNoteForm* w : windows())
        found |= plainText(w->rve->document()).contains("Second line");
    EXPECT_TRUE(found);
}

}  // namespace
