// The CSV import kinds and their fields (see csv_import_kinds.h).
#include "app/csv/csv_import_kinds.h"

#include "app/datamodule/dm.h"
#include "app/csv/csv_import_form.h"

// Offers the target fields and the data-module table for a kind of record and runs the CSV dialog
// with both. RunCsvImport ties the pieces together: it takes the request's own field list or, when
// that is empty, the kind's list from here, passes its entries to the form in order, builds the
// menu, sets the table, file and folder, and shows the form modally. The lists are function-local
// statics, built at the first call and kept until the program ends, so a returned reference stays
// valid.
const std::vector<TCsvImportField>& CsvImportFields(TCsvImportKind Kind)
{
    // With empty captions AddField shows the field names themselves, so the menu reads Subject,
    // StartDate, EndDate, Location, Notes.
    static const std::vector<TCsvImportField> appointments = {
        {"Subject", "", 0}, {"StartDate", "", 0}, {"EndDate", "", 0}, {"Location", "", 0}, {"Notes", "", 0}};
    // The kind is descriptive: StartDate and DueDate carry 0 here although other lists give 1 to
    // their dates. AddField gives it no effect, as conversion follows the target column's type.
    static const std::vector<TCsvImportField> tasks = {
        {"Subject", "", 0},         {"StartDate", "", 0},        {"DueDate", "", 0},
        {"CompletedDate", "", 0},   {"LastActivityDate", "", 0}, {"ReviewDate", "", 0},
        {"TickleDate", "", 0},      {"Done", "Done", 5},         {"Priority", "", 0},
        {"Status", "", 0},          {"PercentComplete", "Percent Complete", 2},
        {"WorkTime", "", 0},        {"TimeSpent", "", 0},        {"MileageRequired", "", 0},
        {"MileageOccurred", "", 0}, {"Billing", "", 0},          {"Companies", "", 0},
        {"Individuals", "", 0},     {"Notes", "", 0}};
    // The longest list, with 44 entries. A list has to fit within kMaxCsvFields, because AddField
    // returns false and adds nothing beyond that.
    static const std::vector<TCsvImportField> contacts = {
        {"Title", "", 0},
        {"FirstName", "", 0},
        {"Initials", "", 0},
        {"LastName", "", 0},
        {"MiddleName", "", 0},
        {"Suffix", "", 0},
        {"JobTitle", "", 0},
        {"CompanyName", "", 0},
        {"TelephoneNumbers", "Add to Telephones", 0},
        {"EmailAddresses", "Add to Mail Addresses", 0},
        {"URLs", "Add to URLs", 0},
        {"ExtraFields", "Add to Custom Fields", 0},
        {"PrimaryTelephoneNumber", "", 0},
        {"PrimaryEmailAddress", "", 0},
        {"PrimaryURL", "", 0},
        {"Anniversary", "Anniversary Date", 0},
        {"Birthday", "Birth Date", 0},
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
        {"Body", "Notes", 0}};
    // Several columns get a caption unlike their name: Otherref1 is offered as Location,
    // Customnum1 as Current Level and Customnum3 as Level 1. The digit in a column name therefore
    // need not match the one in its caption.
    static const std::vector<TCsvImportField> resources = {
        {"Caption", "Name", 0},           {"ShortDesc", "Description", 0},   {"SerialNum", "Serial/Ref", 0},
        {"Otherref1", "Location", 0},     {"URL", "", 0},                    {"Email", "", 0},
        {"ContactName", "", 0},           {"StartDate", "Start Date", 1},    {"LastVisit", "Last Visit", 1},
        {"LastCheck", "Last Check", 1},   {"ExpiryDate", "Expiry Date", 1},  {"Customdate1", "Date 1", 1},
        {"flag2", "Rating", 2},           {"Customnum1", "Current Level", 0}, {"Customnum2", "Last Level", 0},
        {"Customnum3", "Level 1", 0},     {"Customnum4", "Level 2", 0},      {"Customnum5", "Level 3", 0},
        {"Customvalue1", "Current Value", 0}, {"Customvalue2", "Last Value", 0}, {"Customvalue3", "Value 1", 0},
        {"Customvalue4", "Value 2", 0},   {"Customvalue5", "Value 3", 0},    {"Customtext1", "Text 1", 0},
        {"Customtext2", "Text 2", 0},     {"Customtext3", "Text 3", 0},      {"Customtext4", "Text 4", 0},
        {"Customtext5", "Text 5", 0},     {"Comments", "", 0}};
    // Here too flag2 is offered as Rating, while Username2 appears as Reference.
    static const std::vector<TCsvImportField> bookmarks = {
        {"Title", "", 0},          {"URL", "", 0},
        {"Email", "", 0},          {"ContactName", "", 0},
        {"Username", "Username", 0}, {"Username2", "Reference", 0},
        {"Password", "", 0},       {"SubmitDate", "Date Added", 1},
        {"LastVisit", "Last Visited", 1}, {"LastCheck", "Last Checked", 1},
        {"ExpiryDate", "Expiry Date", 1}, {"flag2", "Rating", 2},
        {"flag3", "Num of Visits", 2}, {"Status", "Status", 2},
        {"Comments", "Comments", 4}};
    static const std::vector<TCsvImportField> finance = {
        {"Description", "", 0},          {"ItemReference", "", 0},        {"TransactionRef", "", 0},
        {"TransDate", "Date", 1},        {"Quantity", "Quantity", 2},     {"Importance", "Importance", 2},
        {"GrossAmount", "Gross", 6},     {"TaxAmount", "Tax", 6},         {"NetAmount", "Net", 6},
        {"CustomText1", "Text 1", 0},    {"CustomText2", "Text 2", 0},    {"CustomText3", "Text 3", 0},
        {"CustomDate1", "Date 1", 1},    {"CustomDate2", "Date 2", 1},    {"CustomDate3", "Date 3", 1},
        {"CustomAmount1", "Amount 1", 6}, {"CustomAmount2", "Amount 2", 6}, {"CustomAmount3", "Amount 3", 6},
        {"Notes", "Notes", 4}};
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. CsvImportTable has a matching switch that needs the new case too.
    switch (Kind) {
    case TCsvImportKind::Appointments: return appointments;
    case TCsvImportKind::Tasks: return tasks;
    case TCsvImportKind::Contacts: return contacts;
    case TCsvImportKind::Resources: return resources;
    case TCsvImportKind::Bookmarks: return bookmarks;
    case TCsvImportKind::FinanceTransactions: return finance;
    }
    // Reached just for a value outside the enumerators, such as one cast from an int. A reference
    // cannot be null, so some list has to be returned.
    return contacts;
}

