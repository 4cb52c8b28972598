// The import/export wizard's choice rules as plain code: the radio buttons
// of the choice pages with the step each leads to and the rights that
// enable it, the kinds of record the export page writes (their table, item
// type, section and folder types), the captions of the export page's range
// options, the format list of each export step with its file filter, and
// the file name's extension replacement.
#pragma once

#include <QString>

#include <functional>
#include <vector>

// ---- Choice pages.
enum class TChoicePage { OutlookOptions, PPCOptions, GenImport, GenExport };

struct TChoiceButton {
    const char* Name;     // the radio button's object name
    const char* Caption;
    int Step;             // where Next leads when it is checked
    int SectionRight;     // the section's access right (0 none)
    bool Import;          // needs "Import" (else "Export")
    int RoadRight;        // 111 Outlook, 0 none
    bool Available;       // False: this system cannot travel the road
};
// The page's buttons in their order on the page.
const std::vector<TChoiceButton>& ChoiceButtons(TChoicePage Page);
// The sentence shown as the hint of a button that is not available.
QString UnavailableHint(TChoicePage Page, const TChoiceButton& Button);
// Whether the button is enabled for a user holding permissions as Has says.
bool ChoiceButtonEnabled(const TChoiceButton& Button, const std::function<bool(int)>& Has);

// ---- Export kinds (steps 60 .. 64 and 68).
struct TExportKind {
    int Step;
    const char* Table;        // the data module's table the records come from
    int ItemType;             // 802, 302, 602, 1502, 1400, 1750
    int Section;              // the section window whose list is looked at
    int TopFolderType;        // the folder chooser's top type
    int FolderType;           // and the type it offers
    const char* FolderColumn; // the records' folder column
    const char* Singular;     // " Appointment"
    const char* Plural;       // " Appointments"
};
// The kind of an export step, or null.
const TExportKind* ExportKindOfStep(int Step);
// The kind of an item type, or null.
const TExportKind* ExportKindOfItemType(int ItemType);
// The folder chooser's (top type, folder type) of an import or export step;
// {0, 0} for a step without one.
struct TFolderChoice {
    int TopType = 0;
    int FolderType = 0;
};
TFolderChoice FolderChoiceOfStep(int Step, bool ExportPage);
// The section whose current folder a step's folder item starts with
// (-1 none).
int SectionOfStep(int Step);

// ---- The range options of the export page.
struct TRangeOption {
    QString Caption;
    bool Enabled = false;
};
struct TRangeCaptions {
    TRangeOption SpecificFolder;  // "All Records in a Specific Folder:"
    TRangeOption AllRecords;
    TRangeOption SelectedRecords;
    TRangeOption ShownRecords;
};
// What the section window's list holds: Open False when the window is not
// open (or has no list).
struct TListState {
    bool Open = false;
    int Rows = 0;
    int Selected = 0;
};
// The captions and enabled states for an export step, the number of records
// the user may export and the list's state.
TRangeCaptions RangeCaptions(int Step, int RecordCount, const TListState& List);

// ---- Formats.
struct TExportFormat {
    int Index;          // 1-based, the value the export reads
    QString Name;
    QString Description;
    QString Extension;  // ".csv"
};
std::vector<TExportFormat> ExportFormats(int Step);
// The save dialog's filter of an export step (empty for none).
QString ExportFileFilter(int Step);
// The import page's open dialog filter of a step; empty for the journal
// step, whose dialog keeps the filter it has.
QString ImportFileFilter(int Step);

// What Start does with the import page's file (by step and the file's
// extension in lower case). Mail files that are neither single messages
// nor folder files are read as mailboxes; OtherNotesFile is a file of the
// notes kind that only the notes window imports; Unavailable the kinds
// with no reader of files.
enum class TImportWork { Nothing, VCard, Csv, Eml, Dbx, Mbox, OlderNotes, OtherNotesFile, Unavailable };
TImportWork ImportWorkOf(int Step, const QString& FileName);
// FileName with its extension (the part after the last dot of the file's
// own name) replaced by Extension; the extension is added when it has none.
// An empty FileName stays empty.
QString ReplaceFileExtension(const QString& FileName, const QString& Extension);
