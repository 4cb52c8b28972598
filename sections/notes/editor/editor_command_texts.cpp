// The editor's insert rules (see editor_command_texts.h).
#include "sections/notes/editor/editor_command_texts.h"

#include "base/datetime/datetime_format.h"
#include "foundation/folders/folders.h"

// Turns palette positions, format choices and names into the text or file name an insert command
// needs. Apart from the stamp choice, which is one shared object handed out by reference, the
// functions work from their arguments or fixed lists. The combined stamp is built from two single
// stamps, and an index outside its list comes back as an empty optional.
TStampChoice& StampChoice()
{
    static TStampChoice choice;
    return choice;
}

std::optional<QString> StampText(const QStringList& Formats, int Index, TDateTime When)
{
    // Also covers an empty list, where index 0 is already out of range.
    if (Index < 0 || Index >= Formats.size())
        return std::nullopt;
    return QString::fromStdString(FormatDateTime(Formats[Index].toStdString(), When));
}

std::optional<QString> DateAndTimeText(const QStringList& DateFormats, const QStringList& TimeFormats,
                                       const TStampChoice& Choice, TDateTime When)
{
    const std::optional<QString> date = StampText(DateFormats, Choice.DateIndex, When);
    const std::optional<QString> time = StampText(TimeFormats, Choice.TimeIndex, When);
    // One bad index drops the whole stamp: with three date formats, DateIndex 3 gives nothing even
    // if the time is valid.
    if (!date || !time)
        return std::nullopt;
    return *date + QLatin1Char(' ') + *time;
}

const QStringList& FieldMarkerNames()
{
    static const QStringList names{
        "FileAs", "FullName", "Title", "FirstName", "Initials", "LastName", "MiddleName", "Suffix", "JobTitle",
        "CompanyName", "Profession", "Department", "ComputerNetworkName", "NickName", "PrimaryTelephoneNumber",
        "PrimaryEmailAddress", "PrimaryURL", "Anniversary", "Birthday", "ManagerName", "AssistantName",
        "BusinessAddressStreet", "BusinessAddressCity", "BusinessAddressState", "BusinessAddressPostalCode",
        "BusinessAddressCountry", "HomeAddressStreet", "HomeAddressCity", "HomeAddressState",
        "HomeAddressPostalCode", "HomeAddressCountry", "OtherAddressStreet", "OtherAddressCity",
        "OtherAddressState", "OtherAddressPostalCode", "OtherAddressCountry"};
    return names;
}

QString FieldMarkerText(const QString& Name)
{
    return QLatin1Char('{') + Name + QLatin1Char('}');
}

QString SmileyFile(int Index)
{
    // The number is padded to three digits, so index 0 gives Image_001.png and index 59, the
    // palette's last cell, Image_060.png. The index is not range checked here.
    return ProgramFile(QStringLiteral("System/Smilies/Image_%1.png").arg(Index + 1, 3, 10, QLatin1Char('0')));
}

QString TemplateUnreadableMessage()
{
    return QStringLiteral("Unable to load and insert this file.");
}

QString TemplateGoneMessage(const QString& FileName)
{
    return FileName + QStringLiteral("\r\n\r\nUnable to load and insert this template. The file not longer exists.");
}
