// TContactRecord: the values of one Contacts row the contact editor reads
// and writes, and the mapping between the record and the row. Columns the
// editor does not know (Initials, Companies, the mailing address, flag2 to
// flag4, ...) are never touched, so a new row keeps their defaults and an
// existing one its values.
//
// The record's texts are cut to their columns' widths before they are
// written (CutToColumns), so a save never fails on a text that is too long.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/contacts/editor/contact_multi_value.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TVelmDBTable;

// The "no colour" value of a card colour (flag5).
inline constexpr int32_t kContactNoColor = 536870911;

struct TContactAddress {
    QString Street, City, State, PostalCode, Country;
};

struct TContactRecord {
    int32_t Id = -1;
    int32_t Folder = 0;
    QString FileAs, FullName;
    QString Title, FirstName, MiddleName, LastName, Suffix;
    QString JobTitle, CompanyName, ComputerNetworkName;
    QString Department, OfficeLocation, Profession, NickName, Spouse, ManagerName, AssistantName;
    TDateTime Birthday = 0;
    TDateTime Anniversary = 0;
    // 0 business, 1 home, 2 other.
    std::array<TContactAddress, 3> Addresses;
    QString PrimaryEmailAddress, PrimaryURL, PrimaryTelephoneNumber;
    TContactListRows TelephoneNumbers, EmailAddresses, URLs, ExtraFields;
    // The comments as the stored XML text (ASCII).
    QString Body;
    int32_t FlagMarkerId = 0;
    int32_t CardColor = kContactNoColor;
    // ContactImage: the picture as a complete BMP file; empty for none.
    QByteArray ContactImage;
};

// One text column of the mapping: its name, its width in characters and
// the record's member.
struct TContactTextColumn {
    const char* Name;
    int Width;
    QString TContactRecord::*Member;
};
// Every plain text column the editor maps, the addresses included.
const std::vector<TContactTextColumn>& ContactTextColumns();
// The address columns' prefixes, by address page.
inline constexpr std::array<const char*, 3> kContactAddressPrefixes = {"BusinessAddress", "HomeAddress",
                                                                       "OtherAddress"};

// Every text of Record cut to its column's width.
void CutToColumns(TContactRecord& Record);

// Reads the current row of Table into Record (dates of 1 or less read as 0,
// a card colour of 0 as no colour, an empty multi-value column as no rows).
void ReadContactRecord(const TVelmDBTable& Table, TContactRecord& Record);
// Writes Record into the current row of Table, which is in insert or edit
// state, in the editor's order: Folder and LastModificationTime, the dates
// (0 for no date), the addresses, the primary values, flag5 and flag1 (0
// below 1), the four lists, Body, ContactImage (0 bytes for no picture),
// FileAs and the names and plain texts,
// then LastModificationTime := Now and LastIndexTime := 0. A new row
// (IsNew) also gets EntryID := a new GUID and CreationTime := Now. The
// texts are written as Record holds them: cut them first.
void WriteContactRecord(TVelmDBTable& Table, const TContactRecord& Record, bool IsNew, TDateTime Now);
