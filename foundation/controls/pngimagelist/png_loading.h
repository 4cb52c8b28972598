// Filling PNG image lists and bitmaps from the program's compiled pictures
// (program_resources.h) and from files: the numbered icon series, the small
// icons of folders and flags, single pictures, and scaled copies of a list.
#pragma once

#include <QString>

class QImage;
class TVelmPngImageList;

// Appends the "PNGICON" resources Prefix + "0000" .. Prefix + LastIndex (four
// digits) to List in order. Throws EResNotFound naming the first missing one.
void LoadPngIconResources(TVelmPngImageList* List, const QString& Prefix, int LastIndex);

// The PNG file Png as a 32-bit image with alpha (Format_ARGB32): colours and
// alpha from the picture; a picture without alpha is fully opaque. A null
// Bitmap is ignored. Throws EInvalidGraphic for bytes that are not a PNG.
void PngToBitmap32(const class QByteArray& Png, QImage* Bitmap);

// Appends to Dest every picture of Source (those of more than 2 bytes)
// resampled with a linear filter to Dest.Width x Dest.Width, as a PNG with
// alpha. Throws EInvalidGraphic for a picture that cannot be decoded.
void CopyPngImageListScaled(TVelmPngImageList* Source, TVelmPngImageList* Dest);

// Clears List and appends the small "SICON" icons Prefix + "0000" ..
// Prefix + LastIndex, each at 16 x 16 with its alpha. The first missing
// resource ends the loading; an icon that cannot be decoded is skipped.
void LoadSmallIconList(TVelmPngImageList* List, const QString& Prefix, int LastIndex);

// Clears List and appends the single "SICON" icon ResName (nothing when it is
// missing or cannot be decoded).
void LoadSmallIcon(TVelmPngImageList* List, const QString& ResName);

// Bitmap := the "PNGGRAPHIC" resource ResName at its own size, colours and
// alpha from the picture (fully opaque without an alpha channel). A null
// Bitmap is ignored. Throws EResNotFound for a missing resource and
// EInvalidGraphic for one that cannot be decoded.
void LoadPngResourceToBitmap(QImage* Bitmap, const QString& ResName);

// The same from a PNG file. Throws EInvalidGraphic when the file cannot be
// read or decoded.
void LoadPngFileToBitmap(QImage* Bitmap, const QString& FileName);
