// The driver's task editor commands (see drive.h):
//   task new               "Add New Task": a new editor; "TASK editor -1"
//   task edit SUBJECT      "Edit Task" on the task of that subject (an open
//                          editor brought forward); "TASK editor ID" or
//                          "TASK none"
//   task set COLUMN VALUE  the control of that TaskEvents column in the
//                          newest open editor set as a user would (the rules
//                          run as they do for typing): Subject, Status,
//                          PercentComplete, Priority, Done and Reminder and
//                          Private as on or off, ReminderDate, StartDate,
//                          DueDate, CompletedDate, LastActivityDate,
//                          ReviewDate and TickleDate as YYYY-MM-DDTHH:MM
//                          (empty: cleared), ResourceID, ParentID (0: "Clear
//                          Parent"), flag1, FolderId, GenericType,
//                          GenericCategory, AlarmFileName (empty: "No
//                          Sound"), Attachments (a path added with "Add"),
//                          Notes (plain text), FontStyle (letters toggled),
//                          Contact and the seven free texts
//   task save              Save: "TASK saved ID" or "TASK not-saved"
//   task cancel            "&Cancel": "TASK closed" or "TASK open"
//   task show              "TASK modified=0|1 due=<due line> tab=N"
//   task tab N             the editor's tab N (0 details .. 3 related links)
//   task dump SUBJECT      the row of that subject, one "COLUMN value" line a
//                          column (line breaks as \r and \n, TAB as \t)
// A SUBJECT may be written in double quotes.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/tasks/editor/task_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

using namespace Qt::StringLiterals;

