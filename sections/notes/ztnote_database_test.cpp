// A note of the database edited in a single-note window: "Edit In New
// Window" on the notes window takes the unsaved text along and leaves the
// note read-only there while the window has it; saving writes the same rows
// as the notes window's own save (compared field by field with ztsql); Save
// As turns the window into a file and leaves the row alone; a note deleted
// meanwhile keeps the text in the window with a message.
#include "sections/notes/notes_slice.h"
#include "sections/notes/window/notes_window_fixture.h"
#include "sections/notes/ztnote/ztnote_form.h"

#include "app/datamodule/tool_windows.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>

namespace {

class ZtNoteDatabase : public NotesWindow {
protected:
    void SetUp() override
    {
        NotesWindow::SetUp();
        SetNotesSliceFactory([](Tdm& Module) { return std::make_unique<TdmNotes>(Module); });
        RegisterZtNoteWindows();
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages_ << Dialog.MessageLabel->text();
            return answers_.isEmpty() ? mrCancelSlot : answers_.takeFirst();
        });
        previousFiles_ = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            if (files_.isEmpty())
                return false;
            Dialog.FileName = files_.takeFirst();
            return true;
        });
        window_->show();
    }
    void TearDown() override
    {
        for (TZtNoteForm* note : notes()) {
            note->setIsModified(false);
            delete note;
        }
        SetFileDialogPresenter(previousFiles_);
        presenter_.reset();
        RegisterToolWindow(kSingleNoteWindowClass, {});
        SetNotesSliceFactory({});
        ClearTestClock();
        NotesWindow::TearDown();
    }
    std::vector<TZtNoteForm*> notes() const
    {
        std::vector<TZtNoteForm*> found;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window); note && note->isVisible())
                found.push_back(note);
        return found;
    }
    static QString textOf(TZtNoteForm* Note) { return plainText(Note->rve->document()).trimmed(); }
    bool readOnlyHere() const { return window_->GetEditor()->isReadOnly(); }
    // The note opened in the notes window, Text typed, then Edit In New Window.
    TZtNoteForm* editElsewhere(int Id, const QString& Text)
    {
        focus(Id);
        window_->GetEditor()->setFocus();
        type(Text);
        window_->UpdateNavigatorActions();
        EXPECT_TRUE(window_->actEditInNewWindow->isEnabled());
        window_->actEditInNewWindow->trigger();
        QApplication::processEvents();
        return notes().size() == 1 ? notes().front() : nullptr;
    }

    std::unique_ptr<TScopedDynaMessPresenter> presenter_;
    TFileDialogPresenter previousFiles_;
    QStringList messages_, files_;
    QList<int> answers_;
};

