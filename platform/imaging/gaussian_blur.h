// The Gaussian blur of drop shadows: a separable blur of 32-bit ARGB pictures
// (QImage::Format_ARGB32, not premultiplied) whose four channels are blurred
// alike, with a normalised kernel of Ceil(Radius) weights exp(-2 (i/r)^2).
// The mind-map canvas blurs its cell shadows with it, and the card grid its
// card shadows; both cache the result, since each pass reads every pixel
// 2n - 1 times.
#pragma once

#include <vector>

class QImage;

// The kernel for Radius: Ceil(Radius) weights, index 0 the centre, index k
// the weight of the two pixels at distance k, normalised so that weight[0] +
// 2 (weight[1] + ... + weight[n - 1]) is 1. Empty for a radius of 0 or less,
// or not a number.
std::vector<double> MakeGaussianKernel(float Radius);

// Blurs Source into Destination: a horizontal then a vertical pass, border
// pixels repeated outward, each channel rounded to the nearest integer (half
// to even). Source and Destination may be the same picture. A radius of 0 or
// less, or not a number, makes Destination a copy of Source. Destination
// takes Source's size; the result is Format_ARGB32 (Source is read in that
// format).
void GaussianBlur(const QImage& Source, QImage& Destination, float Radius);
