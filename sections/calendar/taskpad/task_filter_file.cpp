// The task pad's filter file (see task_filter_file.h).
#include "sections/calendar/taskpad/task_filter_file.h"

#include "foundation/settings/fast_ini_file.h"
#include "foundation/folders/folders.h"

namespace {

// Keeps the named task filters in an ini file through one TFastIniFile that every method shares. A
// resource's own section holds the filter count and the selected number, and each filter's section
// is found by FilterSection. Key tables pair ini names with members of TTaskFilterProps, so
// ReadDefaults, ReadFilter and WriteFilter walk the same list. Reading starts from ReadDefaults
// and overlays what the section holds, so a section may be sparse. Each changing method makes its
// writes first and then calls save once, except EnsureDefaultFilter when it finds filters and
// RenameFilter when the text is blank.
const QString kNumOfFilters = QStringLiteral("NumOfFilters");
const QString kSelectedFilter = QStringLiteral("SelectedFilter");
const QString kSection = QStringLiteral("Section");
const QString kName = QStringLiteral("Name");

using T = TTaskFilterProps;
// Pairs an ini key with the int member it fills. In "filter.*key.Member" the dot binds first, so
// it means filter.*(key.Member).
struct TIntKey {
    const char* Name;
    int T::*Member;
};
struct TBoolKey {
    const char* Name;
    bool T::*Member;
};
// The keys after "Name", in the order the file holds them.
const TIntKey kDateKeys[] = {
    {"DueDate", &T::DueDate},           {"StartDate", &T::StartDate},
    {"CompletedDate", &T::CompletedDate}, {"ReviewDate", &T::ReviewDate},
    {"CustomDate", &T::CustomDate},     {"LastActivityDate", &T::LastActivityDate},
    {"ReminderDate", &T::ReminderDate},
};
// Table order is file order, because WriteFilter writes the entries as they stand here. A flag
// added here is also read, defaulted to true and written for a new default filter.
const TBoolKey kStatusKeys[] = {
    {"StatusOpen", &T::StatusOpen},
    {"StatusClosed", &T::StatusClosed},
    {"StatusCompleted", &T::StatusCompleted},
    {"StatusInProgress", &T::StatusInProgress},
    {"StatusWaitingSomeone", &T::StatusWaitingSomeone},
    {"StatusWaitingSomething", &T::StatusWaitingSomething},
    {"StatusDeferred", &T::StatusDeferred},
    {"StatusNotStarted", &T::StatusNotStarted},
};
const TIntKey kOtherKeys[] = {
    {"GenericType", &T::GenericType},
    {"GenericCategory", &T::GenericCategory},
    {"Priority", &T::Priority},
};

}  // namespace

TTaskFilterFile::TTaskFilterFile(const QString& FileName)
    : FIni(std::make_unique<TFastIniFile>(FileName.isEmpty() ? DefaultFileName() : FileName))
{
}

// Defined here, where TFastIniFile is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
TTaskFilterFile::~TTaskFilterFile() = default;

QString TTaskFilterFile::DefaultFileName() { return SettingsFile(QStringLiteral("FilterSettings.ini")); }

// Number goes in first and brings only digits, so a "%1" inside ResourceID is left as it is. 3 and
// "R1" give "Props-3-R1".
QString TTaskFilterFile::FilterSection(int Number, const QString& ResourceID)
{
    return QStringLiteral("Props-%1-%2").arg(Number).arg(ResourceID);
}

// Sets the members one by one instead of relying on the initial values of TTaskFilterProps, which
// need not match what an absent key means in this file.
TTaskFilterProps TTaskFilterFile::ReadDefaults()
{
    TTaskFilterProps filter;
    for (const TIntKey& key : kDateKeys)
        filter.*key.Member = 0;
    for (const TBoolKey& key : kStatusKeys)
        filter.*key.Member = true;
    filter.FolderId = 0;
    filter.IncludeSubfolders = false;
    for (const TIntKey& key : kOtherKeys)
        filter.*key.Member = 0;
    filter.Name.clear();
    return filter;
}

TTaskFilterProps TTaskFilterFile::DefaultFilter()
{
    TTaskFilterProps filter = ReadDefaults();
    filter.Name = QLatin1String(kDefaultTaskFilterName);
    filter.DueDate = 4;
    filter.StatusClosed = false;
    return filter;
}

int TTaskFilterFile::NumOfFilters(const QString& ResourceID)
{
    return FIni->ReadInteger(ResourceID, kNumOfFilters, 0);
}

int TTaskFilterFile::SelectedFilter(const QString& ResourceID)
{
    return FIni->ReadInteger(ResourceID, kSelectedFilter, 0);
}

// Number is stored as given, without a check against the filters that exist.
void TTaskFilterFile::SetSelectedFilter(const QString& ResourceID, int Number)
{
    FIni->WriteInteger(ResourceID, kSelectedFilter, Number);
    save();
}

int TTaskFilterFile::FilterKind(int Number, const QString& ResourceID)
{
    return FIni->ReadInteger(FilterSection(Number, ResourceID), kSection, 0);
}

QString TTaskFilterFile::FilterName(int Number, const QString& ResourceID)
{
    return FIni->ReadString(FilterSection(Number, ResourceID), kName, QString());
}

