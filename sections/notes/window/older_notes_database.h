// The import of the older note product's files into the open database:
// the rows written through the data module's Folders and NoteProperties
// tables in one transaction, the file password asked with the password
// dialog under the book-password key setting, a progress window for big
// files, the busy cursor, and the end of the import told to the user. The
// notes window and the import wizard both import these files through it,
// over ImportOlderNotesFile (older_notes_import.h).
#pragma once

#include "sections/notes/window/older_notes_import.h"

#include <QByteArray>
#include <QString>

class QWidget;
class Tdm;

// Writes Body as the DocumentBody and DocumentSize of note Id's
// NoteProperties row, with its password empty and its index time cleared;
// nothing when the row is missing.
void StoreNoteBody(Tdm& Module, int Id, const QByteArray& Body);

// Imports FileName's records under RootId. Shows the wrong-password error,
// the end message (damaged file, records placed otherwise than their level,
// protected notes) and any failure of the database; Owner parents the
// progress window.
TOlderImportResult ImportOlderNotesIntoDatabase(Tdm& Module, const QString& FileName, int RootId, QWidget* Owner);
