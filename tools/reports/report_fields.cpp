// The report kinds, field lists and condition operators (see report_fields.h).
#include "tools/reports/report_fields.h"

#include <array>
#include <initializer_list>

namespace {

// What a listed field may be used for.
enum FieldUse { useAll, useShow, useShowFilter };

// Rows are written positionally, so the order of these members matters and a row may stop as soon
// as the rest are defaults. {"FileAs"} alone is a text field captioned FileAs that may be shown,
// filtered and sorted.
struct FieldRow {
    const char* Expression;
    const char* Caption = nullptr;  // null: the expression
    int Type = rvtText;
    FieldUse Use = useAll;
};

// Has no caption or use of its own, so makeList gives it the caption "-" and sets all three May
// flags. Code that walks a list must therefore ask IsSeparator and not rely on the flags.
constexpr FieldRow kSeparator{"-"};

// Turns the compact rows into list entries in the same order. That order is also the numbering
// that FieldIndex reports, so nothing may be sorted or skipped here.
std::vector<TReportFieldsMap> makeList(std::initializer_list<FieldRow> Rows)
{
    std::vector<TReportFieldsMap> list;
    for (const FieldRow& row : Rows) {
        // Separators count towards the limit as well, and rows beyond the hundredth entry are
        // dropped silently.
        if (int(list.size()) == kMaxReportFields)
            break;
        TReportFieldsMap entry;
        entry.Expression = QString::fromLatin1(row.Expression);
        // Only a null caption falls back to the expression, which is how a row can give a type and
        // still keep its own name, as {"Done", nullptr, rvtYesNo} does.
        entry.Caption = row.Caption ? QString::fromLatin1(row.Caption) : entry.Expression;
        entry.ValueType = row.Type;
        entry.MayShow = true;
        // The uses narrow step by step: useAll gives show, filter and sort, useShowFilter loses
        // sorting, and useShow loses filtering too. Showing is always allowed.
        entry.MayFilter = row.Use != useShow;
        entry.MaySort = row.Use == useAll;
        list.push_back(entry);
    }
    return list;
}

// Positions count from 1 and include separators: Folders.Name is 1, FlagMarkers.Name 2, the
// separator 3 and FileAs 4. A row inserted in the middle shifts the number of everything after it.
// ExtraFields is the one entry in these lists that can be filtered but not sorted.
std::vector<TReportFieldsMap> contactFields()
{
    return makeList({
        {"Folders.Name", "FolderName"}, {"FlagMarkers.Name", "FlagName"}, kSeparator,
        {"FileAs"}, {"FullName"}, {"Title"}, {"FirstName"}, {"Initials"}, {"LastName"}, {"MiddleName"}, {"Suffix"},
        kSeparator,
        {"JobTitle"}, {"CompanyName"}, {"Profession"}, {"Department"}, {"ComputerNetworkName"}, {"NickName"},
        kSeparator,
        {"PrimaryTelephoneNumber"}, {"PrimaryEmailAddress"}, {"PrimaryURL"}, kSeparator,
        {"Anniversary", nullptr, rvtDate}, {"Birthday", "Birthdate", rvtDate}, {"ManagerName"}, {"AssistantName"},
        kSeparator,
        {"BusinessAddressStreet"}, {"BusinessAddressCity"}, {"BusinessAddressState"}, {"BusinessAddressPostalCode"},
        {"BusinessAddressCountry"}, kSeparator,
        {"HomeAddressStreet"}, {"HomeAddressCity"}, {"HomeAddressState"}, {"HomeAddressPostalCode"},
        {"HomeAddressCountry"}, kSeparator,
        {"OtherAddressStreet"}, {"OtherAddressCity"}, {"OtherAddressState"}, {"OtherAddressPostalCode"},
        {"OtherAddressCountry"}, kSeparator,
        {"ExtraFields", "Extra Fields", rvtText, useShowFilter}, kSeparator,
        {"Body", "Notes", rvtLongText, useShow},
    });
}

// Dotted expressions such as TaskTypes.Name are columns of joined tables, the others belong to the
// kind's own table. Priority and Status are text here, although the mail list has Priority and the
// bookmark list has Status as numbers, so a type must be looked up in the list of its own kind.
std::vector<TReportFieldsMap> taskFields()
{
    return makeList({
        {"Resources.Caption", "ResourceName"}, kSeparator,
        {"Folders.Name", "FolderName"}, {"TaskTypes.Name", "Type"}, {"TaskCategories.Name", "Category"},
        {"FlagMarkers.Name", "FlagName"}, kSeparator,
        {"Subject"}, {"Location"}, {"StartDate", "Start Date", rvtDate}, {"DueDate", "Due Date", rvtDate},
        {"DueDuration", "Due Duration", rvtText, useShow}, {"CompletedDate", "Completed Date", rvtDate},
        {"LastActivityDate", "Last Activity Date", rvtDate}, {"ReviewDate", "Review Date", rvtDate},
        {"TickleDate", "Tickle Date", rvtDate}, {"Done", nullptr, rvtYesNo}, {"Priority"}, {"Status"},
        {"PercentComplete", "Percent Complete", rvtNumber}, kSeparator,
        {"WorkTime"}, {"TimeSpent"}, {"MileageRequired", "Mileage Required"}, {"MileageOccurred", "Mileage Occurred"},
        {"Billing"}, {"Companies"}, {"Individuals"}, kSeparator,
        {"Notes", nullptr, rvtLongText, useShow},
    });
}

// State and RecurrenceInfo can only be shown, while Options, captioned AllDay/Alarm, is a number
// that may also be filtered and sorted.
std::vector<TReportFieldsMap> appointmentFields()
{
    return makeList({
        {"Resources.Caption", "ResourceName"}, kSeparator,
        {"AppTypes.Name", "Type"}, {"AppCategories.Name", "Category"}, {"FlagMarkers.Name", "Flag Marker"},
        kSeparator,
        {"Subject"}, {"Location"}, {"StartDate", "Start Date", rvtDate}, {"EndDate", "End Date", rvtDate},
        kSeparator,
        {"State", "ShowAs", rvtNumber, useShow}, {"Options", "AllDay/Alarm", rvtNumber},
        {"ReminderDate", "Reminder", rvtDate}, {"AlarmLeadIndex", "Remind Mins Before", rvtNumber},
        {"RecurrenceInfo", "Recurrence", rvtLongText, useShow}, kSeparator,
        {"Notes", nullptr, rvtLongText, useShow},
    });
}

// The body comes from the joined NoteProperties table and can only be shown. Without separators
// the entry numbers here simply run from 1 to 4.
std::vector<TReportFieldsMap> noteFields()
{
    return makeList({
        {"Folders.Name", "Name"}, {"FlagMarkers.Name", "FlagName"},
        {"NoteProperties.DocumentBody", "Document Body", rvtLongText, useShow},
        {"CreationDate", "Creation Date", rvtDate},
    });
}

// Same shape as the note list, but the body comes from DiaryProperties and CreationDate is
// captioned Journal Date. Captions thus differ between kinds for the same column, and only the
// expression identifies a field.
std::vector<TReportFieldsMap> journalFields()
{
    return makeList({
        {"Folders.Name", "Name"}, {"FlagMarkers.Name", "FlagName"},
        {"DiaryProperties.DocumentBody", "Document Body", rvtLongText, useShow},
        {"CreationDate", "Journal Date", rvtDate},
    });
}

// Several captions say something quite different from the column: Username2 is shown as Reference,
// flag2 as Rating and flag3 as Num of Visits. Lookups need the column name, so searching for
// "Rating" finds nothing.
std::vector<TReportFieldsMap> bookmarkFields()
{
    // Password is deliberately missing (see the header).
    return makeList({
        {"Folders.Name", "FolderName"}, {"FlagMarkers.Name", "FlagName"}, kSeparator,
        {"Title"}, {"URL"}, kSeparator,
        {"Email"}, {"ContactName"}, {"Username"}, {"Username2", "Reference"}, kSeparator,
        {"SubmitDate", "Date Added", rvtDate}, {"LastVisit", "Last Visited", rvtDate},
        {"LastCheck", "Last Checked", rvtDate}, {"ExpiryDate", "Expiry Date", rvtDate}, kSeparator,
        {"flag2", "Rating", rvtNumber}, {"flag3", "Num of Visits", rvtNumber}, {"Status", nullptr, rvtNumber},
        kSeparator,
        {"Comments", nullptr, rvtLongText, useShow},
    });
}

// Notes is ordinary text here and may be filtered and sorted, unlike the show-only long text Notes
// of tasks, appointments and finance.
std::vector<TReportFieldsMap> plannerFields()
{
    return makeList({
        {"Folders.Name", "Planner Name"}, {"Description"}, {"Notes"}, {"StartDate", "Start Date", rvtDate},
        {"EndDate", "End Date", rvtDate}, {"EventCategory", "Category"},
    });
}

// The two state columns have different types: HasReadMU is a number, HasRepliedTo a yes/no value.
// The raw message source is read from the joined EmailBody table and can only be shown.
std::vector<TReportFieldsMap> mailFields()
{
    return makeList({
        {"Folders.Name", "FolderName"}, {"FlagMarkers.Name", "FlagName"}, kSeparator,
        {"Subject"}, {"EmailSentDate", "Sent on", rvtDate}, {"EmailRecdDate", "Received on", rvtDate},
        {"RawSentFrom", "Sender"}, {"RawSentTo", "Recipient"}, kSeparator,
        {"CC", "Carbon Copy"}, {"BCC", "Blind Carbon Copy"}, kSeparator,
        {"CreationDate", "Creation Date", rvtDate}, {"EmailSize", "Email Size", rvtNumber},
        {"Priority", nullptr, rvtNumber}, {"HasReadMU", "IsRead", rvtNumber}, {"HasRepliedTo", "IsReplied", rvtYesNo},
        kSeparator,
        {"EmailBody.Body", "Raw Message Source", rvtLongText, useShow},
    });
}

// The Customnum and Customvalue columns carry captions such as Current Level and Value 1 but keep
// the default text type; only flag2 is typed as a number here.
std::vector<TReportFieldsMap> resourceFields()
{
    return makeList({
        {"Folders.Name", "FolderName"}, {"FlagMarkers.Name", "FlagName"}, {"ResourceTypes.Name", "Type"},
        {"ResourceCategories.Name", "Category"}, kSeparator,
        {"Caption", "Name"}, {"ShortDesc", "Description"}, {"SerialNum", "Serial/Ref"}, {"Otherref1", "Location"},
        kSeparator,
        {"URL"}, {"Email"}, {"ContactName"}, kSeparator,
        {"StartDate", "Start Date", rvtDate}, {"LastVisit", "Last Visit", rvtDate}, {"LastCheck", "Last Check", rvtDate},
        {"ExpiryDate", "Expiry Date", rvtDate}, {"Customdate1", "Date 1", rvtDate}, kSeparator,
        {"flag2", "Rating", rvtNumber}, kSeparator,
        {"Customnum1", "Current Level"}, {"Customnum2", "Last Level"}, {"Customnum3", "Level 1"},
        {"Customnum4", "Level 2"}, {"Customnum5", "Level 3"}, kSeparator,
        {"Customvalue1", "Current Value"}, {"Customvalue2", "Last Value"}, {"Customvalue3", "Value 1"},
        {"Customvalue4", "Value 2"}, {"Customvalue5", "Value 3"}, kSeparator,
        {"Customtext1", "Text 1"}, {"Customtext2", "Text 2"}, {"Customtext3", "Text 3"}, {"Customtext4", "Text 4"},
        {"Customtext5", "Text 5"}, kSeparator,
        {"Comments", nullptr, rvtLongText, useShow},
    });
}

// The only list that uses rvtAmount, for the gross, tax and net columns and the three custom
// amounts. Quantity and Importance are plain numbers.
std::vector<TReportFieldsMap> financeFields()
{
    return makeList({
        {"Resources.Caption", "ResourceName"}, {"Contacts.FileAs", "ContactName"}, kSeparator,
        {"Folders.Name", "FolderName"}, {"FinanceTransTypes.Name", "Type"}, {"FlagMarkers.Name", "FlagName"},
        kSeparator,
        {"Description"}, {"ItemReference"}, {"TransactionRef"}, {"TransDate", "Date", rvtDate}, kSeparator,
        {"Quantity", nullptr, rvtNumber}, {"Importance", nullptr, rvtNumber}, {"GrossAmount", "Gross", rvtAmount},
        {"TaxAmount", "Tax", rvtAmount}, {"NetAmount", "Net", rvtAmount}, kSeparator,
        {"CustomText1", "Text 1"}, {"CustomText2", "Text 2"}, {"CustomText3", "Text 3"},
        {"CustomDate1", "Date 1", rvtDate}, {"CustomDate2", "Date 2", rvtDate}, {"CustomDate3", "Date 3", rvtDate},
        {"CustomAmount1", "Amount 1", rvtAmount}, {"CustomAmount2", "Amount 2", rvtAmount},
        {"CustomAmount3", "Amount 3", rvtAmount}, kSeparator,
        {"Notes", nullptr, rvtLongText, useShow},
    });
}

// The row for operator N must stay at position N - 1, because ConditionOperator and
// ConditionOperatorMenu index the array by value without searching. The Shown texts start with a
// space so that they can follow a caption directly, as in "Gross less than".
constexpr std::array<TConditionOperator, 10> kOperators{{
    {1, " greater or equal", "Greater Than Or Equal To"},
    {2, " less or equal", "Less Than Or Equal To"},
    {3, " contains", "Contains"},
    {4, " doesn't contain", "Does Not Contain"},
    {5, " is equal to", "Is Equal To"},
    {6, " not equal to", "Is Not Equal To"},
    {7, " less than", "Less Than"},
    {8, " greater than", "Greater Than"},
    {9, " starts with", "Starts With"},
    {10, " ends with", "Ends With"},
}};

}  // namespace