// The pointer is lent, not handed over: the module keeps owning the table, so use the result no
// longer than the module keeps that object.
TVelmDBTable* CsvImportTable(Tdm& Module, TCsvImportKind Kind)
{
    switch (Kind) {
    case TCsvImportKind::Appointments: return Module.DayViewEvents.get();
    case TCsvImportKind::Tasks: return Module.TaskEvents.get();
    case TCsvImportKind::Contacts: return Module.Contacts.get();
    case TCsvImportKind::Resources: return Module.Resources.get();
    case TCsvImportKind::Bookmarks: return Module.Bookmarks.get();
    case TCsvImportKind::FinanceTransactions: return Module.FinanceTrans.get();
    }
    return nullptr;
}

int RunCsvImport(Tdm& Module, const TCsvImportRequest& Request, QWidget* Owner)
{
    TImportCSVForm form(Module, Owner);
    if (Request.TabSeparated)
        form.Separator = QStringLiteral("\t");
    // Both branches are const lvalues of one type, so this binds to an existing vector and copies
    // nothing.
    const std::vector<TCsvImportField>& fields =
        Request.Fields.empty() ? CsvImportFields(Request.Kind) : Request.Fields;
    for (const TCsvImportField& field : fields)
        form.AddField(QString::fromLatin1(field.FieldName), QString::fromLatin1(field.Caption), field.Kind);
    // Has to follow the last AddField, since the menu is made from the fields added so far.
    form.BuildFieldMenu();
    form.TargetTable = CsvImportTable(Module, Request.Kind);
    form.FileName = Request.FileName;
    // Appointments get folder 0 whatever the request says; for the other kinds FolderId passes
    // through unchanged, including its default of -1.
    form.FolderId = Request.Kind == TCsvImportKind::Appointments ? 0 : Request.FolderId;
    if (Request.Kind == TCsvImportKind::Appointments)
        form.ResourceId = Request.ResourceId;
    // The form is destroyed on return, so its ImportedCount and UnreadDateRows are lost to the
    // caller, who gets just the result code.
    return form.exec();
}
