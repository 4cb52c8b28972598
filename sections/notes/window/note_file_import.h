// Files imported as new notes: the open dialog's filter list and the
// reading of one chosen file into the import's work document by the kind
// its filter names (RTF, text, note files and the older product's template
// files in the native form, HTML through the HTML importer, mail messages
// and single-file web pages through the MIME parser). The window makes the
// note rows and stores the work document in the native form; the older
// product's data files and books go to older_notes_import.h instead.
//
// Mail pictures named by "cid:", a content id, a file name or a location
// are taken from the message's own attachments in memory: nothing of a
// message is written to disk. Pictures of an HTML file come only from
// local files under the file's own folder. Main thread only.
#pragma once

#include <QString>

class RichDocument;
class StyleSheet;

inline constexpr const char* kImportFileTitle = "Velm Zentavo  - Import File as New Note";

// The filter indexes of the open dialog (counted from 1).
enum TNoteImportFilter {
    nifRtf = 1,
    nifText = 2,
    nifNote = 3,
    nifOlderData = 4,
    nifOlderTemplate = 5,
    nifOlderBook = 6,
    nifHtml = 7,
    nifEml = 8,
    nifMht = 9,
};
QString NoteImportFilter();
// True for the filters whose files go to the older product's importer.
bool IsOlderNotesFilter(int FilterIndex);

// The work document's sheet: text styles "Normal text" (Arial), "Heading"
// (bold, blue), "Subheading" (bold, navy), "Keywords" (italic, maroon),
// "Jump 1" and "Jump 2" (underlined, green, links); paragraph styles
// "Paragraph Style" and "Centered".
void MakeNotesImportSheet(StyleSheet& Sheet);

struct TNoteFileRead {
    bool Read = false;  // False: the note keeps an empty body
    QString Message;    // what the user is told (empty: nothing)
};

// Document (cleared first, its sheet kept and added to) takes the file read
// as FilterIndex says. A file that cannot be opened or read says so.
TNoteFileRead ReadNoteFile(const QString& FileName, int FilterIndex, RichDocument& Document);

// The mail and web-page reading of ReadNoteFile on bytes: the text parts
// in order (one HTML and one plain part at most), else the single-part
// body; pictures from the message's attachments, a white placeholder of
// the asked size otherwise.
TNoteFileRead ReadMimeNote(const QByteArray& Bytes, const QString& FileName, RichDocument& Document);
