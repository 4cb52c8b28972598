// A contact's picture: what the editor takes in from a file, the clipboard
// or a capture of the screen (read into a 32-bit picture and, when wider
// than 55 pixels, resampled to fit 55 by 75), the stored form (a complete
// BMP file in ContactImage, 0 bytes for none) and the placeholder the
// editor shows for a contact without a picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

inline constexpr int kContactPictureWidth = 55;
inline constexpr int kContactPictureHeight = 75;

// The size that fits Width by Height into 55 by 75 with the aspect ratio
// kept (cut towards zero); 55 by 75 when a side is below 1.
void FitPictureSize(int Width, int Height, int& NewWidth, int& NewHeight);

// Source resampled (linear) to the FitPictureSize of its size, as a 32-bit
// picture.
void ScalePicture(const QImage& Source, QImage& Target);

// The picture as the editor keeps it: 32 bits a pixel, and scaled with
// ScalePicture when wider than 55 pixels (a narrower one keeps its size,
// however tall). Null for a null Source.
QImage TakeInPicture(const QImage& Source);

// The picture of a BMP, PNG or JPEG file, through the bounded picture
// reader (format sniffed, header size within the cap, file at most 64 MB).
// Null, with Error set, for anything else.
QImage ReadContactPictureFile(const QString& FileName, QString& Error);

// The stored form: a complete BMP file. Empty for a null picture.
QByteArray ContactImageBytes(const QImage& Picture);
// The picture a stored ContactImage holds (any BMP file, or any picture the
// layer decodes); null when the bytes give none.
QImage ContactImageFromBytes(const QByteArray& Bytes);

// The built-in 55 by 75 placeholder (8 bits a pixel): a grey head and
// shoulders on the palette's window colour.
QImage ContactPicturePlaceholder();
