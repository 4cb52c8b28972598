// TOTGauge: the value rules of the gradient gauge that shows progress while
// a table's indexes are rebuilt. This plain class holds Min, Max, Progress,
// the caption and the colours, and computes what the window draws: the
// percentage, the filled width and the colours of the 256 gradient bands.
// The window that draws it comes with the index rebuild.
#pragma once

#include <cstdint>
#include <string>

namespace ruv::legacy {

// A colour as red, green and blue bytes in the low 24 bits (0x00BBGGRR, the
// Windows layout the stored colours use).
using TGaugeColor = uint32_t;
constexpr TGaugeColor kGaugeWhite = 0x00FFFFFF;
constexpr TGaugeColor kGaugeYellow = 0x0000FFFF;
constexpr TGaugeColor kGaugeBlue = 0x00FF0000;

class TOTGauge {
public:
    // Defaults: Min 1, Max 100, Progress 1, Color1 white, Color2 yellow,
    // Backcolor white, Caption "OTGauge", Autocaption off, 200 x 40.
    TOTGauge() = default;

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Progress() const { return progress_; }
    bool Autocaption() const { return autocaption_; }
    const std::string& Caption() const { return caption_; }
    TGaugeColor Color1() const { return color1_; }
    TGaugeColor Color2() const { return color2_; }
    TGaugeColor Backcolor() const { return backcolor_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Ignored when equal to Min or not below Max; raises Progress to it.
    void SetMin(int value);
    // Ignored when equal to Max or not above Min; lowers Progress to it; with
    // Autocaption re-applies Progress (so the caption shows the new Max).
    void SetMax(int value);
    // Unless forced, ignored when equal to Progress, above Max or below Min.
    // Stores it, sets Caption to "Progress/Max" and clears the force flag.
    void SetProgress(int value);
    // When switched on, re-applies Progress with the force flag set.
    void SetAutocaption(bool value);
    void SetCaption(const std::string& text);
    void SetColor1(TGaugeColor color) { color1_ = color; }
    void SetColor2(TGaugeColor color) { color2_ = color; }
    void SetBackcolor(TGaugeColor color) { backcolor_ = color; }
    void SetBounds(int width, int height);

    // The process-wide flag that makes the next SetProgress take effect even
    // when it would be ignored.
    static void ForceNextProgress() { forceFlag_ = true; }

    // (Progress - Min) / (Max - Min) x 100, rounded half to even.
    int Percent() const;
    // Width of the gradient part: (Width - 3) x Percent div 100.
    int FilledWidth() const;
    // The colour of gradient band 0..255: each channel of Color1 moved
    // towards Color2 by band/255, rounded as a multiply-divide does.
    TGaugeColor BandColor(int band) const;
    // First row of band 0..256 in a gradient bitmap of the given height
    // (band 256 gives the height).
    static int BandTop(int band, int bitmapHeight);

private:
    static inline bool forceFlag_ = false;
    int min_ = 1;
    int max_ = 100;
    int progress_ = 1;
    bool autocaption_ = false;
    std::string caption_ = "OTGauge";
    TGaugeColor color1_ = kGaugeWhite;
    TGaugeColor color2_ = kGaugeYellow;
    TGaugeColor backcolor_ = kGaugeWhite;
    int width_ = 200;
    int height_ = 40;
};

// Windows' MulDiv: a x b / c rounded to the nearest, halves away from zero;
// -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace ruv::legacy
