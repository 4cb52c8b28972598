// Rating bands and item colours (see rating_bands.h).
#include "sections/finance/frame/rating_bands.h"

#include "app/settings/app_options.h"

#include <algorithm>

// Turns a rating into its colour band, the band's colour and the rectangle of its bar, with no
// state of its own.
int RatingBand(int Rating)
{
    if (Rating < 0 || Rating > 100)
        return -1;
    // 100 / 10 gives 10, which the cap puts into band 9 with 90 to 99.
    return std::min(Rating / 10, 9);
}

TColor RatingBandColor(const TAppOptions& Options, int Rating)
{
    const int band = RatingBand(Rating);
    return TColor(uint32_t(band < 0 ? Options.ListRatingTextColorDef : Options.ListRatingTextColor[size_t(band)]));
}

// Clamping first means the unrated default colour is not reached here.
TColor RatingItemColor(const TAppOptions& Options, int Value) { return RatingBandColor(Options, std::clamp(Value, 0, 100)); }

QRect RatingBarRect(const QRect& Cell, int Rating)
{
    if (Rating < 0)
        return {};
    const int width = int(double(std::min(Rating, 100)) / 100.0 * Cell.width());
    if (width < kMinRatingBarWidth)
        return {};
    // The inset comes after the width test, so a 12-pixel share is drawn 8 wide.
    return QRect(Cell.left(), Cell.top(), width, Cell.height()).adjusted(2, 2, -2, -2);
}
