// TContactNodeData: one entry of the contacts window's list, made for each
// loaded Contacts row. The list model owns the entries; each refers to its
// card in the window's card grid (the grid owns the card). The load fills
// the columns the list and the cards show; the columns it leaves empty
// (Companies, the mailing address, the multi-value texts, Body...) are read
// only by the commands that need the whole row.
#pragma once

#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"

#include <QString>

class TcgCellObject;

struct TContactNodeData {
    // The flag marker's display name, looked up on first display and kept;
    // emptied when the entry's flag changes.
    QString FlagName;
    TcgCellObject* Card = nullptr;  // not owned
    int FlagImageIndex = -1;
    int Id = 0;
    QString FileAs;
    int Flag1 = 0;
    int Folder = 0;
    QString EntryID;
    // FileAs again: the column, the card's caption and sorting use this copy.
    QString DisplayName;
    QString FullName, Title, FirstName, Initials, LastName, MiddleName, Suffix, JobTitle, CompanyName;
    QString Companies;
    TDateTime CreationTime = 0, LastModificationTime = 0;
    QString Mileage, Account;
    TDateTime Anniversary = 0;  // 0 when none or unreadable
    QString AssistantName;
    TDateTime Birthday = 0;  // 0 when none or unreadable
    QString PrimaryTelephoneNumber, TelephoneNumbers, PrimaryEmailAddress, EmailAddresses, PrimaryURL, URLs,
        ExtraFields, Body;
    QString BusinessAddressCity, BusinessAddressCountry, BusinessAddressPostalCode, BusinessAddressState,
        BusinessAddressStreet;
    QString Children, ComputerNetworkName, CustomerID, Department, Hobby;
    QString HomeAddressCity, HomeAddressCountry, HomeAddressPostalCode, HomeAddressState, HomeAddressStreet;
    QString MailingAddressCity, MailingAddressCountry, MailingAddressPostalCode, MailingAddressState,
        MailingAddressStreet;
    QString ManagerName, NetMeetingAlias, NetMeetingServer, NickName, OfficeLocation, OrganizationalIDNumber;
    QString OtherAddressCity, OtherAddressCountry, OtherAddressPostalCode, OtherAddressState, OtherAddressStreet;
    QString Profession, ReferredBy, Spouse;
    // Contacts.flag5; 0 and clNone both mean "no card colour".
    TColor CardColor = clNone;
    // The dates moved into this year and their distance from today in
    // whole days; set only when the date is above 1.
    TDateTime AnniversaryThisYear = 0;
    int AnniversaryDueDays = 0;
    TDateTime BirthdayThisYear = 0;
    int BirthdayDueDays = 0;
    // The birth date's distance from today (negative for a past date): the
    // "Age Today" column sorts by it.
    int BirthdayOffsetDays = 0;

    bool HasCardColor() const { return CardColor != 0 && CardColor != clNone; }
};