TTaskEditorForm* newestTaskEditor()
{
    const QList<TTaskEditorForm*> editors = OpenTaskEditors();
    for (auto it = editors.rbegin(); it != editors.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

QString unquotedText(QString Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

QString escapedText(QString Text)
{
    Text.replace(u"\r"_s, u"\\r"_s);
    Text.replace(u"\n"_s, u"\\n"_s);
    Text.replace(u"\t"_s, u"\\t"_s);
    return Text;
}

// The id of the first task of Subject; -1 when none.
int taskIdOf(const QString& Subject)
{
    if (!dm || !dm->Connected())
        return -1;
    TVelmDBQuery query(dm->Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM TaskEvents WHERE Subject = :Subject ORDER BY id");
    query.ParamByName("Subject").SetAsWideString(Subject.toStdU16String());
    query.Open();
    return query.GetEof() ? -1 : query.GetAsInteger("id");
}

bool onOff(const QString& Value, bool& On)
{
    if (Value == u"on"_s)
        On = true;
    else if (Value == u"off"_s)
        On = false;
    else
        return false;
    return true;
}

// A date box given a value as typed: "YYYY-MM-DDTHH:MM", empty to clear.
bool typeDate(TTaskDateBox* Box, const QString& Value)
{
    if (Value.isEmpty()) {
        Box->Clear();
        return true;
    }
    const QDateTime moment = QDateTime::fromString(Value, u"yyyy-MM-ddTHH:mm"_s);
    if (!moment.isValid())
        return false;
    Box->Edit()->setDateTime(moment);
    return true;
}

bool setColumn(TTaskEditorForm& Editor, const QString& Column, const QString& Value)
{
    bool on = false;
    const struct {
        const char* column;
        QLineEdit* edit;
    } texts[] = {{"Subject", Editor.edtSubject},       {"Contact", Editor.cbxContact},
                 {"WorkTime", Editor.edWorkTime},      {"TimeSpent", Editor.edTimeSpent},
                 {"MileageRequired", Editor.edMileageRequired}, {"MileageOccurred", Editor.edMileageOccurred},
                 {"Billing", Editor.edBilling},        {"Companies", Editor.edCompanies},
                 {"Individuals", Editor.edIndividuals}};
    for (const auto& text : texts)
        if (Column == QLatin1String(text.column)) {
            text.edit->setFocus();
            text.edit->selectAll();
            text.edit->insert(Value);
            return true;
        }
    const struct {
        const char* column;
        TTaskDateBox* box;
    } dates[] = {{"StartDate", Editor.dtStartDate},       {"DueDate", Editor.dtDueDate},
                 {"CompletedDate", Editor.dtCompletedDate}, {"LastActivityDate", Editor.dtLastActivityDate},
                 {"ReviewDate", Editor.dtReviewDate},     {"TickleDate", Editor.dtTickleDate}};
    for (const auto& date : dates)
        if (Column == QLatin1String(date.column))
            return typeDate(date.box, Value);
    if (Column == u"Status"_s)
        Editor.ChooseStatus(Value);
    else if (Column == u"PercentComplete"_s)
        Editor.spinComplete->setValue(Value.toInt());
    else if (Column == u"Priority"_s)
        Editor.ChoosePriority(Value);
    else if (Column == u"Done"_s && onOff(Value, on))
        Editor.ClosedOpenClicked(on);
    else if (Column == u"Reminder"_s && onOff(Value, on))
        Editor.ReminderClicked(on);
    else if (Column == u"Private"_s && onOff(Value, on)) {
        if (Editor.cbxPrivate->isChecked() != on)
            Editor.cbxPrivate->click();
    } else if (Column == u"ReminderDate"_s) {
        if (Value.isEmpty())
            return typeDate(Editor.deStart, Value);
        const QDateTime moment = QDateTime::fromString(Value, u"yyyy-MM-ddTHH:mm"_s);
        if (!moment.isValid())
            return false;
        Editor.deStart->Edit()->setDateTime(moment.date().startOfDay());
        Editor.teStart->setTime(moment.time());
    } else if (Column == u"ResourceID"_s)
        Editor.ChooseUser(Value);
    else if (Column == u"ParentID"_s) {
        if (Value.toInt() <= 0)
            Editor.ClearParent();
        else
            Editor.SetChosenParent(Value.toInt());
    } else if (Column == u"flag1"_s)
        Editor.ChooseFlag(Value.toInt());
    else if (Column == u"FolderId"_s) {
        Editor.SetChosenFolder(Value.toInt());
        Editor.SetModified(true);
    } else if (Column == u"GenericType"_s)
        Editor.ChooseType(Value.toInt());
    else if (Column == u"GenericCategory"_s)
        Editor.ChooseCategory(Value.toInt());
    else if (Column == u"AlarmFileName"_s) {
        if (Value.isEmpty())
            Editor.NoSound();
        else
            Editor.ChooseSound(Value, true);
    } else if (Column == u"Attachments"_s) {
        const TFileDialogPresenter old = SetFileDialogPresenter([Value](TFileDialog& Dialog) {
            Dialog.FileName = Value;
            return true;
        });
        Editor.SelectTab(2);
        Editor.AttachAdd();
        SetFileDialogPresenter(old);
    } else if (Column == u"Notes"_s) {
        QString text = Value;
        text.replace(u"\\n"_s, u"\r\n"_s);
        Editor.NoteEditor->LoadFromXMLString(text.toStdString());
        Editor.SetModified(true);
    } else if (Column == u"FontStyle"_s) {
        for (QChar letter : Value)
            Editor.ToggleSubjectStyle(letter.toUpper());
    } else
        return false;
    return true;
}

} // namespace

ZT_DRIVE_COMMAND(task)
{
    if (!dm)
        return Context.Fail(u"task: no data module"_s);
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (command == u"new"_s) {
        QAction* add = dm->Action(u"actAddNewTask"_s);
        dm->UpdateItemCommands();
        if (!add || !add->isEnabled())
            return Context.Fail(u"task new: \"Add New Task\" is not enabled"_s);
        add->trigger();
        QApplication::processEvents();
        Context.Print(newestTaskEditor() ? u"TASK editor -1"_s : u"TASK none"_s);
        return;
    }
    if (command == u"edit"_s) {
        const int id = taskIdOf(unquotedText(rest));
        if (id < 0)
            return Context.Fail(u"task edit: no task "_s + rest);
        dm->DatabaseState.CurrentTaskID = id;
        QWidget* editor = dm->EditItem(Tdm::TEditCommand::Task);
        QApplication::processEvents();
        Context.Print(editor ? u"TASK editor %1"_s.arg(id) : u"TASK none"_s);
        return;
    }
    if (command == u"dump"_s) {
        const int id = taskIdOf(unquotedText(rest));
        if (id < 0)
            return Context.Fail(u"task dump: no task "_s + rest);
        TVelmDBQuery query(dm->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM TaskEvents WHERE id = :Id");
        query.ParamByName("Id").SetAsInteger(id);
        query.Open();
        for (int i = 0; i < query.GetFieldCount(); ++i)
            Context.Print(QString::fromStdString(query.GetFieldName(i)) + u" "_s + escapedText(query.GetFieldText(i)));
        return;
    }
    TTaskEditorForm* editor = newestTaskEditor();
    if (!editor)
        return Context.Fail(u"task: no task editor is open"_s);
    if (command == u"set"_s) {
        const QString column = rest.section(QLatin1Char(' '), 0, 0);
        if (!setColumn(*editor, column, rest.section(QLatin1Char(' '), 1)))
            return Context.Fail(u"task set: no control or value for "_s + column);
        QApplication::processEvents();
    } else if (command == u"save"_s) {
        editor->SaveClick();
        // A saved editor is closed now and freed once events run.
        const bool saved = !editor->isVisible();
        const int id = editor->FTaskId;
        QApplication::processEvents();
        Context.Print(saved ? u"TASK saved %1"_s.arg(id) : u"TASK not-saved"_s);
    } else if (command == u"cancel"_s) {
        QPointer<TTaskEditorForm> guard(editor);
        editor->TeButton2->click();
        QApplication::processEvents();
        Context.Print(guard.isNull() || !guard->isVisible() ? u"TASK closed"_s : u"TASK open"_s);
    } else if (command == u"show"_s) {
        Context.Print(u"TASK modified=%1 due=%2 tab=%3"_s.arg(editor->FModified ? 1 : 0)
                          .arg(editor->DueLineText().trimmed())
                          .arg(editor->CurrentTab()));
    } else if (command == u"tab"_s) {
        editor->SelectTab(rest.toInt());
        QApplication::processEvents();
    } else {
        Context.Fail(u"task: unknown command "_s + command);
    }
}
