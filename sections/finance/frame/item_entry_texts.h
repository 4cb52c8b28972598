// What the item-section windows' list entries share: the date texts of the
// list, the expiry column's remark counted in whole days, the order of texts
// (through the collation service, case ignored) and of values, a blob
// column's bytes, and a card's colours and picture.
#pragma once

#include "base/datetime/datetime.h"
#include "base/dataset/streams.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

class TcgCellObject;
class TcgGridModel;
class TVelmPngImageList;
struct TAppOptions;

// Empty for a value of 1 or less, else DateTimeToDisplayText.
QString ItemDateText(double Value);
// The date, then the remark counted in whole days from Today (" - Due
// today.", " - Due tomorrow.", " - Due in 3 days.", " - Due yesterday.",
// " - Overdue by 3 days."); empty for no date.
QString ItemExpiryText(double ExpiryDate, TDateTime Today);

// Negative, 0 or positive as A sorts before, with or after B (case ignored).
int CompareItemText(const QString& A, const QString& B);
template <class T>
int CompareItemValues(T A, T B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

// The bytes of blob column Name of the current row of Rows (a query or a
// table); empty when there are none.
template <class TRows>
QByteArray ItemBlobBytes(const TRows& Rows, const std::string& Name)
{
    std::unique_ptr<TStream> stream = Rows.CreateBlobStream(Name, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), Qt::Uninitialized);
    stream->Seek(0, TSeekOrigin::soBeginning);
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

// A card's colours: an item colour (IsItemColor) gives header and frame
// that colour darkened by 32 and the body the colour; otherwise the
// palette's face and window colours with the frame in the border colour, or
// in Rating's band colour while RatingColors is on.
void ColorItemCard(TcgCellObject& Card, int ItemColor, int Rating, bool RatingColors, const TAppOptions* Options);
// Thumbnail (a JPEG file that decodes) as the card's picture; anything else
// leaves the card without one. True when the card shows it.
bool SetItemCardPicture(TcgCellObject& Card, const QByteArray& Thumbnail);

// How a window makes its cards.
struct TItemCardOptions {
    bool ShowThumbnail = false;
    bool RatingColors = false;             // the frame in the rating band's colour
    const TAppOptions* Options = nullptr;  // the band colours
    TVelmPngImageList* LineImages = nullptr;
    TVelmPngImageList* FlagImages = nullptr;
};
// A new card of Grid for item Id: the id and Caption as its title, 200
// high with a one-pixel frame and no shadow, the flag's picture in its
// header, coloured by ColorItemCard.
TcgCellObject* AddItemCard(TcgGridModel& Grid, int Id, const QString& Caption, int FlagImage, int ItemColor,
                           int Rating, const TItemCardOptions& Options);
// A line of Card under Key (nothing when the key is on the card already):
// a text line in the palette's text colour, or a link line in the link
// colour with picture Image of the options' line pictures.
void AddItemCardLine(TcgCellObject& Card, int Key, const char* Name, const QString& Text, bool Link, int Image,
                     const TItemCardOptions& Options);
