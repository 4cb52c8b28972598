// The files of the Defaults folder (see default_files.h).
#include "app/settings/default_files.h"

#include <algorithm>
#include <iterator>

namespace {

// Maps an integer tag to a file and, for a list file, to its built-in first content. The table
// holds each file's names and whether its list is sorted, while the switch in DefaultsListEntries
// holds the entries under the same tags, so a new list needs both a row and a case.
// DefaultsListToWrite joins the two: it takes the entries, looks up the row and sorts if the row
// says so. Nothing here touches the disk.
const TDefaultsFile kFiles[] = {
    {0, "New Message Rich Text Template", "NewMailTemplateRich.ztn", "defaults.nmtr", false},
    {1, "New Message Plain Text Template", "NewMailTemplateText.txt", "defaults.nmtt", false},
    {2, "Reply to Rich Text Template", "MailReplyHeaderRich.ztn", "defaults.mrhr", false},
    {3, "Reply to Plain Text Template", "MailReplyHeaderText.txt", "defaults.mrht", false},
    {4, "Custom Field Labels", "Contacts Custom Fields.txt", nullptr, true},
    {5, "Email Address Labels", "Contacts Email Address Labels.txt", nullptr, true},
    {6, "URL Address Labels", "Contacts URL Address Labels.txt", nullptr, true},
    {7, "Telephone Labels", "Contacts Telephone Labels.txt", nullptr, true},
    {8, "Name Prefix List", "Contacts Name Prefix List.txt", nullptr, true},
    {9, "Name Suffix List", "Contacts Name Suffix List.txt", nullptr, true},
    {10, "FileAs Formats", "Contacts FileAs Formats.txt", nullptr, true},
    {11, "Forward to Plain Text Template", "MailForwardHeaderText.txt", "defaults.mfht", false},
    {12, "Forward to RichText Template", "MailForwardHeaderRich.ztn", "defaults.mfhr", false},
    {13, "Date Stamp Formats", "DateStampFormats.txt", nullptr, false},
    {14, "Time Stamp Formats", "TimeStampFormats.txt", nullptr, false},
};

// Reads each literal as Latin-1, one character per byte, so entries must be plain ASCII or Latin-1
// bytes: a UTF-8 é (C3 A9) would come out as two characters.
QStringList toList(std::initializer_list<const char*> Entries)
{
    QStringList list;
    for (const char* entry : Entries)
        list << QString::fromLatin1(entry);
    return list;
}

} // namespace

const TDefaultsFile* DefaultsFileOfTag(int Tag)
{
    // Compares the Tag field, not the position, so rows can be reordered freely. The result points
    // into the static table: it stays valid while the program runs and must not be deleted.
    const auto* found = std::find_if(std::begin(kFiles), std::end(kFiles),
                                     [Tag](const TDefaultsFile& File) { return File.Tag == Tag; });
    return found == std::end(kFiles) ? nullptr : found;
}

// Each rich text template comes before its plain text partner, which is why 12 stands before 11.
QList<int> MailerDefaultsTags() { return {0, 1, 2, 3, 12, 11}; }
QList<int> ContactDefaultsTags() { return {4, 5, 6, 7, 8, 9, 10}; }
QList<int> NoteEditorDefaultsTags() { return {13, 14}; }

QStringList DefaultsListEntries(int Tag)
{
    switch (Tag) {
    case 4: return toList({"Height", "Weight", "Eye Color", "Hair Color", "Experience", "Disposition", "Qualification"});
    case 5: return toList({"Business", "Home", "Private", "Other"});
    case 6: return toList({"Business", "Private", "Other"});
    case 7:
        return toList({"Business", "Business Fax", "Home", "Home Fax", "Private", "Business Mobile", "Private Mobile"});
    case 8:
        return toList({"Mr.", "Mrs.", "Miss", "Ms.", "Prof.", "Madam", "Madams", "Messrs.", "Mmes.", "Sir", "Sirs",
                       "Lord", "Lady", "Prince", "Princess", "King", "Queen", "Baron", "Baroness", "Duke", "Duchess",
                       "Dr."});
    case 9: return toList({"I", "II", "III", "IV", "Jr.", "Sr.", "Esq.", "PHD"});
    case 10:
        return toList({"LastName, FirstName MiddleName", "FirstName MiddleName", "FirstName", "LastName",
                       "FirstName MiddleName LastName", "CompanyName", "FirstName MiddleName LastName (CompanyName)",
                       "CompanyName (FirstName MiddleName LastName)", "CompanyName (LastName)",
                       "CompanyName (FirstName)"});
    case 13:
        return toList({"dddddd", "ddddd", "dddd", "dd/mm/yy", "mm/dd/yy", "yy/mm/dd", "d mmm yy", "yy mmm d",
                       "mmm d yy", "ddd d mmm yy", "dddd d mmm yy"});
    case 14: return toList({"hh:nn", "h:nn am/pm", "h:nn a/p", "hh:nn:ss", "h:nn:ss AM/PM", "h:nn:ss am/pm"});
    // The template tags 0 to 3, 11 and 12 end here too, since they have no built-in entries.
    default: return {};
    }
}

QStringList DefaultsListToWrite(int Tag)
{
    QStringList list = DefaultsListEntries(Tag);
    const TDefaultsFile* file = DefaultsFileOfTag(Tag);
    // An unknown tag has no row, hence the null test. Tag 5 comes out as Business, Home, Other,
    // Private; tags 13 and 14 keep the order of the switch.
    if (file && file->SortedList)
        std::sort(list.begin(), list.end(),
                  [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return list;
}