// The table is built on the first call and never changes afterwards, so the pointers that the two
// lookups below hand out stay valid while the program runs.
const std::vector<TReportKindInfo>& ReportKinds()
{
    // Neither the position nor the section right follows from the kind number. Mailer is the
    // eighth row but kind 9, and Contacts is kind 1 with right 2 while Appointments is kind 3 with
    // right 1.
    static const std::vector<TReportKindInfo> kinds{
        {rpkContacts, "Contacts", "Contacts", 11, 2},
        {rpkTasks, "Tasks", "Tasks", 17, 3},
        {rpkAppointments, "Appointments", "Appointments", 10, 1},
        {rpkVuzezu, "Vuzezu", "Vuzezu Notes", 15, 4},
        {rpkJournals, "Journals", "Journals", 13, 5},
        {rpkZire, "Zire", "Zire Bookmarks", 22, 7},
        {rpkPlanner, "Planner", "Planner", 16, 6},
        {rpkMailer, "Mailer", "Mailer", 26, 9},
        {rpkResources, "Resources", "Resources", 40, 12},
        {rpkFinance, "Finance", "Finance", 42, 103},
    };
    return kinds;
}

// QString comparison is exact, so "contacts" gives null where "Contacts" finds its row. Callers
// have to handle null for a table name that is not in the list.
const TReportKindInfo* ReportKindOfTable(const QString& Table)
{
    for (const TReportKindInfo& kind : ReportKinds())
        if (Table == QLatin1String(kind.Table))
            return &kind;
    return nullptr;
}

