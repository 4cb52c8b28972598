// The item-section list entries' shared texts and cards (see item_entry_texts.h).
#include "sections/finance/frame/item_entry_texts.h"

#include "engine/collation/collation.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "sections/finance/frame/rating_bands.h"

#include <QImage>

#include <cmath>

// Formats dates for the item list, compares texts for sorting, and fills the grid's cards with
// colours, lines and a picture. A window makes a card with AddItemCard, which colours it through
// ColorItemCard, then adds lines and perhaps a picture. Colours come from the item, the rating
// bands or the current theme, and are fixed in the card when it is made, so a later theme change
// does not reach them by itself.
QString ItemDateText(double Value) { return Value > 1 ? DateTimeToDisplayText(Value) : QString(); }

QString ItemExpiryText(double ExpiryDate, TDateTime Today)
{
    if (ExpiryDate <= 1)
        return {};
    // Both sides are floored before subtracting, so calendar days count and not elapsed hours:
    // 45001.1 against 45000.9 is 1, "Due tomorrow", though only 0.2 of a day apart.
    const int days = int(std::floor(ExpiryDate)) - int(std::floor(Today));
    QString remark;
    switch (days) {
    case 0: remark = QStringLiteral(" - Due today."); break;
    case 1: remark = QStringLiteral(" - Due tomorrow."); break;
    case -1: remark = QStringLiteral(" - Due yesterday."); break;
    default:
        // Only values beyond one day either way get here, so the plural "days" fits; -days turns
        // -3 into "Overdue by 3 days".
        remark = days > 0 ? QStringLiteral(" - Due in %1 days.").arg(days)
                          : QStringLiteral(" - Overdue by %1 days.").arg(-days);
    }
    return DateTimeToDisplayText(ExpiryDate) + remark;
}

int CompareItemText(const QString& A, const QString& B)
{
    // Lengths are passed along with the pointers, and the pointers are used only during the call,
    // while A and B still hold the text.
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
}

void ColorItemCard(TcgCellObject& Card, int ItemColor, int Rating, bool RatingColors, const TAppOptions* Options)
{
    // An item's own colour wins: the early return means its rating no longer affects the frame.
    if (IsItemColor(ItemColor)) {
        const TColor color = TColor(uint32_t(ItemColor));
        const TColor32 dark = TcgGridModel::PaletteColor(ShiftColor(color, -32));
        Card.HeaderColor = dark;
        Card.BorderColor = dark;
        Card.BodyColor = TcgGridModel::PaletteColor(color);
        return;
    }
    Card.HeaderColor = TcgGridModel::PaletteColor(ThemePalette.BtnFace);
    Card.BodyColor = TcgGridModel::PaletteColor(ThemePalette.Window);
    // The band colours are read from Options, so without it the frame falls back to the theme's
    // shadow colour even with RatingColors on.
    Card.BorderColor = RatingColors && Options ? TcgGridModel::PaletteColor(RatingBandColor(*Options, Rating))
                                               : TcgGridModel::PaletteColor(ThemePalette.BtnShadow);
}

bool SetItemCardPicture(TcgCellObject& Card, const QByteArray& Thumbnail)
{
    QImage picture;
    // The two leading JPEG bytes are tested first, so other data is turned away without a decode.
    // On false the card has not been touched.
    if (!Thumbnail.startsWith("\xFF\xD8") || !picture.loadFromData(Thumbnail, "JPEG"))
        return false;
    Card.Picture = picture.convertToFormat(QImage::Format_ARGB32);
    Card.ShowPicture = true;
    Card.PicturePosition = 0;
    return true;
}

TcgCellObject* AddItemCard(TcgGridModel& Grid, int Id, const QString& Caption, int FlagImage, int ItemColor,
                           int Rating, const TItemCardOptions& Options)
{
    TcgCellObject* card = Grid.AddCell(-1, -1);
    card->Number = Id;
    card->ID = QString::number(Id);
    card->Caption = Caption;
    card->Height = 200;
    card->Width = Grid.DefCellWidth;
    card->BorderWidth = 1;
    card->ShowShadow = false;
    card->LineImages = Options.LineImages;
    card->HeaderImages = Options.FlagImages;
    card->HeaderImageIndex = FlagImage;
    ColorItemCard(*card, ItemColor, Rating, Options.RatingColors, Options.Options);
    return card;
}

void AddItemCardLine(TcgCellObject& Card, int Key, const char* Name, const QString& Text, bool Link, int Image,
                     const TItemCardOptions& Options)
{
    // A null line means the key is already on the card; the earlier line is kept as it was.
    TcgCellData* line = Card.AddCellData(Key);
    if (!line)
        return;
    line->Kind = Link ? 1 : 0;
    line->Name = QString::fromLatin1(Name);
    line->Text = Text;
    line->TextColor = TcgGridModel::PaletteColor(Link ? ThemePalette.Hyperlink : ThemePalette.WindowText);
    // A text line gets no picture list, though its ImageIndex is still set.
    line->Images = Link ? Options.LineImages : nullptr;
    line->ImageIndex = Image;
}
