// The fixed tables of the item chooser (see chooser_tables.h).
#include "app/choosers/chooser_tables.h"

#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"

#include <cmath>
#include <initializer_list>

namespace {

// The order here is the button order, and Code is the key that ChooserSectionOf and the quick find
// tables go by, so codes must stay unique. The array's size is fixed by kChooserSectionCount: one
// entry too many does not compile, one too few leaves a last section with null texts.
constexpr std::array<TChooserSection, kChooserSectionCount> kSections = {{
    {"Appointments", 800, 1,
     "Select a range of dates from the calendar then navigate to the required appointment using the list view."},
    {"Contacts", 600, 2,
     "Choose a Contact to link to. First choose the folder from the tree view then navigate to the required contact "
     "using the list view."},
    {"Journals", 100, 5, "Choose a Journal Entry to link to. Choose the required Folder or Journal from the tree view."},
    {"Zurezuvid", 400, 8,
     "Choose a Zurezuvid Note Block to link to. First choose the Zurezuvid from the tree view then navigate to the "
     "required Note Block using the list view."},
    {"Vuzezu", 200, 4, "Choose a Note to link to. Choose the required Folder or Note from the tree view."},
    {"Tasks", 300, 3,
     "Choose a Task to link to. First choose the folder from the tree view then navigate to the required task using "
     "the list view."},
    {"Planners", 500, 6,
     "Choose a Planner Event to link to. First choose the planner from the tree view then navigate to the required "
     "event using the list view."},
    {"Zire", 1100, 7,
     "Choose a URL Bookmark to link to. First choose the folder from the tree view then navigate to the required URL "
     "using the list view."},
    {"Mailer", 1300, 9,
     "Choose an Mail Message to link to. First choose the folder from the tree view then navigate to the required "
     "message using the list view."},
    {"Resources", 1500, 12,
     "Choose a Resource to link to. First choose the folder from the tree view then navigate to the required item "
     "using the list view."},
    {"Finance", 1700, 103, "Choose a Finance Transaction or SpreadSheet to link to."},
}};

bool oneOf(int Value, std::initializer_list<int> Values)
{
    for (int v : Values)
        if (v == Value)
            return true;
    return false;
}

// Ties a kind to its link text and to the row that fills it. Columns that a kind does not use are
// empty strings and not null, because the reader takes an empty name to mean that nothing is to be
// read.
struct TLinkTemplate {
    int Kind;
    const char* Template;
    const char* Table;         // null: the id alone follows the template
    const char* FolderColumn;
    const char* DateColumn;
};

// BuildItemLink fills in the placeholders id, Folder, JournalDate, StartDateOnly and ResourceID;
// any other name between tildes would stay in the link as written. A kind absent from this table
// has no link.
constexpr TLinkTemplate kTemplates[] = {
    {101, "journal://~JournalDate~@~id~", "Folders", "", "CreationDate"},
    {102, "journal://~JournalDate~@~id~", "Folders", "", "CreationDate"},
    {201, "plennick://id.", nullptr, "", ""},
    {202, "plennick://id.", nullptr, "", ""},
    {302, "task://~Folder~/~id~", "TaskEvents", "FolderId", ""},
    {401, "mindscape://", nullptr, "", ""},
    {402, "mindscape://", nullptr, "", ""},
    {403, "mindscapeblock://~Folder~/~id~", "MindMapRecs", "MindMapId", ""},
    {503, "planner://~Folder~/~id~", "PlannerRecs", "PlannerId", ""},
    {602, "contact://~Folder~/~id~", "Contacts", "Folder", ""},
    {802, "calendar://~StartDateOnly~@~id~^~ResourceID~", "DayViewEvents", "", "StartDate"},
    {1102, "urlbookmark://~Folder~/~id~", "Bookmarks", "FolderId", ""},
    {1400, "emailer://~Folder~/~id~", "EmailList", "FolderId", ""},
    {1502, "resource://~Folder~/~id~", "Resources", "FolderId", ""},
    {1730, "financesheet://", nullptr, "", ""},
    {1740, "financesheet://", nullptr, "", ""},
    {1750, "financetrans://~Folder~/~id~", "FinanceTrans", "FolderId", ""},
};

// Dropping the fraction removes the time of day, so noon on December 20, 2026 gives 12/20/2026
// under a month-first short format. The text follows the default format settings, and with it the
// links that carry a date.
QString shortDate(double Value)
{
    const TFormatSettings settings = DefaultFormatSettings();
    return QString::fromStdString(FormatDateTime(settings.shortDateFormat, std::floor(Value)));
}

} // namespace

