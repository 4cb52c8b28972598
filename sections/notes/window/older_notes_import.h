// Import of the older note product's data files (".plx") and books
// (".plp") as notebooks and notes under a target folder. The file is read
// through the e-book stream reader (foundation/ebook), which bounds every
// length and places each record in its tree; nothing is ever written to
// the file. The notes window imports under its current notes folder, the
// import wizard under a folder of its own: both call ImportOlderNotesFile
// with a store that writes the rows.
//
// Bodies keep the bytes the file holds (block-compressed ones expanded):
// the note loader reads them through its fallback, and shows those it
// cannot read read-only, so nothing is lost. The older product's note
// passwords are not copied (nothing here would ever ask for them); the end
// of the import says how many notes carried one, whose text is now open.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// A folder's font as the file's versions 2.1 to 3.6 keep it.
struct TOlderFolderFont {
    QString Name;
    int32_t Color = 0;
    int32_t Size = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// Where the rows go (the data module's Folders and NoteProperties for the
// program; a fake in tests).
class TOlderNotesStore {
public:
    virtual ~TOlderNotesStore() = default;
    // A Folders row (and for type 202 its NoteProperties row) with its
    // order, and its font when the file keeps one (Font null: the type's
    // font); the new id, 0 or less when none was made.
    virtual int AddFolder(int ParentId, int FolderType, const QString& Name, int Order,
                          const TOlderFolderFont* Font) = 0;
    // A note's body and its size; its password is left empty.
    virtual void SetNoteBody(int Id, const QByteArray& Body) = 0;
    // A note's Folders row with its body: AddFolder of type 202 and
    // SetNoteBody, which a store may write as one row.
    virtual int AddNote(int ParentId, const QString& Name, int Order, const TOlderFolderFont* Font,
                        const QByteArray& Body)
    {
        const int id = AddFolder(ParentId, 202, Name, Order, Font);
        if (id > 0)
            SetNoteBody(id, Body);
        return id;
    }
    // Around the whole import, so it is written in one go.
    virtual void Begin() {}
    virtual void End() {}
};

struct TOlderNotesOptions {
    // Asked for a file with a password: Caption and the file's name; the
    // typed text, or nothing for Cancel. Unset counts as Cancel.
    std::function<std::optional<QString>(const QString& Caption, const QString& FileName)> AskPassword;
    // The scrambler key the stored passwords are compared under.
    uint16_t PasswordKey = 0x6E2B;
    // After each record: records done and in all; False cancels (what was
    // made stays).
    std::function<bool(int Done, int Total)> Progress;
};

enum class TOlderImportStatus {
    NotImported,    // not such a file, or the password was cancelled
    WrongPassword,  // nothing imported
    Imported,       // every record read
    Damaged,        // cut short or damaged: the records before it imported
    Cancelled,      // stopped by Progress: the records before it imported
};

struct TOlderImportResult {
    TOlderImportStatus Status = TOlderImportStatus::NotImported;
    int Records = 0;    // folders and notes made
    int Notes = 0;      // of them notes
    int Adjusted = 0;   // placed otherwise than their level said
    int Protected = 0;  // notes that carried a password
    // What the user is told at the end (several lines; empty: nothing).
    QString Message;
};

// The password captions of versions 2.5 to 3.6 and of 4.0.
QString OlderFilePasswordCaption(int Level);

// Imports FileName's records under RootId: the top records as RootId's
// children, each other record under the one its level places it. Kind 2
// makes a note (202), any other kind a notebook (201).
TOlderImportResult ImportOlderNotesFile(const QString& FileName, int RootId, TOlderNotesStore& Store,
                                        const TOlderNotesOptions& Options);
