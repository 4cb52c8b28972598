// The task editor window on a local database, offscreen: a task typed in and
// saved writes every column and loads back as typed; the reminder, the
// vanished row, the closed database, a reminder in the past, a cancelled
// folder choice and a failing write (the last two kept open and modified);
// the close question after changing only the parent or only the sound; the
// parent rules (clear, itself, one of its own sub-tasks); sounds through a
// recording player; opening attachments through the link launcher; the
// registry's editors and what a save tells the program.
#include "sections/tasks/editor/task_editor_form.h"

#include "app/links/related_links_list.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/task_pad_host.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/tasks/window/tasks_form.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/sound/sound_player.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/tasks/editor/task_editor_test_support.h"
#include "sections/tasks/editor/task_store.h"
#include "app/choosers/choose_folder_form.h"
#include "app/dialogs/edit_category_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>

#include <utility>
#include <vector>

#include <cmath>

namespace {

// Date values here are doubles that count days, so one minute is 1/1440 of a day and a time is the
// fraction, 0.5 being noon.
constexpr double kMinute = 1.0 / 1440;

// The open dialogs answer Path while it lives.
struct ScopedFileAnswer {
    // Installs the answering presenter and keeps the previous one, which SetFileDialogPresenter
    // returns, so the destructor can put it back. The path is captured by copy, so the caller's
    // string may go away first.
    explicit ScopedFileAnswer(const QString& Path)
        : old(SetFileDialogPresenter([Path](TFileDialog& Dialog) {
              // The file name is filled in and true returned, as if the user had picked the file
              // and accepted the dialog.
              Dialog.FileName = Path;
              return true;
          }))
    {
    }
    // Putting the old presenter back lets these answers be used one after another, as the
    // attachment loops below do with a new path each round.
    ~ScopedFileAnswer() { SetFileDialogPresenter(old); }
    TFileDialogPresenter old;
};

// A calendar window with a task pad: records its calls and fills the pad
// from the stored tasks.
class FakeCalendar : public TBaseSubForm, public TTaskPadHost {
public:
    // Only references are kept, so the call list and the module must outlive this window.
    FakeCalendar(QStringList& Calls, Tdm& Module) : FCalls(Calls), FModule(Module)
    {
        pad.setModel(&model);
    }
    // Logs the call before doing the work, so a test can compare when the pad was filled with when
    // the reminder and scheduler hooks ran.
    void FillTaskPad() override
    {
        FCalls << QStringLiteral("fill");
        // Clearing drops the rows and with them the view's current index. A current row found
        // after a save was therefore set after this refill.
        model.clear();
        TVelmDBQuery query(FModule.Zentv.get());
        query.GetSQL()->SetText("SELECT id, Subject FROM TaskEvents ORDER BY id");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            auto* item = new QStandardItem(query.GetAsWideString("Subject"));
            // The id travels under kItemIdRole, the role the tests read back from the pad's
            // current row.
            item->setData(query.GetAsInteger("id"), kItemIdRole);
            model.appendRow(item);
        }
    }
    QAbstractItemView* TaskPad() override { return &pad; }
    QListView pad;
    QStandardItemModel model;

private:
    QStringList& FCalls;
    Tdm& FModule;
};

class TaskEditorWindow : public TasksDatabaseTest {
protected:
    // The base set-up has to come first, because the lines after it already use module_ and
    // folder_.
    void SetUp() override
    {
        TasksDatabaseTest::SetUp();
        module_->DatabaseState.LastTaskFolderId = folder_;
        // Replaces the modal folder chooser, which would otherwise wait for a user. It counts its
        // runs and gives back chooserAnswer_, so a test can tell a cancelled chooser from one that
        // never opened.
        module_->RunChooseFolderDialog = [this](QDialog&) {
            ++chooserRuns_;
            return chooserAnswer_;
        };
        // Records the file instead of playing it and reports Playing, so the editor carries on as
        // if the sound had started.
        SetSoundOutput([this](const QString& File) {
            played_ << File;
            return TSoundResult::Playing;
        });
    }
    // The sound output is reset first because its lambda holds this fixture. The editors go before
    // the base tear-down, since they work on the module's database.
    void TearDown() override
    {
        SetSoundOutput({});
        // An editor that was closed may already have deleted itself. Its QPointer is then null,
        // and deleting null does nothing.
        for (const QPointer<TTaskEditorForm>& editor : editors_)
            delete editor.data();
        TasksDatabaseTest::TearDown();
    }
    // Opens an editor for a task with no row yet: the id is -1 until the first save gives a real
    // one. Pending events are run so that the window is laid out and visible before the test
    // touches it.
    TTaskEditorForm* newEditor()
    {
        auto* editor = new TTaskEditorForm;
        editors_ << editor;
        editor->FTaskId = -1;
        editor->InitNewTask();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    // Opens an editor on a stored row. The id must be set before LoadTask, which takes no argument
    // and so has to find the row through FTaskId.
    TTaskEditorForm* openEditor(int Id)
    {
        auto* editor = new TTaskEditorForm;
        editors_ << editor;
        editor->FTaskId = Id;
        editor->LoadTask();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    // A stored task of Subject (optionally below Parent); its id.
    int storedTask(const QString& Subject, int Parent = 0)
    {
        // Writes the row through SaveTaskRecord, with no editor involved, so a test can have rows
        // in place before its window opens. The id is read from the record after the save has
        // filled it in.
        TaskRecord record;
        record.FolderId = folder_;
        record.Subject = Subject;
        record.ParentId = Parent;
        QString error;
        EXPECT_EQ(SaveTaskRecord(*module_, record, {}, {}, error), TTaskSaveResult::Saved) << error.toStdString();
        return record.Id;
    }
    // Reads one column of a task as text. TaskRowExists is more than a check here: the reads below
    // use the shared TaskEvents table at the row it was left on.
    QString column(int Id, const char* Name)
    {
        EXPECT_TRUE(TaskRowExists(*module_, Id));
        TVelmDBTable& tasks = *module_->TaskEvents;
        const std::string name(Name);
        // These two columns are memos and are read through GetWideMemo; the others come back as
        // plain text, so a boolean reads "True" and a missing parent "0".
        if (name == "Attachments" || name == "Notes")
            return tasks.GetWideMemo(name);
        return tasks.GetAsWideString(name);
    }
    // Counts with a query of its own, apart from the shared TaskEvents table that column() reads.
    int rowCount()
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM TaskEvents");
        query.Open();
        return query.GetAsInteger("n");
    }
    // Creates the file in the test's directory and returns its full path. The QFile closes as it
    // goes out of scope, so the bytes are on disk before the caller uses the path.
    QString writeFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = dir_.path() + QLatin1Char('/') + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }

