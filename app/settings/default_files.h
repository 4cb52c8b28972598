// The files of the Defaults folder that the user edits directly: the mail
// templates (copied on first use from the program's System/ folder), the
// contact editor's label and choice lists and the note editor's stamp
// formats (written on first use from built-in entries). Each is selected by
// the tag of the Tools menu item or settings button that edits it.
#pragma once

#include <QString>
#include <QStringList>

struct TDefaultsFile {
    int Tag;
    const char* Caption;      // the menu item's caption
    const char* FileName;     // in the Defaults folder
    const char* ShippedName;  // in System/ for a template; null for a list
    bool SortedList;          // the built-in entries are sorted before writing
};

// The row of Tag (0 to 14); null for any other tag.
const TDefaultsFile* DefaultsFileOfTag(int Tag);

// The tags of the three Tools submenus, in menu order.
QList<int> MailerDefaultsTags();   // "Edit Mailer Message Defaults"
QList<int> ContactDefaultsTags();  // "Edit Contact Defaults"
QList<int> NoteEditorDefaultsTags();  // "Edit Note Editor Defaults"

// The built-in entries of a list tag as they are added (unsorted); empty for
// a template or an unknown tag.
QStringList DefaultsListEntries(int Tag);

// The list as first written: sorted without regard to case for the contact
// lists, in the given order for the stamp formats.
QStringList DefaultsListToWrite(int Tag);
