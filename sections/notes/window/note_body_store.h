// TNoteBodyStore: loading a note's (or journal page's) body into the notes
// window's editor and writing it back, over the Folders table object and the
// properties table (NoteProperties by "NoteId", DiaryProperties by
// "DiaryId"). The window (notes_and_journals_form.h) keeps one per mode; the
// tests drive it on a bare editor.
//
// Saving stamps the Folders row, then writes the body, its size and the
// stamps into the properties row (made when it is missing, so typed text is
// never dropped), inside one transaction of the caller's wrappers. A write
// that fails is cancelled and rolled back, the editor stays modified, and
// Save answers False with the error's text: the caller tells the user and
// keeps the note open. Main thread only.
#pragma once

#include <QString>

#include <functional>
#include <string>

class TRichDocumentStore;
class TVelmDBTable;

// How a body came into the editor.
enum class TNoteLoadResult {
    NoRow,     // no properties row: the editor stays empty
    Loaded,    // read whole (an empty body included)
    Damaged,   // no reader took the bytes whole: show read-only, never save over them
};

// The data module's transaction wrappers and the full-text marks a save
// makes; each may be empty (then nothing is called).
struct TNoteStoreCalls {
    std::function<void()> StartTransaction;
    std::function<bool()> Commit;  // False: the transaction was rolled back
    std::function<void()> Rollback;
    // After a body was written: the full-text change mark of the table and
    // the indexing of the row at once (when the index is built that way).
    std::function<void(const QString& Table, int Id)> BodyWritten;
};

class TNoteBodyStore {
public:
    // Folders and Properties must outlive the store. KeyName is "NoteId" or
    // "DiaryId"; TableName the properties table's name for the full-text marks.
    TNoteBodyStore(TVelmDBTable* Folders, TVelmDBTable* Properties, std::string KeyName, QString TableName);

    TNoteStoreCalls Calls;

    // The editor is reset; the body of note Id is read: XML first, then the
    // generic loader on the same bytes. Any error while reading is a damaged
    // body. The caller puts the caret at the start and clears the flag.
    TNoteLoadResult Load(int Id, TRichDocumentStore& Editor);

    // Writes the editor's document as note Id's body (see above). True when
    // the text is safe (written; or the properties table is closed, which
    // leaves the flag set and writes nothing: False then too, see
    // LastError). The editor's modified flag is cleared only after a write
    // that committed.
    bool Save(int Id, TRichDocumentStore& Editor, bool& Modified);

    // Whether the item's Folders row is still there (False while Folders is
    // closed). A window that keeps an item open for a long time asks before
    // it saves: Save would make a properties row for an item that is gone.
    bool ItemExists(int Id);

    // The text of the last failure, empty after a save that worked.
    const QString& LastError() const { return FLastError; }

private:
    void writeBody(int Id, TRichDocumentStore& Editor);

    TVelmDBTable* FFolders;
    TVelmDBTable* FProperties;
    std::string FKeyName;
    QString FTableName;
    QString FLastError;
};