    // Guarded pointers, because a window that is closed may delete itself before TearDown reaches
    // it.
    QList<QPointer<TTaskEditorForm>> editors_;
    // Rejected by default, so a save that needs the folder chooser is cancelled unless a test sets
    // another answer.
    int chooserAnswer_ = QDialog::Rejected;
    int chooserRuns_ = 0;
    QStringList played_;
};

// Fills in nearly every field, saves through the button, checks the raw row with a query and then
// loads it into a second window. Checking the columns separately catches a value that is written
// and read wrongly in the same way.
TEST_F(TaskEditorWindow, ASavedTaskWritesEveryColumnAndLoadsBack)
{
    TaskDialogLog dialogs;
    // Must be set before the editor is made, because the start date is expected to be today as
    // soon as the window opens.
    module_->Options.TaskAutoStartDate = true;
    TTaskEditorForm* editor = newEditor();
    EXPECT_EQ(editor->dtStartDate->Value(), Today());
    EXPECT_EQ(editor->eb_ItemFolder->text(), QStringLiteral("Work"));
    editor->edtSubject->setText(QStringLiteral("Plan the move"));
    // Seven days ahead plus half a day, that is noon. The column must keep the fraction and is
    // compared with Today() + 7.5 below.
    editor->dtDueDate->SetValue(Today() + 7 + 0.5);
    editor->dtLastActivityDate->SetValue(Today() - 2);
    editor->dtReviewDate->SetValue(Today() + 3);
    editor->dtTickleDate->SetValue(Today() + 1 + 0.25);
    // The test never touches the percentage, yet PercentComplete is expected to be 20 further
    // down.
    editor->ChooseStatus(QStringLiteral("Waiting on someone"));
    editor->ChoosePriority(QStringLiteral("Urgent"));
    editor->ReminderClicked(true);
    // Date and time sit in two boxes but are stored as one value: six days ahead at 9:30 becomes
    // Today() + 6 + 9.5 / 24.
    editor->deStart->SetValue(Today() + 6);
    editor->teStart->setTime(QTime(9, 30));
    // The explicit length of 12 matters: the text holds zero bytes, and without it QByteArray
    // would stop after "RIFF" and the file would lack its "WAVE" mark.
    const QString sound = writeFile(QStringLiteral("bell.wav"), QByteArray("RIFF\0\0\0\0WAVE", 12));
    editor->ChooseSound(sound, false);
    editor->cbxContact->setText(QStringLiteral("Ann"));
    editor->cbxPrivate->setChecked(true);
    editor->edWorkTime->setText(QStringLiteral("3 h"));
    editor->edTimeSpent->setText(QStringLiteral("1 h"));
    editor->edMileageRequired->setText(QStringLiteral("10"));
    editor->edMileageOccurred->setText(QStringLiteral("12"));
    editor->edBilling->setText(QStringLiteral("client"));
    editor->edCompanies->setText(QStringLiteral("Acme"));
    editor->edIndividuals->setText(QStringLiteral("Bob"));
    module_->od.FileName.clear();
    const QString attachment = writeFile(QStringLiteral("list.txt"), "milk");
    ScopedFileAnswer files(attachment);
    editor->AttachAdd();
    editor->ToggleSubjectStyle(u'B');
    // Stands in for the colour dialog and accepts white. White reads the same whichever way round
    // red and blue are stored, so it can be compared with Qt::white after loading.
    module_->RunColorDialog = [](int32_t& Color) {
        Color = 0xFFFFFF;
        return true;
    };
    // False changes the text colour only: FontColor becomes 0xFFFFFF while BackColor stays at
    // kTaskAutoColor.
    editor->ChangeSubjectColor(false);
    // Saving closes the window, which may also delete it once events run. After that only the
    // guard may be asked, and a deleted window passes as well as a hidden one.
    QPointer<TTaskEditorForm> guard(editor);
    editor->SaveClick();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    // The query below has no condition and reads the first row, so it is only meaningful if there
    // is exactly one; the test stops here otherwise.
    ASSERT_EQ(rowCount(), 1);

    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM TaskEvents");
    query.Open();
    const int id = query.GetAsInteger("id");
    EXPECT_EQ(query.GetAsInteger("FolderId"), folder_);
    EXPECT_EQ(query.GetAsWideString("Subject"), QStringLiteral("Plan the move"));
    EXPECT_EQ(query.GetAsWideString("Status"), QStringLiteral("Waiting on someone"));
    EXPECT_EQ(query.GetAsFloat("PercentComplete"), 20);
    EXPECT_EQ(query.GetAsWideString("Priority"), QStringLiteral("Urgent"));
    EXPECT_TRUE(query.GetAsBoolean("Reminder"));
    // Times are compared with a tolerance of 1e-6 days, about 0.09 seconds, because fractions of a
    // day are seldom exact in a double.
    EXPECT_NEAR(query.GetAsDateTime("ReminderDate"), Today() + 6 + 9.5 / 24, 1e-6);
    EXPECT_NEAR(query.GetAsDateTime("DueDate"), Today() + 7.5, 1e-6);
    EXPECT_EQ(query.GetAsDateTime("StartDate"), Today());
    EXPECT_EQ(query.GetAsDateTime("LastActivityDate"), Today() - 2);
    EXPECT_EQ(query.GetAsDateTime("ReviewDate"), Today() + 3);
    EXPECT_NEAR(query.GetAsDateTime("TickleDate"), Today() + 1.25, 1e-6);
    // Zero stands for "no date" in these columns.
    EXPECT_EQ(query.GetAsDateTime("CompletedDate"), 0);
    EXPECT_EQ(query.GetAsWideString("AlarmFileName"), sound);
    // One attachment is one line: the absolute path, a tab with nothing after it, then a carriage
    // return and line feed.
    EXPECT_EQ(query.GetWideMemo("Attachments"), QFileInfo(attachment).absoluteFilePath() + QStringLiteral("\t\r\n"));
    EXPECT_EQ(query.GetAsWideString("Contact"), QStringLiteral("Ann"));
    EXPECT_TRUE(query.GetAsBoolean("Private"));
    EXPECT_EQ(query.GetAsWideString("WorkTime"), QStringLiteral("3 h"));
    EXPECT_EQ(query.GetAsWideString("Individuals"), QStringLiteral("Bob"));
    EXPECT_EQ(query.GetAsWideString("FontStyle"), QStringLiteral("B"));
    EXPECT_EQ(query.GetAsInteger("FontColor"), 0xFFFFFF);
    EXPECT_EQ(query.GetAsFloat("BackColor"), kTaskAutoColor);
    EXPECT_EQ(query.GetAsInteger("EventKind"), 1);
    EXPECT_EQ(query.GetAsWideString("EventID").size(), 36);
    EXPECT_GT(query.GetAsDateTime("CreatedOn"), 1);
    EXPECT_EQ(query.GetAsDateTime("LastIndexTime"), 0);
    EXPECT_FALSE(query.GetAsBoolean("Done"));
    query.Close();

    TTaskEditorForm* again = openEditor(id);
    EXPECT_EQ(again->edtSubject->text(), QStringLiteral("Plan the move"));
    EXPECT_EQ(again->cbStatus->text(), QStringLiteral("Waiting on someone"));
    EXPECT_TRUE(again->cbxReminder->isChecked());
    EXPECT_EQ(again->teStart->time(), QTime(9, 30));
    EXPECT_EQ(again->SoundPath(), sound);
    EXPECT_EQ(again->Attachments().size(), 1u);
    EXPECT_EQ(again->edtSubject->palette().color(QPalette::Text), QColor(Qt::white));
    // Loading sets many fields, but none of that may count as a change, or an untouched window
    // would ask before closing.
    EXPECT_FALSE(again->FModified);
    // This tab is shown for a stored task; for a new one it stays hidden, as the links test
    // checks.
    EXPECT_TRUE(again->Tabs->TabItems()->Items(3)->Visible());
}

