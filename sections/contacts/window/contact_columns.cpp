// The contacts list's columns (see contact_columns.h).
#include "sections/contacts/window/contact_columns.h"

#include "engine/collation/collation.h"
#include "foundation/utils/date_texts.h"
#include "sections/contacts/window/contact_node_data.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps a column number to everything the contacts list needs for it: heading data, cell text and
// sort comparison. Plain text columns go through textField, while the flag, date, due and age
// columns are handled by the switches in ContactCellText and CompareContactColumn.
// ComputeContactDates has to fill the derived date fields first, since those two only read them.
// The flag column writes the name it looked up back into the entry, so both take entries that are
// not const. A row's position here is its column number, so moving one means changing textField's
// cases and TContactColumn too.
constexpr TContactColumnInfo kColumns[kContactColumnCount] = {
    {"", 20, true, false, "Flag Marker"},
    {"File As", 150, true, false, ""},
    {"Company Name", 150, true, false, ""},
    {"Telephone number", 100, true, false, "PrimaryTelephoneNumber"},
    {"Web Page", 150, true, false, "PrimaryURL"},
    {"Mail Address", 150, true, false, "PrimaryMailAddress"},
    {"Full Name", 150, false, false, ""},
    {"Title", 50, false, false, ""},
    {"First Name", 50, false, false, ""},
    {"Initials", 50, false, false, ""},
    {"Last Name", 50, false, false, ""},
    {"Middle Name", 50, false, false, ""},
    {"Suffix", 50, false, false, ""},
    {"Network Address", 50, false, false, ""},
    {"Department", 50, false, false, ""},
    {"Office Location", 50, false, false, ""},
    {"Profession", 50, false, false, ""},
    {"NickName", 50, false, false, ""},
    {"Spouse", 50, false, false, ""},
    {"Manager's Name", 50, false, false, ""},
    {"Assistant's Name", 50, false, false, ""},
    {"Anniversary (This Year)", 50, true, true, ""},
    {"Anniversary Date", 50, false, true, ""},
    {"Anniversary Due", 50, true, true, ""},
    {"Birthday (This Year)", 50, true, true, ""},
    {"Age Today", 50, true, true, ""},
    {"Birth date", 50, false, true, ""},
    {"Birthday Due", 50, true, true, ""},
    {"Business Street", 50, true, false, ""},
    {"Business City", 50, true, false, ""},
    {"Business State", 50, true, false, ""},
    {"Business Postal Code", 50, true, false, ""},
    {"Business Country", 50, true, false, ""},
    {"Home Street", 50, false, false, ""},
    {"Home City", 50, false, false, ""},
    {"Home State", 50, false, false, ""},
    {"Home Postal Code", 50, false, false, ""},
    {"Home Country", 50, false, false, ""},
    {"Other Street", 50, false, false, ""},
    {"Other City", 50, false, false, ""},
    {"Other State", 50, false, false, ""},
    {"Other Postal Code", 50, false, false, ""},
    {"Other Country", 50, false, false, ""},
};

// Drops the time of day, so that differences between two results count calendar days and not
// started 24-hour spans.
int wholeDay(TDateTime Value) { return int(std::trunc(Value)); }

int yearOf(TDateTime Value)
{
    return DecodeDate(Value).year;
}

int compareNumbers(double A, double B) { return A < B ? -1 : (A > B ? 1 : 0); }

// Returns a pointer into Entry, valid only while the entry lives. Null means the column holds no
// plain text: 0, 21 to 27, or a number outside the table. That depends on Column alone, never on
// the entry's contents.
const QString* textField(const TContactNodeData& Entry, int Column)
{
    switch (Column) {
    case 1: return &Entry.DisplayName;
    case 2: return &Entry.CompanyName;
    case 3: return &Entry.PrimaryTelephoneNumber;
    case 4: return &Entry.PrimaryURL;
    case 5: return &Entry.PrimaryEmailAddress;
    case 6: return &Entry.FullName;
    case 7: return &Entry.Title;
    case 8: return &Entry.FirstName;
    case 9: return &Entry.Initials;
    case 10: return &Entry.LastName;
    case 11: return &Entry.MiddleName;
    case 12: return &Entry.Suffix;
    case 13: return &Entry.ComputerNetworkName;
    case 14: return &Entry.Department;
    case 15: return &Entry.OfficeLocation;
    case 16: return &Entry.Profession;
    case 17: return &Entry.NickName;
    case 18: return &Entry.Spouse;
    case 19: return &Entry.ManagerName;
    case 20: return &Entry.AssistantName;
    case 28: return &Entry.BusinessAddressStreet;
    case 29: return &Entry.BusinessAddressCity;
    case 30: return &Entry.BusinessAddressState;
    case 31: return &Entry.BusinessAddressPostalCode;
    case 32: return &Entry.BusinessAddressCountry;
    case 33: return &Entry.HomeAddressStreet;
    case 34: return &Entry.HomeAddressCity;
    case 35: return &Entry.HomeAddressState;
    case 36: return &Entry.HomeAddressPostalCode;
    case 37: return &Entry.HomeAddressCountry;
    case 38: return &Entry.OtherAddressStreet;
    case 39: return &Entry.OtherAddressCity;
    case 40: return &Entry.OtherAddressState;
    case 41: return &Entry.OtherAddressPostalCode;
    case 42: return &Entry.OtherAddressCountry;
    default: return nullptr;
    }
}