// Searches instead of indexing because the numbers have a gap at 8: Finance is kind 11 but sits at
// index 9.
const TReportKindInfo* ReportKindInfo(int Kind)
{
    for (const TReportKindInfo& kind : ReportKinds())
        if (kind.Kind == Kind)
            return &kind;
    return nullptr;
}

// Builds a new vector on every call, so a caller that keeps a pointer from FindReportField must
// keep the vector too. A kind added to ReportKinds also needs a case here, otherwise its list is
// empty.
std::vector<TReportFieldsMap> ReportFieldList(int Kind)
{
    switch (Kind) {
    case rpkContacts: return contactFields();
    case rpkTasks: return taskFields();
    case rpkAppointments: return appointmentFields();
    case rpkVuzezu: return noteFields();
    case rpkJournals: return journalFields();
    case rpkZire: return bookmarkFields();
    case rpkPlanner: return plannerFields();
    case rpkMailer: return mailFields();
    case rpkResources: return resourceFields();
    case rpkFinance: return financeFields();
    default: return {};
    }
}

// The result points into the caller's vector and is valid only as long as that vector lives
// unchanged. If an expression were listed twice, the first entry would win.
const TReportFieldsMap* FindReportField(const std::vector<TReportFieldsMap>& Fields, const QString& Expression)
{
    for (const TReportFieldsMap& field : Fields)
        if (!field.IsSeparator() && field.Expression == Expression)
            return &field;
    return nullptr;
}

