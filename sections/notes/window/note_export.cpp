// The notes window's export rules (see note_export.h).
#include "sections/notes/window/note_export.h"

#include "app/datamodule/rich_view_menu.h"
#include "foundation/utils/text_utils.h"
#include "platform/richtext/document/rich_document.h"

// Turns a filter index counted from 1 and a chosen path into an export target, then writes a
// document to it. The rich-text layer supplies the full filter list, the path rules and the base
// options; the code here narrows them for a selection and adds the title.
QString NoteExportFilter(bool SelectionOnly)
{
    // A selection offers the note file and RTF, the first two of the list.
    return SelectionOnly ? QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn|RTF Files (*.rtf)|*.rtf|")
                         : RichViewExportFilter();
}

QString NoteExportFileName(const QString& NoteName)
{
    return RemoveFileNameChars(NoteName);
}

std::optional<TNoteExportTarget> NoteExportTarget(const QString& Path, int FilterIndex, bool SelectionOnly)
{
    // The selection's list ends at RTF, so path "/x/a" with index 3 gives nothing here, though the
    // same index is the text form for a whole note.
    if (SelectionOnly && FilterIndex > 2)
        return std::nullopt;
    const std::optional<TRichViewExportTarget> target = RichViewExportTarget(Path, FilterIndex);
    if (!target)
        return std::nullopt;
    return TNoteExportTarget{target->Path, target->Form};
}

bool ExportNoteDocument(const RichDocument& Document, const QString& Title, const TNoteExportTarget& Target,
                        QString* Error)
{
    ExportOptions options = RichViewExportOptions();
    options.title = Title;
    return exportDocument(Document, Target.Path, Target.Form, options, Error);
}
