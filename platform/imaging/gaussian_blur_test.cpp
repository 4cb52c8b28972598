// The Gaussian blur against a Python model of the same formula (kernel,
// clamped sampling, horizontal then vertical pass, rounding half to even),
// pixel for pixel, and its edge cases.
#include "platform/imaging/gaussian_blur.h"

#include "testing/support/python_reference.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace {

// Recomputes the blur in Python from a width, a height, a radius and the pixels as hex text, and
// prints the result in the same form. The first test feeds it random pictures and compares its
// text with that of GaussianBlur; the others check cases whose result can be worked out by hand.
// The sums are added in the same order as in the C++ code, and Python's round also takes halves to
// even, so exact equality can be asked for.
const char* const model = R"PY(
import math, sys
width, height, radius = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
pixels = [int(sys.argv[4][i:i + 8], 16) for i in range(0, len(sys.argv[4]), 8)]
n = math.ceil(radius)
weights = [math.exp(-2 * (i / radius) ** 2) for i in range(n)]
rest = 0.0
for w in weights[1:]:
    rest += w
total = weights[0] + 2 * rest
weights = [w / total for w in weights]
def blur(src, horizontal):
    out = [0] * (width * height)
    for y in range(height):
        for x in range(width):
            def at(k):
                if horizontal:
                    return src[y * width + min(max(x + k, 0), width - 1)]
                return src[min(max(y + k, 0), height - 1) * width + x]
            packed = 0
            for ch in range(4):
                s = weights[0] * ((at(0) >> (8 * ch)) & 255)
                for k in range(1, n):
                    s += weights[k] * (((at(-k) >> (8 * ch)) & 255) + ((at(k) >> (8 * ch)) & 255))
                packed |= min(max(round(s), 0), 255) << (8 * ch)
            out[y * width + x] = packed
    return out
print("".join("%08x" % p for p in blur(blur(pixels, True), False)))
)PY";

// The generator's sequence is fixed by the C++ standard, so a seed gives the same picture in each
// run. Alpha is random as well.
QImage randomPicture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, random());
    return picture;
}

// Writes eight digits per pixel, row by row, the layout the model cuts its argument into; the
// ninth buffer byte holds the terminating zero.
std::string hexPixels(const QImage& picture)
{
    std::string text;
    char buffer[9];
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            std::snprintf(buffer, sizeof buffer, "%08x", picture.pixel(x, y));
            text += buffer;
        }
    return text;
}

TEST(GaussianBlur, AgreesWithThePythonModelPixelForPixel)
{
    // Radius 12 reaches beyond both sides of the 9 by 7 picture, so samples are clamped at both
    // ends.
    for (const float radius : {1.5f, 2.0f, 2.5f, 3.25f, 5.0f, 12.0f}) {
        SCOPED_TRACE(radius);
        const QImage source = randomPicture(9, 7, static_cast<unsigned>(radius * 100));
        // to_string keeps six decimals, enough to pass these radii exactly, such as 3.250000.
        const ProgramResult python = RunProgram({"/usr/bin/python3", "-c", model, "9", "7",
                                                 std::to_string(radius), hexPixels(source)});
        ASSERT_EQ(python.exitCode, 0);
        QImage blurred;
        GaussianBlur(source, blurred, radius);
        // The added newline is the one Python's print ends with.
        EXPECT_EQ(hexPixels(blurred) + "\n", python.output);
        // In place gives the same.
        QImage same = source;
        GaussianBlur(same, same, radius);
        EXPECT_EQ(same, blurred);
    }
}

TEST(GaussianBlur, Kernels)
{
    EXPECT_EQ(MakeGaussianKernel(0.5f), std::vector<double>{1.0});
    const std::vector<double> five = MakeGaussianKernel(5.0f);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_NEAR(five[0] + 2 * std::accumulate(five.begin() + 1, five.end(), 0.0), 1.0, 1e-12);
    EXPECT_GT(five[0], five[1]);
    // Normalising divides both weights by the same sum, so their ratio is still the raw exp(-2
    // (4/5)^2).
    EXPECT_NEAR(five[4] / five[0], std::exp(-2 * 0.8 * 0.8), 1e-12);
    for (const float radius : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(MakeGaussianKernel(radius).empty()) << radius;
}

TEST(GaussianBlur, CopiesUniformAndDegenerateCases)
{
    const QImage source = randomPicture(6, 5, 7);
    // Radius 0.5 runs both passes with the single weight 1, while the other three take the early
    // return.
    for (const float radius : {0.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        QImage copy(1, 1, QImage::Format_ARGB32);
        GaussianBlur(source, copy, radius);
        EXPECT_EQ(copy, source) << radius;
    }
    QImage uniform(20, 11, QImage::Format_ARGB32);
    // Four different channel values, so a mix-up of channels would show.
    uniform.fill(0x80FF0102u);
    for (const float radius : {2.0f, 7.5f, 30.0f}) {
        QImage blurred;
        GaussianBlur(uniform, blurred, radius);
        EXPECT_EQ(blurred, uniform) << radius;
    }
}

TEST(GaussianBlur, EdgesRepeatOutward)
{
    // A bright left column: the edge pixel counts it for every sample that
    // falls outside the picture.
    QImage picture(8, 1, QImage::Format_ARGB32);
    picture.fill(0xFF000000u);
    picture.setPixel(0, 0, 0xFFFFFFFFu);
    QImage blurred;
    GaussianBlur(picture, blurred, 3.0f);
    const std::vector<double> k = MakeGaussianKernel(3.0f);
    // Around pixel 0 the offsets 0, -1 and -2 all read the white column, around pixel 1 only -1
    // and -2 do, and pixel 3 reaches no further left than column 1. The vertical pass changes
    // nothing, as the picture has one row.
    EXPECT_EQ(qRed(blurred.pixel(0, 0)), static_cast<int>(std::nearbyint(255 * (k[0] + k[1] + k[2]))));
    EXPECT_EQ(qRed(blurred.pixel(1, 0)), static_cast<int>(std::nearbyint(255 * (k[1] + k[2]))));
    EXPECT_EQ(qRed(blurred.pixel(3, 0)), 0);
}

}  // namespace