// Returns a copy, so unlike the pointer from FindReportField it may outlive the list.
QString FieldCaption(const std::vector<TReportFieldsMap>& Fields, const QString& Expression)
{
    const TReportFieldsMap* field = FindReportField(Fields, Expression);
    return field ? field->Caption : QString();
}

// The distance from the start of the vector gives the index, and adding 1 keeps 0 free for "not
// listed". FileAs in the contact list is at index 3 and so gets number 4, the separator before it
// being counted.
int FieldIndex(const std::vector<TReportFieldsMap>& Fields, const QString& Expression)
{
    const TReportFieldsMap* field = FindReportField(Fields, Expression);
    return field ? int(field - Fields.data()) + 1 : 0;
}

// The range check comes before the subtraction and protects the array access: 4 gives index 3,
// "Does Not Contain", while 0 and 11 give null. Its bound of 10 has to match the size of
// kOperators.
const TConditionOperator* ConditionOperator(int Value)
{
    return Value >= 1 && Value <= 10 ? &kOperators[size_t(Value - 1)] : nullptr;
}

// Returns copies in menu order, so the position in the menu is not the operator's number: the
// second item is 8, Greater Than. Callers must go by Value.
std::vector<TConditionOperator> ConditionOperatorMenu()
{
    std::vector<TConditionOperator> menu;
    for (int value : {1, 8, 2, 7, 5, 6, 3, 4, 9, 10})
        menu.push_back(kOperators[size_t(value - 1)]);
    return menu;
}