TEST_F(TaskEditorWindow, UncheckingTheReminderStoresNoReminder)
{
    TaskDialogLog dialogs;
    TTaskEditorForm* editor = newEditor();
    editor->edtSubject->setText(QStringLiteral("Call"));
    editor->ReminderClicked(true);
    editor->teStart->setTime(QTime(23, 59));
    // One minute before midnight tomorrow is in the future at whatever time the test runs, so the
    // save is not refused as a reminder in the past.
    editor->deStart->SetValue(Today() + 1);
    ASSERT_TRUE(editor->SaveTask());
    const int id = editor->FTaskId;
    EXPECT_EQ(column(id, "Reminder"), QStringLiteral("True"));
    // The same window saves again, now with the reminder off. The id must stay the same, so the
    // second save updates the row instead of adding one.
    editor->ReminderClicked(false);
    EXPECT_FALSE(editor->deStart->isEnabled());
    ASSERT_TRUE(editor->SaveTask());
    EXPECT_EQ(editor->FTaskId, id);
    // Read straight from the shared table, which relies on the save having left it on the saved
    // row. The next check finds the row again by id.
    EXPECT_FALSE(module_->TaskEvents->GetAsBoolean("Reminder"));
    EXPECT_TRUE(TaskRowExists(*module_, id));
    // Turning the reminder off must clear the stored moment too, not just the flag.
    EXPECT_EQ(module_->TaskEvents->GetAsDateTime("ReminderDate"), 0);
}

TEST_F(TaskEditorWindow, AVanishedRowIsAskedAboutAndSavedAsNew)
{
    const int id = storedTask(QStringLiteral("Old"));
    TTaskEditorForm* editor = openEditor(id);
    editor->edtSubject->setText(QStringLiteral("Renamed"));
    // The row is deleted while its editor is open, so the window still holds an id that no longer
    // exists.
    ASSERT_TRUE(module_->TaskEvents->LocateAndDelete("id", TVariant::FromInteger(id)));
    {
        // Answering No: nothing is written and the window stays modified, so the typed text can
        // still be saved. The inner block ends this log before the next one answers Yes.
        TaskDialogLog dialogs(mrNoSlot);
        EXPECT_FALSE(editor->SaveTask());
        EXPECT_TRUE(dialogs.texts.value(0).startsWith(QStringLiteral("Unable to save this Task because it no longer")));
        EXPECT_TRUE(editor->FModified);
        EXPECT_EQ(rowCount(), 0);
    }
    TaskDialogLog dialogs(mrYesSlot);
    // Answering Yes stores the text as a new row, and the editor takes over the new id in place of
    // the vanished one.
    EXPECT_TRUE(editor->SaveTask());
    EXPECT_EQ(dialogs.texts.size(), 1);
    EXPECT_NE(editor->FTaskId, id);
    EXPECT_GT(editor->FTaskId, 0);
    EXPECT_EQ(column(editor->FTaskId, "Subject"), QStringLiteral("Renamed"));
}

