// The contacts window's file hand-overs (see contact_file_transfer.h).
#include "sections/contacts/window/contact_file_transfer.h"

#include "foundation/dialogs/file_dialog.h"

using namespace Qt::StringLiterals;

// Holds the fixed choices behind the contacts window's import and export: the settings of the two
// file dialogs, the meaning of the import filter's index and the fields offered for CSV import.
// The filter order set here and the cases of ContactImportKind must stay in step, since the index
// is all that links them. Both set-ups also clear the file name and file list, so that nothing
// remains from an earlier use of the dialog.
void SetUpContactImportDialog(TFileDialog& Dialog, const QString& InitialDir)
{
    Dialog.Title = u"Velm Zentavo  - Import Contacts from File"_s;
    Dialog.InitialDir = InitialDir;
    // Captions and patterns alternate between the bars. The first two filters share the pattern
    // *.csv, so the file's extension cannot tell commas from tabs; only the chosen index can.
    Dialog.Filter = u"Comma Separated Values files(*.csv)|*.csv|Tab Delimited Values files (*.csv)|*.csv|"
                    u"vCard files (*.vcf)|*.vcf"_s;
    Dialog.FilterIndex = 1;
    Dialog.DefaultExt.clear();
    Dialog.FileName.clear();
    Dialog.Files.clear();
    Dialog.AllowMultiSelect = false;
    Dialog.FileMustExist = true;
    Dialog.PathMustExist = true;
}

void SetUpVCardExportDialog(TFileDialog& Dialog)
{
    Dialog.Title = u"Save as vCard File"_s;
    Dialog.DefaultExt = u"vcf"_s;
    Dialog.Filter = u"vCard files (*.vcf)|*.vcf"_s;
    Dialog.FilterIndex = 1;
    // A caller that wants to propose a file name must set it after this call, which would
    // otherwise wipe it.
    Dialog.FileName.clear();
    Dialog.Files.clear();
    Dialog.OverwritePrompt = true;
}

TContactImportKind ContactImportKind(int FilterIndex)
{
    // Filter indexes count from 1, so 0 or 4 falls to None.
    switch (FilterIndex) {
    case 1: return TContactImportKind::CommaSeparated;
    case 2: return TContactImportKind::TabSeparated;
    case 3: return TContactImportKind::VCard;
    default: return TContactImportKind::None;
    }
}

const std::vector<TCsvImportField>& ContactCsvImportFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Moving a row moves the field in the menu.
    static const std::vector<TCsvImportField> fields = {
        {"Title", "", 0},
        {"FirstName", "", 0},
        {"Initials", "", 0},
        {"LastName", "", 0},
        {"MiddleName", "", 0},
        {"Suffix", "", 0},
        {"JobTitle", "", 0},
        {"CompanyName", "", 0},
        {"PrimaryTelephoneNumber", "", 0},
        {"TelephoneNumbers", "Add to Telephones", 0},
        {"PrimaryEmailAddress", "", 0},
        {"EmailAddresses", "Add to Mail Addresses", 0},
        {"PrimaryURL", "", 0},
        {"URLs", "Add to URLs", 0},
        {"ExtraFields", "Add to Extra Fields", 0},
        {"Anniversary", "", 0},
        {"Birthday", "", 0},
        {"Children", "", 0},
        {"Spouse", "", 0},
        {"ManagerName", "", 0},
        {"AssistantName", "", 0},
        {"Profession", "", 0},
        {"Department", "", 0},
        {"Hobby", "", 0},
        {"OfficeLocation", "", 0},
        {"OrganizationalIDNumber", "", 0},
        {"ComputerNetworkName", "", 0},
        {"NickName", "", 0},
        {"BusinessAddressStreet", "", 0},
        {"BusinessAddressCity", "", 0},
        {"BusinessAddressState", "", 0},
        {"BusinessAddressPostalCode", "", 0},
        {"BusinessAddressCountry", "", 0},
        {"HomeAddressStreet", "", 0},
        {"HomeAddressCity", "", 0},
        {"HomeAddressState", "", 0},
        {"HomeAddressPostalCode", "", 0},
        {"HomeAddressCountry", "", 0},
        {"OtherAddressStreet", "", 0},
        {"OtherAddressCity", "", 0},
        {"OtherAddressState", "", 0},
        {"OtherAddressPostalCode", "", 0},
        {"OtherAddressCountry", "", 0},
        {"Body", "Notes", 0},
    };
    return fields;
}
