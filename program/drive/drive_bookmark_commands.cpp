// The driver's bookmark commands (see drive_bookmark_commands.h).
#include "program/drive/drive_bookmark_commands.h"

#include "program/drive/drive.h"
#include "program/drive/drive_action.h"

#include "app/datamodule/dm.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmarks_form.h"
#include "sections/vault/bookmarks/url_form.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QTreeView>

namespace {

// Carries out the bookmark verbs of a script on the bookmarks window and its editors, and prints
// the outcome as lines a test can compare. RunBookmarkCommand handles the window's verbs, while
// bookmarkEditorCommand is registered as a handler and works on an editor that is already open.
// Both pick the editor here: the last visible one in the list of open editors, or null. Pending
// events are processed after the steps that open or close windows, so that the reports see the
// result.
TURLForm* newestBookmarkEditor()
{
    const QList<TURLForm*> editors = OpenBookmarkEditors();
    for (auto it = editors.rbegin(); it != editors.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

// Replaces the text by inserting over a full selection, as a user typing would. Unlike setText
// this keeps the undo history and leaves the box marked as modified. An empty Text clears the box.
void typeInto(QLineEdit* Edit, const QString& Text)
{
    Edit->selectAll();
    Edit->insert(Text);
}

// Looks for Name first among the known fields, ignoring case, and then as the exact object name of
// a line edit in the editor. Returns false if neither exists. Text that is not a number counts as
// 0 for Visits, Rating, Status and Flag.
bool setEditorField(TURLForm& Editor, const QString& Name, const QString& Text)
{
    const struct {
        const char* Name;
        QLineEdit* Edit;
    } edits[] = {{"URL", Editor.edURL},           {"Title", Editor.edTitle},       {"Mail", Editor.edMail},
                 {"Keywords", Editor.edKeywords}, {"Username", Editor.edUsername}, {"Password", Editor.edPassword},
                 {"Reference", Editor.edReference}};
    for (const auto& each : edits)
        if (Name.compare(QLatin1String(each.Name), Qt::CaseInsensitive) == 0) {
            typeInto(each.Edit, Text);
            return true;
        }
    if (Name.compare(QLatin1String("Visits"), Qt::CaseInsensitive) == 0)
        Editor.seVisits->setValue(Text.toInt());
    else if (Name.compare(QLatin1String("Rating"), Qt::CaseInsensitive) == 0) {
        Editor.SetRating(Text.toInt());
        Editor.SetModified(true);
    } else if (Name.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0)
        Editor.ChooseStatus(Text.toInt());
    else if (Name.compare(QLatin1String("Flag"), Qt::CaseInsensitive) == 0)
        Editor.ChooseFlag(Text.toInt());
    else if (auto* edit = Editor.findChild<QLineEdit*>(Name))
        typeInto(edit, Text);
    else
        return false;
    return true;
}

void showEditor(TDriveContext& Context, TURLForm& Editor)
{
    Context.Print(QStringLiteral("CAPTION %1").arg(Editor.windowTitle()));
    Context.Print(QStringLiteral("FIELD URL=%1").arg(Editor.edURL->text()));
    Context.Print(QStringLiteral("FIELD Title=%1").arg(Editor.edTitle->text()));
    Context.Print(QStringLiteral("FIELD Folder=%1 %2").arg(Editor.FolderId()).arg(Editor.edFolder->text()));
    Context.Print(QStringLiteral("FIELD Mail=%1").arg(Editor.edMail->text()));
    Context.Print(QStringLiteral("FIELD Keywords=%1").arg(Editor.edKeywords->text()));
    Context.Print(QStringLiteral("FIELD Username=%1").arg(Editor.edUsername->text()));
    // Prints one star per character, so the output shows the length of the password but not the
    // password: six characters give ******.
    Context.Print(QStringLiteral("FIELD Password=%1").arg(QString(Editor.edPassword->text().size(), QLatin1Char('*'))));
    Context.Print(QStringLiteral("FIELD Reference=%1").arg(Editor.edReference->text()));
    Context.Print(QStringLiteral("FIELD Visits=%1").arg(Editor.seVisits->value()));
    Context.Print(QStringLiteral("FIELD Rating=%1").arg(Editor.Rating()));
    Context.Print(QStringLiteral("FIELD Status=%1 %2").arg(Editor.Status()).arg(Editor.smiStatus->text()));
    Context.Print(QStringLiteral("FIELD Flag=%1 %2").arg(Editor.FlagId()).arg(Editor.TBXSubmenuItem31->text()));
    // The fixed format is needed for the fraction: by default arg keeps six significant digits,
    // and 46063.41667 would print as 46063.4.
    Context.Print(QStringLiteral("FIELD DateAdded=%1").arg(Editor.deSubmitDate->Value(), 0, 'f', 5));
    // An editor without a picture has a null pixmap here and reports 0x0.
    const QPixmap picture = Editor.imgThumbnail->pixmap();
    Context.Print(QStringLiteral("THUMBNAIL %1x%2").arg(picture.width()).arg(picture.height()));
}

// Returns false when no editor is visible or, with OnlyWhenActive, when the editor isn't the
// active window; the command then counts as not handled. Once an editor is found the answer is
// true even for an unknown command, which is reported as a failure.
bool bookmarkEditorCommand(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)
{
    TURLForm* editor = newestBookmarkEditor();
    if (!editor || (OnlyWhenActive && QApplication::activeWindow() != editor))
        return false;
    // Splits at the first blank only, so values keep their blanks: "set Title Fjord trip" gives
    // the command "set", the name "Title" and the text "Fjord trip".
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("set")) {
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        if (!setEditorField(*editor, name, rest.section(QLatin1Char(' '), 1)))
            Context.Fail(QStringLiteral("editor set: no field or control %1").arg(name));
    } else if (command == QLatin1String("save")) {
        // Saving may close and delete the editor. The guard turns null in that case, and the
        // "EDITOR id" line below is printed only while the editor still exists.
        QPointer<TURLForm> guard(editor);
        const bool saved = editor->SaveBookmark();
        // The saved row, new or edited, read before the editor may close.
        const int id = editor->RecordId();
        QApplication::processEvents();
        Context.Print(saved ? QStringLiteral("EDITOR saved %1").arg(id) : QStringLiteral("EDITOR not-saved"));
        if (saved && guard)
            Context.Print(QStringLiteral("EDITOR id %1").arg(guard->RecordId()));
    } else if (command == QLatin1String("close")) {
        // The editor may refuse to close, or be hidden without being deleted, so both a null guard
        // and an invisible window count as closed.
        QPointer<TURLForm> guard(editor);
        editor->close();
        QApplication::processEvents();
        Context.Print(guard.isNull() || !guard->isVisible() ? QStringLiteral("EDITOR closed")
                                                           : QStringLiteral("EDITOR open"));
    } else if (command == QLatin1String("show")) {
        showEditor(Context, *editor);
    } else if (command == QLatin1String("reveal")) {
        // What the box shows while "Show" is held down.
        emit editor->btnShowPassword->pressed();
        // displayText returns what is drawn, which depends on the echo mode, so it has to be read
        // between the two signals. Without the released signal the password would stay revealed.
        Context.Print(QStringLiteral("PASSWORD %1").arg(editor->edPassword->displayText()));
        emit editor->btnShowPassword->released();
    } else {
        Context.Fail(QStringLiteral("editor: unknown command ") + command);
    }
    QApplication::processEvents();
    return true;
}

// The initialiser does the registering while the program's static objects are set up; the constant
// itself is never read.
[[maybe_unused]] const bool bookmarkEditorRegistered = RegisterDriveEditorHandler(bookmarkEditorCommand);

// BeforeCount must be taken before the action runs. With 1 editor before and 2 after, one of them
// visible, the answer is "new"; an existing editor merely brought to the front gives "none".
void reportEditor(TDriveContext& Context, int BeforeCount)
{
    QApplication::processEvents();
    Context.Print(OpenBookmarkEditors().size() > BeforeCount && newestBookmarkEditor() ? QStringLiteral("EDITOR new")
                                                                                       : QStringLiteral("EDITOR none"));
}

}  // namespace

// Returns false only for a verb it doesn't know. A known verb that fails reports this through
// Context and still returns true, so the result says nothing about success.
bool RunBookmarkCommand(TDriveContext& Context, TBookmarksForm& Window, const QString& Verb, const QString& Rest,
                        const std::function<bool(const QString& Ids)>& Select)
{
    // The window's action rules are handed along with the action, so that its enabled state can be
    // brought up to date for the current selection.
    const auto run = [&](QAction* Action) { RunWindowAction(Context, Action, [&Window] { Window.UpdateFrameActions(); }); };
    const int editors = int(OpenBookmarkEditors().size());
    if (Verb == QLatin1String("new")) {
        run(Window.actAddBookmark);
        reportEditor(Context, editors);
    } else if (Verb == QLatin1String("add-from-browser")) {
        // This is the data module's action, not the window's action of the same name used by
        // "new".
        QAction* add = dm ? dm->Action(QStringLiteral("actAddBookmark")) : nullptr;
        if (!add) {
            Context.Fail(QStringLiteral("bookmarks add-from-browser: no \"Add Bookmark\""));
            return true;
        }
        // Must come before the trigger, which does nothing on an action that is still disabled.
        dm->UpdateItemCommands();
        add->trigger();
        reportEditor(Context, editors);
    } else if (Verb == QLatin1String("edit")) {
        if (!Select(Rest)) {
            // Select may have reported a failure of its own; the general message is added only if
            // the exit code is still 0.
            if (Context.ExitCode == 0)
                Context.Fail(QStringLiteral("bookmarks edit: bookmark %1 is not listed").arg(Rest));
            return true;
        }
        // The data module's action rules run first, as they do on idle.
        if (dm)
            dm->UpdateActions();
        Window.EditFocusedItem();
        QApplication::processEvents();
        TURLForm* editor = newestBookmarkEditor();
        // An open editor is not enough: it must hold the requested record. Rest therefore has to
        // be a single number, as a list such as "3,4" converts to 0.
        Context.Print(editor && editor->RecordId() == Rest.trimmed().toInt()
                          ? QStringLiteral("EDITOR edit %1").arg(Rest.trimmed())
                          : QStringLiteral("EDITOR none"));
    } else if (Verb == QLatin1String("delete")) {
        // Like "move" below, this works on the bookmarks already selected and doesn't call Select.
        run(Window.actDeleteBookmark);
    } else if (Verb == QLatin1String("move")) {
        const TDriveHandler choose = FindDriveCommand(QStringLiteral("choosefolder"));
        if (!choose) {
            Context.Fail(QStringLiteral("bookmarks move: the folder chooser cannot be answered"));
            return true;
        }
        // The answer has to be in place before the action runs, because the action itself asks for
        // the folder.
        choose(Context, Rest.trimmed());
        run(Window.actMoveBookmarks);
    } else if (Verb == QLatin1String("paste")) {
        QString text = Rest;
        // A script command is one line, so a line break is written as backslash and n and becomes
        // a real one here: "a\nb" reaches the clipboard as two lines.
        QApplication::clipboard()->setText(text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n")));
        const int before = Window.Model()->Count();
        run(Window.actPastePlainURLs);
        // Counts the rows gained in the list: 5 before and 7 after print "PASTED 2".
        Context.Print(QStringLiteral("PASTED %1").arg(Window.Model()->Count() - before));
    } else if (Verb == QLatin1String("open-all")) {
        // The window may have no browser yet, which counts as 0 tabs. It is asked for again after
        // the action, which may have created one.
        const int before = Window.Browser() ? Window.Browser()->TabCount() : 0;
        run(Window.actOpenAllInBrowser);
        Context.Print(QStringLiteral("TABS %1").arg(Window.Browser() ? Window.Browser()->TabCount() - before : 0));
    } else if (Verb == QLatin1String("check")) {
        // An empty list is skipped, since its last row would be -1; the check then runs with
        // whatever selection there is.
        if (Window.Model()->Count() > 0) {
            QItemSelection all(Window.Model()->index(0, 0),
                               Window.Model()->index(Window.Model()->Count() - 1, Window.Model()->columnCount() - 1));
            // NoUpdate moves the current row without touching the selection, which the next line
            // then replaces with all rows.
            Window.List->selectionModel()->setCurrentIndex(Window.Model()->index(0, 0), QItemSelectionModel::NoUpdate);
            Window.List->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
        }
        int checked = 0;
        // Set before the action starts, so that no early result is missed. The callback holds
        // references to a local counter and to Context, so it must not outlive this branch.
        Window.OnStatusChecked = [&Context, &checked](int Id, int Status) {
            ++checked;
            Context.Print(QStringLiteral("STATUS %1 %2").arg(Id).arg(Status));
        };
        run(Window.actCheckStatus);
        QElapsedTimer waited;
        waited.start();
        // Results arrive through the event loop, so events are processed while waiting, and the
        // short sleep keeps the loop from using a full processor. After 300000 ms, five minutes,
        // the wait ends and the count so far is printed.
        while (Window.StatusCheckRunning() && waited.elapsed() < 300000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        // A result arriving after this point would otherwise write to a counter that no longer
        // exists.
        Window.OnStatusChecked = nullptr;
        Context.Print(QStringLiteral("CHECKED %1").arg(checked));
    } else {
        return false;
    }
    return true;
}