// One unsaved editor meets four failures in turn, each undone before the next, so that every step
// fails for its own reason. The row count stays 0 until the last save.
TEST_F(TaskEditorWindow, FailedSavesKeepTheWindowOpenAndModified)
{
    TTaskEditorForm* editor = newEditor();
    editor->edtSubject->setText(QStringLiteral("Keep me"));
    // A reminder one minute in the past.
    {
        TaskDialogLog dialogs;
        editor->ReminderClicked(true);
        // A minute is taken off the full moment before it is split. Just after midnight it falls
        // on the day before, and the date and time boxes still agree.
        const double moment = Now() - kMinute;
        editor->deStart->SetValue(std::floor(moment));
        // Turns the fraction of the day into seconds and cuts them to the whole minute. 10:15:42
        // is 36942 seconds; dividing by 60 gives 615, times 60 gives 36900, and so 10:15:00 in
        // milliseconds.
        editor->teStart->setTime(QTime::fromMSecsSinceStartOfDay(
            int(std::lround((moment - std::floor(moment)) * 86400.0)) / 60 * 60 * 1000));
        editor->SaveClick();
        EXPECT_EQ(dialogs.texts, QStringList{QStringLiteral("You cannot set a reminder that occurs in the past.")});
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(rowCount(), 0);
        // The past reminder has to go, or the next save would stop at it and never reach the
        // folder chooser.
        editor->ReminderClicked(false);
    }
    // The folder chooser cancelled.
    editor->SetChosenFolder(0);
    {
        TaskDialogLog dialogs;
        editor->SaveClick();
        QApplication::processEvents();
        // With no folder chosen the save has to ask for one. Exactly one run also shows that the
        // refused save before it, which had a folder, did not open the chooser.
        EXPECT_EQ(chooserRuns_, 1);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->FModified);
        EXPECT_EQ(rowCount(), 0);
    }
    editor->SetChosenFolder(folder_);
    // The database closed.
    {
        TaskDialogLog dialogs;
        module_->Zentv->SetConnected(false);
        editor->SaveClick();
        EXPECT_EQ(dialogs.texts,
                  QStringList{QStringLiteral("Unable to save this record because the database has been closed.")});
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->FModified);
        // The connection comes back first and the tables are then opened on it. Without both, the
        // next save would fail for the old reason and not for the failing write.
        module_->Zentv->SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
    }
    // A write that fails.
    {
        TaskDialogLog dialogs;
        // The hook returns false for "Post TaskEvents" and true for every other operation, so only
        // the posting of the task row is made to fail.
        module_->Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post TaskEvents"; };
        editor->SaveClick();
        // Taken out before the checks, so that the last save can go through.
        module_->Zentv->WriteFailureHook = nullptr;
        QApplication::processEvents();
        EXPECT_EQ(dialogs.texts.size(), 1);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->FModified);
        EXPECT_EQ(editor->edtSubject->text(), QStringLiteral("Keep me"));
        EXPECT_EQ(rowCount(), 0);
    }
    // The shared table object takes the next write.
    TaskDialogLog dialogs;
    // The failed post must not leave the shared table stuck in its edit: the same window, with
    // nothing typed again, now writes its one row.
    editor->SaveClick();
    EXPECT_EQ(rowCount(), 1);
}

// Neither change goes through a text field the user types in, so each has to mark the window as
// modified by itself. A fresh editor per round keeps one change from hiding the other.
TEST_F(TaskEditorWindow, ClosingAfterOnlyTheParentOrTheSoundAsks)
{
    const int parent = storedTask(QStringLiteral("Parent"));
    const int id = storedTask(QStringLiteral("Child"));
    const QString sound = writeFile(QStringLiteral("ding.wav"), QByteArray("RIFF\0\0\0\0WAVE", 12));
    for (int round = 0; round < 2; ++round) {
        TTaskEditorForm* editor = openEditor(id);
        if (round == 0)
            EXPECT_TRUE(editor->SetChosenParent(parent));
        else
            editor->ChooseSound(sound, false);
        TaskDialogLog dialogs(mrNoSlot);
        // The log answers No to the question about cancelling the changes, so close() is refused
        // and returns false.
        EXPECT_FALSE(editor->close());
        EXPECT_EQ(dialogs.texts,
                  QStringList{QStringLiteral("This task hasn't been saved. Are you sure you want to cancel any changes?")});
        EXPECT_TRUE(editor->isVisible());
        // Clearing the flag lets the window close without a second question.
        editor->FModified = false;
        editor->close();
    }
}

