// TVelmPngImageList: the program's icon lists. Each picture is kept as its
// PNG file bytes until it is first drawn or measured; it is then decoded once
// into a ready 32-bit image with premultiplied alpha and kept in the list's
// cache, so later draws never decode again. Pictures are drawn at their own
// size, blended over what the painter's device already shows, optionally with
// a master alpha (96 of 255 for a disabled item). Toolbars, menus and item
// views take a picture as a QIcon, whose disabled form is the same 96/255 look.
//
// The loaders that fill the lists from the program's resources are in
// png_loading.h; the data module owns the shared lists.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QVector>

#include <stdexcept>

class QIODevice;
struct TProgramResource;
class QPainter;
class QRect;
class QSize;

// Raised when picture bytes are not a PNG that can be decoded.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One picture of a list.
struct TPngImageEntry {
    int Index = -1;       // its position when it was added
    int CacheIndex = -1;  // position of its decoded image in the cache, -1 while not decoded
    int Width = -1;       // decoded size, -1 until measured
    int Height = -1;
    int Spare = -1;       // kept for the layout of the entry; never used
    QByteArray Data;      // the complete PNG file
    const TProgramResource* Origin = nullptr;  // the program picture it was made from, if any
};

// One decoded picture of the cache.
struct TDecodedImageEntry {
    int Index = -1;
    QImage Data;  // Format_ARGB32_Premultiplied
};

class TVelmPngImageList : public QObject {
public:
    explicit TVelmPngImageList(QObject* Owner = nullptr);
    ~TVelmPngImageList() override;

    // The nominal picture size; it only serves layout (pictures are drawn at
    // their own size).
    int Width = 16;
    int Height = 16;
    int AllocBy = 0;

    // Number of pictures.
    int Count() const { return static_cast<int>(images_.size()); }

    // Removes every picture and every decoded image.
    void Clear();

    // Appends a picture whose data is a copy of Stream's bytes (the whole
    // array, or a QIODevice read from its current position to its end). The
    // bytes are neither examined nor decoded here.
    TPngImageEntry& AddPngStream(const QByteArray& Stream);
    TPngImageEntry& AddPngStream(QIODevice& Stream);

    // Converts an icon into a PNG picture and appends it: 16 x 16 when Small
    // (a larger icon keeps its top-left 16 x 16 part), else the icon's size.
    // Transparent keeps the icon's alpha; otherwise the icon stands on opaque
    // white and the PNG has no alpha channel. Nothing happens for a null icon
    // pointer or, when not Small, an empty icon.
    void AddIcon(const QImage* Icon, bool Small, bool Transparent);

    // Draws picture Index fully opaque with its top-left corner at (X, Y).
    void Draw(QPainter& Canvas, int X, int Y, int Index);

    // The decoded size of picture Index; Size is left as it is for an index out
    // of range or a picture without data. The first request decodes the picture
    // (unless it was drawn), later ones answer from the entry.
    // Throws EInvalidGraphic for bytes that are not a decodable PNG.
    void GetImageSize(int Index, QSize& Size);

    // The list's own drawing of an item: master alpha 255 when Enabled, else
    // 96. Style is ignored.
    virtual void DoDraw(int Index, QPainter& Canvas, int X, int Y, int Style, bool Enabled);

    // Picture Index as an icon for actions, menus and item views: its disabled
    // form shows the picture at 96/255 of its opacity. A null icon for an index
    // out of range. Throws EInvalidGraphic as GetImageSize.
    QIcon Icon(int Index);

    // The decoded picture Index (decoding it on first use), or null when the
    // index is out of range or the entry holds fewer than 2 bytes.
    // Throws EInvalidGraphic as GetImageSize.
    const QImage* DecodedPicture(int Index);

    // Notes which program picture entry Index was made from; its icons carry
    // that origin (PictureOriginOf), so a window can say what each shows.
    void SetOrigin(int Index, const TProgramResource* Origin);

    // Read access for callers that inspect the lists.
    const TPngImageEntry& Entry(int Index) const { return images_[Index]; }
    int DecodedCount() const { return static_cast<int>(decoded_.size()); }

private:
    int decode(TPngImageEntry& entry);

    QVector<TPngImageEntry> images_;
    QVector<TDecodedImageEntry> decoded_;
};

// Draws picture Index of List with its top-left corner at (X, Y), blended over
// the painter's device with each pixel's alpha multiplied by Alpha / 255
// (0..255). Draws nothing for a null list, an index out of range or a picture
// with fewer than 2 bytes. Throws EInvalidGraphic as GetImageSize.
void DrawPngImageAlpha(TVelmPngImageList* List, int Index, QPainter& Canvas, int X, int Y, int Alpha);

// Draws the PNG file Png stretched into Rect, alpha honoured. Throws
// EInvalidGraphic for bytes that are not a decodable PNG.
void DrawPng(const QByteArray& Png, QPainter& Canvas, const QRect& Rect);

// PNG file bytes of Image at compression level 9, no interlacing; an image
// with an alpha channel gives an RGBA PNG, one without an RGB PNG.
QByteArray EncodePng(const QImage& Image);

// The picture with every pixel's alpha multiplied by Alpha / 255 (rounded),
// in premultiplied form.
QImage WithMasterAlpha(const QImage& Picture, int Alpha);