// Each value read so far as a default is passed as the fallback, so a number without a section
// gives exactly ReadDefaults.
TTaskFilterProps TTaskFilterFile::ReadFilter(int Number, const QString& ResourceID)
{
    const QString section = FilterSection(Number, ResourceID);
    TTaskFilterProps filter = ReadDefaults();
    filter.Name = FIni->ReadString(section, kName, filter.Name);
    for (const TIntKey& key : kDateKeys)
        filter.*key.Member = FIni->ReadInteger(section, QLatin1String(key.Name), filter.*key.Member);
    for (const TBoolKey& key : kStatusKeys)
        filter.*key.Member = FIni->ReadBool(section, QLatin1String(key.Name), filter.*key.Member);
    filter.FolderId = FIni->ReadInteger(section, QStringLiteral("FolderId"), filter.FolderId);
    filter.IncludeSubfolders = FIni->ReadBool(section, QStringLiteral("IncludeSubfolders"), filter.IncludeSubfolders);
    for (const TIntKey& key : kOtherKeys)
        filter.*key.Member = FIni->ReadInteger(section, QLatin1String(key.Name), filter.*key.Member);
    return filter;
}

void TTaskFilterFile::WriteFilter(int Number, const QString& ResourceID, const TTaskFilterProps& Filter)
{
    const QString section = FilterSection(Number, ResourceID);
    // The section is written afresh, so its keys stand in the file's order
    // whatever wrote it before; its "Section" value is kept.
    const bool hasKind = FIni->ValueExists(section, kSection);
    // Read before the section is erased, or the value would be lost. The fallback 0 is never
    // written, since hasKind guards the write: a section without the key stays without it, and so
    // stays unlisted.
    const int kind = FIni->ReadInteger(section, kSection, 0);
    // Erasing also drops keys that the tables do not know.
    FIni->EraseSection(section);
    if (hasKind)
        FIni->WriteInteger(section, kSection, kind);
    FIni->WriteString(section, kName, Filter.Name);
    for (const TIntKey& key : kDateKeys)
        FIni->WriteInteger(section, QLatin1String(key.Name), Filter.*key.Member);
    for (const TBoolKey& key : kStatusKeys)
        FIni->WriteBool(section, QLatin1String(key.Name), Filter.*key.Member);
    FIni->WriteInteger(section, QStringLiteral("FolderId"), Filter.FolderId);
    FIni->WriteBool(section, QStringLiteral("IncludeSubfolders"), Filter.IncludeSubfolders);
    for (const TIntKey& key : kOtherKeys)
        FIni->WriteInteger(section, QLatin1String(key.Name), Filter.*key.Member);
    save();
}

// Writes only the keys where DefaultFilter may differ from ReadDefaults, plus all the status
// flags; ReadFilter supplies the rest. If DefaultFilter comes to change another member, its key
// must be written here too.
bool TTaskFilterFile::EnsureDefaultFilter(const QString& ResourceID)
{
    if (NumOfFilters(ResourceID) > 0)
        return false;
    FIni->WriteInteger(ResourceID, kNumOfFilters, 1);
    const QString section = FilterSection(1, ResourceID);
    const TTaskFilterProps filter = DefaultFilter();
    FIni->WriteInteger(section, kSection, 1);
    FIni->WriteString(section, kName, filter.Name);
    FIni->WriteInteger(section, QStringLiteral("DueDate"), filter.DueDate);
    for (const TBoolKey& key : kStatusKeys)
        FIni->WriteBool(section, QLatin1String(key.Name), filter.*key.Member);
    save();
    return true;
}

// Counts from the highest number given, not from the filters still named: with 1 and 2 given and 2
// deleted, the new one is 3.
int TTaskFilterFile::AddFilter(const QString& ResourceID)
{
    const int number = NumOfFilters(ResourceID) + 1;
    FIni->WriteInteger(ResourceID, kNumOfFilters, number);
    const QString section = FilterSection(number, ResourceID);
    FIni->WriteInteger(section, kSection, 1);
    FIni->WriteString(section, kName, QStringLiteral("New Filter"));
    save();
    return number;
}

// Trimming serves only the blank test; Text itself is handed on with its outer spaces.
bool TTaskFilterFile::RenameFilter(int Number, const QString& ResourceID, const QString& Text)
{
    if (Text.trimmed().isEmpty())
        return false;
    FIni->WriteString(FilterSection(Number, ResourceID), kName, Text);
    save();
    return true;
}

// Section and count stay, so the number remains taken; the empty name is what makes ListFilters
// pass over it.
void TTaskFilterFile::DeleteFilter(int Number, const QString& ResourceID)
{
    FIni->WriteString(FilterSection(Number, ResourceID), kName, QString());
    save();
}

std::vector<TTaskFilterEntry> TTaskFilterFile::ListFilters(const QString& ResourceID)
{
    std::vector<TTaskFilterEntry> filters;
    if (ResourceID.isEmpty())
        return filters;
    // The cap bounds the loop when a file claims a huge count; 0 or a negative count lists
    // nothing.
    const int count = std::min(NumOfFilters(ResourceID), kMaxTaskFilterNumber);
    for (int n = 1; n <= count; ++n) {
        // An absent "Section" reads as 0 and is skipped as well.
        if (FilterKind(n, ResourceID) != 1)
            continue;
        const QString name = FilterName(n, ResourceID);
        if (!name.isEmpty())
            filters.push_back({n, name});
    }
    return filters;
}

void TTaskFilterFile::save() { FIni->UpdateFile(); }