const std::array<TChooserSection, kChooserSectionCount>& ChooserSections() { return kSections; }

// The pointer leads into the static table, so it stays valid and must not be freed. Callers have
// to allow for null, which is what code 0 gives.
const TChooserSection* ChooserSectionOf(int Code)
{
    for (const TChooserSection& section : kSections)
        if (section.Code == Code)
            return &section;
    return nullptr;
}

// Any code without a section gets the general instruction, not just 0.
QString ChooserHeaderText(int Code)
{
    if (const TChooserSection* section = ChooserSectionOf(Code))
        return QString::fromLatin1(section->Header);
    return QStringLiteral("First choose the Section from the buttons below, then navigate to the item using either "
                          "the tree view or the list view where appropriate.");
}

QString ChooserDefaultHeading() { return QStringLiteral("Item Linking"); }

// Slots do not follow the button order: Contacts is the second button but has slot 6. Results run
// from 0 to 11, which fits kChooserSlotCount. Slot 0 is shared by all types without a group, among
// them 800 and 802.
int SectionSlotOfFolderType(int FolderType)
{
    const int t = FolderType;
    if (t >= 100 && t <= 102) return 1;
    if (t >= 200 && t <= 202) return 2;
    if (t >= 300 && t <= 302) return 3;
    if (t >= 400 && t <= 403) return 4;
    if (t >= 500 && t <= 503) return 5;
    if (t >= 600 && t <= 602) return 6;
    if (t >= 1100 && t <= 1102) return 7;
    if (t >= 1500 && t <= 1502) return 8;
    // These codes are listed one by one because their numbers have gaps; 1750 is not among them
    // and falls to slot 0.
    if (oneOf(t, {1700, 1730, 1740})) return 9;
    if (oneOf(t, {1200, 1201})) return 10;
    if (oneOf(t, {1300, 1301, 1310, 1320, 1330, 1340, 1350, 1360, 1801, 1810, 1820, 1840, 1850, 1860, 1870, 1880,
                  1901, 1910}))
        return 11;
    return 0;
}

// The three lists share no type, so the order of the tests does not matter, and a new type belongs
// in one list only. Types in none of them, such as the top folders 100, 200, 400 and 500, offer
// nothing to choose.
TChooserNodeUse ChooserNodeUseOf(int FolderType)
{
    if (oneOf(FolderType, {102, 202, 1740}))
        return TChooserNodeUse::Document;
    if (oneOf(FolderType, {201, 302, 401, 602, 1750}))
        return TChooserNodeUse::Details;
    if (oneOf(FolderType, {300, 301, 402, 502, 600, 601, 800, 1100, 1101, 1300, 1301, 1310, 1320, 1330, 1340, 1350,
                           1360, 1500, 1501, 1700, 1730, 1901}))
        return TChooserNodeUse::Listing;
    return TChooserNodeUse::None;
}

// All of these kinds have a template with a table, so the link of a chosen row is always built
// from a lookup.
bool IsChoosableRecordKind(int Kind) { return oneOf(Kind, {302, 403, 503, 602, 802, 1102, 1400, 1502, 1750}); }

// Holds the same six types as ViewAllPermissionOf. Keep both in step: a type added only here would
// have 0 as its right.
bool IsListingTopFolder(int FolderType) { return oneOf(FolderType, {1300, 1700, 1500, 1100, 600, 300}); }

// This is a different right from the section's own Permission: section 600 has 2 there and 92
// here.
int ViewAllPermissionOf(int TopFolderType)
{
    // The same rights that let a navigator's top folder count all items.
    switch (TopFolderType) {
    case 1300: return 99;
    case 1100: return 97;
    case 1500: return 90;
    case 600: return 92;
    case 300: return 93;
    case 1700: return 103;
    default: return 0;
    }
}

bool NeverExpands(int FolderType) { return oneOf(FolderType, {503, 602, 702, 800}); }

