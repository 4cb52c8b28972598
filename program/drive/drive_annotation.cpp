// The driver's commands on annotation markers in the notes window's note
// (see drive.h):
//   annotation insert     the editor's "Annotation" command at the caret:
//                         "ANNOTATION inserted title=<title>" or
//                         "ANNOTATION not-inserted"
//   annotation open [N]   Alt+Enter on marker N (from 0, the first by
//                         default) of the note: "ANNOTATION open=<0|1>"
//   annotation type TEXT  TEXT typed at the end of the open marker's note
//   annotation title TEXT the open marker's title edit set to TEXT as typed
//   annotation close      the open marker's note closed
//   annotation show       per marker: "ANNOTATION <n> title=<title>
//                         image=<index> size=<w>x<h> text=<note's text>", then
//                         the stored "VelmRVAnnotate" read back: "STORED <n>
//                         length=<count> bytes=<size> readable=<0|1>"
#include "program/drive/drive.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/notes/editor/note_annotation.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/editor/rich_edit_commands.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QAction>
#include <QApplication>
#include <QtEndian>

namespace {

// Finds the note editor afresh for each command, so no pointer is kept between script lines.
// Section 5 is looked up as 5 and any other current section as 4: with section 2 current the
// command still works on the window of section 4. The result is null without a data module, or
// when that section's window is missing or of another type.
TBaseRichEditForm* annotationEditor()
{
    if (!dm)
        return nullptr;
    auto* notes = dynamic_cast<TNotesAndJournalsForm*>(dm->SectionWindow(dm->CurrentSection() == 5 ? 5 : 4));
    return notes ? notes->NoteEditor() : nullptr;
}

// The top-level marker items of the editor's document.
std::vector<int> markerItems(const TBaseRichEditForm& Form)
{
    // Holds item indexes in document order, while a script's marker number is the position in this
    // list. Markers at items 3 and 8 give {3, 8}, so marker 1 is item 8. The indexes hold only
    // until items are added or removed, so each command collects them again.
    std::vector<int> found;
    const RichItems& items = Form.rve->document().items;
    for (int n = 0; n < items.count(); ++n)
        if (items[n].kind == ItemKind::Control && items[n].control.className == QLatin1String(kAnnotationClass))
            found.push_back(n);
    return found;
}

// Pairs a document item with its widget by address: the widget's Object() must be the very object
// the item holds as live. An item without a live object therefore matches nothing and gives null,
// which callers must check.
TVelmRVAnnotate* markerWidget(const TBaseRichEditForm& Form, const RichItem& Item)
{
    for (QWidget* child : Form.rve->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* marker = dynamic_cast<TVelmRVAnnotate*>(child); marker && &marker->Object() == Item.control.live.get())
            return marker;
    return nullptr;
}

// The open state is read from the widgets themselves, so "type", "title" and "close" need no
// record of which marker "open" chose. If several are open, the first in child order is taken.
TVelmRVAnnotate* openMarker(const TBaseRichEditForm& Form)
{
    for (QWidget* child : Form.rve->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* marker = dynamic_cast<TVelmRVAnnotate*>(child); marker && marker->IsOpen())
            return marker;
    return nullptr;
}

// Keeps a note's text on one output line. The CR LF pairs go first, so that each becomes a single
// "\n" mark; replacing bare line feeds first would leave stray carriage returns behind.
QString oneLine(QString Text)
{
    return Text.trimmed().replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

}  // namespace

ZT_DRIVE_COMMAND(annotation)
{
    TBaseRichEditForm* form = annotationEditor();
    if (!form)
        return Context.Fail(QStringLiteral("annotation: the notes window is not open"));
    const QString command = Argument.trimmed().section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, inner spaces included: "type two words" gives "two words".
    const QString rest = Argument.trimmed().section(QLatin1Char(' '), 1);
    if (command == QLatin1String("insert")) {
        TRichEditCommands* commands = TRichEditCommands::Of(form);
        // Refreshes the actions first, because the enabled state read below decides whether the
        // command is triggered.
        commands->UpdateActions();
        QAction* action = commands->Action(QStringLiteral("tnaInsertAnnotation"));
        // Success is judged by the marker count growing, not by the trigger: from 2 to 3 is an
        // insertion, while a disabled or missing action leaves 2 and prints "not-inserted".
        const int before = int(markerItems(*form).size());
        if (action && action->isEnabled())
            action->trigger();
        QApplication::processEvents();
        const std::vector<int> after = markerItems(*form);
        if (int(after.size()) <= before)
            return Context.Print(QStringLiteral("ANNOTATION not-inserted"));
        // The new marker stands before the caret.
        QString title;
        // When the caret's item is no control or has no marker widget, the title stays empty and
        // the insertion is still reported.
        if (const RichItem* current = form->rve->currentItem(); current && current->kind == ItemKind::Control)
            if (auto* marker = markerWidget(*form, *current))
                title = marker->TitleCaption();
        Context.Print(QStringLiteral("ANNOTATION inserted title=") + title);
    } else if (command == QLatin1String("open")) {
        const std::vector<int> items = markerItems(*form);
        // Without a number marker 0 is meant. With two markers 0 and 1 are accepted, while -1 and
        // 2 end the run through Fail.
        const int which = rest.trimmed().isEmpty() ? 0 : rest.trimmed().toInt();
        if (which < 0 || which >= int(items.size()))
            return Context.Fail(QStringLiteral("annotation open: no marker %1").arg(which));
        // The marker is selected before the editor's OpenAnnotation hook gets its item index.
        // Without a hook only the selection changes, and the state printed below tells whether the
        // note is open.
        form->rve->selectItem(form->rve->document().items, items[which]);
        if (form->OpenAnnotation)
            form->OpenAnnotation(items[which]);
        QApplication::processEvents();
        // Looked up only after the events have run, so the answer reflects the widget as it stands
        // then; no widget counts as 0.
        TVelmRVAnnotate* marker = markerWidget(*form, form->rve->document().items[items[which]]);
        Context.Print(QStringLiteral("ANNOTATION open=%1").arg(marker && marker->IsOpen() ? 1 : 0));
    } else if (command == QLatin1String("type") || command == QLatin1String("title")) {
        TVelmRVAnnotate* marker = openMarker(*form);
        if (!marker || !marker->Editor())
            return Context.Fail(QStringLiteral("annotation: no marker's note is open"));
        if (command == QLatin1String("title")) {
            // Emptied first, so that the typed text replaces the old title instead of joining it.
            marker->TitleEdit()->clear();
            DriveTypeText(marker->TitleEdit(), rest);
        } else {
            TVelmRVE* editor = marker->Editor();
            editor->setFocus(Qt::OtherFocusReason);
            // The offset is the length of the note's plain text, which puts the caret behind the
            // last character: a note "abc" gives 3. Without this the text would go in wherever the
            // caret was last left.
            editor->setCaret(EditPlace{{}, int(plainText(editor->document()).size())});
            DriveTypeText(editor, rest);
        }
        QApplication::processEvents();
    } else if (command == QLatin1String("close")) {
        // A marker must already be open, since the same Click() is what closes it here.
        TVelmRVAnnotate* marker = openMarker(*form);
        if (!marker)
            return Context.Fail(QStringLiteral("annotation: no marker's note is open"));
        marker->Click();
        Context.Print(QStringLiteral("ANNOTATION closed"));
    } else if (command == QLatin1String("show")) {
        // Lets pending events finish before the markers and their stored data are read.
        QApplication::processEvents();
        const std::vector<int> items = markerItems(*form);
        for (int i = 0; i < int(items.size()); ++i) {
            const RichItem& item = form->rve->document().items[items[i]];
            // A marker without a widget gets no "ANNOTATION" line, but its stored property is
            // still reported below under the same number.
            if (TVelmRVAnnotate* marker = markerWidget(*form, item))
                Context.Print(QStringLiteral("ANNOTATION %1 title=%2 image=%3 size=%4x%5 text=%6")
                                  .arg(i)
                                  .arg(marker->TitleCaption())
                                  .arg(marker->ImageIndexOpen())
                                  .arg(marker->Object().LastWidth)
                                  .arg(marker->Object().LastHeight)
                                  .arg(oneLine(plainText(marker->Object().Note))));
            for (const auto& [name, value] : item.control.properties())
                if (name == QLatin1String(kAnnotationProperty)) {
                    // The stored value starts with a four-byte little-endian length, followed by
                    // the note's data. A value too short to hold that prefix reports -1.
                    const qint64 length = value.size() >= 4 ? qFromLittleEndian<quint32>(value.constData()) : -1;
                    RichDocument note;
                    // The length must match the bytes after the prefix before loading is tried:
                    // 104 bytes with a prefix of 100 are loaded, with a prefix of 90 they are
                    // reported as unreadable. The loaded note is dropped; only whether it loads
                    // matters.
                    const bool readable = length == value.size() - 4 && loadRichNative(value.mid(4), note);
                    Context.Print(QStringLiteral("STORED %1 length=%2 bytes=%3 readable=%4 live=%5")
                                      .arg(i)
                                      .arg(length)
                                      .arg(value.size())
                                      .arg(readable ? 1 : 0)
                                      .arg(item.control.live ? 1 : 0));
                }
        }
        // Printed even for a note without markers, so a script can tell "ANNOTATIONS 0" from a
        // command that did not run.
        Context.Print(QStringLiteral("ANNOTATIONS %1").arg(items.size()));
    } else {
        // An empty argument ends up here too, since its first word is empty.
        Context.Fail(QStringLiteral("annotation: unknown command \"%1\"").arg(command));
    }
}