TEST_F(ZtNoteDatabase, EditInNewWindowTakesTheUnsavedTextAndLeavesTheNoteReadOnlyHere)
{
    TZtNoteForm* note = editElsewhere(oslo_, QStringLiteral("Fjord"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->FromDatabase());
    EXPECT_EQ(note->NoteId(), oslo_);
    EXPECT_EQ(note->JournalId(), -1);
    EXPECT_EQ(note->OpenFilename(), QStringLiteral("Oslo"));
    EXPECT_EQ(textOf(note), QStringLiteral("Fjord"));
    // The unsaved text went along and is unsaved there.
    EXPECT_TRUE(note->IsModified());
    EXPECT_EQ(note->windowTitle(), QStringLiteral("ZtNote - Oslo (Has Changed) "));
    EXPECT_FALSE(window_->NoteEditor()->IsModified());
    EXPECT_TRUE(readOnlyHere());
    EXPECT_TRUE(body(oslo_).isEmpty());

    // Another note is editable; back on this one, read-only again, and the
    // window that has it comes to the front. No second window is made.
    focus(bergen_);
    EXPECT_FALSE(readOnlyHere());
    focus(oslo_);
    EXPECT_TRUE(readOnlyHere());
    EXPECT_EQ(QApplication::activeWindow(), note);
    window_->actEditInNewWindow->trigger();
    EXPECT_EQ(notes().size(), 1u);

    // Saved there: the row holds it and the notes window shows it, still
    // read-only while the window has the note.
    ASSERT_TRUE(note->actSaveExecute());
    EXPECT_FALSE(note->IsModified());
    EXPECT_TRUE(body(oslo_).contains("Fjord"));
    QApplication::processEvents();
    EXPECT_EQ(shown(), QStringLiteral("Fjord"));
    EXPECT_TRUE(readOnlyHere());
    // Let go: editable here again.
    ASSERT_TRUE(note->close());
    QApplication::processEvents();
    EXPECT_FALSE(readOnlyHere());
    EXPECT_EQ(shown(), QStringLiteral("Fjord"));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

QStringList rowsOf(const QString& Database, const QString& Sql)
{
    QProcess ztsql;
    ztsql.setProcessChannelMode(QProcess::MergedChannels);
    ztsql.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, Database});
    EXPECT_TRUE(ztsql.waitForFinished(60000));
    return QString::fromUtf8(ztsql.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(ZtNoteDatabase, SavingThereWritesTheRowsAsTheNotesWindowsSaveDoes)
{
    module_->Options.IndexBuildMode = 1;
    SetTestClock(46000.5);
    // Oslo saved by the notes window, Bergen by its own window, same text,
    // same moment.
    focus(oslo_);
    type(QStringLiteral("Harbour"));
    ASSERT_TRUE(window_->SaveCurrentDocument());
    TZtNoteForm* note = editElsewhere(bergen_, QStringLiteral("Harbour"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->actSaveExecute());
    QApplication::processEvents();
    delete note;
    window_.reset();
    module_->CloseDatabase();

    // Each row on its own, so a body over several lines compares whole.
    const QString file = dir_.path() + "/notes.zt3";
    const auto row = [&](const char* Sql, int Id) {
        return rowsOf(file, QString::fromLatin1(Sql).arg(Id)).join('\n');
    };
    const char* folderRow =
        "SELECT ParentId, FolderType, ModifiedDate, LastIndexTime, CreationDate FROM Folders WHERE id = %1";
    const char* bodyRow =
        "SELECT DocumentBody, DocumentSize, ModifiedDate, LastIndexTime FROM NoteProperties WHERE NoteId = %1";
    const QString osloFolder = row(folderRow, oslo_), osloBody = row(bodyRow, oslo_);
    EXPECT_EQ(row(folderRow, bergen_), osloFolder);
    EXPECT_EQ(row(bodyRow, bergen_), osloBody);
    EXPECT_TRUE(osloBody.contains("Harbour")) << osloBody.toStdString();
    EXPECT_TRUE(osloFolder.contains("202")) << osloFolder.toStdString();
}

TEST_F(ZtNoteDatabase, SaveAsMakesAFileAndLeavesTheRowAlone)
{
    TZtNoteForm* note = editElsewhere(oslo_, QStringLiteral("Draft"));
    ASSERT_NE(note, nullptr);
    const QByteArray stored = body(oslo_);
    // "Do Not Save" at the question keeps the note where it is.
    answers_ << mrNoSlot;
    EXPECT_FALSE(note->actSaveAsExecute());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith("If you save this Vuzezu document as a file, it will no longer be a Vuzezu "
                                        "document."))
        << messages_[0].toStdString();
    EXPECT_TRUE(note->FromDatabase());
    // "Save as a file...", then the file.
    const QString file = dir_.path() + "/oslo.ztn";
    answers_ << mrYesSlot;
    files_ << file;
    ASSERT_TRUE(note->actSaveAsExecute());
    EXPECT_FALSE(note->FromDatabase());
    EXPECT_EQ(note->NoteId(), -1);
    EXPECT_EQ(note->windowTitle(), QStringLiteral("ZtNote - oslo.ztn"));
    EXPECT_EQ(body(oslo_), stored);
    QApplication::processEvents();
    EXPECT_FALSE(readOnlyHere());
    // A later Save writes the file only.
    const QByteArray first = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    note->rve->insertText(QStringLiteral(" more"));
    ASSERT_TRUE(note->actSaveExecute());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    RichDocument document;
    ASSERT_TRUE(loadRichNative(saved.readAll(), document));
    const QString written = plainText(document);
    EXPECT_TRUE(written.contains("Draft") && written.contains(" more")) << written.toStdString();
    EXPECT_EQ(body(oslo_), stored);
    EXPECT_NE(first, QByteArray());
}

TEST_F(ZtNoteDatabase, ADeletedNoteKeepsItsTextInTheWindowWithAMessage)
{
    TZtNoteForm* note = editElsewhere(oslo_, QStringLiteral("Keep me"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(module_->Folders->LocateAndDelete("id", TVariant::FromInteger(oslo_)));
    ASSERT_TRUE(module_->NoteProperties->LocateAndDelete("NoteId", TVariant::FromInteger(oslo_)));
    EXPECT_FALSE(note->actSaveExecute());
    EXPECT_TRUE(note->IsModified());
    EXPECT_EQ(messages_, QStringList{"This note no longer exists in the database. Use Save As to keep it as a file."});
    EXPECT_FALSE(propertiesExist(oslo_));
    EXPECT_FALSE(folderExists(oslo_));
    // Closing asks; "Save" fails the same way and the window stays.
    messages_.clear();
    answers_ << mrYesSlot;
    EXPECT_FALSE(note->close());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(messages_, (QStringList{"Do you want to save changes to: Oslo",
                                      "This note no longer exists in the database. Use Save As to keep it as a file."}));
    EXPECT_EQ(textOf(note), QStringLiteral("Keep me"));
}

TEST_F(ZtNoteDatabase, AJournalPageIsSavedIntoItsOwnTable)
{
    // A page of the journals, handed to a window as the journals window does.
    TVelmDBTable& folders = *module_->Folders;
    folders.Append();
    folders.SetAsInteger("ParentId", 0);
    folders.SetAsInteger("FolderType", 102);
    folders.SetAsWideString("Name", QStringLiteral("Monday"));
    folders.Post();
    const int page = int(folders.GetLastAutoIncValue("id"));
    module_->DiaryProperties->Append();
    module_->DiaryProperties->SetAsInteger("DiaryId", page);
    module_->DiaryProperties->Post();
    focus(bergen_);
    type(QStringLiteral("Rain all day"));
    const QByteArray document = saveRichNative(window_->GetEditor()->document());
    ASSERT_TRUE(module_->EditInZtNoteWindow(true, page, QStringLiteral("Monday"), document, true));
    ASSERT_EQ(notes().size(), 1u);
    TZtNoteForm* note = notes().front();
    EXPECT_EQ(note->JournalId(), page);
    EXPECT_EQ(note->NoteId(), -1);
    ASSERT_TRUE(note->actSaveExecute());
    ASSERT_TRUE(module_->DiaryProperties->Locate("DiaryId", TVariant::FromInteger(page)));
    auto stream = module_->DiaryProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead);
    const std::vector<uint8_t> bytes = stream->ReadAll();
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).contains("Rain all day"));
    // Its Save As question names a journal entry.
    answers_ << mrCancelSlot;
    EXPECT_FALSE(note->actSaveAsExecute());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith("If you save this Journal Entry as a file")) << messages_[0].toStdString();
}

}  // namespace