// Each search resumes behind the value just inserted, so a value that holds the placeholder itself
// is not expanded again and the loop ends.
QString ReplacePlaceholder(const QString& Text, const QString& Placeholder, const QString& Value)
{
    QString result = Text;
    // An empty placeholder would be found at every position, and the loop would never finish.
    if (Placeholder.isEmpty())
        return result;
    for (qsizetype at = result.indexOf(Placeholder, 0, Qt::CaseInsensitive); at >= 0;
         at = result.indexOf(Placeholder, at + Value.size(), Qt::CaseInsensitive))
        result.replace(at, Placeholder.size(), Value);
    return result;
}

QString BuildItemLink(int Kind, int Id, const TLinkRowReader& Reader)
{
    for (const TLinkTemplate& entry : kTemplates) {
        if (entry.Kind != Kind)
            continue;
        const QString text = QString::fromLatin1(entry.Template);
        if (!entry.Table)
            return text + QString::number(Id);
        TLinkRowValues values;
        // An empty std::function is ruled out first, since calling one throws.
        if (!Reader || !Reader(entry.Table, entry.FolderColumn, entry.DateColumn, Id, values))
            return QString();
        QString link = ReplacePlaceholder(text, QStringLiteral("~id~"), QString::number(Id));
        link = ReplacePlaceholder(link, QStringLiteral("~Folder~"), values.Folder);
        // The date is formatted only for a template that shows it; for the others the reader was
        // given no date column.
        if (link.contains(QLatin1String("~JournalDate~"), Qt::CaseInsensitive))
            link = ReplacePlaceholder(link, QStringLiteral("~JournalDate~"), shortDate(values.Date));
        if (link.contains(QLatin1String("~StartDateOnly~"), Qt::CaseInsensitive))
            link = ReplacePlaceholder(link, QStringLiteral("~StartDateOnly~"), shortDate(values.Date));
        // ResourceID comes last, so that text from the database is not searched for the other
        // placeholders.
        return ReplacePlaceholder(link, QStringLiteral("~ResourceID~"), values.ResourceID);
    }
    return QString();
}

// The position in this list is the TQuickFindOperator value, so both must keep the same order.
QStringList QuickFindOperators()
{
    return {QStringLiteral("Starts with"), QStringLiteral("Contains"), QStringLiteral("Ends with")};
}

// The position of an entry is the Field number used by QuickFindDefaultField and
// QuickFindFieldSearchesNothing, so moving an entry changes what they mean.
QStringList QuickFindFields(int Code)
{
    const QString folder = QStringLiteral("Folder Name");
    switch (Code) {
    case 100: case 200: return {QStringLiteral("Name")};
    case 300: case 800: case 1300: return {folder, QStringLiteral("Subject")};
    case 400: return {QStringLiteral("Name"), QStringLiteral("Cell Title")};
    case 500: return {folder, QStringLiteral("Event Title")};
    case 600: return {folder, QStringLiteral("FileAs")};
    case 1100: return {folder, QStringLiteral("URL"), QStringLiteral("Title")};
    case 1500: return {folder, QStringLiteral("Resource Name")};
    case 1700: return {folder, QStringLiteral("Reference"), QStringLiteral("Description")};
    default: return {};
    }
}

// Where there are several entries the second is preselected, for instance FileAs for 600. Sections
// 100 and 200 have a single entry, and -1 stands for no entries at all.
int QuickFindDefaultField(int Code)
{
    if (QuickFindFields(Code).isEmpty())
        return -1;
    return Code == 100 || Code == 200 ? 0 : 1;
}

// Field counts from 0 in QuickFindFields(Code): entry 2 is Title for 1100 and Description for
// 1700.
bool QuickFindFieldSearchesNothing(int Code, int Field)
{
    // The appointments have no folder tree to search; the third entries of
    // bookmarks and finance would need a list column that is not shown.
    return (Code == 800 && Field == 0) || ((Code == 1100 || Code == 1700) && Field == 2);
}

bool QuickFindMatches(const QString& Text, const QString& Term, int Operator)
{
    // An empty term would be found at position 0 and so match every text.
    if (Term.isEmpty())
        return false;
    // Only the first occurrence is looked at. "ab" in "abab" is found at 0, and 0 + 2 is not 4, so
    // qfEndsWith fails; "bab" is found at 1, and 1 + 3 is 4, so it matches.
    const qsizetype at = Text.indexOf(Term, 0, Qt::CaseInsensitive);
    switch (Operator) {
    case qfStartsWith: return at == 0;
    case qfContains: return at >= 0;
    case qfEndsWith: return at >= 0 && at + Term.size() == Text.size();
    default: return false;
    }
}
