// The driver's notes commands (see drive.h):
// They act on the journals window while it is the current section.
//   notes add-notebook NAME, notes add-sub-notebook NAME, notes add-note NAME,
//   notes add-sub-note NAME
//                    the window's add command on the focused node, the new
//                    caption NAME; "NOTES added <id>"
//   notes rename NAME  the Rename command, its caption editor ended with NAME;
//                    "NOTES renamed <id>"
//   notes move up|down  "NOTES moved <id>" or "NOTES not-moved"
//   notes delete     the Delete command (its question answered by "answer N");
//                    "NOTES deleted <id>" or "NOTES not-deleted"
//   notes state      "NOTES state open=<note id or -1> modified=<0|1> readonly=<0|1>"
//   notes edit       the open note's editor takes the focus; "NOTES edit"
//   notes text       the editor's plain text, one "TEXT <line>" per paragraph
//   notes dump       the canonical dump of the open document, "DUMP <line>"
//   notes save       the Save command; "NOTES saved" or "NOTES not-saved"
//   notes cells      the overview's cells in their order, "CELL <row id> <title>"
//                    each, then "CELLS <count>"
//   notes edit-in-new-window  "Edit In New Window" on the open note;
//                    "NOTES edit-in-new-window <id>" or "NOTES not-edited"
//   close-section    the current section window's "Close This Window"
//   type TEXT        TEXT typed into the widget with the focus (any Unicode:
//                    see drive_typing.h)
//   key SEQUENCE     a key sequence ("Ctrl+B", "Return") to the widget with the focus
#include "program/drive/drive.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/document/document_text.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

namespace {

// The notes window, or the journals window while that is the current section.
TNotesAndJournalsForm* notesWindow()
{
    if (!dm)
        return nullptr;
    return dynamic_cast<TNotesAndJournalsForm*>(dm->SectionWindow(dm->CurrentSection() == 5 ? 5 : 4));
}

void printLines(TDriveContext& Context, const QString& Prefix, const QString& Text)
{
    for (const QString& line : Text.split(QLatin1Char('\n')))
        Context.Print(Prefix + line);
}

int focusedId(TNotesAndJournalsForm& Window)
{
    const TNavNode* node = Window.vstNJTree->FocusedNode();
    return node && node->HasData() ? node->Data()->Id : -1;
}

// The navigator commands, each run as a user runs it from the tree; true
// when Command was one of them.
bool navigatorCommand(TDriveContext& Context, TNotesAndJournalsForm& Window, const QString& Command,
                      const QString& Rest)
{
    static const std::pair<const char*, TNotesAdd> adds[] = {{"add-notebook", TNotesAdd::Notebook},
                                                             {"add-sub-notebook", TNotesAdd::SubNotebook},
                                                             {"add-note", TNotesAdd::Note},
                                                             {"add-sub-note", TNotesAdd::SubNote}};
    Window.activateWindow();
    Window.vstNJTree->setFocus();
    Window.UpdateNavigatorActions();
    for (const auto& [name, add] : adds)
        if (Command == QLatin1String(name)) {
            if (Rest.isEmpty()) {
                Context.Fail(QStringLiteral("notes %1 needs a name").arg(Command));
                return true;
            }
            TNavNode* node = Window.AddNavigatorNode(add, Rest);
            if (!node || !node->HasData())
                Context.Fail(QStringLiteral("notes %1: nothing was added").arg(Command));
            else
                Context.Print(QStringLiteral("NOTES added %1").arg(node->Data()->Id));
            return true;
        }
    if (Command == QLatin1String("rename")) {
        const int id = focusedId(Window);
        if (Rest.isEmpty() || !Window.actRename->isEnabled()) {
            Context.Fail(QStringLiteral("notes rename needs a name and a notebook or note focused"));
            return true;
        }
        Window.actRename->trigger();
        auto* editor = qobject_cast<QLineEdit*>(Window.vstNJTree->NodeEditor());
        if (!editor) {
            Context.Fail(QStringLiteral("notes rename: the caption did not open for editing"));
            return true;
        }
        editor->selectAll();
        DriveTypeText(editor, Rest);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        Context.Print(QStringLiteral("NOTES renamed %1").arg(id));
        return true;
    }
    if (Command == QLatin1String("move")) {
        if (Rest != QLatin1String("up") && Rest != QLatin1String("down")) {
            Context.Fail(QStringLiteral("notes move needs up or down"));
            return true;
        }
        QAction* action = Rest == QLatin1String("up") ? Window.actMoveUp : Window.actMoveDown;
        const int id = focusedId(Window);
        const bool moved = action->isEnabled() && Window.MoveFocusedNode(Rest == QLatin1String("up"));
        Context.Print(moved ? QStringLiteral("NOTES moved %1").arg(id) : QStringLiteral("NOTES not-moved"));
        return true;
    }
    if (Command == QLatin1String("delete")) {
        const int id = focusedId(Window);
        const bool deleted = Window.actDelete->isEnabled() && Window.DeleteFocusedNode();
        Context.Print(deleted ? QStringLiteral("NOTES deleted %1").arg(id) : QStringLiteral("NOTES not-deleted"));
        return true;
    }
    return false;
}

}  // namespace