// The name is kept in the entry after the first lookup, so painting and sorting don't repeat it.
// Code that changes Flag1 must also empty FlagName, or the old name stays.
const QString& flagNameOf(TContactNodeData& Entry, const TContactFlagNameLookup& FlagName)
{
    // An empty std::function tests false, so a caller without a lookup gets the stored name,
    // possibly empty. An empty name from the lookup is not remembered as found and is asked for
    // again next time.
    if (Entry.FlagName.isEmpty() && FlagName)
        Entry.FlagName = FlagName(Entry.Flag1);
    return Entry.FlagName;
}

}  // namespace

const TContactColumnInfo& ContactColumnInfo(int Column)
{
    // Clamping keeps the index inside the table: -1 gives column 0 and 50 gives column 42.
    return kColumns[std::clamp(Column, 0, kContactColumnCount - 1)];
}

QString ContactDueText(int Days)
{
    if (Days == 0)
        return QStringLiteral("Due today.");
    if (Days == 1)
        return QStringLiteral("Due tomorrow.");
    if (Days >= 2)
        return QStringLiteral("Due in %1 days.").arg(Days);
    if (Days == -1)
        return QStringLiteral("Due yesterday.");
    // Only -2 and below get here, so negating gives a positive count: -10 becomes "Over by 10
    // days."
    return QStringLiteral("Over by %1 days.").arg(-Days);
}

// Both dates are moved into Today's year and never on to the next one. With Today 15 June 2026, a
// birthday on 16 June gives 1, and one on 1 January gives -165, shown as overdue.
void ComputeContactDates(TContactNodeData& Entry, TDateTime Today)
{
    const int year = yearOf(Today);
    const int today = wholeDay(Today);
    // A date of 1 or less counts as not set. Its derived fields are not written and keep what the
    // entry already held.
    if (Entry.Anniversary > 1) {
        Entry.AnniversaryThisYear = SetDateYear(year, Entry.Anniversary);
        Entry.AnniversaryDueDays = wholeDay(Entry.AnniversaryThisYear) - today;
    }
    if (Entry.Birthday > 1) {
        Entry.BirthdayThisYear = SetDateYear(year, Entry.Birthday);
        Entry.BirthdayDueDays = wholeDay(Entry.BirthdayThisYear) - today;
        // Uses the full birth date, not this year's, so the value is negative for a past birth and
        // lower the older the person is. It serves as the sort key of the age column.
        Entry.BirthdayOffsetDays = wholeDay(Entry.Birthday) - today;
    }
}

QString ContactCellText(TContactNodeData& Entry, int Column, const TContactFlagNameLookup& FlagName)
{
    if (const QString* text = textField(Entry, Column))
        return *text;
    // The same limit as in ComputeContactDates, so a derived field is shown only where that
    // function would have filled it. Unset dates give an empty cell instead of a text for day 0,
    // which would read "Due today."
    const bool anniversary = Entry.Anniversary > 1, birthday = Entry.Birthday > 1;
    switch (Column) {
    case ccFlag: return flagNameOf(Entry, FlagName);
    case ccAnniversaryThisYear: return anniversary ? DateTimeToDisplayText(Entry.AnniversaryThisYear) : QString();
    case ccAnniversaryDate: return anniversary ? DateTimeToDisplayText(Entry.Anniversary) : QString();
    case ccAnniversaryDue: return anniversary ? ContactDueText(Entry.AnniversaryDueDays) : QString();
    case ccBirthdayThisYear: return birthday ? DateTimeToDisplayText(Entry.BirthdayThisYear) : QString();
    // AgeText gets only the birth date, so the age does not depend on the Today given to
    // ComputeContactDates.
    case ccAgeToday: return birthday ? AgeText(Entry.Birthday) : QString();
    case ccBirthDate: return birthday ? DateTimeToDisplayText(Entry.Birthday) : QString();
    case ccBirthdayDue: return birthday ? ContactDueText(Entry.BirthdayDueDays) : QString();
    default: return QString();
    }
}

int CompareContactText(const QString& A, const QString& B)
{
    // Lengths are passed in UTF-16 code units, and the casts only change the pointer type, without
    // copying text.
    const int result = ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                                         reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
    // Reduces the result to its sign, so callers can rely on exactly -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CompareContactColumn(TContactNodeData& A, TContactNodeData& B, int Column, const TContactFlagNameLookup& FlagName)
{
    // B's pointer needs no check: for the same column textField returns null for both entries or
    // for neither.
    if (const QString* a = textField(A, Column))
        return CompareContactText(*a, *textField(B, Column));
    // Numbers are compared instead of the shown texts, where "Due in 10 days." would come before
    // "Due in 2 days." Unset dates are compared by their stored value, with no special place at
    // either end.
    switch (Column) {
    case ccFlag: return CompareContactText(flagNameOf(A, FlagName), flagNameOf(B, FlagName));
    case ccAnniversaryThisYear: return compareNumbers(A.AnniversaryThisYear, B.AnniversaryThisYear);
    case ccAnniversaryDate: return compareNumbers(A.Anniversary, B.Anniversary);
    case ccAnniversaryDue: return compareNumbers(A.AnniversaryDueDays, B.AnniversaryDueDays);
    case ccBirthdayThisYear: return compareNumbers(A.BirthdayThisYear, B.BirthdayThisYear);
    // Ascending order puts the oldest first, as their offsets are the most negative.
    case ccAgeToday: return compareNumbers(A.BirthdayOffsetDays, B.BirthdayOffsetDays);
    case ccBirthDate: return compareNumbers(A.Birthday, B.Birthday);
    case ccBirthdayDue: return compareNumbers(A.BirthdayDueDays, B.BirthdayDueDays);
    default: return 0;
    }
}
