// The separable Gaussian blur; see gaussian_blur.h.
#include "platform/imaging/gaussian_blur.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// One pass along rows (Horizontal) or columns of from into to, both
// Format_ARGB32 of one size.
void blurPass(const QImage& from, QImage& to, const std::vector<double>& kernel, bool horizontal)
{
    const int width = from.width();
    const int height = from.height();
    const int n = static_cast<int>(kernel.size());
    // The last index along the pass direction. Clamping to it repeats the border: in a row of
    // width 8, pixel 1 with offset -2 reads index 0.
    const int limit = horizontal ? width - 1 : height - 1;
    for (int y = 0; y < height; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto pixel = [&](int offset) {
                if (horizontal)
                    return reinterpret_cast<const QRgb*>(from.constScanLine(y))[std::clamp(x + offset, 0, limit)];
                return reinterpret_cast<const QRgb*>(from.constScanLine(std::clamp(y + offset, 0, limit)))[x];
            };
            const QRgb centre = pixel(0);
            double sums[4];
            for (int channel = 0; channel < 4; ++channel)
                sums[channel] = kernel[0] * static_cast<double>((centre >> (8 * channel)) & 0xFF);
            for (int k = 1; k < n; ++k) {
                const QRgb before = pixel(-k);
                const QRgb after = pixel(k);
                for (int channel = 0; channel < 4; ++channel) {
                    const int shift = 8 * channel;
                    sums[channel] +=
                        kernel[k] * static_cast<double>(((before >> shift) & 0xFF) + ((after >> shift) & 0xFF));
                }
            }
            QRgb packed = 0;
            for (int channel = 0; channel < 4; ++channel) {
                // The result is rounded to 8 bits in each pass, so the vertical pass works on
                // whole numbers. Clamping comes before the cast, as a value outside 0 to 255 would
                // spill into the neighbouring channel.
                const double rounded = std::nearbyint(sums[channel]);
                packed |= static_cast<QRgb>(std::clamp(rounded, 0.0, 255.0)) << (8 * channel);
            }
            out[x] = packed;
        }
    }
}

}  // namespace

std::vector<double> MakeGaussianKernel(float Radius)
{
    // Written as a negated comparison because every comparison with NaN is false, so NaN leaves
    // here too.
    if (!(Radius > 0))
        return {};
    const double radius = Radius;
    // For radius 2.5 there are 3 weights at ratios 0, 0.4 and 0.8: 1, 0.726 and 0.278. Their sum,
    // counting both sides, is 3.008, which gives 0.332, 0.241 and 0.092.
    const int length = static_cast<int>(std::ceil(radius));
    std::vector<double> kernel(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const double ratio = i / radius;
        kernel[static_cast<size_t>(i)] = std::exp(-2.0 * ratio * ratio);
    }
    double sum = kernel[0];
    double rest = 0;
    for (int i = 1; i < length; ++i)
        rest += kernel[static_cast<size_t>(i)];
    sum += 2.0 * rest;
    for (double& weight : kernel)
        weight /= sum;
    return kernel;
}

void GaussianBlur(const QImage& Source, QImage& Destination, float Radius)
{
    // Work goes on in this local picture and Destination is assigned last, which is what lets both
    // arguments be the same object.
    QImage source = Source.convertToFormat(QImage::Format_ARGB32);
    if (!(Radius > 0)) {
        Destination = source;
        return;
    }
    const std::vector<double> kernel = MakeGaussianKernel(Radius);
    // Each pass needs a target of its own: it reads neighbours on both sides, so writing over its
    // input would feed blurred pixels back in.
    QImage temporary(source.size(), QImage::Format_ARGB32);
    blurPass(source, temporary, kernel, true);
    QImage result(source.size(), QImage::Format_ARGB32);
    blurPass(temporary, result, kernel, false);
    Destination = result;
}
