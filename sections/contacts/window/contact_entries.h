// Loading the contacts window's entries and building their business cards,
// without a screen: one entry per row of the list statement (the columns the
// list and the cards show, the dates moved into this year), the ContactImage
// bytes of each row when the cards show pictures, and the card of an entry
// in a card grid with its eight kinds of line, its colours and its picture.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/contacts/window/contact_node_data.h"

#include <QByteArray>

#include <memory>
#include <vector>

class TcgCellObject;
class TcgGridModel;
class TVelmDBQuery;
class TVelmDBTable;
class TVelmPngImageList;
struct TItemListStatement;
using TContactListStatement = TItemListStatement;

// The entry of the query's current row, its dates computed for Today. A
// date that cannot be read counts as none (0).
TContactNodeData ReadContactEntry(const TVelmDBQuery& Query, TDateTime Today);
// The same of a table's current record (every column the list reads must
// exist).
TContactNodeData ReadContactEntry(const TVelmDBTable& Table, TDateTime Today);

struct TContactListRead {
    std::vector<std::unique_ptr<TContactNodeData>> Entries;
    // Each entry's ContactImage bytes (same order), only when asked for.
    std::vector<QByteArray> Pictures;
    // The milliseconds the query took to open.
    qint64 OpenMs = 0;
};

// Runs the statement and reads every row in its order. The engine's and
// the server's errors reach the caller. InPlace (the local engine): the
// rows are read where they are stored, without the ORDER BY, and put in
// its order here (StoredNameOrder): the engine would first copy and sort
// every row, since its case-insensitive FileAs index does not give the
// order of ORDER BY FileAs.
TContactListRead ReadContactList(TVelmDBQuery& Query, const TContactListStatement& Statement, TDateTime Today,
                                 bool ReadPictures, bool InPlace = false);

// What the cards show.
struct TContactCardOptions {
    bool BusinessAddress = true;
    bool HomeAddress = false;
    bool OtherAddress = false;
    TVelmPngImageList* LineImages = nullptr;    // ImageListSmall
    TVelmPngImageList* HeaderImages = nullptr;  // ImageListFlagMarkers
};

// The pictures of the card lines in ImageListSmall.
inline constexpr int kCardAddressImage = 180;
inline constexpr int kCardURLImage = 181;
inline constexpr int kCardMailImage = 182;
inline constexpr int kCardTelephoneImage = 179;

// The address lines' text: the non-empty parts, each followed by CR LF.
QString ContactAddressText(const QString& Street, const QString& City, const QString& State,
                           const QString& PostalCode, const QString& Country);

// A card's colours for a card colour: header and frame the colour darkened
// by 32 and the body the colour; 0 and clNone give the colours of a card
// without colour (face, window, shadow).
void ColourContactCard(TcgCellObject& Card, TColor CardColor);

// Appends Entry's card to Grid (width DefCellWidth; placed and measured by
// the next ArrangeCells) and sets Entry.Card. The header picture is
// Entry.FlagImageIndex. Picture bytes that do not read as a picture leave
// the card without one; empty bytes show none.
TcgCellObject* AddContactCard(TcgGridModel& Grid, TContactNodeData& Entry, const TContactCardOptions& Options,
                              const QByteArray& Picture = {});
