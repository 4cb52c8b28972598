// Export of the open note to a file: the save dialog's filter lists, the
// proposed file name, the file name each filter forces and the writing
// itself through the rich-text layer's exporter. The window asks the file
// through the data module's save dialog and shows the failures; these rules
// need no screen.
//
// The filters, counted from 1: the note file (".ztn", the native form), RTF,
// text in the 8-bit code page and Unicode text (both wrapped at 80), plain
// HTML and the CSS-based HTML; a selection offers only the first two.
#pragma once

// rich_actions.h needs the editor class whole for its inline members.
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/actions/rich_actions.h"

#include <QString>

#include <optional>

class RichDocument;

inline constexpr const char* kExportNoteTitle = "Export Note Document as File";

// The save dialog's filter for a selection (SelectionOnly) or a whole note.
QString NoteExportFilter(bool SelectionOnly);
// The file name proposed for a note: its name without / | \ < > ? * : ".
QString NoteExportFileName(const QString& NoteName);

// Where and how a chosen file is written.
struct TNoteExportTarget {
    QString Path;
    ExportForm Form = ExportForm::Native;
};
// The file of filter FilterIndex: the note file, RTF and the text forms
// force their extension; the HTML forms add ".htm" to a name holding no
// ".htm". Nothing for a filter the list of SelectionOnly does not have.
std::optional<TNoteExportTarget> NoteExportTarget(const QString& Path, int FilterIndex, bool SelectionOnly);

// Writes Document (a whole note or a selection's copy) to the target:
// HTML with Title as the page's title and pictures as "img" files beside
// it, overwritten, with their sizes, checkpoints as anchors and no borders
// on linked pictures; text wrapped at 80. False with the reason in *Error.
bool ExportNoteDocument(const RichDocument& Document, const QString& Title, const TNoteExportTarget& Target,
                        QString* Error = nullptr);
