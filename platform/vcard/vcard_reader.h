// The program's one reader of vCard text (versions 2.1, 3.0 and 4.0): the
// properties the contacts use, in Unicode. Folded lines are joined, groups
// ("item1.") dropped, quoted-printable (with its soft line breaks) and
// base64 values decoded, the CHARSET parameter honoured (otherwise UTF-8
// for 3.0 and 4.0 cards and for bytes that are valid UTF-8, else
// Windows-1252), and backslash escapes of structured and list values
// undone. Values lose NUL and the other control characters but tab, CR
// and LF.
//
// Properties the contacts do not read (PHOTO, LOGO, SOUND, KEY, X-...) are
// passed over as they are read, never joined in memory, and an embedded
// card (AGENT) is part of its outer card, no contact of its own. A card is
// bounded by what is kept of it: one above kMaxVCardBytes, with a logical
// line above kMaxVCardLineBytes or with more than kMaxVCardProperties
// properties is refused whole, never read in part. A card without its END
// line, or a line without a value, is skipped; nothing else is judged.
//
// The contacts' file import and the wizard's vCard import turn every card
// of a file into Contacts rows (ReadVCards); the contact editor fills
// itself from one card (ReadVCard).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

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
    int SkippedCards = 0;  // begun but never ended, or beyond the bounds
    int SkippedLines = 0;  // inside a card but no property
};

inline constexpr qsizetype kMaxVCardBytes = 1024 * 1024;
inline constexpr qsizetype kMaxVCardLineBytes = 64 * 1024;
inline constexpr int kMaxVCardProperties = 10000;

// Every card of Bytes, in file order.
TVCardFile ReadVCards(const QByteArray& Bytes);
// Every card of Source read one at a time and handed to Each in file order
// (false from Each stops the reading); memory stays within one card's
// bounds whatever the file's size. The result counts the skipped cards and
// lines; its Cards stay empty.
TVCardFile ReadVCardsFrom(QIODevice& Source, const std::function<bool(TVCard&&)>& Each);

// The first complete card of Bytes into Card. False, with Card untouched and
// Error saying why, when Bytes holds no complete card or the card is beyond
// the bounds.
bool ReadVCard(const QByteArray& Bytes, TVCard& Card, QString& Error);

// The telephone label of a number by its type words, each adding its word
// in a fixed order ("Home ", "VoiceMessaging ", "Work ", "Preferred ",
// "Voice ", "Fax ", "Mobile ", "Video ", "BBS ", "Modem ", "Car ", "ISDN ",
// "PCS ", "Pager "), "Telephone " for none of them, then "Number": "Work
// Voice Number", "Telephone Number".
QString VCardTelephoneLabel(const QStringList& Types);
