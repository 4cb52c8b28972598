// The program's one reader of vCard text (versions 2.1, 3.0 and 4.0): every
// card of a file with the properties the contacts use, in Unicode. Folded
// lines are joined, quoted-printable and base64 values decoded, the CHARSET
// parameter honoured (otherwise UTF-8 when the bytes are valid UTF-8, else
// Windows-1252), and backslash escapes of structured and list values undone.
// A card without its END line, or a line without a value, is skipped and
// counted; nothing else is judged.
//
// The contacts' file import and the wizard's vCard import turn cards into
// Contacts rows; the contact editor fills itself from one card.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct TVCardTelephone {
    QString Number;
    QStringList Types;  // upper case: HOME, WORK, VOICE, CELL, PREF, ...
};

struct TVCardAddress {
    QString PostOfficeBox, Extended, Street, Locality, Region, PostalCode, Country;
    QStringList Types;
};

struct TVCard {
    QString Version;
    // N: family name; given name; additional names; prefixes; suffixes.
    QString FamilyName, GivenName;
    QStringList AdditionalNames;
    QString Prefix, Suffix;
    QString FormattedName;  // FN
    QString SortString;     // SORT-STRING (3.0), or the SORT-AS parameter of N (4.0)
    QStringList NickNames;
    QString Organization;   // the first part of ORG
    QString Title, Role;
    QStringList Notes;      // each NOTE, line breaks as CR LF
    std::vector<TVCardAddress> Addresses;
    std::vector<TVCardTelephone> Telephones;
    QStringList Emails;
    QStringList Urls;
    // The BDAY date as a day count from 30 December 1899; 0 when the card
    // has none or it gives no full date.
    double Birthday = 0;
};

struct TVCardFile {
    std::vector<TVCard> Cards;
    int SkippedCards = 0;  // begun but never ended, or nested in another card
    int SkippedLines = 0;  // inside a card but no property
};

// Every card of Bytes, in file order.
TVCardFile ReadVCards(const QByteArray& Bytes);
