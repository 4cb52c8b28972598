// The driver's notes commands (see drive.h):
//   notes edit       the open note's editor takes the focus; "NOTES edit"
//   notes text       the editor's plain text, one "TEXT <line>" per paragraph
//   notes dump       the canonical dump of the open document, "DUMP <line>"
//   notes save       the Save command; "NOTES saved" or "NOTES not-saved"
//   close-section    the current section window's "Close This Window"
//   type TEXT        TEXT typed into the widget with the focus
//   key SEQUENCE     a key sequence ("Ctrl+B", "Return") to the widget with the focus
#include "foundation/startup/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTest>

namespace {

TNotesAndJournalsForm* notesWindow()
{
    return dm ? dynamic_cast<TNotesAndJournalsForm*>(dm->SectionWindow(4)) : nullptr;
}

void printLines(TDriveContext& Context, const QString& Prefix, const QString& Text)
{
    for (const QString& line : Text.split(QLatin1Char('\n')))
        Context.Print(Prefix + line);
}

}  // namespace

ZT_DRIVE_COMMAND(notes)
{
    TNotesAndJournalsForm* window = notesWindow();
    if (!window || !window->GetEditor())
        return Context.Fail(QStringLiteral("notes: the notes window is not open"));
    const QString command = Argument.trimmed();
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
    window->actCloseWindow->trigger();
    QApplication::processEvents();
    Context.Print(QStringLiteral("CLOSED section=%1 open=%2")
                      .arg(dm->CurrentSection())
                      .arg(dm->SectionWindow(4) && dm->SectionWindow(4)->isVisible() ? 1 : 0));
}
[[maybe_unused]] static const bool closeSectionRegistered =
    RegisterDriveCommand(QStringLiteral("close-section"), closeSectionCommand);

ZT_DRIVE_COMMAND(type)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return Context.Fail(QStringLiteral("type: no widget has the focus"));
    QTest::keyClicks(focus, Argument);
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