// drive_notes_files.cpp: quick search, printing, export and the imports.
bool RunNotesWindowFileCommand(TDriveContext& Context, TNotesAndJournalsForm& Window, const QString& Command,
                               const QString& Rest);

ZT_DRIVE_COMMAND(notes)
{
    TNotesAndJournalsForm* window = notesWindow();
    if (!window || !window->GetEditor())
        return Context.Fail(QStringLiteral("notes: the notes window is not open"));
    const QString command = Argument.trimmed().section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.trimmed().section(QLatin1Char(' '), 1).trimmed();
    if (navigatorCommand(Context, *window, command, rest) || RunNotesWindowFileCommand(Context, *window, command, rest))
        return;
    TvelmRichViewEdit* editor = window->GetEditor();
    if (command == QLatin1String("edit")) {
        window->activateWindow();
        editor->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        Context.Print(QStringLiteral("NOTES edit"));
    } else if (command == QLatin1String("text")) {
        QString text = plainText(editor->document());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        printLines(Context, QStringLiteral("TEXT "), text);
    } else if (command == QLatin1String("dump")) {
        QString dump = dumpDocument(editor->document());
        if (dump.endsWith(QLatin1Char('\n')))
            dump.chop(1);
        printLines(Context, QStringLiteral("DUMP "), dump);
    } else if (command == QLatin1String("state")) {
        Context.Print(QStringLiteral("NOTES state open=%1 modified=%2 readonly=%3")
                          .arg(window->OpenNoteId())
                          .arg(window->NoteEditor()->IsModified() ? 1 : 0)
                          .arg(editor->isReadOnly() ? 1 : 0));
    } else if (command == QLatin1String("edit-in-new-window")) {
        window->UpdateNavigatorActions();
        const bool edited = window->actEditInNewWindow->isEnabled() && window->EditInNewWindow();
        QApplication::processEvents();
        Context.Print(edited ? QStringLiteral("NOTES edit-in-new-window %1").arg(window->OpenNoteId())
                             : QStringLiteral("NOTES not-edited"));
    } else if (command == QLatin1String("cells")) {
        const auto& cells = window->Overview()->Cells;
        for (const auto& cell : cells)
            Context.Print(QStringLiteral("CELL %1 %2").arg(cell->RecordId).arg(cell->TitleText));
        Context.Print(QStringLiteral("CELLS %1").arg(cells.size()));
    } else if (command == QLatin1String("save")) {
        window->actSaveNoteToDB->trigger();
        Context.Print(window->NoteEditor()->IsModified() ? QStringLiteral("NOTES not-saved")
                                                         : QStringLiteral("NOTES saved"));
    } else {
        Context.Fail(QStringLiteral("notes: unknown command \"%1\"").arg(command));
    }
}

// Its name has a hyphen, so it registers without the macro.
static void closeSectionCommand(TDriveContext& Context, const QString&)
{
    TBaseSubForm* window = dm ? dm->SectionWindow(dm->CurrentSection()) : nullptr;
    if (!window)
        return Context.Fail(QStringLiteral("close-section: no section window is shown"));
    const int closed = dm->CurrentSection();
    window->actCloseWindow->trigger();
    QApplication::processEvents();
    // "open" tells whether the notes window (or the journals window, when
    // that was closed) is still shown.
    const int watched = closed == 5 ? 5 : 4;
    Context.Print(QStringLiteral("CLOSED section=%1 open=%2")
                      .arg(dm->CurrentSection())
                      .arg(dm->SectionWindow(watched) && dm->SectionWindow(watched)->isVisible() ? 1 : 0));
}
[[maybe_unused]] static const bool closeSectionRegistered =
    RegisterDriveCommand(QStringLiteral("close-section"), closeSectionCommand);

ZT_DRIVE_COMMAND(type)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return Context.Fail(QStringLiteral("type: no widget has the focus"));
    DriveTypeText(focus, Argument);
    Context.Print(QStringLiteral("TYPED %1").arg(Argument.size()));
}

ZT_DRIVE_COMMAND(key)
{
    QWidget* focus = QApplication::focusWidget();
    const QKeySequence sequence(Argument.trimmed());
    if (!focus || sequence.isEmpty())
        return Context.Fail(QStringLiteral("key: no focus or no key sequence \"%1\"").arg(Argument));
    const QKeyCombination combination = sequence[0];
    QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
    Context.Print(QStringLiteral("KEY %1").arg(sequence.toString()));
}