// Builds a chain of four, Top, Middle, Child and Grandchild, and edits Middle, so there are tasks
// both above and below it.
TEST_F(TaskEditorWindow, ParentRules)
{
    const int grand = storedTask(QStringLiteral("Top"));
    const int id = storedTask(QStringLiteral("Middle"), grand);
    const int child = storedTask(QStringLiteral("Child"), id);
    const int grandChild = storedTask(QStringLiteral("Grandchild"), child);
    TTaskEditorForm* editor = openEditor(id);
    EXPECT_EQ(editor->ebParentID->text(), QStringLiteral("Top"));
    TaskDialogLog dialogs;
    EXPECT_FALSE(editor->SetChosenParent(id));
    // Grandchild is two levels down. Looking at its direct parent is not enough: the check has to
    // get from Grandchild over Child to Middle.
    EXPECT_FALSE(editor->SetChosenParent(grandChild));
    EXPECT_EQ(dialogs.texts, (QStringList{QStringLiteral("This task cannot be the same as the selected parent task."),
                                          QStringLiteral("This task cannot have one of its own sub-tasks as its "
                                                         "parent task.")}));
    // A refused choice leaves the previous parent in place.
    EXPECT_EQ(editor->ParentId(), grand);
    // The chooser, locked to the tasks, gives a task.
    editor->RunParentChooser = [child](TChooseFolderForm& Chooser) {
        EXPECT_TRUE(Chooser.AllowTasks);
        EXPECT_EQ(Chooser.SectionCode, 300);
        Chooser.SelectedId = child;
        Chooser.SelectedType = 302;
        return int(QDialog::Accepted);
    };
    editor->ChooseParentClick();
    EXPECT_EQ(editor->ParentId(), grand);
    editor->ClearParent();
    EXPECT_TRUE(editor->FModified);
    ASSERT_TRUE(editor->SaveTask());
    // A task without a parent is stored with 0.
    EXPECT_EQ(column(id, "ParentID"), QStringLiteral("0"));
}

