// The gauge's value rules and the arithmetic of its drawing.
#include "legacy/storage/gauge.h"

#include <cmath>
#include <cstdlib>

namespace ruv::legacy {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is held in 64 bits, since two ints multiplied can pass the 32-bit range before
    // the division brings the result down.
    const int64_t product = static_cast<int64_t>(a) * b;
    // Rounding works on magnitudes and the sign goes back on last, so halves move away from zero
    // on both sides: -1 x 1 / 2 gives (1 + 1) / 2 = 1, then -1.
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void TOTGauge::SetMin(int value)
{
    if (value == min_ || value >= max_)
        return;
    min_ = value;
    if (progress_ < min_)
        progress_ = min_;
}

void TOTGauge::SetMax(int value)
{
    if (value == max_ || value <= min_)
        return;
    max_ = value;
    if (progress_ > max_)
        progress_ = max_;
    // Progress is clamped first, so the new caption shows the clamped value. The flag is needed
    // because SetProgress would otherwise return on an equal value.
    if (autocaption_) {
        forceFlag_ = true;
        SetProgress(progress_);
    }
}

void TOTGauge::SetProgress(int value)
{
    // The flag is static, so the next SetProgress on whichever gauge uses it up. A forced value
    // also skips the range check and can lie outside Min..Max.
    if (!forceFlag_ && (value == progress_ || value > max_ || value < min_))
        return;
    progress_ = value;
    caption_ = std::to_string(value) + "/" + std::to_string(max_);
    forceFlag_ = false;
}

void TOTGauge::SetAutocaption(bool value)
{
    if (value == autocaption_)
        return;
    autocaption_ = value;
    if (value) {
        forceFlag_ = true;
        SetProgress(progress_);
    }
}

void TOTGauge::SetCaption(const std::string& text) { caption_ = text; }

void TOTGauge::SetBounds(int width, int height)
{
    width_ = width;
    height_ = height;
}

int TOTGauge::Percent() const
{
    // SetMin and SetMax both refuse a value that would make Min reach Max, so the divisor is not
    // zero.
    const double ratio = static_cast<double>(progress_ - min_) / (max_ - min_) * 100.0;
    return static_cast<int>(std::nearbyint(ratio));  // the default rounding mode: halves to even
}

int TOTGauge::FilledWidth() const { return (width_ - 3) * Percent() / 100; }

TGaugeColor TOTGauge::BandColor(int band) const
{
    TGaugeColor color = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c1 = static_cast<int>((color1_ >> shift) & 0xFF);
        const int c2 = static_cast<int>((color2_ >> shift) & 0xFF);
        // The difference may be negative: from 255 to 0 at band 128 it gives 255 - 128 = 127. Band
        // 255 lands exactly on Color2.
        const int channel = c1 + MulDiv(c2 - c1, band, 255);
        color |= static_cast<TGaugeColor>(channel & 0xFF) << shift;
    }
    return color;
}

int TOTGauge::BandTop(int band, int bitmapHeight) { return MulDiv(band, bitmapHeight, 256); }

}  // namespace ruv::legacy
