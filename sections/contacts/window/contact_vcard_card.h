// Contacts as vCards, both ways, without a screen: the card lines the
// contacts window writes for a contact ("Export Contact to vCard file..."),
// and the Contacts row a card read from a file becomes ("Import from
// File...", and the import/export wizard's vCard import, which shares it).
// The bytes of a card come from platform/vcard (writer and reader).
#pragma once

#include "base/datetime/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

class Tdm;
class TVelmDB;
class TVelmDBTable;
struct TContactNodeData;
struct TVCard;

// ---- Writing.

// The values of Contacts' current row that its card uses (names, full
// name, nickname, company, job title, primary telephone and mail, business
// address, profession, birthday) laid into an entry; the rest stays empty.
TContactNodeData ContactCardValues(const TVelmDBTable& Contacts);

// The card of Contact as vCard 2.1, in this order: BEGIN, VERSION, N, FN,
// NICKNAME, ORG, TITLE, TEL;WORK;VOICE, ADR;WORK (post office box and
// extended part empty), ROLE, BDAY ("yyyymmdd", only for a Birthday above
// 1), EMAIL;PREF;INTERNET, END, then an empty line. An empty value still
// gives its line.
QByteArray ContactVCard(const TContactNodeData& Contact);

// ---- Reading.

// The Contacts columns a card fills, in the order they are written.
struct TContactCardRow {
    std::vector<std::pair<std::string, QString>> Texts;
    TDateTime Birthday = 0;  // the card's when above 1, else 0
};

// The row of Card: FileAs (below), FullName, the name parts (several
// additional names joined by one blank), JobTitle, CompanyName, Profession,
// Body (the notes, one a line), NickName (several joined by one blank), the
// first three addresses to the business, home and mailing columns, the
// telephones labelled by their kinds, the mail addresses "Email " n and the
// URLs "URL " n (n counting every entry from 1; an entry without a value
// adds no line, the first with one is the primary), ExtraFields empty.
// FileAs is the card's sort string; without one the family name, a blank
// and the given name, trimmed; when that is empty the organisation, else
// the formatted name.
TContactCardRow ContactRowFromVCard(const TVCard& Card);

// Appends Row to Contacts as a new contact of Folder (CreationTime and
// LastModificationTime Now, a new EntryID) and posts it. A failed post is
// cancelled, leaving the table browsing, and False comes back with Error
// saying why (the engine's message, or the server's from Database).
// REQUIRES: Contacts is open on Database.
bool PostContactCardRow(TVelmDB& Database, TVelmDBTable& Contacts, const TContactCardRow& Row, int Folder,
                        QString& Error);

// Starts the transaction of Module's database that a file's cards are
// added in. False, with Error saying why, when it could not be started:
// nothing may then be written.
bool StartContactCardTransaction(Tdm& Module, QString& Error);

// The sentence saying how many cards of a file were skipped and why: "1
// card could not be read and was skipped: it is unfinished or too large."
QString SkippedVCardsText(int Skipped);