TEST_F(TaskEditorWindow, SoundsAndTheirHistory)
{
    const QString folder = dir_.path() + QStringLiteral("/sounds");
    QDir().mkpath(folder);
    QStringList history;
    for (int i = 0; i < 20; ++i) {
        // The number is padded to two digits, giving s00.wav to s19.wav.
        const QString path = folder + QStringLiteral("/s%1.wav").arg(i, 2, 10, QLatin1Char('0'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("RIFF\0\0\0\0WAVE", 12));
        history << path;
    }
    {
        // The history must be in the settings before the editor is made, and the block ends the
        // registry object before that point.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("TaskEditorForm"), true));
        registry.WriteInteger(QStringLiteral("mruAlarms.Count"), 20);
        for (int i = 0; i < 20; ++i)
            registry.WriteString(QStringLiteral("mruAlarm%1").arg(i), history[i]);
    }
    // Deleted after it was listed: the editor must drop the entry with no file and keep the other
    // 19 in their order.
    QFile::remove(history[2]);
    TTaskEditorForm* editor = newEditor();
    QStringList expected = history;
    expected.removeAt(2);
    EXPECT_EQ(editor->SoundHistory.Entries(), expected);

    module_->Options.PlayPreviewSound = true;
    // With the preview option on and true passed, choosing plays the sound once and
    // PlaySelectedSound plays it again, hence two equal entries.
    editor->ChooseSound(history[5], true);
    editor->PlaySelectedSound();
    EXPECT_EQ(played_, (QStringList{history[5], history[5]}));
    // A chosen sound moves to the front of the history.
    EXPECT_EQ(editor->SoundHistory.Entries().front(), history[5]);
    editor->ChooseSound(history[2], true);  // deleted meanwhile: nothing plays
    editor->PlaySelectedSound();
    EXPECT_EQ(played_.size(), 2);
    editor->NoSound();
    EXPECT_FALSE(editor->btnAlarmFile->isEnabled());
    editor->FModified = false;
}

TEST_F(TaskEditorWindow, OpeningAttachmentsGoesThroughTheLinkLauncher)
{
    const QString program = writeFile(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n");
    // The execute permission is what makes this file a program; the text file is written without
    // it.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString text = writeFile(QStringLiteral("readme.txt"), "hello");
    TTaskEditorForm* editor = newEditor();
    // Each path needs its own answer, which is taken back at the end of the round.
    for (const QString& path : {program, text}) {
        ScopedFileAnswer files(path);
        editor->AttachAdd();
    }
    ASSERT_EQ(editor->vstExtra->topLevelItemCount(), 2);
    EXPECT_EQ(editor->vstExtra->topLevelItem(1)->text(0), QStringLiteral("2"));
    TaskDialogLog dialogs(mrNoSlot);
    editor->vstExtra->setCurrentItem(editor->vstExtra->topLevelItem(0));
    editor->AttachOpen();
    ASSERT_EQ(dialogs.texts.size(), 1);
    // The program gets the refusal text, while the text file below gets a dialog that names it.
    EXPECT_TRUE(dialogs.texts[0].contains(QStringLiteral("Links never start programs")));
    editor->vstExtra->setCurrentItem(editor->vstExtra->topLevelItem(1));
    editor->AttachOpen();
    ASSERT_EQ(dialogs.texts.size(), 2);
    EXPECT_TRUE(dialogs.texts[1].contains(QStringLiteral("readme.txt"))) << dialogs.texts[1].toStdString();
    // Move Up, then Remove with its question.
    editor->AttachMove(true);
    // The second row was the current one, so moving it up puts the text file first.
    EXPECT_EQ(QFileInfo(editor->Attachments()[0].Path).fileName(), QStringLiteral("readme.txt"));
    // Removing asks first. The fixed No would keep the attachment, so this question is answered
    // with Yes.
    dialogs.answers = {mrYesSlot};
    editor->AttachRemove();
    EXPECT_EQ(editor->Attachments().size(), 1u);
    // After the removal the remaining row becomes current, so the attachment commands still have a
    // row to act on.
    EXPECT_EQ(editor->vstExtra->currentItem(), editor->vstExtra->topLevelItem(0));
    editor->FModified = false;
}

TEST_F(TaskEditorWindow, TheRegistryRaisesAnOpenEditorAndASaveTellsTheProgram)
{
    // EditItem can only open a task editor once one is registered. The last line of the test
    // registers an empty one under the same name, so nothing carries over.
    RegisterTaskEditor();
    const int id = storedTask(QStringLiteral("Shared"));
    module_->DatabaseState.CurrentTaskID = id;
    QStringList calls;
    module_->SignInHooks.LoadTaskReminders = [&calls] { calls << QStringLiteral("reminders"); };
    module_->SignInHooks.LoadTasksIntoScheduler = [&calls] { calls << QStringLiteral("scheduler"); };
    QWidget* first = module_->EditItem(Tdm::TEditCommand::Task);
    ASSERT_NE(first, nullptr);
    // A second request for the same task must return the window already open, or two editors could
    // overwrite each other's changes.
    QWidget* second = module_->EditItem(Tdm::TEditCommand::Task);
    EXPECT_EQ(first, second);
    EXPECT_EQ(OpenTaskEditors().size(), 1);
    auto* editor = dynamic_cast<TTaskEditorForm*>(first);
    ASSERT_NE(editor, nullptr);
    // EditItem made this window, not the fixture, so it is added to the list that TearDown
    // deletes.
    editors_ << editor;
    EXPECT_EQ(editor->edtSubject->text(), QStringLiteral("Shared"));
    editor->edtSubject->setText(QStringLiteral("Shared and saved"));
    ASSERT_TRUE(editor->SaveTask());
    // One save calls each hook once, the reminders before the scheduler.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("reminders"), QStringLiteral("scheduler")}));
    // A row that is gone.
    module_->DatabaseState.CurrentTaskID = 9999;
    TaskDialogLog dialogs;
    EXPECT_EQ(module_->EditItem(Tdm::TEditCommand::Task), nullptr);
    EXPECT_EQ(dialogs.texts,
              QStringList{QStringLiteral("Unable to edit this Task record because it no longer exists in the database.")});
    RegisterItemEditor(QStringLiteral("TTaskEditorForm"), {});
}

TEST_F(TaskEditorWindow, ASaveReloadsTheTasksListAndTheCalendar)
{
    TaskDialogLog dialogs;
    const int first = storedTask(QStringLiteral("First"));
    auto* tasks = new TTasksForm;
    // The test deletes this window itself at the end. If closing deleted it as well, it would be
    // freed twice.
    tasks->setAttribute(Qt::WA_DeleteOnClose, false);
    module_->SectionWindows[3] = tasks;
    module_->SetUpSectionTree(3, tasks);
    tasks->resize(1000, 700);
    tasks->show();
    QApplication::processEvents();
    // The list shows the tasks of the selected folder, so the folder is chosen before a save can
    // be seen there.
    module_->SelectNodeById(tasks->NavigatorTree(), folder_);
    QApplication::processEvents();
    QStringList calls;
    FakeCalendar calendar(calls, *module_);
    module_->SectionWindows[1] = &calendar;
    module_->SignInHooks.LoadTaskReminders = [&calls] { calls << QStringLiteral("reminders"); };
    module_->SignInHooks.LoadTasksIntoScheduler = [&calls] { calls << QStringLiteral("scheduler"); };

    TTaskEditorForm* editor = newEditor();
    editor->edtSubject->setText(QStringLiteral("Second"));
    ASSERT_TRUE(editor->SaveTask());
    const int second = editor->FTaskId;
    // The pad is filled before the two hooks run.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("fill"), QStringLiteral("reminders"), QStringLiteral("scheduler")}));
    // After the reload the saved task is made current in both the pad and the list, although the
    // new row was in neither before.
    EXPECT_EQ(calendar.pad.currentIndex().data(kItemIdRole).toInt(), second);
    EXPECT_EQ(tasks->SelectedTaskIds(), std::vector<int>{second});

    calls.clear();
    TTaskEditorForm* old = openEditor(first);
    old->edtSubject->setText(QStringLiteral("First renamed"));
    // The previous save left the second task selected, so the first is selected by hand; the save
    // must reload the list and keep that selection.
    ASSERT_TRUE(tasks->SelectTask(first));
    ASSERT_TRUE(old->SaveTask());
    EXPECT_EQ(calls.size(), 3);
    EXPECT_EQ(calendar.pad.currentIndex().data(kItemIdRole).toInt(), first);
    EXPECT_EQ(calendar.pad.currentIndex().data().toString(), QStringLiteral("First renamed"));
    EXPECT_EQ(tasks->SelectedTaskIds(), std::vector<int>{first});
    // The module must let go of both windows before they end: the calendar is a local object and
    // the tasks window is deleted next.
    module_->SectionWindows[1] = nullptr;
    module_->SectionWindows[3] = nullptr;
    delete tasks;
}

TEST_F(TaskEditorWindow, RelatedLinksAndTheLinkOfANewTask)
{
    TaskDialogLog dialogs;
    const int other = storedTask(QStringLiteral("Other"));
    // "Add Linked Task": the link is written at the first save only.
    TTaskEditorForm* linked = newEditor();
    EXPECT_FALSE(linked->Tabs->TabItems()->Items(3)->Visible());
    // A link needs the id of the new task, so the request waits in the editor until the first save
    // provides one.
    linked->SetLinkRequest({1, 4000, other, 4000});
    linked->edtSubject->setText(QStringLiteral("Linked"));
    ASSERT_TRUE(linked->SaveTask());
    const int id = linked->FTaskId;
    EXPECT_EQ(module_->CountLinks(id, 4000), 1);
    ASSERT_TRUE(linked->SaveTask());
    // Saving again must not write the link twice, so the request is used up by the first save.
    EXPECT_EQ(module_->CountLinks(id, 4000), 1);

    TTaskEditorForm* editor = openEditor(id);
    EXPECT_TRUE(editor->actAddLink->isEnabled());
    ASSERT_EQ(editor->vstTaskLinks->HeaderCount(), 1);
    ASSERT_EQ(editor->vstTaskLinks->RowCount(0), 1);
    QAbstractItemModel* model = editor->vstTaskLinks->model();
    // The model has two levels: the inner index is the first heading and the outer one its first
    // row. A link row has to be current for the remove command to be enabled.
    editor->vstTaskLinks->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    EXPECT_TRUE(editor->actRemoveLink->isEnabled());
    // With "ConfirmDeleteItem" off the link goes without a question.
    module_->Options.ConfirmDeleteItem = false;
    editor->RemoveLinkClick();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(module_->CountLinks(id, 4000), 0);
    // The list may drop the empty heading or keep it without rows; both count as no links.
    EXPECT_EQ(editor->vstTaskLinks->HeaderCount() == 0 || editor->vstTaskLinks->RowCount(0) == 0, true);
}

// Loading a closed task and clicking Closed are two different paths: only the click disables the
// date boxes and the status.
TEST_F(TaskEditorWindow, AClosedTaskKeepsItsDatesEnabledUntilTheOpenClosedChoiceIsClicked)
{
    TaskRecord closed;
    closed.FolderId = folder_;
    closed.Subject = QStringLiteral("Closed");
    closed.Done = true;
    closed.DueDate = Today() + 2;
    QString error;
    ASSERT_EQ(SaveTaskRecord(*module_, closed, {}, {}, error), TTaskSaveResult::Saved);
    TTaskEditorForm* editor = openEditor(closed.Id);
    EXPECT_TRUE(editor->TeRadioButton2->isChecked());
    // The casts give the three boxes one common type, which a braced list in a range-for needs.
    for (QWidget* date : {static_cast<QWidget*>(editor->dtStartDate), static_cast<QWidget*>(editor->dtDueDate),
                          static_cast<QWidget*>(editor->dtTickleDate)})
        EXPECT_TRUE(date->isEnabled());
    // A closed task shows no due line although it has a due date two days ahead.
    EXPECT_EQ(editor->DueLineText(), QString());
    // True stands for closed and false for open. Opening again enables the fields and brings the
    // due line back, here with two days left.
    editor->ClosedOpenClicked(true);
    EXPECT_FALSE(editor->dtDueDate->isEnabled());
    EXPECT_FALSE(editor->cbStatus->isEnabled());
    EXPECT_EQ(editor->DueLineText(), QString());
    editor->ClosedOpenClicked(false);
    EXPECT_TRUE(editor->dtDueDate->isEnabled());
    EXPECT_EQ(editor->DueLineText(), QStringLiteral(" Due in 2 Days "));
    // A stored status of none of the six is kept as it stands.
    editor->FModified = false;
}

TEST_F(TaskEditorWindow, ANewTaskTakesTheSeedTextTheLastUserAndTheParentPreset)
{
    for (const char* id : {"u-ann", "u-bob"}) {
        Tdm::TdvResData user;
        user.ResourceID = QLatin1String(id);
        // Skips the two characters "u-", so "u-ann" gets the caption "ann". The caption is shown
        // in the editor and the full id is stored.
        user.Caption = QLatin1String(id).mid(2);
        module_->CalendarResources.push_back(user);
    }
    const int parent = storedTask(QStringLiteral("Parent task"));
    // No last user yet: the first of the list.
    TTaskEditorForm* first = newEditor();
    EXPECT_EQ(first->cbUser->text(), QStringLiteral("ann"));
    // The choice is remembered outside this window, since the next editor has it in FLastUser
    // before InitNewTask runs. It is kept even though this task is never saved.
    first->ChooseUser(QStringLiteral("u-bob"));
    first->FModified = false;
    first->close();
    QApplication::processEvents();

    auto* editor = new TTaskEditorForm;
    editors_ << editor;
    EXPECT_EQ(editor->FLastUser, QStringLiteral("u-bob"));
    // The first line becomes the subject and the rest goes to the notes. Both kinds of line ending
    // are used, and the subject must carry neither.
    editor->SetSeedText(QStringLiteral("Call the plumber\r\nabout the leak\nbefore Friday"));
    editor->SetParentTask(parent);
    // The seed text and the parent have to be set before this call, which puts them into the
    // fields.
    editor->InitNewTask();
    editor->show();
    QApplication::processEvents();
    EXPECT_EQ(editor->cbUser->text(), QStringLiteral("bob"));
    EXPECT_EQ(editor->edtSubject->text(), QStringLiteral("Call the plumber"));
    EXPECT_EQ(editor->ParentId(), parent);
    EXPECT_EQ(editor->ebParentID->text(), QStringLiteral("Parent task"));
    // Preset values are not the user's changes, so the window starts unmodified.
    EXPECT_FALSE(editor->FModified);
    ASSERT_TRUE(editor->SaveTask());
    EXPECT_EQ(column(editor->FTaskId, "ResourceID"), QStringLiteral("u-bob"));
    EXPECT_EQ(column(editor->FTaskId, "ParentID"), QString::number(parent));
    const QString notes = column(editor->FTaskId, "Notes");
    EXPECT_TRUE(notes.contains(QStringLiteral("about the leak"))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("before Friday")));
}

TEST_F(TaskEditorWindow, TheTypesEditorRenamesTheChosenType)
{
    TVelmDBTable& types = *module_->TaskTypes;
    types.Append();
    types.SetAsWideString("Name", QStringLiteral("Errand"));
    types.SetAsInteger("Position", 1);
    types.SetAsInteger("Color", 0x0000FF);
    ASSERT_TRUE(types.Post());
    // The id is given by the database at the post, so it can only be read afterwards.
    const int id = int(types.GetLastAutoIncValue("id"));
    TTaskEditorForm* editor = newEditor();
    editor->ChooseType(id);
    EXPECT_EQ(editor->cbType->text(), QStringLiteral("Errand"));
    editor->FillTypeMenu(false);
    EXPECT_EQ(editor->TypeMenu->actions().value(0)->text(), QStringLiteral("Add or Edit Task Types"));
    QString title;
    // Takes the place of the types dialog: it renames the row directly and returns Accepted, as a
    // user would. The old runner is put back right after the call.
    const TCategoryEditorRunner old = SetCategoryEditorRunner([this, id, &title](QDialog& Dialog) {
        title = Dialog.windowTitle();
        TVelmDBTable& rows = *module_->TaskTypes;
        // The table is shared, so the row has to be found again before it is edited.
        EXPECT_TRUE(rows.Locate("id", TVariant::FromInteger(id)));
        rows.Edit();
        rows.SetAsWideString("Name", QStringLiteral("Errands & more"));
        EXPECT_TRUE(rows.Post());
        return int(QDialog::Accepted);
    });
    editor->EditTypesClick(false);
    SetCategoryEditorRunner(old);
    EXPECT_EQ(title, QStringLiteral("Zentavo - Task Types"));
    // The editor rereads the name after the dialog. The & is doubled because Qt takes a single one
    // in a button's text as the mark of a shortcut key.
    EXPECT_EQ(editor->cbType->text(), QStringLiteral("Errands && more"));
    editor->FModified = false;
}

TEST_F(TaskEditorWindow, TheTypeMenuListsTheTypesByPositionWithTheChosenOneAsDefault)
{
    TVelmDBTable& types = *module_->TaskTypes;
    std::vector<int> ids;
    // Added in the reverse of their positions, so a menu in order of entry would fail. ids[0] is
    // "Calls & mail", which belongs second.
    for (const auto& [name, position] : {std::pair{"Calls & mail", 2}, std::pair{"Errand", 1}}) {
        types.Append();
        types.SetAsWideString("Name", QString::fromUtf8(name));
        types.SetAsInteger("Position", position);
        types.SetAsInteger("Color", 0x0000FF);
        ASSERT_TRUE(types.Post());
        ids.push_back(int(types.GetLastAutoIncValue("id")));
    }
    TTaskEditorForm* editor = newEditor();
    editor->ChooseType(ids[0]);
    editor->FillTypeMenu(false);
    QStringList entries;
    for (QAction* entry : editor->TypeMenu->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(entries, QStringList({"Add or Edit Task Types", "-", "Errand", "Calls && mail", "-", "Cancel"}));
    // Counting from 0 and including the separators, entry 3 is "Calls && mail", the chosen type;
    // entry 2 is "Errand", which is triggered next.
    EXPECT_EQ(editor->TypeMenu->defaultAction(), editor->TypeMenu->actions().value(3));
    EXPECT_FALSE(editor->TypeMenu->actions().value(2)->icon().isNull());
    editor->TypeMenu->actions().value(2)->trigger();
    EXPECT_EQ(editor->cbType->text(), QStringLiteral("Errand"));
    // The categories list has no rows yet: the command and "Cancel" only.
    editor->FillTypeMenu(true);
    entries.clear();
    for (QAction* entry : editor->CategoryMenu->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    // With no categories the two separators stand side by side, because both are added whether or
    // not there are rows between them.
    EXPECT_EQ(entries, QStringList({"Add or Edit Task Categories", "-", "-", "Cancel"}));
    editor->FModified = false;
}

// The editor as a user leaves it before saving: dates, a reminder with a
// sound, two attachments and notes; then its "Other Details" tab.
TEST_F(TaskEditorWindow, Screenshots)
{
    TTaskEditorForm* editor = newEditor();
    editor->resize(760, 580);
    editor->edtSubject->setText(QStringLiteral("Prepare the spring fair"));
    editor->dtDueDate->SetValue(Today() + 9 + 0.75);
    editor->ChooseStatus(QStringLiteral("In Progress"));
    editor->ChoosePriority(QStringLiteral("Important"));
    // Changes the date through the inner edit, as typing would. Nine days and one more make the
    // ten that the due line shows below.
    editor->dtDueDate->Edit()->setDateTime(editor->dtDueDate->Edit()->dateTime().addDays(1));
    editor->ReminderClicked(true);
    editor->teStart->setTime(QTime(9, 0));
    const QString sound = writeFile(QStringLiteral("Fanfare.wav"), QByteArray("RIFF\0\0\0\0WAVE", 12));
    editor->ChooseSound(sound, false);
    for (const char* name : {"stalls.ods", "posters.pdf"}) {
        // The answer lives for one round, so each AttachAdd gets its own file.
        ScopedFileAnswer files(writeFile(QLatin1String(name), "x"));
        editor->AttachAdd();
    }
    editor->NoteEditor->LoadFromXMLString("Book the hall.\r\nAsk the bakery about cakes.\r\n");
    editor->edWorkTime->setText(QStringLiteral("12 hours"));
    editor->edBilling->setText(QStringLiteral("Charity account"));
    editor->edCompanies->setText(QStringLiteral("Town Hall, Bakery Smith"));
    QApplication::processEvents();
    EXPECT_EQ(editor->cbSoundFile->text(), QStringLiteral("Fanfare"));
    EXPECT_EQ(editor->vstExtra->topLevelItemCount(), 2);
    EXPECT_EQ(editor->DueLineText(), QStringLiteral(" Due in 10 Days "));
    // Set by choosing "In Progress"; the test does not touch the box itself.
    EXPECT_EQ(editor->spinComplete->value(), 20);
    // Saving an image does not create its folder, so the folder has to exist first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(editor->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/task-editor.png")));
    editor->SelectTab(1);
    QApplication::processEvents();
    // The field is only visible while its tab is the current one, so this confirms the switch
    // before the second picture is taken.
    EXPECT_TRUE(editor->edBilling->isVisible());
    EXPECT_TRUE(editor->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/task-editor-other.png")));
    editor->FModified = false;
}

} // namespace
